// An area of effect cast by a module script in the running program: on the party's arrival a creature is
// made beside the hero, both are given health (a creature with none counts as dead and no zone
// judges it), and a cloud of the module's area-effect table (rules table 96) is applied at the
// hero's location. The type-5 effect makes the cloud through the program's area-of-effect maker;
// the cloud's own script hears its creation once, in its first update, and hears the hero (placed
// in the world at the module's entry point) and the creature enter, once each, naming them; the
// program goes on to a clean exit.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ZonesProgramTestLocal
{
constexpr int16_t GetEventTarget = 126;
constexpr int16_t GetTag = 209;
constexpr int16_t ApplyEffectAtLocation = 596;
constexpr int16_t EffectAreaOfEffect = 634;
constexpr int32_t LastingDuration = 3;
constexpr int32_t CreationEvent = 74;
constexpr int32_t EnterEvent = 8;
constexpr int32_t CloudRow = 1;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// SetCreatureProperty(creature, health, 50, base) and (.., current): the health a module gives the
// creatures it makes, as a template only names who they are.
template <typename PushCreature>
void GiveHealth(QmTest::ScriptAssembler& code, PushCreature&& pushCreature)
{
    for (const int32_t kind : {BaseValue, CurrentValue})
    {
        code.Int(kind).Float(50.0f).Int(HealthProperty);
        pushCreature();
        code.Command(SetCreatureProperty, 4);
    }
}

// On the party's arrival: CreateObject(creature, "c_walker", GetLocation(hero), "qm_walker", active), health
// for the hero and the walker, then
// ApplyEffectAtLocation(lasting, EffectAreaOfEffect(row 1, "a_cloud"), GetLocation(hero), 0, hero).
std::string ZonesModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_walker").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_walker", ScriptCode::TypeResource).Int(1 << 5).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    GiveHealth(code, [&] { code.Command(ProgramScript::GetHero, 0); });
    GiveHealth(code, [&] { code.Int(0).String("qm_walker").Command(ProgramScript::GetObjectByTag, 2); });
    code.Command(ProgramScript::GetHero, 0).Float(0.0f);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("a_cloud", ScriptCode::TypeResource).Int(CloudRow).Command(EffectAreaOfEffect, 2);
    code.Int(LastingDuration).Command(ApplyEffectAtLocation, 5);
    code.String("qm-zone cast").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The cloud's script: a line on its creation; on each enter a line, then the tag of who entered.
std::string CloudScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CreationEvent, "enter");
    code.String("qm-zone created").Command(ProgramScript::PrintToLog, 1);
    code.Label("enter");
    ProgramScript::OnEvent(code, EnterEvent, "end");
    code.String("qm-zone entered by").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetCurrentEvent, 0).Command(GetEventTarget, 1).Command(GetTag, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The tags logged after each "qm-zone entered by" line, sorted.
std::vector<std::string> EnteredTags(const std::vector<std::string>& lines)
{
    std::vector<std::string> tags = ProgramRun::LoggedValues(lines, "qm-zone entered by");
    std::sort(tags.begin(), tags.end());
    return tags;
}

std::string WalkerTemplate()
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", "qm_walker");
    return Bytes(creature.Write("UTC "));
}

TEST(ZonesProgram, ACloudCastOverTheHeroAndACreatureHearsItsCreationAndEachEnterOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // Rules table 96 is "qm_zones"; its cloud row is a circle of radius 4.
    ASSERT_TRUE(run.WriteCircleZoneTable(CloudRow, 4.0f));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ZonesModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/a_cloud.ncs", CloudScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.utc", WalkerTemplate()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-zone cast"));
    EXPECT_TRUE(run.WaitForLogLines("qm-zone created")) << "the cast made no area of effect";
    EXPECT_TRUE(run.WaitForLogLines("qm-zone entered by", 2)) << "the cloud heard nobody enter";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-zone created").size(), 1u);
    EXPECT_EQ(EnteredTags(run.LogLines()), (std::vector<std::string>{"player", "qm_walker"}));
}
}
