/*
 * Fills the capability fields from the device caps and works out the adapter's vendor and GPU
 * count. SetDeviceCaps is the main path: it copies the caps, sets single-GPU defaults, reads the
 * vendor id and then asks NVAPI or the ATI driver escapes. A failed detection falls back to one
 * GPU instead of reporting an error. OnResetDevice reads the caps again once SetDeviceCaps has
 * marked them valid. The Nvidia application id is shared by the whole process and is read during
 * detection, so it must be set before SetDeviceCaps.
 */
#include "graphics/driver/D3DGraphicsCapabilitiesDriver.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "platform/nvapi/NvApi.h"
#include "platform/win32/Display.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace D3DDriver
{
namespace
{
// Atomic, so the id can be set on one thread and read on another. It is 0 until set.
std::atomic<uint32_t> g_nvidiaApplicationId{0};

constexpr const char* kCapabilitiesSource = "D3DGraphicsCapabilities";

template <class... Args>
void CapabilitiesLog(const char16_t* format, const Args&... args)
{
    YDBase::LogMessage(kCapabilitiesSource, 0, YDBase::LogKind::Graphics, format, args...);
}

void CapabilitiesPutWord(uint8_t* block, size_t offset, uint32_t value)
{
    // Copies bytes instead of writing through a cast pointer, which avoids alignment and aliasing
    // trouble. The caller must keep offset + 4 within the block.
    std::memcpy(block + offset, &value, 4);
}

// From Windows Vista on: the primary display's adapter, asked through the kernel escape.
bool CapabilitiesKernelEscape(uint32_t& count)
{
    Win32::LibraryHandle user32 = Win32::LoadLibrary("user32.dll");
    if (!user32)
    {
        CapabilitiesLog(u"ERROR: Could Not Load user32.dll");
        return false;
    }
    auto enumDevices = reinterpret_cast<Win32::EnumDisplayDevicesFunction>(Win32::GetProcAddress(user32, "EnumDisplayDevicesA"));
    if (!enumDevices)
    {
        CapabilitiesLog(u"ERROR: Could Not Find Required procs in user32.dll");
        Win32::FreeLibrary(user32);
        return false;
    }
    Win32::LibraryHandle gdi32 = Win32::LoadLibrary("gdi32.dll");
    if (!gdi32)
    {
        CapabilitiesLog(u"ERROR: Could Not Load gdi32.dll");
        Win32::FreeLibrary(user32);
        return false;
    }
    // Looked up at run time because Windows versions before Vista do not export these functions; a
    // direct import would keep the program from starting there.
    auto escape = reinterpret_cast<Win32::KmtEscapeFunction>(Win32::GetProcAddress(gdi32, "D3DKMTEscape"));
    auto openAdapter =
        reinterpret_cast<Win32::KmtOpenAdapterFromHdcFunction>(Win32::GetProcAddress(gdi32, "D3DKMTOpenAdapterFromHdc"));
    // From here on a failure clears ok instead of returning, so that every path reaches the two
    // FreeLibrary calls at the end.
    bool ok = escape && openAdapter;
    if (!escape)
        CapabilitiesLog(u"ERROR: Could Not Find D3DKMTEscape in gdi32.dll");
    if (!openAdapter)
        CapabilitiesLog(u"ERROR: Could Not Find D3DKMTOpenAdapterFromHdc in gdi32.dll");

    Win32::KmtOpenAdapterFromHdc adapter;
    if (ok)
    {
        Win32::DisplayDeviceA device;
        bool primary = false;
        // Leaving the loop at the primary device keeps its name in `device` for CreateDC. If the
        // list ends first, `primary` stays false and the name is not used.
        for (uint32_t i = 0; enumDevices(nullptr, i, &device, 0); ++i)
            if (device.stateFlags & Win32::kDisplayDevicePrimaryDevice)
            {
                primary = true;
                break;
            }
        Win32::DeviceContext context = primary ? Win32::CreateDC(nullptr, device.deviceName, nullptr, nullptr) : nullptr;
        if (context)
        {
            adapter.context = context;
            // The result is an NTSTATUS, where negative values are errors. The device context is
            // needed just for opening the adapter and is deleted on both outcomes.
            ok = openAdapter(&adapter) >= 0;
            Win32::DeleteDC(context);
        }
        else
            ok = false;
        if (!ok)
            CapabilitiesLog(u"ERROR: Could Not Get Primary Adapter Handle");
    }
    if (ok)
    {
        // The words from offset 132 to 152 equal the six that CapabilitiesDisplayEscape sends, the
        // two zeros coming from the initializer. The answer is read at 220, four bytes after
        // offset 216, just as the other function reads it at offset 4 of its output.
        uint8_t block[536] = {};
        CapabilitiesPutWord(block, 0, 128);
        CapabilitiesPutWord(block, 4, 0x10000);
        CapabilitiesPutWord(block, 8, 0x3000003);
        CapabilitiesPutWord(block, 128, 80);
        CapabilitiesPutWord(block, 132, 16);
        CapabilitiesPutWord(block, 136, 0x400134);
        CapabilitiesPutWord(block, 148, 64);
        CapabilitiesPutWord(block, 152, 1);
        CapabilitiesPutWord(block, 212, 320);
        CapabilitiesPutWord(block, 216, 320);
        Win32::KmtEscape request;
        request.adapter = adapter.adapter;
        request.type = 0; // driver private
        request.privateData = block;
        request.privateDataSize = sizeof block;
        ok = escape(&request) >= 0;
        // The count is written on success alone; otherwise the caller's value stays.
        if (ok)
            std::memcpy(&count, block + 220, 4);
    }
    Win32::FreeLibrary(gdi32);
    Win32::FreeLibrary(user32);
    return ok;
}

// Before Windows Vista: the display driver's own escape.
bool CapabilitiesDisplayEscape(uint32_t& count)
{
    Win32::DeviceContext context = Win32::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!context)
    {
        CapabilitiesLog(u"ERROR: Could Not Create a Display Device Context");
        return false;
    }
    uint8_t input[80] = {};
    const uint32_t words[6] = {16, 0x400134, 0, 0, 64, 1};
    // Fills the first 24 of the 80 input bytes; the rest stay zero.
    std::memcpy(input, words, sizeof words);
    uint8_t output[320] = {};
    const int32_t result = Win32::ExtEscape(context, 0x7306, sizeof input, reinterpret_cast<const char*>(input),
                                            sizeof output, reinterpret_cast<char*>(output));
    Win32::DeleteDC(context);
    // ExtEscape answers a positive number on success, 0 when the escape is not implemented and a
    // negative one on error: only a positive answer has filled the output block.
    if (result <= 0)
    {
        CapabilitiesLog(u"ERROR: The Display Escape Failed (%d)", result);
        return false;
    }
    std::memcpy(&count, output + 4, 4);
    return true;
}
}

