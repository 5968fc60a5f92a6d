// The socket layer: the UDP socket and its receive task on the Network thread, the address table,
// address texts and host-name resolution. Everything stays on 127.0.0.1 and names resolve only
// through the resolver's test table, so the guard never has anything to refuse.
#include "online/net/CNetLayer.h"
#include "online/net/CNetSocketLayer.h"
#include "platform/sockets/Sockets.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/net/NetTestClock.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A copy of one datagram taken from the incoming store. The sender is an index into the layer's
// address table, not an address, so GetAddressEntry or GetAddressText is needed to learn who sent
// it.
struct Received
{
    int32_t sender = 0;
    std::vector<uint8_t> bytes;
};

using QmTest::NetworkMarker;

// Returns once a marker queued here has run on the Network thread. The promise lives on this stack
// frame, so the wait must come before the return. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void WaitForNetworkThread()
{
    std::promise<void> done;
    ASSERT_TRUE(Multithreading::GetThreadManager()->QueueTask(new NetworkMarker(done)));
    done.get_future().wait();
}

// The members are destroyed in reverse order: the layer goes first, while the thread manager and
// the clock it works with still exist. The destructor's body runs before that, so the refusals are
// counted with the layer still alive.
class SocketLayerTest : public ::testing::Test
{
protected:
    SocketLayerTest() { SocketsStandIn::Control::ResetAll(); }
    ~SocketLayerTest() override
    {
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing reached beyond loopback";
        SocketsStandIn::Control::ResetAll();
    }

    // The datagrams in the incoming store once `count` of them are there (the receive task works
    // on the Network thread meanwhile), each let go after it is read.
    static std::vector<Received> Drain(CNetSocketLayer& layer, int32_t count)
    {
        // Real time, not the test clock, which stands still unless a test moves it. When the 20
        // seconds run out the loop just ends and returns what is there, so callers must check the
        // size of the result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            // The lock is held only for the count and dropped before yielding, or the receive task
            // could not add the datagrams waited for.
            layer.GetIncomingStore().Lock();
            const int32_t stored = layer.GetIncomingStore().GetFramesInUse();
            layer.GetIncomingStore().Unlock();
            if (stored >= count || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::yield();
        }
        std::vector<Received> out;
        // The read loop takes everything stored, which may be more than the count asked for. Tests
        // rely on this to notice a datagram that should have been dropped.
        layer.BeginIncoming();
        Received next;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        while (layer.NextIncoming(next.sender, data, length))
        {
            // The bytes are copied before ReleaseIncoming, because the pointer refers to the
            // stored frame and must not be used once that frame is let go.
            next.bytes.assign(data, data + length);
            out.push_back(next);
            layer.ReleaseIncoming();
        }
        layer.EndIncoming();
        return out;
    }

    // Declared before the layer so that it outlives it: the layer's receive task and name look-ups
    // run on this manager's Network thread.
    QmTest::RunningThreadManager threads{2};
    NetTest::TestClock clock;
    CNetLayer net;
};

