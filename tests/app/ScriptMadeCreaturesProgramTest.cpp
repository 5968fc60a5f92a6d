// Creatures a module script makes in the running program are real world objects: two made from a
// creature template beside the hero, put in two groups, become hostile to each other when the
// script sets the groups' hostility (and not before), and one of them gets a body bag made from
// the body-bag template, which the script then finds. Each answer is printed to the log on the
// line after its name ("qm-made NAME").

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace
{
constexpr int32_t CreatureTypeMask = 1 << 5;

// Arguments go on the stack last first.
std::string MadeCreaturesScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) { code.String(std::string("qm-made ") + name).Command(ProgramScript::PrintToLog, 1); };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    const auto byTag = [&](const char* tag) { code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2); };
    // CreateObject(creature, "c_testfoe", GetLocation(hero), tag, active), its result dropped.
    const auto make = [&](const char* tag) {
        code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
        code.String("c_testfoe", ScriptCode::TypeResource).Int(CreatureTypeMask).Command(ProgramScript::CreateObject, 5);
        code.MoveStackTop(-4);
    };
    const auto isHostile = [&] {
        byTag("qm_foe_b");
        byTag("qm_foe_a");
        code.Command(ProgramScript::IsHostile, 2);
    };

    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    make("qm_foe_a");
    make("qm_foe_b");
    // The template puts both in group 4; the second moves to group 5.
    code.Int(5);
    byTag("qm_foe_b");
    code.Command(ProgramScript::SetGroupId, 2);
    label("hostile-before");
    isHostile();
    printInt();
    code.Int(1).Int(5).Int(4).Command(ProgramScript::SetGroupHostility, 3);
    label("hostile-after");
    isHostile();
    printInt();
    // SpawnBodyBag(foe a, forced), then GetCreatureBodyBag(foe a).
    code.Int(1);
    byTag("qm_foe_a");
    code.Command(ProgramScript::SpawnBodyBag, 2);
    label("body-bag");
    byTag("qm_foe_a");
    code.Command(ProgramScript::GetCreatureBodyBag, 1).Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteModule(const ProgramRun& run)
{
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    foe.Word(0, "GroupId", GFF32::TypeDWORD, 4);
    Gff32Test::Builder bag;
    bag.String(0, "Tag", "body_bag");
    return run.WriteFixture() && run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
           run.WriteModuleFile("data/gen_ip_bodybag.utp", ProgramScript::TemplateFile(bag, "UTP ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", MadeCreaturesScript()) && run.EnableScriptLog();
}

std::string Value(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-made " + name);
}
}

TEST(ScriptMadeCreaturesProgram, MadeCreaturesOfHostileGroupsAreHostileAndABodyBagIsFound)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The script prints its last value after the module started; nothing else announces it.
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-made body-bag");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_EQ(Value(lines, "hostile-before"), "0");
    EXPECT_EQ(Value(lines, "hostile-after"), "1") << "groups 4 and 5 were set hostile";
    const std::string bag = Value(lines, "body-bag");
    ASSERT_FALSE(bag.empty()) << "the script did not reach its end";
    EXPECT_NE(bag, "-1");
    EXPECT_NE(bag, "ffffffff") << "the body bag is a real object";
}
