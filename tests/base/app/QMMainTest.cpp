#include "AppTestSupport.h"

#include "base/app/QMMain.h"
#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"
#include "platform/win32/NamedMutex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace fs = std::filesystem;

TEST(QMMain, ASecondInstanceLeavesBeforeItCreatesAnything)
{
    AppTest::World world;
    AppTest::Services services;
    const Win32::MutexHandle held = Win32::CreateNamedMutex(u"quellmoor");
    ASSERT_TRUE(Win32::WaitForMutex(held, 0));

    EXPECT_EQ(QMMain(nullptr, nullptr, "-singlecore", 1), -1);
    EXPECT_EQ(YDWinApp::Get(), nullptr);
    EXPECT_EQ(YDBase::GetCoreServices(), nullptr);
    EXPECT_FALSE(fs::exists(world / "trace.txt")); // no window was made
    EXPECT_FALSE(fs::exists(world / "home/Documents"));
    Win32::CloseMutex(held);
}

// The game side of the restart test below, run in a copy of this program (its folder is the
// program folder): a game that asks for the updater in its first frame.
TEST(QMMainChild, RunsAGameThatAsksForTheUpdater)
{
    const char* mode = std::getenv("QM_TEST_CHILD");
    if (!mode || std::string(mode) != "restart")
        GTEST_SKIP() << "only run by QMMain.ARestartStartsTheUpdaterInPlaceOfTheGame";
    AppTest::Services services;
    services.game.onUpdate = [](int frame) {
        if (frame == 1)
        {
            YDWinApp::Get()->SetUpdaterRequest(true, YDBase::YDString(u"-auto -restartgame -rqst 3 7"));
            YDWinApp::Get()->RequestRestart(true);
        }
        return false;
    };
    // Returns only when the updater could not be started.
    std::exit(QMMain(nullptr, nullptr, "-cwd=/", 1) == 0 ? 100 : 101);
}

TEST(QMMain, ARestartStartsTheUpdaterInPlaceOfTheGame)
{
    AppTest::World world;
    world.MakeFolder("prog");
    const std::string program = world / "prog/game";
    fs::copy_file("/proc/self/exe", program);
    // The stub updater reports its arguments and whether it can take the game's lock.
    world.Write("prog/QMUpdater.exe", "#!/bin/sh\n"
                                      "{\n"
                                      "  for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
                                      "  if flock -n \"$QM_LOCK_DIR/quellmoor.lock\" true; then echo lock:taken; "
                                      "else echo lock:busy; fi\n"
                                      "  echo end\n"
                                      "} > \"$QM_TEST_STUB_OUT\"\n");
    ::chmod((world / "prog/QMUpdater.exe").c_str(), 0755);
    const std::string fifo = world / "stub.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int stubOutput = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(stubOutput, 0);

    ::setenv("QM_TEST_CHILD", "restart", 1);
    ::setenv("QM_TEST_STUB_OUT", fifo.c_str(), 1);
    std::string filter = "--gtest_filter=QMMainChild.RunsAGameThatAsksForTheUpdater";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv("QM_TEST_CHILD");
    ::unsetenv("QM_TEST_STUB_OUT");
    ASSERT_EQ(spawned, 0);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // the game ended as the updater started

    std::string output;
    while (output.find("end\n") == std::string::npos)
    {
        // A minute without a line means the stub never ran: a guard, not a wait.
        pollfd p{stubOutput, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 60000), 0) << output;
        char buffer[256];
        const ssize_t n = ::read(stubOutput, buffer, sizeof(buffer));
        ASSERT_GT(n, 0);
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(stubOutput);
    EXPECT_EQ(output, "arg:-auto\narg:-restartgame\narg:-rqst\narg:3\narg:7\nlock:taken\nend\n");
    EXPECT_NE(world.Read("trace.txt").find("process started: QMUpdater.exe -auto -restartgame -rqst 3 7\n"),
              std::string::npos);
}
