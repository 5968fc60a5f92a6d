// The kit's stream connection against the project's own loopback peers: plain TCP, TLS with a
// certificate authority made at set-up, an independent TLS server from the system's openssl
// tool, and every failure class ending in its state.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PacketChannel.h"
#include "online/sdk/kit/SslConn.h"

#include "platform/sockets/StandIn.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/online/peers/TlsPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace Control = SocketsStandIn::Control;
using TestPeers::TlsPeer;

constexpr uint32_t SslTestLoopback = 0x7F000001u;
// The name the certificate is checked against. Cases that pass an address beside it skip the
// look-up, while the name check still applies.
constexpr const char* SslTestHost = "login.test";

// The condition does the work as well: callers pump, send and receive inside it. It runs at least
// once, then about every millisecond, and false means the time ran out first.
template <typename Condition>
bool SslTestWaitFor(Condition done, int32_t milliseconds = 10000)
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

// Pumps until the connection leaves the connecting and handshake states; its state.
int32_t SslTestSettle(SslConn* conn)
{
    // The result is not needed: after a time-out the state returned is still a connecting one, and
    // the caller's comparison fails on it.
    SslTestWaitFor([&] {
        // The state moves only when the connection is pumped, so the pump comes before the
        // reading.
        SslConnPump(conn);
        const int32_t s = SslConnState(conn);
        return s != SslStateResolving && s != SslStateToConnect && s != SslStateConnecting && s != SslStateHandshake;
    });
    return SslConnState(conn);
}

// Sends everything (a taken count of 0 means the record is still leaving) while collecting what
// comes back, until `expected` bytes have arrived or the bound ends.
std::string SslTestExchange(SslConn* conn, const std::string& data, size_t expected)
{
    std::string received;
    size_t sent = 0;
    char buffer[4096];
    // Sending and receiving take turns in one loop. If all were sent first, an echoing peer could
    // stall on a full socket buffer and stop reading.
    SslTestWaitFor([&] {
        if (sent < data.size())
        {
            const int32_t n = SslConnSend(conn, data.data() + sent, static_cast<int32_t>(data.size() - sent));
            // A failed send or receive ends the loop early. What had arrived is returned, so the
            // caller sees the failure as a short string.
            if (n < 0)
                return true;
            // Adding 0 leaves the offset where it was, and the same bytes are offered again on the
            // next turn.
            sent += static_cast<size_t>(n);
        }
        const int32_t got = SslConnRecv(conn, buffer, sizeof buffer);
        if (got < 0)
            return true;
        received.append(buffer, static_cast<size_t>(got));
        // With nothing to read, the pump gives the connection a chance to move a record that is
        // still leaving.
        if (got == 0)
            SslConnPump(conn);
        return received.size() >= expected;
    });
    return received;
}

// The authority and its file are shared by the whole suite, while each case gets its own
// connection. Trust settings belong to no connection, so they are set before one is created and
// put back to defaults afterwards.
class SslConnTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_authority = std::make_unique<TestPeers::TestCertificateAuthority>();
        // The process id keeps test processes running side by side from overwriting each other's
        // file.
        s_caFile = (std::filesystem::temp_directory_path() / ("qm_ssl_ca_" + std::to_string(::getpid()) + ".pem")).string();
        s_authority->WriteCertificateFile(s_caFile);
    }
    static void TearDownTestSuite()
    {
        // Every case configures trust from this file in SetUp, so it can go only after the last
        // one.
        std::filesystem::remove(s_caFile);
        s_authority.reset();
    }
    void SetUp() override
    {
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
        ASSERT_EQ(SslConfigure(TestSettings()), 0);
        m_conn = SslConnCreate();
        ASSERT_NE(m_conn, nullptr);
    }
    void TearDown() override
    {
        // The connection must go before SockStop and the socket count below, or a socket it still
        // held would be counted as left open.
        SslConnDestroy(m_conn);
        SslConfigure(SslSettings{});
        SockStop(0);
        EXPECT_EQ(Control::OpenSockets(), 0);
        Control::ResetAll();
    }
    // Only the test authority is trusted.
    static SslSettings TestSettings()
    {
        SslSettings settings;
        settings.caFile = s_caFile;
        // Keeps the machine's own trust store out of the result: a certificate passes only through
        // the authority file.
        settings.systemTrust = false;
        return settings;
    }

    static std::unique_ptr<TestPeers::TestCertificateAuthority> s_authority;
    static std::string s_caFile;
    SslConn* m_conn = nullptr;
};
std::unique_ptr<TestPeers::TestCertificateAuthority> SslConnTest::s_authority;
std::string SslConnTest::s_caFile;

