// The loading mode in the running program on the fixture campaign: a new game and the resumed
// save of it each run their load between "Loading - Start" and "Loading - End" and then finish
// into the game; a module whose entry area list cannot be loaded fails with code 18 and ends on
// the start menu, which clears "FirstRun"; a start cutscene given on the command line places the
// party on its stage's area and takes the game from the loading mode straight into the cutscene
// mode; an area-list swap reports the explore camera's use as it starts; the hero jumping to an
// object in another area of its list is carried there by an area transition. Each run ends on
// SIGTERM with status 0.

#include "ProgramRun.h"
#include "ProgramScripts.h"
#include "tests/support/Gff32TestFiles.h"
#include "tools/fixtures/CutsceneFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace LoadingModeProgramTestLocal
{
namespace fs = std::filesystem;

// The position of the first log line containing `text` at or after `from`; npos when none.
size_t FindLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
    {
        if (lines[i].find(text) != std::string::npos)
            return i;
    }
    return std::string::npos;
}

// Runs until the load of `kind` has finished, quits, and checks that its log lines came in order.
void RunLoad(ProgramRun& run, const std::vector<std::string>& arguments, int kind, size_t nth)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    const std::string finished = "Loading: work of kind " + std::to_string(kind) + " finished";
    EXPECT_TRUE(run.WaitForLogLines(finished, nth)) << finished;
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    size_t at = 0;
    for (size_t i = 1; i < nth; ++i)
        at = FindLine(lines, finished, at) + 1;
    const size_t start = FindLine(lines, "Loading - Start", at);
    const size_t end = FindLine(lines, "Loading - End", start);
    const size_t done = FindLine(lines, finished, end);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos) << "the load ends after it started";
    EXPECT_NE(done, std::string::npos) << "the finishing steps come after the load";
    EXPECT_EQ(FindLine(lines, "failed with error", at), std::string::npos);
}

constexpr int16_t Event = 106;
constexpr int16_t DelayEvent = 128;
constexpr int16_t DoAreaTransition = 745;
constexpr int32_t MoveEvent = 1901;

// On the module's start the hero is sent an event `seconds` later, once the game runs.
std::string ModuleScript(float seconds = 1.0f)
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    // DelayEvent(seconds, GetHero(), Event(MoveEvent), "qm_move"): arguments go on last first.
    code.String("qm_move").Int(MoveEvent).Command(Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(seconds).Command(DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

// The hero's event: DoAreaTransition(area, no entry point), its result dropped.
std::string MoveScript(const char* area)
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, MoveEvent, "end");
    code.String("").String(area).Command(DoAreaTransition, 2).MoveStackTop(-4);
    code.Label("end").Return();
    return code.File();
}

constexpr int16_t GetArea = 223;
constexpr int32_t CutsceneMode = 5;

