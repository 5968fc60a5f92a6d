// A creature that a module script tells to use an ability with a conjure animation, in the running
// program: the command conjures (sub-action 7), casts (sub-action 8), which runs "ability_core"
// with script event 32, and the caster's event script hears the command end with its result. The
// caster's scripts let the use go on by answering script event 35 with 1.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace UseAbilityProgramTestLocal
{
namespace
{
using ProgramScript::AddCommand;
constexpr int16_t CommandUseAbility = 582;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t CommandCompleteEvent = 36;
constexpr int32_t AttackQueryEvent = 35;
constexpr int32_t Ability = 201;
constexpr int32_t ConjureAnimation = 612;

std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_caster").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_caster", ScriptCode::TypeResource).Int(ProgramScript::CreatureObjectMask);
    code.Command(ProgramScript::CreateObject, 5);
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    // AddCommand(caster, CommandUseAbility(201, caster, (0, 0, 0), 0.0, ""), 0, 0).
    code.Int(0).Int(0);
    code.String("").Float(0.0f).Vector(0.0f, 0.0f, 0.0f).CopyTop(-32, 4).Int(Ability);
    code.Command(CommandUseAbility, 5);
    code.CopyTop(-16, 4).Command(AddCommand, 4).MoveStackTop(-4);
    code.String("qm-ability queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The caster's event script: it lets the use go on (event 35 answered with 1) and prints the
// result of the command that ended.
std::string CasterScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, AttackQueryEvent, "done");
    code.Int(1).Return();
    code.Label("done");
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-ability done", 1);
    code.Label("end").Return();
    return code.File();
}

// "ability_core": the event it runs for, and the ability.
std::string AbilityCoreScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::LogEventType(code, "qm-core event");
    ProgramScript::LogEventInteger(code, "qm-core ability", 0);
    code.Return();
    return code.File();
}

std::string CasterTemplate()
{
    Gff32Test::Builder caster;
    caster.String(0, "Tag", "qm_caster");
    caster.ResRef(0, "EventScript", "c_caster");
    return ProgramScript::TemplateFile(caster, "UTC ");
}

// Ability 201 joins the abilities table (its name begins with the table's): a spell on the caster
// itself at touch range with a conjure animation and no cast animation.
bool WriteAbilityRow(const ProgramRun& run)
{
    using namespace GdaTest;
    Table abilities;
    abilities.columns = {{H(u"ID"), Kind::Int},          {H(u"abilitytype"), Kind::Int}, {H(u"targettype"), Kind::Int},
                         {H(u"range"), Kind::Int},       {H(u"conjureanim"), Kind::Int}, {H(u"speed"), Kind::Int},
                         {H(u"conjurevfx"), Kind::Int},  {H(u"castanim"), Kind::Int},    {H(u"flags"), Kind::Int}};
    abilities.rows = {{I(Ability), I(2), I(1), I(0), I(ConjureAnimation), I(0), I(0), I(0), I(0)}};
    const std::vector<uint8_t> bytes = Write(abilities);
    return run.WriteModuleFile("data/abilities_qm.gda", std::string(bytes.begin(), bytes.end()));
}
}

TEST(UseAbilityProgram, AConjuredAbilityRunsItsCoreScriptAndEndsTheCommand)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_caster.ncs", CasterScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_caster.utc", CasterTemplate()));
    ASSERT_TRUE(run.WriteModuleFile("data/ability_core.ncs", AbilityCoreScript()));
    ASSERT_TRUE(WriteAbilityRow(run));
    // The script's prints and the commands' trace.
    ASSERT_TRUE(run.EnableScriptLog(true));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-ability done");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-ability queued").size(), 1u);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-ability done"), "1");
    EXPECT_EQ(run.LogLinesWith("Conjure of ability " + std::to_string(Ability)).size(), 1u) << "sub-action 7 ran";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-core event"), "32") << "sub-action 8 ran the core script";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-core ability"), std::to_string(Ability));
}
}
