// Floaties in the running program: the module's arrival script puts a quest marker over the hero
// (the floaty icon command) and later writes a status line; the frame's flush sends the floaty
// layer its batch, and the status line reaches the layer. A second run gives the party money: the
// money alert is in the party's alert list when the floaty layer's next batch arrives, and the
// minimap is fed its creatures.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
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

constexpr int16_t AddGold = 406;

// A second after arrival: 250 copper for the hero with notice, then the icon, whose batch follows.
std::string MoneyScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, FloatyFeedsLaterEvent, "arrival");
    // AddCreatureMoney(250, GetHero(), TRUE): arguments go on last first.
    code.Int(1).Command(ProgramScript::GetHero, 0).Int(250).Command(AddGold, 3);
    code.String("PlotGiver").Command(ProgramScript::GetHero, 0).Command(ShowFloatyIcon, 2);
    code.String("qm-money given").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("testmod_events").Int(FloatyFeedsLaterEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

// The floaty layer reads the party's first alert as each batch arrives, so the trace shows it.
bool WriteAlertReadingLayer(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.script = "on FloatyLayer.ProcessBatchUpdates command GetValue Party.Alerts.0.Type\n"
                   "on FloatyLayer.ProcessBatchUpdates command GetValue Party.Alerts.0.IntegerArg\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/FloatyLayer.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}

TEST(FloatyFeedsProgram, MoneyGivenToThePartyIsInItsAlertListAndTheMinimapIsFed)
{
    using namespace FloatyFeedsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", MoneyScript()));
    ASSERT_TRUE(WriteAlertReadingLayer(run));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-money given")) << "the module's script did not run";
    EXPECT_TRUE(run.WaitForTrace("GetValue Party.Alerts.0.IntegerArg -> 250")) << "no money alert in the list";
    EXPECT_TRUE(run.HasSeen("MiniMap.Instance.UpdateMinimap") || run.WaitForTrace("MiniMap.Instance.UpdateMinimap"))
        << "the minimap got no batch";
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("GetValue Party.Alerts.0.Type -> 5") != std::string::npos;
    })) << "the first alert is the money alert";
}

namespace FloatyFeedsProgramTestLocal
{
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
