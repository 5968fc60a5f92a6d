#pragma once
// D3DDriver::DeviceSettings: what the driver manager chose for the device (adapter, device type,
// adapter format, behaviour flags and the presentation parameters); the Direct3D driver keeps a
// copy and resets the device with its presentation parameters.

#include "platform/d3d9/D3D9.h"

namespace D3DDriver
{
struct DeviceSettings
{
    UINT adapterOrdinal = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    DWORD behaviorFlags = 0;
    D3DPRESENT_PARAMETERS presentParameters{};
};
}
