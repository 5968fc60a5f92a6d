/*
 * Starts the program as a separate process and judges it from outside, by its exit status, its
 * log, its window trace and its thread names. A test gets a fresh ProgramRun, starts the program,
 * waits for a trace or log line that proves start-up got far enough, sends a signal and collects
 * the exit status. Log and trace are mostly read after that exit, when no more lines can be added.
 * Waiting before signalling matters, since the expectations depend on how far start-up has come.
 */
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Keeps the order of the log and cuts the prefix off, so a caller can compare a whole sequence of
// steps at once. With the prefix "General\tShutdown - ", the line "General\tShutdown - Game"
// yields "Game". The prefix must stand at the very start of the line; a match further in is
// ignored.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
    {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}


bool HasWorkerThread(pid_t pid)
{
    // By name, not by count: a sanitizer's runtime or a library may add threads of its own. An
    // engine thread has its name from the moment it exists.
    const std::vector<std::string> names = ProgramRun::ThreadNames(pid);
    return std::find(names.begin(), names.end(), "WorkerThread") != names.end();
}
}

TEST(QuellmoorProgram, StartsUpInOrderAndShutsDownInOrderOnSigterm)
{
    ProgramRun run;
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> log = run.LogLines();
    // Comparing whole vectors makes a missing, extra or reordered step fail. The main window is
    // shown before the sound step, so the signal can arrive while start-up is still running; the
    // full list is expected even then, down to "Initialization Complete".
    EXPECT_EQ(LinesStartingWith(log, "General\tInitialize - "),
              (std::vector<std::string>{"Verify Platform capabilities", "Resource Manager", "World Database", "Physics",
                                        "Facial Animation", "Graphics", "Input", "Console", "GUI", "Game",
                                        "ClientApp Start Services", "Per Frame AI", "Game Rules", "Main AI",
                                        "Scripting Engine", "Module RIM Manager", "Pathfinding",
                                        "Game Mode Controller", "Sound", "GUISounds", "Online Features",
                                        "Initialization Complete"}));
    // Shutdown is not start-up in reverse: Game and World Database go first, Physics goes after
    // Graphics and Sound, and many start-up steps have no line here. A new step that logs with
    // this prefix must be added at its exact place.
    EXPECT_EQ(LinesStartingWith(log, "General\tShutdown - "),
              (std::vector<std::string>{"Start", "Game", "World Database", "GUI", "Console", "Input", "Graphics",
                                        "Sound", "Physics", "Online Features", "Resource Manager", "Utilities",
                                        "Shutdown complete"}));
    // The main window went the whole way: shown while running, gone at the end.
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "window destroyed: Quellmoor \"Quellmoor\""), trace.end());
}

TEST(QuellmoorProgram, ASecondInstanceLeavesAtOnceAndAKilledOneLeavesNoLock)
{
    ProgramRun run;
    const pid_t first = run.Start({});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    // The splash of start-up comes and goes on its own thread: let it be gone first.
    if (!run.HasSeen("window destroyed: QMSplash"))
    {
        // A splash line written after the count below would raise it and be mistaken for a window
        // of the second instance.
        ASSERT_TRUE(run.WaitForTrace("window destroyed: QMSplash"));
    }
    const std::string logBefore = ProgramRun::ReadFile(run.LogPath());
    // The first instance's game goes on tracing (its input contexts, for one); only windows count.
    const auto windowLines = [&run] {
        // The trace is read anew on each call, so the two counts show what was added between them.
        const std::vector<std::string> lines = run.TraceLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("window ", 0) == 0; });
    };
    const auto traceBefore = windowLines();

    const pid_t second = run.Start({});
    ASSERT_GT(second, 0);
    EXPECT_EQ(run.Wait(second), 255);
    // The first instance may still be logging the end of its start-up; the second wrote nothing
    // (no header of a log of its own either).
    const std::string logAfter = ProgramRun::ReadFile(run.LogPath());
    // Only the first logBefore.size() characters are compared. If the log grew from 100 to 140
    // characters, the first 100 must still match, so appending passes and truncating or rewriting
    // fails.
    EXPECT_EQ(logAfter.compare(0, logBefore.size(), logBefore), 0);
    EXPECT_EQ(run.LogLinesWith("LEVEL\tMESSAGE").size(), 1u);
    EXPECT_EQ(windowLines(), traceBefore); // no window either

    // Killed outright, the first leaves nothing behind that keeps a new start out.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // SIGKILL cannot be caught, so none of the program's own shutdown code runs. Wait's -1 sets
    // this end apart from 255 for a refused start and 0 for a normal one.
    EXPECT_EQ(run.Wait(first), -1);
    const pid_t third = run.Start({});
    ASSERT_GT(third, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ::kill(third, SIGINT);
    EXPECT_EQ(run.Wait(third), 0);
}

