// The connection transport and the server address book on the test clock: the connect time-out
// at and just past its bound, the inactivity time-out and its default, the channel's pseudo
// packets, sends before the connection, requested disconnects; look-ups that the kit holds for
// ever failing after their bound, the fifth look-up refused, the hub's starts with their host
// names, ports and the -203 of a name that cannot be derived.
#include "online/sdk/framework/ConnectionTransport.h"

#include "online/sdk/framework/Service.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PacketChannel.h"
#include "online/sdk/kit/SslConn.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/online/peers/TlsPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
// Time here moves only when a test assigns this variable: SetUp installs it as the tick clock, so
// a time-out can be tested to the millisecond without waiting. Together with the log below it is
// shared by the whole fixture, and SetUp puts both back before each test.
uint32_t g_transportNow = 1000;
std::string g_transportLog;

void* TransportTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void TransportTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Appends instead of replacing, so the log holds everything printed since its last clear. A test
// that looks for a line of one particular step has to clear the log before that step.
void TransportTestCollect(void*, const char* text)
{
    g_transportLog += text;
}

// Turns each callback into a line of text. The tests compare the whole list, which checks the
// order and the number of events as well as their kind.
class RecordingEvents final : public Vosk::ConnectionEvents
{
public:
    void OnConnected() override { events.push_back("connected"); }
    void OnBroken() override { events.push_back("broken"); }
    void OnError(int32_t error) override { events.push_back("error " + std::to_string(error)); }
    // The body is read up to its first zero byte and the length is ignored, so this relies on the
    // terminating zero that MemoryStream::Frame appends.
    void OnPacket(uint32_t, uint32_t, const char* body, int32_t) override { events.push_back(std::string("packet ") + body); }
    std::vector<std::string> events;
};

// Bytes the test hands the channel, as if they came from the peer.
struct MemoryStream
{
    std::string incoming;
    std::string outgoing;
    // Once set, Recv reports -1, which the channel takes as a lost connection. An empty but
    // unbroken stream returns 0 instead, which means only that nothing is waiting.
    bool broken = false;
    static int32_t Recv(void* context, void* buffer, int32_t size)
    {
        auto* self = static_cast<MemoryStream*>(context);
        if (self->broken)
            return -1;
        // Hands out at most what is queued and then erases it, so a frame larger than the caller's
        // buffer arrives over several calls.
        const int32_t n = std::min<int32_t>(size, static_cast<int32_t>(self->incoming.size()));
        std::memcpy(buffer, self->incoming.data(), static_cast<size_t>(n));
        self->incoming.erase(0, static_cast<size_t>(n));
        return n;
    }
    static int32_t Send(void* context, const void* data, int32_t length)
    {
        static_cast<MemoryStream*>(context)->outgoing.append(static_cast<const char*>(data), static_cast<size_t>(length));
        return length;
    }
    PacketChannelStream Stream() { return PacketChannelStream{this, &Recv, &Send, nullptr}; }
    // Queues one packet as the channel expects it on the wire: tag, word and length, each four
    // bytes with the highest byte first, then the body and a zero byte.
    void Frame(const char* tag, uint32_t word, const std::string& body)
    {
        // The length counts the 12 header bytes and the closing zero as well as the body.
        // "TXN=Ping\n" has 9 characters, so its frame announces 12 + 9 + 1 = 22.
        const uint32_t length = static_cast<uint32_t>(12 + body.size() + 1);
        for (uint32_t value : {Vosk::ServiceTag(tag), word, length})
            for (int shift = 24; shift >= 0; shift -= 8)
                incoming.push_back(static_cast<char>(value >> shift));
        incoming += body;
        incoming.push_back(0);
    }
};

// Keeps each stage change as a pair of stage and error. A null error pointer is stored as 0, so
// {1, 0} stands for a change without an error.
class StageRecorder final : public Vosk::ConnectionStateListener
{
public:
    void OnStageChanged(int32_t stage, void*, const int32_t* error) override
    {
        stages.emplace_back(stage, error ? *error : 0);
    }
    std::vector<std::pair<int32_t, int32_t>> stages;
};

class ConnectionTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        g_transportNow = 1000;
        g_transportLog.clear();
        Client::SetTickClock([] { return g_transportNow; });
        // The allocator is in place before Debug::Init and the title parameters, and TearDown
        // releases it after both have been destroyed.
        AllocatorImpl::Init(&TransportTestAllocate, &TransportTestRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &TransportTestCollect);
        // The client string and the port given here reappear in the expected look-up lines, such
        // as "quellmoor-pc.login.quellmoor.test,port: 18081", so changing them means changing
        // those lines too.
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        ASSERT_EQ(SockStart(0), 0);
    }
    void TearDown() override
    {
        // Held look-ups are let go first, so that none is still waiting while the hub is released
        // and the kit stopped.
        SocketsStandIn::Control::ReleaseHeldLookups();
        SocketsStandIn::Control::HoldLookups(false);
        m_hub.Release();
        SockStop(0);
        TitleParameters::Destroy();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        Client::SetTickClock(nullptr);
        SocketsStandIn::Control::ResetAll();
    }
    // The transport connected over the memory stream, the connected event taken at `now`.
    void ConnectOverStream(Vosk::ConnectionTransport& transport, MemoryStream& stream, uint32_t now)
    {
        transport.SetListener(&m_events);
        ASSERT_EQ(PacketChannelAttach(transport.Channel(), stream.Stream()), 0);
        // The tick clock and the argument of Update are set to the same instant, so it makes no
        // difference which of the two the transport reads.
        g_transportNow = now;
        transport.Update(now);
        // Compares the complete list, so m_events must be empty on entry. A test that has already
        // recorded events clears them before calling this.
        ASSERT_EQ(m_events.events, std::vector<std::string>{"connected"});
        m_events.events.clear();
    }
    // Hub idle passes on the test clock until the recorder has `count` stages: the look-up runs
    // on a thread of its own, which the bound only guards against a hang.
    void IdleUntilStages(StageRecorder& recorder, size_t count)
    {
        // Real time is used here because the test clock stands still during the loop, which also
        // means the address book's own bound cannot run out meanwhile. If the limit passes, the
        // function simply returns and the caller's check of the stages fails.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recorder.stages.size() < count && std::chrono::steady_clock::now() < limit)
        {
            m_hub.Idle();
            std::this_thread::yield();
        }
    }

    TitleParameters* m_parameters = nullptr;
    RecordingEvents m_events;
    // Constructed with the fixture, so before SetUp has installed the allocator and the clock.
    // TearDown releases it explicitly, since its destructor runs only after the allocator has been
    // released.
    ServiceHubImpl m_hub;
};

TEST_F(ConnectionTransportTest, ASilentConnectFailsOnceJustPastSixteenSecondsAndAnEventCancelsTheTimeout)
{
    TestPeers::RefusingTcpPort refusing;
    Vosk::ConnectionTransport silent(8096);
    silent.SetListener(&m_events);
    Vosk::NetAddress target{TestPeers::Loopback, refusing.Port()};
    ASSERT_EQ(silent.Connect(target, false, "127.0.0.1"), 0);
    // The clock reads 1000 at Connect, so these updates fall 0, 8000 and 16000 ms later. Only
    // 17001, at 16001 ms, is past the bound.
    for (uint32_t now : {1000u, 9000u, 17000u})
        silent.Update(now);
    EXPECT_TRUE(m_events.events.empty()) << "16000 ms after the connect is not past the bound";
    silent.Update(17001);
    EXPECT_EQ(m_events.events, std::vector<std::string>{"error -201"});
    silent.Update(40000);
    EXPECT_EQ(m_events.events.size(), 1u) << "once";

    Vosk::ConnectionTransport answered(8096);
    MemoryStream stream;
    m_events.events.clear();
    // The clock goes back to 1000 so that the second transport starts its connect at the same
    // instant as the first. Its connected event comes at 2000, well inside the bound.
    g_transportNow = 1000;
    ASSERT_EQ(answered.Connect(target, false, "127.0.0.1"), 0);
    ConnectOverStream(answered, stream, 2000);
    // This is 49000 ms after the connect and 48000 ms after the connected event. Nothing may fire:
    // the connect time-out is cancelled, and the inactivity time-out is not armed unless
    // SetInactivityTimeout is called.
    answered.Update(50000);
    EXPECT_TRUE(m_events.events.empty());

    // A kit that is not running refuses the connect outright.
    SockStop(0);
    Vosk::ConnectionTransport stopped(8096);
    EXPECT_EQ(stopped.Connect(target, false, "127.0.0.1"), Vosk::TransportConnectFailed);
}

