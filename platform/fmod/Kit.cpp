// The sound kit's memory, handle cells, low-level system and event system (SoundKit.h).

#include "platform/fmod/KitState.h"
#include "platform/fmod/ProjectFile.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FmodKit
{
namespace
{
// Holds what FMOD_Memory_Initialize was given. With both callbacks null, Allocate and Free fall
// back to malloc and free. The type flags are handed to both callbacks unchanged.
struct KitMemoryHooks
{
    FMOD::MemoryAllocCallback alloc = nullptr;
    FMOD::MemoryFreeCallback free = nullptr;
    uint32_t typeFlags = 0;
};

KitMemoryHooks g_kitHooks;
// The totals are atomic because Allocate and Free take no lock of their own. They count the bytes
// callers asked for, without the header put before each block.
std::atomic<int64_t> g_kitLiveBlocks{0};
std::atomic<int64_t> g_kitLiveBytes{0};
std::atomic<int64_t> g_kitPeakBytes{0};
// Room before each block for its size, keeping the caller's alignment of 16.
constexpr size_t kKitBlockHeader = 16;
// Passed to the host's callbacks as the source of every block allocated or freed here.
constexpr const char* kKitSource = "qmplat_fmod";

// Formats the argument text for the RecordSetting calls. Text longer than 511 characters is cut,
// since vsnprintf ends it within the buffer.
std::string KitArgs(const char* format, ...)
{
    char buffer[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    return buffer;
}

// Names the sample formats by index, so 2 gives "PCM16". Anything outside 0 to 5 gives "unknown"
// instead of reading past the table.
const char* KitFormatName(int32_t format)
{
    static constexpr const char* kNames[] = {"none", "PCM8", "PCM16", "PCM24", "PCM32", "PCM float"};
    return format >= 0 && format <= 5 ? kNames[format] : "unknown";
}

// Turns a public handle into its record. The handle is looked up and not dereferenced, so the
// entry points can pass their own this pointer and answer kErrInvalidHandle when no record comes
// back.
SystemRec* KitEventSystem(Kit& kit, const FMOD::EventSystem* handle)
{
    return static_cast<SystemRec*>(kit.eventSystems.Find(handle));
}

// Reaches the same SystemRec as KitEventSystem: FMOD_EventSystem_Create issues two handles for one
// record, one from each cell table.
SystemRec* KitSystem(Kit& kit, const FMOD::System* handle)
{
    return static_cast<SystemRec*>(kit.systems.Find(handle));
}

// Builds a group, lists it with the system, links it under its parent and issues its handle. A
// null parent makes a top group, which is how EventSystem::init makes the master. It returns a
// complete group or throws.
ChannelGroupRec* KitNewChannelGroup(Kit& kit, SystemRec& system, const char* name, ChannelGroupRec* parent)
{
    auto* group = New<ChannelGroupRec>();
    try
    {
        group->name = name;
        group->parent = parent;
        system.channelGroups.push_back(group);
        if (parent)
            parent->children.push_back(group);
        // Issue can return null without throwing. That is turned into bad_alloc so that both kinds
        // of failure take the same cleanup path.
        group->handle = kit.channelGroups.Issue(group);
        if (!group->handle)
            throw std::bad_alloc();
    }
    catch (...)
    {
        // This works at whichever step the failure came: the group is erased from lists it may not
        // have reached yet, which changes nothing, and its handle is retired only if it was
        // issued.
        DestroyChannelGroup(kit, group);
        throw;
    }
    return group;
}

// Drops every entry equal to item and keeps the order of the rest. An item that is not in the list
// is no error, and the cleanup paths rely on that. The record itself is not freed.
template <class T>
void KitErase(Vector<T*>& list, const T* item) noexcept
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Copies as much of the name as fits and always ends it with a zero. With a length of 4, "master"
// becomes "mas". The length must be at least 1, because a zero would wrap round to a huge room, so
// callers check it first.
void KitCopyName(const char* from, char* to, int32_t length)
{
    const size_t room = size_t(length) - 1;
    const size_t count = std::min(std::strlen(from), room);
    std::memcpy(to, from, count);
    to[count] = '\0';
}

// Takes the whole system down, whether it was initialised or only half built by a failed create.
// The order matters: the records go first, through helpers that read kit.system, then the stream
// and output workers stop, then all handles are retired, and kit.system is cleared last.
void KitDestroySystem(Kit& kit) noexcept
{
    SystemRec* system = kit.system;
    if (!system)
        return;
    // ReleaseProject has to take the project out of this list, or the loop would not end.
    while (!system->projects.empty())
        ReleaseProject(kit, system->projects.back());
    // Nothing is adopted by a master that goes next.
    if (system->master)
        for (ChannelGroupRec* child : system->master->children)
            child->parent = nullptr;
    if (system->master)
        system->master->children.clear();
    // DestroyDsp and DestroyChannelGroup erase their record from the system's lists through
    // kit.system. These loops end because of that, so kit.system must still be set here.
    while (!system->dsps.empty())
        DestroyDsp(kit, system->dsps.back());
    while (!system->channelGroups.empty())
        DestroyChannelGroup(kit, system->channelGroups.back());
    // The master is not in channelGroups, since init takes it out, and so it needs its own call.
    // DestroyChannelGroup also clears system->master.
    if (system->master)
        DestroyChannelGroup(kit, system->master);
    Delete(system->masterCategory);
    StopStreamReader();
    StopStreamThread();
    CloseOutput(kit);
    // Handles that callers still hold stop resolving from here on, so a late call on one gets
    // kErrInvalidHandle and does not reach a deleted record.
    kit.eventSystems.RetireAll();
    kit.systems.RetireAll();
    kit.projects.RetireAll();
    kit.groups.RetireAll();
    kit.categories.RetireAll();
    kit.events.RetireAll();
    kit.parameters.RetireAll();
    kit.channelGroups.RetireAll();
    kit.channels.RetireAll();
    kit.sounds.RetireAll();
    kit.dsps.RetireAll();
    Delete(system);
    kit.system = nullptr;
}

// A DSP parameter's range.
struct KitDspRange
{
    // Both limits are inclusive in DSP::setParameter. The initial value is what createDSPByType
    // gives a new DSP.
    float minimum;
    float maximum;
    float initial;
};
// One row for each parameter index, in the order minimum, maximum, initial. The index is the one
// callers pass to DSP::setParameter, so moving a row changes the meaning of their calls.
constexpr KitDspRange kKitSfxRanges[FMOD::kSfxParameterCount] = {
    {-10000.0f, 0.0f, 0.0f},      {-10000.0f, 0.0f, -10000.0f}, {-10000.0f, 0.0f, 0.0f},  {0.0f, 10.0f, 0.0f},
    {0.1f, 20.0f, 1.0f},          {0.1f, 2.0f, 0.5f},           {-10000.0f, 1000.0f, -10000.0f},
    {0.0f, 0.3f, 0.02f},          {-10000.0f, 2000.0f, 0.0f},   {0.0f, 0.1f, 0.04f},      {0.0f, 100.0f, 100.0f},
    {0.0f, 100.0f, 100.0f},       {20.0f, 20000.0f, 5000.0f},   {-10000.0f, 0.0f, 0.0f},  {20.0f, 1000.0f, 250.0f}};
}

// ---- Memory.
void* Allocate(size_t bytes)
{
    // The host's callback takes a 32-bit size, so the request and its header together must fit in
    // one. Testing before the addition also keeps the sum from wrapping.
    if (bytes > UINT32_MAX - kKitBlockHeader)
        throw std::bad_alloc();
    // A request for 100 bytes asks for 116, stores the 100 at the start and returns the address 16
    // bytes in. The live byte count rises by 100.
    const size_t total = bytes + kKitBlockHeader;
    void* block = g_kitHooks.alloc ? g_kitHooks.alloc(uint32_t(total), g_kitHooks.typeFlags, kKitSource)
                                   : std::malloc(total);
    if (!block)
        throw std::bad_alloc();
    // Free is given only the pointer, so the size has to travel with the block for the live count
    // to come down by the same amount.
    std::memcpy(block, &bytes, sizeof bytes);
    ++g_kitLiveBlocks;
    // The addition yields the total that this very call produced, so the peak below is tested
    // against a figure that was really reached, even with other threads allocating.
    const int64_t live = g_kitLiveBytes += int64_t(bytes);
    int64_t peak = g_kitPeakBytes.load();
    // A failed exchange reloads peak with the current value. The loop ends when this total is
    // stored or when another thread has already stored one at least as high.
    while (live > peak && !g_kitPeakBytes.compare_exchange_weak(peak, live))
    {
    }
    return static_cast<char*>(block) + kKitBlockHeader;
}

// Takes a pointer from Allocate, or null, which does nothing. The real start of the block lies 16
// bytes lower, and that address is what goes back to the host or to free.
void Free(void* block) noexcept
{
    if (!block)
        return;
    char* start = static_cast<char*>(block) - kKitBlockHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, start, sizeof bytes);
    --g_kitLiveBlocks;
    g_kitLiveBytes -= int64_t(bytes);
    // The free callback must belong with the callback that allocated the block.
    // FMOD_Memory_Initialize keeps them paired by refusing to change the hooks while any block is
    // live.
    if (g_kitHooks.free)
        g_kitHooks.free(start, g_kitHooks.typeFlags, kKitSource);
    else
        std::free(start);
}

int64_t LiveBlocks()
{
    return g_kitLiveBlocks.load();
}

int64_t LiveBytes()
{
    return g_kitLiveBytes.load();
}

// The highest live total since the hooks were last set, because a successful
// FMOD_Memory_Initialize puts it back to zero.
int64_t PeakBytes()
{
    return g_kitPeakBytes.load();
}

// ---- Cells.
template <class T>
T* Cells::Array()
{
    // Each handle type gets its own static array, which lasts for the whole run. The address of a
    // cell therefore stays valid memory even after the record behind it is gone.
    static T cells[kCellCount];
    return cells;
}
// The template's body is in this file, so each handle type is instantiated here for code that sees
// only the declaration. A new handle type needs its own line.
template FMOD::EventSystem* Cells::Array<FMOD::EventSystem>();
template FMOD::System* Cells::Array<FMOD::System>();
template FMOD::EventProject* Cells::Array<FMOD::EventProject>();
template FMOD::EventGroup* Cells::Array<FMOD::EventGroup>();
template FMOD::EventCategory* Cells::Array<FMOD::EventCategory>();
template FMOD::Event* Cells::Array<FMOD::Event>();
template FMOD::EventParameter* Cells::Array<FMOD::EventParameter>();
template FMOD::ChannelGroup* Cells::Array<FMOD::ChannelGroup>();
template FMOD::Channel* Cells::Array<FMOD::Channel>();
template FMOD::Sound* Cells::Array<FMOD::Sound>();
template FMOD::DSP* Cells::Array<FMOD::DSP>();

// Builds the one Kit on the first call. The initialisation of a local static runs once, even if
// several threads arrive together. Since the object sits in raw storage behind a pointer, no
// destructor is registered for it.
Kit& State()
{
    // Never destroyed: the stream reader and late callers may still reach it at exit.
    alignas(Kit) static unsigned char storage[sizeof(Kit)];
    static Kit* kit = new (storage) Kit;
    return *kit;
}

// Names a mode by its index, so 5 gives "5.1". Values outside 0 to 7 give "Other".
std::string SpeakerModeName(int32_t mode)
{
    static constexpr const char* kNames[] = {"RAW", "Mono", "Stereo", "Quad", "Surround", "5.1", "7.1", "ProLogic"};
    return mode >= 0 && mode <= 7 ? kNames[mode] : "Other";
}

// Unlinks a group from everything here that points at it, its children, its DSPs, its parent and
// the system, before deleting it. Null is accepted. It must not throw, because it also serves as
// cleanup after a failure.
void DestroyChannelGroup(Kit& kit, ChannelGroupRec* group) noexcept
{
    if (!group)
        return;
    SystemRec* system = kit.system;
    // Sub-groups go to the master, as when the kit releases a group under them.
    ChannelGroupRec* adopter = system && system->master != group ? system->master : nullptr;
    // When the master itself goes there is no adopter, and its children are simply left without a
    // parent. Otherwise child->parent is set only after the push succeeded, so the link holds in
    // both directions or in neither.
    for (ChannelGroupRec* child : group->children)
    {
        child->parent = nullptr;
        if (!adopter)
            continue;
        try
        {
            adopter->children.push_back(child);
            child->parent = adopter;
        }
        catch (...)
        {
            // Left without a parent: it plays on its own until released.
        }
    }
    // DSPs outlive the group they were attached to. They stay in the system's list and can be
    // added to another group.
    for (DspRec* dsp : group->dsps)
        dsp->group = nullptr;
    if (group->parent)
        KitErase(group->parent->children, group);
    if (system)
    {
        KitErase(system->channelGroups, group);
        if (system->master == group)
            system->master = nullptr;
    }
    if (group->handle)
        kit.channelGroups.Retire(group->handle);
    Delete(group);
}

// Unlinks the DSP from its group and from the system's list, retires its handle and deletes it. It
// also accepts a half-built record from createDSPByType, because each step checks for its link or
// tolerates a missing entry.
void DestroyDsp(Kit& kit, DspRec* dsp) noexcept
{
    if (!dsp)
        return;
    if (dsp->group)
        KitErase(dsp->group->dsps, dsp);
    if (kit.system)
        KitErase(kit.system->dsps, dsp);
    if (dsp->handle)
        kit.dsps.Retire(dsp->handle);
    Delete(dsp);
}

// Reads a file through the host's callbacks, recording each call. With bytes given, the content is
// kept there. With null, the file is read through and dropped, which only proves that it can be
// read. The size is written on success alone, while bytes may hold partial data after a failure.
FMOD::Result ReadWholeFile(const FileCallbacks& files, const char* name, uint32_t limit, Vector<char>* bytes,
                           uint32_t* size)
{
    // System::setFileSystem accepts all four callbacks or none, so testing open is enough to know
    // that the others are there.
    if (!files.open)
    {
        RecordFile("open", name, FMOD::kErrFileNotFound);
        return FMOD::kErrFileNotFound;
    }
    uint32_t fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    FMOD::Result result = files.open(name, 0, &fileSize, &handle, &userData);
    RecordFile("open", name, result);
    // Whatever code the host gives for a failed open, the caller gets kErrFileNotFound. The host's
    // own code survives only in the record. Nothing was opened, so nothing is closed.
    if (result != FMOD::kOk)
        return result == FMOD::kErrFileNotFound ? result : FMOD::kErrFileNotFound;
    // From here on an error does not return at once. It is kept in result, which skips the read
    // loop and still reaches the close. An empty file is neither sought nor read and succeeds with
    // size 0.
    if (fileSize > limit)
        result = FMOD::kErrFileBad;
    else if (fileSize > 0)
    {
        result = files.seek(handle, 0, userData);
        RecordFile("seek", "0", result);
    }
    Vector<char> scratch;
    Vector<char>& into = bytes ? *bytes : scratch;
    uint32_t done = 0;
    try
    {
        constexpr uint32_t kChunk = 64u << 10;
        // Without a destination, one chunk of at most 64 KiB is enough, because every read
        // overwrites it.
        into.resize(bytes ? fileSize : std::min(fileSize, kChunk));
        while (result == FMOD::kOk && done < fileSize)
        {
            // A file of 150000 bytes is read as 65536, 65536 and 18928.
            const uint32_t want = std::min(fileSize - done, kChunk);
            char* target = bytes ? into.data() + done : into.data();
            uint32_t got = 0;
            const FMOD::Result read = files.read(handle, target, want, &got, userData);
            RecordFile("read", std::to_string(want), read);
            // The count is checked first, since a host claiming more than it was asked for cannot
            // be believed. An end-of-file code is accepted when the full count came with it, as on
            // the last chunk; a short count is refused whatever the code.
            if (got > want)
                result = FMOD::kErrFileBad;
            else if (read != FMOD::kOk && read != FMOD::kErrFileEof)
                result = read;
            else if (got < want)
                // The file ended before the size it was opened with.
                result = FMOD::kErrFileBad;
            done += got;
        }
    }
    catch (...)
    {
        // The resize or a record's text may throw, and the host's handle must be closed before the
        // exception moves on.
        files.close(handle, userData);
        RecordFile("close", name, FMOD::kOk);
        throw;
    }
    // A failing close is recorded but does not change the outcome, because by then the data is
    // already read.
    const FMOD::Result closed = files.close(handle, userData);
    RecordFile("close", name, closed);
    if (result != FMOD::kOk)
        return result;
    if (size)
        *size = fileSize;
    return FMOD::kOk;
}

// Reads a wave bank's file, checks it and fills in the record. The waves are collected in a local
// list, so a refused bank keeps its old state and a later call tries again. A bank already loaded
// returns at once. The system must exist, since its callbacks do the reading.
FMOD::Result LoadBank(Kit& kit, ProjectRec& project, BankRec& bank)
{
    if (bank.loaded)
        return FMOD::kOk;
    String name = project.bankPrefix;
    name += bank.name;
    name += ".fsb";
    uint32_t size = 0;
    Vector<char> bytes;
    // The whole file is read even for a streamed bank, whose header is checked here too.
    const FMOD::Result result = ReadWholeFile(kit.system->files, name.c_str(), kMaxBankBytes, &bytes, &size);
    if (result != FMOD::kOk)
        return result;
    const std::string_view view(bytes.data(), size);
    std::string reason;
    uint32_t count = 0;
    Vector<WaveInfo> waves;
    bool fits = ReadBankHeader(view, size, &count, &reason);
    for (uint32_t i = 0; fits && i < count; ++i)
    {
        // Parsing stops at the first wave that does not fit. The reason from that wave is kept for
        // the log.
        waves.emplace_back();
        fits = ReadBankWave(view, size, i, &waves.back(), &reason);
    }
    // Every wave the project's events name must be there.
    for (const EventDef* event : project.events)
        for (size_t e = 0; fits && event->bank == &bank && e < event->entries.size(); ++e)
            if (event->entries[e].wave >= 0 && uint32_t(event->entries[e].wave) >= count)
            {
                fits = false;
                reason = "event " + std::string(event->path) + " plays wave " + std::to_string(event->entries[e].wave) +
                         " of " + std::to_string(count);
            }
    if (!fits)
    {
        KitLog("wave bank \"" + std::string(name) + "\" refused: " + reason);
        return FMOD::kErrFileBad;
    }
    bank.waves = std::move(waves);
    bank.loaded = true;
    bank.bytes = size;
    // The view points into the local bytes, which are gone on return, so nothing made here may
    // keep pointing at them. A streamed bank gets no buffers.
    if (!bank.stream)
        MakeBankBuffers(kit, bank, view);
    return FMOD::kOk;
}
}

