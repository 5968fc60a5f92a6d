#pragma once
// Stands in for the Win32 calls through which the graphics driver learns about the display and
// its driver: the registry display mode (EnumDisplaySettingsW), the system version
// (GetVersionExA), run-time loading of "user32.dll" and "gdi32.dll" (LoadLibraryA, GetProcAddress,
// FreeLibrary), the display devices (EnumDisplayDevicesA), device contexts (CreateDCA, DeleteDC)
// and the display driver's escapes (D3DKMTOpenAdapterFromHdc, D3DKMTEscape, ExtEscape).
// Headless: every answer is scripted through DisplayControl, and what the callers hand in (escape
// blocks, contexts, libraries) is recorded there so that tests can look at it. Records keep the
// published layouts' field order and the sizes callers pass (DEVMODEW 220 bytes, the kernel escape
// block as given).
// Left out: every other display setting field, display-mode changes through these calls, and
// every library and entry point other than the ones named above.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Win32
{
// ---- EnumDisplaySettingsW
constexpr uint32_t kEnumCurrentSettings = 0xFFFFFFFFu;
constexpr uint32_t kEnumRegistrySettings = 0xFFFFFFFEu;
constexpr uint32_t kDmDisplayOrientation = 0x00000080u;
constexpr uint32_t kDmPelsWidth = 0x00080000u;
constexpr uint32_t kDmPelsHeight = 0x00100000u;
constexpr uint32_t kDmdoDefault = 0;
constexpr uint32_t kDmdo90 = 1;
constexpr uint32_t kDmdo180 = 2;
constexpr uint32_t kDmdo270 = 3;
constexpr uint16_t kDevModeSize = 220;

// The fields of DEVMODEW that callers read; `size` must be kDevModeSize.
struct DisplaySettings
{
    uint16_t size = kDevModeSize;
    uint16_t driverExtra = 0;
    uint32_t fields = 0;
    uint32_t displayOrientation = 0;
    uint32_t pelsWidth = 0;
    uint32_t pelsHeight = 0;
};
// The primary display (device name null) only; false for another device, another mode number
// than the current or registry settings, a wrong record size, or a scripted failure.
bool EnumDisplaySettings(const char16_t* deviceName, uint32_t modeNumber, DisplaySettings& settings);

// ---- GetVersionExA
struct OsVersionInfo
{
    uint32_t size = 148;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    char servicePack[128] = {};
};
// False when the record size is not 148.
bool GetVersionEx(OsVersionInfo& info);

// ---- Libraries loaded at run time
using LibraryHandle = void*;
// "user32.dll" and "gdi32.dll" (ASCII case ignored), unless made unavailable; null otherwise.
LibraryHandle LoadLibrary(const char* name);
// The entry point of a loaded library, null when it has none of that name or it was made missing.
void* GetProcAddress(LibraryHandle library, const char* name);
bool FreeLibrary(LibraryHandle library);

// ---- Display devices (user32)
constexpr uint32_t kDisplayDeviceAttachedToDesktop = 0x00000001u;
constexpr uint32_t kDisplayDevicePrimaryDevice = 0x00000004u;
struct DisplayDeviceA
{
    uint32_t size = 424;
    char deviceName[32] = {};
    char deviceString[128] = {};
    uint32_t stateFlags = 0;
    char deviceId[128] = {};
    char deviceKey[128] = {};
};
// The scripted devices in order; false past the last, for a device name other than null, or a
// record size other than 424.
using EnumDisplayDevicesFunction = int32_t (*)(const char* device, uint32_t index, DisplayDeviceA* record,
                                               uint32_t flags);
int32_t EnumDisplayDevicesA(const char* device, uint32_t index, DisplayDeviceA* record, uint32_t flags);

// ---- Device contexts (gdi32)
using DeviceContext = void*;
// A context for a display device that exists ("DISPLAY" names the primary one) unless made to
// fail; null otherwise.
DeviceContext CreateDC(const char* driver, const char* device, const char* output, const void* initData);
bool DeleteDC(DeviceContext context);

// ---- Kernel display escapes (gdi32, from Windows Vista on). Results are NTSTATUS values.
struct KmtOpenAdapterFromHdc
{
    DeviceContext context = nullptr;
    uint32_t adapter = 0;
    uint32_t adapterLuidLow = 0;
    int32_t adapterLuidHigh = 0;
    uint32_t videoPresentSourceId = 0;
};
struct KmtEscape
{
    uint32_t adapter = 0;
    uint32_t device = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    void* privateData = nullptr;
    uint32_t privateDataSize = 0;
    uint32_t context = 0;
};
using KmtOpenAdapterFromHdcFunction = int32_t (*)(KmtOpenAdapterFromHdc* request);
using KmtEscapeFunction = int32_t (*)(const KmtEscape* request);
int32_t D3DKMTOpenAdapterFromHdc(KmtOpenAdapterFromHdc* request);
// Records the private block; on success writes the scripted word at byte offset 220 of it (when
// the block reaches that far).
int32_t D3DKMTEscape(const KmtEscape* request);

// ---- The display driver's escape (gdi32, before Windows Vista)
// Records the input block; answers the scripted result and, when it is positive, writes the
// scripted count as the second 32-bit word of the output block.
int32_t ExtEscape(DeviceContext context, int32_t escape, int32_t inputSize, const char* input, int32_t outputSize,
                  char* output);

// The test control: what the calls above answer and what they were handed. Process-wide; safe
// from any thread.
class DisplayControl
{
public:
    // Back to the defaults: the registry mode is the desktop's size (width, height and
    // orientation fields, orientation 0); version 6.1 build 7601; both libraries with all their
    // entry points; one display device "\\.\DISPLAY1", primary and on the desktop; contexts and the
    // adapter open succeed; escapes answer 0 with a count of 1. Records are emptied.
    static void Reset();

    // Null: EnumDisplaySettingsW fails for the registry settings.
    static void SetRegistryMode(std::optional<DisplaySettings> settings);
    static void SetVersion(uint32_t major, uint32_t minor);
    static void SetLibraryAvailable(const char* name, bool available);
    static void SetEntryPointAvailable(const char* name, bool available);
    struct Device
    {
        std::string name;
        std::string description;
        uint32_t stateFlags = 0;
    };
    static void SetDisplayDevices(std::vector<Device> devices);
    static void SetCreateDCFails(bool fails);
    static void SetOpenAdapterStatus(int32_t status);
    // The kernel escape's status and the word it writes at byte offset 220.
    static void SetKernelEscape(int32_t status, uint32_t count);
    // ExtEscape's result and the count it writes when the result is positive.
    static void SetExtEscape(int32_t result, uint32_t count);

    static uint32_t LoadedLibraryCount();
    static uint32_t LiveContextCount();
    // The private block of the last D3DKMTEscape as handed in (before the answer is written).
    static std::vector<uint8_t> LastKernelEscapeBlock();
    static KmtEscape LastKernelEscape();
    // The escape code and input block of the last ExtEscape.
    static int32_t LastExtEscapeCode();
    static std::vector<uint8_t> LastExtEscapeInput();
    static uint32_t KernelEscapeCount();
    static uint32_t ExtEscapeCount();
};
}
