// Floaties in the running program: the module's arrival script puts a quest marker over the hero
// (the floaty icon command) and later writes a status line; the frame's flush sends the floaty
// layer its batch, and the status line reaches the layer.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace FloatyFeedsProgramTestLocal
{
constexpr int16_t DisplayStatusMessage = 747;
constexpr int16_t ShowFloatyIcon = 749;
constexpr int32_t FloatyFeedsLaterEvent = 1901;

// On arrival the icon; a second of game time later, with the heads-up display up, the status line.
std::string FloatyScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, FloatyFeedsLaterEvent, "arrival");
    // Arguments go on last first.
    code.Int(0xFF00FF).String("qm-status").Command(DisplayStatusMessage, 2);
    code.String("qm-floaty shown").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("PlotGiver").Command(ProgramScript::GetHero, 0).Command(ShowFloatyIcon, 2);
    code.String("testmod_events").Int(FloatyFeedsLaterEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

TEST(FloatyFeedsProgram, AnIconOverTheHeroReachesTheFloatyLayerInOneBatch)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", FloatyScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-floaty shown")) << "the module's script did not run";
    EXPECT_TRUE(run.WaitForTrace("FloatyLayer.ProcessBatchUpdates")) << "no batch reached the floaty layer";
    EXPECT_TRUE(run.HasSeen("FloatyLayer.DisplayStatusMessage") || run.WaitForTrace("FloatyLayer.DisplayStatusMessage"))
        << "the status line did not reach the layer";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(run.LogLinesWith("Floaties:").empty());
}
}
