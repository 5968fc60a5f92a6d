// Effects a module script applies to a creature in the running program live, expire and tell the
// creature's event script: a short timed effect and a lasting one go on a creature made from a
// template when the party arrives in the entry area. When the short one runs out inside the creature's effect update, the
// creature's script hears it (event 34) and removes every effect of its creature, whose removal it
// hears too; the program goes on to a clean exit.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace
{
constexpr int16_t FxEffect = 19;
constexpr int16_t FxRemoveAllEffects = 594;
constexpr int16_t FxApplyEffectOnObject = 597;
constexpr int32_t FxAppliedEvent = 33;
constexpr int32_t FxRemovedEvent = 34;
constexpr int32_t FxTimedDuration = 2;
constexpr int32_t FxLastingDuration = 3;

void PushEffectsCreature(QmTest::ScriptAssembler& code)
{
    code.Int(0).String("qm_fx").Command(ProgramScript::GetObjectByTag, 2);
}

// FxApplyEffectOnObject(duration type, FxEffect(type), the creature, seconds, the hero as creator).
void ApplyToEffectsCreature(QmTest::ScriptAssembler& code, int32_t durationType, int32_t type, float seconds)
{
    code.Command(ProgramScript::GetHero, 0).Float(seconds);
    PushEffectsCreature(code);
    code.Int(type).Command(FxEffect, 1).Int(durationType).Command(FxApplyEffectOnObject, 5);
}

// On the party's arrival: CreateObject(creature, "c_fx", GetLocation(hero), "qm_fx", active 1), then a
// timed effect of a tenth of a second and a lasting one on it.
std::string EffectsModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_fx").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_fx", ScriptCode::TypeResource).Int(1 << 5).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    ApplyToEffectsCreature(code, FxTimedDuration, 5000, 0.1f);
    ApplyToEffectsCreature(code, FxLastingDuration, 5001, 0.0f);
    code.String("qm-fx applied both").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The creature's event script: a line for each effect applied; for each removed one a line and the
// removal of every effect left.
std::string EffectsCreatureScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, FxAppliedEvent, "removed");
    code.String("qm-fx heard applied").Command(ProgramScript::PrintToLog, 1);
    code.Label("removed");
    ProgramScript::OnEvent(code, FxRemovedEvent, "end");
    code.String("qm-fx heard removed").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Int(0);
    PushEffectsCreature(code);
    code.Command(FxRemoveAllEffects, 3);
    code.Label("end").Return();
    return code.File();
}

std::string EffectsCreatureTemplate()
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", "fx");
    creature.ResRef(0, "EventScript", "c_fx");
    const std::vector<uint8_t> bytes = creature.Write("UTC ");
    return std::string(bytes.begin(), bytes.end());
}
}

TEST(EffectsProgram, AnExpiryWhoseScriptRemovesEveryEffectEndsCleanly)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", EffectsModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_fx.ncs", EffectsCreatureScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_fx.utc", EffectsCreatureTemplate()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-fx applied both"));
    // The expiry, then the lasting effect that the script's removal took.
    EXPECT_TRUE(run.WaitForLogLines("qm-fx heard removed", 2)) << "the timed effect never ran out";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-fx heard applied").size(), 2u);
    EXPECT_EQ(run.LogLinesWith("qm-fx heard removed").size(), 2u);
}
