// The network layer's TCP connection slots, which are the socket layer's links.
#include "online/net/CNetLayer.h"
#include "platform/sockets/Sockets.h"
#include "platform/sockets/StandIn.h"
#include "platform/win32/Signals.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace
{
class NetLayerTest : public ::testing::Test
{
protected:
    NetLayerTest()
    {
        SocketsStandIn::Control::ResetAll();
        net.Initialize();
        // Port 0 lets the system choose a free one, which can be read back only once the socket is
        // listening.
        listener = Sockets::ListenTcp(Sockets::kLoopbackAddress, 0);
        port = Sockets::GetLocalPort(listener);
    }
    ~NetLayerTest() override
    {
        net.Shutdown();
        Sockets::Close(listener);
        // An interrupt raised by a close signal would otherwise outlast its test and end the waits
        // of the next one.
        Sockets::ClearWaitInterrupt();
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing reached beyond loopback";
        SocketsStandIn::Control::ResetAll();
    }

    CNetLayer net;
    Sockets::Socket listener = Sockets::kInvalidSocket;
    uint16_t port = 0;
};

TEST_F(NetLayerTest, InitialisingRegistersTheSlotsUntilClosed)
{
    EXPECT_TRUE(net.IsNetworkAvailable());
    EXPECT_EQ(Ydrin::GetNetConnections(), &net);
    net.Shutdown();
    EXPECT_EQ(Ydrin::GetNetConnections(), nullptr);
    // The listener is still open, so the refusal comes from the layer being shut down.
    EXPECT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 0);
}

TEST_F(NetLayerTest, SlotsConnectOnceAndOnlyByNumber)
{
    // Succeeds without an Accept, as the system completes the handshake for a listening socket.
    // Valid slots are 0 to 7.
    EXPECT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 1);
    EXPECT_TRUE(net.IsConnected(0));
    EXPECT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 0) << "a slot in use";
    EXPECT_EQ(net.ConnectToHost(7, "127.0.0.1", port), 1);
    EXPECT_EQ(net.ConnectToHost(8, "127.0.0.1", port), 0);
    EXPECT_EQ(net.ConnectToHost(-1, "127.0.0.1", port), 0);

    const uint8_t byte = 1;
    EXPECT_EQ(net.Send(1, &byte, 1), 0);
    EXPECT_EQ(net.Send(8, &byte, 1), 0);
    EXPECT_EQ(net.Disconnect(1), 0);
    EXPECT_EQ(net.Disconnect(0), 1);
    EXPECT_FALSE(net.IsConnected(0));
    EXPECT_EQ(net.Send(0, &byte, 1), 0);
}

TEST_F(NetLayerTest, NamesResolveOnlyThroughTheResolver)
{
    SocketsStandIn::Control::FailName("debugger.test");
    EXPECT_EQ(net.ConnectToHost(1, "debugger.test", port), 0);
    EXPECT_FALSE(net.IsConnected(1));
    // Takes back the failing name before the same name is mapped. Slot 1 can then be used, so the
    // failed lookup left it free.
    SocketsStandIn::Control::ResetAll();
    SocketsStandIn::Control::MapName("debugger.test", Sockets::kLoopbackAddress);
    EXPECT_EQ(net.ConnectToHost(1, "debugger.test", port), 1);
    EXPECT_EQ(net.ConnectToHost(2, "localhost", port), 1);
}

TEST_F(NetLayerTest, ARefusedConnectLeavesTheSlotFreeAndNamesItsError)
{
    TestPeers::RefusingTcpPort refusing;
    EXPECT_EQ(net.ConnectToHost(0, "127.0.0.1", refusing.Port()), 0);
    EXPECT_FALSE(net.IsConnected(0));
    EXPECT_EQ(CNetSocketLayer::GetWinsockErrorText(), YDBase::YDString(u"WinSockError: 10061 (WSAECONNREFUSED)"));
    EXPECT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 1) << "the slot is still free";
}

TEST_F(NetLayerTest, ReceiveReportsDataThenTheClose)
{
    ASSERT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 1);
    const Sockets::Socket peer = Sockets::Accept(listener);
    ASSERT_TRUE(Sockets::Send(peer, "hello", 5));
    uint8_t buffer[16];
    // Goes in as the room in the buffer and comes out as the bytes received, so it must be set
    // again before each call.
    int32_t length = sizeof buffer;
    ASSERT_EQ(net.Receive(0, buffer, length), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "hello");
    Sockets::Close(peer);
    length = sizeof buffer;
    EXPECT_EQ(net.Receive(0, buffer, length), -1);
    length = sizeof buffer;
    // A slot that was never connected gives the same -1 as one whose peer has closed.
    EXPECT_EQ(net.Receive(3, buffer, length), -1);
}

TEST_F(NetLayerTest, ACloseSignalEndsAWaitingReceive)
{
    ASSERT_EQ(net.ConnectToHost(0, "127.0.0.1", port), 1);
    const Sockets::Socket peer = Sockets::Accept(listener);
    // Has to come before the thread starts, as SIGINT without a handler would end the test
    // process. The default handling is put back at the end.
    ASSERT_TRUE(Win32::InstallCloseSignals());
    // The peer never answers; Ctrl+C must still get the game back.
    std::thread user([] { ::raise(SIGINT); });
    uint8_t buffer[16];
    int32_t length = sizeof buffer;
    // The signal may arrive before or during the wait; either way the call must return, with the
    // same -1 as a closed connection.
    EXPECT_EQ(net.Receive(0, buffer, length), -1);
    user.join();
    EXPECT_TRUE(Win32::TakeCloseSignal()) << "the close request still reaches the game";
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    Sockets::Close(peer);
}
}
