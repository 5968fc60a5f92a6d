// The movies' questions to the game in the running program. A first run's module script gives the
// hero a sword whose base item asks for strength and names both; the second run's main-interface
// movie asks, on its first frames, for the sword's requirement text for the hero, for an item that
// does not exist and for the conditions of a tactic base condition, and the kit's trace shows what
// the game answered during each command.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace InterfaceQueriesProgramTestLocal
{
// Columns known to the rules data by their hashes alone.
constexpr uint32_t Available = 0x2A1AF533u, PerMember = 0x1F36EA4Eu, Base = 0x56BB2EC7u, Self = 0x0A7453A1u,
                   AttributeName = 0xAFEA8EFBu, AttributeLabel = 0x1F872A59u;

std::string QueryBytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Conditions 100 and 101 of base condition 10 (102 belongs to another); base item 3, which asks for
// 12.7 of attribute 1; and attribute 1's label, with no talk-table name.
bool WriteQueryTables(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(137), S(u"qm_tconditions")}, {I(6), S(u"qm_qbaseitems")}, {I(98), S(u"qm_qattributes")}};
    Table conditions;
    conditions.columns = {{H(u"ID"), Kind::Int}, {Available, Kind::Int}, {Base, Kind::Int}, {PerMember, Kind::Bool},
                          {Self, Kind::Bool}};
    conditions.rows = {{I(100), I(1), I(10), B(false), B(true)},
                       {I(101), I(1), I(10), B(false), B(true)},
                       {I(102), I(1), I(11), B(false), B(true)}};
    Table baseItems;
    baseItems.columns = {{H(u"ID"), Kind::Int},
                         {H(u"StackSize"), Kind::Int},
                         {H(u"reqprop1"), Kind::Int},
                         {H(u"reqprop1val"), Kind::Float},
                         {H(u"reqprop2"), Kind::Int}};
    baseItems.rows = {{I(3), I(1), I(1), F(12.7f), I(0)}};
    Table attributes;
    attributes.columns = {{H(u"ID"), Kind::Int}, {AttributeName, Kind::Int}, {AttributeLabel, Kind::String}};
    attributes.rows = {{I(1), I(0), S(u"STR")}};
    Gff32Test::Builder sword;
    sword.Word(0, "BaseItem", GFF32::TypeINT, 3);
    sword.String(0, "Tag", "qm_sword");
    sword.Word(0, "StackSize", GFF32::TypeINT, 1);
    return run.WriteModuleFile("data/m2da_qmqueries.gda", QueryBytes(Write(master))) &&
           run.WriteModuleFile("data/qm_tconditions.gda", QueryBytes(Write(conditions))) &&
           run.WriteModuleFile("data/qm_qbaseitems.gda", QueryBytes(Write(baseItems))) &&
           run.WriteModuleFile("data/qm_qattributes.gda", QueryBytes(Write(attributes))) &&
           run.WriteModuleFile("data/i_qmsword.uti", QueryBytes(sword.Write("UTI ")));
}

std::string NamingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.String("qm-query hero").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::ObjectToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.String("qm-query sword").Command(ProgramScript::PrintToLog, 1);
    // CreateItemOnObject("i_qmsword", GetHero(), 1, "", 0): arguments go on last first.
    code.Int(0).String("").Int(1).Command(ProgramScript::GetHero, 0);
    code.String("i_qmsword", ScriptCode::TypeResource).Command(ProgramScript::CreateItemOnObject, 5);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.String("qm-query done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteAskingQuickbar(const ProgramRun& run, const std::string& hero, const std::string& sword)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 4;
    movie.script = "frame 2 command GetItemRequirements " + sword + " " + hero + "\n" +
                   "frame 2 command ListTacticConditions 10 2\n" + "frame 3 command GetItemRequirements 12345 " +
                   hero + "\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/Quickbar.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string QueryTraceLine(const std::vector<std::string>& trace, const std::string& text)
{
    const auto found = std::find_if(trace.begin(), trace.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found == trace.end() ? std::string() : *found;
}
}

TEST(InterfaceQueriesProgram, TheQuickbarAsksForARequirementTextAndATacticListAndSeesTheAnswers)
{
    using namespace InterfaceQueriesProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteQueryTables(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", NamingScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForLogLines("qm-query done"));
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::string hero = ProgramRun::LoggedValue(lines, "qm-query hero");
    const std::string sword = ProgramRun::LoggedValue(lines, "qm-query sword");
    ASSERT_FALSE(hero.empty());
    ASSERT_NE(hero, "-1");
    ASSERT_FALSE(sword.empty());
    ASSERT_NE(sword, "-1");

    // The same campaign makes the same objects under the same ids.
    ASSERT_TRUE(WriteAskingQuickbar(run, hero, sword));
    pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetItemRequirements 12345"));
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // The hero is no follower, so the requirement counts as met; the attribute has only its label.
    const std::string requirements = QueryTraceLine(trace, "GetItemRequirements " + sword + " " + hero + " -> ");
    EXPECT_TRUE(requirements.ends_with(" -> 1;Requires: 12 ?(STR);")) << requirements;
    EXPECT_NE(QueryTraceLine(trace, "ListTacticConditions 10 2 -> [100, 101]"), "");
    const std::string missing = QueryTraceLine(trace, "GetItemRequirements 12345 " + hero);
    EXPECT_TRUE(missing.ends_with(" -> ")) << "an item that does not exist answers the empty text: " << missing;
}
