/*
 * Answers a fixed set of display, library and device-context calls from one scripted state in
 * memory, and records what callers hand in. The free functions and DisplayControl meet in that
 * single state and hold its mutex while they touch it. A caller loads a library, looks up an entry
 * point, opens a device context and passes the context to the adapter or escape calls, which
 * refuse a context that is not in the live list. The mutex is not recursive, so code that holds it
 * must not call another function here that takes it.
 */
#include "platform/win32/Display.h"

#include "platform/win32/Window.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Win32
{
namespace
{
// What a test takes away is kept by name in the state, so this table never changes and a handle
// into it stays valid for the whole run.
struct DisplayLibrary
{
    const char* name;
    std::vector<const char*> entries;
};

// Library handles are the address of their table entry; contexts are numbered.
const DisplayLibrary kDisplayLibraries[] = {
    {"user32.dll", {"EnumDisplayDevicesA"}},
    {"gdi32.dll", {"D3DKMTEscape", "D3DKMTOpenAdapterFromHdc"}},
};

// Folds only A to Z, so the result does not depend on the locale. A null on either side gives
// false, even when both are null.
bool DisplayNameEquals(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
    {
        const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    // At least one name has ended here: "gdi32" against "gdi32.dll" compares '\0' with '.' and is
    // unequal.
    return *a == *b;
}

// Holds both the answers to give and the records of what came in. Members are read and written
// under `lock`, except when Display() builds the object.
struct DisplayState
{
    std::mutex lock;
    std::optional<DisplaySettings> registryMode;
    // While true, the registry settings follow the desktop. SetRegistryMode clears it, and from
    // then on an empty registryMode means that the query fails, not that it falls back.
    bool registryFromDesktop = true;
    uint32_t major = 6;
    uint32_t minor = 1;
    std::vector<std::string> missingLibraries;
    std::vector<std::string> missingEntries;
    std::vector<DisplayControl::Device> devices;
    bool createDCFails = false;
    int32_t openAdapterStatus = 0;
    int32_t kernelStatus = 0;
    uint32_t kernelCount = 1;
    int32_t extResult = 0;
    uint32_t extCount = 1;
    // Loads minus frees over both libraries together, not kept for each one.
    uint32_t loadedLibraries = 0;
    // Being in this list is what makes a context valid.
    std::vector<uintptr_t> contexts;
    // Defaults() leaves this counter alone, so a context from before a Reset is refused afterwards
    // and cannot match a new one.
    uintptr_t nextContext = 0x1000;
    std::vector<uint8_t> kernelBlock;
    KmtEscape kernelRequest;
    uint32_t kernelEscapes = 0;
    int32_t extCode = 0;
    std::vector<uint8_t> extInput;
    uint32_t extEscapes = 0;

    // A member added to the state needs its default here too, or a value set by one test lives on
    // through Reset().
    void Defaults()
    {
        registryMode.reset();
        registryFromDesktop = true;
        major = 6;
        minor = 1;
        missingLibraries.clear();
        missingEntries.clear();
        devices = {{"\\\\.\\DISPLAY1", "StandIn Display Adapter", kDisplayDevicePrimaryDevice | kDisplayDeviceAttachedToDesktop}};
        createDCFails = false;
        openAdapterStatus = 0;
        kernelStatus = 0;
        kernelCount = 1;
        extResult = 0;
        extCount = 1;
        loadedLibraries = 0;
        contexts.clear();
        kernelBlock.clear();
        kernelRequest = {};
        kernelEscapes = 0;
        extCode = 0;
        extInput.clear();
        extEscapes = 0;
    }
};

// Built on first use and never destroyed, so calls made while other statics are being destroyed
// still find it.
DisplayState& Display()
{
    static DisplayState* state = [] {
        auto* made = new DisplayState;
        made->Defaults();
        return made;
    }();
    return *state;
}

// Runs `fn` on the state under its lock and returns what it returns.
template <class Fn>
auto DisplayWith(Fn fn)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    // The plain `auto` return type drops references, so a getter's result is a copy made before
    // the guard lets go of the mutex.
    return fn(state);
}

bool DisplayListed(const std::vector<std::string>& names, const char* name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return DisplayNameEquals(n.c_str(), name); });
}

