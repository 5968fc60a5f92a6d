// A command a module script queues on a creature in the running program runs and finishes: the
// creature, made from a template whose event script logs the command-complete event (36), is
// given a short wait on module start; the game's frames run it, and its script hears the end.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace
{
constexpr int16_t CommandWait = 578;
constexpr int16_t AddCommand = 533;
constexpr int32_t CommandCompleteEvent = 36;

// On module start: CreateObject(creature, "c_waiter", GetLocation(hero), "qm_waiter", active 1),
// then AddCommand(that creature, CommandWait(0.1), front 0, static 0). Arguments go on last first.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Int(1).String("qm_waiter").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_waiter", ScriptCode::TypeResource).Int(1 << 5).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    code.Int(0).Int(0).Float(0.1f).Command(CommandWait, 1);
    code.Int(0).String("qm_waiter").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(AddCommand, 4).MoveStackTop(-4);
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

std::string WaiterTemplate()
{
    Gff32Test::Builder waiter;
    waiter.String(0, "Tag", "waiter");
    waiter.ResRef(0, "EventScript", "c_waiter");
    const std::vector<uint8_t> bytes = waiter.Write("UTC ");
    return std::string(bytes.begin(), bytes.end());
}
}

TEST(ScriptCommandQueueProgram, AWaitQueuedByAScriptRunsAndItsCreatureHearsItEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_waiter.ncs", WaiterScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_waiter.utc", WaiterTemplate()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-queue wait queued"));
    EXPECT_TRUE(run.WaitForLogLines("qm-queue wait completed")) << "the wait never finished";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-queue wait completed").size(), 1u);
}
