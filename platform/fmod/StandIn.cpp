// The sound kit's test control (StandIn.h): the machine, failures, the record and the stream
// reader thread.

#include "platform/fmod/StandIn.h"

#include "platform/fmod/KitState.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <thread>

namespace
{
struct StandInFailure
{
    FMOD::Result code = 0;
    int32_t times = -1;
    int32_t after = 0;
};

// The record lives in the standard allocator: it is the test's, not the kit's.
struct StandInRecord
{
    std::mutex lock;
    bool recording = false;
    FmodStandIn::Machine machine;
    size_t nextInit = 0;
    std::map<std::string, StandInFailure, std::less<>> failures;
    std::vector<FmodStandIn::SettingCall> settings;
    std::vector<FmodStandIn::InitAttempt> inits;
    std::vector<FmodStandIn::FileCall> files;
    std::vector<FmodStandIn::ProjectRecord> projects;
    FmodStandIn::Output output = FmodStandIn::Output::Device;
    std::string captureFile;
    FmodStandIn::Rendered rendered;
    std::vector<std::string> log;
};

StandInRecord& Record()
{
    static StandInRecord* record = new StandInRecord;
    return *record;
}

std::atomic<bool> g_standInAnyFailure{false};
std::atomic<uint64_t> g_standInStreamBytes{0};

// The stream reader: jobs in the kit's allocator under the kit's lock, the thread the test's.
struct StandInReader
{
    std::condition_variable_any wake;
    std::condition_variable_any idle;
    FmodKit::Deque<FmodKit::String>* jobs = nullptr;
    bool running = false;
    bool stopping = false;
    bool busy = false;
    std::thread thread;
};

StandInReader& Reader()
{
    static StandInReader* reader = new StandInReader;
    return *reader;
}

void StandInReadStream(const FmodKit::FileCallbacks& files, const std::string& name)
{
    uint32_t size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    FMOD::Result result = files.open(name.c_str(), 0, &size, &handle, &userData);
    FmodKit::RecordFile("open", name, result);
    if (result != FMOD::kOk)
        return;
    constexpr uint32_t kStep = 4096;
    char buffer[kStep];
    for (uint32_t at = 0; at < size;)
    {
        result = files.seek(handle, at, userData);
        FmodKit::RecordFile("seek", std::to_string(at), result);
        if (result != FMOD::kOk)
            break;
        uint32_t got = 0;
        const uint32_t want = std::min(kStep, size - at);
        result = files.read(handle, buffer, want, &got, userData);
        FmodKit::RecordFile("read", std::to_string(want), result);
        if (got == 0 || got > want)
            break;
        at += got;
        g_standInStreamBytes += got;
        if (result != FMOD::kOk)
            break;
    }
    FmodKit::RecordFile("close", name, files.close(handle, userData));
}

void StandInReaderLoop()
{
    FmodKit::Kit& kit = FmodKit::State();
    StandInReader& reader = Reader();
    std::unique_lock<std::recursive_mutex> guard(kit.lock);
    while (true)
    {
        reader.wake.wait(guard, [&] { return reader.stopping || (reader.jobs && !reader.jobs->empty()); });
        if (reader.stopping)
            break;
        const std::string name(reader.jobs->front().c_str());
        reader.jobs->pop_front();
        const FmodKit::FileCallbacks files = kit.system ? kit.system->files : FmodKit::FileCallbacks();
        reader.busy = true;
        guard.unlock();
        if (files.open)
            StandInReadStream(files, name);
        guard.lock();
        reader.busy = false;
        reader.idle.notify_all();
    }
}

void StandInStopReaderThread()
{
    FmodKit::Kit& kit = FmodKit::State();
    StandInReader& reader = Reader();
    std::thread thread;
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        if (!reader.running)
            return;
        reader.stopping = true;
        reader.wake.notify_all();
        thread = std::move(reader.thread);
    }
    thread.join();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    reader.running = false;
    reader.stopping = false;
    FmodKit::Delete(reader.jobs);
    reader.jobs = nullptr;
    reader.idle.notify_all();
}

FmodKit::InstanceRec* StandInInstance(FMOD::Event* event)
{
    return static_cast<FmodKit::InstanceRec*>(FmodKit::State().events.Find(event));
}