// Cuts the text to leave room for the terminator: a 32-byte field takes at most 31 characters.
// `size` must be at least 1, as size - 1 would wrap around at 0.
void DisplayCopyText(char* target, size_t size, const std::string& text)
{
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}
}

// Only the registry settings can be scripted; the current settings come from the desktop in every
// case. The answer is built apart, so `settings` is untouched when the result is false.
bool EnumDisplaySettings(const char16_t* deviceName, uint32_t modeNumber, DisplaySettings& settings)
{
    if (deviceName || settings.size != kDevModeSize)
        return false;
    if (modeNumber != kEnumRegistrySettings && modeNumber != kEnumCurrentSettings)
        return false;
    DisplaySettings answer;
    {
        DisplayState& state = Display();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.registryFromDesktop && modeNumber == kEnumRegistrySettings)
        {
            if (!state.registryMode)
                return false;
            answer = *state.registryMode;
        }
        else
        {
            Rect desktop;
            GetDesktopWorkArea(desktop);
            // displayOrientation keeps its default of 0, which is kDmdoDefault, and is flagged as
            // filled in.
            answer.fields = kDmPelsWidth | kDmPelsHeight | kDmDisplayOrientation;
            answer.pelsWidth = static_cast<uint32_t>(desktop.right - desktop.left);
            answer.pelsHeight = static_cast<uint32_t>(desktop.bottom - desktop.top);
        }
    }
    // A scripted mode brings its own size and driverExtra; the caller's values replace them.
    answer.size = settings.size;
    answer.driverExtra = settings.driverExtra;
    settings = answer;
    return true;
}

bool GetVersionEx(OsVersionInfo& info)
{
    if (info.size != 148)
        return false;
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    info.majorVersion = state.major;
    info.minorVersion = state.minor;
    // The build follows the major version alone: 6.1 gives 7601, 5.1 gives 2600.
    info.buildNumber = state.major >= 6 ? 7601 : 2600;
    info.platformId = 2;
    info.servicePack[0] = '\0';
    return true;
}

// Loading a library twice gives the same handle but counts twice, so each load needs its own
// FreeLibrary to bring the count back to zero. A null name matches nothing.
LibraryHandle LoadLibrary(const char* name)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    for (const DisplayLibrary& library : kDisplayLibraries)
        if (DisplayNameEquals(library.name, name) && !DisplayListed(state.missingLibraries, name))
        {
            ++state.loadedLibraries;
            return const_cast<DisplayLibrary*>(&library);
        }
    return nullptr;
}

// `library` must be null or a handle from LoadLibrary, because it is read as a table entry.
void* GetProcAddress(LibraryHandle library, const char* name)
{
    const auto* known = static_cast<const DisplayLibrary*>(library);
    if (!known || !name)
        return nullptr;
    {
        DisplayState& state = Display();
        std::lock_guard<std::mutex> guard(state.lock);
        if (DisplayListed(state.missingEntries, name))
            return nullptr;
    }
    // This match is case-sensitive, unlike the list of missing names, and it looks only at the
    // given library: a gdi32 name asked of user32 gives null.
    if (std::none_of(known->entries.begin(), known->entries.end(), [&](const char* e) { return std::strcmp(e, name) == 0; }))
        return nullptr;
    if (std::strcmp(name, "EnumDisplayDevicesA") == 0)
        return reinterpret_cast<void*>(&EnumDisplayDevicesA);
    if (std::strcmp(name, "D3DKMTEscape") == 0)
        return reinterpret_cast<void*>(&D3DKMTEscape);
    // Only this name is left after the checks above. A new entry in kDisplayLibraries needs a
    // branch of its own before this line, or it would get this address.
    return reinterpret_cast<void*>(&D3DKMTOpenAdapterFromHdc);
}

// The handle is only tested for null; the shared count goes down by one and never below zero.
bool FreeLibrary(LibraryHandle library)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!library || state.loadedLibraries == 0)
        return false;
    --state.loadedLibraries;
    return true;
}

