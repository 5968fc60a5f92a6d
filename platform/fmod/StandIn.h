#pragma once
// The test control of the headless sound kit (SoundKit.h): the machine it pretends to run on,
// failures of named calls, the simulated clock, event error and starving bits, the stream reader,
// and the readable record (setting calls, init attempts, file callback calls, the channel-group
// tree with its DSPs, system reverb, event instances, projects, categories, the listener, the
// allocator's live count). Tests steer and inspect the kit through it; engine code never uses it.
// Process-wide and safe to call from any thread.

#include "platform/fmod/SoundKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FmodStandIn
{
struct Machine
{
    std::string driverName = "StandIn Sound Device";
    uint32_t caps = 0;
    int32_t speakerMode = FMOD::kSpeakerStereo;
    uint32_t version = 0x00042401;
    // The answers of the event system's init attempts in order; attempts past the list succeed.
    std::vector<FMOD::Result> initResults;
    // Starting an event while its maximum playbacks play answers kErrMaxPlaybacks.
    bool refuseMaxPlaybacks = false;
};

struct SettingCall
{
    std::string call;
    std::string arguments;
    FMOD::Result result = 0;
};

struct InitAttempt
{
    int32_t maxChannels = 0;
    uint32_t flags = 0;
    uint32_t eventFlags = 0;
    // The system's settings at the attempt.
    int32_t speakerMode = 0;
    int32_t sampleRate = 0;
    int32_t format = 0;
    int32_t resampler = 0;
    FMOD::Result result = 0;
};

// One call of the installed file callbacks: "open", "seek", "read" (argument: the bytes asked),
// "close"; and "refused" (argument: the file and the reader's reason) for project bytes refused.
struct FileCall
{
    std::string call;
    std::string argument;
    FMOD::Result result = 0;
};

struct DspRecord
{
    int32_t type = 0;
    bool bypass = false;
    std::vector<float> parameters;
};

struct ChannelGroupRecord
{
    std::string name;
    // Empty for the master (and a group without parent).
    std::string parent;
    bool paused = false;
    // The event path of an event instance's own group; empty otherwise.
    std::string eventPath;
    std::vector<DspRecord> dsps;
};

struct ParameterRecord
{
    std::string name;
    float value = 0.0f;
    float target = 0.0f;
    float seekSpeed = 0.0f;
    float velocity = 0.0f;
};

struct InstanceRecord
{
    std::string path;
    uint32_t state = 0;
    bool paused = false;
    float volume = 0.0f;
    float pitch = 0.0f;
    float audibility = 0.0f;
    double positionMs = 0.0;
    FMOD::Vector position;
    FMOD::Vector velocity;
    FMOD::Vector orientation;
    float directOcclusion = 0.0f;
    float reverbOcclusion = 0.0f;
    // Every property index as a number (index 0 as 0).
    std::vector<double> properties;
    std::vector<ParameterRecord> parameters;
    FMOD::ChannelReverbProperties reverb;
    int32_t entry = 0;
    // The entry callback answered an index outside the entries (entry 0 played).
    bool entryRefused = false;
    int32_t starts = 0;
    int32_t stops = 0;
    // Property writes on the instance (Event::setPropertyByIndex with thisInstance, setVolume and
    // setPitch) that the kit took.
    int32_t propertySets = 0;
};

struct ProjectRecord
{
    std::string name;
    int32_t loads = 0;
    int32_t releases = 0;
};

struct CategoryRecord
{
    // From the master down: "master/music/combat".
    std::string path;
    float volume = 1.0f;
    bool paused = false;
};

struct ListenerRecord
{
    FMOD::Vector position;
    FMOD::Vector velocity;
    FMOD::Vector forward;
    FMOD::Vector up;
};

// What the kit plays through, chosen at the event system's init.
enum class Output
{
    // The program's default: the system's sound device; OpenAL Soft's loopback device written to
    // the file QM_AUDIO_CAPTURE names when that is set.
    Device,
    // The loopback device, rendered by the updates by the time they advance; what it renders is
    // kept for TakeRendered, and written as a WAV file to the capture file when one is given.
    Loopback,
    // Nothing is mixed (ResetAll's choice, so that a test hears nothing unless it asks).
    None
};

// What the loopback rendered since the last take: interleaved 16-bit samples.
struct Rendered
{
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<int16_t> samples;
};

namespace Control
{
// Forgets the record and the failures, puts the default machine back, stops the stream reader,
// chooses no output and starts recording. A live event system stays. A program that never calls this records nothing.
void ResetAll();

void SetMachine(const Machine& machine);
Machine GetMachine();

// The named call ("System::setOutput", "EventSystem::init", "Event::start", ...) answers `code`
// the next `times` calls (-1: until cleared) without doing anything, after letting the first
// `after` calls through.
void FailCall(const std::string& call, FMOD::Result code, int32_t times = -1, int32_t after = 0);
void ClearFailures();

// Runs one event system update that advances by `ms` (the running system's).
FMOD::Result Advance(double ms);
double SimulatedMs();

// Test hooks of an event instance's state bits; false for a stale handle.
bool SetEventError(FMOD::Event* event, bool on);
bool SetEventStarving(FMOD::Event* event, bool on);
// While on, a non-blocking fetch's instance stays loading across updates (a load that never ends).
bool SetEventHoldLoading(FMOD::Event* event, bool on);

// The stream reader: off by default. On, every stream event start has the reader thread read its
// bank through the file callbacks (seek and read in 4 KiB steps), outside the kit's lock.
void SetStreamReader(bool on);
// Waits until the reader has no queued or running read.
void WaitForStreamReader();
uint64_t StreamBytesRead();

std::vector<SettingCall> SettingCalls();
// The calls of that name, in order.
std::vector<SettingCall> SettingCalls(const std::string& call);
std::vector<InitAttempt> InitAttempts();
std::vector<FileCall> FileCalls();
void ClearCalls();

// Live state, read now.
std::vector<ChannelGroupRecord> ChannelGroups();
FMOD::ReverbProperties SystemReverb(int32_t instance);
std::vector<InstanceRecord> Instances();
bool Instance(FMOD::Event* event, InstanceRecord& record);
std::vector<CategoryRecord> Categories();
ListenerRecord Listener();
// Load and release counts per project name since the reset, in first-load order.
std::vector<ProjectRecord> Projects();

// The output the next init opens (an event system already started keeps its own).
void UseOutput(Output output, const std::string& captureFile = "");
// The samples the loopback rendered since the last take, and forgets them.
Rendered TakeRendered();
// The kit's log lines since the reset ("wave bank ... refused: ...", "... nothing is heard").
std::vector<std::string> LogLines();

// Blocks taken through the kit's allocator and not given back, and their bytes.
int64_t LiveAllocations();
int64_t LiveBytes();
}
}
