#pragma once
// The sound kit's inner state (SoundKit.h): its allocator, the handle cells, the records behind
// the handles and the one lock. Only the kit's own files include it.

#include "platform/fmod/SoundKit.h"
#include "platform/fmod/WaveBank.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace FmodKit
{
// ---- Memory: every block through the installed callbacks, counted.
void* Allocate(size_t bytes);
void Free(void* block) noexcept;
int64_t LiveBlocks();
int64_t LiveBytes();
int64_t PeakBytes();

template <class T>
struct Alloc
{
    using value_type = T;
    Alloc() = default;
    template <class U>
    Alloc(const Alloc<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(Allocate(count * sizeof(T))); }
    void deallocate(T* block, size_t) noexcept { Free(block); }
    template <class U>
    bool operator==(const Alloc<U>&) const noexcept
    {
        return true;
    }
};

using String = std::basic_string<char, std::char_traits<char>, Alloc<char>>;
template <class T>
using Vector = std::vector<T, Alloc<T>>;
// Note: an empty deque still holds blocks, so the kit keeps none between uses.
template <class T>
using Deque = std::deque<T, Alloc<T>>;

template <class T, class... Args>
T* New(Args&&... args)
{
    void* block = Allocate(sizeof(T));
    try
    {
        return new (block) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        Free(block);
        throw;
    }
}

template <class T>
void Delete(T* object) noexcept
{
    if (object)
    {
        object->~T();
        Free(object);
    }
}

// ---- Handles: cells in never-freed static arrays. A cell's position gives the slot (low bits)
// and the generation (high bits); a slot's generation moves on at each retirement, so an old
// cell no longer matches. Slots are reused first in, first out.
inline constexpr uint32_t kSlotBits = 15;
inline constexpr uint32_t kGenerationBits = 6;
inline constexpr uint32_t kSlotCount = 1u << kSlotBits;
inline constexpr size_t kCellCount = size_t(1) << (kSlotBits + kGenerationBits);

struct Cells
{
    template <class T>
    static T* Array();
};

template <class T>
class HandleTable
{
public:
    // The cell of a new handle for the record; null when every slot is taken.
    T* Issue(void* record)
    {
        uint32_t slot;
        if (m_freeHead < m_free.size())
        {
            slot = m_free[m_freeHead++];
            // The list keeps first-in-first-out order in one vector; the taken front is dropped
            // once it outweighs the rest.
            if (m_freeHead * 2 > m_free.size())
            {
                m_free.erase(m_free.begin(), m_free.begin() + ptrdiff_t(m_freeHead));
                m_freeHead = 0;
            }
        }
        else if (m_slots.size() < kSlotCount)
        {
            slot = static_cast<uint32_t>(m_slots.size());
            m_slots.push_back({});
        }
        else
            return nullptr;
        m_slots[slot].record = record;
        return Cells::Array<T>() + (size_t(m_slots[slot].generation) << kSlotBits | slot);
    }
    void Retire(const T* cell) noexcept
    {
        // Only the current handle of a slot retires it; a stale one changes nothing.
        const int64_t at = Position(cell);
        if (at < 0 || !Find(cell))
            return;
        const uint32_t slot = uint32_t(at) & (kSlotCount - 1);
        Slot& entry = m_slots[slot];
        entry.record = nullptr;
        entry.generation = uint8_t((entry.generation + 1) & ((1u << kGenerationBits) - 1));
        try
        {
            m_free.push_back(slot);
        }
        catch (...)
        {
            // The slot is lost for reuse; its handles are stale all the same.
        }
    }
    void* Find(const T* cell) const noexcept
    {
        const int64_t at = Position(cell);
        if (at < 0)
            return nullptr;
        const uint32_t slot = uint32_t(at) & (kSlotCount - 1);
        const uint32_t generation = uint32_t(at) >> kSlotBits;
        if (slot >= m_slots.size() || m_slots[slot].generation != generation)
            return nullptr;
        return m_slots[slot].record;
    }
    // Every live handle goes stale; the table gives its memory back.
    void RetireAll() noexcept
    {
        Vector<Slot> slots;
        slots.swap(m_slots);
        Vector<uint32_t> free;
        free.swap(m_free);
        m_freeHead = 0;
        // Generations carry over in a process-wide tally, so a handle of a released system never
        // matches a slot of the next one.
        s_epoch = uint8_t((s_epoch + 1) & ((1u << kGenerationBits) - 1));
    }

private:
    struct Slot
    {
        void* record = nullptr;
        uint8_t generation = s_epoch;
    };
    static int64_t Position(const T* cell) noexcept
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(Cells::Array<T>());
        const uintptr_t at = reinterpret_cast<uintptr_t>(cell);
        if (at < base || at >= base + kCellCount * sizeof(T))
            return -1;
        return int64_t((at - base) / sizeof(T));
    }

    Vector<Slot> m_slots;
    Vector<uint32_t> m_free;
    size_t m_freeHead = 0;
    static inline uint8_t s_epoch = 0;
};