using namespace FmodKit;

// ---- Entry points.
FMOD::Result FMOD_Memory_Initialize(void* poolMemory, int32_t poolLength, FMOD::MemoryAllocCallback alloc,
                                    FMOD::MemoryReallocCallback realloc, FMOD::MemoryFreeCallback free,
                                    uint32_t typeFlags)
{
    // Chooses where the kit's memory comes from. A fixed pool is refused, and the three callbacks
    // must come all together or not at all. Giving none goes back to malloc. The realloc callback
    // is demanded but not kept, as Allocate and Free do without it.
    return Run("FMOD_Memory_Initialize", [&](Kit&) {
        FMOD::Result result = FMOD::kOk;
        const bool someCallbacks = alloc || realloc || free;
        // Refused while any block is live, because Free would otherwise hand a block from one
        // allocator to another. It therefore has to be called before the system is created or
        // after it is released.
        if (poolMemory || poolLength != 0 || (someCallbacks && (!alloc || !realloc || !free)))
            result = FMOD::kErrInvalidParam;
        else if (LiveBlocks() != 0)
            result = FMOD::kErrInUse;
        else
        {
            g_kitHooks.alloc = alloc;
            g_kitHooks.free = free;
            g_kitHooks.typeFlags = typeFlags;
            g_kitPeakBytes = 0;
        }
        RecordSetting("FMOD_Memory_Initialize",
                      KitArgs("pool %p %d, callbacks %s, type 0x%x", poolMemory, poolLength,
                              someCallbacks ? "given" : "none", typeFlags),
                      result);
        return result;
    });
}

