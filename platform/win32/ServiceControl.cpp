/*
 * Answers service calls from a process-wide table of service records and a set of open handles.
 * Opening a service loads its record from the key store unless the table already has one, scripted
 * or read earlier. A handle keeps just the service's name, so later calls look the record up again
 * and it may be replaced or dropped while handles stay open. One mutex guards table and handles;
 * trace lines, start call-backs and programs run after it is released. Callers open the manager,
 * then a service, query or start it, and close both handles.
 */
#include "platform/win32/ServiceControl.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Process.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Trace.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace
{
struct ServiceRecord
{
    bool scripted = false;
    ServiceControlStandIn::Script before;
    ServiceControlStandIn::Script after;
    ServiceControlStandIn::StartCallback onStart;
    // Set once a start succeeds; from then on queries answer from `after` unless it is empty.
    bool started = false;
    // Counts successful status queries since the record was made or last started. It may run past
    // the script's end; the lookup clamps it.
    size_t step = 0;
    // Counts starts that pass the state checks, before their outcome is known: one that fails with
    // 1053 counts, one refused with 1056 or 1058 does not.
    int32_t starts = 0;
    // A service of the key store.
    uint32_t startType = 3;
    std::u16string imagePath;
    // The state of a service of the key store; for a scripted one, the record last answered.
    Win32::ServiceStatusProcess status;
};

struct ServiceHandleRecord
{
    bool manager = false;
    std::u16string name;
};

struct ServiceControlState
{
    std::mutex lock;
    std::map<std::u16string, ServiceRecord> services;
    // Owns the handle records. An address in this set is an open handle, and CloseServiceHandle is
    // what removes and deletes it.
    std::set<ServiceHandleRecord*> handles;
};

ServiceControlState& ServiceControlStateOf()
{
    static ServiceControlState state;
    return state;
}

// Written by failures alone: a success leaves the earlier number standing, so it means something
// just after a failed call.
thread_local uint32_t t_serviceLastError = 0;

bool ServiceControlFail(uint32_t error)
{
    t_serviceLastError = error;
    return false;
}

std::u16string ServiceControlKey(const std::u16string& name)
{
    return u"SYSTEM\\CurrentControlSet\\Services\\" + name;
}

// The record of a service, read from the key store on first use; null when there is none.
ServiceRecord* ServiceControlFind(ServiceControlState& state, const std::u16string& name)
{
    auto found = state.services.find(name);
    if (found != state.services.end())
        return &found->second;
    const std::u16string key = ServiceControlKey(name);
    std::u16string imagePath;
    // The limit counts UTF-16 bytes with the terminator, so a command line keeps at most 65536 / 2
    // - 1 = 32767 units.
    const bool hasImage =
        Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, key.c_str(), u"ImagePath", imagePath, 65536);
    uint32_t number = 0;
    uint32_t size = sizeof number;
    ServiceRecord record;
    bool described = hasImage;
    if (Win32::RegistryGetDword(Win32::RegistryRoot::LocalMachine, key.c_str(), u"Start", &number, &size) ==
        Win32::kRegistrySuccess)
    {
        record.startType = number;
        described = true;
    }
    // The previous read may have changed the size, which is input as well as output, so it is set
    // to 4 again.
    size = sizeof number;
    if (Win32::RegistryGetDword(Win32::RegistryRoot::LocalMachine, key.c_str(), u"State", &number, &size) ==
        Win32::kRegistrySuccess)
    {
        // Any number but 4 counts as stopped, so a "State" of 2 does not leave the service
        // start-pending.
        record.status.currentState = number == Win32::kServiceRunning ? Win32::kServiceRunning : Win32::kServiceStopped;
        described = true;
    }
    // A key with none of the three values is no service. The miss is not remembered, so a key
    // written later is found by the next opening.
    if (!described)
        return nullptr;
    record.imagePath = imagePath;
    // Map nodes do not move, so the pointer survives later insertions, but ResetAll ends it: use
    // it under the lock only.
    return &state.services.emplace(name, std::move(record)).first->second;
}

// Checks the address against the open set before anything reads through it, so a closed or foreign
// pointer gives null. Despite its name it leaves the handle in the set.
ServiceHandleRecord* ServiceControlTakeHandle(ServiceControlState& state, Win32::ServiceHandle handle)
{
    auto* record = static_cast<ServiceHandleRecord*>(handle);
    return state.handles.count(record) ? record : nullptr;
}

// For trace lines only; lookups use the full name. Each UTF-16 unit from 0x80 up becomes one '?',
// so a surrogate pair gives two.
std::string ServiceControlNarrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

