// The socket layer's guard, resolver and non-blocking calls: destinations beyond loopback refused,
// counted and traced with nothing sent unless QM_NET_ALLOW allows them; the wait with its wake
// object; the fault hooks.
#include "platform/sockets/Sockets.h"
#include "platform/sockets/StandIn.h"
#include "platform/win32/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace Control = SocketsStandIn::Control;

// Exercises the socket calls through their results and through the counters behind Control: bytes
// per socket and refusals so far. The guard's answers depend on shared state, namely the allow
// list, the name table and those counters, so the fixture resets it around each test. The tests
// first shape that state, by environment variable or through Control, then make the calls and read
// back codes and counts.
class SocketGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { Control::ResetAll(); }
    // googletest runs this after a failed ASSERT too, so a list set by a test that ended early
    // does not reach the next one.
    void TearDown() override
    {
        ::unsetenv("QM_NET_ALLOW");
        Control::ResetAll();
    }
};

TEST_F(SocketGuardTest, RefusalsAreCountedAndTracedAndNothingLeaves)
{
    // The suite clears any allow list of the shell that runs it; a probe below would otherwise
    // leave the machine where that list allows it.
    ASSERT_EQ(std::getenv("QM_NET_ALLOW"), nullptr) << "QM_NET_ALLOW is set: the probes are not sent";
    // The process id keeps test processes that run side by side out of each other's trace file.
    const std::string trace = (std::filesystem::temp_directory_path() /
                               ("qm_guard_trace_" + std::to_string(::getpid()) + ".txt")).string();
    std::filesystem::remove(trace);
    ::setenv("QM_PLATFORM_TRACE", trace.c_str(), 1);
    Win32::ResetTrace();

    int32_t error = 0;
    const Sockets::Socket udp = Sockets::OpenSocket(Sockets::SocketType::Datagram, 0, error);
    ASSERT_NE(udp, Sockets::kInvalidSocket);
    // Addresses are numbers with the first octet on top: 0x08080808 is 8.8.8.8.
    const Sockets::Address outside{0x08080808u, 53};
    EXPECT_EQ(Sockets::SendTo(udp, "q", 1, &outside), -5);
    EXPECT_EQ(Control::BytesSent(udp), 0u);
    const Sockets::Socket tcp = Sockets::OpenSocket(Sockets::SocketType::Stream, 0, error);
    EXPECT_EQ(Sockets::ConnectTo(tcp, Sockets::Address{0xC0A80101u, 79}), -5);
    EXPECT_EQ(Sockets::ConnectTcp(0x0A000001u, 80), Sockets::kInvalidSocket);
    uint32_t local = 0;
    EXPECT_EQ(Sockets::RouteAddress(Sockets::Address{0xC0A80101u, 79}, local), -5);
    uint32_t address = 0;
    // A failed look-up gives -1 as well, so the refusal shows in the counter and the trace line,
    // not in this result.
    EXPECT_EQ(Sockets::Resolve("example.invalid", address), -1);
    // One each for SendTo, ConnectTo, ConnectTcp, RouteAddress and Resolve.
    EXPECT_EQ(Control::Refusals(), 5);
    Sockets::ShutdownAndClose(udp);
    Sockets::ShutdownAndClose(tcp);

    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();
    std::ifstream in(trace);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_NE(lines.str().find("network guard: refused send to 8.8.8.8:53\n"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("network guard: refused connect 192.168.1.1:79\n"), std::string::npos);
    EXPECT_NE(lines.str().find("network guard: refused look-up example.invalid\n"), std::string::npos);
    std::filesystem::remove(trace);
}

TEST_F(SocketGuardTest, TheAllowListLetsNamedDestinationsThrough)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"10.0.0.1", true}, {"10.0.0.2", false}, {"10.0.0.0/24", true}, {"10.0.1.0/24", false},
        {" 192.168.1.1 , 10.0.0.0/8", true}, {"*", true}, {"10.0.0.1/40", false},
    };
    for (const auto& [list, allowed] : cases)
    {
        ::setenv("QM_NET_ALLOW", list, 1);
        Control::ResetAll();
        EXPECT_EQ(Sockets::IsDestinationAllowed(0x0A000001u), allowed) << list;
        EXPECT_TRUE(Sockets::IsDestinationAllowed(0x7F000005u)) << list;
    }
    ::unsetenv("QM_NET_ALLOW");
    Control::SetAllowList("172.16.0.0/12");
    // A /12 fixes the upper four bits of the second octet: 31 (0x1F) shares them with 16 (0x10),
    // 32 (0x20) does not.
    EXPECT_TRUE(Sockets::IsDestinationAllowed(0xAC1F0001u));
    EXPECT_FALSE(Sockets::IsDestinationAllowed(0xAC200001u));
}

