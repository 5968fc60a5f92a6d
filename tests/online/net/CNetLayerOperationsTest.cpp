// The layer's own operations: its life, hosting and the peer records, the targets of a send,
// connecting to a server and its deadline, resolution, the address lists, and a client-role
// connection that falls silent.
#include "online/net/CNetFrameStore.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/net/NetTestSupport.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

namespace
{
class LayerOperations : public ::testing::Test
{
protected:
    LayerOperations()
    {
        SocketsStandIn::Control::ResetAll();
        // Members are built before this body runs, so the layer already exists when the
        // application is given its address.
        app.layer = &net;
    }
    ~LayerOperations() override
    {
        // Read before the reset below, and while the layer is still alive, as members are
        // destroyed after this body.
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing reached beyond loopback";
        SocketsStandIn::Control::ResetAll();
    }

    // The order of these members matters: `net` is built last and destroyed first, so the
    // application it refers to outlives it.
    QmTest::RunningThreadManager threads{2};
    NetTest::TestClock clock{10000};
    NetTest::RecordingApplication app;
    CNetLayer net{app};
};

TEST_F(LayerOperations, InitialiseOnceShutDownOnceAndAgain)
{
    EXPECT_EQ(net.Shutdown(), 0) << "never initialised";
    EXPECT_EQ(net.GetApplication(), &app);
    EXPECT_TRUE(net.Initialize());
    CNetSocketLayer* sockets = net.GetSocketLayer();
    EXPECT_FALSE(net.Initialize()) << "a second time changes nothing";
    // The same pointer shows that the refused call kept the socket layer instead of building a new
    // one.
    EXPECT_EQ(net.GetSocketLayer(), sockets);
    EXPECT_EQ(Ydrin::GetNetConnections(), &net);
    EXPECT_EQ(net.StopHosting(), 0);
    // Gives 1 although the test never called OpenUDP, so the result doesn't tell whether a socket
    // was open.
    EXPECT_EQ(net.CloseUDP(1), 1);
    EXPECT_EQ(net.CloseUDP(2), 0);
    EXPECT_EQ(net.Shutdown(), 1);
    EXPECT_EQ(net.GetSocketLayer(), nullptr);
    EXPECT_EQ(net.GetFrameStore(), nullptr);
    EXPECT_EQ(Ydrin::GetNetConnections(), nullptr);
    EXPECT_EQ(net.Shutdown(), 0);
    EXPECT_TRUE(net.Initialize()) << "it may be initialised again";
}

TEST_F(LayerOperations, HostingPeersAndDroppingThem)
{
    ASSERT_TRUE(net.Initialize());
    int32_t key = -1;
    ASSERT_EQ(net.OpenConnection(5, 5, &key), 1);
    EXPECT_EQ(net.HasActiveConnection(), 1);
    // The arguments are the same as in the call that succeeds below; the difference is
    // StartHosting in between.
    EXPECT_EQ(net.DropConnection(key, 63227, 1, 1), 0) << "only a host drops peers";
    EXPECT_TRUE(net.GetConnection(key).IsActive());

    EXPECT_EQ(net.StartHosting(YDBase::YDString(u"game"), 0), 1);
    EXPECT_EQ(net.GetMaxPeers(), 0u);
    EXPECT_EQ(net.StartHosting(YDBase::YDString(u"again"), 2), 0);
    // The limit is cut to 4, the number of peer records, whose keys run from 0 to 3.
    net.SetMaxPeers(9);
    EXPECT_EQ(net.GetMaxPeers(), 4u);
    EXPECT_EQ(net.SetHostedGameText1(YDBase::YDString(u"one")), 1);
    EXPECT_EQ(net.HasHostedGameText1(), 1);
    CNetPeerInfo* peer = net.GetPeerInfo(key);
    ASSERT_NE(peer, nullptr);
    // The record is filled by hand so that the drop shows what it clears: the use mark, the first
    // text and the number go, while the second text and the key stay.
    peer->inUse = 1;
    peer->text1 = YDBase::YDString(u"gone");
    peer->text2 = YDBase::YDString(u"kept");
    peer->number7 = 7;
    EXPECT_EQ(net.DropConnection(key, 63227, 1, 1), 1);
    EXPECT_FALSE(net.GetConnection(key).IsActive());
    EXPECT_EQ(peer->inUse, 0);
    EXPECT_TRUE(peer->text1.IsEmpty());
    EXPECT_EQ(peer->text2, YDBase::YDString(u"kept"));
    EXPECT_EQ(peer->number7, 0);
    EXPECT_EQ(peer->connectionKey, key);
    EXPECT_EQ(net.DropConnection(3, 0, 0, 0), 1) << "a host resets the record even without a connection";
    EXPECT_EQ(net.DropConnection(4, 0, 0, 0), 0);
    EXPECT_EQ(net.GetPeerInfo(4), nullptr);
    // Key 4 is past the last record and reads 0, while key 0 reads 100 without any message having
    // been timed here.
    EXPECT_EQ(net.GetRoundTripTime(4), 0);
    EXPECT_EQ(net.GetRoundTripTime(0), 100);
    EXPECT_EQ(net.StopHosting(), 1);
    EXPECT_TRUE(net.GetHostedGameText1().IsEmpty()) << "the texts read empty when not hosting";
}

TEST_F(LayerOperations, TheServerTargetNeedsAServerAndOneHundredTwentyEightBytesAreCompressed)
{
    ASSERT_TRUE(net.Initialize());
    ASSERT_EQ(net.OpenUDP(1, 0, 0, 0), 1);
    const std::vector<uint8_t> message(128, 'm');
    EXPECT_EQ(net.SendMessage(CNetLayer::ServerConnection, message.data(), 128, 0), 0) << "no server connection";
    // Counts as a success, unlike the missing server above, yet the frame counter stays at 0.
    EXPECT_EQ(net.SendMessage(CNetLayer::NoConnection, message.data(), 128, 0), 1) << "nothing is sent to no one";
    EXPECT_EQ(net.GetCounters().framesSent, 0u);

    TestPeers::UdpPeer peer;
    const uint32_t loopback = Sockets::kLoopbackAddress;
    const int32_t index = net.AddAddress(1, &loopback, 0, peer.Port());
    int32_t key = -1;
    ASSERT_EQ(net.OpenConnection(index, index, &key), 1);
    // From here the server target stands for this key. Before this call the same send was refused
    // even though the UDP socket was open.
    net.SetServerConnection(key);
    std::vector<uint8_t> got;
    uint16_t from = 0;
    // One byte below the limit for compression: the frame is the 12-byte header and the 127 bytes
    // as they are, 139 in all.
    ASSERT_EQ(net.SendMessage(CNetLayer::ServerConnection, message.data(), 127, CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 12u + 127u);
    EXPECT_EQ(got[NetFrame::FlagsOffset] & (NetFrame::Compressed | NetFrame::StreamCompressed), 0);
    ASSERT_EQ(net.SendMessage(CNetLayer::ServerConnection, message.data(), 128, CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got[NetFrame::FlagsOffset] & (NetFrame::Compressed | NetFrame::StreamCompressed), NetFrame::Compressed)
        << "the server target is compressed on its own";
    // A compressed frame carries the length of the unpacked message as four little-endian bytes
    // straight after the header.
    EXPECT_EQ(NetFrame::ReadLittle32(got.data() + 12), 128u);
    ASSERT_EQ(net.SendMessage(key, message.data(), 128, CNetLayer::SendAtOnce | CNetLayer::DoNotCompress), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 12u + 128u) << "flag 1 keeps it as it is";
}

TEST_F(LayerOperations, AConnectAttemptFailsWithCauseSevenAtItsDeadline)
{
    ASSERT_TRUE(net.Initialize());
    // The loopback address, so whatever browsing sends stays within what the fixture's check on
    // refusals allows.
    const uint32_t master = 0x7F000001u;
    ASSERT_EQ(net.StartBrowsing(2, 0, &master, 9, 0, 0, nullptr, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(net.StartBrowsing(2, 0, &master, 9, 0, 0, nullptr, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(net.HasServerEntries(), 0);
    EXPECT_EQ(net.GetServerEntry(0), nullptr) << "the entries are empty";
    EXPECT_EQ(net.GetServerEntryPort(0), -1);
    EXPECT_EQ(net.ConnectToServer(8, 0, 0, 0, YDBase::YDString(u"x"), 5, 0, 0), 0) << "beyond the eight entries";
    // Entry 1 is accepted although the entries are empty: only the number is checked against the
    // eight places.
    ASSERT_EQ(net.ConnectToServer(1, 0, 0, 0, YDBase::YDString(u"x"), 5, 3, 0), 1);
    EXPECT_NE(net.GetCurrentServer(), nullptr);
    EXPECT_EQ(net.ConnectToServer(1, 0, 0, 0, YDBase::YDString(u"x"), 5, 3, 0), 0) << "already connecting";
    EXPECT_EQ(net.GetConnectFailure(), 0) << "while connecting";
    // The attempt began at 10000 on the test clock. At 14999 it is still running, and at 15000,
    // exactly five seconds on, the next Update ends it.
    clock.Advance(4999);
    net.Update(CNetLayer::ClientRole);
    EXPECT_EQ(net.CheckConnectProgress(), 2);
    clock.Advance(1);
    net.Update(CNetLayer::ClientRole);
    EXPECT_EQ(net.GetConnectFailure(), CNetLayer::TimedOut);
    EXPECT_EQ(net.CancelConnect(), 0) << "the attempt is over";
    EXPECT_EQ(net.IsConnected(), 0);
    EXPECT_EQ(net.DisconnectIfConnected(), 0);
    // Browsing goes on after the failed attempt and has to be stopped separately.
    EXPECT_EQ(net.StopBrowsing(), 1);
    EXPECT_EQ(net.StopBrowsing(), 0);
}

TEST_F(LayerOperations, ResolutionTakesTheHostBeforeTheColonAndEndsAtItsDeadline)
{
    ASSERT_TRUE(net.Initialize());
    SocketsStandIn::Control::MapName("server.test", 0x0A000007u);
    // Holding the lookup keeps the first resolve pending, so the refusal of the second and the
    // result 2 don't depend on how fast another thread answers.
    SocketsStandIn::Control::HoldLookups(true);
    ASSERT_EQ(net.StartResolve(YDBase::YDString(u"server.test:5122"), 5), 1);
    EXPECT_EQ(net.StartResolve(YDBase::YDString(u"other.test"), 5), 0) << "one at a time";
    uint32_t address = 0;
    EXPECT_EQ(net.PollResolve(&address), 2);
    SocketsStandIn::Control::HoldLookups(false);
    int32_t status = 2;
    // The answer comes some time after the hold is lifted, so the result is polled until it is no
    // longer 2.
    while ((status = net.PollResolve(&address)) == 2)
        std::this_thread::yield();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(address, 0x0A000007u) << "\"server.test\" alone was looked up";
    // A finished resolve still has to be cancelled before the next can start; the second call
    // finds nothing left to cancel.
    EXPECT_EQ(net.CancelResolve(), 1);
    EXPECT_EQ(net.CancelResolve(), 0);

    SocketsStandIn::Control::HoldLookups(true);
    ASSERT_EQ(net.StartResolve(YDBase::YDString(u"server.test"), 5), 1);
    // Five seconds are 5000 ms, so this stands 1 ms past the deadline while the lookup is still
    // held. The expired resolve, like the finished one, is given up by CancelResolve.
    clock.Advance(5001);
    EXPECT_EQ(net.PollResolve(&address), 0) << "the deadline passed";
    EXPECT_EQ(net.CancelResolve(), 1);
    SocketsStandIn::Control::HoldLookups(false);
}

TEST_F(LayerOperations, AddressListsAddWhatParsesAndSkipTheRest)
{
    ASSERT_TRUE(net.Initialize());
    const YDBase::YDString history[] = {YDBase::YDString(u"10.0.0.1:5000"), YDBase::YDString(u"not an address"),
                                        YDBase::YDString(u"10.0.0.2:5001")};
    ASSERT_EQ(net.StartBrowsing(1, 0, nullptr, 0, 0, 0, nullptr, 3, history, 0, nullptr), 1);
    EXPECT_EQ(net.RefreshAddressList(4), 0);
    EXPECT_EQ(net.RefreshAddressList(2), 0) << "an empty list";
    EXPECT_EQ(net.RefreshAddressList(1), 1);
    int32_t protocol = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    ASSERT_EQ(net.GetAddressEntry(0, &protocol, &address, 0, &port), 1);
    EXPECT_EQ(address, 0x0A000001u);
    ASSERT_EQ(net.GetAddressEntry(1, &protocol, &address, 0, &port), 1);
    EXPECT_EQ(port, 5001);
    EXPECT_EQ(net.GetAddressEntry(2, &protocol, &address, 0, &port), 0);
}

TEST_F(LayerOperations, ASilentServerConnectionTakesTheClientBackToTheMainMenu)
{
    ASSERT_TRUE(net.Initialize());
    ASSERT_EQ(net.OpenServerConnection(), 1);
    EXPECT_EQ(net.GetServerConnection(), 0);
    EXPECT_EQ(net.GetConnection(0).GetSendAddress(), 1);
    EXPECT_EQ(net.GetConnection(0).GetReceiveAddress(), 2);
    EXPECT_EQ(net.IsConnected(), 0) << "nothing marks a server connection as connected";
    // Opened at 10000 and silent since, the connection lasts at 69999 and falls at 70000. That
    // Update reports the cause to the application once, forgets the server key and closes the
    // connection.
    clock.Advance(59999);
    net.Update(CNetLayer::ClientRole);
    EXPECT_TRUE(app.mainMenu.empty());
    clock.Advance(1);
    net.Update(CNetLayer::ClientRole);
    EXPECT_EQ(app.mainMenu, std::vector<int32_t>{66866});
    EXPECT_EQ(net.GetDisconnectCause(), 66866);
    EXPECT_EQ(net.GetServerConnection(), -1);
    EXPECT_FALSE(net.GetConnection(0).IsActive());
}
}