TEST_F(SocketLayerTest, TheUdpSocketStoresWholeDatagramsTaggedWithTheirSenderAndDropsLongerOnes)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    ASSERT_EQ(layer.OpenUDP(1, 0, 0, 9), 1);
    const int32_t port = layer.GetLocalPort(1);
    EXPECT_GT(port, 0) << "the port the system chose is read back";
    EXPECT_EQ(layer.GetSendPort(), port);
    EXPECT_EQ(layer.OpenUDP(1, 0, 0, 0), 0) << "one socket at a time";
    EXPECT_EQ(layer.GetLocalPort(2), -1);

    CNetLayer other;
    ASSERT_TRUE(other.Initialize());
    ASSERT_EQ(other.GetSocketLayer()->OpenUDP(1, 0, 0, 0), 1);
    const uint16_t otherPort = static_cast<uint16_t>(other.GetSocketLayer()->GetLocalPort(1));
    const uint32_t loopback = Sockets::kLoopbackAddress;
    const int32_t toFirst = other.GetSocketLayer()->FindOrAddAddress(1, &loopback, 0, static_cast<uint16_t>(port));
    ASSERT_EQ(toFirst, 0);

    // Only the difference is checked later, so the counter's starting value does not matter.
    const int32_t cutBefore = SocketsStandIn::Control::CutDatagrams();
    // The datagram that is too long goes between two that fit. Once the 960-byte one is in the
    // store, the 961-byte one before it has been dealt with, so both the drain and the cut counter
    // have settled. The fill byte is the size cut to 8 bits: 10 stays 10, and 960 becomes 192.
    for (const size_t size : {size_t(10), size_t(961), size_t(960)})
    {
        const std::vector<uint8_t> bytes(size, static_cast<uint8_t>(size));
        // Sending 961 bytes reports success as well: the limit of 960 is applied where datagrams
        // are received.
        EXPECT_EQ(other.GetSocketLayer()->SendDatagram(toFirst, bytes.data(), static_cast<int32_t>(size), 0, 0), 1);
    }
    const std::vector<Received> got = Drain(layer, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(10, 10));
    EXPECT_EQ(got[1].bytes, std::vector<uint8_t>(960, static_cast<uint8_t>(960)));
    EXPECT_EQ(SocketsStandIn::Control::CutDatagrams(), cutBefore + 1) << "the 961 bytes were read and dropped";
    int32_t protocol = 0;
    uint32_t address = 0;
    uint16_t senderPort = 0;
    // The receive path made this entry itself; the test never added an address to this layer. Both
    // datagrams must carry the same index, as they came from the same address and port.
    ASSERT_EQ(layer.GetAddressEntry(got[0].sender, &protocol, &address, 0, &senderPort), 1);
    EXPECT_EQ(got[1].sender, got[0].sender);
    EXPECT_EQ(address, loopback);
    EXPECT_EQ(senderPort, otherPort);
    EXPECT_EQ(layer.GetAddressText(got[0].sender), YDBase::YDString(u"127.0.0.1"));

    // Index 5 lies within the starting capacity of 8 but holds no entry, while -1 lies outside the
    // table. Both are refused with 0.
    EXPECT_EQ(layer.SendDatagram(5, "x", 1, 0, 0), 0) << "an index not in use";
    EXPECT_EQ(layer.SendDatagram(-1, "x", 1, 0, 0), 0);
}

// Indexes 0 to 7 fill the starting capacity of 8, and the sender that gets index 8 makes the table
// grow to 12. The peers stay in the vector to the end, so the nine ports remain distinct and no
// sender matches an earlier entry.
TEST_F(SocketLayerTest, TheNinthSenderGrowsTheAddressTableToTwelve)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    ASSERT_EQ(layer.OpenUDP(1, 0, 0, 0), 1);
    const uint16_t port = static_cast<uint16_t>(layer.GetLocalPort(1));
    EXPECT_EQ(layer.GetAddressCapacity(), 8);
    std::vector<std::unique_ptr<TestPeers::UdpPeer>> senders;
    for (int32_t i = 0; i < 9; ++i)
    {
        senders.push_back(std::make_unique<TestPeers::UdpPeer>());
        const uint8_t byte = static_cast<uint8_t>(i);
        ASSERT_TRUE(senders.back()->SendTo(port, &byte, 1));
        // One at a time, so that each sender's index follows the order of sending.
        const std::vector<Received> got = Drain(layer, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].sender, i);
        EXPECT_EQ(layer.GetAddressPort(i), senders.back()->Port());
    }
    EXPECT_EQ(layer.GetAddressCapacity(), 12);
}

// Closing shows at once in IsUDPOpen and GetLocalPort, but the socket itself is given up by the
// receive task. The count of open sockets is therefore compared only after the Network thread has
// caught up.
TEST_F(SocketLayerTest, CloseUDPEndsTheReceiveTask)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    const int32_t before = SocketsStandIn::Control::OpenSockets();
    ASSERT_EQ(layer.OpenUDP(1, 0, 0, 0), 1);
    EXPECT_EQ(SocketsStandIn::Control::OpenSockets(), before + 1);
    EXPECT_EQ(layer.CloseUDP(1), 1);
    EXPECT_EQ(layer.IsUDPOpen(1), 0);
    EXPECT_EQ(layer.GetLocalPort(1), -1);
    // The task let its socket go by the time the Network thread has run what was queued before.
    WaitForNetworkThread();
    EXPECT_EQ(SocketsStandIn::Control::OpenSockets(), before);
    EXPECT_EQ(layer.OpenUDP(1, 0, 0, 0), 1) << "it can be opened again";
}

