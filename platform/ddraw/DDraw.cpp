/*
 * Answers the DirectDraw calls from one process-wide state instead of a driver. A caller goes from
 * LoadLibrary through GetProcAddress to DirectDrawCreateEx, and then asks the created object for
 * memory totals. DDrawStandIn::Control changes the answers and reads back what was asked.
 * Functions that touch the state take its mutex themselves, and it is not recursive, so none of
 * them may be called while it is held.
 */
#include "platform/ddraw/DDraw.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{
constexpr DWORD kDDrawDefaultTotal = 256u * 1024 * 1024;

// The mutex covers all the other fields. The settings steer later answers, while askedMasks and
// cooperativeLevels grow with each recorded call until Reset.
struct DDrawState
{
    std::mutex lock;
    bool libraryAvailable = true;
    std::vector<std::string> missingEntries;
    bool createFails = false;
    std::map<DWORD, DWORD> totals;
    DWORD defaultTotal = kDDrawDefaultTotal;
    std::vector<DWORD> askedMasks;
    std::vector<DWORD> cooperativeLevels;
    uint32_t liveObjects = 0;
};

// A function-local static is built on first use, so the state is ready even for calls made during
// static initialisation.
DDrawState& DDrawWorld()
{
    static DDrawState state;
    return state;
}

bool DDrawNameEquals(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one string has ended here, so this is true only if both have: "ddraw" against
    // "ddraw.dll" compares the terminator with '.' and fails.
    return *a == *b;
}

// The library handle is the address of this marker.
const char kDDrawLibrary[] = "ddraw.dll";

class DirectDrawObject final : public IDirectDraw7
{
public:
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        const ULONG left = --m_count;
        if (left == 0)
        {
            {
                DDrawState& state = DDrawWorld();
                std::lock_guard<std::mutex> guard(state.lock);
                --state.liveObjects;
            }
            delete this;
        }
        return left;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        DDrawState& state = DDrawWorld();
        std::lock_guard<std::mutex> guard(state.lock);
        state.cooperativeLevels.push_back(flags);
        return DD_OK;
    }
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override
    {
        if (!caps)
            return DDERR_INVALIDPARAMS;
        DDrawState& state = DDrawWorld();
        std::lock_guard<std::mutex> guard(state.lock);
        // Recorded before the answer is known, so a mask whose query fails still shows up in
        // AskedMasks.
        state.askedMasks.push_back(caps->dwCaps);
        // The mask must match exactly; a total set for one flag does not apply to a combination
        // containing it. An entry of 0 counts as found, so it fails the call instead of falling
        // back to the default.
        const auto it = state.totals.find(caps->dwCaps);
        const DWORD answer = it != state.totals.end() ? it->second : state.defaultTotal;
        if (answer == 0)
            return DDERR_INVALIDPARAMS;
        if (total)
            *total = answer;
        if (free)
            *free = answer;
        return DD_OK;
    }

private:
    ULONG m_count = 1;
};
}

HRESULT DirectDrawCreateEx(GUID* guid, void** directDraw, const GUID& iid, IUnknown* outer)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // Bad arguments are reported ahead of a simulated creation failure.
    if (guid || outer || std::memcmp(&iid, &IID_IDirectDraw7, sizeof(GUID)) != 0)
        return DDERR_INVALIDPARAMS;
    DDrawState& state = DDrawWorld();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.createFails)
            return DDERR_NODIRECTDRAWHW;
        // Counted only once creation can no longer be refused; the object's last Release takes it
        // back.
        ++state.liveObjects;
    }
    *directDraw = static_cast<IDirectDraw7*>(new DirectDrawObject());
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(DirectDrawEnumerateExCallback callback, void* context, DWORD)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    char description[] = "Primary Display Driver";
    char name[] = "display";
    // Called exactly once, with a null guid for the primary display. The strings are local arrays,
    // valid only during the call. The result is ignored because there is no second display to go
    // on to.
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}

namespace DDraw
{
LibraryHandle LoadLibrary(const char* name)
{
    if (!name || !DDrawNameEquals(name, kDDrawLibrary))
        return nullptr;
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    // The handle is an address used only for comparison. One obtained earlier still works in
    // GetProcAddress after the library is made unavailable.
    return state.libraryAvailable ? const_cast<char*>(kDDrawLibrary) : nullptr;
}

void* GetProcAddress(LibraryHandle library, const char* name)
{
    if (library != kDDrawLibrary || !name)
        return nullptr;
    {
        DDrawState& state = DDrawWorld();
        std::lock_guard<std::mutex> guard(state.lock);
        // Entry names are matched with their case, unlike the library name.
        if (std::find(state.missingEntries.begin(), state.missingEntries.end(), name) != state.missingEntries.end())
            return nullptr;
    }
    if (std::strcmp(name, "DirectDrawCreateEx") == 0)
        return reinterpret_cast<void*>(&DirectDrawCreateEx);
    if (std::strcmp(name, "DirectDrawEnumerateExA") == 0)
        return reinterpret_cast<void*>(&DirectDrawEnumerateExA);
    return nullptr;
}
}

namespace DDrawStandIn
{
// Restores settings and empties the records but leaves liveObjects alone: objects may still exist,
// and their final Release would take a zeroed unsigned count below 0.
void Control::Reset()
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    state.libraryAvailable = true;
    state.missingEntries.clear();
    state.createFails = false;
    state.totals.clear();
    state.defaultTotal = kDDrawDefaultTotal;
    state.askedMasks.clear();
    state.cooperativeLevels.clear();
}

void Control::SetLibraryAvailable(bool available)
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    state.libraryAvailable = available;
}

void Control::SetEntryPointAvailable(const char* name, bool available)
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    // Erasing first keeps at most one entry per name, however often it is switched off. Function
    // pointers already handed out keep working.
    std::erase(state.missingEntries, std::string(name));
    if (!available)
        state.missingEntries.emplace_back(name);
}

void Control::SetCreateFails(bool fails)
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    state.createFails = fails;
}

void Control::SetTotal(DWORD capsMask, DWORD totalBytes)
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    state.totals[capsMask] = totalBytes;
}

void Control::SetDefaultTotal(DWORD totalBytes)
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    state.defaultTotal = totalBytes;
}

// Returns a copy made under the lock, so later queries do not change the caller's list.
std::vector<DWORD> Control::AskedMasks()
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.askedMasks;
}

std::vector<DWORD> Control::CooperativeLevels()
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.cooperativeLevels;
}

uint32_t Control::LiveObjects()
{
    DDrawState& state = DDrawWorld();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.liveObjects;
}
}
