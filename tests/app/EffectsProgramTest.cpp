// Effects a module script applies to a creature in the running program live, expire and tell the
// creature's event script: a short timed effect and a lasting one go on a creature made from a
// template on module start. When the short one runs out inside the creature's effect update, the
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
constexpr int16_t Effect = 19;
constexpr int16_t RemoveAllEffects = 594;
constexpr int16_t ApplyEffectOnObject = 597;
constexpr int32_t EffectAppliedEvent = 33;
constexpr int32_t EffectRemovedEvent = 34;
constexpr int32_t TimedDuration = 2;
constexpr int32_t LastingDuration = 3;

void PushCreature(QmTest::ScriptAssembler& code)
{
    code.Int(0).String("qm_fx").Command(ProgramScript::GetObjectByTag, 2);
}

// ApplyEffectOnObject(duration type, Effect(type), the creature, seconds, the hero as creator).
void ApplyTo(QmTest::ScriptAssembler& code, int32_t durationType, int32_t type, float seconds)
{
    code.Command(ProgramScript::GetHero, 0).Float(seconds);
    PushCreature(code);
    code.Int(type).Command(Effect, 1).Int(durationType).Command(ApplyEffectOnObject, 5);
}

// On module start: CreateObject(creature, "c_fx", GetLocation(hero), "qm_fx", active 1), then a
// timed effect of a tenth of a second and a lasting one on it.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Int(1).String("qm_fx").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_fx", ScriptCode::TypeResource).Int(1 << 5).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    ApplyTo(code, TimedDuration, 5000, 0.1f);
    ApplyTo(code, LastingDuration, 5001, 0.0f);
    code.String("qm-fx applied both").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The creature's event script: a line for each effect applied; for each removed one a line and the
// removal of every effect left.
std::string CreatureScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, EffectAppliedEvent, "removed");
    code.String("qm-fx heard applied").Command(ProgramScript::PrintToLog, 1);
    code.Label("removed");
    ProgramScript::OnEvent(code, EffectRemovedEvent, "end");
    code.String("qm-fx heard removed").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Int(0);
    PushCreature(code);
    code.Command(RemoveAllEffects, 3);
    code.Label("end").Return();
    return code.File();
}

std::string CreatureTemplate()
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
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_fx.ncs", CreatureScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_fx.utc", CreatureTemplate()));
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
