// A module script of the running program writes a row of the hero's tactics through the engine
// command that checks it against the tactics tables (which the module brings), reads it back,
// then applies a script preset; the save of the quit keeps the preset's id with the tactics.

#include "ProgramRun.h"
#include "tests/resources/rules/GdaTestFiles.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TacticsProgramTestLocal
{
namespace fs = std::filesystem;

// Numbers that the script hands to Command, whose second argument is how many values the engine
// command takes from the stack: two for GetTacticCommand (the hero and a row), seven for
// SetTacticEntry.
constexpr int16_t SetTacticEntry = 319;
constexpr int16_t GetTacticPresetId = 365;
constexpr int16_t SetTacticPresetId = 366;
constexpr int16_t AddTacticPresetId = 367;
constexpr int16_t GetNumTactics = 772;
constexpr int16_t IsTacticEnabled = 774;
constexpr int16_t GetTacticCommand = 777;

// Columns known to the rules data by their hashes alone.
constexpr uint32_t Available = 0x2A1AF533u, PerMember = 0x1F36EA4Eu, TargetMask = 0x77485DB5u,
                   OwnTarget = 0x8A2E61DFu, Base = 0x56BB2EC7u, Self = 0x0A7453A1u;

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Maps table ids to worksheet names. Each name matches the stem of a ".gda" file the test writes,
// so "qm_tbase" here goes with "data/qm_tbase.gda"; rename both together.
std::string Master()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    table.rows = {{I(137), S(u"qm_tconditions")}, {I(139), S(u"qm_tbase")}, {I(140), S(u"qm_ttargets")},
                  {I(141), S(u"qm_tcommands")}};
    return AsString(Write(table));
}

// Target 2 (an enemy), base condition 10 with condition 100, and command 1 (attack), which needs
// nothing of the creature.
std::string Targets()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {Available, Kind::Int}, {PerMember, Kind::Bool}, {H(u"type"), Kind::Int}};
    // Cells follow the order of the columns: id 2, available 1, not per member, type 2. The script
    // names this row by its id when it fills a tactic.
    table.rows = {{I(2), I(1), B(false), I(2)}};
    return AsString(Write(table));
}

std::string BaseConditions()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {Available, Kind::Int}, {TargetMask, Kind::Int}, {OwnTarget, Kind::Int}};
    table.rows = {{I(10), I(1), I(2), I(0)}};
    return AsString(Write(table));
}

std::string Conditions()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {Available, Kind::Int}, {Base, Kind::Int}, {PerMember, Kind::Bool},
                     {Self, Kind::Bool}};
    // The third cell ties condition 100 to base condition 10, the only row of BaseConditions, so
    // the two ids have to change together.
    table.rows = {{I(100), I(1), I(10), B(false), B(true)}};
    return AsString(Write(table));
}

std::string Commands()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int},         {Available, Kind::Int},      {TargetMask, Kind::Int},
                     {H(u"usetype"), Kind::Int}, {H(u"useitem"), Kind::Int}};
    // The only command row. The script's refused write depends on there being no id 5 here.
    table.rows = {{I(1), I(1), I(2), I(0), I(0)}};
    return AsString(Write(table));
}

std::string TacticsScript()
{
    QmTest::ScriptAssembler code;
    // Logs the label, then the integer on the stack.
    const auto print = [&](const char* label) {
        // The label goes on top of the integer already waiting and is printed off first, which
        // leaves the integer on top for IntToString. In the log the value therefore comes right
        // after its label.
        code.String(std::string("qm-tactics ") + label).Command(ProgramScript::PrintToLog, 1);
        code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    };
    // SetTacticEntry(hero, row, enabled, target, condition, command, parameter): last first.
    const auto setRow = [&](int32_t row, int32_t command) {
        // For setRow(1, 1) the pushes are 0, 1, 100, 2, 1, 1 and the hero: parameter, command,
        // condition, target, enabled, row, creature. The hero ends on top as the first argument.
        code.Int(0).Int(command).Int(100).Int(2).Int(1).Int(row).Command(ProgramScript::GetHero, 0);
        code.Command(SetTacticEntry, 7);
    };
    // Leaves the command's answer on the stack, so each call is followed by a print that uses it
    // up.
    const auto readRow = [&](int16_t command, int32_t row) {
        code.Int(row).Command(ProgramScript::GetHero, 0).Command(command, 2);
    };

    // Any other event goes straight to "end", so the rows are written and logged for the module's
    // start alone.
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Command(ProgramScript::GetHero, 0).Command(GetNumTactics, 1);
    print("rows");
    setRow(1, 1);
    setRow(2, 5); // no command 5 in the table: refused
    readRow(GetTacticCommand, 1);
    print("row 1 command");
    readRow(IsTacticEnabled, 1);
    print("row 1 in use");
    readRow(GetTacticCommand, 2);
    print("row 2 command");
    code.Int(7).Command(ProgramScript::GetHero, 0).Command(AddTacticPresetId, 2);
    code.Int(7).Command(ProgramScript::GetHero, 0).Command(SetTacticPresetId, 2);
    code.Command(ProgramScript::GetHero, 0).Command(GetTacticPresetId, 1);
    print("preset");
    // Repeats the earlier read of row 1, with only preset commands and reads in between, so a
    // change from 1 to 0 comes from the preset.
    readRow(GetTacticCommand, 1);
    print("row 1 command after the preset");
    // Has to stay the last output: the test stops the program once this line shows, and values
    // logged later could be lost.
    code.String("qm-tactics done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(TacticsProgram, AScriptWritesCheckedRowsAndAppliesAPresetThatTheSaveKeeps)
{
    using namespace TacticsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/m2da_qmtactics.gda", Master()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_ttargets.gda", Targets()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_tbase.gda", BaseConditions()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_tconditions.gda", Conditions()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_tcommands.gda", Commands()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", TacticsScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // Kept in a variable instead of asserted here, because a failed ASSERT leaves the test at once
    // and the program would go on running without being stopped or waited for.
    const bool ran = run.WaitForLogLines("qm-tactics done");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    // The wait also orders the checks below: the save is written during the quit, so it can be
    // read only after the process has ended.
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(ran) << "the module start script did not run to its end";

    // Each value is on the line after its label.
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics rows"), "4") << "a party member starts with four rows";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics row 1 command"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics row 1 in use"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics row 2 command"), "0") << "command 5 is not in the table";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics preset"), "7");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-tactics row 1 command after the preset"), "0")
        << "an applied preset waits for the scripts to fill its rows";

    const fs::path slot = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1";
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    EXPECT_NE(save.find("\"16822\""), std::string::npos) << "the hero's tactics are saved";
    // Matches a list holding the preset id 7 and nothing else; a second id would fail the search.
    // On failure the message shows the first 3000 characters of the printed save.
    EXPECT_NE(save.find("\"16835\":[7]"), std::string::npos) << save.substr(0, 3000);
}
