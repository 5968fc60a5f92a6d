// The download-manager client against the loopback stand-in of the service: the ports from the
// key store, the start of the stopped service on the network thread with the heartbeat and the
// connect that follow, the service waits on the test clock, the messages the service sends
// whole, byte by byte or damaged, and the give-up after the 21st lost connection.
#include "online/content/QMDMClient.h"

#include "base/threads/Task.h"
#include "base/threads/ThreadManager.h"
#include "client/GameLayerServices.h"
#include "online/features/IOfferManager.h"
#include "online/sdk/kit/KitBase.h"
#include "platform/sockets/StandIn.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ServiceControl.h"
#include "resources/manager/ResourceManager.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/online/peers/QmdmStandIn.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RunningThreadManager.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace
{
// The test clock in milliseconds. It is atomic because the waits for the service can run on the
// network thread while the test thread steps the client. It is not set back between tests, so a
// test measures the difference between two readings.
std::atomic<uint32_t> g_qmdmNow{1000};
std::atomic<uint32_t> g_qmdmSlept{0};
uint32_t QmdmTestTick()
{
    return g_qmdmNow.load();
}
// Returns at once and moves the clock instead. A loop that sleeps and compares the clock with a
// limit still reaches its timeout, without costing real time.
void QmdmTestSleep(uint32_t milliseconds)
{
    g_qmdmNow += milliseconds;
    g_qmdmSlept += milliseconds;
}

// One entry of a scripted service history. A pending state needs its check point and its wait hint
// in milliseconds, because the client's wait goes by them; for a running service the zeros do.
Win32::ServiceStatusProcess Status(uint32_t state, uint32_t checkPoint = 0, uint32_t waitHint = 0, uint32_t exitCode = 0)
{
    Win32::ServiceStatusProcess status;
    status.currentState = state;
    status.checkPoint = checkPoint;
    status.waitHint = waitHint;
    status.win32ExitCode = exitCode;
    return status;
}

// True when `expected` appear in `lines` in this order (other lines between them).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // The position moves past each match, so a text that is expected twice needs two lines. The
    // heartbeat test depends on this: it lists the connect attempt once before the heartbeat and
    // once after it. An empty expectation is true.
    auto at = lines.begin();
    for (const std::string& line : expected)
    {
        at = std::find(at, lines.end(), line);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

class QMDMClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (folder.Path() + "/Documents").c_str(), 1);
        // Clock and sleep are replaced together. With only the clock replaced a wait would see no
        // time pass, with only the sleep replaced a loop that compares the real clock would spin.
        Client::SetTickClock(&QmdmTestTick);
        KitSetSleepFunction(&QmdmTestSleep);
        g_qmdmSlept = 0;
        ServiceControlStandIn::ResetAll();
        SocketsStandIn::Control::ResetAll();
    }
    void TearDown() override
    {
        ServiceControlStandIn::ResetAll();
        KitSetSleepFunction(nullptr);
        Client::SetTickClock(nullptr);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The stand-in's control port and a free UDP port in the key store, where the client reads them.
    void WritePorts(uint16_t tcp, uint16_t udp)
    {
        // Has to run before Initialize, which is what reads the ports. The parameters are 16 bits
        // wide, so a value above 65535 cannot be written this way; the port test writes its own. A
        // failed ASSERT leaves this helper only, and the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                            u"QMUGameTCPPort", tcp));
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                            u"QMUGameUDPPort", udp));
    }
    // Steps the client until it is connected (at most `frames` steps, waiting for the heartbeat
    // socket between them rather than spinning).
    static bool StepUntilConnected(QMDMClient& client, int32_t frames = 400)
    {
        // The number of frames bounds the loop if the connection does not come about. In the
        // heartbeat state a frame is followed by a wait with a limit of 100, whose result does not
        // matter: the next Update finds out for itself whether a datagram is there. In other
        // states the next frame follows at once.
        for (int32_t i = 0; i < frames && client.GetState() != QMDMClient::Connected; ++i)
        {
            client.Update();
            const Sockets::Socket heart = client.GetHeartBeatSocket();
            if (client.GetState() == QMDMClient::WaitingForHeartBeat && heart != Sockets::kInvalidSocket)
            {
                uint8_t ready = 0;
                bool woken = false;
                Sockets::WaitSockets(&heart, 1, -1, 100, &ready, &woken);
            }
        }
        return client.GetState() == QMDMClient::Connected;
    }
    // One datagram from 127.0.0.1 to the client's heartbeat port, there to be read once this
    // returns true.
    static bool SendHeartBeatDatagram(const QMDMClient& client, const std::string& bytes)
    {
        // Sending alone is not enough: a frame that ran before the datagram arrived would see no
        // change, and the test would take that for a refusal. The result 1 means that the one
        // socket asked about is readable.
        if (!TestPeers::QmdmStandIn::SendDatagramFrom(TestPeers::Loopback, client.GetUdpPort(), bytes))
            return false;
        const Sockets::Socket heart = client.GetHeartBeatSocket();
        uint8_t ready = 0;
        bool woken = false;
        return Sockets::WaitSockets(&heart, 1, -1, 5000, &ready, &woken) == 1;
    }
    static void AwaitControlBytes(const QMDMClient& client)
    {
        // Merely paces the caller's loop. Without a connection there is no control socket to wait
        // for, so it returns at once; otherwise it returns when bytes arrive or the limit is
        // reached, and the caller's next Update sorts out which.
        const Sockets::Socket control = client.GetControlSocket();
        if (client.GetState() != QMDMClient::Connected || control == Sockets::kInvalidSocket)
            return;
        uint8_t ready = 0;
        bool woken = false;
        Sockets::WaitSockets(&control, 1, -1, 100, &ready, &woken);
    }
    // A client whose service runs already: connected to the stand-in in its first frame.
    void ConnectDirectly(QMDMClient& client, TestPeers::QmdmStandIn& standIn)
    {
        WritePorts(standIn.ControlPort(), TestPeers::FreeLoopbackPort(SOCK_DGRAM));
        standIn.Listen();
        ASSERT_TRUE(client.Initialize(true, true, true));
        client.Update();
        // The stand-in's first bytes may have ended the connection in the same frame already.
        ASSERT_TRUE(client.GetState() == QMDMClient::Connected || client.GetDisconnectCount() == 1);
    }

    QmTest::ScratchFolder folder;
    QmTest::LogCapture log;
};
}

