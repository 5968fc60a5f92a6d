// A creature a module script makes walks in the running program: it is put at (1, 1), given
// health and a move to (6, 1) running; the game's frames walk it there, and its event script
// prints where it stands when the move command ends ("qm-walk done", the position on the next
// line).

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

// Arguments go on the stack last first; the made walker stays at the bottom of the frame and is
// copied up for each call that names it.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_walker").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_walker", ScriptCode::TypeResource).Int(CreatureMask).Command(ProgramScript::CreateObject, 5);
    // A creature without health counts as dead, and the dead do not walk.
    for (const int32_t kind : {BaseValue, CurrentValue})
    {
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    }
    // SetPosition(walker, (1, 1, 0), no free-spot search).
    code.Int(0).Vector(1.0f, 1.0f, 0.0f).CopyTop(-20, 4).Command(SetPosition, 3);
    // AddCommand(walker, CommandMoveToLocation(SetLocationPosition(GetLocation(hero), (6, 1, 0)), run), 0, 0).
    code.Int(0).Int(0).Int(1).Vector(6.0f, 1.0f, 0.0f);
    code.Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.Command(SetLocationPosition, 2).Command(CommandMoveToLocation, 2);
    code.CopyTop(-16, 4).Command(AddCommand, 4).MoveStackTop(-4);
    code.String("qm-walk queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The walker's event script: where it stands when its command ends.
std::string WalkerScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    code.String("qm-walk done").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("qm_walker").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(GetPosition, 1).Command(VectorToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string WalkerTemplate()
{
    Gff32Test::Builder walker;
    walker.String(0, "Tag", "walker");
    walker.ResRef(0, "EventScript", "c_walker");
    return ProgramScript::TemplateFile(walker, "UTC ");
}
}

TEST(WalkingProgram, AScriptedMoveWalksTheCreatureToItsPoint)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.ncs", WalkerScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.utc", WalkerTemplate()));
    ASSERT_TRUE(run.EnableScriptLog(true));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-walk done");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("qm-walk queued").size(), 1u);
    // A walk that arrives ends its command as a success, not as a failed action.
    for (const std::string& line : run.LogLinesWith("Action Failed"))
        ADD_FAILURE() << line;

    // The line after the label ends with the three coordinates.
    std::string where;
    for (size_t i = 0; i + 1 < lines.size() && where.empty(); ++i)
    {
        if (lines[i].size() >= 12 && lines[i].compare(lines[i].size() - 12, 12, "qm-walk done") == 0)
            where = lines[i + 1];
    }
    ASSERT_FALSE(where.empty()) << "the move never ended";
    std::istringstream in(where);
    std::vector<float> numbers;
    for (std::string word; in >> word;)
    {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (end && *end == '\0' && end != word.c_str())
            numbers.push_back(value);
    }
    ASSERT_GE(numbers.size(), 3u) << where;
    const float x = numbers[numbers.size() - 3];
    const float y = numbers[numbers.size() - 2];
    EXPECT_LT(std::hypot(x - 6.0f, y - 1.0f), 0.1f) << where;
}
}
