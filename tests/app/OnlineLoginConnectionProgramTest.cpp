// The login connection in the running program: with a login server named in the development
// switches, the online framework makes its core services at start, looks the server up and
// connects its transport. A server that never answers (a loopback port nobody listens on) fails
// the connection once, after the connect time-out, with the transport's error in the developer
// log, and the game goes on to its quit; the online features try again, up to twenty attempts in
// all, and a player who never logged in is shown nothing when the series ends. Without the switch
// nothing is looked up or connected.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A loopback port bound for the test's life but never listening: a connect to it is refused.
class OnlineLoginRefusedPort
{
public:
    OnlineLoginRefusedPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~OnlineLoginRefusedPort() { ::close(m_socket); }
    OnlineLoginRefusedPort(const OnlineLoginRefusedPort&) = delete;
    OnlineLoginRefusedPort& operator=(const OnlineLoginRefusedPort&) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

size_t CountLinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}
}

TEST(OnlineLoginConnectionProgram, AnUnansweringLoginServerFailsTheConnectionOnceAndTheGameGoesOn)
{
    OnlineLoginRefusedPort refused;
    const std::string port = std::to_string(refused.Port());
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << port << "\r\n";
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connecting to the online server 127.0.0.1 port " + port));
    EXPECT_TRUE(run.WaitForLogLines("name: 127.0.0.1,port: " + port + ",address: 2130706433"));
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished")) << "the new game does not wait for the server";
    // 16 seconds after the connect without a word from the channel.
    EXPECT_TRUE(run.WaitForLogLines("conn err -201", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "conn err"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "conn made"), 0u);
    EXPECT_EQ(CountLinesWith(lines, "not cleaned up properly"), 0u) << "the core services went with the connection";
    EXPECT_EQ(CountLinesWith(lines, "Vosk::Shutdown: online framework stopped"), 1u);
    // The link's connect starts the gateway search, whose multicast the guard refuses; nothing
    // else may try to leave loopback.
    for (const std::string& line : run.TraceLines())
        if (line.find("network guard") != std::string::npos)
            EXPECT_NE(line.find("refused send to 239.255.255.250:1900"), std::string::npos) << line;
}

TEST(OnlineLoginConnectionProgram, WithoutALoginServerNothingIsLookedUpOrConnected)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "Vosk::Init: online framework started"), 1u);
    for (const char* text : {"Connecting to the online server", ",port: ", "conn made", "conn err", "TXN="})
        EXPECT_EQ(CountLinesWith(lines, text), 0u) << text;
}

// Twenty connect time-outs of 16 s each: this test has a longer limit of its own (tests/CMakeLists.txt).
TEST(OnlineLoginConnectionProgram, ARefusedServerEndsTheSeriesOfTwentyAttemptsAndShowsNothing)
{
    OnlineLoginRefusedPort refused;
    const std::string port = std::to_string(refused.Port());
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << port << "\r\n";
    }
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Connection failed.", 1, 480)) << "the series ends";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLinesWith(lines, "Connecting to the online server 127.0.0.1 port " + port), 20u);
    EXPECT_EQ(CountLinesWith(lines, "conn err -201"), 20u);
    EXPECT_EQ(CountLinesWith(lines, "Connection failed."), 1u) << "no second series starts by itself";
    EXPECT_EQ(CountLinesWith(lines, "conn made"), 0u);
    for (const std::string& line : run.TraceLines())
    {
        EXPECT_EQ(line.find("dialog box:"), std::string::npos) << "a player who never logged in is not told: " << line;
        if (line.find("network guard") != std::string::npos)
            EXPECT_NE(line.find("refused send to 239.255.255.250:1900"), std::string::npos) << line;
    }
}