int32_t QueryAtiGpuCount()
{
    Win32::OsVersionInfo version;
    uint32_t count = 0;
    // Windows XP reports major version 5 and Vista 6. If the version cannot be read, the older
    // display escape is used.
    const bool vista = Win32::GetVersionEx(version) && version.majorVersion > 5;
    const bool ok = vista ? CapabilitiesKernelEscape(count) : CapabilitiesDisplayEscape(count);
    // A failure or a count of 0 becomes 1. The cap keeps the cast from turning negative:
    // 0xFFFFFFFF gives 2147483647.
    return ok && count != 0 ? static_cast<int32_t>(std::min<uint32_t>(count, 0x7FFFFFFF)) : 1;
}

D3DGraphicsCapabilitiesDriver::D3DGraphicsCapabilitiesDriver(D3DGraphicsDriver& driver) : D3DResetable(driver) {}

bool D3DGraphicsCapabilitiesDriver::IsShaderModel(uint32_t major)
{
    // The major version is the second-lowest byte of the caps value, so 0xFFFE0300 gives 3. Vertex
    // and pixel shaders must both match exactly, whereas SupportsShaderModel also accepts higher
    // versions.
    return D3DSHADER_VERSION_MAJOR(deviceCaps.VertexShaderVersion) == major &&
           D3DSHADER_VERSION_MAJOR(deviceCaps.PixelShaderVersion) == major;
}

bool D3DGraphicsCapabilitiesDriver::SupportsShaderModel(uint32_t major)
{
    return D3DSHADER_VERSION_MAJOR(deviceCaps.VertexShaderVersion) >= major &&
           D3DSHADER_VERSION_MAJOR(deviceCaps.PixelShaderVersion) >= major;
}

void D3DGraphicsCapabilitiesDriver::SetNvidiaApplicationId(uint32_t id)
{
    g_nvidiaApplicationId = id;
}

uint32_t D3DGraphicsCapabilitiesDriver::GetNvidiaApplicationId()
{
    return g_nvidiaApplicationId;
}

void D3DGraphicsCapabilitiesDriver::OnResetDevice(IDirect3DDevice9* device)
{
    // Refreshes deviceCaps alone; the texture limits, vendor and GPU count keep the values
    // SetDeviceCaps gave them.
    if (capsValid && device)
        device->GetDeviceCaps(&deviceCaps);
}

