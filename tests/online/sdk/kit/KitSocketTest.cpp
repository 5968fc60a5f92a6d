// The kit's socket layer on loopback against the project's own peers (ports bound to 0 and read
// back): streams, datagrams through the receive thread, virtual ports, the address map, look-ups,
// the error table through the platform's fault hooks, and the guard.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"

#include "client/GameLayerServices.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
using SocketsStandIn::Call;
namespace Control = SocketsStandIn::Control;

constexpr uint32_t KitTestLoopback = 0x7F000001u;

// Waits (bounded) until `done` holds, yielding; false at the end of the bound.
template <typename Condition>
bool KitSocketWaitFor(Condition done, int32_t milliseconds = 5000)
{
    // The steady clock keeps the bound right when the wall clock is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the time, so it runs at least once, and it is not called
    // again after it holds. Callers rely on this: many conditions receive data, and a further call
    // would consume the next message or overwrite the result.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class KitSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Faults, names and counters in the platform layer are shared by all tests, so they are
        // cleared before the start, and again after the stop.
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
    }
    void TearDown() override
    {
        // A test may already have stopped the layer, and a second SockStop would return -1. For
        // the others, this stop also closes the sockets they left open.
        if (SockIsStarted())
            SockStop(0);
        Control::ResetAll();
    }

    // A datagram socket bound to a loopback port of the system's choice.
    KitSocket* BoundDatagram(uint16_t& port)
    {
        KitSocket* s = SockOpen(KitAfInet, KitSockDatagram, 0);
        // Port 0 lets the system choose a free port, so tests do not collide on a fixed number.
        // The chosen port is read back below through the 'bind' query.
        const KitSockAddr local = SockAddress(KitTestLoopback, 0);
        EXPECT_EQ(SockBind(s, &local, sizeof local), 0);
        KitSockAddr bound;
        EXPECT_EQ(SockQuery(s, KitCode("bind"), 0, &bound, sizeof bound), 0);
        port = SockPortHost(bound);
        return s;
    }

    // A stream connected to the peer, its connect seen through to 'stat' 1.
    KitSocket* ConnectedStream(uint16_t port)
    {
        KitSocket* s = SockOpen(KitAfInet, KitSockStream, 0);
        const KitSockAddr to = SockAddress(KitTestLoopback, port);
        // A result of 0 only says that the connect was started. The 'stat' query then gives 0
        // while it is pending, 1 once connected and -1 after a failure, so the wait ends on either
        // outcome and the last check tells them apart.
        EXPECT_EQ(SockConnect(s, &to, sizeof to), 0);
        EXPECT_TRUE(KitSocketWaitFor([&] { return SockQuery(s, KitCode("stat"), 0, nullptr, 0) != 0; }));
        EXPECT_EQ(SockQuery(s, KitCode("stat"), 0, nullptr, 0), 1);
        return s;
    }
};

TEST_F(KitSocketTest, StreamConnectsSendsReceivesAndSeesThePeerClose)
{
    TestPeers::TcpPeer peer(TestPeers::TcpPeer::Mode::Echo);
    KitSocket* s = ConnectedStream(peer.Port());
    EXPECT_EQ(SockSetting(s, KitCode("ndly"), 1, nullptr, nullptr), 0);
    char buffer[64];
    // On a stream, 0 means that nothing has arrived yet; the end of the connection is reported as
    // -1. That is the reverse of the usual recv convention, where 0 marks the end.
    EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr), 0) << "no data yet";
    EXPECT_EQ(SockSend(s, "hello", 5, 0, nullptr, 0), 5);
    // The list ends with a null pointer, as no count is passed. The poll waits up to 5000
    // milliseconds, so the receive below needs no loop of its own.
    KitSocket* list[] = {s, nullptr};
    EXPECT_EQ(SockSetting(nullptr, KitCode("poll"), 5000, list, nullptr), 1);
    KitSockAddr from;
    int32_t fromLength = 0;
    EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, &from, &fromLength), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    KitSockAddr peerAddress;
    EXPECT_EQ(SockQuery(s, KitCode("peer"), 0, &peerAddress, sizeof peerAddress), 0);
    EXPECT_EQ(SockPortHost(peerAddress), peer.Port());
    EXPECT_EQ(SockClose(s), 0);
    // Closing the same handle again is reported as -1.
    EXPECT_EQ(SockClose(s), -1);
    EXPECT_EQ(peer.Finish(), "hello");

    TestPeers::TcpPeer closing(TestPeers::TcpPeer::Mode::Close);
    KitSocket* c = ConnectedStream(closing.Port());
    closing.Finish();
    // Zero results are skipped until the close is seen. The repeated receive below checks that the
    // closed state lasts.
    EXPECT_TRUE(KitSocketWaitFor([&] { return SockRecv(c, buffer, sizeof buffer, 0, nullptr, nullptr) != 0; }));
    EXPECT_EQ(SockRecv(c, buffer, sizeof buffer, 0, nullptr, nullptr), -1);
}