// Reports the live and peak bytes, held at INT32_MAX when they do not fit the 32-bit results.
// Either pointer may be null.
FMOD::Result FMOD_Memory_GetStats(int32_t* currentAllocated, int32_t* maxAllocated)
{
    return Run("FMOD_Memory_GetStats", [&](Kit&) {
        if (currentAllocated)
            *currentAllocated = int32_t(std::min<int64_t>(LiveBytes(), INT32_MAX));
        if (maxAllocated)
            *maxAllocated = int32_t(std::min<int64_t>(PeakBytes(), INT32_MAX));
        return FMOD::kOk;
    });
}

// Creates the single system the kit allows; a second create gets kErrInUse until the first is
// released. The result is nulled before the other checks, so a caller does not keep an old pointer
// after a failure.
FMOD::Result FMOD_EventSystem_Create(FMOD::EventSystem** eventSystem)
{
    return Run("FMOD_EventSystem_Create", [&](Kit& kit) {
        if (!eventSystem)
            return FMOD::kErrInvalidParam;
        *eventSystem = nullptr;
        if (Win32::IsServiceFailing("sound"))
            return FMOD::kErrNoOutput;
        if (kit.system)
            return FMOD::kErrInUse;
        auto* system = New<SystemRec>();
        // Stored before the handles are issued because KitDestroySystem, which cleans up below,
        // works from kit.system.
        kit.system = system;
        try
        {
            system->eventSystem = kit.eventSystems.Issue(system);
            system->system = kit.systems.Issue(system);
            if (!system->eventSystem || !system->system)
                throw std::bad_alloc();
        }
        catch (...)
        {
            KitDestroySystem(kit);
            throw;
        }
        *eventSystem = system->eventSystem;
        return FMOD::kOk;
    });
}