TEST_F(ConnectionTransportTest, InactivityEndsTheConnectionOnlyPastItsTimeoutWhichDefaultsTo240Seconds)
{
    Vosk::ConnectionTransport transport(8096);
    EXPECT_FALSE(transport.InactivityArmed());
    // Zero does not switch the time-out off: it arms it with the default of 240000 ms.
    transport.SetInactivityTimeout(0);
    EXPECT_TRUE(transport.InactivityArmed());
    EXPECT_EQ(transport.InactivityTimeout(), 240000u);
    transport.SetInactivityTimeout(200000);
    MemoryStream stream;
    ConnectOverStream(transport, stream, 1000);

    stream.Frame("fsys", 0x80000000u, "TXN=Ping\n");
    // The packet arrives at 200999, one millisecond before the time-out, and restarts the count.
    // The next limit is therefore 400999, which still passes, and 401000 is the first instant
    // beyond it.
    transport.Update(1000 + 199999);
    EXPECT_EQ(m_events.events, std::vector<std::string>{"packet TXN=Ping\n"});
    transport.Update(1000 + 199999 + 200000);
    EXPECT_EQ(m_events.events.size(), 1u);
    transport.Update(1000 + 199999 + 200001);
    // The order matters: the error with its reason is reported before the connection is announced
    // as broken.
    EXPECT_EQ(m_events.events, (std::vector<std::string>{"packet TXN=Ping\n", "error -206", "broken"}));
    EXPECT_FALSE(transport.IsConnected());
}

TEST_F(ConnectionTransportTest, SendsBeforeTheConnectionAndTheDisconnectedPacketWhileNotConnectedChangeNothing)
{
    Vosk::ConnectionTransport transport(8096);
    EXPECT_EQ(transport.Send(KitCode("fsys"), 0xC0000001u, "TXN=Hello", 10), Vosk::TransportNotConnected);

    // The channel's disconnected packet, waiting while the transport never saw the connection.
    MemoryStream stream;
    transport.SetListener(&m_events);
    ASSERT_EQ(PacketChannelAttach(transport.Channel(), stream.Stream()), 0);
    // Takes the connected packet straight from the channel, so the transport's own update never
    // finds it and still counts itself as not connected.
    ASSERT_EQ(PacketChannelRecv(transport.Channel(), nullptr, nullptr, nullptr, 0), 0);
    stream.broken = true;
    // The pump reads the -1 from the broken stream and queues the disconnected packet. Peek then
    // shows it without removing it, which leaves it there for the transport's update.
    PacketChannelPump(transport.Channel());
    uint32_t kind = 0;
    uint32_t code = 0;
    ASSERT_EQ(PacketChannelPeek(transport.Channel(), &kind, &code, nullptr), 0);
    ASSERT_EQ(code, PacketCodeDisconnected);
    transport.Update(2000);
    EXPECT_TRUE(m_events.events.empty());
    EXPECT_FALSE(transport.IsConnected());

    // A requested disconnect is carried out at the next update, as an inactivity.
    Vosk::ConnectionTransport requested(8096);
    MemoryStream other;
    ConnectOverStream(requested, other, 3000);
    EXPECT_EQ(requested.Send(KitCode("fsys"), 0xC0000001u, "TXN=Hello", 10), 0);
    requested.RequestDisconnect();
    // Only 1 ms has passed since the connection and no inactivity time-out was armed, so the -206
    // can come from nothing but the request.
    requested.Update(3001);
    EXPECT_EQ(m_events.events, (std::vector<std::string>{"error -206", "broken"}));
}