TEST_F(QMDMClientTest, PortsComeFromTheKeyStoreClampedOrTheDefaults)
{
    // A written port is clamped to 1..65535: 0 becomes 1 and 70000 becomes 65535, where a plain
    // cut to 16 bits would give 4464. The case without written ports has to stay first, since the
    // values of a later case remain in the key store for the rest of the test.
    struct Case
    {
        bool written;
        uint32_t tcp;
        uint32_t udp;
        uint16_t tcpPort;
        uint16_t udpPort;
    } cases[] = {
        {false, 0, 0, 8000, 8001}, {true, 0, 1, 1, 1}, {true, 65535, 70000, 65535, 65535}, {true, 9100, 9101, 9100, 9101},
    };
    for (const Case& c : cases)
    {
        if (c.written)
        {
            ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                                u"QMUGameTCPPort", c.tcp));
            ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                                u"QMUGameUDPPort", c.udp));
        }
        QMDMClient client;
        EXPECT_EQ(client.GetTcpPort(), 8000) << "nothing is read before Initialize";
        ASSERT_TRUE(client.Initialize(true, true, true));
        EXPECT_EQ(client.GetTcpPort(), c.tcpPort) << c.tcp;
        EXPECT_EQ(client.GetUdpPort(), c.udpPort) << c.udp;
        // The folder starts with the documents folder that SetUp put into the environment, and the
        // rest is added with backslashes. Configure sends it to the service in this same form.
        EXPECT_EQ(client.GetUserFolder(), YDBase::YDString((folder.Path() + "/Documents\\Kadrith\\Quellmoor").c_str()));
        client.Shutdown();
        EXPECT_EQ(client.GetState(), QMDMClient::NotStarted);
    }
}

