// The codex in the running program: the test module's rules table 108 makes plot type 5 a codex
// type, and its one codex plot's first flag is set by the module's start script through the plot
// commands. The journal's codex lists the entry: the module hears the unlock as script event 100
// with the entry's resref and its first-unlock mark, and the quit's automatic save keeps the
// entry's new mark in the party's plot state ("PLMR" field 16521).

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tools/fixtures/PlotFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace CodexProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr int16_t SetPartyPlotFlag = 661;
constexpr int16_t GetEventInteger = 113;
constexpr int16_t GetEventString = 119;
constexpr int32_t CodexUnlockedEvent = 100;
constexpr int32_t CodexPlotType = 5;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Rules table 108 (plot types 0 to 5, only 5 a codex type) and the master table that names it.
bool WritePlotTypes(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(108), S(u"qm_plottypes")}};
    Table types;
    // The codex flag and the talk-table id of the type's name.
    types.columns = {{H(u"ID"), Kind::Int}, {0xEB84EE4Du, Kind::Int}, {0xA4227C06u, Kind::Int}};
    for (int32_t row = 0; row <= CodexPlotType; ++row)
        types.rows.push_back({I(row), I(row == CodexPlotType ? 1 : 0), I(0)});
    return run.WriteModuleFile("data/m2da_qmplottypes.gda", Bytes(Write(master))) &&
           run.WriteModuleFile("data/qm_plottypes.gda", Bytes(Write(types)));
}

std::string CodexPlot()
{
    Fixtures::PlotEntry plot;
    plot.name = "qm_lore";
    plot.guid = "G-QM-LORE";
    plot.type = CodexPlotType;
    plot.title = "Program Lore";
    Fixtures::PlotFlagEntry flag;
    flag.index = 0;
    flag.name = "PAGE_ONE";
    flag.text = "The first page";
    plot.flags = {flag};
    return Bytes(Fixtures::WritePlotFile({plot}));
}

std::string CodexScript()
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    OnEvent(code, ModuleStartEvent, "unlocked");
    // SetPartyPlotFlag(GetHero(), plot, 0, TRUE): arguments go on last first.
    code.Int(1).Int(0).String("qm_lore").Command(GetHero, 0).Command(SetPartyPlotFlag, 4);
    code.Jump("end");
    code.Label("unlocked");
    OnEvent(code, CodexUnlockedEvent, "end");
    code.String("qm-codex entry").Command(PrintToLog, 1);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventString, 2).Command(PrintToLog, 1);
    code.String("qm-codex first").Command(PrintToLog, 1);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2);
    code.Command(IntToString, 1).Command(PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(CodexProgram, AScriptsCodexFlagUnlocksTheEntryTellsTheModuleAndKeepsItsNewMark)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WritePlotTypes(run));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_lore.plo", CodexPlot()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", CodexScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-codex first");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-codex entry"), "qm_lore");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-codex first"), "1") << "the entry was locked before";
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const fs::path slot = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1";
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    EXPECT_NE(save.find("\"16521\":[\"qm_lore\"]"), std::string::npos) << save.substr(0, 3000);
}
}
