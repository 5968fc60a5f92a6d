#pragma once
// YDBase::CoreServices: the one process-wide holder of the engine's basic services: the log, the
// core random generator, the microsecond clock, the path categories and the build number. The
// application object creates it first and its shutdown destroys it last, on the application's
// thread while no other thread runs; until it exists, and after it is gone, every accessor gives
// null or 0 and logging does nothing.

#include <cstdint>

class PathCategories;

namespace YDBase
{
class Log;
class Random;
class YDString;

class CoreServices
{
public:
    static constexpr uint32_t BuildNumber = 13263;

    // Builds the process's services object (once; a second call keeps the first) and returns it.
    static CoreServices* Create();
    static void Destroy();

    // Starts a program: the application name (may be empty: the program is then the command
    // line's first argument) and a Windows command line. When it started and quitAfterwards is
    // set, the quit message is posted to the calling thread, which ends the frame loop. The new
    // program is not waited for. True when it started.
    static bool RunProgram(const YDString& applicationName, const YDString& commandLine, bool quitAfterwards);

    Log* GetLog() const { return m_log; }
    Random* GetRandom() const { return m_random; }
    PathCategories* GetPathCategories() const { return m_pathCategories; }
    uint32_t GetBuildNumber() const { return m_buildNumber; }
    uint64_t GetClockFrequency() const { return m_clockFrequency; }
    // Set nowhere yet; the graphics set-up passes its negation on.
    bool GetFlag() const { return m_flag; }

private:
    CoreServices();
    ~CoreServices();

    uint32_t m_buildNumber = BuildNumber;
    Log* m_log = nullptr;
    Random* m_random = nullptr;
    uint64_t m_clockFrequency = 0;
    PathCategories* m_pathCategories = nullptr;
    bool m_flag = false;
};

CoreServices* GetCoreServices();
// GetLog is declared with the log (base/log/Log.h).
Random* GetRandom();
PathCategories* GetPathCategories();
// 13263, or 0 without core services.
uint32_t GetBuildNumber();
// A monotonic clock in microseconds; 0 without core services.
uint64_t GetMicroseconds();
}
