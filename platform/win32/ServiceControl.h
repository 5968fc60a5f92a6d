#pragma once
// Stands in for the Windows service control manager as far as the game asks it: opening the
// manager and a service (OpenSCManagerW, OpenServiceW), the service's status in the 36-byte
// process record (QueryServiceStatusEx with SC_STATUS_PROCESS_INFO), starting it (StartServiceW)
// and closing the handles (CloseServiceHandle), with the calling thread's error number
// (GetLastError) after a failure.
//
// A service is described in the registry key store (Registry.h), below the local machine's
// "SYSTEM\CurrentControlSet\Services\<name>":
//  - "Start" (4-byte): 2 automatic, 3 manual (the default), 4 disabled: a disabled service does
//    not start (1058);
//  - "State" (4-byte): the state the service is found in, 1 stopped (the default) or 4 running;
//  - "ImagePath" (text): the command line the start runs as a program, with split arguments and
//    no shell (Process.h). The service then counts as running; a command line that cannot be
//    started fails the start with 1053.
// A name without its key is no service (1060). The state of a service lives in the process from
// its first opening on; the store is only read.
//
// Tests describe a service in code instead (ServiceControlStandIn below): a script of status
// records, of which each status query takes the next (the last one stays), and a start call-back.
// The layer never waits: a caller that waits for a state change sleeps between its queries.
// The failure switch (FailureSwitch.h) "servicecontrol" makes the manager refuse to open (5).
// Each call writes one line to the platform trace ("service control: <call> <details>").
// Left out: remote machines and other databases, access checks, every other service call
// (creation, deletion, configuration, control codes, enumeration), service arguments, the
// service's own process (ImagePath runs as a plain program that is never stopped).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Win32
{
using ServiceHandle = void*;

// Access rights as the callers pass them; the layer checks none.
constexpr uint32_t kStandardRightsRead = 0x00020000u;
constexpr uint32_t kReadControl = 0x00020000u;
constexpr uint32_t kScManagerConnect = 0x0001u;
constexpr uint32_t kScManagerEnumerateService = 0x0004u;
constexpr uint32_t kScManagerQueryLockStatus = 0x0010u;
constexpr uint32_t kServiceQueryConfig = 0x0001u;
constexpr uint32_t kServiceQueryStatus = 0x0004u;
constexpr uint32_t kServiceStart = 0x0010u;

constexpr int32_t kScStatusProcessInfo = 0;

constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;

// Error numbers the layer gives.
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidLevel = 124;
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorServiceDisabled = 1058;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;

// SERVICE_STATUS_PROCESS, field for field.
struct ServiceStatusProcess
{
    uint32_t serviceType = 0x10; // own process
    uint32_t currentState = kServiceStopped;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
    uint32_t processId = 0;
    uint32_t serviceFlags = 0;
};
static_assert(sizeof(ServiceStatusProcess) == 36, "the status record is 36 bytes");

// Null with the error number set on failure.
ServiceHandle OpenSCManager(const char16_t* machineName, const char16_t* databaseName, uint32_t access);
ServiceHandle OpenService(ServiceHandle manager, const char16_t* serviceName, uint32_t access);
// Fills `buffer` with the status record when `bufferSize` holds it (36 bytes); `bytesNeeded`
// is set to 36 either way.
bool QueryServiceStatusEx(ServiceHandle service, int32_t infoLevel, uint8_t* buffer, uint32_t bufferSize,
                          uint32_t* bytesNeeded);
bool StartService(ServiceHandle service, uint32_t argumentCount, const char16_t** arguments);
bool CloseServiceHandle(ServiceHandle handle);
// The calling thread's error number of its last failed call of this layer (0 after none).
uint32_t GetLastError();
}

// The test control of the layer. Process-wide and safe from any thread.
namespace ServiceControlStandIn
{
// What a status query answers, in turn; the last record stays.
using Script = std::vector<Win32::ServiceStatusProcess>;
// Called by a start of the service (its name); false fails the start with 1053. A service
// installed without one starts.
using StartCallback = std::function<bool(const std::u16string& name)>;

// Describes the service in place of the key store. A start moves the script on to `afterStart`
// (when not empty).
void Install(const std::u16string& name, Script beforeStart, Script afterStart = {}, StartCallback onStart = {});
// Forgets every installed service and the state of every service read from the key store.
void ResetAll();
int32_t StartCount(const std::u16string& name);
int32_t OpenHandles();
}
