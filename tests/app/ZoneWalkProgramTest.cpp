// A creature walks through a trigger and an area of effect in the running program. When the party
// arrives a module script makes a walker, puts it at (1, 1), lays a trigger read from a "utt"
// template (its "Geometry" outline given about its own position) and a small cloud of the module's
// area-effect table across the line to (6, 1), and sends the walker there running. Each zone's script logs
// every enter and exit with the tag of who crossed: the walker is heard entering and then leaving
// each zone, once each.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ZoneWalkProgramTestLocal
{
using ProgramScript::SetPosition;
constexpr int16_t GetEventTarget = 126;
constexpr int16_t SetLocationPosition = 460;
using ProgramScript::AddCommand;
constexpr int16_t CommandMoveToLocation = 559;
constexpr int16_t ApplyEffectAtLocation = 596;
constexpr int16_t EffectAreaOfEffect = 634;
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t BaseValue = 2;
constexpr int32_t CurrentValue = 3;
constexpr int32_t LastingDuration = 3;
constexpr int32_t EnterEvent = 8;
constexpr int32_t ExitEvent = 9;
constexpr int32_t CommandCompleteEvent = 36;
constexpr int32_t TriggerObjectMask = 1 << 7;
constexpr int32_t CloudRow = 1;

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A 1 x 2 rectangle about the trigger's own position.
std::string TriggerTemplate()
{
    Gff32Test::Builder gff;
    gff.String(0, "Tag", "qm_trigger");
    gff.ResRef(0, "EventScript", "t_zone");
    const float points[4][2] = {{-0.5f, -1.0f}, {0.5f, -1.0f}, {0.5f, 1.0f}, {-0.5f, 1.0f}};
    std::vector<uint32_t> elements;
    for (const auto& point : points)
    {
        const uint32_t element = gff.AddStruct(3);
        gff.Word(element, "XPoint", GFF32::TypeFLOAT, FloatBits(point[0]));
        gff.Word(element, "YPoint", GFF32::TypeFLOAT, FloatBits(point[1]));
        elements.push_back(element);
    }
    gff.List(0, "Geometry", elements);
    return ProgramScript::TemplateFile(gff, "UTT ");
}

std::string WalkerTemplate()
{
    Gff32Test::Builder walker;
    walker.String(0, "Tag", "qm_walker");
    walker.ResRef(0, "EventScript", "c_walker");
    return ProgramScript::TemplateFile(walker, "UTC ");
}

// SetLocationPosition(GetLocation(hero), (x, y, 0)) on the stack.
void PushHeroLocationAt(QmTest::ScriptAssembler& code, float x, float y)
{
    code.Vector(x, y, 0.0f).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.Command(SetLocationPosition, 2);
}

// Arguments go on the stack last first; the walker stays at the bottom of the frame and is copied
// up for each call that names it.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_walker").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_walker", ScriptCode::TypeResource).Int(ProgramScript::CreatureObjectMask);
    code.Command(ProgramScript::CreateObject, 5);
    // A creature without health counts as dead: the dead neither walk nor cross zones.
    for (const int32_t kind : {BaseValue, CurrentValue})
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    code.Int(0).Vector(1.0f, 1.0f, 0.0f).CopyTop(-20, 4).Command(SetPosition, 3);
    // CreateObject(trigger, "t_zone", at (3, 1), template's tag, active): x 2.5 .. 3.5.
    code.Int(1).String("");
    PushHeroLocationAt(code, 3.0f, 1.0f);
    code.String("t_zone", ScriptCode::TypeResource).Int(TriggerObjectMask).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    // ApplyEffectAtLocation(lasting, EffectAreaOfEffect(row 1, "a_cloud"), at (4.5, 1), 0, hero): x 3.5 .. 5.5.
    code.Command(ProgramScript::GetHero, 0).Float(0.0f);
    PushHeroLocationAt(code, 4.5f, 1.0f);
    code.String("a_cloud", ScriptCode::TypeResource).Int(CloudRow).Command(EffectAreaOfEffect, 2);
    code.Int(LastingDuration).Command(ApplyEffectAtLocation, 5);
    // AddCommand(walker, CommandMoveToLocation(at (6, 1), run), 0, 0).
    code.Int(0).Int(0).Int(1);
    PushHeroLocationAt(code, 6.0f, 1.0f);
    code.Command(CommandMoveToLocation, 2);
    code.CopyTop(-16, 4).Command(AddCommand, 4).MoveStackTop(-4);
    code.String("qm-walk queued").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string WalkerScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, CommandCompleteEvent, "end");
    code.String("qm-walk done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// A zone's script: "qm-zone <zone> in" or "out", then the tag of who crossed.
std::string ZoneScript(const std::string& zone)
{
    QmTest::ScriptAssembler code;
    for (const auto& [event, word] : {std::pair{EnterEvent, "in"}, std::pair{ExitEvent, "out"}})
    {
        const std::string next = std::string("after_") + word;
        ProgramScript::OnEvent(code, event, next.c_str());
        code.String("qm-zone " + zone + " " + word).Command(ProgramScript::PrintToLog, 1);
        code.Command(ProgramScript::GetCurrentEvent, 0).Command(GetEventTarget, 1).Command(ProgramScript::GetTag, 1);
        code.Command(ProgramScript::PrintToLog, 1);
        code.Label(next.c_str());
    }
    code.Return();
    return code.File();
}

// For each zone, the crossings ("in", "out") of the creature with the tag, in the order logged.
std::map<std::string, std::vector<std::string>> CrossingsOf(const std::vector<std::string>& lines, const std::string& tag)
{
    const std::string label = "qm-zone ";
    std::map<std::string, std::vector<std::string>> crossings;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        const size_t at = lines[i].find(label);
        if (at == std::string::npos)
            continue;
        const std::string& next = lines[i + 1];
        if (next.size() < tag.size() || next.compare(next.size() - tag.size(), tag.size(), tag) != 0)
            continue;
        const std::string rest = lines[i].substr(at + label.size());
        const size_t space = rest.find(' ');
        crossings[rest.substr(0, space)].push_back(space == std::string::npos ? "" : rest.substr(space + 1));
    }
    return crossings;
}

TEST(ZoneWalkProgram, AWalkerThroughATriggerAndACloudIsHeardEnteringAndLeavingEachOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // Rules table 96 is "qm_zones"; its cloud row is a circle of radius 1.
    ASSERT_TRUE(run.WriteCircleZoneTable(CloudRow, 1.0f));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.ncs", WalkerScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_walker.utc", WalkerTemplate()));
    ASSERT_TRUE(run.WriteModuleFile("data/t_zone.utt", TriggerTemplate()));
    ASSERT_TRUE(run.WriteModuleFile("data/t_zone.ncs", ZoneScript("trigger")));
    ASSERT_TRUE(run.WriteModuleFile("data/a_cloud.ncs", ZoneScript("cloud")));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-walk queued"));
    EXPECT_TRUE(run.WaitForLogLines("qm-walk done")) << "the walk never ended";
    EXPECT_TRUE(run.WaitForLogLines("qm-zone cloud out")) << "the walker never left the cloud";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const auto crossings = CrossingsOf(run.LogLines(), "qm_walker");
    const std::vector<std::string> inThenOut{"in", "out"};
    EXPECT_EQ(crossings.count("trigger") ? crossings.at("trigger") : std::vector<std::string>{}, inThenOut);
    EXPECT_EQ(crossings.count("cloud") ? crossings.at("cloud") : std::vector<std::string>{}, inThenOut);
}
}
