/*
 * Runs Direct3D 9 queries from the outside in, adapter by adapter, then device type, then format
 * combination, and keeps what passes. Enumerate stores the interface and the acceptance callback
 * in members that the nested steps read, so those steps depend on it having run first. Each object
 * is built on the heap and moved into its parent's list once its own list turns out not to be
 * empty. The limits and candidate lists are public members read during the run, so changes to them
 * take effect at the next Enumerate. Nothing here takes a lock.
 */
#include "graphics/driver/AdapterEnumeration.h"

#include <algorithm>
#include <new>
#include <tuple>

namespace D3DDriver
{
namespace
{
// The order here is also the order in which combinations are listed within one adapter format.
constexpr D3DFORMAT kEnumerationBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                                       D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DDEVTYPE kEnumerationDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

void AddEnumerationFormat(std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    // Keeps first-seen order without duplicates. The desktop format often equals the format of the
    // modes, and a second entry would list each combination twice.
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
        formats.push_back(format);
}
}

AdapterEnumeration& AdapterEnumeration::GetInstance()
{
    static AdapterEnumeration instance;
    return instance;
}

AdapterEnumeration::AdapterEnumeration()
    : depthStencilCandidates{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32},
      presentIntervalCandidates{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                                D3DPRESENT_INTERVAL_TWO,       D3DPRESENT_INTERVAL_THREE,   D3DPRESENT_INTERVAL_FOUR}
{
    // Counts in an integer because the enumeration type has no increment. The values 0 to 16 give
    // 17 candidates, including the non-maskable type with value 1.
    for (uint32_t type = D3DMULTISAMPLE_NONE; type <= D3DMULTISAMPLE_16_SAMPLES; ++type)
        multisampleCandidates.push_back(static_cast<D3DMULTISAMPLE_TYPE>(type));
}

HRESULT AdapterEnumeration::Enumerate(IDirect3D9* d3d, AcceptDeviceFunction accept)
{
    // No reference is added, so the caller must keep the object alive while the enumeration uses
    // it.
    direct3D = d3d;
    acceptDevice = accept;
    // Destroys the earlier results even when d3d is null. Pointers to adapters, devices or
    // combinations taken from a previous run dangle from here on.
    adapters.clear();
    if (!d3d)
        return S_OK;
    try
    {
        const UINT count = d3d->GetAdapterCount();
        for (UINT ordinal = 0; ordinal < count; ++ordinal)
        {
            // Combinations keep a raw pointer to this object. Its heap address stays the same when
            // the owning pointer is moved and when the adapters vector grows.
            auto adapter = std::make_unique<AdapterInfo>();
            adapter->adapterOrdinal = ordinal;
            d3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

            std::vector<D3DFORMAT> adapterFormats;
            const UINT modes = d3d->GetAdapterModeCount(ordinal, D3DFMT_X8R8G8B8);
            for (UINT m = 0; m < modes; ++m)
            {
                D3DDISPLAYMODE mode{};
                if (FAILED(d3d->EnumAdapterModes(ordinal, D3DFMT_X8R8G8B8, m, &mode)))
                    continue;
                // The bounds are inclusive: with the defaults 800 x 600 is kept, while 1024 x 576
                // is dropped for its height.
                if (mode.Width < minWidth || mode.Width > maxWidth || mode.Height < minHeight ||
                    mode.Height > maxHeight || mode.RefreshRate < minRefreshRate || mode.RefreshRate > maxRefreshRate)
                    continue;
                adapter->displayModes.push_back(mode);
                AddEnumerationFormat(adapterFormats, mode.Format);
            }
            D3DDISPLAYMODE desktop{};
            // The desktop format is added even if no mode passed the limits, so such an adapter
            // can still offer windowed combinations.
            if (SUCCEEDED(d3d->GetAdapterDisplayMode(ordinal, &desktop)))
                AddEnumerationFormat(adapterFormats, desktop.Format);
            std::sort(adapter->displayModes.begin(), adapter->displayModes.end(),
                      [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                          // Tuples compare field by field: 800 x 600 at 60 Hz comes before 800 x
                          // 600 at 75 Hz, and both come before 1024 x 768 at 60 Hz.
                          return std::make_tuple(a.Width, a.Height, static_cast<int32_t>(a.Format), a.RefreshRate) <
                                 std::make_tuple(b.Width, b.Height, static_cast<int32_t>(b.Format), b.RefreshRate);
                      });
            // EnumerateDevices returns true on every path, so the test for an empty device list is
            // what decides.
            if (EnumerateDevices(*adapter, adapterFormats) && !adapter->devices.empty())
                adapters.push_back(std::move(adapter));
        }
    }
    catch (const std::bad_alloc&)
    {
        // The adapter being built is freed by its unique_ptr as the stack unwinds.
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

bool AdapterEnumeration::EnumerateDevices(AdapterInfo& adapter, const std::vector<D3DFORMAT>& adapterFormats)
{
    for (D3DDEVTYPE type : kEnumerationDeviceTypes)
    {
        auto device = std::make_unique<DeviceInfo>();
        device->deviceType = type;
        if (FAILED(direct3D->GetDeviceCaps(adapter.adapterOrdinal, type, &device->deviceCaps)))
            continue;
        EnumerateCombos(adapter, *device, adapterFormats);
        if (!device->combos.empty())
            adapter.devices.push_back(std::move(device));
    }
    return true;
}

void AdapterEnumeration::EnumerateCombos(AdapterInfo& adapter, DeviceInfo& device,
                                         const std::vector<D3DFORMAT>& adapterFormats)
{
    // Two adapter formats, six back-buffer formats and two window modes make 24 attempts for a
    // device. Full screen is tried before windowed.
    for (D3DFORMAT adapterFormat : adapterFormats)
        for (D3DFORMAT backBufferFormat : kEnumerationBackBufferFormats)
            for (bool windowed : {false, true})
            {
                // Full screen needs a display mode to switch to.
                if (!windowed && adapter.displayModes.empty())
                    continue;
                if (FAILED(direct3D->CheckDeviceType(adapter.adapterOrdinal, device.deviceType, adapterFormat,
                                                     backBufferFormat, windowed ? TRUE : FALSE)))
                    continue;
                // Asks whether a surface of the back-buffer format can be blended into after the
                // pixel shader, as alpha blending needs. Clearing the flag skips this test.
                if (requirePostPixelShaderBlending &&
                    FAILED(direct3D->CheckDeviceFormat(adapter.adapterOrdinal, device.deviceType, adapterFormat,
                                                       D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                                       backBufferFormat)))
                    continue;
                // Without a callback, a combination that passed the device's own checks is
                // accepted.
                if (acceptDevice &&
                    !acceptDevice(direct3D, device.deviceCaps, adapterFormat, backBufferFormat, windowed))
                    continue;
                auto combo = std::make_unique<DeviceCombo>();
                combo->adapterOrdinal = adapter.adapterOrdinal;
                combo->deviceType = device.deviceType;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->windowed = windowed ? TRUE : FALSE;
                // The fields above must be set first, because the list builders read ordinal,
                // device type, formats and windowed mode from the combination. An empty
                // depth/stencil list does not reject it.
                BuildDepthStencilList(*combo);
                BuildMultisampleLists(*combo);
                if (combo->multisampleTypes.empty())
                    continue;
                BuildPresentIntervalList(device, *combo);
                combo->adapterInfo = &adapter;
                combo->deviceInfo = &device;
                device.combos.push_back(std::move(combo));
            }
}

void AdapterEnumeration::BuildDepthStencilList(DeviceCombo& combo)
{
    // A format must first exist as a depth/stencil surface under the adapter format, then also
    // pair with this back-buffer format.
    for (D3DFORMAT candidate : depthStencilCandidates)
        if (SUCCEEDED(direct3D->CheckDeviceFormat(combo.adapterOrdinal, combo.deviceType, combo.adapterFormat,
                                                  D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(direct3D->CheckDepthStencilMatch(combo.adapterOrdinal, combo.deviceType, combo.adapterFormat,
                                                       combo.backBufferFormat, candidate)))
            combo.depthStencilFormats.push_back(candidate);
}

void AdapterEnumeration::BuildMultisampleLists(DeviceCombo& combo)
{
    for (D3DMULTISAMPLE_TYPE type : multisampleCandidates)
    {
        DWORD levels = 0;
        if (FAILED(direct3D->CheckDeviceMultiSampleType(combo.adapterOrdinal, combo.deviceType,
                                                        combo.backBufferFormat, combo.windowed, type, &levels)))
            continue;
        combo.multisampleTypes.push_back(type);
        // The value is a count, so usable qualities run from 0 to one less. With a maximum quality
        // of 3, a reported 8 levels is stored as 4. Both lists are pushed together to keep their
        // indices aligned.
        combo.multisampleQualities.push_back(std::min<DWORD>(levels, maxMultisampleQuality + 1));
    }
}

void AdapterEnumeration::BuildPresentIntervalList(const DeviceInfo& device, DeviceCombo& combo)
{
    for (UINT interval : presentIntervalCandidates)
    {
        // A window presents at most once per refresh.
        if (combo.windowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                               interval == D3DPRESENT_INTERVAL_FOUR))
            continue;
        // The default interval has the value 0, so masking it with the caps would always give 0;
        // it needs its own test. The other intervals are single bits in the caps.
        if (interval == D3DPRESENT_INTERVAL_DEFAULT || (device.deviceCaps.PresentationIntervals & interval))
            combo.presentIntervals.push_back(interval);
    }
}
}
