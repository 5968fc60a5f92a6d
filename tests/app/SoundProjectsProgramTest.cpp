// The event projects of rules table 157 in the running program: the audio director loads core's
// declared project at start-up step "Sound", the test module's package adds a row that the reload
// after the module's tables loads alone, and the exit releases both.

#include "ProgramRun.h"

#include "tools/fixtures/SoundFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace SoundProjectsProgramTestLocal
{
namespace
{
ptrdiff_t ProjectsTraceIndex(const std::vector<std::string>& trace, const std::string& line)
{
    const auto found = std::find(trace.begin(), trace.end(), line);
    return found == trace.end() ? -1 : found - trace.begin();
}
}

TEST(SoundProjectsProgram, DeclaredProjectsLoadAtStartUpAndWithTheModulesPackageAndGoAtExit)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string core = std::string("sound project loaded: ") + Fixtures::CoreSoundProject;
    const std::string module = std::string("sound project loaded: ") + Fixtures::ModuleSoundProject;
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(core));
    ASSERT_TRUE(run.WaitForTrace(module));
    ASSERT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), core), 1) << "the module's reload keeps core's project";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), module), 1);
    const ptrdiff_t started = ProjectsTraceIndex(trace, "sound started: Stereo, 48000 Hz PCM16");
    const ptrdiff_t coreLoaded = ProjectsTraceIndex(trace, core);
    const ptrdiff_t moduleLoaded = ProjectsTraceIndex(trace, module);
    ASSERT_GE(started, 0);
    EXPECT_GT(coreLoaded, started);
    EXPECT_GT(moduleLoaded, coreLoaded);
    for (const char* project : {Fixtures::CoreSoundProject, Fixtures::ModuleSoundProject})
        EXPECT_GT(ProjectsTraceIndex(trace, std::string("sound project released: ") + project), moduleLoaded)
            << project;
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}
}
