// Animation data in the running program. The fixture module's client script asks for the length
// of the fixture's animation "qm_step.ani" (through the animation manager's cache) and the time of
// its event of type 2, read from the animation resource and its ".evt" companion, and logs them.
// The entry area's layout places the banner with its tree "qm_tree.anb", whose node "qm_stride"
// plays that animation: the manager loads and caches the tree and the program's object services
// bind an instance of it to the banner.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace AnimationDataProgramTestLocal
{
namespace
{
using ProgramScript::ClientAnimationEventTime;
using ProgramScript::ClientAnimationLength;
using ProgramScript::ClientLogFloat;

std::string ClientScript()
{
    QmTest::ScriptAssembler code;
    ClientLogFloat(code, "qm-anim length", [](QmTest::ScriptAssembler& c) {
        c.String("qm_step.ani").Command(ClientAnimationLength, 1);
    });
    ClientLogFloat(code, "qm-anim event", [](QmTest::ScriptAssembler& c) {
        c.Int(2).String("qm_step.ani").Command(ClientAnimationEventTime, 2);
    });
    ClientLogFloat(code, "qm-anim missing", [](QmTest::ScriptAssembler& c) {
        c.Int(9).String("qm_step.ani").Command(ClientAnimationEventTime, 2);
    });
    code.Return();
    return code.File();
}
}

TEST(AnimationDataProgram, TheClientScriptReadsTheAnimationsLengthAndEventTimeAndTheLayoutBindsItsTree)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_client.ncc", ClientScript()));
    ASSERT_TRUE(run.EnableClientScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-anim missing");
    const bool placed = run.WaitForLogLines("Scene: a layout model plays \"qm_stride\" of its animation tree \"qm_tree\"");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(placed) << "the banner was never placed with its tree";
    EXPECT_TRUE(run.LogLinesWith("Animation tree").empty()) << "no tree was refused";
    ASSERT_FALSE(ProgramRun::LoggedValue(lines, "qm-anim missing").empty())
        << "the client script never logged the animation data";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim length"), "1.250");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim event"), "0.750");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim missing"), "-1.000");
}
}