// Every game-mode change is logged; on the change to the cutscene mode, the mode left and the tag
// of the area the hero stands in.
std::string ModeScript()
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    OnEvent(code, GameModeChangeEvent, "end");
    LogEventInteger(code, "qm-start mode", 0);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2).Int(CutsceneMode);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    LogEventInteger(code, "qm-start cutscene from", 1);
    code.String("qm-start hero's area").Command(PrintToLog, 1);
    code.Command(GetHero, 0).Command(GetArea, 1).Command(GetTag, 1).Command(PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string StartCutscene()
{
    Fixtures::CutsceneFileSpec spec;
    spec.duration = 1.0f;
    spec.areaName = "testarea2";
    const std::vector<uint8_t> bytes = Fixtures::WriteCutsceneFile(spec);
    return std::string(bytes.begin(), bytes.end());
}


constexpr int16_t Location = 454;
using ProgramScript::AddCommand;
using ProgramScript::CommandWait;
constexpr int16_t CommandJumpToObject = 580;
constexpr int16_t CommandJumpToLocation = 581;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;

// On the party's arrival the hero and a creature made beside it ("c_mark") are given health (the
// fixture's creatures have none, and the dead do not jump); the creature jumps to (2, 2) in the other
// area of the list, testarea2; the hero waits half a second, then jumps to the creature.
// Arguments go on last first; the made creature stays on the stack until the end, copied up where
// a call needs it, and each AddCommand's answer is dropped at once so that the copies find it.
std::string JumpScript()
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    OnEvent(code, PartyArrivesEvent, "end");
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(50.0f).Int(HealthProperty).Command(GetHero, 0).Command(SetCreatureProperty, 4);
    MakeCreatureBesideHero(code, "c_mark", "qm_mark");
    code.Int(0).String("qm_mark").Command(GetObjectByTag, 2);
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    // AddCommand(mark, CommandJumpToLocation(Location(GetObjectByTag("testarea2"), Vector(2, 2, 0), 0.0)), 0, 0)
    code.Int(0).Int(0);
    code.Float(0.0f).Float(0.0f).Float(2.0f).Float(2.0f).Command(Vector, 3);
    code.Int(0).String("testarea2").Command(GetObjectByTag, 2);
    code.Command(Location, 3).Command(CommandJumpToLocation, 1);
    code.CopyTop(-16, 4).Command(AddCommand, 4).MoveStackTop(-4);
    // AddCommand(GetHero(), CommandWait(0.5), 0, 0), then AddCommand(GetHero(), CommandJumpToObject(mark), 0, 0)
    code.Int(0).Int(0).Float(0.5f).Command(CommandWait, 1).Command(GetHero, 0).Command(AddCommand, 4);
    code.MoveStackTop(-4);
    code.Int(0).Int(0).CopyTop(-12, 4).Command(CommandJumpToObject, 1);
    code.Command(GetHero, 0).Command(AddCommand, 4).MoveStackTop(-8);
    code.String("qm-jump queued").Command(PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string MarkTemplate()
{
    Gff32Test::Builder mark;
    mark.String(0, "Tag", "qm_mark");
    return ProgramScript::TemplateFile(mark, "UTC ");
}
}

using namespace LoadingModeProgramTestLocal;

TEST(LoadingModeProgram, AStartCutsceneStagesTheNewGameAndFollowsTheLoadAtOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_start.cut", StartCutscene()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModeScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod", "-runcutscene=qm_start"});
    ASSERT_GT(pid, 0);
    // The module hears of the change once the world runs again.
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-start hero's area");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-start cutscene from"), "9") << "the explore mode came first";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-start hero's area"), "testarea2") << "the stage's area is the entry";
    EXPECT_TRUE(run.LogLinesWith("cannot be loaded").empty());
    EXPECT_EQ(FindLine(lines, "failed with error"), std::string::npos);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}

TEST(LoadingModeProgram, ANewGameAndTheResumedSaveEachLoadAndFinishIntoTheGame)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    RunLoad(run, {"-autologin=testmod"}, 8, 1);
    EXPECT_EQ(run.LogLinesWith("Saving - End").size(), 1u) << "the quit saved the game";
    // The load is covered by the area loading screen, made as its own class with its own movie.
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("movie loaded") != std::string::npos && line.find("load_town") != std::string::npos;
    }));
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ASSERT_TRUE(fs::exists(saves / "AutoSave_1" / "savegame.das"));

    RunLoad(run, {"-autoload"}, 2, 1);
    EXPECT_EQ(run.LogLinesWith("Saving - End").size(), 2u);
}