TEST_F(SocketGuardTest, ResolverMapsFailsAndAnswersLocalhostWithoutALookUp)
{
    uint32_t address = 0;
    EXPECT_EQ(Sockets::Resolve("LocalHost", address), 0);
    EXPECT_EQ(address, Sockets::kLoopbackAddress);
    EXPECT_EQ(Sockets::Resolve("10.2.3.4", address), 0);
    EXPECT_EQ(address, 0x0A020304u);
    Control::MapName("Peer.Test", 0x7F000009u);
    EXPECT_EQ(Sockets::Resolve("peer.test", address), 0);
    EXPECT_EQ(address, 0x7F000009u);
    // A name marked as failing wins over the built-in localhost answer.
    Control::FailName("localhost");
    EXPECT_EQ(Sockets::Resolve("localhost", address), -1);
    EXPECT_EQ(Sockets::Resolve("", address), -1);
    EXPECT_EQ(Control::Refusals(), 0);
}

TEST_F(SocketGuardTest, WaitEndsOnDataOrTheWakeObject)
{
    int32_t error = 0;
    const Sockets::Socket a = Sockets::OpenSocket(Sockets::SocketType::Datagram, 0, error);
    ASSERT_EQ(Sockets::BindTo(a, Sockets::Address{Sockets::kLoopbackAddress, 0}), 0);
    Sockets::Address bound;
    ASSERT_EQ(Sockets::GetLocalAddress(a, bound), 0);
    const int32_t wake = Sockets::CreateWake();
    ASSERT_GE(wake, 0);
    uint8_t ready[1] = {9};
    // Starts true so that the false below must come from the call.
    bool woken = true;
    EXPECT_EQ(Sockets::WaitSockets(&a, 1, wake, 0, ready, &woken), 0);
    EXPECT_FALSE(woken);
    Sockets::SetWake(wake);
    Sockets::SetWake(wake);
    // -1 waits without limit, so the wake object has to end this wait; it is not counted among the
    // ready sockets.
    EXPECT_EQ(Sockets::WaitSockets(&a, 1, wake, -1, ready, &woken), 0);
    EXPECT_TRUE(woken);
    // Auto-reset: set twice, woken once.
    EXPECT_EQ(Sockets::WaitSockets(&a, 1, wake, 0, ready, &woken), 0);
    EXPECT_FALSE(woken);
    EXPECT_EQ(Sockets::SendTo(a, "ab", 2, &bound), 2);
    EXPECT_EQ(Sockets::WaitSockets(&a, 1, wake, -1, ready, &woken), 1);
    EXPECT_EQ(ready[0], 1);
    char buffer[1];
    bool cut = false;
    Sockets::Address from;
    // The socket sent to itself. One of the two bytes fits and the rest of the datagram is
    // dropped, hence the cut flag here and nothing left for the next read.
    EXPECT_EQ(Sockets::ReceiveFrom(a, buffer, sizeof buffer, &from, &cut), 1);
    EXPECT_TRUE(cut);
    EXPECT_EQ(from.port, bound.port);
    EXPECT_EQ(Sockets::ReceiveFrom(a, buffer, sizeof buffer, &from, &cut), Sockets::kNothingYet);
    EXPECT_EQ(Control::BytesSent(a), 2u);
    EXPECT_EQ(Control::BytesReceived(a), 1u);
    // There is one socket behind the pointer, so the count has to be refused before the array is
    // walked.
    EXPECT_EQ(Sockets::WaitSockets(&a, Sockets::kMaxWaitSockets + 1, -1, 0, nullptr, nullptr), -11);
    Sockets::CloseWake(wake);
    Sockets::ShutdownAndClose(a);
}
}