TEST_F(QMDMClientTest, TheStoppedServiceIsStartedOnTheNetworkThreadAndTheHeartBeatLeadsToTheConnection)
{
    // Declared first and so destroyed last. The start callback below takes several locals by
    // reference and runs on one of these threads, which is why the test waits for the marker task
    // before it returns.
    QmTest::RunningThreadManager threads{2};
    TestPeers::QmdmStandIn standIn;
    const uint16_t udp = TestPeers::FreeLoopbackPort(SOCK_DGRAM);
    WritePorts(standIn.ControlPort(), udp);
    // Holds the service back until the first frame has been checked. The sequence is then fixed:
    // the connect fails, the heartbeat socket opens, and only then does the service begin to
    // listen. The callback waits 20 seconds at most, so a test that fails early does not hang for
    // good.
    std::promise<void> firstFrame;
    std::shared_future<void> firstFrameDone = firstFrame.get_future().share();
    std::atomic<bool> onNetworkThread{false};
    ServiceControlStandIn::Install(
        u"QMUpdaterSvc", {Status(Win32::kServiceStopped)},
        {Status(Win32::kServiceStartPending, 1, 3000), Status(Win32::kServiceStartPending, 2, 3000),
         Status(Win32::kServiceRunning)},
        [&](const std::u16string&) {
            onNetworkThread = Multithreading::GetThreadManager()->IsCallingThreadServing(Multithreading::TaskKindNetwork);
            // The service comes up only after the client found nothing listening.
            firstFrameDone.wait_for(std::chrono::seconds(20));
            // Listening comes before the heartbeat, because a client that receives the heartbeat
            // tries to connect in its next frame and would be refused again otherwise.
            standIn.Listen();
            standIn.StartHeartBeat(udp);
            return true;
        });

    QMDMClient client;
    ASSERT_TRUE(client.Initialize(true, true, true));
    client.Update();
    ASSERT_EQ(client.GetState(), QMDMClient::WaitingForHeartBeat);
    // The heartbeat socket has to be bound to the loopback address itself, so that datagrams sent
    // to the machine's other addresses do not reach it.
    Sockets::Address heartAddress;
    ASSERT_EQ(Sockets::GetLocalAddress(client.GetHeartBeatSocket(), heartAddress), 0);
    EXPECT_EQ(heartAddress.address, Sockets::kLoopbackAddress);
    EXPECT_EQ(heartAddress.port, udp);
    // A heartbeat from another address of this machine does not count.
    ASSERT_TRUE(TestPeers::QmdmStandIn::SendDatagramFrom(0x7F000002u, udp, std::string("QMDMALIVE\0", 10)));
    client.Update();
    EXPECT_EQ(client.GetState(), QMDMClient::WaitingForHeartBeat);
    firstFrame.set_value();

    ASSERT_TRUE(StepUntilConnected(client));
    // The expected frame holds the message number 0x0c and the user folder as a text. The path is
    // widened character by character, which is right for an ASCII path.
    const std::string configure = TestPeers::QmdmStandIn::Frame(
        std::string("\x0c", 1) + TestPeers::QmdmStandIn::Text(u"" + std::u16string(folder.Path().begin(), folder.Path().end()) +
                                                              u"/Documents\\Kadrith\\Quellmoor"));
    ASSERT_TRUE(standIn.WaitForBytes(0, configure.size()));
    EXPECT_EQ(standIn.Received(0), configure) << "Configure is the first message on the connection";
    EXPECT_TRUE(onNetworkThread.load());
    EXPECT_GE(standIn.HeartBeatsSent(), 1);
    client.Shutdown();
    EXPECT_TRUE(standIn.WaitForClosed(1));
    // Both service starts (Initialize's and the heartbeat's) are done once a task queued after
    // them on the same thread has run.
    std::promise<void> marker;
    ASSERT_TRUE(Multithreading::GetThreadManager()->QueueTask(new QmTest::NetworkMarker(marker)));
    ASSERT_EQ(marker.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    // Read after the marker has run, when the network thread has written its lines as well.
    const std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
    // The client's lines and those of the service start come from two threads and may interleave
    // in different ways, so each sequence is checked for itself. A single list for both would fail
    // from run to run.
    EXPECT_TRUE(InOrder(lines, {"Service was started!", "Attempting to connect to QMDM Control Server!",
                                "Could not connect to QMDM Control Server!", "Restarting QMDM HeartBeat!",
                                "Received QMDM HeartBeat!", "Shutting Down QMDM HeartBeat!",
                                "Attempting to connect to QMDM Control Server!", "Connected to QMDM Control Server!",
                                "Successfully configured QMDM!"}))
        << ::testing::PrintToString(lines);
    // The first task started the service; the one the heartbeat queued found it up.
    EXPECT_TRUE(InOrder(lines, {"Service start pending...", "Service started successfully.",
                                "Cannot start the service because it is already running"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(ServiceControlStandIn::StartCount(u"QMUpdaterSvc"), 1);
    EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0);
}

TEST_F(QMDMClientTest, HeartBeatsAreComparedOverTenBytesAndATakenHeartBeatPortGoesOffline)
{
    // Nothing listens on the control port, so the first frame starts the heartbeat.
    const uint16_t refused = TestPeers::FreeLoopbackPort(SOCK_STREAM);
    const std::string notTen = "bytesReceived is not 10! This should not happen!";
    // The text is compared over ten bytes after a zero has been put in the tenth place. The nine
    // bytes of QMDMALIVE therefore pass, and so does QMDMALIVE!, whose last character is
    // overwritten. The length is judged apart from the text: nine bytes are logged and accepted,
    // QMDM is logged and refused, and a wrong text of ten bytes is refused without a line about
    // its length.
    struct Case
    {
        const char* name;
        std::string datagram;
        bool accepted;
        bool loggedLength;
    } cases[] = {
        {"the heartbeat", std::string("QMDMALIVE\0", 10), true, false},
        {"nine bytes, the zero forced", "QMDMALIVE", true, true},
        {"another tenth byte, forced to zero", "QMDMALIVE!", true, false},
        {"another text of ten bytes", std::string("QMDMALIVX\0", 10), false, false},
        {"a short other text", "QMDM", false, true},
        {"a longer datagram, cut at ten bytes", "QMDMALIVE\0more", true, true},
    };
    for (const Case& c : cases)
    {
        const uint16_t udp = TestPeers::FreeLoopbackPort(SOCK_DGRAM);
        WritePorts(refused, udp);
        QMDMClient client;
        ASSERT_TRUE(client.Initialize(true, true, true));
        client.Update();
        ASSERT_EQ(client.GetState(), QMDMClient::WaitingForHeartBeat) << c.name;
        // The capture holds the lines of the whole test. Counting them after the first frame and
        // cutting them off later leaves the lines of the frame that reads the datagram.
        const size_t logged = log.Lines("QM Download Manager (QMDM)").size();
        ASSERT_TRUE(SendHeartBeatDatagram(client, c.datagram)) << c.name;
        client.Update();
        EXPECT_EQ(client.GetState(), c.accepted ? QMDMClient::ReadyToConnect : QMDMClient::WaitingForHeartBeat) << c.name;
        std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), notTen), c.loggedLength ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Received QMDM HeartBeat!"), c.accepted ? 1 : 0) << c.name;
        client.Shutdown();
    }

    // Another socket holds the heartbeat port: the client goes offline and stays so until it is
    // initialised again.
    uint16_t taken = 0;
    // The helper reports the port it got in `taken`. That port is then written as the client's
    // heartbeat port, so the client's own bind must fail.
    const int holder = TestPeers::BindLoopback(SOCK_DGRAM, taken);
    ASSERT_GE(holder, 0);
    WritePorts(refused, taken);
    QMDMClient client;
    ASSERT_TRUE(client.Initialize(true, true, true));
    const size_t logged = log.Lines("QM Download Manager (QMDM)").size();
    // Thirty frames leave just the three lines of one attempt in the log: an offline client
    // neither connects nor opens the heartbeat again by itself.
    for (int32_t frame = 0; frame < 30; ++frame)
        client.Update();
    EXPECT_EQ(client.GetState(), QMDMClient::Offline);
    EXPECT_EQ(client.GetHeartBeatSocket(), Sockets::kInvalidSocket);
    std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
    EXPECT_EQ(lines, (std::vector<std::string>{"Attempting to connect to QMDM Control Server!",
                                               "Could not connect to QMDM Control Server or HeartBeat!",
                                               "Going into offline mode!"}));
    ::close(holder);
    client.Shutdown();
    ASSERT_TRUE(client.Initialize(true, true, true));
    client.Update();
    EXPECT_EQ(client.GetState(), QMDMClient::WaitingForHeartBeat);
    client.Shutdown();
}

TEST_F(QMDMClientTest, ServiceWaitsRunOnTheTestClock)
{
    const auto stopped = Status(Win32::kServiceStopped);
    const auto running = Status(Win32::kServiceRunning);
    // `before` is what the status queries answer until the service is started, `after` what they
    // answer from then on. The last entry of a script goes on being repeated, which lets a single
    // entry stand for a check point that does not move.
    struct Case
    {
        const char* name;
        ServiceControlStandIn::Script before;
        ServiceControlStandIn::Script after;
        bool result;
        // Counts the start calls that reached the service, which is not the same as success: the
        // service that ends stopped was started once and still gives false.
        int32_t starts;
        // The test clock's advance: sleeps of a tenth of the wait hint, at least a second.
        uint32_t slept;
        std::vector<std::string> lines;
    } cases[] = {
        {"already running", {running}, {}, true, 0, 0, {"Cannot start the service because it is already running"}},
        {"stop pending, then stopped",
         {Status(Win32::kServiceStopPending, 1, 4000), Status(Win32::kServiceStopPending, 2, 4000), stopped},
         {running},
         true,
         1,
         2000,
         {"Service start pending...", "Service started successfully."}},
        {"a stuck check point",
         {Status(Win32::kServiceStopPending, 5, 2500)},
         {},
         false,
         0,
         3000,
         {"Timeout waiting for service to stop"}},
        {"a start that ends stopped",
         {stopped},
         {Status(Win32::kServiceStartPending, 1, 20000), Status(Win32::kServiceStopped, 0, 0, 1067)},
         false,
         1,
         2000,
         {"Service start pending...", "Service not started. Current State: 1 - Exit Code: 1067 - Check Point: 0 - Wait Hint: 0"}},
    };
    // The clock values follow from the scripts. A hint of 4000 gives a tenth of 400, raised to
    // 1000, and two pending answers make 2000. The stuck check point is slept on 1000 at a time
    // until its hint of 2500 is exceeded, which happens at 3000, and no start is tried. A hint of
    // 20000 gives one sleep of 2000, after which the service is found stopped with exit code 1067.
    for (const Case& c : cases)
    {
        ServiceControlStandIn::Install(u"QMUpdaterSvc", c.before, c.after);
        const uint32_t before = g_qmdmNow.load();
        const size_t logged = log.Lines("QM Download Manager (QMDM)").size();
        // Called directly on the test thread and not through a task, so the waits are over and the
        // clock can be read when it returns.
        EXPECT_EQ(QMDMClient::StartQMDMService(), c.result) << c.name;
        EXPECT_EQ(ServiceControlStandIn::StartCount(u"QMUpdaterSvc"), c.starts) << c.name;
        std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
        EXPECT_EQ(lines, c.lines) << c.name;
        // Checked for the failing cases too: the timeout and the failed start have to close their
        // service handles just as the successful ways out do.
        EXPECT_EQ(ServiceControlStandIn::OpenHandles(), 0) << c.name;
        EXPECT_EQ(g_qmdmNow.load() - before, c.slept) << c.name;
    }

    // With the script gone the service is unknown, and opening it fails with 1060, the Windows
    // code for a service that does not exist. The environment switch then makes the step before it
    // fail, the opening of the service manager, with 5 for access denied. The expected lines
    // depend on this order.
    ServiceControlStandIn::ResetAll();
    const size_t logged = log.Lines("QM Download Manager (QMDM)").size();
    EXPECT_FALSE(QMDMClient::StartQMDMService());
    ::setenv("QM_PLATFORM_FAIL", "servicecontrol", 1);
    EXPECT_FALSE(QMDMClient::StartQMDMService());
    ::unsetenv("QM_PLATFORM_FAIL");
    std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
    EXPECT_EQ(lines, (std::vector<std::string>{"OpenService failed (1060)", "OpenSCManager failed (5)"}));
}

TEST_F(QMDMClientTest, MessagesAreHandledWholeSplitOrDamaged)
{
    using Peer = TestPeers::QmdmStandIn;
    // A frame is a length of four bytes, low byte first, followed by the message: one byte for its
    // number, then its fields. The length does not count itself.
    const std::string progress =
        Peer::Frame(std::string("\x02", 1) + Peer::Int32(4) + Peer::Text(u"P") + Peer::Text(u"C") + Peer::Text(u"1") +
                    Peer::Int32(0) + Peer::Int32(0) + Peer::Int32(10) + Peer::Int32(100));
    const std::string status =
        Peer::Frame(std::string("\x07", 1) + Peer::Int32(4) + Peer::Text(u"P") + Peer::Text(u"C") + Peer::Text(u"1") + "\x0c");
    const std::string unknown = Peer::Frame("\x03\x01\x02");
    const std::string ready = Peer::Frame("\x0b");
    // Its text claims a length of 0x3E8, that is 1000, but the frame ends right after that number.
    // The client has to drop this message and go on at the next frame, so the Ready behind it
    // still counts and the connection stays.
    const std::string pastFrame = Peer::Frame(std::string("\x07\x04\x00\x00\x00\xE8\x03\x00\x00", 9));
    std::vector<std::string> bytes;
    // Cuts the four messages into writes of one byte, so that lengths, numbers and texts arrive in
    // pieces and have to be put together over several reads.
    for (char c : progress + status + unknown + ready)
        bytes.emplace_back(1, c);
    // Two kinds of damage are told apart. Within a frame of sound length the client can skip to
    // the next one. A length of -1, or a connection closed after nine bytes of a longer frame,
    // leaves no next frame to find, so the connection is counted as lost and Ready is not reached.
    struct Case
    {
        const char* name;
        std::vector<std::string> writes;
        bool ready;
        int32_t disconnects;
    } cases[] = {
        {"one write", {progress + status + unknown + ready}, true, 0},
        {"a byte a write", bytes, true, 0},
        {"a text past its frame", {pastFrame + ready}, true, 0},
        {"an oversize length", {Peer::Int32(-1) + ready}, false, 1},
        {"closed in the middle of a frame", {progress.substr(0, 9)}, false, 1},
    };
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (const Case& c : cases)
    {
        Peer standIn;
        standIn.Script(c.writes, std::string(c.name) == "closed in the middle of a frame");
        int32_t downloadingCleared = 0;
        QMDMClient::Links links;
        // The callback writes to a local that is declared before the client and so outlives it. It
        // has to be called once for a lost connection and not at all otherwise.
        links.clearDownloadingContent = [&downloadingCleared] { ++downloadingCleared; };
        QMDMClient client(links);
        // An install in progress holds the folder watch; a lost link lets it go.
        resources.SetSuspendCount(2);
        ConnectDirectly(client, standIn);
        // The stand-in has sent its writes before it reads Configure (or closes).
        if (std::string(c.name) == "closed in the middle of a frame")
            ASSERT_TRUE(standIn.WaitForClosed(1));
        else
            ASSERT_TRUE(standIn.WaitForBytes(0, 1)) << c.name;
        // At most 256 bytes are read a frame; between frames the test waits for more to arrive.
        for (int32_t frame = 0; frame < 200 && !client.IsReady() && client.GetDisconnectCount() == 0; ++frame)
        {
            client.Update();
            AwaitControlBytes(client);
        }
        EXPECT_EQ(client.IsReady(), c.ready) << c.name;
        EXPECT_EQ(client.GetDisconnectCount(), c.disconnects) << c.name;
        EXPECT_EQ(downloadingCleared, c.disconnects) << c.name;
        // From 2 the count drops to 0 and not to 1: a lost link lets go of the whole count,
        // however many holds it stood for. While the link lasts the messages leave it untouched.
        EXPECT_EQ(resources.GetSuspendCount(), c.disconnects ? 0 : 2) << c.name;
        // The resource manager is shared by the process, so the count is cleared for the next case
        // and for the tests after it.
        resources.SetSuspendCount(0);
        client.Shutdown();
    }
}

TEST_F(QMDMClientTest, TwentyOneLostConnectionsGiveUpWithoutATwentySecondConnect)
{
    TestPeers::QmdmStandIn standIn;
    standIn.CloseEveryConnection(true);
    QMDMClient client;
    ConnectDirectly(client, standIn);
    // Ends at the 21st loss, or after 200 frames if the client should stop connecting before that.
    for (int32_t frame = 0; frame < 200 && client.GetDisconnectCount() < 21; ++frame)
    {
        if (client.GetState() == QMDMClient::Connected)
        {
            ASSERT_TRUE(standIn.WaitForClosed(client.GetDisconnectCount() + 1));
        }
        client.Update();
    }
    ASSERT_EQ(client.GetDisconnectCount(), 21);
    // The 21st loss does not itself give up. A following frame does so in place of the 22nd
    // connect, and it passes through the disconnect handling on the way. That is why the log has
    // 21 attempts but 22 disconnects.
    EXPECT_FALSE(client.IsGivenUp());
    for (int32_t frame = 0; frame < 5; ++frame)
        client.Update();
    EXPECT_TRUE(client.IsGivenUp());
    EXPECT_EQ(client.GetDisconnectCount(), 22) << "the give-up runs the disconnect handling once";
    EXPECT_EQ(client.GetState(), QMDMClient::ReadyToConnect);
    const std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Attempting to connect to QMDM Control Server!"), 21);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Disconnected from QMDM Control Server!"), 22);
    // Shut down and initialised again, the client tries anew.
    client.Shutdown();
    ASSERT_TRUE(client.Initialize(true, true, true));
    EXPECT_FALSE(client.IsGivenUp());
    EXPECT_EQ(client.GetDisconnectCount(), 0);
}