// Times are in milliseconds on the test clock, while ExpireAddresses takes seconds. Entries a and
// c get indexes 0 and 1 and are touched at 50000; b gets index 2 and is touched at 50001. Only c
// has the keep flag.
TEST_F(SocketLayerTest, AddressesExpireAfterThirtySecondsUnlessKept)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    const uint32_t a = 0x0A000001, b = 0x0A000002, c = 0x0A000003;
    clock.Set(50000);
    const int32_t ia = layer.FindOrAddAddress(1, &a, 0, 100);
    const int32_t ic = layer.FindOrAddAddress(1, &c, 0, 100);
    EXPECT_EQ(layer.TouchAddress(ia), 1);
    EXPECT_EQ(layer.TouchAddress(ic), 1);
    EXPECT_EQ(layer.SetKeepFlag(ic, 1), 1);
    clock.Set(50001);
    const int32_t ib = layer.FindOrAddAddress(1, &b, 0, 100);
    layer.TouchAddress(ib);
    // Looking an address up does not count as hearing from it. This call comes at 50001, yet the
    // entry still expires at 80000, which is 30000 ms after its touch at 50000.
    EXPECT_EQ(layer.FindOrAddAddress(1, &a, 0, 100), ia) << "a known address keeps its index";
    // Indexes 0, 1 and 2 are taken, so the same address with port 101 gets 3.
    EXPECT_EQ(layer.FindOrAddAddress(1, &a, 0, 101), 3) << "another port is another entry";
    EXPECT_EQ(layer.FindOrAddAddress(2, &a, 0, 100), CNetSocketLayer::NoAddress);

    clock.Set(50000 + 29999);
    layer.ExpireAddresses(30);
    EXPECT_EQ(layer.GetAddressEntry(ia, nullptr, nullptr, 0, nullptr), 1) << "29999 ms of silence is not enough";
    clock.Set(50000 + 30000);
    layer.ExpireAddresses(30);
    EXPECT_EQ(layer.GetAddressEntry(ia, nullptr, nullptr, 0, nullptr), 0) << "30000 ms is";
    // At 80000 this entry has been silent for 79999 less 50000, that is 29999 ms, since its touch
    // at 50001.
    EXPECT_EQ(layer.GetAddressEntry(ib, nullptr, nullptr, 0, nullptr), 1);
    clock.Set(50000 + 900000);
    layer.ExpireAddresses(30);
    EXPECT_EQ(layer.GetAddressEntry(ic, nullptr, nullptr, 0, nullptr), 1) << "a kept entry never expires";
    // An expired index gives an empty text, so an index kept from earlier must be checked before
    // it is trusted to name a sender.
    EXPECT_EQ(layer.GetAddressText(ib), YDBase::EmptyString);
    EXPECT_EQ(layer.GetAddressText(ic), YDBase::YDString(u"10.0.0.3"));
    const uint32_t d = 0x0A000004;
    // Indexes 0 and 2 are both free by now, and the lowest one is used. An old index can thus come
    // to mean another address.
    EXPECT_EQ(layer.FindOrAddAddress(1, &d, 0, 100), ia) << "the first free entry is taken again";
    EXPECT_EQ(layer.SetKeepFlag(ib, 1), 0) << "only an entry in use is kept";
    EXPECT_EQ(layer.SetKeepFlag(99, 0), 0);
    // Without its flag the entry is judged by its last touch at 50000, so the very next expiry
    // removes it.
    layer.ClearKeepFlags();
    layer.ExpireAddresses(30);
    EXPECT_EQ(layer.GetAddressEntry(ic, nullptr, nullptr, 0, nullptr), 0);
}

// The table has a fixed upper limit, so a flood of different sender addresses cannot make it grow
// without end. No socket is opened here: datagrams are handed straight to TakeDatagram on the
// test's thread.
TEST_F(SocketLayerTest, TheTableStopsAtFourThousandNinetySixSenders)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    for (uint32_t i = 0; i < 4096; ++i)
    {
        const uint32_t address = 0x0A000000u + i;
        ASSERT_EQ(layer.FindOrAddAddress(1, &address, 0, 7), static_cast<int32_t>(i));
    }
    const uint32_t spoofed = 0x0B000000u;
    EXPECT_EQ(layer.FindOrAddAddress(1, &spoofed, 0, 7), CNetSocketLayer::NoAddress);
    EXPECT_EQ(layer.GetAddressCapacity(), 4096);
    // What the receive path does with a datagram of a sender the table cannot take: nothing.
    layer.TakeDatagram(reinterpret_cast<const uint8_t*>("lost"), 4, false, Sockets::Address{spoofed, 7});
    // 0x0A000005 was added in the round with i = 5, so a full table still finds it and tags the
    // datagram with index 5. Had the lost datagram been stored too, the drain would return two.
    layer.TakeDatagram(reinterpret_cast<const uint8_t*>("kept"), 4, false, Sockets::Address{0x0A000005u, 7});
    const std::vector<Received> got = Drain(layer, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].sender, 5);
}

