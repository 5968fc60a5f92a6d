// The entry area's own placed objects in the running program: the fixture's area file lists a
// trigger and a waypoint, and once the party has arrived a module script finds both by their tags
// with no script having made them.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace AreaListsProgramTestLocal
{
namespace
{
// On the party's arrival, for each tag: "qm-lists <tag>", then GetTag(GetObjectByTag(tag)), which
// is empty for an object that does not exist.
std::string FindListedObjectsScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    for (const char* tag : {"qm_fixture_trigger", "qm_fixture_waypoint"})
    {
        code.String(std::string("qm-lists ") + tag).Command(ProgramScript::PrintToLog, 1);
        code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2).Command(ProgramScript::GetTag, 1);
        code.Command(ProgramScript::PrintToLog, 1);
    }
    code.String("qm-lists done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(AreaListsProgram, TheAreaFilesTriggerAndWaypointExistOnceTheAreaHasLoaded)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", FindListedObjectsScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-lists done"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const auto lines = run.LogLines();
    for (const std::string tag : {"qm_fixture_trigger", "qm_fixture_waypoint"})
        EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-lists " + tag), tag);
}
}