TEST_F(QMDMClientTest, TwentyOneFailedConnectsGiveUpOnceAndAnOfflineClientStaysOffline)
{
    // Both passes use the two ports chosen here, so the first client has to free the heartbeat
    // port in its Shutdown before the second one starts.
    QmTest::RunningThreadManager threads{2};
    const uint16_t refused = TestPeers::FreeLoopbackPort(SOCK_STREAM);
    const uint16_t udp = TestPeers::FreeLoopbackPort(SOCK_DGRAM);
    WritePorts(refused, udp);
    // Whether the 21st failed connect finds the heartbeat port taken, and so goes offline.
    for (const bool offlineAtTheLast : {false, true})
    {
        const char* name = offlineAtTheLast ? "offline at the 21st" : "waiting at the 21st";
        QMDMClient client;
        ASSERT_TRUE(client.Initialize(true, true, true));
        const size_t logged = log.Lines("QM Download Manager (QMDM)").size();
        // Twenty rounds of a refused connect and the heartbeat that makes the client try again.
        for (int32_t round = 0; round < 20; ++round)
        {
            // A round takes two frames. The first is refused and opens the heartbeat socket, the
            // second reads the datagram, closes the socket and returns to ReadyToConnect. After
            // twenty rounds the client has failed 20 times, one short of the limit.
            client.Update();
            ASSERT_EQ(client.GetState(), QMDMClient::WaitingForHeartBeat) << name << " " << round;
            ASSERT_TRUE(SendHeartBeatDatagram(client, std::string("QMDMALIVE\0", 10))) << name;
            client.Update();
            ASSERT_EQ(client.GetState(), QMDMClient::ReadyToConnect) << name << " " << round;
        }
        // The client's heartbeat socket is closed between rounds, so another socket may take
        // the port now.
        Sockets::Socket holder = Sockets::kInvalidSocket;
        if (offlineAtTheLast)
        {
            // Taking the port makes the 21st failure a double one: the connect is refused and the
            // heartbeat cannot be opened either, so the client goes offline before it can give up.
            int32_t error = 0;
            holder = Sockets::OpenSocket(Sockets::SocketType::Datagram, 0, error);
            ASSERT_EQ(Sockets::BindTo(holder, Sockets::Address{Sockets::kLoopbackAddress, udp}), 0);
        }
        client.Update();
        EXPECT_EQ(client.GetFailureCount(), 21) << name;
        // Room for the give-up to happen, and for a second one or a 22nd connect to show if there
        // were any. The waiting client goes through the disconnect handling once; the offline
        // client writes no such line and does not count as given up.
        for (int32_t frame = 0; frame < 5; ++frame)
            client.Update();
        std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Attempting to connect to QMDM Control Server!"), 21) << name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Disconnected from QMDM Control Server!"), offlineAtTheLast ? 0 : 1)
            << name;
        EXPECT_EQ(client.IsGivenUp(), !offlineAtTheLast) << name;
        EXPECT_EQ(client.GetState(), offlineAtTheLast ? QMDMClient::Offline : QMDMClient::ReadyToConnect) << name;
        client.Shutdown();
        if (holder != Sockets::kInvalidSocket)
            Sockets::Close(holder);
    }
}

