// A creature that a module script tells to attack another, in the running program: it walks up
// to its victim, swings with the animation that the module's swing table (rules table 104) names,
// and its event script hears the attack command end (event 36) with its result.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tools/fixtures/SwingTableWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace AttackCommandProgramTestLocal
{
namespace
{
using ProgramScript::SetPosition;
using ProgramScript::AddCommand;
constexpr int16_t CommandAttack = 566;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;
constexpr int32_t CommandCompleteEvent = 36;
constexpr int32_t SwingAnimation = 512;

// Health for the creature `depth` bytes below the top before the three values are pushed.
void GiveHealth(QmTest::ScriptAssembler& code, int32_t depth)
{
    for (const int32_t kind : {BaseValue, CurrentValue})
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(depth - 12, 4).Command(SetCreatureProperty, 4);
}

// The attacker and its victim stand 4 apart; the attacker is told to attack.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    for (const char* tag : {"qm_attacker", "qm_victim"})
    {
        code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
        code.String(tag[3] == 'a' ? "c_attacker" : "c_victim", ScriptCode::TypeResource)
            .Int(ProgramScript::CreatureObjectMask)
            .Command(ProgramScript::CreateObject, 5);
    }
    // The stack holds the attacker under the victim.
    GiveHealth(code, -4);
    GiveHealth(code, -8);
    code.Int(0).Vector(1.0f, 1.0f, 0.0f).CopyTop(-24, 4).Command(SetPosition, 3);
    code.Int(0).Vector(5.0f, 1.0f, 0.0f).CopyTop(-20, 4).Command(SetPosition, 3);
    // AddCommand(attacker, CommandAttack(victim), 0, 0).
    code.Int(0).Int(0).CopyTop(-12, 4).Command(CommandAttack, 1);
    code.CopyTop(-20, 4).Command(AddCommand, 4).MoveStackTop(-8);
    code.String("qm-attack queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The attacker's event script: the result of the command that ended.
std::string AttackerScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-attack done", 1);
    code.Label("end").Return();
    return code.File();
}

std::string CreatureTemplate(const char* tag, const char* script)
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", tag);
    if (script)
        creature.ResRef(0, "EventScript", script);
    return ProgramScript::TemplateFile(creature, "UTC ");
}

// Rules table 104, the swings: row 1 for a plain attack (kind 1) with any weapon style.
bool WriteSwingTable(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(104), S(u"qm_swings")}};
    const std::vector<uint8_t> masterBytes = Write(master);
    const std::vector<uint8_t> swingBytes = Fixtures::WritePlainSwingTable(SwingAnimation);
    return run.WriteModuleFile("data/m2da_qmswings.gda", std::string(masterBytes.begin(), masterBytes.end())) &&
           run.WriteModuleFile("data/qm_swings.gda", std::string(swingBytes.begin(), swingBytes.end()));
}
}

TEST(AttackCommandProgram, AnAttackerWalksUpSwingsAndHearsItsCommandEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_attacker.ncs", AttackerScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_attacker.utc", CreatureTemplate("qm_attacker", "c_attacker")));
    ASSERT_TRUE(run.WriteModuleFile("data/c_victim.utc", CreatureTemplate("qm_victim", nullptr)));
    ASSERT_TRUE(WriteSwingTable(run));
    // The script's prints and the commands' trace.
    ASSERT_TRUE(run.EnableScriptLog(true));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-attack done");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-attack queued").size(), 1u);
    std::string trace;
    for (const std::string& line : run.LogLinesWith("Object "))
        trace += line + "\n";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-attack done"), "1") << "the attack ends with success\n" << trace;
    const std::vector<std::string> swings = run.LogLinesWith(": animation " + std::to_string(SwingAnimation));
    EXPECT_EQ(swings.size(), 1u) << "one swing with the table's animation\n" << trace;
}
}
