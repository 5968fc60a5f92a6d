// Creatures a module script makes walk in the running program: each is put at its start, given
// health and a move running; the game's frames walk them. One walks from (1, 1) to (6, 1) in the
// open and prints where it stands when its move ends ("qm-walk done", the position on the next
// line); the other walks from (1, -6) toward (6, -6) across the fixture's stored wall (its face at
// x = 3.25; the path grid is open there, so only the physics holds it), and two seconds of game
// time after the first arrives the module script prints where the second stands ("qm-walk held").

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace WalkingProgramTestLocal
{
namespace
{
constexpr int16_t GetPosition = 21;
using ProgramScript::SetPosition;
constexpr int16_t VectorToString = 55;
constexpr int16_t SetLocationPosition = 460;
using ProgramScript::AddCommand;
constexpr int16_t CommandMoveToLocation = 559;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;
constexpr int32_t CommandCompleteEvent = 36;
constexpr int32_t CreatureMask = 1 << 5;

constexpr int32_t HeldLaterEvent = 1902;

// Makes the creature of `resource` tagged `tag`, gives it health, puts it at `from` (no free-spot
// search) and has it run to `to`. Arguments go on the stack last first; the made creature stays at
// the bottom of the frame and is copied up for each call that names it, then dropped.
void MakeWalk(QmTest::ScriptAssembler& code, const char* resource, const char* tag, float fromX, float fromY, float toX,
              float toY)
{
    code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String(resource, ScriptCode::TypeResource).Int(CreatureMask).Command(ProgramScript::CreateObject, 5);
    // A creature without health counts as dead, and the dead do not walk.
    for (const int32_t kind : {BaseValue, CurrentValue})
    {
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    }
    code.Int(0).Vector(fromX, fromY, 0.0f).CopyTop(-20, 4).Command(SetPosition, 3);
    // AddCommand(walker, CommandMoveToLocation(SetLocationPosition(GetLocation(hero), to), run), 0, 0).
    code.Int(0).Int(0).Int(1).Vector(toX, toY, 0.0f);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.Command(SetLocationPosition, 2).Command(CommandMoveToLocation, 2);
    code.CopyTop(-16, 4).Command(AddCommand, 4).MoveStackTop(-4);
}

// Logs `label`, then the position of the object tagged `tag` on the next line.
void LogPosition(QmTest::ScriptAssembler& code, const char* label, const char* tag)
{
    code.String(label).Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2);
    code.Command(GetPosition, 1).Command(VectorToString, 1).Command(ProgramScript::PrintToLog, 1);
}

std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, HeldLaterEvent, "arrival");
    LogPosition(code, "qm-walk held", "qm_held");
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    MakeWalk(code, "c_walker", "qm_walker", 1.0f, 1.0f, 6.0f, 1.0f);
    MakeWalk(code, "c_held", "qm_held", 1.0f, -6.0f, 6.0f, -6.0f);
    code.String("qm-walk queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The open walker's event script: where it stands when its command ends; two seconds later the
// module script tells where the held one stands.
std::string WalkerScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    LogPosition(code, "qm-walk done", "qm_walker");
    // DelayEvent(2.0, GetHero(), Event(HeldLaterEvent), "testmod_events").
    code.String("testmod_events").Int(HeldLaterEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(2.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

std::string WalkerTemplate(const char* script)
{
    Gff32Test::Builder walker;
    walker.String(0, "Tag", "walker");
    walker.ResRef(0, "EventScript", script);
    return ProgramScript::TemplateFile(walker, "UTC ");
}

// The three coordinates that end the line after `label`; empty when there is none.
std::vector<float> LoggedPosition(const std::vector<std::string>& lines, const std::string& label)
{
    std::string where;
    for (size_t i = 0; i + 1 < lines.size() && where.empty(); ++i)
    {
        if (lines[i].size() >= label.size() && lines[i].compare(lines[i].size() - label.size(), label.size(), label) == 0)
            where = lines[i + 1];
    }
    std::istringstream in(where);
    std::vector<float> numbers;
    for (std::string word; in >> word;)
    {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (end && *end == '\0' && end != word.c_str())
            numbers.push_back(value);
    }
    if (numbers.size() < 3)
        return {};
    return std::vector<float>(numbers.end() - 3, numbers.end());
}
}

TEST(WalkingProgram, AScriptedMoveArrivesInTheOpenAndStopsShortOfAStoredWall)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.ncs", WalkerScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.utc", WalkerTemplate("c_walker")));
    ASSERT_TRUE(run.WriteModuleFile("data/c_held.utc", WalkerTemplate("c_held")));
    ASSERT_TRUE(run.EnableScriptLog(true));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-walk held");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-walk queued").size(), 1u);

    const std::vector<float> arrived = LoggedPosition(lines, "qm-walk done");
    ASSERT_EQ(arrived.size(), 3u) << "the open walk never ended";
    EXPECT_LT(std::hypot(arrived[0] - 6.0f, arrived[1] - 1.0f), 0.1f) << arrived[0] << " " << arrived[1];

    // The held walker came up to the wall and no further: its capsule stops short of the face.
    const std::vector<float> held = LoggedPosition(lines, "qm-walk held");
    ASSERT_EQ(held.size(), 3u);
    EXPECT_GT(held[0], 2.0f) << "the held walker did not walk";
    EXPECT_LT(held[0], 3.25f - 0.1f) << "the wall did not hold the walker";
    EXPECT_NEAR(held[1], -6.0f, 0.5f);
}
}
