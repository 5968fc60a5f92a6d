// A creature that a module script makes and sets to combat state 1 enters combat in the running
// program: its combat state reads back 1 and it moves up the AI master's levels, and it leaves
// again on state 0. Each answer is printed to the log on the line after its name
// ("qm-combat NAME").

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace CreatureCombatProgramTestLocal
{
namespace
{
constexpr int32_t CombatCreatureTypeMask = 1 << 5;
constexpr int16_t GetAILevelCommand = 221;
constexpr int16_t SetCombatStateCommand = 525;
constexpr int16_t GetCombatStateCommand = 526;

// Arguments go on the stack last first.
std::string CombatScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) {
        code.String(std::string("qm-combat ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    const auto fighter = [&] { code.Int(0).String("qm_fighter").Command(ProgramScript::GetObjectByTag, 2); };
    // Each label is printed before its command runs, so the value lands on the next line, where
    // CombatValue looks for it. fighter() leaves the creature on the stack as the command's one
    // argument, and printInt() uses up the result.
    const auto report = [&](const char* state, const char* level) {
        label(state);
        fighter();
        code.Command(GetCombatStateCommand, 1);
        printInt();
        label(level);
        fighter();
        code.Command(GetAILevelCommand, 1);
        printInt();
    };

    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // CreateObject's five arguments, from the last to the first: the active flag 1, the tag, the
    // hero's location, the template and the type mask 32. GetLocation takes the hero that GetHero
    // has just pushed, so the two calls add one argument.
    code.Int(1).String("qm_fighter").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_fighter", ScriptCode::TypeResource).Int(CombatCreatureTypeMask).Command(ProgramScript::CreateObject, 5);
    // Drops the new creature that CreateObject leaves on the stack; from here on fighter() finds
    // it by its tag.
    code.MoveStackTop(-4);
    report("state-before", "level-before");
    // SetCombatState(fighter, 1), then back to 0.
    code.Int(1);
    fighter();
    code.Command(SetCombatStateCommand, 2);
    report("state-fighting", "level-fighting");
    code.Int(0);
    fighter();
    code.Command(SetCombatStateCommand, 2);
    // level-after has to stay the last value logged, because the test waits for it before it stops
    // the program.
    report("state-after", "level-after");
    code.Label("end").Return();
    return code.File();
}

bool WriteCombatModule(const ProgramRun& run)
{
    Gff32Test::Builder fighter;
    // This tag differs from the script's "qm_fighter", so the lookup relies on the tag given to
    // CreateObject.
    fighter.String(0, "Tag", "fighter");
    return run.WriteFixture() &&
           run.WriteModuleFile("data/c_fighter.utc", ProgramScript::TemplateFile(fighter, "UTC ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", CombatScript()) && run.EnableScriptLog();
}

std::string CombatValue(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-combat " + name);
}
}

TEST(CreatureCombatProgram, AScriptsCombatStateOneMakesTheCreatureEnterCombat)
{
    ProgramRun run;
    ASSERT_TRUE(WriteCombatModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-combat level-after");
    // The program is stopped before the values are checked, so a failed ASSERT below cannot leave
    // it running.
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_EQ(CombatValue(lines, "state-before"), "0");
    EXPECT_EQ(CombatValue(lines, "state-fighting"), "1");
    EXPECT_EQ(CombatValue(lines, "state-after"), "0");
    const std::string before = CombatValue(lines, "level-before");
    const std::string fighting = CombatValue(lines, "level-fighting");
    // std::stoi throws on an empty string, so both levels must be present before they are compared
    // as numbers; as text, "10" would sort before "9".
    ASSERT_FALSE(before.empty()) << "the script did not reach its end";
    ASSERT_FALSE(fighting.empty());
    EXPECT_GT(std::stoi(fighting), std::stoi(before)) << "a creature in combat runs on a higher AI level";
    EXPECT_EQ(CombatValue(lines, "level-after"), before);
}
}