TEST(QuellmoorProgram, PhysicsOrGraphicsThatCannotStartEndStartUpWithOneBox)
{
    struct Case
    {
        const char* service;
        const char* failure;
    };
    for (const Case& c : {Case{"physics", "Error\tFailed to initialize Physics"},
                          Case{"graphics", "Error\tFailed to initialize GraphicsSystems"}})
    {
        SCOPED_TRACE(c.service);
        ProgramRun run;
        // The variable names the one service that is to fail in this run.
        const pid_t pid = run.Start({}, {std::string("QM_PLATFORM_FAIL=") + c.service});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(run.Wait(pid), 255);

        const std::vector<std::string> log = run.LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), c.failure), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "Error\tFailed to Initialize Ydrin"), log.end());
        // Shutdown still ran every step.
        EXPECT_NE(std::find(log.begin(), log.end(), "General\tShutdown - Shutdown complete"), log.end());

        const std::vector<std::string> trace = run.TraceLines();
        // Exactly one box: none would leave the failure unexplained to the player, and a second
        // would mean a later step complained as well.
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const std::string& l) { return l.rfind("message box: ", 0) == 0; }),
                  1);
        EXPECT_EQ(std::find(trace.begin(), trace.end(), ProgramRun::MainWindowShown), trace.end());
    }
}

TEST(QuellmoorProgram, SoundStartsWithTheProgramAndAMachineWithoutItRunsSilent)
{
    {
        ProgramRun run;
        const pid_t pid = run.Start({});
        ASSERT_GT(pid, 0);
        // Start-up's sound step comes after the main window is shown.
        ASSERT_TRUE(run.WaitForTrace("sound started: Stereo, 48000 Hz PCM16"));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(run.Wait(pid), 0);
        const std::vector<std::string> log = run.LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), "Audio\tSpeaker mode: Stereo"), log.end());
    }
    // Without sound the game still runs, says why once and ends normally.
    ProgramRun run;
    const pid_t pid = run.Start({}, {"QM_PLATFORM_FAIL=sound"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    // GUISounds is the start-up step right after Sound, so once its line is there the sound
    // failure has been dealt with and start-up has gone on past it.
    ASSERT_TRUE(run.WaitForLogLines("Initialize - GUISounds"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& line) { return line.rfind("sound started", 0) == 0; }),
              0);
    const std::vector<std::string> log = run.LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Audio\tRetrieving FMOD event system failure"), 1);
    EXPECT_EQ(std::find(log.begin(), log.end(), "Error\tFailed to initialize SoundSystem"), log.end());
}

TEST(QuellmoorProgram, OneCoreOrSingleCoreGivesNoWorkerThreads)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        // Words put in front of the program's command line. taskset replaces itself with the
        // command it is given, so the pid still belongs to the program when its threads are listed
        // and it is signalled.
        std::vector<std::string> prefix;
    };
    std::vector<Case> cases{{"-singlecore", {"-singlecore"}, {}}};
    if (::access("/usr/bin/taskset", X_OK) == 0)
        cases.push_back({"taskset -c 0", {}, {"taskset", "-c", "0"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        const pid_t pid = run.Start(c.arguments, {}, c.prefix);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
        // The run below finds workers at this same point of start-up, so their absence here does
        // not come from looking too early.
        EXPECT_FALSE(HasWorkerThread(pid));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(run.Wait(pid), 0);
    }

    // The same program does have workers where it may use several cores.
    if (std::thread::hardware_concurrency() > 1)
    {
        // hardware_concurrency() may answer 0 when it cannot tell, and this half is then skipped
        // as on a single core.
        ProgramRun run;
        const pid_t pid = run.Start({});
        ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
        EXPECT_TRUE(HasWorkerThread(pid));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(run.Wait(pid), 0);
    }
}

TEST(QuellmoorProgram, WritedirHoldsTheWritableTreeAndTheLog)
{
    ProgramRun run;
    const std::string writable = run.Root() + "/saves";
    if (writable.find('-') != std::string::npos)
        GTEST_SKIP() << "a switch value cannot hold '-': " << writable;
    const pid_t pid = run.Start({"-writedir=" + writable});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::string root = writable + "/Kadrith/Quellmoor/";
    for (const char* folder : {"packages/core/override", "packages/core/data", "AddIns", "Offers", "Logs"})
        EXPECT_TRUE(fs::is_directory(root + folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(root + "Logs/Quellmoor_1.log"));
    // The switch moves the writable tree instead of adding a second one: the usual folder must not
    // even be created.
    EXPECT_FALSE(fs::exists(run.WritableFolder()));
}