// ---- Records.
struct ProjectRec;
struct GroupRec;
struct EventDef;
struct InstanceRec;
struct ChannelGroupRec;
struct OutputRec;
struct StreamRec;
struct BankRec;

// What an instance sounds through while the output plays it (Output.cpp): its source, and for a
// stream the queue the stream thread fills.
struct VoiceRec
{
    uint32_t source = 0;
    BankRec* bank = nullptr;
    int32_t wave = -1;
    // The instance's start and seek it plays.
    uint64_t playSerial = 0;
    uint64_t seekSerial = 0;
    bool paused = false;
    bool started = false;
    StreamRec* stream = nullptr;
    // The reverb sends last given, per reverb instance (-1: none).
    float sends[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // What the source was last given, so that an update sets only what changed.
    struct Given
    {
        bool any = false;
        bool relative = false;
        FMOD::Vector position;
        FMOD::Vector velocity;
        int32_t model = 0;
        float reference = 0.0f;
        float far = 0.0f;
        float rolloff = -1.0f;
        float gain = -1.0f;
        float pitch = -1.0f;
    } given;
};

struct UserProperty
{
    String name;
    int32_t type = 0;
    int32_t integer = 0;
    float number = 0.0f;
    String text;
};

union PropertySlot
{
    int32_t integer;
    float number;
};

struct CategoryRec
{
    String name;
    float volume = 1.0f;
    bool paused = false;
    // The project that defines it; null for the master.
    ProjectRec* project = nullptr;
    CategoryRec* parent = nullptr;
    Vector<CategoryRec*> children;
    FMOD::EventCategory* handle = nullptr;
};

struct ReverbPreset
{
    String name;
    FMOD::ReverbProperties properties;
};

struct BankRec
{
    String name;
    bool stream = false;
    bool loaded = false;
    uint32_t bytes = 0;
    int32_t streamsInUse = 0;
    // Once loaded: its wave table; for a sample bank played through an output, each wave's
    // buffer there (0 for none).
    Vector<WaveInfo> waves;
    Vector<uint32_t> buffers;
};

struct ParameterDef
{
    String name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float seekSpeed = 0.0f;
    float velocity = 0.0f;
    float value = 0.0f;
};

struct EntryDef
{
    uint32_t lengthMs = 0;
    bool loop = false;
    Vector<uint32_t> syncPoints;
    // The wave of the event's bank it plays; -1 for none (silence).
    int32_t wave = -1;
};

struct GroupRec
{
    String name;
    ProjectRec* project = nullptr;
    GroupRec* parent = nullptr;
    int32_t index = 0;
    Vector<GroupRec*> children;
    Vector<EventDef*> events;
    Vector<UserProperty> properties;
    FMOD::EventGroup* handle = nullptr;
};

struct EventDef
{
    String name;
    String path; // project/group/.../event
    GroupRec* group = nullptr;
    int32_t index = 0;
    // As written; resolved to `category` when the project is registered.
    String categoryPath;
    CategoryRec* category = nullptr;
    PropertySlot properties[FMOD::kPropertyCount] = {};
    Vector<UserProperty> userProperties;
    Vector<ParameterDef> parameters;
    Vector<EntryDef> entries;
    BankRec* bank = nullptr;
    // The handle that information-only fetches answer; its record is `info`.
    InstanceRec* info = nullptr;
    Vector<InstanceRec*> instances;
};

struct ProjectRec
{
    String name;
    String fileName;
    // What bank names are opened under: the project file's folder or category prefix.
    String bankPrefix;
    uint32_t fileBytes = 0;
    // Set once the load succeeded: only then does its release show in the trace and record.
    bool announced = false;
    Vector<CategoryRec*> categories; // every category of the project, parents first
    Vector<CategoryRec*> topCategories;
    Vector<ReverbPreset> reverbs;
    Vector<GroupRec*> groups; // every group, parents first
    Vector<GroupRec*> topGroups;
    Vector<EventDef*> events;
    Vector<BankRec*> banks;
    FMOD::EventProject* handle = nullptr;
};

struct ParameterRec
{
    const ParameterDef* def = nullptr;
    InstanceRec* owner = nullptr;
    int32_t index = 0;
    float value = 0.0f;
    float target = 0.0f;
    float seekSpeed = 0.0f;
    float velocity = 0.0f;
    FMOD::EventParameter* handle = nullptr;
};

struct DspRec
{
    int32_t type = 0;
    float parameters[FMOD::kSfxParameterCount] = {};
    bool bypass = false;
    ChannelGroupRec* group = nullptr;
    FMOD::DSP* handle = nullptr;
};

struct ChannelGroupRec
{
    String name;
    ChannelGroupRec* parent = nullptr;
    Vector<ChannelGroupRec*> children;
    Vector<DspRec*> dsps;
    bool paused = false;
    // Set for an event instance's own group.
    InstanceRec* owner = nullptr;
    FMOD::ChannelGroup* handle = nullptr;
};

struct InstanceRec
{
    EventDef* def = nullptr;
    bool infoOnly = false;
    PropertySlot properties[FMOD::kPropertyCount] = {};
    Vector<ParameterRec*> parameters;
    bool loading = false;
    bool startPending = false;
    bool paused = false;
    bool playing = false;
    bool fading = false;
    double positionMs = 0.0;
    double playedMs = 0.0;
    double fadeElapsedMs = 0.0;
    double fadeLengthMs = 0.0;
    int32_t entry = 0;
    bool entryRefused = false;
    FMOD::Vector position;
    FMOD::Vector velocity;
    FMOD::Vector orientation{0.0f, 0.0f, 1.0f};
    float directOcclusion = 0.0f;
    float reverbOcclusion = 0.0f;
    FMOD::ChannelReverbProperties reverb;
    FMOD::EventCallback callback = nullptr;
    void* callbackData = nullptr;
    bool testError = false;
    bool testStarving = false;
    // A test keeps the instance loading (its load does not finish at the next update).
    bool testHoldLoading = false;
    int32_t starts = 0;
    int32_t stops = 0;
    int32_t propertySets = 0;
    uint64_t lastUse = 0;
    ChannelGroupRec* group = nullptr;
    // Moved on by each start from the beginning and each channel seek, so that the output
    // restarts or seeks what it plays.
    uint64_t playSerial = 0;
    uint64_t seekSerial = 0;
    VoiceRec* voice = nullptr;
    // While channels are active.
    FMOD::Channel* channel = nullptr;
    FMOD::Sound* sound = nullptr;
    FMOD::Event* handle = nullptr;
};

struct FileCallbacks
{
    FMOD::FileOpenCallback open = nullptr;
    FMOD::FileCloseCallback close = nullptr;
    FMOD::FileReadCallback read = nullptr;
    FMOD::FileSeekCallback seek = nullptr;
};

struct SystemRec
{
    bool initialised = false;
    uint32_t initFlags = 0;
    int32_t speakerMode = FMOD::kSpeakerStereo;
    int32_t sampleRate = 48000;
    int32_t format = FMOD::kFormatPcm16;
    int32_t resampler = FMOD::kResamplerLinear;
    bool outputSet = false;
    FileCallbacks files;
    FMOD::Vector listenerPosition;
    FMOD::Vector listenerVelocity;
    FMOD::Vector listenerForward{0.0f, 0.0f, 1.0f};
    FMOD::Vector listenerUp{0.0f, 1.0f, 0.0f};
    FMOD::ReverbProperties reverbInstances[4];
    ChannelGroupRec* master = nullptr;
    Vector<ChannelGroupRec*> channelGroups; // every group but the master, including events' own
    Vector<DspRec*> dsps;
    CategoryRec* masterCategory = nullptr;
    Vector<ProjectRec*> projects;
    float pendingDeltaSeconds = 0.0f;
    double timeMs = 0.0;
    uint64_t useCounter = 0;
    FMOD::EventSystem* eventSystem = nullptr;
    FMOD::System* system = nullptr;
    // The device or loopback the kit plays through; null while nothing is heard.
    OutputRec* output = nullptr;
};

// One stream read the stream reader has to do.
struct StreamJob
{
    String fileName;
};

struct Kit
{
    std::recursive_mutex lock;
    SystemRec* system = nullptr;
    HandleTable<FMOD::EventSystem> eventSystems;
    HandleTable<FMOD::System> systems;
    HandleTable<FMOD::EventProject> projects;
    HandleTable<FMOD::EventGroup> groups;
    HandleTable<FMOD::EventCategory> categories;
    HandleTable<FMOD::Event> events;
    HandleTable<FMOD::EventParameter> parameters;
    HandleTable<FMOD::ChannelGroup> channelGroups;
    HandleTable<FMOD::Channel> channels;
    HandleTable<FMOD::Sound> sounds;
    HandleTable<FMOD::DSP> dsps;
};

Kit& State();

// Runs one kit call under the lock: an injected failure of the call's name answers its code
// first, and an allocation the callbacks refuse answers kErrMemory.
template <class F>
FMOD::Result Run(const char* call, F&& body);
FMOD::Result InjectedFailure(const char* call);

template <class F>
FMOD::Result Run(const char* call, F&& body)
{
    Kit& kit = State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (const FMOD::Result injected = InjectedFailure(call); injected != FMOD::kOk)
        return injected;
    try
    {
        return body(kit);
    }
    catch (const std::bad_alloc&)
    {
        return FMOD::kErrMemory;
    }
    catch (const std::length_error&)
    {
        return FMOD::kErrMemory;
    }
}

// ---- Shared operations (under the lock).
// Reads a whole file through the callbacks: open, seek to 0, reads to its size, close.
FMOD::Result ReadWholeFile(const FileCallbacks& files, const char* name, uint32_t limit, Vector<char>* bytes,
                           uint32_t* size);
// Parses project bytes into a new record (not registered); kErrFileBad with a reason otherwise.
FMOD::Result ParseProject(std::string_view text, ProjectRec** project, std::string* reason);
// Frees a project record and everything below it (handles must be retired first).
void DestroyProject(ProjectRec* project) noexcept;
void ReleaseInstance(Kit& kit, InstanceRec* instance) noexcept;
void ReleaseProject(Kit& kit, ProjectRec* project) noexcept;
void DestroyChannelGroup(Kit& kit, ChannelGroupRec* group) noexcept;
void DestroyDsp(Kit& kit, DspRec* dsp) noexcept;
FMOD::Result LoadBank(Kit& kit, ProjectRec& project, BankRec& bank);
FMOD::Result FetchEvent(Kit& kit, EventDef* def, uint32_t mode, FMOD::Event** event);
void AdvanceTime(Kit& kit, double ms);
float Audibility(const Kit& kit, const InstanceRec& instance);
// The audibility before the distance: what the output's gain is (it rolls off by distance itself).
float LevelGain(const Kit& kit, const InstanceRec& instance);
// The distance gain by the kit's rules, and whether the event is positioned in 3D.
float DistanceGain(const Kit& kit, const InstanceRec& instance);
bool PausedChain(const Kit& kit, const InstanceRec& instance);
const EntryDef& CurrentEntry(const InstanceRec& instance);
uint32_t InstanceState(const Kit& kit, const InstanceRec& instance);
bool IsBankName(std::string_view name);
void WakeStreamReader(const String& fileName);
void StopStreamReader() noexcept;

// ---- The output (Output.cpp): OpenAL Soft's default device, or its loopback device rendered by the
// updates. Calls under the kit's lock.
// At init: opens what the control or the environment asks for (one log line when nothing is heard).
void OpenOutput(Kit& kit);
void CloseOutput(Kit& kit) noexcept;
bool OutputActive(const Kit& kit);
// Brings every voice, the listener and the reverb slots to the kit's state, then renders `ms` of
// the loopback device (nothing for a device, which plays on its own).
void OutputStep(Kit& kit, double ms);
// Makes the buffers of a loaded sample bank's waves from its bytes.
void MakeBankBuffers(Kit& kit, BankRec& bank, std::string_view bytes);
// Stops the voices that play the bank's waves and frees its buffers.
void DropBankBuffers(Kit& kit, BankRec& bank) noexcept;
void DropVoice(Kit& kit, InstanceRec& instance) noexcept;
// A marker at the capture's current frame ("started <path>", "stopped <path>").
void OutputCue(Kit& kit, std::string_view label);

// ---- The stream thread (Stream.cpp): fills the buffer queues of stream voices through the file
// callbacks, beside the update thread, under a lock of its own (never the kit's).
StreamRec* StartStream(const FileCallbacks& files, const String& fileName, int32_t wave, bool loop, uint32_t source);
// The owner lets go: the source is stopped and emptied here, the thread closes the file and frees
// the record.
void StopStream(StreamRec* stream) noexcept;
// Whether the source is to play (false: paused); it starts once it has audio queued.
void SetStreamPlaying(StreamRec* stream, bool playing);
// Waits until the stream has `frames` queued beyond the play position, its end or a failure.
void WaitStreamAhead(StreamRec* stream, uint64_t frames);
bool StreamStarving(StreamRec* stream);
// Ends the thread and frees every stream (at the system's release).
void StopStreamThread() noexcept;

// The kit's log: one line to standard error, kept for the test control.
void KitLog(const std::string& line);

// ---- The record of the test control (StandIn.h); each call does nothing unless recording.
bool Recording();
void RecordSetting(const char* call, const std::string& arguments, FMOD::Result result);
void RecordInit(int32_t maxChannels, uint32_t flags, uint32_t eventFlags, const SystemRec& system, FMOD::Result result);
void RecordFile(const char* call, const std::string& argument, FMOD::Result result);
void RecordProjectLoad(const std::string& name, bool released);
void RecordStreamBytes(uint64_t bytes);
FMOD::Result NextInitResult();
bool RefusesMaxPlaybacks();
struct MachineAnswers
{
    std::string driverName;
    uint32_t caps = 0;
    int32_t speakerMode = FMOD::kSpeakerStereo;
    uint32_t version = 0;
};
MachineAnswers Machine();
// The output a test chose (ResetAll chooses none); the program's default is the device.
enum class OutputChoice
{
    Device,
    Loopback,
    None
};
OutputChoice ChosenOutput(std::string* captureFile);
// Samples the loopback rendered (interleaved), kept for a test that chose the loopback.
void RecordRendered(const int16_t* samples, size_t count, int32_t channels, int32_t rate);
std::string SpeakerModeName(int32_t mode);
}