TEST_F(SslConnTest, PlainConnectionEchoesAndEndsTheShortReadWithAZero)
{
    TestPeers::TcpPeer peer(TestPeers::TcpPeer::Mode::Echo);
    const std::string text = "127.0.0.1:" + std::to_string(peer.Port());
    // Arguments after the connection are the secure flag, the host text, an address and a port.
    // Address 0 leaves the destination to the text, whose port is used instead of the 1 passed
    // last.
    ASSERT_EQ(SslConnConnect(m_conn, 0, text.c_str(), 0, 1), 0);
    // A dotted address needs no look-up, so the resolving state is skipped.
    EXPECT_EQ(SslConnState(m_conn), SslStateToConnect);
    ASSERT_EQ(SslTestSettle(m_conn), SslStatePlain);
    EXPECT_EQ(SslConnQuery(m_conn, KitCode("stat"), nullptr, 0), 1);
    // There is no TLS version to report on a plain connection.
    EXPECT_EQ(SslConnQuery(m_conn, KitCode("tlsv"), nullptr, 0), -1);
    KitSocket* socket = nullptr;
    // The socket pointer itself is copied into the buffer, which is why the size given is that of
    // a pointer.
    ASSERT_EQ(SslConnQuery(m_conn, KitCode("sock"), &socket, sizeof socket), 0);
    EXPECT_NE(socket, nullptr);

    // Length -1 takes the string's length without its terminator: 4 bytes for "ping", which is all
    // the peer reports at the end.
    EXPECT_EQ(SslConnSend(m_conn, "ping", -1), 4);
    char buffer[16];
    // Filled with a visible character so that a zero after the four bytes can only come from the
    // receive. Without it the string built below would run on into the x's.
    std::memset(buffer, 'x', sizeof buffer);
    int32_t got = 0;
    // 0 means nothing has arrived yet; the wait ends on data or on an error, and the check after
    // it tells which.
    ASSERT_TRUE(SslTestWaitFor([&] { return (got = SslConnRecv(m_conn, buffer, sizeof buffer)) != 0; }));
    ASSERT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer), "ping");
    // Closing comes first because the peer goes on echoing until its connection ends.
    SslConnDisconnect(m_conn);
    EXPECT_EQ(peer.Finish(), "ping");
    EXPECT_EQ(SslConnSend(m_conn, "late", -1), -1);
    EXPECT_EQ(SslConnRecv(m_conn, buffer, sizeof buffer), -1);
}

TEST_F(SslConnTest, SecureConnectionLooksUpTheHostVerifiesAndRoundTripsManyRecords)
{
    Control::MapName(SslTestHost, SslTestLoopback);
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo);
    const std::string text = std::string(SslTestHost) + ":" + std::to_string(peer.Port());
    ASSERT_EQ(SslConnConnect(m_conn, 1, text.c_str(), 0, 1), 0);
    // A name with address 0 starts in the look-up, and 'stat' stays 0 until the handshake has
    // finished.
    EXPECT_EQ(SslConnState(m_conn), SslStateResolving);
    EXPECT_EQ(SslConnQuery(m_conn, KitCode("stat"), nullptr, 0), 0);
    ASSERT_EQ(SslTestSettle(m_conn), SslStateSecure);
    EXPECT_EQ(SslConnQuery(m_conn, KitCode("stat"), nullptr, 0), 1);
    // 0 is the result of a certificate that passed; the failure table below expects something else
    // for rejected ones.
    EXPECT_EQ(SslConnQuery(m_conn, KitCode("vres"), nullptr, 0), 0);
    // 0x0303 is the protocol number of TLS 1.2, so that version or a later one is required.
    EXPECT_GE(SslConnQuery(m_conn, KitCode("tlsv"), nullptr, 0), 0x0303);
    char cipher[64] = {};
    ASSERT_EQ(SslConnQuery(m_conn, KitCode("ciph"), cipher, sizeof cipher), 0);
    EXPECT_GT(std::strlen(cipher), 0u);

    // Several records' worth, each byte telling its position apart.
    std::string data(3 * SslRecordData + 1234, '\0');
    // i * 131 alone repeats every 256 bytes. The i / 251 term shifts it: byte 0 is 0, byte 256 is
    // 0 + 1 = 1. Records that are lost, doubled or swapped therefore show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    const std::string echoed = SslTestExchange(m_conn, data, data.size());
    // Compared as a truth value so that a failure prints two sizes instead of the whole binary
    // text.
    EXPECT_TRUE(echoed == data) << echoed.size() << " of " << data.size();
    SslConnDisconnect(m_conn);
    EXPECT_TRUE(peer.Finish() == data);
}