namespace FMOD
{
// ---- System.
Result System::setOutput(int32_t outputType)
{
    // Checks the output type for the range 0 to 32 and remembers only that a choice was made. The
    // number itself goes to the record and nowhere else.
    return Run("System::setOutput", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        const Result result = outputType < 0 || outputType > 32 ? kErrInvalidParam : kOk;
        if (result == kOk)
            system->outputSet = true;
        RecordSetting("System::setOutput", KitArgs("%d", outputType), result);
        return result;
    });
}

// The address returned is a mere token, the same one on each call. It tells the caller that
// setOutput has succeeded and must not be used as a device. Before that the answer is null, still
// with kOk.
Result System::getOutputHandle(void** handle)
{
    return Run("System::getOutputHandle", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!handle)
            return kErrInvalidParam;
        static char outputToken;
        *handle = system->outputSet ? &outputToken : nullptr;
        return kOk;
    });
}

// Stores the mode for getSpeakerMode and for the text traced by init. A refused mode leaves the
// earlier one in place, but the attempt is recorded all the same.
Result System::setSpeakerMode(int32_t speakerMode)
{
    return Run("System::setSpeakerMode", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        const Result result = speakerMode < kSpeakerRaw || speakerMode > kSpeakerProLogic ? kErrInvalidParam : kOk;
        if (result == kOk)
            system->speakerMode = speakerMode;
        RecordSetting("System::setSpeakerMode", KitArgs("%d", speakerMode), result);
        return result;
    });
}

