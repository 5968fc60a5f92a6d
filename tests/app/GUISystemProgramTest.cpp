// The game's GUI system in the running program. The fixture module's client script reads the GUI
// system's attribute "TestString" through the token root "GUI", writes it and reads it back, and
// logs both; the program then runs its frames, the GUI system's among them, until SIGTERM ends it
// cleanly.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace GUISystemProgramTestLocal
{
namespace
{
using ProgramScript::ClientPrintToLog;
constexpr int16_t ClientGetTokenString = 31;
constexpr int16_t ClientSetTokenString = 34;

// Logs the label, then the token's text.
void LogToken(QmTest::ScriptAssembler& code, const std::string& label, const std::string& token)
{
    code.Int(0).String(label).Command(ClientPrintToLog, 2);
    code.Int(0).String(token).Command(ClientGetTokenString, 1).Command(ClientPrintToLog, 2);
}

std::string ClientScript()
{
    QmTest::ScriptAssembler code;
    LogToken(code, "qm-gui first", "GUI.TestString");
    // The set's answer (1: the path names an attribute) is the print's second value.
    code.String("qm-gui-set").String("GUI.TestString").Command(ClientSetTokenString, 2);
    code.String("qm-gui set").Command(ClientPrintToLog, 2);
    LogToken(code, "qm-gui after", "GUI.TestString");
    code.Return();
    return code.File();
}
}

TEST(GUISystemProgram, TheClientScriptReadsAndWritesTheGUISystemsTokensAndTheProgramEndsCleanly)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_client.ncc", ClientScript()));
    ASSERT_TRUE(run.EnableClientScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-gui after");
    const bool framed = run.WaitForLogLines("Initialize - GUISounds");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(framed);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-gui first"), "Default");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-gui after"), "qm-gui-set");
    EXPECT_FALSE(run.LogLinesWith("Shutdown - GUI").empty()) << "the GUI system was shut down in its step";
    EXPECT_TRUE(run.LogLinesWith("drain stopped").empty());
}
}

// A screen that clicks as it opens plays the interface's click of rules table 152: the journal,
// opened from the quick bar.
TEST(GUISystemProgram, TheJournalClicksAsItOpens)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 6000;
    movie.script = "frame 3 command SendMessage GUI.SetFullScreenGUI Journal\n";
    {
        std::ofstream out(run.ProgramFolder() + "/packages/core/data/Quickbar.gfx", std::ios::binary | std::ios::trunc);
        const std::string bytes = movie.Bytes();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out);
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("sound event started: qm_sounds/ui/click"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(run.HasSeen("movie loaded: journal.")) << "the journal's movie is loaded";
}