TEST_F(SslConnTest, OneRecordAtATimeWhileTheLastIsStillLeaving)
{
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo);
    ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, peer.Port()), 0);
    ASSERT_EQ(SslTestSettle(m_conn), SslStateSecure);
    // One full record and 500 bytes of a second.
    const std::string record(SslRecordData + 500, 'r');
    // The socket takes only 10 bytes of the next send, which leaves the encrypted record partly
    // unsent.
    Control::ShortNextSend(10);
    // The whole record counts as taken although most of it has not left; the connection keeps the
    // rest, and the caller must not offer it again.
    EXPECT_EQ(SslConnSend(m_conn, record.data(), static_cast<int32_t>(record.size())), SslRecordData);
    // The rest of that record leaves on later pumps; only then is the next one taken.
    EXPECT_EQ(SslConnSend(m_conn, record.data() + SslRecordData, 500), 0);
    // Only the tail is sent from here, yet the full size is awaited, because the first record is
    // echoed too.
    const std::string echoed = SslTestExchange(m_conn, record.substr(SslRecordData), record.size());
    EXPECT_EQ(echoed, record);
    SslConnDisconnect(m_conn);
}

TEST_F(SslConnTest, ASendThatBreaksTheSocketEndsTheSecureStream)
{
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo);
    ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, peer.Port()), 0);
    ASSERT_EQ(SslTestSettle(m_conn), SslStateSecure);
    const std::string data(2 * SslRecordData, 'b');
    // The error is raised at the socket layer, below the TLS stream.
    Control::FailNext(SocketsStandIn::Call::Send, ECONNRESET);
    // The record was lost with the socket: neither it nor later ones count as taken.
    EXPECT_EQ(SslConnSend(m_conn, data.data(), static_cast<int32_t>(data.size())), -1);
    // The injected failure applied to one send only, so this second -1 comes from the connection
    // remembering that its stream is broken.
    EXPECT_EQ(SslConnSend(m_conn, data.data(), static_cast<int32_t>(data.size())), -1);
    char buffer[64];
    EXPECT_TRUE(SslTestWaitFor([&] { return SslConnRecv(m_conn, buffer, sizeof buffer) < 0; }));
    // The socket is still open on this side (only the send was made to fail): closing it lets the
    // peer's echo end now rather than at its own time-out.
    SslConnDisconnect(m_conn);
}

TEST_F(SslConnTest, ThePeersOrderlyCloseEndsReceivingOnceTheDataIsRead)
{
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::GreetAndClose, 0, "welcome");
    ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, peer.Port()), 0);
    ASSERT_EQ(SslTestSettle(m_conn), SslStateSecure);
    std::string received;
    char buffer[64];
    int32_t got = 0;
    // Data and the end arrive through the same call: positive counts are collected, 0 is waited
    // out, and the negative value comes only after all of the greeting was delivered.
    ASSERT_TRUE(SslTestWaitFor([&] {
        got = SslConnRecv(m_conn, buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, static_cast<size_t>(got));
        return got < 0;
    }));
    EXPECT_EQ(received, "welcome");
    // An orderly close is no failure state. It is reported by receiving alone, and goes on being
    // reported on further calls.
    EXPECT_EQ(SslConnState(m_conn), SslStateSecure);
    EXPECT_EQ(SslConnRecv(m_conn, buffer, sizeof buffer), -1);
}

TEST_F(SslConnTest, TrustSettingsThatDoNotLoadAreRefusedAndTheEarlierOnesStay)
{
    SslSettings missing;
    missing.caFile = "/nonexistent/qm-ca.pem";
    missing.systemTrust = false;
    EXPECT_EQ(SslConfigure(missing), -1);
    // The peer's certificate comes from the authority loaded in SetUp, so a secure connection here
    // proves that the refused settings replaced nothing.
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo);
    ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, peer.Port()), 0);
    EXPECT_EQ(SslTestSettle(m_conn), SslStateSecure);
    SslConnDisconnect(m_conn);
}

