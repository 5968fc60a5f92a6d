/*
 * Owns the single services object through an atomic pointer and hands out its parts through free
 * functions that test that pointer first. Until Create has published the object, and again after
 * Destroy, those functions give null or 0. The log, generator and path categories belong to the
 * services object, so pointers fetched earlier dangle once Destroy has run. RunProgram uses no
 * member and needs no services object.
 */
#include "base/core/CoreServices.h"

#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/random/Random.h"
#include "base/text/YDString.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Process.h"
#include "platform/win32/Trace.h"

#include <atomic>
#include <chrono>
#include <string_view>

namespace YDBase
{
namespace
{
std::atomic<CoreServices*> g_coreServices{nullptr};

// The monotonic clock: it never jumps with the wall clock, and reading it never fails.
uint64_t ReadCounter()
{
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Ticks per second of the steady clock: a period of 1/1000000000 gives 1000000000. A period longer
// than a second would divide to 0, which GetMicroseconds tests for before it divides.
constexpr uint64_t CounterFrequency()
{
    using Period = std::chrono::steady_clock::period;
    return static_cast<uint64_t>(Period::den / Period::num);
}
}

CoreServices::CoreServices()
{
    m_flag = false;
    m_log = new Log();
    m_buildNumber = BuildNumber;
    m_clockFrequency = CounterFrequency();
    m_pathCategories = new PathCategories();
    m_random = new Random();
}

CoreServices::~CoreServices()
{
    delete m_log;
    delete m_pathCategories;
    delete m_random;
}

CoreServices* CoreServices::Create()
{
    if (CoreServices* existing = g_coreServices.load(std::memory_order_acquire))
        return existing;
    CoreServices* services = new CoreServices();
    // Published only after the constructor has finished. The release store pairs with the acquire
    // loads, so a thread that sees the pointer also sees the filled members.
    g_coreServices.store(services, std::memory_order_release);
    return services;
}

void CoreServices::Destroy()
{
    // Unpublished first, so that a message logged while the services go down is dropped.
    CoreServices* services = g_coreServices.exchange(nullptr, std::memory_order_acq_rel);
    delete services;
}

bool CoreServices::RunProgram(const YDString& applicationName, const YDString& commandLine, bool quitAfterwards)
{
    // An empty name has to become null, not an empty string: null makes Windows take the program
    // from the command line.
    const char16_t* application = applicationName.Length() != 0 ? applicationName.c_str() : nullptr;
    if (!Win32::CreateProcess(application, commandLine.c_str()))
    {
        QM_LOG(Platform, u"Could not start the program %ls with the command line %ls", applicationName.c_str(),
               commandLine.c_str());
        return false;
    }
    Win32::TraceEvent("process started", std::u16string_view(commandLine.c_str()));
    if (quitAfterwards)
        Win32::PostQuitMessage(0);
    return true;
}

CoreServices* GetCoreServices()
{
    return g_coreServices.load(std::memory_order_acquire);
}

Log* GetLog()
{
    CoreServices* services = GetCoreServices();
    return services ? services->GetLog() : nullptr;
}

Random* GetRandom()
{
    CoreServices* services = GetCoreServices();
    return services ? services->GetRandom() : nullptr;
}

PathCategories* GetPathCategories()
{
    CoreServices* services = GetCoreServices();
    return services ? services->GetPathCategories() : nullptr;
}

uint32_t GetBuildNumber()
{
    CoreServices* services = GetCoreServices();
    return services ? services->GetBuildNumber() : 0;
}

uint64_t GetMicroseconds()
{
    CoreServices* services = GetCoreServices();
    if (!services || services->GetClockFrequency() == 0)
        return 0;
    // Whole seconds and the remainder apart, so that counter * 1000000 never overflows.
    const uint64_t counter = ReadCounter();
    const uint64_t frequency = services->GetClockFrequency();
    // At 1000000000 ticks per second, a counter of 2500000123 gives 2 * 1000000 plus 500000123 *
    // 1000000 / 1000000000 = 500000, so 2500000; the odd 123 ticks are rounded down.
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}
}