TEST_F(KitSocketTest, RefusedPortAndPeerReset)
{
    KitSocket* s = SockOpen(KitAfInet, KitSockStream, 0);
    TestPeers::RefusingTcpPort refusing;
    const KitSockAddr nobody = SockAddress(KitTestLoopback, refusing.Port());
    const int32_t connect = SockConnect(s, &nobody, sizeof nobody);
    // Loopback may refuse at once or only after the connect has started. Both ways are accepted:
    // an immediate refusal must return -6, a later one shows up through 'stat', and both must end
    // with 'stat' at -1.
    if (connect == 0)
        EXPECT_TRUE(KitSocketWaitFor([&] { return SockQuery(s, KitCode("stat"), 0, nullptr, 0) != 0; }));
    else
        EXPECT_EQ(connect, -6);
    EXPECT_EQ(SockQuery(s, KitCode("stat"), 0, nullptr, 0), -1);

    TestPeers::TcpPeer resetting(TestPeers::TcpPeer::Mode::Reset);
    KitSocket* r = ConnectedStream(resetting.Port());
    EXPECT_EQ(SockSend(r, "x", 1, 0, nullptr, 0), 1);
    resetting.Finish();
    char buffer[8];
    int32_t received = 0;
    // The result is stored inside the condition because receiving again just to read the code
    // might not give the same value. A reset has its own code, -13, apart from the -1 of an
    // orderly close.
    EXPECT_TRUE(KitSocketWaitFor([&] { return (received = SockRecv(r, buffer, sizeof buffer, 0, nullptr, nullptr)) != 0; }));
    EXPECT_EQ(received, -13);
}

TEST_F(KitSocketTest, DatagramsArriveWithTheirSourceAndTick)
{
    uint16_t port = 0;
    KitSocket* s = BoundDatagram(port);
    // The buffer is larger than the kit's own limit, so when a datagram is cut further down, the
    // cut comes from KitSockBufferSize and not from the size passed here.
    char buffer[KitSockBufferSize + 8];
    // An empty datagram socket gives -1, where a stream gives 0, so the waits in this test compare
    // with -1.
    EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr), -1) << "empty";
    TestPeers::UdpPeer peer;
    const uint32_t before = KitTick();
    ASSERT_TRUE(peer.SendTo(port, "one", 3));
    ASSERT_TRUE(peer.SendTo(port, "two!", 4));
    KitSockAddr from;
    int32_t fromLength = 0;
    int32_t n = -1;
    ASSERT_TRUE(KitSocketWaitFor([&] { return (n = SockRecv(s, buffer, sizeof buffer, 0, &from, &fromLength)) != -1; }));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_EQ(fromLength, 16);
    EXPECT_EQ(SockPortHost(from), peer.Port());
    EXPECT_EQ(SockAddressHost(from), KitTestLoopback);
    // The address tail carries the tick of arrival. Both sides are unsigned distances from before,
    // so the check survives a wrap of the counter: with before at 0xFFFFFFF0 and a tail of 5, the
    // distance is 21.
    EXPECT_LE(SockAddressTail(from) - before, KitTick() - before);
    // The next one waits in the system's buffer until the first was taken.
    ASSERT_TRUE(KitSocketWaitFor([&] { return (n = SockRecv(s, buffer, sizeof buffer, 0, &from, &fromLength)) != -1; }));
    EXPECT_EQ(n, 4);

    // Replies go back to the peer; a datagram longer than the buffer is cut and counted.
    const KitSockAddr to = SockAddress(KitTestLoopback, peer.Port());
    EXPECT_EQ(SockSend(s, "back", 4, 0, &to, sizeof to), 4);
    std::vector<uint8_t> reply;
    uint16_t replyPort = 0;
    ASSERT_TRUE(peer.Receive(reply, replyPort));
    // The reply must leave from the bound port, so that the peer can answer to the same address.
    EXPECT_EQ(replyPort, port);
    std::vector<uint8_t> big(2000, 0x5A);
    ASSERT_TRUE(peer.SendTo(port, big.data(), big.size()));
    ASSERT_TRUE(KitSocketWaitFor([&] { return (n = SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr)) != -1; }));
    EXPECT_EQ(n, KitSockBufferSize);
    EXPECT_EQ(Control::CutDatagrams(), 1);
    EXPECT_EQ(SockQuery(nullptr, KitCode("maxp"), 0, nullptr, 0), KitSockBufferSize);
}