// The record behind a service handle (the state's lock held); null, with the error number, for a
// handle that is no open service or a service that is gone.
ServiceRecord* ServiceControlServiceOf(ServiceControlState& state, Win32::ServiceHandle service, std::u16string& name,
                                       uint32_t& error)
{
    ServiceHandleRecord* handle = ServiceControlTakeHandle(state, service);
    if (!handle || handle->manager)
    {
        error = Win32::kErrorInvalidHandle;
        return nullptr;
    }
    name = handle->name;
    // Looks in the table only. After ResetAll an old handle gives 1060 until its name is opened or
    // installed again.
    auto found = state.services.find(name);
    if (found == state.services.end())
    {
        error = Win32::kErrorServiceDoesNotExist;
        return nullptr;
    }
    return &found->second;
}

// The reference may point into the record, so the caller copies it before letting go of the lock.
const Win32::ServiceStatusProcess& ServiceControlCurrentStatus(ServiceRecord& service)
{
    if (!service.scripted)
        return service.status;
    // With an empty `after`, a started service plays `before` again from its first record, as the
    // start sets the step back to 0.
    const ServiceControlStandIn::Script& script = service.started && !service.after.empty() ? service.after : service.before;
    static const Win32::ServiceStatusProcess stopped;
    if (script.empty())
        return stopped;
    // With a script of two records, steps 0, 1 and 2 answer records 0, 1 and 1.
    const size_t index = service.step < script.size() ? service.step : script.size() - 1;
    return script[index];
}
}

namespace Win32
{
ServiceHandle OpenSCManager(const char16_t* /*machineName*/, const char16_t* /*databaseName*/, uint32_t /*access*/)
{
    if (IsServiceFailing("servicecontrol"))
    {
        TraceEvent("service control", std::string_view("OpenSCManager refused"));
        ServiceControlFail(kErrorAccessDenied);
        return nullptr;
    }
    ServiceControlState& state = ServiceControlStateOf();
    auto* handle = new ServiceHandleRecord{true, {}};
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.handles.insert(handle);
    }
    TraceEvent("service control", std::string_view("OpenSCManager"));
    return handle;
}

ServiceHandle OpenService(ServiceHandle manager, const char16_t* serviceName, uint32_t /*access*/)
{
    const std::u16string name = serviceName ? serviceName : u"";
    ServiceControlState& state = ServiceControlStateOf();
    ServiceHandleRecord* handle = nullptr;
    uint32_t error = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ServiceHandleRecord* owner = ServiceControlTakeHandle(state, manager);
        if (!owner || !owner->manager)
            error = kErrorInvalidHandle;
        else if (!ServiceControlFind(state, name))
            error = kErrorServiceDoesNotExist;
        else
        {
            handle = new ServiceHandleRecord{false, name};
            state.handles.insert(handle);
        }
    }
    TraceEvent("service control", "OpenService " + ServiceControlNarrow(name) + (handle ? "" : " failed " + std::to_string(error)));
    if (!handle)
        ServiceControlFail(error);
    return handle;
}

bool QueryServiceStatusEx(ServiceHandle service, int32_t infoLevel, uint8_t* buffer, uint32_t bufferSize,
                          uint32_t* bytesNeeded)
{
    if (bytesNeeded)
        *bytesNeeded = sizeof(ServiceStatusProcess);
    ServiceControlState& state = ServiceControlStateOf();
    ServiceStatusProcess status;
    std::u16string name;
    uint32_t error = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // A bad handle is reported first, then a wrong level, then a short buffer. The error stays
        // 0 only when the record was found, so the block below may use it.
        ServiceRecord* record = ServiceControlServiceOf(state, service, name, error);
        if (record && infoLevel != kScStatusProcessInfo)
            error = kErrorInvalidLevel;
        else if (record && (!buffer || bufferSize < sizeof(ServiceStatusProcess)))
            error = kErrorInsufficientBuffer;
        if (error == 0)
        {
            status = ServiceControlCurrentStatus(*record);
            // Only a successful query moves the script on; one that fails, such as a size probe
            // with a null buffer, uses up no record.
            ++record->step;
            // StartService judges a scripted service by the record last answered, so it is kept
            // here.
            if (record->scripted)
                record->status = status;
        }
    }
    if (error != 0)
    {
        TraceEvent("service control", "QueryServiceStatusEx " + ServiceControlNarrow(name) + " failed " + std::to_string(error));
        return ServiceControlFail(error);
    }
    // Copied bytewise because the caller's buffer need not be aligned for the record.
    std::memcpy(buffer, &status, sizeof status);
    TraceEvent("service control", "QueryServiceStatusEx " + ServiceControlNarrow(name) + " state " + std::to_string(status.currentState) +
                                      " check point " + std::to_string(status.checkPoint));
    return true;
}

