// A module script of the running program gives the hero an ability of the fixture's abilities
// table, starts its cooldown and reads both back through the script commands: the hero knows the
// ability, and the cooldown's remaining time is the one just started.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace CreatureAbilitiesProgramTestLocal
{
constexpr int16_t SetCooldown = 194;
constexpr int16_t GetRemainingCooldown = 195;
constexpr int16_t GetHasAbility = 252;
constexpr int16_t AddAbility = 253;
constexpr int32_t Talent = 200;

// On module start: AddAbility(hero, 200); GetHasAbility(hero, 200); SetCooldown(hero, 200, 30.0);
// GetRemainingCooldown(hero, 200), each value on the log line after its name. Arguments go on the
// stack last first.
std::string AbilitiesScript()
{
    QmTest::ScriptAssembler code;
    const auto hero = [&] { code.Command(ProgramScript::GetHero, 0); };
    const auto label = [&](const char* name) {
        code.String(std::string("qm-abilities ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Int(Talent);
    hero();
    code.Command(AddAbility, 2);
    label("known");
    code.Int(Talent);
    hero();
    code.Command(GetHasAbility, 2).Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Float(30.0f).Int(Talent);
    hero();
    code.Command(SetCooldown, 3);
    label("remaining");
    code.Int(1).Int(0).Int(Talent);
    hero();
    code.Command(GetRemainingCooldown, 2).Command(ProgramScript::FloatToString, 3);
    code.Command(ProgramScript::PrintToLog, 1);
    label("done");
    code.Label("end").Return();
    return code.File();
}

std::string ValueAfter(const std::vector<std::string>& lines, const std::string& name)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i].find("qm-abilities " + name) != std::string::npos)
            return lines[i + 1];
    }
    return "(missing)";
}
}

TEST(CreatureAbilitiesProgram, AScriptGivesTheHeroAnAbilityAndReadsItsCooldownBack)
{
    using namespace CreatureAbilitiesProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AbilitiesScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool ran = run.WaitForLogLines("qm-abilities done");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(ran) << "the module start script did not run to its end";
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_NE(ValueAfter(lines, "known").find("1"), std::string::npos) << ValueAfter(lines, "known");
    EXPECT_NE(ValueAfter(lines, "remaining").find("30.0"), std::string::npos) << ValueAfter(lines, "remaining");
}
