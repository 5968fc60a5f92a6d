// A projectile a module script fires in the running program flies and reports its hit: on module
// start the script makes an archer and a target from creature templates and fires projectile kind
// 1 of the fixture's projectile table (a homing arrow of 20 units a second) from a point 20 units
// away at the target, the archer as its owner. The arrow's model is the fixture's "qm_arrow"; what
// the test shows is the flight itself (the arrow ends where the target stands,
// 20 units from its start) and the weapon impact event (29) that reaches the archer's event script,
// naming the arrow as its creator and the archer as its owner. Each value is printed to the log on the line after
// its name ("qm-flight NAME").

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

namespace ProjectileFlightProgramTestLocal
{
constexpr int32_t WeaponImpactEvent = 29;
constexpr int32_t ArrowKind = 1;

void Label(QmTest::ScriptAssembler& code, const char* name)
{
    code.String(std::string("qm-flight ") + name).Command(ProgramScript::PrintToLog, 1);
}

void ByTag(QmTest::ScriptAssembler& code, const char* tag)
{
    code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2);
}

// On the party's arrival: the archer and the target beside the hero, the target's place, then
// FireHomingProjectile(1, Vector(target x, target y - 20, target z), target, 0, archer) and the
// arrow's id. Arguments go on the stack last first.
std::string FlightModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    ProgramScript::MakeCreatureBesideHero(code, "c_qmarcher", "qm_archer");
    ProgramScript::MakeCreatureBesideHero(code, "c_qmtarget", "qm_target");
    Label(code, "target-at");
    ByTag(code, "qm_target");
    code.Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    // The hero stands at (1, 2, 0), so the arrow starts at (1, -18, 0).
    ByTag(code, "qm_archer");
    code.Int(0);
    ByTag(code, "qm_target");
    code.Float(0.0f).Float(-18.0f).Float(1.0f).Command(ProgramScript::Vector, 3);
    code.Int(ArrowKind).Command(ProgramScript::FireHomingProjectile, 5);
    Label(code, "fired");
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The archer's event script: on the weapon impact event, the event's creator (the arrow), its first
// object (the owner it reports to) and where the arrow stands then.
std::string ArcherScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, WeaponImpactEvent, "end");
    Label(code, "impact-creator");
    code.Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventCreator, 1);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    Label(code, "impact-owner");
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventObject, 2);
    code.Command(ProgramScript::GetTag, 1).Command(ProgramScript::PrintToLog, 1);
    Label(code, "impact-at");
    code.Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventCreator, 1);
    code.Command(ProgramScript::GetPosition, 1);
    code.Command(ProgramScript::VectorToString, 1).Command(ProgramScript::PrintToLog, 1);
    // A last line of its own: the log may be read while the one before is half written.
    Label(code, "impact-done");
    code.Label("end").Return();
    return code.File();
}

std::string CreatureTemplate(const char* tag, const char* script)
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", tag);
    if (script)
        creature.ResRef(0, "EventScript", script);
    return ProgramScript::TemplateFile(creature, "UTC ");
}

std::string Value(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-flight " + name);
}

std::vector<float> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<float> out;
    for (float value = 0.0f; in >> value;)
        out.push_back(value);
    return out;
}

// A printed vector ("x y z"): the whole line after the name, past the log's channel column.
std::string VectorValue(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string label = "qm-flight " + name;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.size() >= label.size() && line.compare(line.size() - label.size(), label.size(), label) == 0)
            return lines[i + 1].substr(lines[i + 1].find('\t') + 1);
    }
    return {};
}

TEST(ProjectileFlightProgram, AFiredArrowFliesToItsTargetAndItsOwnerHearsTheHit)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", FlightModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_qmarcher.utc", CreatureTemplate("qm_archer", "c_qmarcher")));
    ASSERT_TRUE(run.WriteModuleFile("data/c_qmarcher.ncs", ArcherScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_qmtarget.utc", CreatureTemplate("qm_target", nullptr)));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The archer's script prints its last line once the arrow has arrived.
    EXPECT_TRUE(run.WaitForLogLines("qm-flight impact-done")) << "the arrow never arrived";
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::string fired = Value(lines, "fired");
    ASSERT_FALSE(fired.empty()) << "the module script did not fire";
    EXPECT_NE(fired, "-1");
    EXPECT_NE(fired, "ffffffff") << "the arrow is a real object";
    EXPECT_EQ(Value(lines, "impact-creator"), fired) << "the arrow reports its own hit";
    EXPECT_EQ(Value(lines, "impact-owner"), "qm_archer") << "the event names whom it reports to";
    // It flew the 20 units from its start and stands where the target stands: a homing arrow hits
    // once it is within a hundredth of a unit.
    const std::vector<float> target = Numbers(VectorValue(lines, "target-at"));
    const std::vector<float> hit = Numbers(VectorValue(lines, "impact-at"));
    ASSERT_EQ(target.size(), 3u);
    ASSERT_EQ(hit.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(hit[i], target[i], 0.01f) << "coordinate " << i;
}
}
