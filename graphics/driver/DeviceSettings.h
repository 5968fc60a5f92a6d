#pragma once
// D3DDriver::DeviceSettings: what the driver manager chose for the device (adapter, device type,
// adapter format, behaviour flags and the presentation parameters); the Direct3D driver keeps a
// copy and resets the device with its presentation parameters. D3DDriver::SelectionRules say, per
// settings field, how the manager treats a request: take the default, require the value, or take
// it or the nearest available. The format tables give the bits of a format's colour channel,
// depth and stencil.

#include "platform/d3d9/D3D9.h"

#include <cstdint>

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

enum SelectionRule : uint32_t
{
    RuleIgnore = 0,
    RuleKeep = 1,
    RuleNearest = 2,
};

struct SelectionRules
{
    uint32_t adapterOrdinal = RuleIgnore;
    uint32_t deviceType = RuleIgnore;
    uint32_t windowed = RuleIgnore;
    uint32_t adapterFormat = RuleIgnore;
    uint32_t vertexProcessing = RuleIgnore;
    uint32_t resolution = RuleIgnore;
    uint32_t backBufferFormat = RuleIgnore;
    uint32_t backBufferCount = RuleIgnore;
    uint32_t multisample = RuleIgnore;
    uint32_t swapEffect = RuleIgnore;
    uint32_t depthFormat = RuleIgnore;
    uint32_t stencilFormat = RuleIgnore;
    uint32_t presentFlags = RuleIgnore;
    uint32_t refreshRate = RuleIgnore;
    // Read by no step: the interval follows the vertical-sync flag at creation.
    uint32_t presentInterval = RuleIgnore;
};

// Bits of one colour channel, of depth and of stencil; 0 for formats without them.
uint32_t GetColorChannelBits(D3DFORMAT format);
uint32_t GetDepthBits(D3DFORMAT format);
uint32_t GetStencilBits(D3DFORMAT format);
}