void D3DGraphicsCapabilitiesDriver::SetDeviceCaps(const D3DCAPS9& caps)
{
    deviceCaps = caps;
    maxTextureWidth = caps.MaxTextureWidth;
    maxTextureHeight = caps.MaxTextureHeight;
    maxVolumeExtent = caps.MaxVolumeExtent;
    mrtLimited = caps.NumSimultaneousRTs < 2;
    // Set before anything can fail, so that each early exit below, also those in DetectNvidiaGpus,
    // leaves a usable result.
    vendor = VendorOther;
    gpuCount = 1;

    IDirect3DDevice9* device = GetDriver().GetDevice();
    if (!device)
    {
        CapabilitiesLog(u"Failed trying to query number of GPUs. Assuming a single-GPU system.");
        // The caps came in as an argument and hold without a device; just the GPU count is
        // assumed.
        capsValid = true;
        return;
    }
    D3DDEVICE_CREATION_PARAMETERS creation{};
    IDirect3D9* direct3D = nullptr;
    D3DADAPTER_IDENTIFIER9 identifier{};
    device->GetCreationParameters(&creation);
    if (SUCCEEDED(device->GetDirect3D(&direct3D)) && direct3D)
    {
        direct3D->GetAdapterIdentifier(creation.AdapterOrdinal, 0, &identifier);
        // GetDirect3D added a reference, which must be given back here.
        direct3D->Release();
    }
    // Guarantees a terminator before the text is read as a C string.
    identifier.Description[sizeof identifier.Description - 1] = '\0';
    const std::u16string description = Win32::FromUtf8(identifier.Description);
    CapabilitiesLog(u"Adapter is '%ls'", description.c_str());

    if (identifier.VendorId == kVendorIdNvidia)
    {
        vendor = VendorNvidia;
        DetectNvidiaGpus(device);
    }
    else if (identifier.VendorId == kVendorIdAti)
    {
        vendor = VendorAti;
        gpuCount = std::max(QueryAtiGpuCount(), 1);
        CapabilitiesLog(u"Detected %d ATI GPU(s) present.", gpuCount);
    }
    else
    {
        vendor = VendorOther;
        CapabilitiesLog(u"Unrecognized vendor ID, assuming single GPU present.");
        gpuCount = 1;
    }
    capsValid = true;
}

void D3DGraphicsCapabilitiesDriver::DetectNvidiaGpus(IDirect3DDevice9* device)
{
    // Returns true for a failure, so the calls below read as "if failed".
    auto failed = [](NvAPI_Status status) {
        if (status == NVAPI_OK)
            return false;
        NvAPI_ShortString text;
        NvAPI_GetErrorMessage(status, text);
        return true;
    };
    if (failed(NvAPI_Initialize()))
    {
        CapabilitiesLog(u"Failed trying to query number of GPUs. Assuming a single-GPU system.");
        return;
    }
    auto registerApplication =
        reinterpret_cast<NvApiRegisterApplicationFunction>(NvAPI_QueryInterface(kNvApiRegisterApplicationId));
    // A failed registration is logged but does not end the detection. The null test must come
    // first, as the lookup by id can find nothing.
    if (!registerApplication || failed(registerApplication(device, GetNvidiaApplicationId())))
        CapabilitiesLog(u"Failed to register the nVidia driver.");

    NvLogicalGpuHandle logical[NVAPI_MAX_LOGICAL_GPUS] = {};
    NvPhysicalGpuHandle physical[NVAPI_MAX_PHYSICAL_GPUS] = {};
    uint32_t logicalCount = 0;
    uint32_t physicalCount = 0;
    if (failed(NvAPI_EnumLogicalGPUs(logical, &logicalCount)) || failed(NvAPI_EnumPhysicalGPUs(physical, &physicalCount)))
    {
        CapabilitiesLog(u"Failed trying to query number of GPUs. Assuming a single-GPU system.");
        return;
    }
    NV_GET_CURRENT_SLI_STATE state{};
    // NVAPI checks this field to learn the structure's layout and rejects a call without a version
    // it knows.
    state.version = NV_GET_CURRENT_SLI_STATE_VER;
    if (!failed(NvAPI_D3D_GetCurrentSLIState(device, &state)))
        gpuCount = static_cast<int32_t>(std::clamp<uint32_t>(state.numAFRGroups, 1, 64));
    else
        gpuCount = physicalCount > logicalCount ? static_cast<int32_t>(physicalCount - logicalCount + 1) : 1;
    CapabilitiesLog(u"Detected %d Nvidia GPU(s) present.", gpuCount);

    driverMultisample = false;
    auto multisample = reinterpret_cast<NvApiMultisampleStateFunction>(NvAPI_QueryInterface(kNvApiMultisampleStateId));
    uint32_t words[3] = {0, 0, 0};
    // Stays false when the function is not found or its call fails; otherwise either of the first
    // two words being nonzero sets it.
    if (multisample && !failed(multisample(device, words)))
        driverMultisample = words[0] != 0 || words[1] != 0;
}
}
