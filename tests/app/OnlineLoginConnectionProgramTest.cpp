// The login connection in the running program. With a login server named in the development
// switches, the online framework makes its core services at start, looks the server up and
// connects its transport; a server that never answers (a loopback port nobody listens on) fails
// the connection after the connect time-out, and the online features try again, up to twenty
// attempts in all, on the program's test clock. Without the switch nothing is looked up or
// connected: each attempt fails at once through the same callback, the series of twenty ends
// with one line, and only a sign-in the player asked for hears of it, once. The gateway search
// goes to a loopback port of the test's (the development switch "OnlineGatewaySearch"), so that
// nothing tries to leave the machine: the guard refuses nothing.

#include "ProgramRun.h"

#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OnlineLoginConnectionProgramTestLocal
{
size_t CountLinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The fixture with the development switches: the gateway search to the test's port, and the
// login server when one is given.
bool PrepareRun(ProgramRun& run, const TestPeers::UdpPeer& gateway, uint16_t serverPort)
{
    if (!run.WriteFixture())
        return false;
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
    options << "[DebugOptions]\r\nOnlineGatewaySearch=127.0.0.1:" << gateway.Port() << "\r\n";
    if (serverPort != 0)
        options << "OnlineServer=127.0.0.1:" << serverPort << "\r\n";
    return static_cast<bool>(options);
}

void ExpectNoGuardRefusal(ProgramRun& run)
{
    EXPECT_EQ(CountLinesWith(run.TraceLines(), "network guard"), 0u) << "nothing tried to leave the machine";
}

TEST(OnlineLoginConnectionProgram, AnUnansweringLoginServerFailsTheConnectionOnceAndTheGameGoesOn)
{
    TestPeers::RefusingTcpPort refused;
    TestPeers::UdpPeer gateway;
    const std::string port = std::to_string(refused.Port());
    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, gateway, refused.Port()));
    // The kit's clock runs eight times as fast: its 16-second silence takes two.
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_TEST_CLOCK=8"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connecting to the online server 127.0.0.1 port " + port));
    EXPECT_TRUE(run.WaitForLogLines("name: 127.0.0.1,port: " + port + ",address: 2130706433"));
    // The link's connect searched for the gateway where the switch said.
    std::vector<uint8_t> search;
    uint16_t from = 0;
    ASSERT_TRUE(gateway.Receive(search, from, 30000));
    EXPECT_EQ(std::string(search.begin(), search.end()).rfind("M-SEARCH * HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished")) << "the new game does not wait for the server";
    // 16 seconds of the kit's clock after the connect without a word from the channel.
    EXPECT_TRUE(run.WaitForLogLines("conn err -201", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "conn err"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "conn made"), 0u);
    EXPECT_EQ(CountLinesWith(lines, "The gateway search goes to 127.0.0.1 port " + std::to_string(gateway.Port())), 1u);
    EXPECT_EQ(CountLinesWith(lines, "not cleaned up properly"), 0u) << "the core services went with the connection";
    EXPECT_EQ(CountLinesWith(lines, "Vosk::Shutdown: online framework stopped"), 1u);
    ExpectNoGuardRefusal(run);
}

// The shipped options name no server: the start's series fails attempt by attempt through the
// facade's callback and ends with one line, nothing shown to a player who never logged in.
TEST(OnlineLoginConnectionProgram, WithoutALoginServerTheSeriesFailsWithoutConnectingAndShowsNothing)
{
    TestPeers::UdpPeer gateway;
    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, gateway, 0));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connection failed."));
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "Vosk::Init: online framework started"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "No online server is set"), 1u) << "the reason, once";
    EXPECT_EQ(CountLinesWith(lines, "Connection failed."), 1u) << "one series, ended once";
    for (const char* text : {"Connecting to the online server", ",port: ", "conn made", "conn err", "TXN="})
        EXPECT_EQ(CountLinesWith(lines, text), 0u) << text;
    EXPECT_EQ(CountLinesWith(run.TraceLines(), "dialog box:"), 0u);
    ExpectNoGuardRefusal(run);
}

