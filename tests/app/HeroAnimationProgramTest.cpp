// The hero's animation bank in the running program: the hero of the test campaign loads the bank
// its appearance names, a module script has it play the bow (a one-shot of the bank) and then walk
// to (6, 1). Half a second in, the bow still plays (its command lasts the bow's length, which comes
// from the bank: without it the command would end at once); once the queue is empty the hero's
// position is logged, where the walk ended. The hero's type names its transition table, by which
// the bow sets out its way back to the idle.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace HeroAnimationProgramTestLocal
{
namespace
{
using ProgramScript::AddCommand;
using ProgramScript::GetHero;
using ProgramScript::PrintToLog;
constexpr int16_t Event = 106;
constexpr int16_t DelayEvent = 128;
constexpr int16_t SetLocationPosition = 460;
constexpr int16_t GetCurrentCommand = 539;
constexpr int16_t GetCommandType = 541;
constexpr int16_t CommandMoveToLocation = 559;
constexpr int16_t CommandPlayAnimation = 569;
constexpr int32_t PlayingEvent = 1001;
constexpr int32_t WalkWatchEvent = 1002;
// The fixture's bow: rules row 2, 1.5 s long in the hero's bank.
constexpr int32_t Bow = 2;
// A command's type while it plays an animation.
constexpr int32_t PlayAnimationType = 14;

// DelayEvent(seconds, GetHero(), Event(type), "qm_heroanim"): arguments go on last first.
void Later(QmTest::ScriptAssembler& code, int32_t type, float seconds)
{
    code.String("qm_heroanim").Int(type).Command(Event, 1);
    code.Command(GetHero, 0).Float(seconds).Command(DelayEvent, 4);
}

void PushCurrentCommandType(QmTest::ScriptAssembler& code)
{
    code.Command(GetHero, 0).Command(GetCurrentCommand, 1).Command(GetCommandType, 1);
}

std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // The fixture's hero has no health and counts as dead; the dead neither bow nor walk.
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(50.0f).Int(ProgramScript::HealthProperty).Command(GetHero, 0).Command(
            ProgramScript::SetCreatureProperty, 4);
    // AddCommand(hero, CommandPlayAnimation(bow), 0, 0), then the walk to (6, 1), running.
    code.Int(0).Int(0).Int(Bow).Command(CommandPlayAnimation, 1);
    code.Command(GetHero, 0).Command(AddCommand, 4).MoveStackTop(-4);
    code.Int(0).Int(0).Int(1).Vector(6.0f, 1.0f, 0.0f);
    code.Command(GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.Command(SetLocationPosition, 2).Command(CommandMoveToLocation, 2);
    code.Command(GetHero, 0).Command(AddCommand, 4).MoveStackTop(-4);
    code.String("qm-anim queued").Command(PrintToLog, 1);
    Later(code, PlayingEvent, 0.5f);
    code.Label("end").Return();
    return code.File();
}

// Half a second in: the type of the hero's command. Then, every half second, until the hero has
// no command left: its position.
std::string WatchScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, PlayingEvent, "watch");
    code.String("qm-anim playing").Command(PrintToLog, 1);
    PushCurrentCommandType(code);
    code.Command(ProgramScript::IntToString, 1).Command(PrintToLog, 1);
    Later(code, WalkWatchEvent, 0.5f);
    code.Jump(ScriptCode::JUMP, "end");
    code.Label("watch");
    ProgramScript::OnEvent(code, WalkWatchEvent, "end");
    PushCurrentCommandType(code);
    code.Int(0).Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "again");
    code.Command(GetHero, 0).Command(ProgramScript::GetCommandQueueSize, 1);
    code.Int(0).Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "again");
    code.String("qm-anim walked").Command(PrintToLog, 1);
    code.Command(GetHero, 0).Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(PrintToLog, 1);
    code.Jump(ScriptCode::JUMP, "end");
    code.Label("again");
    Later(code, WalkWatchEvent, 0.5f);
    code.Label("end").Return();
    return code.File();
}

// The script's line after the label (the AI manager writes lines of its own in between).
std::string ScriptLineAfter(const std::vector<std::string>& lines, const std::string& label)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].size() < label.size() || lines[i].compare(lines[i].size() - label.size(), label.size(), label) != 0)
            continue;
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j].rfind("Script\t", 0) == 0)
                return lines[j].substr(7);
    }
    return {};
}

std::vector<float> NumbersOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<float> numbers;
    for (std::string word; in >> word;)
    {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (end && *end == '\0' && end != word.c_str())
            numbers.push_back(value);
    }
    return numbers;
}
}

TEST(HeroAnimationProgram, TheHeroBowsForTheLengthItsBankGivesThenWalksToItsPoint)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_heroanim.ncs", WatchScript()));
    ASSERT_TRUE(run.EnableLogTypes({"Script", "Animation"}));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-anim walked");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "the run ended by a signal or with a sanitizer report";

    EXPECT_EQ(ScriptLineAfter(lines, "qm-anim playing"), std::to_string(PlayAnimationType))
        << "the bow's command ended before its animation could have";
    const std::vector<float> where = NumbersOf(ScriptLineAfter(lines, "qm-anim walked"));
    ASSERT_GE(where.size(), 3u) << "the walk never ended";
    EXPECT_LT(std::hypot(where[where.size() - 3] - 6.0f, where[where.size() - 2] - 1.0f), 0.1f);
    // The hero's type names its transitions: the bow sets out its way back to the idle.
    EXPECT_EQ(run.LogLinesWith("Animation: the transition table \"qm_hero_moves.gff\" holds 2 transitions").size(), 1u);
    EXPECT_FALSE(run.LogLinesWith("Animation: \"qm_bow\" turns back to \"qm_idle\" 0.40 s before its end").empty());
}
}