TEST(LoadingModeProgram, AMoveInsideTheListIsATransitionAndAMoveToTheOtherListASwap)
{
    const struct
    {
        const char* area;
        int kind;
        const char* start;
        const char* end;
    } cases[] = {
        {"testarea2", 5, "Area Transition - Start", "Area Transition - End"},
        {"otherarea", 4, "Area List Swap - Start", "Area List Swap - End"},
    };
    for (const auto& c : cases)
    {
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
        ASSERT_TRUE(run.WriteModuleFile("data/qm_move.ncs", MoveScript(c.area)));
        const pid_t pid = run.Start({"-autologin=testmod"});
        ASSERT_GT(pid, 0);
        const std::string finished = "Loading: work of kind " + std::to_string(c.kind) + " finished";
        EXPECT_TRUE(run.WaitForLogLines(finished)) << c.area;
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
        const std::vector<std::string> lines = run.LogLines();
        const size_t loaded = FindLine(lines, "Loading: work of kind 8 finished");
        const size_t start = FindLine(lines, c.start, loaded);
        const size_t end = FindLine(lines, c.end, start);
        EXPECT_NE(loaded, std::string::npos) << c.area;
        EXPECT_NE(start, std::string::npos) << c.area << ": the move starts after the new game";
        EXPECT_NE(end, std::string::npos) << c.area;
        EXPECT_NE(FindLine(lines, finished, end), std::string::npos) << c.area;
        EXPECT_EQ(FindLine(lines, "failed with error"), std::string::npos) << c.area;
        if (::testing::Test::HasFailure())
        {
            for (const std::string& line : lines)
                std::printf("%s\n", line.c_str());
        }
    }
}

// The explore camera samples its zoom once a second of play; the swap sends the average zoom and
// the share of time zoomed out to the telemetry (the log, while no service takes it) as it starts.
TEST(LoadingModeProgram, AnAreaListSwapReportsTheCamerasUseAsItStarts)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // Long enough in the explore mode for the camera's samples.
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript(3.0f)));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_move.ncs", MoveScript("otherarea")));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 4 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    const size_t start = FindLine(lines, "Area List Swap - Start");
    const size_t zoom = FindLine(lines, "Telemetry GAME/GCMD: ", start);
    const size_t zoomedOut = FindLine(lines, "Telemetry GAME/GCTP: ", start);
    const size_t end = FindLine(lines, "Area List Swap - End", start);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(zoom, std::string::npos) << "the average zoom";
    ASSERT_NE(zoomedOut, std::string::npos) << "the share zoomed out";
    EXPECT_LT(zoom, zoomedOut);
    EXPECT_LT(zoomedOut, end);
    // The camera starts fully zoomed in and nobody touches it.
    EXPECT_NE(lines[zoom].find("GCMD: 1.0000"), std::string::npos) << lines[zoom];
    EXPECT_NE(lines[zoomedOut].find("GCTP: 0.0"), std::string::npos) << lines[zoomedOut];
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    }
}

TEST(LoadingModeProgram, AModuleWhoseAreaListCannotLoadEndsOnTheStartMenu)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // The entry area list's file is gone: the list names no area.
    fs::remove(run.ProgramFolder() + "/modules/testmod/data/testlist.lst");
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 failed with error 18"));
    // The start menu clears the first-run flag when it is entered.
    EXPECT_TRUE(ProgramRun::WaitForFileText(run.WritableFolder() + "/Settings/Quellmoor.ini", "FirstRun=0\r\n"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(run.LogLinesWith("Loading - End").empty());
    EXPECT_TRUE(run.LogLinesWith("Loading: work of kind 8 finished").empty());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
    }
}

TEST(LoadingModeProgram, TheHeroJumpingToAnObjectInAnotherAreaOfItsListIsCarriedThereByATransition)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", JumpScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_mark.utc", MarkTemplate()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 5 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    const size_t queued = FindLine(lines, "qm-jump queued");
    const size_t start = FindLine(lines, "Area Transition - Start", queued);
    EXPECT_NE(queued, std::string::npos);
    EXPECT_NE(start, std::string::npos) << "the jump starts a transition";
    EXPECT_NE(FindLine(lines, "Area Transition - End", start), std::string::npos);
    EXPECT_NE(FindLine(lines, "Telemetry GAME/MARA: testarea2", start), std::string::npos) << "it lands in testarea2";
    EXPECT_EQ(FindLine(lines, "failed with error"), std::string::npos);
    EXPECT_EQ(FindLine(lines, "cannot jump"), std::string::npos);
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    }
}