bool StartService(ServiceHandle service, uint32_t /*argumentCount*/, const char16_t** /*arguments*/)
{
    ServiceControlState& state = ServiceControlStateOf();
    std::u16string name;
    std::u16string command;
    ServiceControlStandIn::StartCallback callback;
    bool scripted = false;
    uint32_t error = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ServiceRecord* record = ServiceControlServiceOf(state, service, name, error);
        // The state is tested before the start type: a disabled service found running gives 1056,
        // not 1058.
        if (record && record->status.currentState != kServiceStopped)
            error = kErrorServiceAlreadyRunning;
        else if (record && !record->scripted && record->startType == 4)
            error = kErrorServiceDisabled;
        if (error == 0)
        {
            ++record->starts;
            scripted = record->scripted;
            // Copied out because the record may be gone once the lock is released. The call-back
            // may also use this layer itself, which would deadlock on the mutex if it were still
            // held.
            callback = record->onStart;
            command = record->imagePath;
        }
    }
    if (error != 0)
    {
        TraceEvent("service control", "StartService " + ServiceControlNarrow(name) + " failed " + std::to_string(error));
        return ServiceControlFail(error);
    }
    // The program or the call-back runs outside the lock: either may take its time.
    bool started = true;
    if (scripted)
        started = !callback || callback(name);
    else
        started = !command.empty() && CreateProcess(nullptr, command.c_str());
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Looked up afresh, since ResetAll or Install may have dropped or replaced the record
        // during the start.
        auto found = state.services.find(name);
        if (found != state.services.end() && started)
        {
            ServiceRecord& record = found->second;
            record.started = true;
            record.step = 0;
            if (!record.scripted)
                record.status.currentState = kServiceRunning;
        }
    }
    TraceEvent("service control", "StartService " + ServiceControlNarrow(name) + (started ? " started" : " failed 1053"));
    return started || ServiceControlFail(kErrorServiceRequestTimeout);
}

bool CloseServiceHandle(ServiceHandle handle)
{
    ServiceControlState& state = ServiceControlStateOf();
    ServiceHandleRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        record = ServiceControlTakeHandle(state, handle);
        // Erasing under the lock lets just one of two competing closes find the record; that call
        // alone deletes it, and the other gets error 6.
        if (record)
            state.handles.erase(record);
    }
    if (!record)
    {
        TraceEvent("service control", std::string_view("CloseServiceHandle failed 6"));
        return ServiceControlFail(kErrorInvalidHandle);
    }
    TraceEvent("service control", "CloseServiceHandle " + (record->manager ? std::string("manager") : ServiceControlNarrow(record->name)));
    delete record;
    return true;
}

uint32_t GetLastError()
{
    return t_serviceLastError;
}
}

namespace ServiceControlStandIn
{
// Replaces any record of that name, its start count and script position included; open handles
// then reach the new one.
void Install(const std::u16string& name, Script beforeStart, Script afterStart, StartCallback onStart)
{
    ServiceControlState& state = ServiceControlStateOf();
    std::lock_guard<std::mutex> guard(state.lock);
    ServiceRecord record;
    record.scripted = true;
    record.before = std::move(beforeStart);
    record.after = std::move(afterStart);
    record.onStart = std::move(onStart);
    // Lets a start before the first query see the script's opening state: a first record of 4
    // refuses it with 1056. An empty script leaves the default, stopped.
    if (!record.before.empty())
        record.status = record.before.front();
    state.services[name] = std::move(record);
}

// Leaves handles open, so they still have to be closed and still count in OpenHandles.
void ResetAll()
{
    ServiceControlState& state = ServiceControlStateOf();
    std::lock_guard<std::mutex> guard(state.lock);
    state.services.clear();
}

int32_t StartCount(const std::u16string& name)
{
    ServiceControlState& state = ServiceControlStateOf();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.services.find(name);
    return found == state.services.end() ? 0 : found->second.starts;
}

// Counts manager and service handles together, so balanced opens and closes bring it back to its
// earlier value.
int32_t OpenHandles()
{
    ServiceControlState& state = ServiceControlStateOf();
    std::lock_guard<std::mutex> guard(state.lock);
    return static_cast<int32_t>(state.handles.size());
}
}