TEST_F(ConnectionTransportTest, HeldLookUpsFailAfterTheirBoundAndAFifthIsRefused)
{
    SocketsStandIn::Control::HoldLookups(true);
    Vosk::ServerAddressBook book(&m_hub);
    std::vector<std::pair<int32_t, uint32_t>> answers;
    // The lambda captures nothing; the vector to fill travels as the callback's target pointer. It
    // must therefore outlive every look-up started with this callback.
    const Vosk::LookupCallback callback{[](void* target, int32_t port, uint32_t address) {
                                            static_cast<std::vector<std::pair<int32_t, uint32_t>>*>(target)->emplace_back(port, address);
                                        },
                                        &answers};
    // Four look-ups fill the book, and they share a single idle listener on the hub, as the count
    // below shows.
    for (int32_t port = 1; port <= 4; ++port)
        EXPECT_EQ(book.LookUp("login.quellmoor.test", port, callback), 0);
    EXPECT_EQ(book.LookUp("login.quellmoor.test", 5, callback), Vosk::ServerAddressBook::LookupsFull);
    EXPECT_EQ(m_hub.IdleListenerCount(), 1);
    // The look-ups began at 1000, so 11000 is exactly 10000 ms later and still within the bound,
    // while 11001 is past it.
    g_transportNow = 11000;
    m_hub.Idle();
    EXPECT_TRUE(answers.empty()) << "10000 ms is the bound itself";
    g_transportNow = 11001;
    m_hub.Idle();
    ASSERT_EQ(answers.size(), 4u) << "the fifth was never started, so it never answers";
    // An address of 0 is how a failed look-up is reported to its callback.
    for (const auto& answer : answers)
        EXPECT_EQ(answer.second, 0u);
    // With its last look-up answered, the book takes itself off the hub's idle list again.
    EXPECT_EQ(m_hub.IdleListenerCount(), 0);
    EXPECT_EQ(book.Pending(), 0);
    EXPECT_NE(g_transportLog.find("name: login.quellmoor.test,port: 1,address: 0"), std::string::npos);

    // Dotted text needs no look-up thread; the address is logged as a signed number.
    SocketsStandIn::Control::HoldLookups(false);
    answers.clear();
    EXPECT_EQ(book.LookUp("127.0.0.1", 7, callback), 0);
    m_hub.Idle();
    ASSERT_EQ(answers.size(), 1u);
    // Loopback is 0x7F000001, which is 2130706433 in decimal, the number expected in the log line
    // below.
    EXPECT_EQ(answers[0], std::make_pair(7, TestPeers::Loopback));
    EXPECT_NE(g_transportLog.find("name: 127.0.0.1,port: 7,address: 2130706433"), std::string::npos);

    // A client string and environment name too long for a host start nothing.
    EXPECT_EQ(book.LookUpDefaultHost(std::string(117, 'c').c_str(), "en_US", "", 1, callback),
              Vosk::ServerAddressBook::NameTooLong);
    EXPECT_EQ(book.Pending(), 0);
}