TEST_F(QMDMClientTest, QueuedMessagesWaitForReadyAndTheOffersThenGoOneAFrame)
{
    using Peer = TestPeers::QmdmStandIn;
    Peer standIn;
    standIn.Script({Peer::Frame("\x0b")});
    QMDMClient client;
    ConnectDirectly(client, standIn);
    ASSERT_TRUE(standIn.WaitForBytes(0, 1)) << "Ready went out before the stand-in read Configure";
    // The stand-in's Ready may have been read in the connecting frame already; its status list
    // request is then queued ahead of the two below.
    const bool readyFirst = client.IsReady();
    // A queued message passes two gates: the service must have sent Ready, and the offers must be
    // known. Retry and Acknowledge are queued in this order and have to leave in it.
    client.QueueMessage(QMDM::BuildRetry(7));
    client.QueueMessage(QMDM::BuildAcknowledge(8));
    for (int32_t frame = 0; frame < 100 && !client.IsReady(); ++frame)
    {
        client.Update();
        AwaitControlBytes(client);
    }
    ASSERT_TRUE(client.IsReady());
    // One more frame with Ready already received. If Ready alone opened the queue, this frame
    // would send a message and the count would be 2 and not 3.
    client.Update();
    EXPECT_EQ(client.GetQueuedCount(), 3u) << "nothing leaves before the offers are known (Ready asked for the status list)";

    // An error page where the offers were expected: the error line, and the queue still waits.
    EXPECT_FALSE(client.ParseOfferXmlQueryResponse(YDBase::YDString(u"")));
    EXPECT_EQ(log.Lines("Error").back(), "ParseOfferXmlQueryResponse() : No Offers XML, maybe no internet connection?");
    // A reply that parses as an offer list opens the queue. The empty text before it did not, and
    // left the messages where they were.
    ASSERT_TRUE(client.ParseOfferXmlQueryResponse(
        YDBase::YDString(u"<QMDMOffers><QMDMOffer><ContentID>A</ContentID></QMDMOffer></QMDMOffers>")));
    ASSERT_EQ(client.GetOfferEntries().size(), 1u);
    // One message leaves in a frame: the count goes from 3 to 2, and two more frames empty the
    // queue.
    client.Update();
    EXPECT_EQ(client.GetQueuedCount(), 2u);
    client.Update();
    client.Update();
    EXPECT_EQ(client.GetQueuedCount(), 0u);
    // The size is passed along because the text contains zero bytes, at which a plain literal
    // would end. The first four bytes are the length 5: one byte for the message number, here 5,
    // and four for the value 7.
    const std::string retry("\x05\x00\x00\x00\x05\x07\x00\x00\x00", 9);
    const std::string acknowledge("\x05\x00\x00\x00\x0a\x08\x00\x00\x00", 9);
    const std::string statusList("\x05\x00\x00\x00\x09\x00\x00\x00\x00", 9);
    const std::string sent = readyFirst ? statusList + retry + acknowledge : retry + acknowledge + statusList;
    // Configure went out first on the same connection, so its size is added to the number of bytes
    // to wait for, and only the end of what was received is compared.
    ASSERT_TRUE(standIn.WaitForBytes(0, QMDM::BuildConfigure(client.GetUserFolder())->Size() + sent.size()));
    const std::string received = standIn.Received(0);
    EXPECT_EQ(received.substr(received.size() - sent.size()), sent);
}

