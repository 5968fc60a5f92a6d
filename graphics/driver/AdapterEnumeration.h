#pragma once
// D3DDriver::AdapterEnumeration: every adapter Direct3D 9 reports, with its display modes (of
// X8R8G8B8, at least 800 x 600, sorted), its device types (HAL, SW, REF, those whose caps can be
// read) and, per device, every combination of adapter format (X8R8G8B8 and the desktop's),
// back-buffer format and windowed mode that the device accepts, with the depth/stencil formats,
// multisample types (with their quality counts) and presentation intervals that work for it.
// Adapters own their devices, devices their combinations; combinations point back to both.
// A failing query drops only what it concerns: an adapter without devices, a device without
// combinations and a combination without multisample types are not listed. One process-wide
// instance, rebuilt by every Enumerate on the thread that creates the device.

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace D3DDriver
{
struct AdapterInfo;
struct DeviceInfo;

struct DeviceCombo
{
    UINT adapterOrdinal = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    BOOL windowed = FALSE;
    std::vector<D3DFORMAT> depthStencilFormats;
    // Same length: the quality levels of each type, capped at maxMultisampleQuality + 1.
    std::vector<D3DMULTISAMPLE_TYPE> multisampleTypes;
    std::vector<DWORD> multisampleQualities;
    std::vector<UINT> presentIntervals;
    AdapterInfo* adapterInfo = nullptr;
    DeviceInfo* deviceInfo = nullptr;
};

struct DeviceInfo
{
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 deviceCaps{};
    std::vector<std::unique_ptr<DeviceCombo>> combos;
};

struct AdapterInfo
{
    UINT adapterOrdinal = 0;
    D3DADAPTER_IDENTIFIER9 identifier{};
    // Ascending by width, height, format, refresh rate.
    std::vector<D3DDISPLAYMODE> displayModes;
    std::vector<std::unique_ptr<DeviceInfo>> devices;
};

class AdapterEnumeration
{
public:
    // The acceptance test of a device for an (adapter format, back-buffer format, windowed) triple.
    using AcceptDeviceFunction = bool (*)(IDirect3D9* direct3D, const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                          D3DFORMAT backBufferFormat, bool windowed);

    static AdapterEnumeration& GetInstance();

    // Forgets the previous lists and enumerates again: 0, or E_OUTOFMEMORY when an allocation
    // failed (the lists then hold what was complete before it).
    HRESULT Enumerate(IDirect3D9* direct3D, AcceptDeviceFunction accept);

    IDirect3D9* direct3D = nullptr;
    AcceptDeviceFunction acceptDevice = nullptr;
    std::vector<D3DFORMAT> depthStencilCandidates;
    std::vector<D3DMULTISAMPLE_TYPE> multisampleCandidates;
    std::vector<UINT> presentIntervalCandidates;
    bool requirePostPixelShaderBlending = true;
    UINT minWidth = 800;
    UINT maxWidth = 0xFFFFFFFFu;
    UINT minHeight = 600;
    UINT maxHeight = 0xFFFFFFFFu;
    UINT minRefreshRate = 0;
    UINT maxRefreshRate = 0xFFFFFFFFu;
    DWORD maxMultisampleQuality = 0xFFFF;
    std::vector<std::unique_ptr<AdapterInfo>> adapters;

private:
    AdapterEnumeration();
    bool EnumerateDevices(AdapterInfo& adapter, const std::vector<D3DFORMAT>& adapterFormats);
    void EnumerateCombos(AdapterInfo& adapter, DeviceInfo& device, const std::vector<D3DFORMAT>& adapterFormats);
    void BuildDepthStencilList(DeviceCombo& combo);
    void BuildMultisampleLists(DeviceCombo& combo);
    void BuildPresentIntervalList(const DeviceInfo& device, DeviceCombo& combo);
};
}
