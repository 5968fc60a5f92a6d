// A module script's nearest-object search in the running program follows where objects stand, not
// the order they joined the area: creatures made in the order "near", "far off", "second",
// "probe" (by x: probe 200, near 204, second 260, far off 400) leave "near" as the nearest
// "qm_pick" to the probe. A walk over the join order would stop at "far off" and answer "second".

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace NearestObjectsProgramTestLocal
{
constexpr int16_t GetArea = 223;
constexpr int16_t Location = 454;
constexpr int16_t GetSingleNearestObjectByTag = 360;

// Arguments go on the stack last first.
std::string NearestScript()
{
    QmTest::ScriptAssembler code;
    // CreateObject(creature, "c_testfoe", Location(GetArea(hero), (x, 5, 0), 0), tag, active).
    const auto make = [&](const char* tag, float x) {
        code.Int(1).String(tag);
        code.Float(0).Vector(x, 5, 0);
        code.Command(ProgramScript::GetHero, 0).Command(GetArea, 1);
        code.Command(Location, 3);
        code.String("c_testfoe", ScriptCode::TypeResource)
            .Int(ProgramScript::CreatureObjectMask)
            .Command(ProgramScript::CreateObject, 5);
        code.MoveStackTop(-4);
    };
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    make("qm_pick", 204.0f);
    make("qm_other", 400.0f);
    make("qm_pick", 260.0f);
    make("qm_probe", 200.0f);
    code.String("qm-nearest pick").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("qm_pick");
    code.Int(0).String("qm_probe").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(GetSingleNearestObjectByTag, 3);
    code.Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(NearestObjectsProgram, TheNearestTaggedCreatureIsFoundByWhereItStands)
{
    using namespace NearestObjectsProgramTestLocal;
    ProgramRun run;
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "testfoe");
    ASSERT_TRUE(run.WriteFixture() &&
                run.WriteModuleFile("data/c_testfoe.utc", ProgramScript::TemplateFile(foe, "UTC ")) &&
                run.WriteModuleFile("data/testmod_events.ncs", NearestScript()) && run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-nearest pick");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::string position = ProgramRun::LoggedValue(lines, "qm-nearest pick");
    ASSERT_FALSE(position.empty()) << "the script did not reach its end";
    EXPECT_NE(position.find("204"), std::string::npos) << position;
    EXPECT_EQ(position.find("260"), std::string::npos) << position;
}