Result System::getSpeakerMode(int32_t* speakerMode)
{
    return Run("System::getSpeakerMode", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!speakerMode)
            return kErrInvalidParam;
        *speakerMode = system->speakerMode;
        return kOk;
    });
}

// All five values must be in range or none is taken. Only the rate, format and resampler are
// stored; the two channel counts are checked and recorded. Format 0, "none", is refused.
Result System::setSoftwareFormat(int32_t sampleRate, int32_t format, int32_t outputChannels, int32_t inputChannels,
                                 int32_t resampler)
{
    return Run("System::setSoftwareFormat", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        const bool valid = sampleRate >= 8000 && sampleRate <= 192000 && format >= 1 && format <= 5 &&
                           outputChannels >= 0 && outputChannels <= 16 && inputChannels >= 0 && inputChannels <= 16 &&
                           resampler >= 0 && resampler <= 3;
        const Result result = valid ? kOk : kErrInvalidParam;
        if (valid)
        {
            system->sampleRate = sampleRate;
            system->format = format;
            system->resampler = resampler;
        }
        RecordSetting("System::setSoftwareFormat",
                      KitArgs("%d %d %d %d %d", sampleRate, format, outputChannels, inputChannels, resampler), result);
        return result;
    });
}

// Checks for 0 to 4096 and records the call. No state changes, so the number sets no limit here.
Result System::setSoftwareChannels(int32_t channels)
{
    return Run("System::setSoftwareChannels", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        const Result result = channels < 0 || channels > 4096 ? kErrInvalidParam : kOk;
        RecordSetting("System::setSoftwareChannels", KitArgs("%d", channels), result);
        return result;
    });
}

// Both values must be above zero. They are recorded and not stored, so they have no effect on the
// system's record.
Result System::setDSPBufferSize(uint32_t bufferLength, int32_t bufferCount)
{
    return Run("System::setDSPBufferSize", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        const Result result = bufferLength == 0 || bufferCount <= 0 ? kErrInvalidParam : kOk;
        RecordSetting("System::setDSPBufferSize", KitArgs("%u %d", bufferLength, bufferCount), result);
        return result;
    });
}

// The size must be above zero and its unit either milliseconds or raw bytes. The pair is recorded
// without being stored.
Result System::setStreamBufferSize(uint32_t size, uint32_t timeUnit)
{
    return Run("System::setStreamBufferSize", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        const Result result =
            size == 0 || (timeUnit != kTimeUnitMs && timeUnit != kTimeUnitRawBytes) ? kErrInvalidParam : kOk;
        RecordSetting("System::setStreamBufferSize", KitArgs("%u %u", size, timeUnit), result);
        return result;
    });
}

Result System::setAdvancedSettings(AdvancedSettings* settings)
{
    return Run("System::setAdvancedSettings", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        // The caller must fill in the size field first. It is compared before any other field is
        // read, since a structure of another size may be laid out differently.
        if (!settings || settings->size != int32_t(sizeof(AdvancedSettings)))
        {
            RecordSetting("System::setAdvancedSettings", settings ? KitArgs("size %d", settings->size) : "null",
                          kErrInvalidParam);
            return kErrInvalidParam;
        }
        RecordSetting("System::setAdvancedSettings",
                      KitArgs("size %d mpeg %d adpcm %d queue %d decode %u", settings->size, settings->maxMPEGCodecs,
                              settings->maxADPCMCodecs, settings->eventQueueSize, settings->defaultDecodeBufferSize),
                      kOk);
        return kOk;
    });
}

// Installs the file callbacks used for wave banks. Passing none clears them, after which
// ReadWholeFile answers kErrFileNotFound. A partial set is refused and leaves the old ones, though
// its record reads "none" beside the error.
Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int32_t blockAlign)
{
    return Run("System::setFileSystem", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        const bool all = open && close && read && seek;
        const bool none = !open && !close && !read && !seek;
        const Result result = all || none ? kOk : kErrInvalidParam;
        if (result == kOk)
            system->files = {open, close, read, seek};
        RecordSetting("System::setFileSystem", KitArgs("%s, block align %d", all ? "callbacks" : "none", blockAlign),
                      result);
        return result;
    });
}

// Driver 0 is the one driver known. Either result pointer may be null when the caller wants only
// the other.
Result System::getDriverCaps(int32_t driver, uint32_t* caps, int32_t* speakerMode)
{
    return Run("System::getDriverCaps", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        if (driver != 0)
            return kErrInvalidParam;
        const MachineAnswers machine = Machine();
        if (caps)
            *caps = machine.caps;
        if (speakerMode)
            *speakerMode = machine.speakerMode;
        return kOk;
    });
}

Result System::getDriverInfo(int32_t driver, char* name, int32_t nameLength)
{
    return Run("System::getDriverInfo", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        // A null name is allowed and just checks the driver number. With a name, the length must
        // be positive, because KitCopyName needs room for the ending zero.
        if (driver != 0 || (name && nameLength <= 0))
            return kErrInvalidParam;
        if (name)
            KitCopyName(Machine().driverName.c_str(), name, nameLength);
        return kOk;
    });
}

// Reports zero for each figure the caller asked for. No load is measured.
Result System::getCPUUsage(float* dsp, float* stream, float* update, float* total)
{
    return Run("System::getCPUUsage", [&](Kit& kit) {
        if (!KitSystem(kit, this))
            return kErrInvalidHandle;
        for (float* figure : {dsp, stream, update, total})
            if (figure)
                *figure = 0.0f;
        return kOk;
    });
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    return Run("System::getMasterChannelGroup", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!group)
            return kErrInvalidParam;
        *group = nullptr;
        // The master group is made by EventSystem::init, so before that there is none to read a
        // handle from. The result has already been nulled at this point.
        if (!system->initialised)
            return kErrUninitialized;
        *group = system->master->handle;
        return kOk;
    });
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    return Run("System::createChannelGroup", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!group)
            return kErrInvalidParam;
        *group = nullptr;
        // A missing name is reported before a missing init. The new group starts under the master
        // and can be moved with ChannelGroup::addGroup.
        Result result = !name ? kErrInvalidParam : !system->initialised ? kErrUninitialized : kOk;
        if (result == kOk)
            *group = KitNewChannelGroup(kit, *system, name, system->master)->handle;
        RecordSetting("System::createChannelGroup", name ? name : "(null)", result);
        return result;
    });
}