TEST_F(KitSocketTest, VirtualPortsArePushedAndSendOnlyThroughTheHook)
{
    // The port is registered before the bind, which makes the socket bound to 4000 a virtual one.
    // Without a send hook such a socket has no way out, and SockSend returns -11.
    EXPECT_EQ(SockSetting(nullptr, KitCode("vadd"), 4000, nullptr, nullptr), 0);
    KitSocket* s = SockOpen(KitAfInet, KitSockDatagram, 0);
    const KitSockAddr local = SockAddress(0, 4000);
    EXPECT_EQ(SockBind(s, &local, sizeof local), 0);
    KitSocket* found = nullptr;
    // Without a socket, the 'bind' query looks up the socket that holds the given port.
    EXPECT_EQ(SockQuery(nullptr, KitCode("bind"), 4000, &found, sizeof found), 0);
    EXPECT_EQ(found, s);
    KitSockAddr bound;
    EXPECT_EQ(SockQuery(s, KitCode("bind"), 0, &bound, sizeof bound), 0);
    EXPECT_EQ(SockPortHost(bound), 4000);
    const KitSockAddr to = SockAddress(KitTestLoopback, 9);
    EXPECT_EQ(SockSend(s, "x", 1, 0, &to, sizeof to), -11);

    const KitSockAddr source = SockAddress(0x0A010203u, 777);
    char big[KitSockBufferSize + 1] = {};
    // One byte over the limit is refused, and nothing of it is queued: the first receive below
    // returns "abc".
    EXPECT_EQ(SockSetting(s, KitCode("push"), sizeof big, big, const_cast<KitSockAddr*>(&source)), -1);
    EXPECT_EQ(SockSetting(s, KitCode("push"), 3, const_cast<char*>("abc"), const_cast<KitSockAddr*>(&source)), 0);
    char buffer[8];
    KitSockAddr from;
    int32_t fromLength = 0;
    EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, &from, &fromLength), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(SockAddressHost(from), 0x0A010203u);
    EXPECT_EQ(SockPortHost(from), 777);

    // The counter is static so that the hook can use it without a capture; only a lambda without
    // captures converts to the plain function pointer needed below. It is set to 0 by hand because
    // it keeps its value when the test is repeated.
    static int32_t hookCalls;
    hookCalls = 0;
    auto hook = [](KitSocket*, int32_t type, const void*, int32_t length, const KitSockAddr*, void* reference) -> int32_t {
        ++hookCalls;
        EXPECT_EQ(type, KitSockDatagram);
        EXPECT_EQ(reference, &hookCalls);
        return length;
    };
    // The hook's result becomes the result of SockSend, and the last argument comes back to the
    // hook as its reference.
    EXPECT_EQ(SockSetting(nullptr, KitCode("sdcb"), 0, reinterpret_cast<void*>(+hook), &hookCalls), 0);
    EXPECT_EQ(SockSend(s, "abcd", 4, 0, &to, sizeof to), 4);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(SockSetting(nullptr, KitCode("vdel"), 4000, nullptr, nullptr), 0);
    EXPECT_EQ(SockSetting(nullptr, KitCode("vdel"), 4000, nullptr, nullptr), -1);
    // The table holds 32 ports. Ports 5000 to 5031 fit only because 4000 was removed first, and
    // the next one is refused with -1.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(SockSetting(nullptr, KitCode("vadd"), 5000 + i, nullptr, nullptr), 0);
    EXPECT_EQ(SockSetting(nullptr, KitCode("vadd"), 6000, nullptr, nullptr), -1);
}