// An offer manager that lists one offer.
class OneOfferListed final : public IOfferManager
{
public:
    // Only the uid is filled in, as the client compares it with the ContentID of a reply to leave
    // out offers that are listed already.
    std::vector<PlayerProfile::Offer> GetSeenStates() const override
    {
        PlayerProfile::Offer offer;
        offer.uid = u"LISTED";
        return {offer};
    }
};

TEST_F(QMDMClientTest, TheOfferReplyLeavesOutWhatTheOfferManagerListsAndIgnoresOtherDocuments)
{
    OneOfferListed offers;
    QMDMClient::Links links;
    // The link hands out the address of a local declared before the client, so the object outlives
    // its user. The client is not initialised here: a reply can be parsed without ports or a
    // connection.
    links.offers = [&offers] { return &offers; };
    QMDMClient client(links);
    ASSERT_TRUE(client.ParseOfferXmlQueryResponse(YDBase::YDString(
        u"<QMDMOffers><QMDMOffer><ContentID>LISTED</ContentID></QMDMOffer>"
        u"<QMDMOffer><ContentID>NEW</ContentID><QMDMP>n</QMDMP></QMDMOffer></QMDMOffers>")));
    EXPECT_TRUE(client.IsOffersKnown());
    ASSERT_EQ(client.GetOfferEntries().size(), 1u);
    EXPECT_EQ(client.GetOfferEntries()[0].contentId, YDBase::YDString(u"NEW"));
    EXPECT_EQ(client.GetOfferEntries()[0].qmdmp, YDBase::YDString(u"n"));

    // A document of another root is no offer list: false, nothing logged, the list kept.
    EXPECT_FALSE(client.ParseOfferXmlQueryResponse(YDBase::YDString(u"<html><body/></html>")));
    EXPECT_EQ(client.GetOfferEntries().size(), 1u);
    EXPECT_TRUE(log.Lines("Error").empty());
}

