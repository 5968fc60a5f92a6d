// The packet channel over the kit's stream connection against loopback frame peers: the exact
// bytes of a sent packet, both pseudo-packets, impossible lengths, an empty body, a reconnect on
// demand; and the UDP module's ring.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PacketChannel.h"
#include "online/sdk/kit/UdpPort.h"

#include "platform/sockets/StandIn.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
namespace Control = SocketsStandIn::Control;

// Plays both ends of a connection from the test thread: the channel connects to a listener that
// the test accepts, writes and reads by hand, so frames can be cut or made wrong at chosen bytes.
// A frame is kind, code and length as three big-endian words followed by the body, and the length
// counts the 12 header bytes. The socket module is started before anything is created on it and
// stopped last, after which the channel fixture expects no open socket. The last part turns to
// datagrams, where pumping fills a ring and receiving empties it.
constexpr uint32_t PacketTestLoopback = 0x7F000001u;

// Calls the condition again and again until it holds or real time runs out. Callers therefore do
// their pumping and receiving inside it, and once it has answered true it is not called again.
template <typename Condition>
bool PacketTestWaitFor(Condition done, int32_t milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A length of 0 means the true one, body plus 12; another value is written as it stands, which
// lets a test send an impossible header.
std::string PacketTestFrame(uint32_t kind, uint32_t code, const std::string& body, uint32_t length = 0)
{
    uint8_t header[12];
    const uint32_t words[3] = {kind, code, length ? length : static_cast<uint32_t>(body.size() + 12)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            header[i * 4 + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
    return std::string(reinterpret_cast<const char*>(header), 12) + body;
}

// A listener on loopback the test drives itself: the kernel completes the connect before the
// accept, so the test thread can pump the channel and then take the connection.
class PacketTestFramePeer
{
public:
    PacketTestFramePeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(PacketTestLoopback);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
    }
    ~PacketTestFramePeer()
    {
        Drop();
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }
    // Waits at most five seconds, so a connect that never comes fails the test instead of hanging
    // it. An earlier connection has to be dropped first, since m_fd is overwritten.
    bool Accept()
    {
        pollfd p = {m_listener, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        m_fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_fd >= 0;
    }
    // Without MSG_NOSIGNAL, writing to a connection the channel has closed could end the process
    // with SIGPIPE.
    void Write(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Exactly `count` bytes within the bound.
    std::string Read(size_t count)
    {
        std::string bytes;
        char chunk[4096];
        while (bytes.size() < count)
        {
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                break;
            // Asks for no more than is still missing, so bytes of a later frame stay in the socket
            // for the next read.
            const ssize_t n = ::recv(m_fd, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }
    void Drop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_listener = -1;
    int m_fd = -1;
    uint16_t m_port = 0;
};

class PacketChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
        // The 256 bounds a whole packet with its header and also the queued output, as the length
        // and output tests show.
        m_channel = PacketChannelCreate(256);
        ASSERT_NE(m_channel, nullptr);
    }
    void TearDown() override
    {
        PacketChannelDestroy(m_channel);
        SockStop(0);
        EXPECT_EQ(Control::OpenSockets(), 0);
        Control::ResetAll();
    }
    struct Packet
    {
        int32_t length = -1;
        uint32_t kind = 0;
        uint32_t code = 0;
        std::string body;
    };
    // The next packet within the bound (length -1 when none came).
    Packet Next()
    {
        Packet p;
        char buffer[512];
        // Receiving also moves the channel on, so no separate pump call is needed. An empty packet
        // has length 0 and ends the wait too; -1 means none yet.
        PacketTestWaitFor([&] { return (p.length = PacketChannelRecv(m_channel, &p.kind, &p.code, buffer, sizeof buffer)) >= 0; });
        if (p.length > 0)
            p.body.assign(buffer, static_cast<size_t>(p.length));
        return p;
    }
    // Connects to the frame peer, takes the connected pseudo-packet and accepts.
    void Connected(PacketTestFramePeer& peer)
    {
        ASSERT_EQ(PacketChannelConnect(m_channel, "", PacketTestLoopback, peer.Port()), 0);
        ASSERT_EQ(PacketChannelQuery(m_channel, KitCode("stat"), nullptr, 0), PacketStateConnecting);
        const Packet p = Next();
        ASSERT_EQ(p.length, 0);
        ASSERT_EQ(p.kind, PacketKindControl);
        ASSERT_EQ(p.code, PacketCodeConnected);
        ASSERT_TRUE(peer.Accept());
    }

    PacketChannel* m_channel = nullptr;
};

TEST_F(PacketChannelTest, SendsTheExactFrameAndReassemblesRepliesSplitAnywhere)
{
    PacketTestFramePeer peer;
    Connected(peer);
    EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("stat"), nullptr, 0), PacketStateConnected);
    EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("ladr"), nullptr, 0), static_cast<int32_t>(PacketTestLoopback));
    EXPECT_NE(PacketChannelQuery(m_channel, KitCode("lprt"), nullptr, 0), 0);

    // A length of -1 sends a C string with its terminator: NAME=x is 7 bytes, or 19 with the
    // header. The second packet gives its length and takes 12 + 2 = 14.
    ASSERT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 7, "NAME=x", -1), 0);
    ASSERT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 8, "ab", 2), 0);
    EXPECT_EQ(peer.Read(19 + 14), PacketTestFrame(KitCode("acct"), 7, std::string("NAME=x\0", 7)) +
                                      PacketTestFrame(KitCode("acct"), 8, "ab"));

    // A reply cut inside its header and its body, then an empty body.
    const std::string reply = PacketTestFrame(KitCode("acct"), 9, "STATUS=ok") + PacketTestFrame(KitCode("ping"), 1, "");
    // The reply is 21 + 12 = 33 bytes. The first piece is 5 bytes of header; the second ends at
    // 15, which is 3 bytes into the first body.
    peer.Write(reply.substr(0, 5));
    EXPECT_EQ(PacketChannelPeek(m_channel, nullptr, nullptr, nullptr), -1);
    PacketChannelPump(m_channel);
    peer.Write(reply.substr(5, 10));
    PacketChannelPump(m_channel);
    peer.Write(reply.substr(15));
    Packet p = Next();
    EXPECT_EQ(p.length, 9);
    EXPECT_EQ(p.kind, KitCode("acct"));
    EXPECT_EQ(p.code, 9u);
    EXPECT_EQ(p.body, "STATUS=ok");
    const char* body = nullptr;
    uint32_t kind = 0;
    ASSERT_TRUE(PacketTestWaitFor([&] { return PacketChannelPeek(m_channel, &kind, nullptr, &body) >= 0; }));
    // A peek does not take the packet, so asking again gives the same one; the receive without a
    // buffer then removes it.
    EXPECT_EQ(PacketChannelPeek(m_channel, &kind, nullptr, &body), 0);
    EXPECT_EQ(kind, KitCode("ping"));
    EXPECT_STREQ(body, "");
    EXPECT_EQ(PacketChannelRecv(m_channel, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(PacketChannelTest, ImpossibleLengthsDropTheConnectionWithTheDisconnectedPacket)
{
    // 11 is below the header size, 257 is one above the channel's 256, and the last would be -1 as
    // a signed number.
    for (const uint32_t length : {11u, 257u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(length);
        PacketTestFramePeer peer;
        Connected(peer);
        // Just the header goes out, so the channel has to refuse on the length alone without
        // waiting for a body.
        peer.Write(PacketTestFrame(KitCode("acct"), 1, "", length));
        const Packet p = Next();
        EXPECT_EQ(p.length, 0);
        EXPECT_EQ(p.kind, PacketKindControl);
        EXPECT_EQ(p.code, PacketCodeDisconnected);
        EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("stat"), nullptr, 0), PacketStateIdle);
        EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("sock"), nullptr, 0), -1);
        EXPECT_EQ(PacketChannelConnect(m_channel, "", 0, 0), 0);
        // The next round connects to a new peer and expects the connected packet first, so nothing
        // of this attempt may be left.
        PacketChannelDisconnect(m_channel);
    }
}

