// The reconnect message and the terms of service in the running program, against the fake login
// service on loopback named in the development switches. A movie's "ReConnectMessage" to the
// online features switches them on in the saved options and makes the one connection; the login
// screen's request to view the terms fetches them from the service and keeps them in
// "Settings\TOS.txt"; a web page the interface asks for goes to the shell's open, which under test
// writes its trace line and starts no browser. SIGTERM ends the program with status 0 in each.

#include "ProgramRun.h"

#include "tests/online/peers/FakeLoginService.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OnlineTermsProgramTestLocal
{
size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

size_t PacketsOf(TestPeers::FakeLoginService& service, const std::string& transaction)
{
    size_t count = 0;
    for (const auto& packet : service.Packets())
        count += TestPeers::FakeLoginService::Field(packet.body, "TXN") == transaction ? 1 : 0;
    return count;
}

// The fixture with the service and the tests' authority in the options, and the online options'
// own lines.
bool PrepareRun(ProgramRun& run, const TestPeers::TestCertificateAuthority& authority,
                const TestPeers::FakeLoginService& service, const std::string& onlineOptions)
{
    if (!run.WriteFixture())
        return false;
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    const std::string caFile = run.WritableFolder() + "/Settings/fixture-ca.pem";
    authority.WriteCertificateFile(caFile);
    std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
    options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << service.Port() << "\r\nOnlineCAFile=" << caFile
            << "\r\n" << onlineOptions;
    return static_cast<bool>(options);
}

void PrintOnlineLog(ProgramRun& run)
{
    if (!::testing::Test::HasFailure())
        return;
    for (const std::string& line : run.LogLines())
        if (line.find("Online") != std::string::npos || line.find("ConnMgr") != std::string::npos)
            std::printf("%s\n", line.c_str());
}

TEST(OnlineTermsProgram, AMoviesReConnectMessageSwitchesTheOnlineFeaturesOnAndConnectsOnce)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n");
    service.Script("Goodbye", "TXN=Goodbye\n");

    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, authority, service, "[OnlineOptions]\r\nEnableOnlineFeatures=0\r\n"));
    ASSERT_TRUE(run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage OnlineFeatures.ReConnectMessage\n", 40));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("startmenu2.swf: SendMessage OnlineFeatures.ReConnectMessage"));
    EXPECT_TRUE(run.WaitForLogLines("Online login: OnLoginRequired", 1, 90)) << "the service greeted the connection";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    PrintOnlineLog(run);

    EXPECT_EQ(PacketsOf(service, "Hello"), 1u);
    EXPECT_EQ(LinesWith(run.LogLines(), "Connecting to the online server 127.0.0.1"), 1u);
    const std::string options = ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini");
    EXPECT_NE(options.find("EnableOnlineFeatures=1"), std::string::npos) << options;
}

TEST(OnlineTermsProgram, ViewingTheTermsKeepsTheServicesTextInTheSettingsFolder)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n");
    service.Script("CvGetTos", "TXN=CvGetTos\nversion=3\ntos=\"Tread lightly on the moor.\"\n");
    service.Script("Goodbye", "TXN=Goodbye\n");

    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, authority, service, ""));
    ASSERT_TRUE(run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen Login\n", 40) &&
                run.WriteInterfaceMovie("login", "frame 2 command SendMessage GUILogin.ViewTOS\n", 20) &&
                run.WriteInterfaceMovie("LoginViewTOS", "", 2) && run.WriteInterfaceMovie("LoginConnecting", "", 2));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("login.swf: SendMessage GUILogin.ViewTOS"));
    EXPECT_TRUE(run.WaitForLogLines("Online login: terms of service (0)", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    PrintOnlineLog(run);

    EXPECT_EQ(PacketsOf(service, "CvGetTos"), 1u);
    EXPECT_EQ(ProgramRun::ReadFile(run.WritableFolder() + "/Settings/TOS.txt"), "Tread lightly on the moor.");
}

TEST(OnlineTermsProgram, AWebPageGoesToTheShellAndNoBrowserStarts)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage GUI.GoToForgotPassword\n", 40));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("shell open: https://store.quellmoor.test/forgot"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(LinesWith(run.TraceLines(), "process started"), 0u);
    EXPECT_EQ(LinesWith(run.TraceLines(), "shell open:"), 1u);
}
}
