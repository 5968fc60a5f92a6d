// A creature that dies with loot in the running program leaves a body bag: the module script
// shortens the corpse time, gives a creature an item and a death pose marked to leave a decaying
// corpse, and kills it. A watcher script on the hero looks for the bag once a second; it finds
// the bag made from the campaign's body-bag template where the corpse lay, holding the item, and no sooner
// than 15 seconds after the death however short the corpse time. Each answer is printed to the
// log on the line after its name ("qm-bag NAME").

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace BodyBagProgramTestLocal
{
namespace
{
constexpr int16_t Effect = 19;
constexpr int16_t DelayEvent = 128;
constexpr int16_t Event = 106;
constexpr int16_t IsObjectValid = 206;
constexpr int16_t ApplyEffectOnObject = 597;
constexpr int16_t SetEffectInteger = 684;
constexpr int16_t SetCreaturesTimeBeforeDecay = 702;
constexpr int16_t GetTime = 705;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t DeathPoseEffect = 7;
constexpr int32_t DeathPoseDuration = 6;
// Integer 3 of the death pose: the corpse stays to decay.
constexpr int32_t DecayingCorpseInt = 3;
constexpr int32_t BagWatchEvent = 1900;
constexpr int32_t LootBaseItem = 17;
// Far below the 15 s that a corpse always lies before its bag is made.
constexpr int32_t ShortCorpseMs = 2000;
// The tag of the campaign's body-bag template.
constexpr const char* BagTag = "gen_ip_bodybag";

void Label(QmTest::ScriptAssembler& code, const char* name)
{
    code.String(std::string("qm-bag ") + name).Command(ProgramScript::PrintToLog, 1);
}

void PrintInt(QmTest::ScriptAssembler& code)
{
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
}

void ByTag(QmTest::ScriptAssembler& code, const char* tag)
{
    code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2);
}

void PrintPosition(QmTest::ScriptAssembler& code, const char* tag)
{
    ByTag(code, tag);
    code.Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
}

// DelayEvent(1.0, GetHero(), Event(BagWatchEvent), "qm_bagwatch"): arguments go on last first.
void WatchAgain(QmTest::ScriptAssembler& code)
{
    code.String("qm_bagwatch").Int(BagWatchEvent).Command(Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(DelayEvent, 4);
}

std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(ShortCorpseMs).Command(SetCreaturesTimeBeforeDecay, 1);
    ProgramScript::MakeCreatureBesideHero(code, "c_qmcorpse", "qm_corpse");
    for (const int32_t kind : {2, 3})
    {
        code.Int(kind).Float(50.0f).Int(HealthProperty);
        ByTag(code, "qm_corpse");
        code.Command(SetCreatureProperty, 4);
    }
    // CreateItemOnObject("i_qmloot", corpse, 1, "", 0), its result dropped.
    code.Int(0).String("").Int(1);
    ByTag(code, "qm_corpse");
    code.String("i_qmloot", ScriptCode::TypeResource).Command(ProgramScript::CreateItemOnObject, 5).MoveStackTop(-4);
    Label(code, "corpse-at");
    PrintPosition(code, "qm_corpse");
    // ApplyEffectOnObject(6, death pose with integer 3 = 1, corpse, 0.0, no creator).
    code.Object(1).Float(0.0f);
    ByTag(code, "qm_corpse");
    code.Int(1).Int(DecayingCorpseInt).Int(DeathPoseEffect).Command(Effect, 1).Command(SetEffectInteger, 3);
    code.Int(DeathPoseDuration).Command(ApplyEffectOnObject, 5);
    // Health 0 kills it.
    code.Int(3).Float(0.0f).Int(HealthProperty);
    ByTag(code, "qm_corpse");
    code.Command(SetCreatureProperty, 4);
    Label(code, "killed-at");
    code.Command(GetTime, 0);
    PrintInt(code);
    WatchAgain(code);
    code.Label("end").Return();
    return code.File();
}

// Runs on the hero each second until the bag is there.
std::string WatcherScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, BagWatchEvent, "end");
    ByTag(code, BagTag);
    code.Command(IsObjectValid, 1).Jump(ScriptCode::JUMP_IF_ZERO, "again");
    Label(code, "bag-at");
    PrintPosition(code, BagTag);
    Label(code, "loot");
    code.String("qm_loot");
    ByTag(code, BagTag);
    code.Command(ProgramScript::CountItemsByTag, 2);
    PrintInt(code);
    // Last, as the test waits for it.
    Label(code, "found-at");
    code.Command(GetTime, 0);
    PrintInt(code);
    code.Jump("end");
    code.Label("again");
    WatchAgain(code);
    code.Label("end").Return();
    return code.File();
}

bool WriteModule(const ProgramRun& run)
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", "qm_corpse");
    Gff32Test::Builder loot;
    loot.String(0, "Tag", "qm_loot");
    loot.Word(0, "Droppable", GFF32::TypeBYTE, 1);
    loot.Word(0, "BaseItem", GFF32::TypeINT, LootBaseItem);
    return run.WriteFixture() && run.WriteBaseItemStackSizes("qmloot", "qmlootitems", {{LootBaseItem, 1}}) &&
           run.WriteModuleFile("data/c_qmcorpse.utc", ProgramScript::TemplateFile(creature, "UTC ")) &&
           run.WriteModuleFile("data/i_qmloot.uti", ProgramScript::TemplateFile(loot, "UTI ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()) &&
           run.WriteModuleFile("data/qm_bagwatch.ncs", WatcherScript()) && run.EnableScriptLog();
}

int Seconds(const std::vector<std::string>& lines, const char* name)
{
    const std::string value = ProgramRun::LoggedValue(lines, std::string("qm-bag ") + name);
    return value.empty() ? -1 : std::stoi(value);
}
}

TEST(BodyBagProgram, ACreatureKilledWithLootLeavesABagHoldingIt)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    // The 15 s are world time: the world clock sped up waits them out in a few seconds, and the
    // script's GetTime readings still count world seconds.
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_TEST_WORLD_CLOCK=8"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-bag found-at");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // What the scripts printed, for a failure's message.
    std::string printed;
    for (const std::string& line : lines)
        printed += line.rfind("Script", 0) == 0 ? line + "\n" : "";
    const int killedAt = Seconds(lines, "killed-at");
    const int foundAt = Seconds(lines, "found-at");
    ASSERT_GE(killedAt, 0) << "the module script did not reach the kill\n" << printed;
    ASSERT_GE(foundAt, 0) << "no body bag appeared\n" << printed;
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-bag loot"), "1") << "the bag holds the corpse's item";
    const std::string corpseAt = ProgramRun::LoggedValue(lines, "qm-bag corpse-at");
    EXPECT_FALSE(corpseAt.empty());
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-bag bag-at"), corpseAt) << "the bag lies where the corpse lay";
    // Whole seconds of world time: a bag made 15 s after the death reads at least 15 later.
    EXPECT_GE(foundAt - killedAt, 15) << "the corpse lies 15 s before its bag, however short its time\n" << printed;
    // The default corpse time (60 s) would keep the bag from appearing within the guard's minute.
    EXPECT_LT(foundAt - killedAt, 40) << "the shortened corpse time holds\n" << printed;
}
}