TEST_F(PacketChannelTest, SendingWhileIdleReconnectsAndTheConnectedPacketComesFirst)
{
    PacketTestFramePeer peer;
    Connected(peer);
    peer.Drop();
    Packet p = Next();
    ASSERT_EQ(p.code, PacketCodeDisconnected);
    ASSERT_EQ(PacketChannelQuery(m_channel, KitCode("stat"), nullptr, 0), PacketStateIdle);

    // With no connection, sending starts one to the address used before and keeps the packet until
    // it is up.
    ASSERT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 2, "again", 5), 0);
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(peer.Read(17), PacketTestFrame(KitCode("acct"), 2, "again"));
    peer.Write(PacketTestFrame(KitCode("acct"), 3, "reply"));
    p = Next();
    EXPECT_EQ(p.kind, PacketKindControl);
    EXPECT_EQ(p.code, PacketCodeConnected);
    p = Next();
    EXPECT_EQ(p.code, 3u);
    EXPECT_EQ(p.body, "reply");
}

TEST_F(PacketChannelTest, AFailedConnectDropsTheOutputAndAFullOutputRefuses)
{
    // Before the first connect the output only queues.
    EXPECT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 1, std::string(200, 'a').data(), 200), 0);
    // The first packet took 212 of 256 bytes, so another 112 do not fit and nothing of them is
    // queued. The next is too large by itself: 245 + 12 = 257.
    EXPECT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 1, std::string(100, 'b').data(), 100), -1);
    EXPECT_EQ(PacketChannelSend(m_channel, KitCode("acct"), 1, nullptr, 245), -1);
    EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("obuf"), nullptr, 0), 212);
    TestPeers::RefusingTcpPort refusing;
    ASSERT_EQ(PacketChannelConnect(m_channel, "", PacketTestLoopback, refusing.Port()), 0);
    ASSERT_TRUE(PacketTestWaitFor([&] {
        PacketChannelPump(m_channel);
        return PacketChannelQuery(m_channel, KitCode("stat"), nullptr, 0) == PacketStateIdle;
    }));
    // The 212 queued bytes are dropped with the failed connect, not kept for a later one.
    EXPECT_EQ(PacketChannelQuery(m_channel, KitCode("obuf"), nullptr, 0), 0);
    // No connected channel went away: no pseudo-packet.
    EXPECT_EQ(PacketChannelPeek(m_channel, nullptr, nullptr, nullptr), -1);
}

class UdpPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
    }
    void TearDown() override
    {
        SockStop(0);
        Control::ResetAll();
    }
};

TEST_F(UdpPortTest, TheRingHoldsOneLessThanItsSlotsAndAShortBufferKeepsTheDatagram)
{
    UdpPort* udp = UdpPortCreate(64, 4);
    ASSERT_NE(udp, nullptr);
    char buffer[64];
    EXPECT_EQ(UdpPortRecv(udp, buffer, sizeof buffer, nullptr), -1); // not bound
    EXPECT_EQ(UdpPortSend(udp, "x", 1, nullptr), -1);
    ASSERT_EQ(UdpPortBind(udp, 0), 0);
    KitSockAddr bound;
    ASSERT_EQ(SockQuery(UdpPortSocket(udp), KitCode("bind"), 0, &bound, sizeof bound), 0);
    const uint16_t port = SockPortHost(bound);

    TestPeers::UdpPeer peer;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(peer.SendTo(port, ("datagram " + std::to_string(i)).c_str(), 10));
    // Pump until three are in the ring; the rest stay with the socket.
    int32_t got = 0;
    std::vector<std::string> received;
    KitSockAddr source;
    ASSERT_TRUE(PacketTestWaitFor([&] {
        UdpPortPump(udp);
        // Until the first datagram is taken, a 4-byte buffer is tried. It is too short for 10
        // bytes, so the answer is -1 and the datagram must still be there for the full buffer. The
        // second length goes straight into a string, so this relies on an empty ring answering
        // something other than -1.
        if (received.empty())
        {
            got = UdpPortRecv(udp, buffer, 4, &source);
            if (got == -1)
            {
                got = UdpPortRecv(udp, buffer, sizeof buffer, &source);
                received.emplace_back(buffer, static_cast<size_t>(got));
            }
            return false;
        }
        // Takes one datagram a round; each frees a slot, so the next pump can fetch those still
        // waiting in the socket.
        got = UdpPortRecv(udp, buffer, sizeof buffer, &source);
        if (got > 0)
            received.emplace_back(buffer, static_cast<size_t>(got));
        return received.size() == 5;
    }));
    EXPECT_EQ(SockPortHost(source), peer.Port());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(received[static_cast<size_t>(i)], "datagram " + std::to_string(i));

    // The fill never passes three: four more datagrams arrive, at most three are held.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(peer.SendTo(port, "more", 4));
    ASSERT_TRUE(PacketTestWaitFor([&] {
        UdpPortPump(udp);
        return UdpPortCount(udp) == 3;
    }));
    // More pumping must leave the fourth datagram with the socket while the ring is full.
    for (int i = 0; i < 20; ++i)
        UdpPortPump(udp);
    EXPECT_EQ(UdpPortCount(udp), 3);
    int held = 0;
    while (UdpPortRecv(udp, buffer, sizeof buffer, nullptr) > 0)
        ++held;
    EXPECT_EQ(held, 3);
    EXPECT_EQ(UdpPortCount(udp), 0);
    UdpPortPump(udp);
    // With the ring empty again the fourth can come in; 4 is the length of its text.
    EXPECT_TRUE(PacketTestWaitFor([&] {
        UdpPortPump(udp);
        return UdpPortRecv(udp, buffer, sizeof buffer, nullptr) == 4;
    }));
    UdpPortDestroy(udp);
}
}
