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
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    make("qm_pick", 204.0f);
    make("qm_other", 400.0f);
    make("qm_pick", 260.0f);
    make("qm_probe", 200.0f);
    code.String("qm-nearest probe").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("qm_probe").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.String("qm-nearest pick").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("qm_pick");
    code.Int(0).String("qm_probe").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(GetSingleNearestObjectByTag, 3);
    code.Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The whole line printed after the label (a vector prints as three numbers).
std::string PrintedAfter(const std::vector<std::string>& lines, const std::string& label)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        const size_t at = lines[i].find(label);
        if (at != std::string::npos && at + label.size() == lines[i].size())
        {
            const size_t tab = lines[i + 1].find('\t');
            return tab == std::string::npos ? lines[i + 1] : lines[i + 1].substr(tab + 1);
        }
    }
    return {};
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
    const std::string position = PrintedAfter(lines, "qm-nearest pick");
    ASSERT_FALSE(position.empty()) << "the script did not reach its end";
    EXPECT_EQ(PrintedAfter(lines, "qm-nearest probe").rfind("200.", 0), 0u) << "the probe stands where it was made";
    EXPECT_EQ(position.rfind("204.", 0), 0u) << position;
}