// The table covers peers that complete or spoil the handshake; the blocks after it cover failures
// before any TLS begins. One connection object serves them all, so each connect must also start
// clean after the previous failure.
TEST_F(SslConnTest, EachFailureEndsInItsStateWithStatMinusOne)
{
    // Issues certificates just like the suite's authority but is absent from the trust file.
    TestPeers::TestCertificateAuthority stranger("Somebody Else's CA");
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<TlsPeer>()> peer; // null: no TLS peer
        int32_t expected;
        // True where the certificate itself is at fault, so that 'vres' must be non-zero; for
        // protocol failures it must stay 0.
        bool certificate;
    };
    // The two numbers after the host are the validity limits in seconds from now: -2 * 86400 to
    // -86400 ended a day ago, 86400 to 2 * 86400 starts tomorrow. 0x0302 is TLS 1.1, below what
    // the client accepts.
    const Case cases[] = {
        {"wrong host name",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue("other.test"), TlsPeer::Mode::Echo); },
         SslStateCertificateRejected, true},
        {"host name differing in case only is still the same name",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue("LOGIN.test"), TlsPeer::Mode::Echo); },
         SslStateSecure, false},
        {"unknown authority",
         [&] { return std::make_unique<TlsPeer>(stranger.Issue(SslTestHost), TlsPeer::Mode::Echo); },
         SslStateCertificateRejected, true},
        {"expired certificate",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue(SslTestHost, -2 * 86400, -86400), TlsPeer::Mode::Echo); },
         SslStateCertificateRejected, true},
        {"not yet valid certificate",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue(SslTestHost, 86400, 2 * 86400), TlsPeer::Mode::Echo); },
         SslStateCertificateRejected, true},
        {"old protocol version",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo, 0x0302); },
         SslStateProtocolFailed, false},
        {"peer closing at accept",
         [] { return std::make_unique<TlsPeer>(s_authority->Issue(SslTestHost), TlsPeer::Mode::CloseAtAccept); },
         SslStateProtocolFailed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made only when its turn comes, so one peer at a time is listening.
        std::unique_ptr<TlsPeer> peer = c.peer();
        ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, peer->Port()), 0);
        EXPECT_EQ(SslTestSettle(m_conn), c.expected);
        const int32_t stat = SslConnQuery(m_conn, KitCode("stat"), nullptr, 0);
        EXPECT_EQ(stat, c.expected == SslStateSecure ? 1 : -1);
        if (c.certificate)
            EXPECT_NE(SslConnQuery(m_conn, KitCode("vres"), nullptr, 0), 0);
        else
            EXPECT_EQ(SslConnQuery(m_conn, KitCode("vres"), nullptr, 0), 0);
        // Data is taken only in the secure state; a rejected certificate must not let a single
        // byte through.
        EXPECT_EQ(SslConnSend(m_conn, "x", 1), c.expected == SslStateSecure ? 1 : -1);
        SslConnDisconnect(m_conn);
        peer->Finish();
    }

    {
        SCOPED_TRACE("connect refused");
        TestPeers::RefusingTcpPort refusing;
        ASSERT_EQ(SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, refusing.Port()), 0);
        EXPECT_EQ(SslTestSettle(m_conn), SslStateConnectFailed);
        EXPECT_EQ(SslConnQuery(m_conn, KitCode("stat"), nullptr, 0), -1);
    }
    {
        SCOPED_TRACE("look-up failed");
        Control::FailName("nowhere.test");
        // Address 0 forces the look-up, and the port comes from the text.
        ASSERT_EQ(SslConnConnect(m_conn, 1, "nowhere.test:443", 0, 0), 0);
        EXPECT_EQ(SslTestSettle(m_conn), SslStateLookupFailed);
        EXPECT_EQ(SslConnQuery(m_conn, KitCode("stat"), nullptr, 0), -1);
    }
    {
        SCOPED_TRACE("destination outside loopback");
        // Taken as a starting value, so the check below holds whatever the count was before.
        const int32_t refusals = Control::Refusals();
        ASSERT_EQ(SslConnConnect(m_conn, 1, "192.0.2.1:443", 0, 0), 0);
        EXPECT_EQ(SslTestSettle(m_conn), SslStateConnectFailed);
        EXPECT_EQ(Control::Refusals(), refusals + 1);
    }
}