// A caller counts `index` up from 0 until the result is 0. The record is left as it was on
// failure.
int32_t EnumDisplayDevicesA(const char* device, uint32_t index, DisplayDeviceA* record, uint32_t)
{
    if (device || !record || record->size != 424)
        return 0;
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    if (index >= state.devices.size())
        return 0;
    const DisplayControl::Device& d = state.devices[index];
    DisplayCopyText(record->deviceName, sizeof record->deviceName, d.name);
    DisplayCopyText(record->deviceString, sizeof record->deviceString, d.description);
    record->stateFlags = d.stateFlags;
    record->deviceId[0] = record->deviceKey[0] = '\0';
    return 1;
}

DeviceContext CreateDC(const char* driver, const char* device, const char*, const void*)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.createDCFails)
        return nullptr;
    // A device name takes precedence; the driver name is looked at only when `device` is null.
    const char* name = device ? device : driver;
    const bool known = DisplayNameEquals(name, "DISPLAY") ||
                       std::any_of(state.devices.begin(), state.devices.end(),
                                   [&](const DisplayControl::Device& d) { return DisplayNameEquals(d.name.c_str(), name); });
    if (!known)
        return nullptr;
    // The context is a number in a pointer's type, to be compared and never dereferenced. The
    // first is 0x1000, the next 0x1001.
    const uintptr_t id = state.nextContext++;
    state.contexts.push_back(id);
    return reinterpret_cast<DeviceContext>(id);
}

// A second delete of the same context gives false, as its id has left the list.
bool DeleteDC(DeviceContext context)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = std::find(state.contexts.begin(), state.contexts.end(), reinterpret_cast<uintptr_t>(context));
    if (it == state.contexts.end())
        return false;
    state.contexts.erase(it);
    return true;
}

int32_t D3DKMTOpenAdapterFromHdc(KmtOpenAdapterFromHdc* request)
{
    constexpr int32_t kInvalidParameter = static_cast<int32_t>(0xC000000Du);
    if (!request)
        return kInvalidParameter;
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    if (std::find(state.contexts.begin(), state.contexts.end(), reinterpret_cast<uintptr_t>(request->context)) ==
        state.contexts.end())
        return kInvalidParameter;
    // Negative values are failures and leave the request unfilled. Zero or a positive status fills
    // it and is returned as it is.
    if (state.openAdapterStatus < 0)
        return state.openAdapterStatus;
    request->adapter = 0x40000001u;
    request->adapterLuidLow = 0x1234;
    request->adapterLuidHigh = 0;
    request->videoPresentSourceId = 0;
    return state.openAdapterStatus;
}

int32_t D3DKMTEscape(const KmtEscape* request)
{
    constexpr int32_t kInvalidParameter = static_cast<int32_t>(0xC000000Du);
    if (!request || (request->privateDataSize > 0 && !request->privateData))
        return kInvalidParameter;
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    // A call is counted and recorded even when the scripted status is a failure, but not when its
    // parameters were refused above.
    ++state.kernelEscapes;
    // The copied privateData still points at the caller's block and is good only as long as that
    // block lives; kernelBlock keeps the bytes.
    state.kernelRequest = *request;
    const auto* bytes = static_cast<const uint8_t*>(request->privateData);
    state.kernelBlock.assign(bytes, bytes + request->privateDataSize);
    // The word takes bytes 220 to 223, hence the 224. A shorter block gets the status without the
    // count.
    if (state.kernelStatus >= 0 && request->privateDataSize >= 224)
        std::memcpy(static_cast<uint8_t*>(request->privateData) + 220, &state.kernelCount, 4);
    return state.kernelStatus;
}

