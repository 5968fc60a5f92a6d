// Army control, training and the minimap in the running program: the test module brings a
// plot-action table (rules table 142); its start script makes an action available, counts it,
// shows its set, reads its state back, runs training mode 3 to its end and reveals the area map.
// The quit's automatic save holds the army control ("PTAA" in field 16840 of the module) and the
// fully explored area; the finished training is in the options file; a game resumed from that
// save keeps the army control into its own next save.

#include "ProgramQuit.h"
#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tests/resources/rules/GdaTestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace GuidanceProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr int16_t RevealCurrentMap = 332;
constexpr int16_t SetPlotActionState = 796;
constexpr int16_t GetPlotActionState = 797;
constexpr int16_t SetPlotActionCount = 798;
constexpr int16_t SetPlotActionSet = 810;
constexpr int16_t SetTrainingMode = 842;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Rules table 142 as the module's own worksheet: actions 11 and 12 in set 3.
bool WriteArmyTable(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(142), S(u"qm_armies")}};
    Table armies;
    armies.columns = {{H(u"ID"), Kind::Int}, {H(u"actionset"), Kind::Int}};
    armies.rows = {{I(11), I(3)}, {I(12), I(3)}};
    return run.WriteModuleFile("data/m2da_qmarmies.gda", Bytes(Write(master))) &&
           run.WriteModuleFile("data/qm_armies.gda", Bytes(Write(armies)));
}

std::string GuidanceScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // Arguments go on last first.
    code.Int(1).Int(12).Command(SetPlotActionState, 2);
    code.Int(9).Int(12).Command(SetPlotActionCount, 2);
    code.Int(3).Command(SetPlotActionSet, 1);
    code.String("qm-army state").Command(ProgramScript::PrintToLog, 1);
    code.Int(12).Command(GetPlotActionState, 1).Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Int(3).Command(SetTrainingMode, 1);
    code.Int(0).Command(SetTrainingMode, 1);
    code.Command(RevealCurrentMap, 0);
    code.String("qm-guidance done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The area map's mask is made once, with the interface; each fog redraw of the minimap is one
// pass into it: cleared, then one stamp for every explored cell (all 256 of the entry area's
// 16 x 16 once the script reveals the map).
void ExpectFogPasses(const std::vector<std::string>& trace)
{
    int masks = 0;
    std::vector<std::string> passes;
    for (const std::string& line : trace)
    {
        if (line == "graphics render texture created: 256 x 256")
            ++masks;
        if (line.rfind("graphics texture target: 256 x 256: ", 0) == 0)
            passes.push_back(line.substr(std::string("graphics texture target: 256 x 256: ").size()));
    }
    EXPECT_EQ(masks, 1) << "one \"mapmask\"";
    ASSERT_FALSE(passes.empty()) << "the fog was never drawn";
    EXPECT_NE(std::find(passes.begin(), passes.end(), "cleared 1, drew 256"), passes.end())
        << "the revealed map's redraw; passes: " << ::testing::PrintToString(passes);
    for (const std::string& pass : passes)
        EXPECT_EQ(pass.rfind("cleared 1, drew ", 0), 0u) << pass;
}

void ExpectArmyControlIn(const fs::path& slot)
{
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    // Enabled, set 3, then each action of the table: id, state, count, new-mark.
    const std::string army = "\"16840\":{\"16841\":1,\"16842\":3,\"16843\":[{\"16844\":11,\"16845\":0,\"16846\":-1,"
                             "\"16847\":0},{\"16844\":12,\"16845\":1,\"16846\":9,\"16847\":1}]}";
    EXPECT_NE(save.find(army), std::string::npos) << save.substr(0, 4000);
}
}

TEST(GuidanceProgram, PlotActionsTrainingAndTheRevealedMapOutliveASaveAndLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteArmyTable(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", GuidanceScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    RunUntilWorkThenQuit(run, {"-autologin=testmod"}, "8", "qm-guidance done");
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-army state"), "1");
    ExpectFogPasses(run.TraceLines());
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ExpectArmyControlIn(saves / "AutoSave_1");

    // The whole 16 x 16 map of the entry area is explored.
    const std::string save = ProgramRun::PrintGff((saves / "AutoSave_1" / "savegame.das").string());
    std::string revealed = "\"16016\":[";
    for (int i = 0; i < 33; ++i)
        revealed += std::string(i == 0 ? "" : ",") + "255";
    EXPECT_NE(save.find(revealed + "]"), std::string::npos) << "the script revealed the player's area map";

    // Mode 3 ran and ended: its bit is in the options file, not in the save.
    std::ifstream options(run.WritableFolder() + "/Settings/Quellmoor.ini");
    std::stringstream text;
    text << options.rdbuf();
    EXPECT_NE(text.str().find("CompletedTraining=4"), std::string::npos) << text.str();

    RunUntilWorkThenQuit(run, {"-autoload"}, "2");
    ExpectArmyControlIn(saves / "AutoSave_2");
}
}