// One text and its expected outcome; address and port are compared only when the text is accepted.
struct ParseCase
{
    const char16_t* text;
    bool accepted;
    uint32_t address;
    uint16_t port;
};

TEST_F(SocketLayerTest, ParseAddressTakesFourNumbersAndAPortOnly)
{
    const ParseCase cases[] = {
        {u"127.0.0.1:5122", true, 0x7F000001u, 5122},
        {u"10.1.2.3:1", true, 0x0A010203u, 1},
        {u"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
        {u"127.0.0.1", false, 0, 0},
        {u"300.1.1.1:5", false, 0, 0},
        {u"1.2.3.4:70000", false, 0, 0},
        {u"1.2.3.4:0", false, 0, 0},
        {u"1.2.3:5", false, 0, 0},
        {u"1.2.3.4.5:5", false, 0, 0},
        {u"1.2.3.4:5x", false, 0, 0},
        {u"a.b.c.d:5", false, 0, 0},
        {u" 1.2.3.4:5", false, 0, 0},
        {u"-1.2.3.4:5", false, 0, 0},
        {u"", false, 0, 0},
        {u"0001.0002.0003.0004:0000000005", false, 0, 0},
    };
    for (const ParseCase& c : cases)
    {
        // Names the text in any failure message of this round, as all cases share the same checks.
        SCOPED_TRACE(YDBase::YDString(c.text).ToNarrow().c_str());
        int32_t protocol = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(CNetSocketLayer::ParseAddress(YDBase::YDString(c.text), &protocol, &address, 0, &port), c.accepted ? 1 : 0);
        if (c.accepted)
        {
            EXPECT_EQ(protocol, 1);
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        }
    }
}

// The status is 0 before any request and after a failed one, 1 when an address is ready and 2
// while a look-up is pending.
TEST_F(SocketLayerTest, ADottedHostResolvesAtOnceAndANameOnTheNetworkThread)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    EXPECT_EQ(layer.GetResolveStatus(), 0);
    layer.ResolveHost(YDBase::YDString(u"10.20.30.40"));
    // Read straight after the call with no wait: a dotted text needs no task. 10, 20, 30 and 40
    // are 0A, 14, 1E and 28 in hex, which gives the address below.
    EXPECT_EQ(layer.GetResolveStatus(), 1);
    uint32_t address = 0;
    layer.GetResolvedAddress(&address);
    EXPECT_EQ(address, 0x0A141E28u);
    layer.CancelResolve();
    layer.ResolveHost(YDBase::YDString(u"300.1.1.1"));
    EXPECT_EQ(layer.GetResolveStatus(), 0) << "a bad dotted text fails, never the broadcast address";

    SocketsStandIn::Control::MapName("peer.test", 0x0A000009u);
    // Look-ups are held before the request is made. Otherwise the task could answer before the
    // pending status is read.
    SocketsStandIn::Control::HoldLookups(true);
    layer.CancelResolve();
    layer.ResolveHost(YDBase::YDString(u"peer.test"));
    EXPECT_EQ(layer.GetResolveStatus(), 2);
    // Waits until the look-up is really held on the Network thread, so the next check sees a
    // request in progress and not merely one in the queue.
    while (SocketsStandIn::Control::HeldLookups() == 0)
        std::this_thread::yield();
    EXPECT_EQ(layer.GetResolveStatus(), 2) << "pending until the task answers";
    SocketsStandIn::Control::HoldLookups(false);
    while (layer.GetResolveStatus() == 2)
        std::this_thread::yield();
    EXPECT_EQ(layer.GetResolveStatus(), 1);
    layer.GetResolvedAddress(&address);
    EXPECT_EQ(address, 0x0A000009u);

    SocketsStandIn::Control::FailName("nowhere.test");
    layer.CancelResolve();
    layer.ResolveHost(YDBase::YDString(u"nowhere.test"));
    while (layer.GetResolveStatus() == 2)
        std::this_thread::yield();
    EXPECT_EQ(layer.GetResolveStatus(), 0);
    // A value no look-up here gives, so that an unwanted write to the output would show.
    address = 1;
    layer.GetResolvedAddress(&address);
    EXPECT_EQ(address, 1u) << "nothing is written for a failed name";
}