int32_t ExtEscape(DeviceContext context, int32_t escape, int32_t inputSize, const char* input, int32_t outputSize,
                  char* output)
{
    DisplayState& state = Display();
    std::lock_guard<std::mutex> guard(state.lock);
    // An unknown context is turned away before anything is counted or recorded.
    if (std::find(state.contexts.begin(), state.contexts.end(), reinterpret_cast<uintptr_t>(context)) ==
        state.contexts.end())
        return -1;
    ++state.extEscapes;
    state.extCode = escape;
    // A null input or a size of zero or less records an empty block.
    state.extInput.assign(input, input + (input && inputSize > 0 ? inputSize : 0));
    // Bytes 4 to 7 are written, so the output must hold 8; its first word is left alone.
    if (state.extResult > 0 && output && outputSize >= 8)
        std::memcpy(output + 4, &state.extCount, 4);
    return state.extResult;
}

void DisplayControl::Reset()
{
    DisplayWith([](DisplayState& state) { state.Defaults(); });
}

void DisplayControl::SetRegistryMode(std::optional<DisplaySettings> settings)
{
    DisplayWith([&](DisplayState& state) {
        state.registryMode = settings;
        state.registryFromDesktop = false;
    });
}

void DisplayControl::SetVersion(uint32_t major, uint32_t minor)
{
    DisplayWith([&](DisplayState& state) {
        state.major = major;
        state.minor = minor;
    });
}

void DisplayControl::SetLibraryAvailable(const char* name, bool available)
{
    DisplayWith([&](DisplayState& state) {
        // Removing the name first keeps it in the list at most once, so one call with true undoes
        // any number of calls with false. Handles already given out are not affected.
        std::erase_if(state.missingLibraries, [&](const std::string& n) { return DisplayNameEquals(n.c_str(), name); });
        if (!available)
            state.missingLibraries.emplace_back(name);
    });
}

void DisplayControl::SetEntryPointAvailable(const char* name, bool available)
{
    DisplayWith([&](DisplayState& state) {
        // GetProcAddress reads this list on each call, so a change also counts for libraries that
        // are already loaded.
        std::erase_if(state.missingEntries, [&](const std::string& n) { return DisplayNameEquals(n.c_str(), name); });
        if (!available)
            state.missingEntries.emplace_back(name);
    });
}

void DisplayControl::SetDisplayDevices(std::vector<Device> devices)
{
    DisplayWith([&](DisplayState& state) { state.devices = std::move(devices); });
}

void DisplayControl::SetCreateDCFails(bool fails)
{
    DisplayWith([&](DisplayState& state) { state.createDCFails = fails; });
}

void DisplayControl::SetOpenAdapterStatus(int32_t status)
{
    DisplayWith([&](DisplayState& state) { state.openAdapterStatus = status; });
}

void DisplayControl::SetKernelEscape(int32_t status, uint32_t count)
{
    DisplayWith([&](DisplayState& state) {
        state.kernelStatus = status;
        state.kernelCount = count;
    });
}

void DisplayControl::SetExtEscape(int32_t result, uint32_t count)
{
    DisplayWith([&](DisplayState& state) {
        state.extResult = result;
        state.extCount = count;
    });
}

uint32_t DisplayControl::LoadedLibraryCount()
{
    return DisplayWith([&](DisplayState& state) { return state.loadedLibraries; });
}

uint32_t DisplayControl::LiveContextCount()
{
    return DisplayWith([&](DisplayState& state) { return static_cast<uint32_t>(state.contexts.size()); });
}

std::vector<uint8_t> DisplayControl::LastKernelEscapeBlock()
{
    return DisplayWith([&](DisplayState& state) { return state.kernelBlock; });
}

KmtEscape DisplayControl::LastKernelEscape()
{
    return DisplayWith([&](DisplayState& state) { return state.kernelRequest; });
}

int32_t DisplayControl::LastExtEscapeCode()
{
    return DisplayWith([&](DisplayState& state) { return state.extCode; });
}

std::vector<uint8_t> DisplayControl::LastExtEscapeInput()
{
    return DisplayWith([&](DisplayState& state) { return state.extInput; });
}

uint32_t DisplayControl::KernelEscapeCount()
{
    return DisplayWith([&](DisplayState& state) { return state.kernelEscapes; });
}

uint32_t DisplayControl::ExtEscapeCount()
{
    return DisplayWith([&](DisplayState& state) { return state.extEscapes; });
}
}