TEST_F(ConnectionTransportTest, TheHubLooksUpTheDerivedOrOverriddenHostsWithTheirPorts)
{
    struct Case
    {
        int32_t environment;
        const char* defaultHost;
        const char* expected; // the look-up's line, or null for -203 without one
    };
    const Case cases[] = {
        {0, "login.quellmoor.test", "name: quellmoor-pc.stest.login.quellmoor.test,port: 18081,"},
        {1, "login.quellmoor.test", "name: quellmoor-pc.login.quellmoor.test,port: 18081,"},
        {2, "login.quellmoor.test", "name: quellmoor-pc.scert.login.quellmoor.test,port: 18081,"},
        {1, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.environment);
        g_transportLog.clear();
        m_parameters->serverInfo.environment = c.environment;
        m_hub.SetDefaultServerHost(c.defaultHost);
        // Makes the derived name fail to resolve. The host is cut out of the expected line: "name:
        // " is 6 characters long, and the text from there up to the first comma is the name, for
        // instance "quellmoor-pc.login.quellmoor.test".
        if (c.expected)
            SocketsStandIn::Control::FailName(std::string(c.expected).substr(6, std::string(c.expected).find(',') - 6));
        ASSERT_TRUE(m_hub.OpenLoginConnection());
        StageRecorder recorder;
        m_hub.GetLoginTransactor()->Broadcaster().AddStateListener(&recorder, nullptr);
        m_hub.StartLoginConnection();
        IdleUntilStages(recorder, 2);
        // Stage 1 is entered first and then left for 0 with the error. The empty default host, for
        // which no name can be derived, goes through the same two stages as a name that fails to
        // resolve.
        EXPECT_EQ(recorder.stages, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, Vosk::TransportUnresolved}}));
        if (c.expected)
        {
            EXPECT_NE(g_transportLog.find(c.expected), std::string::npos) << g_transportLog;
        }
        // Closed while the recorder registered above still exists, and before the next case opens
        // the login connection anew.
        m_hub.CloseLoginConnection();
    }

    // The lobby: the override host with port 0 takes 14300; without an override, the host and
    // port the greeting taught.
    TestPeers::RefusingTcpPort refusing;
    m_parameters->serverInfo.SetLobbyHostOverride("127.0.0.1", 0);
    g_transportLog.clear();
    m_hub.StartLobbyConnection();
    StageRecorder lobby;
    // The recorder joins only after the start, so stage 1 has already gone by and the single entry
    // expected is stage 2. The answer cannot slip past it, because look-ups are delivered in Idle,
    // which only this test calls.
    m_hub.GetLobbyTransactor()->Broadcaster().AddStateListener(&lobby, nullptr);
    IdleUntilStages(lobby, 1);
    EXPECT_NE(g_transportLog.find("name: 127.0.0.1,port: 14300,address: 2130706433"), std::string::npos);
    EXPECT_EQ(lobby.stages, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    EXPECT_EQ(PacketChannelQuery(m_hub.GetLobbyTransport()->Channel(), KitCode("secu"), nullptr, 0), 1)
        << "the lobby's packets carry the login key";

    m_parameters->serverInfo.SetLobbyHostOverride("", 0);
    // Plays the part of the greeting, which would otherwise teach the address book the lobby's
    // host and port. With the override emptied, the start has to fall back on this address.
    m_hub.GetAddressBook()->SetLobbyAddress("127.0.0.1", refusing.Port());
    g_transportLog.clear();
    m_hub.StartLobbyConnection();
    // The recorder still holds the entry from the first start, so a count of 3 means two further
    // stages.
    IdleUntilStages(lobby, 3);
    EXPECT_NE(g_transportLog.find("name: 127.0.0.1,port: " + std::to_string(refusing.Port()) + ","), std::string::npos);
}

