// The content manager in the running program, over the add-in list and the offers file as other
// programs leave them: one add-in installed, one offer of content that is not. The module's client
// script reads the lists through the token root "ContentManager" and logs what it finds; at the
// main menu the add-in content screen (52) switches the installed add-in off by its position in
// the content manager's list, and the add-in list on disk follows at the next frame's save; the
// add-in screens' receiver opens the help page and shows an information text.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ContentManagerProgramTestLocal
{
using ProgramScript::ClientPrintToLog;
// COMMAND_GETTOKENSTRING(path) of the client scripts.
constexpr int16_t ClientGetTokenString = 31;

void LogToken(QmTest::ScriptAssembler& code, const std::string& label, const std::string& token)
{
    code.Int(0).String(label).Command(ClientPrintToLog, 2);
    code.Int(0).String(token).Command(ClientGetTokenString, 1).Command(ClientPrintToLog, 2);
}

std::string ClientScript()
{
    QmTest::ScriptAssembler code;
    LogToken(code, "qm-content installed", "ContentManager.PRCInstalledContentList.0.MicroContentID");
    LogToken(code, "qm-content offer", "ContentManager.PRCOffersList.0.ID");
    LogToken(code, "qm-content offers", "ContentManager.DirtyOfferCount");
    code.Return();
    return code.File();
}

// The add-in of the add-in list's program test and an offer of content nobody installed.
void WriteContent(const ProgramRun& run)
{
    const std::string settings = run.WritableFolder() + "/Settings";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(run.WritableFolder() + "/AddIns/dlc_fixture");
    std::ofstream(run.WritableFolder() + "/AddIns/dlc_fixture/readme.txt") << "content";
    std::ofstream(settings + "/AddIns.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n"
           "<AddInItem UID=\"dlc_fixture\" Priority=\"10\" Enabled=\"1\" Format=\"1\"><Type>0</Type>"
           "<Title DefaultText=\"Fixture\"/></AddInItem>\n</AddInsList>\n";
    std::ofstream(settings + "/offers.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OfferList>\n"
           "<OfferItem UID=\"qm_offer_more\" Priority=\"1\" Presentation=\"1\"><Type>1</Type><Price>5</Price>"
           "<Title DefaultText=\"More\"/><PRCList><PRCItem ProductID=\"3\" microContentID=\"qm_item_new\"/>"
           "<PRCItem ProductID=\"4\" microContentID=\"dlc_fixture\"/></PRCList></OfferItem>\n</OfferList>\n";
}

TEST(ContentManagerProgram, TheClientScriptReadsTheListsAndTheScreenSwitchesTheAddInOff)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_client.ncc", ClientScript()) &&
                run.EnableClientScriptLog());
    WriteContent(run);
    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-content offers");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-content installed"), "Fixture");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-content offer"), "qm_offer_more");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-content offers"), "1");

    // At the main menu: the screen opens, reads its list and switches its first entry off.
    ASSERT_TRUE(run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen PRCContentManager\n",
                                        40));
    ASSERT_TRUE(run.WriteInterfaceMovie("PRCContentManager",
                                        "frame 2 call GetString \"ContentManager.PRCInstalledContentList.0.Name\"\n"
                                        "frame 3 command SendMessage PRCContentManager.AddInDisable 0\n"
                                        "frame 5 call GetValue \"ContentManager.PRCInstalledContentList.0.Status\"\n"
                                        "frame 6 command SendMessage PRCGUIShared.OpenTechnicalHelp\n"
                                        "frame 8 command SendMessage PRCGUIShared.DisplayInformationDialog 406929\n",
                                        20));
    pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetString(\"ContentManager.PRCInstalledContentList.0.Name\") -> Fixture"));
    const std::string list = run.WritableFolder() + "/Settings/AddIns.xml";
    EXPECT_TRUE(ProgramRun::WaitForFileText(list, "Enabled=\"0\""));
    // The add-in screens' receiver: the help page through the shell, the information text as a box.
    EXPECT_TRUE(run.WaitForTrace("shell open: https://support.quellmoor.test/addins"));
    EXPECT_TRUE(run.WaitForTrace("dialog box: Some installed content needs a newer version of the game. [Close]"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("Disabled AddIn: dlc_fixture.").size(), 1u);
    const std::string text = ProgramRun::ReadFile(list);
    EXPECT_NE(text.find("UID=\"dlc_fixture\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Enabled=\"1\""), std::string::npos) << text;
}
}