TEST_F(KitSocketTest, MappedMulticastReachesALoopbackPeerAndOthersAreRefused)
{
    TestPeers::UdpPeer gateway;
    // Discovery's multicast group, through an alias for the whole group range, onto the peer.
    KitAddressAlias alias;
    std::strcpy(alias.pattern, "239.*");
    alias.replacement = 0xEFFFFFFAu;
    EXPECT_EQ(SockSetting(nullptr, KitCode("mnx+"), 0, &alias, nullptr), 0);
    KitAddressMapEntry entry;
    entry.matchAddress = 0xEFFFFFFAu;
    entry.matchMask = 0xFFFFFFFFu;
    entry.newAddress = KitTestLoopback;
    entry.tail = 0x01020304u;
    // The upper half holds the new port and the lower half the port to match. A peer on port 40000
    // gives 0x9C40076C.
    entry.ports = (uint32_t(gateway.Port()) << 16) | 1900u;
    EXPECT_EQ(SockSetting(nullptr, KitCode("max+"), 0, &entry, nullptr), 0);
    KitAddressMapEntry copy[32];
    // The query copies the whole table, used or not: 32 entries of 20 bytes are 640.
    EXPECT_EQ(SockQuery(nullptr, KitCode("xmap"), 0, copy, sizeof copy), 640);
    EXPECT_EQ(copy[0].newAddress, KitTestLoopback);

    KitSockAddr mapped;
    const KitSockAddr group = SockAddress(0xEF010101u, 1900);
    EXPECT_EQ(SockSetting(nullptr, KitCode("madr"), 0, const_cast<KitSockAddr*>(&group), &mapped), 0);
    EXPECT_EQ(SockAddressHost(mapped), KitTestLoopback);
    EXPECT_EQ(SockPortHost(mapped), gateway.Port());
    EXPECT_EQ(SockAddressTail(mapped), 0x01020304u);

    uint16_t port = 0;
    KitSocket* s = BoundDatagram(port);
    // The send takes the same mapping by itself; the caller passes the group address unchanged.
    EXPECT_EQ(SockSend(s, "M-SEARCH", 8, 0, &group, sizeof group), 8);
    std::vector<uint8_t> got;
    uint16_t from = 0;
    ASSERT_TRUE(gateway.Receive(got, from));
    EXPECT_EQ(std::string(got.begin(), got.end()), "M-SEARCH");
    EXPECT_EQ(Control::Refusals(), 0);

    // Another port of the group is not mapped: the guard refuses it and nothing is sent.
    const KitSockAddr other = SockAddress(0xEFFFFFFAu, 1901);
    EXPECT_EQ(SockSend(s, "x", 1, 0, &other, sizeof other), -5);
    const KitSockAddr outside = SockAddress(0xC0A80101u, 80);
    KitSocket* t = SockOpen(KitAfInet, KitSockStream, 0);
    EXPECT_EQ(SockConnect(t, &outside, sizeof outside), -5);
    EXPECT_EQ(Control::Refusals(), 2);
    EXPECT_FALSE(gateway.Receive(got, from, 50));

    EXPECT_EQ(SockSetting(nullptr, KitCode("max-"), 0, &entry, nullptr), 0);
    // The entry is already gone, so removing it a second time gives -1.
    EXPECT_EQ(SockSetting(nullptr, KitCode("max-"), 0, &entry, nullptr), -1);
    EXPECT_EQ(SockSetting(nullptr, KitCode("mnx-"), 0, nullptr, nullptr), 0);
}

