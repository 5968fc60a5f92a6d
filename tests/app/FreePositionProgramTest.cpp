// A module script in the running program moves a creature it made onto the spot where the hero
// stands, asking for a free spot: the creature is put on a free place next to the hero, not on top
// of it. Its distance from the hero after the move is printed ("qm-free moved", value on the line
// after).

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
// Path grid.
#include "tests/support/PathGridFixture.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

namespace FreePositionProgramTestLocal
{
namespace
{
constexpr int32_t CreatureTypeMask = 1 << 5;
constexpr int16_t GetPosition = 21;
using ProgramScript::SetPosition;
constexpr int16_t GetDistanceBetweenObjects = 37;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;

// Arguments go on the stack last first.
std::string FreeSpotScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) {
        code.String(std::string("qm-free ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    const auto byTag = [&](const char* tag) { code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2); };
    const auto make = [&](const char* tag) {
        code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
        code.String("c_testfoe", ScriptCode::TypeResource).Int(CreatureTypeMask).Command(ProgramScript::CreateObject, 5);
        code.MoveStackTop(-4);
    };
    // FloatToString(GetDistanceBetweenObjects(a, b), 0, 3).
    const auto printDistance = [&] {
        code.Int(3).Int(0);
        byTag("qm_free_b");
        code.Command(ProgramScript::GetHero, 0);
        code.Command(GetDistanceBetweenObjects, 2).Command(ProgramScript::FloatToString, 3);
        code.Command(ProgramScript::PrintToLog, 1);
    };

    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // The hero is given health: a creature without any counts as dead, and the dead stand in
    // nobody's way.
    for (const int32_t kind : {BaseValue, CurrentValue})
        code.Int(kind).Float(50.0f).Int(HealthProperty).Command(ProgramScript::GetHero, 0).Command(SetCreatureProperty, 4);
    make("qm_free_b");
    // SetPosition(b, GetPosition(hero), find a free spot).
    code.Int(1);
    code.Command(ProgramScript::GetHero, 0);
    code.Command(GetPosition, 1);
    byTag("qm_free_b");
    code.Command(SetPosition, 3);
    label("moved");
    printDistance();
    code.Label("end").Return();
    return code.File();
}

bool WriteModule(const ProgramRun& run)
{
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    return run.WriteFixture() && run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", FreeSpotScript()) && run.EnableScriptLog();
}

std::string Value(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-free " + name);
}
}

// Runs the program on the module and gives the distance the script printed; empty when the
// program did not start or the script did not reach its end.
std::string RunAndReadMoved(ProgramRun& run)
{
    const pid_t pid = run.Start({"-autologin=testmod"});
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return {};
    // The script prints its last value after the module started; nothing else announces it.
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-free moved");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    return Value(lines, "moved");
}

TEST(FreePositionProgram, ACreatureSentOntoTheHeroStandsOnAFreePlaceBesideIt)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    const std::string moved = RunAndReadMoved(run);
    ASSERT_FALSE(moved.empty()) << "the script did not reach its end";
    // Cells of the open ground are 0.5: the free place lies a half-cell step or two away.
    const double distance = std::atof(moved.c_str());
    EXPECT_GT(distance, 0.2) << "the creature stands on the hero";
    EXPECT_LT(distance, 1.5) << "the free place is not beside the hero";
}

// Path grid: the area names a layout whose path grid has cells of 4 units, registered when the
// area loads; the free-place search steps by half a cell of that grid, so the creature lands two
// units or more from the hero instead of the half-unit step of open ground.
TEST(FreePositionProgram, TheAreasLayoutGridSetsTheStepOfTheSearch)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    Gff32Test::Builder area;
    area.String(0, "Tag", "testarea");
    area.String(0, "Layout", "qm_grid");
    // As the fixture's own entry area, it runs the module's script, which acts on the party's arrival.
    area.ResRef(0, "ScriptResRefID", "testmod_events");
    ASSERT_TRUE(run.WriteModuleFile("data/testarea.are", ProgramScript::TemplateFile(area, "ARE ")));
    PathGridFixture::GridSpec grid = PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 4.0f, 25, 25);
    const std::vector<uint8_t> layout = PathGridFixture::WriteLayout(grid);
    ASSERT_TRUE(run.WriteModuleFile("data/qm_grid.arl", std::string(layout.begin(), layout.end())));
    const std::string moved = RunAndReadMoved(run);
    ASSERT_FALSE(moved.empty()) << "the script did not reach its end";
    const double distance = std::atof(moved.c_str());
    EXPECT_GE(distance, 1.9) << "the search stepped as on open ground: the grid is not the area's";
    EXPECT_LT(distance, 6.0);
}
}
