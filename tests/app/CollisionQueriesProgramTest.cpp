// The running program's areas answer sight from real shapes: the fixture campaign's entry area
// plants an oak with a collision sphere in its physics scene halfway between where the hero
// starts and the area's waypoint. A module script asks the line of sight from the hero to the
// waypoint behind the oak (blocked) and to a creature it makes in the open (clear). Before the
// areas' scenes answered queries, every line of sight in the program was clear.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace CollisionQueriesProgramTestLocal
{
constexpr int16_t CheckLineOfSightObject = 46;
constexpr int16_t GetArea = 223;
constexpr int16_t Location = 454;

// Logs `label`, then CheckLineOfSightObject(hero, the object of the tag) on the next line.
void LogSightTo(QmTest::ScriptAssembler& code, const char* label, const char* tag)
{
    code.String(label).Command(ProgramScript::PrintToLog, 1);
    // Arguments go on the stack last first.
    code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2);
    code.Command(ProgramScript::GetHero, 0);
    code.Command(CheckLineOfSightObject, 2);
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
}

std::string SightScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // CreateObject(creature, "c_testfoe", Location(GetArea(hero), (20, -20, 0), 0), "qm_open", 1):
    // nothing stands between the hero and it.
    code.Int(1).String("qm_open");
    code.Float(0).Vector(20.0f, -20.0f, 0.0f);
    code.Command(ProgramScript::GetHero, 0).Command(GetArea, 1);
    code.Command(Location, 3);
    code.String("c_testfoe", ScriptCode::TypeResource)
        .Int(ProgramScript::CreatureObjectMask)
        .Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    LogSightTo(code, "qm-sight open", "qm_open");
    LogSightTo(code, "qm-sight waypoint", "qm_fixture_waypoint");
    code.Label("end").Return();
    return code.File();
}
}

TEST(CollisionQueriesProgram, TheOakInTheEntryAreaBlocksTheHerosSightOfTheWaypoint)
{
    using namespace CollisionQueriesProgramTestLocal;
    ProgramRun run;
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    ASSERT_TRUE(run.WriteFixture() &&
                run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
                run.WriteModuleFile("data/testmod_events.ncs", SightScript()) && run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-sight waypoint");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-sight open"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-sight waypoint"), "0") << "the oak stands in the way";
}