// Makes a reverb DSP, the one type accepted, with its parameters at their initial values. It
// affects no group until ChannelGroup::addDSP attaches it, and it belongs to the system until it
// is released.
Result System::createDSPByType(int32_t type, DSP** dsp)
{
    return Run("System::createDSPByType", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!dsp)
            return kErrInvalidParam;
        *dsp = nullptr;
        Result result = type != kDspSfxReverb ? kErrInvalidParam : !system->initialised ? kErrUninitialized : kOk;
        if (result == kOk)
        {
            auto* record = New<DspRec>();
            record->type = type;
            for (int32_t i = 0; i < kSfxParameterCount; ++i)
                record->parameters[i] = kKitSfxRanges[i].initial;
            try
            {
                system->dsps.push_back(record);
                record->handle = kit.dsps.Issue(record);
                if (!record->handle)
                    throw std::bad_alloc();
            }
            catch (...)
            {
                // Covers a failed push as well as a missing handle. DestroyDsp finds no list entry
                // in the first case and still deletes the record.
                DestroyDsp(kit, record);
                throw;
            }
            *dsp = record->handle;
        }
        RecordSetting("System::createDSPByType", KitArgs("%d", type), result);
        return result;
    });
}

Result System::setReverbProperties(const ReverbProperties* properties)
{
    return Run("System::setReverbProperties", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        // The instance number indexes the stored array, so it must be 0 to 3 before anything is
        // written. The other fields are stored as they come.
        const Result result =
            !properties || properties->instance < 0 || properties->instance > 3 ? kErrInvalidParam : kOk;
        if (result == kOk)
            system->reverbInstances[properties->instance] = *properties;
        RecordSetting("System::setReverbProperties",
                      properties ? KitArgs("instance %d room %d", properties->instance, properties->room) : "null",
                      result);
        return result;
    });
}

// The caller sets the instance field to say which set it wants. The whole structure is then
// overwritten with the stored one.
Result System::getReverbProperties(ReverbProperties* properties)
{
    return Run("System::getReverbProperties", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!properties || properties->instance < 0 || properties->instance > 3)
            return kErrInvalidParam;
        *properties = system->reverbInstances[properties->instance];
        return kOk;
    });
}

Result System::update()
{
    return Run("System::update", [&](Kit& kit) {
        SystemRec* system = KitSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!system->initialised)
            return kErrUninitialized;
        // Takes the pending time and clears it before advancing, so the same time is not played
        // twice. After setUpdateDelta(0.5f) the first update advances 500 ms and the next one 0
        // ms. EventSystem::update draws on the same value, so calling both in one frame is
        // harmless.
        const double ms = double(system->pendingDeltaSeconds) * 1000.0;
        system->pendingDeltaSeconds = 0.0f;
        AdvanceTime(kit, ms);
        return kOk;
    });
}

// ---- EventSystem.
Result EventSystem::init(int32_t maxChannels, uint32_t flags, void* driverData, uint32_t eventFlags)
{
    // Starts the system by making the master category and master group and then opening the
    // output. A second call after success gets kErrInUse. The driver data is ignored.
    return Run("EventSystem::init", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (system->initialised)
            return kErrInUse;
        (void)driverData;
        // NextInitResult is asked only when the channel count is in range, so an invalid count
        // does not reach it.
        Result result = maxChannels < 0 || maxChannels > 4096 ? kErrInvalidParam : NextInitResult();
        if (result == kOk)
        {
            auto* category = New<CategoryRec>();
            try
            {
                category->name = "master";
                category->handle = kit.categories.Issue(category);
                if (!category->handle)
                    throw std::bad_alloc();
                system->masterCategory = category;
                // The system owns the category now. Clearing the local pointer keeps the handler
                // below from deleting it when making the master group fails.
                category = nullptr;
                system->master = KitNewChannelGroup(kit, *system, "master", nullptr);
                // Takes the master off the list of ordinary groups, because KitDestroySystem
                // empties that list first and destroys the master after it.
                KitErase(system->channelGroups, system->master);
            }
            catch (...)
            {
                Delete(category);
                throw;
            }
            system->initialised = true;
            system->initFlags = flags;
            Win32::TraceEvent("sound started", SpeakerModeName(system->speakerMode) + ", " +
                                                   std::to_string(system->sampleRate) + " Hz " +
                                                   KitFormatName(system->format));
            OpenOutput(kit);
        }
        // Refused starts are recorded too, with the system's settings as they stood.
        RecordInit(maxChannels, flags, eventFlags, *system, result);
        return result;
    });
}

// Tears down the system with everything in it. All handles, this one included, are stale
// afterwards, and FMOD_EventSystem_Create can succeed again.
Result EventSystem::release()
{
    return Run("EventSystem::release", [&](Kit& kit) {
        if (!KitEventSystem(kit, this))
            return kErrInvalidHandle;
        KitDestroySystem(kit);
        return kOk;
    });
}

// Gives the low-level handle that was issued together with this one. It is available before init,
// when the output and format settings are usually made.
Result EventSystem::getSystemObject(System** system)
{
    return Run("EventSystem::getSystemObject", [&](Kit& kit) {
        SystemRec* record = KitEventSystem(kit, this);
        if (!record)
            return kErrInvalidHandle;
        if (!system)
            return kErrInvalidParam;
        *system = record->system;
        return kOk;
    });
}

