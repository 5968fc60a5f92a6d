// The client script commands for animation data in the running program: the fixture module's
// client script asks for the length of the fixture's animation "qm_step.ani" and the time of its
// event of type 2, both read from the animation resource and its ".evt" companion, and logs them.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace AnimationDataProgramTestLocal
{
namespace
{
constexpr int16_t ClientPrintToLog = 19;
constexpr int16_t ClientAnimationLength = 45;
constexpr int16_t ClientAnimationEventTime = 46;
constexpr int16_t ClientFloatToString = 61;

// Logs a label line, then the float the `push` code leaves on the stack with three decimals
// (texts above their channel).
template <class Push>
void ClientLogFloat(QmTest::ScriptAssembler& code, const std::string& label, Push push)
{
    code.Int(0).String(label).Command(ClientPrintToLog, 2);
    code.Int(0).Int(3).Int(0);
    push(code);
    code.Command(ClientFloatToString, 3).Command(ClientPrintToLog, 2);
}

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

TEST(AnimationDataProgram, TheClientScriptReadsTheFixtureAnimationsLengthAndEventTime)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_client.ncc", ClientScript()));
    // The client's prints go to the "SniffTest" channel.
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nSniffTest=1\r\n";
        ASSERT_TRUE(static_cast<bool>(switches));
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-anim missing");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_FALSE(ProgramRun::LoggedValue(lines, "qm-anim missing").empty())
        << "the client script never logged the animation data";
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim length"), "1.250");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim event"), "0.750");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-anim missing"), "-1.000");
}
}