FmodStandIn::InstanceRecord StandInDescribe(const FmodKit::Kit& kit, const FmodKit::InstanceRec& instance)
{
    FmodStandIn::InstanceRecord out;
    out.path = instance.def->path.c_str();
    out.state = FmodKit::InstanceState(kit, instance);
    out.paused = instance.paused;
    out.volume = instance.properties[FMOD::kPropVolume].number;
    out.pitch = instance.properties[FMOD::kPropPitch].number;
    out.audibility = instance.infoOnly ? 0.0f : FmodKit::Audibility(kit, instance);
    out.positionMs = instance.positionMs;
    out.position = instance.position;
    out.velocity = instance.velocity;
    out.orientation = instance.orientation;
    out.directOcclusion = instance.directOcclusion;
    out.reverbOcclusion = instance.reverbOcclusion;
    for (int32_t i = 0; i < FMOD::kPropertyCount; ++i)
        out.properties.push_back(i == 0                          ? 0.0
                                 : FMOD::IsIntegerProperty(i) ? double(instance.properties[i].integer)
                                                              : double(instance.properties[i].number));
    for (const FmodKit::ParameterRec* parameter : instance.parameters)
        out.parameters.push_back({parameter->def->name.c_str(), parameter->value, parameter->target,
                                  parameter->seekSpeed, parameter->velocity});
    out.reverb = instance.reverb;
    out.entry = instance.entry;
    out.entryRefused = instance.entryRefused;
    out.starts = instance.starts;
    out.stops = instance.stops;
    out.propertySets = instance.propertySets;
    return out;
}

void StandInCategories(const FmodKit::CategoryRec& category, const std::string& above,
                       std::vector<FmodStandIn::CategoryRecord>& out)
{
    const std::string path = above.empty() ? std::string(category.name.c_str()) : above + "/" + category.name.c_str();
    out.push_back({path, category.volume, category.paused});
    for (const FmodKit::CategoryRec* child : category.children)
        StandInCategories(*child, path, out);
}

void StandInGroups(const FmodKit::ChannelGroupRec& group, std::vector<FmodStandIn::ChannelGroupRecord>& out)
{
    FmodStandIn::ChannelGroupRecord record;
    record.name = group.name.c_str();
    record.parent = group.parent ? group.parent->name.c_str() : "";
    record.paused = group.paused;
    record.eventPath = group.owner ? group.owner->def->path.c_str() : "";
    for (const FmodKit::DspRec* dsp : group.dsps)
        record.dsps.push_back({dsp->type, dsp->bypass, std::vector<float>(dsp->parameters, dsp->parameters + FMOD::kSfxParameterCount)});
    out.push_back(std::move(record));
    for (const FmodKit::ChannelGroupRec* child : group.children)
        StandInGroups(*child, out);
}
}

// ---- What the kit asks of the control.
namespace FmodKit
{
bool Recording()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.recording;
}

FMOD::Result InjectedFailure(const char* call)
{
    if (!g_standInAnyFailure.load())
        return FMOD::kOk;
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    const auto found = record.failures.find(std::string_view(call));
    if (found == record.failures.end())
        return FMOD::kOk;
    if (found->second.after > 0)
    {
        --found->second.after;
        return FMOD::kOk;
    }
    const FMOD::Result code = found->second.code;
    if (found->second.times > 0 && --found->second.times == 0)
        record.failures.erase(found);
    g_standInAnyFailure = !record.failures.empty();
    if (record.recording && (std::string_view(call).find("::set") != std::string_view::npos ||
                             std::string_view(call).find("::init") != std::string_view::npos))
        record.settings.push_back({call, "(failed on request)", code});
    return code;
}

void RecordSetting(const char* call, const std::string& arguments, FMOD::Result result)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.recording)
        record.settings.push_back({call, arguments, result});
}

void RecordInit(int32_t maxChannels, uint32_t flags, uint32_t eventFlags, const SystemRec& system, FMOD::Result result)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.recording)
        record.inits.push_back({maxChannels, flags, eventFlags, system.speakerMode, system.sampleRate, system.format,
                                system.resampler, result});
}