TEST_F(KitSocketTest, LookUps)
{
    // Dotted numbers are settled without a thread, so Done answers at once: 1 for a full address,
    // -2 for three parts or for a part above 255.
    const std::pair<const char*, int32_t> immediate[] = {{"127.0.0.1", 1}, {"10.1.2.3", 1}, {"10.1.2", -2}, {"1.2.3.256", -2}};
    for (const auto& [name, done] : immediate)
    {
        KitLookup* lookup = SockLookup(name, 1000);
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(lookup->Done(lookup), done) << name;
        lookup->Free(lookup);
    }
    EXPECT_EQ(SockLookup("localhost", -1), nullptr);
    EXPECT_EQ(SockLookupThreads(), 0);

    Control::FailName("broken.test");
    Control::MapName("gateway.test", 0x7F000002u);
    KitLookup* local = SockLookup("localhost", 1000);
    KitLookup* failed = SockLookup("broken.test", 1000);
    KitLookup* mapped = SockLookup("gateway.test", 1000);
    KitLookup* refused = SockLookup("example.invalid", 1000);
    // All four look-ups are started before the first wait, so they may overlap and must not mix up
    // their results.
    for (KitLookup* l : {local, failed, mapped, refused})
        ASSERT_TRUE(KitSocketWaitFor([&] { return l->Done(l) != 0; }));
    EXPECT_EQ(local->Done(local), 1);
    EXPECT_EQ(local->address, KitTestLoopback);
    EXPECT_EQ(failed->Done(failed), -1);
    EXPECT_EQ(mapped->address, 0x7F000002u);
    EXPECT_EQ(refused->Done(refused), -1);
    // Only the unknown name counts as refused by the guard. The name set to fail gives the same -1
    // but is not counted.
    EXPECT_EQ(Control::Refusals(), 1);
    for (KitLookup* l : {local, failed, mapped, refused})
        l->Free(l);

    // A held look-up stays pending until released; its record outlives an early free.
    Control::HoldLookups(true);
    KitLookup* held = SockLookup("gateway.test", 1000);
    KitLookup* freedEarly = SockLookup("localhost", 1000);
    // Both look-ups must have reached the hold before one is freed, otherwise the early free might
    // meet one that has not started or has already finished.
    ASSERT_TRUE(KitSocketWaitFor([] { return Control::HeldLookups() == 2; }));
    EXPECT_EQ(held->Done(held), 0);
    freedEarly->Free(freedEarly);
    Control::HoldLookups(false);
    ASSERT_TRUE(KitSocketWaitFor([&] { return held->Done(held) != 0; }));
    EXPECT_EQ(held->address, 0x7F000002u);
    held->Free(held);
}

TEST_F(KitSocketTest, ErrorTableThroughTheFaultHooks)
{
    TestPeers::TcpPeer peer(TestPeers::TcpPeer::Mode::Echo);
    KitSocket* s = ConnectedStream(peer.Port());
    // One table serves send, receive and connect, since each error maps to the same code in all
    // three. Errors that only mean "not yet" become 0, including EINPROGRESS, the normal answer of
    // a connect that does not block.
    const std::pair<int, int32_t> table[] = {
        {EWOULDBLOCK, 0}, {EAGAIN, 0}, {EINPROGRESS, 0}, {EINVAL, -11}, {ENETUNREACH, -5}, {EHOSTUNREACH, -5},
        {ENOTCONN, -2}, {ECONNREFUSED, -6}, {ECONNRESET, -13}, {EPIPE, -13}, {EACCES, -7}, {EMSGSIZE, -7},
    };
    char buffer[8];
    for (const auto& [error, code] : table)
    {
        // An armed fault hits only the next call of its kind. The real connection is not harmed,
        // so the same stream serves every row and the short send afterwards.
        Control::FailNext(Call::Send, error);
        EXPECT_EQ(SockSend(s, "x", 1, 0, nullptr, 0), code) << error;
        Control::FailNext(Call::Receive, error);
        EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr), code) << error;
        // Each row connects a new socket, so no state from an earlier failed connect carries over.
        KitSocket* c = SockOpen(KitAfInet, KitSockStream, 0);
        Control::FailNext(Call::Connect, error);
        const KitSockAddr to = SockAddress(KitTestLoopback, peer.Port());
        EXPECT_EQ(SockConnect(c, &to, sizeof to), code) << error;
        SockClose(c);
    }
    Control::ShortNextSend(2);
    // A partial send returns the bytes taken, 2 of 6; sending the rest is up to the caller.
    EXPECT_EQ(SockSend(s, "abcdef", 6, 0, nullptr, 0), 2);
    // Closed and virtual handles.
    SockClose(s);
    EXPECT_EQ(SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr), -11);
}

