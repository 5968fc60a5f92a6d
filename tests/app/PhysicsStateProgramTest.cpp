// The running program's entry area restores its layout's stored physics state: the fixture
// campaign's "testarea_layout.bin" holds one static box west of where the hero starts, saved by
// the physics scene. A module script asks the line of sight from the hero to a creature it makes
// behind the box (blocked), to one in the open (clear) and to one east of the hero, behind the box
// of the state the layout file itself stores (clear: the ".bin" loads after it and replaces it).
// Without the ".bin" the layout's own state stands and the west lies open. A resumed save loads
// the state again: the same answers.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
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

void LogSights(QmTest::ScriptAssembler& code)
{
    LogSightTo(code, "qm-state open", "qm_open");
    LogSightTo(code, "qm-state east", "qm_east");
    LogSightTo(code, "qm-state boxed", "qm_boxed");
}

std::string SightScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    MakeFoe(code, "qm_open", 1.0f, -20.0f);
    MakeFoe(code, "qm_east", 21.0f, 2.0f);
    MakeFoe(code, "qm_boxed", -19.0f, 2.0f);
    LogSights(code);
    code.Label("end").Return();
    return code.File();
}

// A resumed save sends no party arrival: the answers come when the game enters the explore mode
// (a game-mode change whose new mode, event integer 0, is 0).
std::string ResumedSightScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.String("qm-state resumed").Command(ProgramScript::PrintToLog, 1);
    LogSights(code);
    code.Label("end").Return();
    return code.File();
}

bool WriteSightModule(const ProgramRun& run)
{
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    return run.WriteFixture() &&
           run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", SightScript()) && run.EnableScriptLog();
}

// Runs until the log holds `count` answers for the boxed creature, then quits (which saves the game).
std::vector<std::string> RunUntilLogged(ProgramRun& run, const std::vector<std::string>& arguments, size_t count)
{
    const pid_t pid = run.Start(arguments);
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return {};
    const std::vector<std::string> lines = run.WaitForLoggedValues("qm-state boxed", count);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    return lines;
}

}

TEST(PhysicsStateProgram, TheLayoutsStoredBoxBlocksTheHerosSightWestAndAResumedSaveKeepsIt)
{
    using namespace PhysicsStateProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(WriteSightModule(run));
    const std::vector<std::string> first = RunUntilLogged(run, {"-autologin=testmod"}, 1);
    EXPECT_EQ(ProgramRun::LoggedValue(first, "qm-state open"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(first, "qm-state boxed"), "0") << "the stored box stands in the way";
    EXPECT_EQ(ProgramRun::LoggedValue(first, "qm-state east"), "1") << "the \".bin\" replaced the layout's state";

    // The quit saved the game with the three creatures; the resumed area loads its state again.
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ResumedSightScript()));
    const std::vector<std::string> resumed = RunUntilLogged(run, {"-autoload"}, 2);
    // Leaving the loading mode may enter the explore mode more than once: the first answers count.
    ASSERT_GE(run.LogLinesWith("qm-state resumed").size(), 1u);
    const std::vector<std::string> open = ProgramRun::LoggedValues(resumed, "qm-state open");
    const std::vector<std::string> boxed = ProgramRun::LoggedValues(resumed, "qm-state boxed");
    const std::vector<std::string> east = ProgramRun::LoggedValues(resumed, "qm-state east");
    ASSERT_EQ(boxed.size(), 2u);
    ASSERT_EQ(open.size(), 2u);
    ASSERT_EQ(east.size(), 2u);
    EXPECT_EQ(open[1], "1");
    EXPECT_EQ(boxed[1], "0") << "the resumed area has its stored box";
    EXPECT_EQ(east[1], "1");
}

TEST(PhysicsStateProgram, WithoutTheBinTheLayoutsOwnStoredStateStands)
{
    using namespace PhysicsStateProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(WriteSightModule(run));
    ASSERT_TRUE(std::filesystem::remove(run.ProgramFolder() + "/modules/testmod/data/testarea_layout.bin"));
    const std::vector<std::string> lines = RunUntilLogged(run, {"-autologin=testmod"}, 1);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-state open"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-state east"), "0") << "the layout's own box stands in the way";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-state boxed"), "1") << "nothing stands west without the \".bin\"";
}
