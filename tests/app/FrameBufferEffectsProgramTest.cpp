// The running program's frame-buffer effects on the fixture campaign, which carries a start-up
// effect library: a module script switches the library's effect on by name, and from the next
// frame on the effect's stage writes its target below the log folder as a DDS file.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace FrameBufferEffectsProgramTestLocal
{
constexpr int16_t SetFrameBufferEffectEnabled = 804;

std::string SwitchOnScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    // Arguments go on the stack last first: the effect's name, then 1 (on).
    code.Int(1).String("qm_fixture_switch").Command(SetFrameBufferEffectEnabled, 2);
    code.String("qm-fx switched").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

TEST(FrameBufferEffectsProgram, AScriptSwitchesALibraryEffectOnByName)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", SwitchOnScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::string dump = run.WritableFolder() + "/Logs/fixture_switch.dds";
    EXPECT_TRUE(run.WaitForLogLines("qm-fx switched")) << "the script did not run";
    EXPECT_TRUE(ProgramRun::WaitForFileText(dump, "DDS ")) << "the switched effect drew nothing";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_EQ(run.LogLinesWith("frame-buffer effects in the library"),
              (std::vector<std::string>{"Graphics\t1 frame-buffer effects in the library"}));
}
}