TEST_F(KitSocketTest, RouteAddressAndTheOverride)
{
    KitSockAddr local;
    const KitSockAddr loopback = SockAddress(KitTestLoopback, 79);
    EXPECT_EQ(SockRouteAddress(&local, sizeof local, &loopback, sizeof loopback), 0);
    EXPECT_EQ(SockAddressHost(local), KitTestLoopback);
    // A length of 8 is shorter than a whole address, so the call fails with -1 before the family
    // matters.
    EXPECT_EQ(SockRouteAddress(&local, sizeof local, &loopback, 8), -1);
    KitSockAddr other = loopback;
    other.family = 10;
    EXPECT_EQ(SockRouteAddress(&local, sizeof local, &other, sizeof other), -3);
    // The failed call clears the result: the loopback address from the first query must not remain
    // in it.
    EXPECT_EQ(local.address, 0u);

    // Beyond loopback the guard refuses the query; the interface address answers instead.
    Control::SetInterfaceAddress(0x0A000009u);
    const KitSockAddr privateAddress = SockAddress(0xC0A80101u, 79);
    EXPECT_EQ(SockRouteAddress(&local, sizeof local, &privateAddress, sizeof privateAddress), 0);
    EXPECT_EQ(SockAddressHost(local), 0x0A000009u);
    EXPECT_EQ(Control::Refusals(), 1);
    SockSetting(nullptr, KitCode("ladr"), static_cast<int32_t>(0x0A000007u), nullptr, nullptr);
    EXPECT_EQ(SockRouteAddress(&local, sizeof local, &privateAddress, sizeof privateAddress), 0);
    EXPECT_EQ(SockAddressHost(local), 0x0A000007u);
    EXPECT_EQ(Control::Refusals(), 1);
}

TEST_F(KitSocketTest, StopClosesEverySocketAndJoinsItsThreads)
{
    uint16_t port = 0;
    // The returned sockets are dropped on purpose. Two datagram sockets and one stream make the
    // three that SockStop has to close.
    BoundDatagram(port);
    BoundDatagram(port);
    SockOpen(KitAfInet, KitSockStream, 0);
    Control::HoldLookups(true);
    KitLookup* pending = SockLookup("gateway.test", 1000);
    ASSERT_TRUE(KitSocketWaitFor([] { return Control::HeldLookups() == 1; }));
    // Freeing the look-up does not end its thread, which is still held and counted below.
    pending->Free(pending);
    EXPECT_EQ(SockLookupThreads(), 1);
    EXPECT_EQ(Control::OpenSockets(), 3);
    EXPECT_EQ(SockReceiveThreadState(), 1);
    // The hold is lifted before the stop, because SockStop waits for the look-up thread and a held
    // one could not finish.
    Control::HoldLookups(false);
    EXPECT_EQ(SockStop(0), 0);
    EXPECT_EQ(SockStop(0), -1);
    EXPECT_EQ(Control::OpenSockets(), 0);
    EXPECT_EQ(SockLookupThreads(), 0);
    // The stop also ends the kit's base layer and its idle thread, not just the sockets.
    EXPECT_EQ(KitIdleThreadState(), 0);
    EXPECT_FALSE(KitIsStarted());
}

TEST_F(KitSocketTest, TextHelpers)
{
    KitSockAddr a;
    EXPECT_EQ(SockTextAddress("192.168.1.20", &a), 0);
    char text[16];
    SockAddressText(&a, text);
    EXPECT_STREQ(text, "192.168.1.20");
    EXPECT_EQ(SockTextAddress("192.168.1", &a), -1);
    // A text that cannot be read leaves 0 in the address, not the value from the earlier call.
    EXPECT_EQ(a.address, 0u);
    EXPECT_STREQ(SockHostText(0x7F000001u), "127.0.0.1");
    EXPECT_STREQ(SockNumberText(-42), "-42");
    EXPECT_EQ(SockSwap16(0x1234), 0x3412);
    EXPECT_EQ(SockSwap32(0x12345678u), 0x78563412u);
}
}