void RecordFile(const char* call, const std::string& argument, FMOD::Result result)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.recording)
        record.files.push_back({call, argument, result});
}

void RecordProjectLoad(const std::string& name, bool released)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (!record.recording)
        return;
    auto found = std::find_if(record.projects.begin(), record.projects.end(),
                              [&](const FmodStandIn::ProjectRecord& project) { return project.name == name; });
    if (found == record.projects.end())
        found = record.projects.insert(record.projects.end(), {name, 0, 0});
    ++(released ? found->releases : found->loads);
}

void KitLog(const std::string& line)
{
    std::fprintf(stderr, "sound kit: %s\n", line.c_str());
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (record.recording)
        record.log.push_back(line);
}

OutputChoice ChosenOutput(std::string* captureFile)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (captureFile)
        *captureFile = record.captureFile;
    switch (record.output)
    {
    case FmodStandIn::Output::Loopback:
        return OutputChoice::Loopback;
    case FmodStandIn::Output::None:
        return OutputChoice::None;
    default:
        return OutputChoice::Device;
    }
}

void RecordRendered(const int16_t* samples, size_t count, int32_t channels, int32_t rate)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (!record.recording)
        return;
    record.rendered.rate = rate;
    record.rendered.channels = channels;
    record.rendered.samples.insert(record.rendered.samples.end(), samples, samples + count);
}

FMOD::Result NextInitResult()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    const auto& results = record.machine.initResults;
    return record.nextInit < results.size() ? results[record.nextInit++] : FMOD::kOk;
}

bool RefusesMaxPlaybacks()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.machine.refuseMaxPlaybacks;
}

MachineAnswers Machine()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return {record.machine.driverName, record.machine.caps, record.machine.speakerMode, record.machine.version};
}

void WakeStreamReader(const String& fileName)
{
    StandInReader& reader = Reader();
    if (!reader.running || reader.stopping)
        return;
    if (!reader.jobs)
        reader.jobs = New<Deque<String>>();
    reader.jobs->push_back(fileName);
    reader.wake.notify_one();
}

void StopStreamReader() noexcept
{
    // Queued reads go with the system; a read under way finishes on its own copy.
    StandInReader& reader = Reader();
    Delete(reader.jobs);
    reader.jobs = nullptr;
}
}

// ---- The control.
namespace FmodStandIn
{
namespace Control
{
void ResetAll()
{
    StandInStopReaderThread();
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.recording = true;
    record.machine = Machine();
    record.nextInit = 0;
    record.failures.clear();
    g_standInAnyFailure = false;
    record.settings.clear();
    record.inits.clear();
    record.files.clear();
    record.projects.clear();
    record.output = Output::None;
    record.captureFile.clear();
    record.rendered = Rendered();
    record.log.clear();
    g_standInStreamBytes = 0;
}

void UseOutput(Output output, const std::string& captureFile)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.output = output;
    record.captureFile = captureFile;
}

Rendered TakeRendered()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    Rendered out = std::move(record.rendered);
    record.rendered = Rendered();
    return out;
}

std::vector<std::string> LogLines()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.log;
}

void SetMachine(const Machine& machine)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.machine = machine;
    record.nextInit = 0;
}

Machine GetMachine()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.machine;
}

void FailCall(const std::string& call, FMOD::Result code, int32_t times, int32_t after)
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (times == 0)
        return;
    record.failures[call] = {code, times, after < 0 ? 0 : after};
    g_standInAnyFailure = true;
}

void ClearFailures()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.failures.clear();
    g_standInAnyFailure = false;
}

FMOD::Result Advance(double ms)
{
    FmodKit::Kit& kit = FmodKit::State();
    FMOD::EventSystem* eventSystem = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        if (!kit.system)
            return FMOD::kErrInvalidHandle;
        eventSystem = kit.system->eventSystem;
    }
    if (!(ms >= 0.0))
        return FMOD::kErrInvalidParam;
    if (const FMOD::Result result = eventSystem->setUpdateDelta(float(ms / 1000.0)); result != FMOD::kOk)
        return result;
    return eventSystem->update();
}

double SimulatedMs()
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    return kit.system ? kit.system->timeMs : 0.0;
}