Result EventSystem::getVersion(uint32_t* version)
{
    return Run("EventSystem::getVersion", [&](Kit& kit) {
        if (!KitEventSystem(kit, this))
            return kErrInvalidHandle;
        if (!version)
            return kErrInvalidParam;
        *version = Machine().version;
        return kOk;
    });
}

// The path is only recorded. Null is accepted and recorded as "(null)".
Result EventSystem::setPluginPath(const char* path)
{
    return Run("EventSystem::setPluginPath", [&](Kit& kit) {
        if (!KitEventSystem(kit, this))
            return kErrInvalidHandle;
        RecordSetting("EventSystem::setPluginPath", path ? path : "(null)", kOk);
        return kOk;
    });
}

// Listener 0 is the one supported. A null pointer leaves that attribute as it was, so a caller can
// move the listener without repeating its orientation.
Result EventSystem::set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                            const Vector* forward, const Vector* up)
{
    return Run("EventSystem::set3DListenerAttributes", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (listener != 0)
            return kErrInvalidParam;
        if (position)
            system->listenerPosition = *position;
        if (velocity)
            system->listenerVelocity = *velocity;
        if (forward)
            system->listenerForward = *forward;
        if (up)
            system->listenerUp = *up;
        return kOk;
    });
}

// Returns the stored values as they were set. Null pointers are skipped.
Result EventSystem::get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                            Vector* up)
{
    return Run("EventSystem::get3DListenerAttributes", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (listener != 0)
            return kErrInvalidParam;
        if (position)
            *position = system->listenerPosition;
        if (velocity)
            *velocity = system->listenerVelocity;
        if (forward)
            *forward = system->listenerForward;
        if (up)
            *up = system->listenerUp;
        return kOk;
    });
}

Result EventSystem::setUpdateDelta(float seconds)
{
    return Run("EventSystem::setUpdateDelta", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        // Written as a negated comparison so that NaN is refused as well, since every ordered
        // comparison with NaN is false.
        if (!(seconds >= 0.0f) || seconds > 3600.0f)
            return kErrInvalidParam;
        // Replaces the pending time and does not add to it. Two calls before one update leave only
        // the second value.
        system->pendingDeltaSeconds = seconds;
        return kOk;
    });
}

Result EventSystem::update()
{
    return Run("EventSystem::update", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!system->initialised)
            return kErrUninitialized;
        // The same step as System::update, reached through the event system's handle. The pending
        // time goes to whichever update comes first.
        const double ms = double(system->pendingDeltaSeconds) * 1000.0;
        system->pendingDeltaSeconds = 0.0f;
        AdvanceTime(kit, ms);
        return kOk;
    });
}

// Counts the events, instances and wave banks of all loaded projects and describes as many banks
// as the caller has room for. A maxWaveBanks of 0 needs no array and still gives the counts.
Result EventSystem::getInfo(EventSystemInfo* info)
{
    return Run("EventSystem::getInfo", [&](Kit& kit) {
        SystemRec* system = KitEventSystem(kit, this);
        if (!system)
            return kErrInvalidHandle;
        if (!info || info->maxWaveBanks < 0 || (info->maxWaveBanks > 0 && !info->waveBanks))
            return kErrInvalidParam;
        info->events = info->instances = info->playing = info->waveBankCount = 0;
        for (const ProjectRec* project : system->projects)
        {
            for (const EventDef* event : project->events)
            {
                ++info->events;
                for (const InstanceRec* instance : event->instances)
                {
                    ++info->instances;
                    info->playing += instance->playing ? 1 : 0;
                }
            }
            for (const BankRec* bank : project->banks)
            {
                // The count goes on after the array is full, which tells the caller how much room
                // is needed. With 5 banks and room for 3, three entries are filled and
                // waveBankCount is 5.
                if (info->waveBankCount < info->maxWaveBanks)
                {
                    WaveBankInfo& out = info->waveBanks[info->waveBankCount];
                    out = WaveBankInfo();
                    KitCopyName(bank->name.c_str(), out.name, int32_t(sizeof out.name));
                    out.stream = bank->stream ? 1 : 0;
                    out.streamsInUse = bank->streamsInUse;
                    (bank->stream ? out.streamMemory : out.sampleMemory) = bank->loaded ? bank->bytes : 0;
                }
                ++info->waveBankCount;
            }
        }
        return kOk;
    });
}
}

// ---- DSP.
namespace FMOD
{
namespace
{
// Finds a DSP's record, or null for a handle that has been retired. Other entry points use it too,
// for a DSP passed as an argument.
DspRec* KitDsp(Kit& kit, const DSP* handle)
{
    return static_cast<DspRec*>(kit.dsps.Find(handle));
}
}

Result DSP::release()
{
    // Detaches the DSP from its group before it is deleted, so the group needs no separate call.
    return Run("DSP::release", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        DestroyDsp(kit, dsp);
        return kOk;
    });
}

Result DSP::getType(int32_t* type)
{
    return Run("DSP::getType", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        if (!type)
            return kErrInvalidParam;
        *type = dsp->type;
        return kOk;
    });
}

Result DSP::getNumParameters(int32_t* count)
{
    return Run("DSP::getNumParameters", [&](Kit& kit) {
        if (!KitDsp(kit, this))
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = kSfxParameterCount;
        return kOk;
    });
}

Result DSP::setParameter(int32_t index, float value)
{
    return Run("DSP::setParameter", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        // The index is tested first because the comparisons after it read the table. They are
        // negated so that NaN fails them. A value out of range is refused, not clamped: index 0
        // takes -10000 to 0, so 1 leaves the old value.
        if (index < 0 || index >= kSfxParameterCount || !(value >= kKitSfxRanges[index].minimum) ||
            !(value <= kKitSfxRanges[index].maximum))
            return kErrInvalidParam;
        dsp->parameters[index] = value;
        return kOk;
    });
}