// The old look-up is cancelled while it blocks the Network thread, so its answer arrives when the
// new request is already pending. The layer has to tell the two apart and keep waiting.
TEST_F(SocketLayerTest, TheLateAnswerOfACancelledRequestIsNotTakenForTheNextOne)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    SocketsStandIn::Control::MapName("old.test", 0x0A000001u);
    SocketsStandIn::Control::MapName("new.test", 0x0A000002u);
    SocketsStandIn::Control::HoldLookups(true);
    layer.ResolveHost(YDBase::YDString(u"old.test"));
    while (SocketsStandIn::Control::HeldLookups() == 0)
        std::this_thread::yield();
    layer.CancelResolve();
    // Queued between the two look-ups: once it ran, the old answer is in.
    std::promise<void> oldAnswered;
    ASSERT_TRUE(Multithreading::GetThreadManager()->QueueTask(new NetworkMarker(oldAnswered)));
    // Queued behind the marker, so the Network thread runs the old look-up, the marker and the new
    // look-up in that order.
    layer.ResolveHost(YDBase::YDString(u"new.test"));
    // Lets go only the look-up held now. Holding stays on, so the new one stops in its turn and
    // the status can be checked between the two answers.
    SocketsStandIn::Control::ReleaseHeldLookups();
    oldAnswered.get_future().wait();
    EXPECT_EQ(layer.GetResolveStatus(), 2) << "the old answer is not the new one's";
    SocketsStandIn::Control::HoldLookups(false);
    while (layer.GetResolveStatus() == 2)
        std::this_thread::yield();
    uint32_t address = 0;
    layer.GetResolvedAddress(&address);
    EXPECT_EQ(address, 0x0A000002u);
}

TEST_F(SocketLayerTest, LocalAddressesAreLoopbackThenTheHostsAfterItsFirst)
{
    ASSERT_TRUE(net.Initialize());
    CNetSocketLayer& layer = *net.GetSocketLayer();
    std::string host;
    ASSERT_TRUE(Sockets::GetHostName(host));
    SocketsStandIn::Control::MapName(host, 0x7F000101u);
    SocketsStandIn::Control::SetInterfaceAddress(0xC0A80105u);
    EXPECT_EQ(layer.GetLocalAddressCount(2), 0);
    EXPECT_EQ(layer.GetLocalAddressCount(1), 2);
    EXPECT_EQ(layer.GetLocalAddressText(1, 0), YDBase::YDString(u"127.0.0.1"));
    EXPECT_EQ(layer.GetLocalAddressText(1, 1), YDBase::YDString(u"192.168.1.5"));
    EXPECT_EQ(layer.GetLocalAddressText(1, 2), YDBase::EmptyString);
    const uint32_t mine = 0xC0A80105u, named = 0x7F000101u;
    EXPECT_EQ(layer.IsLocalAddress(1, &mine), 1);
    EXPECT_EQ(layer.IsLocalAddress(1, &named), 0) << "the host name's first address is not listed";
    EXPECT_EQ(layer.GetHostAddressText(), YDBase::YDString(u"127.0.1.1"));

    SocketsStandIn::Control::FailName(host);
    // Still returns 1 although the name fails, as the loopback entry does not depend on it.
    EXPECT_EQ(layer.EnumerateLocalAddresses(1), 1);
    EXPECT_EQ(layer.GetLocalAddressCount(1), 1) << "a host name that does not resolve leaves loopback alone";
    EXPECT_EQ(layer.GetHostAddressText(), YDBase::EmptyString);
}

// The text is built from the last socket error, so each code is set right before the call that
// reads it.
TEST_F(SocketLayerTest, TheErrorTextNamesTheLastSocketError)
{
    Sockets::SetLastSocketError(10061);
    EXPECT_EQ(CNetSocketLayer::GetWinsockErrorText(), YDBase::YDString(u"WinSockError: 10061 (WSAECONNREFUSED)"));
    Sockets::SetLastSocketError(0);
    EXPECT_EQ(CNetSocketLayer::GetWinsockErrorText(), YDBase::YDString(u"WinSockError: 0 (No Error)"));
    Sockets::SetLastSocketError(10112);
    EXPECT_EQ(CNetSocketLayer::GetWinsockErrorText(), YDBase::YDString(u"WinSockError: 10112 (WSAEREFUSED)"));
    // A code without a name of its own also gets No Error, as 0 does. The number, not the name,
    // tells whether something failed.
    Sockets::SetLastSocketError(11001);
    EXPECT_EQ(CNetSocketLayer::GetWinsockErrorText(), YDBase::YDString(u"WinSockError: 11001 (No Error)"));
}
}