TEST_F(QMDMClientTest, TheStandInsInstallWritesTheAddInAndItsEntryOnlyUnderTheListsLock)
{
    ::setenv("QM_LOCK_DIR", (folder.Path() + "/locks").c_str(), 1);
    const std::string addIns = folder.Path() + "/AddIns";
    const std::string list = folder.Path() + "/AddIns.xml";
    const Win32::MutexHandle held = Win32::CreateNamedMutex(u"QuellmoorAddInsXML");
    // Takes the lock in the place of the game, with a timeout of zero. The mutex is new in a lock
    // folder of its own, so this has to succeed at once.
    ASSERT_TRUE(Win32::WaitForMutex(held, 0));
    EXPECT_FALSE(TestPeers::QmdmStandIn::InstallAddIn(addIns, list, "dlc_new", 0)) << "the game holds the list";
    EXPECT_FALSE(std::filesystem::exists(list));
    // Given up before the next install. The same call succeeds afterwards, which shows that the
    // lock alone caused the refusal above.
    Win32::ReleaseMutex(held);
    Win32::CloseMutex(held);

    ASSERT_TRUE(TestPeers::QmdmStandIn::InstallAddIn(addIns, list, "dlc_new", 0));
    // The first install creates the list, the second has to add to it. The order of the ids read
    // back below shows that the new entry goes behind the old one and that nothing is overwritten.
    ASSERT_TRUE(TestPeers::QmdmStandIn::InstallAddIn(addIns, list, "dlc_more", 0));
    EXPECT_TRUE(std::filesystem::exists(addIns + "/dlc_new/installed.txt"));
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(list.c_str()));
    std::vector<std::string> uids;
    for (const TiXmlElement* item = document.RootElement()->FirstChildElement("AddInItem"); item;
         item = item->NextSiblingElement("AddInItem"))
        uids.push_back(item->Attribute("UID"));
    EXPECT_EQ(uids, (std::vector<std::string>{"dlc_new", "dlc_more"}));
    ::unsetenv("QM_LOCK_DIR");
}
