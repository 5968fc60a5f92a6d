// The running program's entry area restores its layout's stored physics state: the fixture
// campaign's "testarea_layout.bin" holds one static box west of where the hero starts, saved by
// the physics scene. A module script asks the line of sight from the hero to a creature it makes
// behind the box (blocked) and to one in the open (clear). Before the state loaded, nothing stood
// west of the hero.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace PhysicsStateProgramTestLocal
{
constexpr int16_t CheckLineOfSightObject = 46;
constexpr int16_t GetArea = 223;
constexpr int16_t Location = 454;

// CreateObject(creature, "c_testfoe", Location(GetArea(hero), the point, 0), tag, 1).
void MakeFoe(QmTest::ScriptAssembler& code, const char* tag, float x, float y)
{
    code.Int(1).String(tag);
    code.Float(0).Vector(x, y, 0.0f);
    code.Command(ProgramScript::GetHero, 0).Command(GetArea, 1);
    code.Command(Location, 3);
    code.String("c_testfoe", ScriptCode::TypeResource)
        .Int(ProgramScript::CreatureObjectMask)
        .Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
}

// Logs `label`, then CheckLineOfSightObject(hero, the object of the tag) on the next line.
void LogSightTo(QmTest::ScriptAssembler& code, const char* label, const char* tag)
{
    code.String(label).Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2);
    code.Command(ProgramScript::GetHero, 0);
    code.Command(CheckLineOfSightObject, 2);
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
}

std::string SightScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    MakeFoe(code, "qm_open", 1.0f, -20.0f);
    MakeFoe(code, "qm_boxed", -19.0f, 2.0f);
    LogSightTo(code, "qm-state open", "qm_open");
    LogSightTo(code, "qm-state boxed", "qm_boxed");
    code.Label("end").Return();
    return code.File();
}

}

TEST(PhysicsStateProgram, TheLayoutsStoredBoxBlocksTheHerosSightWest)
{
    using namespace PhysicsStateProgramTestLocal;
    ProgramRun run;
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    ASSERT_TRUE(run.WriteFixture() &&
                run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
                run.WriteModuleFile("data/testmod_events.ncs", SightScript()) && run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-state boxed");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-state open"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-state boxed"), "0") << "the stored box stands in the way";
}
