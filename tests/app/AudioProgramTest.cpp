// Sounds of the running program through the audio director: the entry area's sound object gets a
// free-standing sound instance whose event starts when the hero arrives and stops at exit, and the
// director's frame runs it without a word in the log.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace AudioProgramTestLocal
{
TEST(AudioProgram, TheAreasSoundObjectPlaysItsEventThroughTheDirectorUntilTheProgramEnds)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("sound event started: qm_sounds/ambient/wind"));
    ASSERT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    const auto started = std::find(trace.begin(), trace.end(), "sound event started: qm_sounds/ambient/wind");
    ASSERT_NE(started, trace.end());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), *started), 1) << "the looping wind starts once";
    EXPECT_NE(std::find(started, trace.end(), "sound event stopped: qm_sounds/ambient/wind"), trace.end());
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}
}