bool SetEventError(FMOD::Event* event, bool on)
{
    std::lock_guard<std::recursive_mutex> guard(FmodKit::State().lock);
    FmodKit::InstanceRec* instance = StandInInstance(event);
    if (instance)
        instance->testError = on;
    return instance != nullptr;
}

bool SetEventStarving(FMOD::Event* event, bool on)
{
    std::lock_guard<std::recursive_mutex> guard(FmodKit::State().lock);
    FmodKit::InstanceRec* instance = StandInInstance(event);
    if (instance)
        instance->testStarving = on;
    return instance != nullptr;
}

bool SetEventHoldLoading(FMOD::Event* event, bool on)
{
    std::lock_guard<std::recursive_mutex> guard(FmodKit::State().lock);
    FmodKit::InstanceRec* instance = StandInInstance(event);
    if (instance)
        instance->testHoldLoading = on;
    return instance != nullptr;
}

void SetStreamReader(bool on)
{
    if (!on)
    {
        StandInStopReaderThread();
        return;
    }
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    StandInReader& reader = Reader();
    if (reader.running)
        return;
    reader.running = true;
    reader.thread = std::thread(StandInReaderLoop);
}

void WaitForStreamReader()
{
    FmodKit::Kit& kit = FmodKit::State();
    StandInReader& reader = Reader();
    std::unique_lock<std::recursive_mutex> guard(kit.lock);
    reader.idle.wait(guard, [&] { return !reader.running || (!reader.busy && (!reader.jobs || reader.jobs->empty())); });
}

uint64_t StreamBytesRead()
{
    return g_standInStreamBytes.load();
}

std::vector<SettingCall> SettingCalls()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.settings;
}

std::vector<SettingCall> SettingCalls(const std::string& call)
{
    std::vector<SettingCall> out;
    for (SettingCall& setting : SettingCalls())
        if (setting.call == call)
            out.push_back(std::move(setting));
    return out;
}

std::vector<InitAttempt> InitAttempts()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.inits;
}

std::vector<FileCall> FileCalls()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.files;
}

void ClearCalls()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.settings.clear();
    record.inits.clear();
    record.files.clear();
}

std::vector<ChannelGroupRecord> ChannelGroups()
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    std::vector<ChannelGroupRecord> out;
    if (!kit.system)
        return out;
    if (kit.system->master)
        StandInGroups(*kit.system->master, out);
    // Groups outside the master's tree (none unless a parent went away).
    for (const FmodKit::ChannelGroupRec* group : kit.system->channelGroups)
        if (!group->parent)
            StandInGroups(*group, out);
    return out;
}

FMOD::ReverbProperties SystemReverb(int32_t instance)
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.system || instance < 0 || instance > 3)
        return {};
    return kit.system->reverbInstances[instance];
}

std::vector<InstanceRecord> Instances()
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    std::vector<InstanceRecord> out;
    if (!kit.system)
        return out;
    for (const FmodKit::ProjectRec* project : kit.system->projects)
        for (const FmodKit::EventDef* event : project->events)
            for (const FmodKit::InstanceRec* instance : event->instances)
                out.push_back(StandInDescribe(kit, *instance));
    return out;
}

bool Instance(FMOD::Event* event, InstanceRecord& record)
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    FmodKit::InstanceRec* instance = StandInInstance(event);
    if (instance)
        record = StandInDescribe(kit, *instance);
    return instance != nullptr;
}

std::vector<CategoryRecord> Categories()
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    std::vector<CategoryRecord> out;
    if (kit.system && kit.system->masterCategory)
        StandInCategories(*kit.system->masterCategory, "", out);
    return out;
}

ListenerRecord Listener()
{
    FmodKit::Kit& kit = FmodKit::State();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    if (!kit.system)
        return {};
    return {kit.system->listenerPosition, kit.system->listenerVelocity, kit.system->listenerForward,
            kit.system->listenerUp};
}

std::vector<ProjectRecord> Projects()
{
    StandInRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.projects;
}

int64_t LiveAllocations()
{
    return FmodKit::LiveBlocks();
}

int64_t LiveBytes()
{
    return FmodKit::LiveBytes();
}
}
}
