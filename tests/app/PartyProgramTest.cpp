// The player's party in the running program, as module scripts read it: when the party arrives the
// hero leads and is the player's creature; the script makes a creature, adds it to the party and
// takes the hero out of the active party, which hands the player's control to the member that
// remains; the hero stays the hero and the leader. Each
// value is printed on the line after its name ("qm-party NAME"). (Module scripts have no token
// commands; the party's token paths are read in the world's party tests.)

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

namespace PartyProgramTestLocal
{
constexpr int16_t AddToParty = 396;
constexpr int16_t GetControlled = 168;
constexpr int16_t GetPartyLeader = 624;
constexpr int16_t RemoveFromParty = 397;
constexpr int16_t GetPartySize = 398;

// Arguments go on the stack last first.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    const auto byTag = [&](const char* tag) { code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2); };
    const auto print = [&](const char* name, const std::function<void()>& object) {
        code.String(std::string("qm-party ") + name).Command(ProgramScript::PrintToLog, 1);
        object();
        code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    };
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    print("hero", [&] { code.Command(ProgramScript::GetHero, 0); });
    print("leader", [&] { code.Command(GetPartyLeader, 0); });
    print("controlled", [&] { code.Command(GetControlled, 0); });
    // CreateObject(creature, "c_testfriend", GetLocation(hero), "qm_friend", active), its result dropped.
    code.Int(1).String("qm_friend").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_testfriend", ScriptCode::TypeResource)
        .Int(ProgramScript::CreatureObjectMask)
        .Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    // AddToParty(friend, hero), then RemoveFromParty(hero).
    code.Command(ProgramScript::GetHero, 0);
    byTag("qm_friend");
    code.Command(AddToParty, 2);
    code.String("qm-party size").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetHero, 0).Command(GetPartySize, 1).Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetHero, 0).Command(RemoveFromParty, 1);
    print("friend", [&] { byTag("qm_friend"); });
    print("hero-after", [&] { code.Command(ProgramScript::GetHero, 0); });
    print("leader-after", [&] { code.Command(GetPartyLeader, 0); });
    print("controlled-after", [&] { code.Command(GetControlled, 0); });
    code.Label("end").Return();
    return code.File();
}

bool WriteModule(const ProgramRun& run)
{
    Gff32Test::Builder friendTemplate;
    friendTemplate.String(0, "Tag", "testfriend");
    return run.WriteFixture() &&
           run.WriteModuleFile("data/c_testfriend.utc", ProgramScript::TemplateFile(friendTemplate, "UTC ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()) && run.EnableScriptLog();
}

TEST(PartyProgram, TheHeroLeadsAndLeavingHandsTheControlToTheNextMember)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-party controlled-after");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const auto value = [&](const std::string& name) { return ProgramRun::LoggedValue(lines, "qm-party " + name); };

    const std::string hero = value("hero");
    ASSERT_FALSE(hero.empty()) << "the script did not run";
    EXPECT_NE(hero, "ffffffff") << "the hero joined the party";
    EXPECT_EQ(value("leader"), hero) << "the first to join leads";
    EXPECT_EQ(value("controlled"), hero) << "and is selected";
    const std::string made = value("friend");
    ASSERT_FALSE(made.empty()) << "the script did not reach its end";
    EXPECT_NE(made, hero);
    EXPECT_EQ(value("size"), "2");
    EXPECT_EQ(value("hero-after"), hero) << "the hero stays in the pool";
    EXPECT_EQ(value("leader-after"), hero);
    EXPECT_EQ(value("controlled-after"), made) << "the member that remains took the player's control";
}
}
