// A command a module script queues on a placed object in the running program runs and finishes:
// the creature or placeable, made from a template whose event script logs the command-complete
// event (36), is given a short wait when the party arrives; the game's frames run it, and its script
// hears the end. A wait still running when the game is saved comes back with the save.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

namespace
{
using ProgramScript::CommandWait;
using ProgramScript::AddCommand;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;
constexpr int32_t CommandCompleteEvent = 36;

constexpr int32_t CreatureMask = 1 << 5;
constexpr int32_t PlaceableMask = 1 << 9;

// On the party's arrival: CreateObject(type, "c_waiter", GetLocation(hero), "qm_waiter", active 1), then
// AddCommand(that object, CommandWait(0.1), front 0, static 0). Arguments go on last first; the
// made object stays on the stack below AddCommand's arguments until it is copied up for them.
std::string ModuleScript(int32_t typeMask)
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_waiter").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_waiter", ScriptCode::TypeResource).Int(typeMask).Command(ProgramScript::CreateObject, 5);
    code.Int(0).Int(0).Float(0.1f).Command(CommandWait, 1);
    code.CopyTop(-16, 4);
    code.Command(AddCommand, 4).MoveStackTop(-8);
    code.String("qm-queue wait queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The waiter's event script: one line when its command completes.
std::string WaiterScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    code.String("qm-queue wait completed").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The template of the creature ("UTC ") or placeable ("UTP ").
std::string WaiterTemplate(const char* fileType)
{
    Gff32Test::Builder waiter;
    waiter.String(0, "Tag", "waiter");
    waiter.ResRef(0, "EventScript", "c_waiter");
    const std::vector<uint8_t> bytes = waiter.Write(fileType);
    return std::string(bytes.begin(), bytes.end());
}

// On the party's arrival: SetCreatureProperty(hero, health, 50, base), the same for the current value,
// then AddCommand(hero, CommandWait(100000), front 0, static 0) and one log line. The wait outlasts
// any run of the test.
std::string HeroWaitScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    for (const int32_t kind : {BaseValue, CurrentValue})
        code.Int(kind).Float(50.0f).Int(HealthProperty).Command(ProgramScript::GetHero, 0).Command(SetCreatureProperty, 4);
    code.Int(0).Int(0).Float(100000.0f).Command(CommandWait, 1);
    code.Command(ProgramScript::GetHero, 0);
    code.Command(AddCommand, 4).MoveStackTop(-4);
    code.String("qm-queue hero waits").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// A module script that does nothing.
std::string IdleScript()
{
    QmTest::ScriptAssembler code;
    code.Return();
    return code.File();
}

struct Waiter
{
    int32_t typeMask;
    const char* templateFile;
    const char* templateType;
};

class ScriptCommandQueueProgram : public testing::TestWithParam<Waiter>
{
};

std::string SaveOf(const ProgramRun& run, const char* slot)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / slot / "savegame.das";
    return ProgramRun::PrintGff(path.string());
}
}

TEST_P(ScriptCommandQueueProgram, AWaitQueuedByAScriptRunsAndItsObjectHearsItEnd)
{
    const Waiter waiter = GetParam();
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript(waiter.typeMask)));
    ASSERT_TRUE(run.WriteModuleFile("data/c_waiter.ncs", WaiterScript()));
    ASSERT_TRUE(run.WriteModuleFile(waiter.templateFile, WaiterTemplate(waiter.templateType)));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-queue wait queued"));
    EXPECT_TRUE(run.WaitForLogLines("qm-queue wait completed")) << "the wait never finished";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-queue wait completed").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Objects, ScriptCommandQueueProgram,
                         testing::Values(Waiter{CreatureMask, "data/c_waiter.utc", "UTC "},
                                         Waiter{PlaceableMask, "data/c_waiter.utp", "UTP "}),
                         [](const testing::TestParamInfo<Waiter>& info)
                         { return info.param.typeMask == CreatureMask ? "Creature" : "Placeable"; });

// The hero's long wait is queued or running when the quit saves the game: the save holds the
// command (type 13). A load of that save, with a module script that queues nothing, brings it
// back, so the next quit's save holds it again. The fixture's hero has no health, and a dead
// creature's wait fails at its first step, so the script gives it some first.
TEST(ScriptCommandQueueSaveProgram, AWaitIsSavedAndComesBackWithTheLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", HeroWaitScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-queue hero waits"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::string first = SaveOf(run, "AutoSave_1");
    EXPECT_NE(first.find("\"16722\":13"), std::string::npos) << "the wait is saved: " << first.substr(0, 3000);

    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", IdleScript()));
    pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 2 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-queue hero waits").size(), 1u);
    const std::string second = SaveOf(run, "AutoSave_2");
    EXPECT_NE(second.find("\"16722\":13"), std::string::npos) << "the loaded hero still waits: " << second.substr(0, 3000);
}