// "SSL disabled" is honoured only towards a server on this machine: elsewhere the login, which
// carries the password, stays secure and the setting is logged as ignored.
TEST_F(ConnectionTransportTest, SslIsLeftOffOnlyTowardsLoopback)
{
    m_parameters->serverInfo.sslDisabled = true;
    SocketsStandIn::Control::MapName("login.quellmoor.test", 0x0A000001u);
    const std::pair<const char*, int32_t> cases[] = {{"127.0.0.1", 0}, {"login.quellmoor.test", 1}};
    for (const auto& [host, secure] : cases)
    {
        SCOPED_TRACE(host);
        g_transportLog.clear();
        m_parameters->serverInfo.SetHostOverride(host, 18081);
        ASSERT_TRUE(m_hub.OpenLoginConnection());
        StageRecorder recorder;
        m_hub.GetLoginTransactor()->Broadcaster().AddStateListener(&recorder, nullptr);
        m_hub.StartLoginConnection();
        IdleUntilStages(recorder, 2);
        ASSERT_EQ(recorder.stages.size(), 2u);
        EXPECT_EQ(recorder.stages[1].first, 2);
        EXPECT_EQ(PacketChannelQuery(m_hub.GetLoginTransport()->Channel(), KitCode("secu"), nullptr, 0), secure);
        // Checks both directions: the line must appear for the mapped host and must be absent for
        // loopback, where the setting is honoured.
        EXPECT_EQ(g_transportLog.find("SSL disabled for 10.0.0.1 is ignored") != std::string::npos, secure == 1);
        m_hub.CloseLoginConnection();
    }
    EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing was sent towards the mapped address";
}

// The configured server name is the login connection's: its certificate must carry it although
// the host override reaches the server by address. The lobby, with the name set all the same,
// checks its own host, so the login server's certificate does not pass there.
TEST_F(ConnectionTransportTest, TheServerNameIsCheckedOnTheLoginConnectionAloneTheLobbyChecksItsOwnHost)
{
    TestPeers::TestCertificateAuthority authority;
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    const std::string caFile =
        (std::filesystem::temp_directory_path() / ("qm_hub_ca_" + std::to_string(::getpid()) + ".pem")).string();
    authority.WriteCertificateFile(caFile);
    SslSettings trust;
    trust.caFile = caFile;
    // Leaves the test's own authority as the only one trusted, so the system's certificates have
    // no influence on the outcome.
    trust.systemTrust = false;
    ASSERT_EQ(SslConfigure(trust), 0);
    TestPeers::TlsPeer login(authority.Issue("login.quellmoor.test"), TestPeers::TlsPeer::Mode::Echo);
    TestPeers::TlsPeer lobby(authority.Issue("login.quellmoor.test"), TestPeers::TlsPeer::Mode::Echo);
    m_hub.SetDefaultServerHost("login.quellmoor.test");
    m_parameters->serverInfo.SetHostOverride("127.0.0.1", login.Port());
    m_parameters->serverInfo.SetLobbyHostOverride("127.0.0.1", lobby.Port());
    ASSERT_TRUE(m_hub.OpenLoginConnection());
    m_hub.StartLoginConnection();
    m_hub.StartLobbyConnection();

    // The login channel connects; the lobby's, once its address is known (stage 2), drops its
    // connection again. A real-time bound only guards a hang.
    const auto state = [](Vosk::ConnectionTransport* transport) {
        return transport ? PacketChannelQuery(transport->Channel(), KitCode("stat"), nullptr, 0) : -1;
    };
    const auto lobbyDropped = [&] {
        // The idle state alone would prove nothing, since a channel that has not begun to connect
        // may be idle too. Stage 2 shows that the address was already known.
        return m_hub.GetLobbyTransactor()->GetStage() == 2 && state(m_hub.GetLobbyTransport()) == PacketStateIdle;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((state(m_hub.GetLoginTransport()) != PacketStateConnected || !lobbyDropped()) &&
           std::chrono::steady_clock::now() < limit)
    {
        m_hub.Idle();
        std::this_thread::yield();
    }
    // The states are asked again after the loop, so running into the time limit shows up as a
    // failed expectation.
    EXPECT_EQ(state(m_hub.GetLoginTransport()), PacketStateConnected);
    EXPECT_EQ(m_hub.GetLoginTransactor()->GetStage(), Vosk::TxnStageConnected);
    EXPECT_TRUE(lobbyDropped()) << "the lobby refused the login server's certificate";
    m_hub.CloseConnections();
    // TearDown does not undo SslConfigure, so the default settings are put back here before the
    // authority's file is removed.
    SslConfigure(SslSettings{});
    std::filesystem::remove(caFile);
}
}