// Uses its own connection inside the channel; the fixture supplies the sockets layer and the trust
// settings.
TEST_F(SslConnTest, APacketChannelSetSecureCarriesFramesOverTheCheckedConnection)
{
    TlsPeer peer(s_authority->Issue(SslTestHost), TlsPeer::Mode::Echo);
    PacketChannel* channel = PacketChannelCreate(256);
    // Set before connecting, because the choice decides how the connection is opened.
    PacketChannelSecure(channel, 1);
    ASSERT_EQ(PacketChannelConnect(channel, SslTestHost, SslTestLoopback, peer.Port()), 0);
    EXPECT_EQ(PacketChannelQuery(channel, KitCode("secu"), nullptr, 0), 1);
    // Sent before the handshake can have finished: the channel accepts the packet now and delivers
    // it once connected.
    ASSERT_EQ(PacketChannelSend(channel, KitCode("acct"), 5, "NAME=kethra", -1), 0);
    uint32_t kind = 0;
    uint32_t code = 0;
    char body[64] = {};
    int32_t length = -1;
    // A negative length means no packet yet. Zero ends the wait as well, since a packet may have
    // an empty body.
    const auto next = [&] {
        return SslTestWaitFor([&] { return (length = PacketChannelRecv(channel, &kind, &code, body, sizeof body)) >= 0; });
    };
    ASSERT_TRUE(next());
    // The first packet is not from the peer, which only echoes: the channel itself announces the
    // connection ahead of any data.
    EXPECT_EQ(kind, PacketKindControl);
    EXPECT_EQ(code, PacketCodeConnected);
    EXPECT_GE(PacketChannelQuery(channel, KitCode("tlsv"), nullptr, 0), 0x0303);
    ASSERT_TRUE(next());
    EXPECT_EQ(kind, KitCode("acct"));
    EXPECT_EQ(code, 5u);
    // "NAME=kethra" is 5 + 6 = 11 characters; the twelfth byte is the terminator, sent along when
    // the length is -1.
    EXPECT_EQ(length, 12);
    EXPECT_STREQ(body, "NAME=kethra");
    PacketChannelDestroy(channel);
}

// An independent server: the system's openssl tool with a certificate of the same authority,
// reversing each line it receives.
TEST_F(SslConnTest, AnIndependentServerExchangesDataWithTheClient)
{
    // The shell's exit code tells whether the tool is on the path; without it the case is skipped,
    // not failed.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl tool not installed";
    const TestPeers::TlsIdentity identity = s_authority->Issue(SslTestHost);
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("qm_ssl_server_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string certificate = (directory / "server.pem").string();
    const std::string key = (directory / "server.key").string();
    std::FILE* f = std::fopen(certificate.c_str(), "wb");
    std::fputs(identity.certificatePem.c_str(), f);
    std::fclose(f);
    f = std::fopen(key.c_str(), "wb");
    std::fputs(identity.keyPem.c_str(), f);
    std::fclose(f);

    // A free loopback port: bound by the system, released for the server.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in this address, which asks the system to choose one; getsockname then
    // reads back the choice.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(SslTestLoopback);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    const uint16_t port = ntohs(a.sin_port);
    ::close(probe);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only replaces itself with the tool. If that fails, _exit leaves at once without
    // running the test program's exit handlers. The timeout of 20 seconds ends a server that
    // nobody stops.
    if (child == 0)
    {
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp("timeout", "timeout", "20", "openssl", "s_server", "-quiet", "-rev", "-naccept", "1", "-accept",
                 accept.c_str(), "-cert", certificate.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The server needs a moment to listen: retry the connect within the bound.
    std::string echoed;
    // Before the server listens each connect fails quickly and is tried again after 20 ms. Once
    // secure, the exchange runs once and ends the wait whatever it returned; the check below
    // judges the text.
    SslTestWaitFor([&] {
        SslConnConnect(m_conn, 1, SslTestHost, SslTestLoopback, port);
        if (SslTestSettle(m_conn) != SslStateSecure)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        // The nine letters are awaited without the newline, which may or may not have arrived by
        // then.
        echoed = SslTestExchange(m_conn, "quellmoor\n", 9);
        return true;
    });
    EXPECT_EQ(echoed.substr(0, 9), "roomlleuq");
    SslConnDisconnect(m_conn);
    ::kill(child, SIGTERM);
    // Waiting collects the stopped child so it does not linger as a zombie, and its certificate
    // files are removed only after it is gone.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::remove_all(directory);
}
}