Result DSP::getParameter(int32_t index, float* value)
{
    return Run("DSP::getParameter", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        if (index < 0 || index >= kSfxParameterCount || !value)
            return kErrInvalidParam;
        *value = dsp->parameters[index];
        return kOk;
    });
}

// Stores the flag on the DSP itself. Its parameters and its place in a group are untouched.
Result DSP::setBypass(bool bypass)
{
    return Run("DSP::setBypass", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        dsp->bypass = bypass;
        return kOk;
    });
}

Result DSP::getBypass(bool* bypass)
{
    return Run("DSP::getBypass", [&](Kit& kit) {
        DspRec* dsp = KitDsp(kit, this);
        if (!dsp)
            return kErrInvalidHandle;
        if (!bypass)
            return kErrInvalidParam;
        *bypass = dsp->bypass;
        return kOk;
    });
}

// ---- ChannelGroup.
namespace
{
ChannelGroupRec* KitGroup(Kit& kit, const ChannelGroup* handle)
{
    return static_cast<ChannelGroupRec*>(kit.channelGroups.Find(handle));
}
}

Result ChannelGroup::release()
{
    // Releases a group made by createChannelGroup. Its sub-groups move to the master and its DSPs
    // are detached, and all of them stay usable.
    return Run("ChannelGroup::release", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        // The master belongs to the system and an event's group to its event.
        if (group == kit.system->master || group->owner)
            return kErrInvalidParam;
        DestroyChannelGroup(kit, group);
        return kOk;
    });
}

// The name is cut to fit the caller's buffer, and the call still returns kOk.
Result ChannelGroup::getName(char* name, int32_t nameLength)
{
    return Run("ChannelGroup::getName", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!name || nameLength <= 0)
            return kErrInvalidParam;
        KitCopyName(group->name.c_str(), name, nameLength);
        return kOk;
    });
}

// Moves a group with everything beneath it under this one. Adding it to the parent it already has
// puts it last in the order that getGroup shows.
Result ChannelGroup::addGroup(ChannelGroup* child)
{
    return Run("ChannelGroup::addGroup", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        ChannelGroupRec* added = KitGroup(kit, child);
        Result result = added ? kOk : kErrInvalidHandle;
        // No group goes under itself or its own descendants, and the master stays on top.
        for (const ChannelGroupRec* above = group; result == kOk && above; above = above->parent)
            if (above == added)
                result = kErrInvalidParam;
        // The walk above meets the master only when this group hangs beneath it. A group left
        // without a parent needs this separate test.
        if (result == kOk && added == kit.system->master)
            result = kErrInvalidParam;
        if (result == kOk)
        {
            // Makes room before anything is unlinked. If memory runs out, the throw comes while
            // the tree is intact, and the push below can no longer fail halfway through the move.
            group->children.reserve(group->children.size() + 1);
            if (added->parent)
                KitErase(added->parent->children, added);
            added->parent = group;
            group->children.push_back(added);
        }
        char name[64] = "(stale)";
        if (added)
            KitCopyName(added->name.c_str(), name, int32_t(sizeof name));
        RecordSetting("ChannelGroup::addGroup", KitArgs("%s under %s", name, group->name.c_str()), result);
        return result;
    });
}

// Counts direct children only, which is the range of indexes getGroup accepts.
Result ChannelGroup::getNumGroups(int32_t* count)
{
    return Run("ChannelGroup::getNumGroups", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(group->children.size());
        return kOk;
    });
}

// Children come in the order they were added. An index holds only until groups are added, moved or
// released. On a bad index the caller's pointer is left unchanged.
Result ChannelGroup::getGroup(int32_t index, ChannelGroup** child)
{
    return Run("ChannelGroup::getGroup", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!child || index < 0 || size_t(index) >= group->children.size())
            return kErrInvalidParam;
        *child = group->children[size_t(index)]->handle;
        return kOk;
    });
}

// Only a group owned by an event can have a channel, and it has one at most, so the answer is 0 or
// 1. Channels in sub-groups are not counted.
Result ChannelGroup::getNumChannels(int32_t* count)
{
    return Run("ChannelGroup::getNumChannels", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = group->owner && group->owner->channel ? 1 : 0;
        return kOk;
    });
}

Result ChannelGroup::getChannel(int32_t index, Channel** channel)
{
    return Run("ChannelGroup::getChannel", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!channel)
            return kErrInvalidParam;
        *channel = nullptr;
        // Index 0 is valid only while the owning event has a channel. Otherwise the caller gets an
        // error and a null channel.
        if (index != 0 || !group->owner || !group->owner->channel)
            return kErrInvalidParam;
        *channel = group->owner->channel;
        return kOk;
    });
}

// Attaches a DSP to this group, taking it out of its earlier one, so it sits in one group at a
// time. Adding it again to the same group moves it to the end.
Result ChannelGroup::addDSP(DSP* dsp)
{
    return Run("ChannelGroup::addDSP", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        DspRec* added = KitDsp(kit, dsp);
        if (!added)
            return kErrInvalidHandle;
        // Reserved before the unlinking for the same reason as in addGroup: a failure here leaves
        // the DSP where it was.
        group->dsps.reserve(group->dsps.size() + 1);
        if (added->group)
            KitErase(added->group->dsps, added);
        added->group = group;
        group->dsps.push_back(added);
        RecordSetting("ChannelGroup::addDSP", KitArgs("type %d to %s", added->type, group->name.c_str()), kOk);
        return kOk;
    });
}

// Sets the flag of this group alone. The flags of its sub-groups keep their own values.
Result ChannelGroup::setPaused(bool paused)
{
    return Run("ChannelGroup::setPaused", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        group->paused = paused;
        return kOk;
    });
}

// Returns the group's own flag. A group under a paused parent still reads as not paused if it was
// not paused itself.
Result ChannelGroup::getPaused(bool* paused)
{
    return Run("ChannelGroup::getPaused", [&](Kit& kit) {
        ChannelGroupRec* group = KitGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!paused)
            return kErrInvalidParam;
        *paused = group->paused;
        return kOk;
    });
}
}