// A sign-in asked for on the login screen with no server to reach waits on the series; at its
// end the screen's error dialog comes once and the connecting screen goes.
TEST(OnlineLoginConnectionProgram, WithoutALoginServerASignInEndsWithTheErrorShownOnce)
{
    TestPeers::UdpPeer gateway;
    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, gateway, 0));
    ASSERT_TRUE(run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen Login\n", 40) &&
                run.WriteInterfaceMovie("LoginConnecting", "", 2) &&
                run.WriteInterfaceMovie("login",
                           "frame 2 command SetValue GUILogin.Email kethra@example.org\n"
                           "frame 3 command SetValue GUILogin.Password Sw0rdfish\n"
                           "frame 4 command SendMessage GUILogin.DoLogin\n",
                           20));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("login.swf: SendMessage GUILogin.DoLogin"));
    EXPECT_TRUE(run.WaitForTrace("dialog box:"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(CountLinesWith(trace, "dialog box:"), 1u) << "the error comes once, at the series' end";
    EXPECT_EQ(CountLinesWith(trace, "[Close]"), 1u);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_GE(CountLinesWith(lines, "Connection failed."), 1u);
    EXPECT_EQ(CountLinesWith(lines, "Connecting to the online server"), 0u);
    EXPECT_EQ(CountLinesWith(lines, "Sw0rdfish"), 0u);
    ExpectNoGuardRefusal(run);
}

// A server that accepts and then closes half-way through its answer to every greeting: each lost
// connection is an attempt of the series, which ends after twenty, and no connection follows.
TEST(OnlineLoginConnectionProgram, AServerThatBreaksEveryGreetingEndsTheSeriesAfterTwentyAttempts)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n",
                   TestPeers::FakeLoginService::Fault::CloseMidReply);
    TestPeers::UdpPeer gateway;
    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, gateway, service.Port()));
    const std::string caFile = run.WritableFolder() + "/Settings/fixture-ca.pem";
    authority.WriteCertificateFile(caFile);
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary | std::ios::app);
        options << "OnlineCAFile=" << caFile << "\r\n";
    }
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connection failed.", 1, 120)) << "the series ends";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "Connecting to the online server 127.0.0.1"), 20u);
    EXPECT_EQ(CountLinesWith(lines, "Online connection lost."), 20u);
    EXPECT_EQ(CountLinesWith(lines, "Connection failed."), 1u);
    size_t greetings = 0;
    for (const auto& packet : service.Packets())
        greetings += TestPeers::FakeLoginService::Field(packet.body, "TXN") == "Hello" ? 1 : 0;
    EXPECT_EQ(greetings, 20u) << "no connection after the series' end";
    EXPECT_EQ(CountLinesWith(run.TraceLines(), "dialog box:"), 0u);
    ExpectNoGuardRefusal(run);
}

// Twenty connect time-outs of 16 s each, on the program's test clock at 128 times real time.
TEST(OnlineLoginConnectionProgram, ARefusedServerEndsTheSeriesOfTwentyAttemptsAndShowsNothing)
{
    TestPeers::RefusingTcpPort refused;
    TestPeers::UdpPeer gateway;
    const std::string port = std::to_string(refused.Port());
    ProgramRun run;
    ASSERT_TRUE(PrepareRun(run, gateway, refused.Port()));
    const pid_t pid = run.Start({}, {"QM_TEST_CLOCK=128"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connection failed.", 1, 120)) << "the series ends";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "Connecting to the online server 127.0.0.1 port " + port), 20u);
    EXPECT_EQ(CountLinesWith(lines, "conn err -201"), 20u);
    EXPECT_EQ(CountLinesWith(lines, "Connection failed."), 1u) << "no second series starts by itself";
    EXPECT_EQ(CountLinesWith(lines, "conn made"), 0u);
    EXPECT_EQ(CountLinesWith(run.TraceLines(), "dialog box:"), 0u) << "a player who never logged in is not told";
    ExpectNoGuardRefusal(run);
}
}
