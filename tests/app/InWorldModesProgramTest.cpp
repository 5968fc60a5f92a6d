// The combat and dead modes in the running program: the fixture module's event script asks, on
// each game-mode change, for the next of them: combat once the load has ended in the explore mode,
// explore again once combat runs, then the dead mode. Each change reaches the script as event 60
// with the mode entered and the one left, so the script's log shows the program passing through
// the modes the controller made; the program then leaves cleanly from the death screen.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace InWorldModesProgramTestLocal
{
constexpr int16_t SetGameMode = 530;
constexpr int32_t Explore = 0;
constexpr int32_t Combat = 1;
constexpr int32_t Dead = 2;
constexpr int32_t Loading = 9;

// Pushes whether the current event's integer `index` equals `value`.
void EventIntegerIs(QmTest::ScriptAssembler& code, int32_t index, int32_t value)
{
    code.Int(index).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2);
    code.Int(value).Binary(ScriptCode::EQUAL);
}

// When the change entered `entered` from `left`, asks for `next`, then ends.
void AskNext(QmTest::ScriptAssembler& code, int32_t entered, int32_t left, int32_t next, const std::string& skip)
{
    EventIntegerIs(code, 0, entered);
    code.Jump(ScriptCode::JUMP_IF_ZERO, skip);
    EventIntegerIs(code, 1, left);
    code.Jump(ScriptCode::JUMP_IF_ZERO, skip);
    code.Int(next).Command(SetGameMode, 1);
    code.Jump("end");
    code.Label(skip);
}

std::string ModesScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-modes entered", 0);
    ProgramScript::LogEventInteger(code, "qm-modes left", 1);
    AskNext(code, Explore, Loading, Combat, "not-loaded");
    AskNext(code, Combat, Explore, Explore, "not-combat");
    AskNext(code, Explore, Combat, Dead, "not-back");
    code.Label("end").Return();
    return code.File();
}

TEST(InWorldModesProgram, AModuleScriptTakesTheGameIntoCombatOutAgainAndToTheDeathScreen)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModesScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-modes left", 4)) << "the modes did not follow one another";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValues(lines, "qm-modes entered"), (std::vector<std::string>{"0", "1", "0", "2"}));
    EXPECT_EQ(ProgramRun::LoggedValues(lines, "qm-modes left"), (std::vector<std::string>{"9", "0", "1", "0"}));
}
}
