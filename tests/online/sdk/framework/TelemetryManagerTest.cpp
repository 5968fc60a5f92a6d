// The telemetry manager over a transactor on a fake transport: the token request, the country
// modes as table cases (the disabled list winning), halt and resume only for a country in neither
// list, the events a accepted token records by connect mode, the token time-out on the test clock
// counted as ready, a refused token, the disconnect cancelling the request; the hardware report
// from settable system facts, and the chunk service's requests.
#include "online/sdk/framework/TelemetryManager.h"

#include "client/GameLayerServices.h"
#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskDate.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"
#include "platform/win32/SystemFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The test clock. It is a global because the tick function is a lambda without captures; tests
// move time forward by adding to it.
uint32_t g_managerNow = 1000;
// The kit's threads may print while the framework runs.
std::mutex g_telemetryManagerLogLock;
// Collects the printed text for the tests that search it; SetUp empties it.
std::string g_telemetryManagerLog;

void* TelemetryManagerTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void TelemetryManagerTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Registered as the print callback in SetUp; the lock keeps messages from different threads whole.
void TelemetryManagerTestCollect(void*, const char* text)
{
    std::lock_guard<std::mutex> guard(g_telemetryManagerLogLock);
    g_telemetryManagerLog += text;
}

// One packet in either direction. The low 24 bits of the word carry the transaction number, which
// Answer uses to match a reply to its request.
struct TelemetryManagerPacket
{
    uint32_t tag = 0;
    uint32_t word = 0;
    std::string body;
};

// Stands in for the network: Send only records, and replies queued by a test are delivered on the
// next Update. Nothing arrives by itself, so each test decides when an answer comes.
class TelemetryManagerTransport final : public Vosk::PacketTransport
{
public:
    int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) override
    {
        const char* text = static_cast<const char*>(body);
        // The length counts the terminator, which is dropped here: "TXN=GetTelemetryToken\n"
        // arrives as 23 bytes and is kept as 22 characters. A length of 0 or less gives an empty
        // body instead of wrapping round to a huge size.
        sent.push_back({tag, word, std::string(text, length > 0 ? static_cast<size_t>(length - 1) : 0)});
        return 0;
    }
    int32_t Update(uint32_t) override
    {
        // Without a listener the packets stay queued and are not lost.
        while (!inbound.empty() && events)
        {
            // The packet is copied and removed before the callback runs, so a handler that adds
            // packets or calls Update again finds the queue in order and does not get the same
            // packet twice.
            TelemetryManagerPacket packet = inbound.front();
            inbound.pop_front();
            events->OnPacket(packet.tag, packet.word, packet.body.c_str(), static_cast<int32_t>(packet.body.size()));
        }
        return 0;
    }
    // Not owned; the fixture points it at the transactor, which must exist for as long as Update
    // may be called.
    Vosk::ConnectionEvents* events = nullptr;
    std::vector<TelemetryManagerPacket> sent;
    std::deque<TelemetryManagerPacket> inbound;
};

// The connection manager's answers as the telemetry manager reads them.
class TelemetryManagerReports final : public Vosk::ConnectionReports
{
public:
    int32_t GetStatus() const override { return 5; }
    const char* GetLocale() const override { return locale.c_str(); }
    void ReportError(int32_t, int32_t, int32_t, const char*) override {}
    void SetServerTimeFromDate(const Vosk::VoskDateTime&) override {}
    int64_t GetServerTimeOffset() const override { return 0; }
    void GetLocalTime(Vosk::VoskDateTime&) const override {}
    void GetServerTime(Vosk::VoskDateTime&) const override {}
    int32_t GetConnectMode() const override { return mode; }
    void AddClient(Vosk::ConnectionClient* client) override { clients.push_back(client); }
    // Removes each entry equal to the client and does nothing for one that was not added.
    void RemoveClient(Vosk::ConnectionClient* client) override
    {
        clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
    }

    // Tests change this before the token is answered. Modes 0 and 1 make the manager record a
    // connection event, the default 2 does not.
    int32_t mode = 2;
    std::string locale = "en_US";
    std::vector<Vosk::ConnectionClient*> clients;
};

// The body of a token reply: the token text zero-padded to its 256 bytes, in base64.
std::string TokenReply(const std::string& token, const std::string& enabled, const std::string& disabled)
{
    uint8_t bytes[256] = {};
    // Copies at most 256 bytes, so a longer text is cut off, and an empty one gives a token made
    // of zeros alone.
    std::memcpy(bytes, token.data(), std::min<size_t>(token.size(), sizeof bytes));
    char encoded[4 * 86 + 1] = {};
    KitBase64Encode(sizeof bytes, bytes, encoded);
    return "telemetryToken=" + std::string(encoded) + "\nenabled=" + enabled + "\ndisabled=" + disabled + "\n";
}

// Lists the buffer's events as plain "GROUP/EVENT/value" strings without taking them out, so the
// tests can compare order and content.
std::vector<std::string> QueuedEvents(const TelemetryBuffer* buffer)
{
    std::vector<std::string> events;
    TelemetryEventRecord record;
    // Has no count to go by: the loop ends at the first index for which TelemetryPeek finds no
    // event.
    for (int32_t i = 0; TelemetryPeek(buffer, i, record); ++i)
    {
        char text[64];
        // Formats each event as a batch of its own, with its own time as the base, so the result
        // does not depend on when it was recorded.
        TelemetryFormatBatch(&record, 1, record.seconds, 0, text, sizeof text);
        // Drops the 11 characters before the event's first code, so "HDWR/CNTR/US" is what
        // remains. substr throws if the text is shorter than that, which makes a changed format
        // fail loudly.
        events.push_back(std::string(text).substr(11));
    }
    return events;
}

class TelemetryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_managerNow = 1000;
        g_telemetryManagerLog.clear();
        Client::SetTickClock([] { return g_managerNow; });
        // System facts are process-wide, so settings left by another test are cleared before and
        // after each one.
        Win32::SystemFactsControl::Reset();
        AllocatorImpl::Init(&TelemetryManagerTestAllocate, &TelemetryManagerTestRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &TelemetryManagerTestCollect);
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        // Must come before the manager is made, because its constructor already registers it as a
        // client with these reports.
        m_hub.SetConnectionReports(&m_reports);
        m_transactor = std::make_unique<Vosk::TransactorImpl>(nullptr, &m_transport, Vosk::TxnProtocol::Login());
        m_transport.events = m_transactor.get();
        // Sets the state by hand, since no login exchange runs over the fake transport.
        m_transactor->Broadcaster().SetState(4, nullptr);
        m_manager = std::make_unique<Vosk::TelemetryManager>(&m_hub, m_transactor.get());
    }
    // The manager goes first: its destructor signs off from the hub and the reports, so both must
    // still be there. The transactor follows once the manager no longer uses it, and the allocator
    // is released after the framework objects.
    void TearDown() override
    {
        m_manager.reset();
        m_transactor.reset();
        m_hub.SetConnectionReports(nullptr);
        m_hub.Release();
        TitleParameters::Destroy();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        Win32::SystemFactsControl::Reset();
        Client::SetTickClock(nullptr);
    }
    // Started and logged in: the token request has left.
    void LogIn()
    {
        m_manager->Initialise();
        m_manager->OnLogin();
        // Gives the transactor a turn, after which the request can be found in the transport's
        // list of sent packets.
        m_transactor->Idle(g_managerNow);
    }
    // Replies to the newest request and lets the transactor deliver the reply at once. In tests
    // that make several managers on the one transactor, that is the request of the latest manager.
    void Answer(const std::string& body)
    {
        // Reading the last element of an empty list is undefined, so the helper stops here. ASSERT
        // leaves only this function; the calling test goes on.
        ASSERT_FALSE(m_transport.sent.empty());
        const uint32_t tid = m_transport.sent.back().word & 0x00FFFFFFu;
        // A reply carries the request's transaction number with the top bit set: transaction 1 is
        // answered with the word 0x80000001.
        m_transport.inbound.push_back({Vosk::ServiceTag("acct"), 0x80000000u | tid, body});
        m_transactor->Idle(g_managerNow);
    }
    // Not zero while the buffer is halted; tests compare with 0 and do not rely on a particular
    // value.
    int32_t Halted() const { return TelemetryQuery(m_manager->Buffer(), KitCode("halt"), nullptr, 0); }

    TitleParameters* m_parameters = nullptr;
    TelemetryManagerReports m_reports;
    ServiceHubImpl m_hub;
    TelemetryManagerTransport m_transport;
    std::unique_ptr<Vosk::TransactorImpl> m_transactor;
    std::unique_ptr<Vosk::TelemetryManager> m_manager;
};
}

TEST_F(TelemetryManagerTest, TheManagerJoinsIdleAndClientsAndAsksForTheTokenAtLogin)
{
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateCreated);
    EXPECT_EQ(m_reports.clients, std::vector<Vosk::ConnectionClient*>{m_manager.get()});
    EXPECT_EQ(m_hub.IdleListenerCount(), 1);
    ASSERT_NE(m_manager->Buffer(), nullptr);
    EXPECT_EQ(TelemetryQuery(m_manager->Buffer(), KitCode("maxe"), nullptr, 0), 1024);
    // Until a token has named a country the mode is Disabled, and before the login the buffer is
    // halted as well.
    EXPECT_EQ(m_manager->CountryMode(), Vosk::TelemetryCountryMode::Disabled);
    EXPECT_NE(Halted(), 0);

    LogIn();
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateStarted);
    // The halt ends before the token arrives, so events can already be recorded while the request
    // is pending, although the country mode is still Disabled.
    EXPECT_EQ(Halted(), 0);
    ASSERT_EQ(m_transport.sent.size(), 1u);
    EXPECT_EQ(m_transport.sent[0].tag, Vosk::ServiceTag("acct"));
    EXPECT_EQ(m_transport.sent[0].body, "TXN=GetTelemetryToken\n");
    // Pending: the login waits for the token (or its time-out).
    EXPECT_EQ(m_manager->GetLoginState(), 2);
    EXPECT_EQ(m_manager->GetServicesState(), 0);

    // Destroying the manager has to undo both registrations, or the hub and the reports would go
    // on calling a deleted object.
    m_manager.reset();
    EXPECT_TRUE(m_reports.clients.empty());
    EXPECT_EQ(m_hub.IdleListenerCount(), 0);
}

TEST_F(TelemetryManagerTest, TheCountryListsGiveTheModeAndTheDisabledListWins)
{
    // The country is the part of the token's locale after the underscore. "FR,us" disables US, so
    // case does not matter, and US in both lists is Disabled. The locale "en" has no country and
    // is Unlisted even with US enabled, although the connection's own locale is en_US.
    const struct
    {
        const char* enabled;
        const char* disabled;
        const char* locale;
        Vosk::TelemetryCountryMode mode;
        bool halted;
    } cases[] = {
        {"US,CA", "", "en_US", Vosk::TelemetryCountryMode::Enabled, false},
        {"US", "US", "en_US", Vosk::TelemetryCountryMode::Disabled, true},
        {"DE", "FR,us", "en_US", Vosk::TelemetryCountryMode::Disabled, true},
        {"", "", "en_US", Vosk::TelemetryCountryMode::Unlisted, false},
        {"DE", "FR", "en_US", Vosk::TelemetryCountryMode::Unlisted, false},
        {"US", "", "en", Vosk::TelemetryCountryMode::Unlisted, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.enabled) + " / " + c.disabled + " / " + c.locale);
        // The new manager is built before the assignment destroys the old one, so for a moment
        // both are registered. The old one then has to remove only itself.
        m_manager = std::make_unique<Vosk::TelemetryManager>(&m_hub, m_transactor.get());
        LogIn();
        Answer(TokenReply(std::string("10.0.0.7,9946,") + c.locale + ",s3cret", c.enabled, c.disabled));
        // A disabled country is no failure: the token is accepted and the login goes on, only the
        // recording is halted.
        EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateTokenAccepted);
        EXPECT_EQ(m_manager->GetLoginState(), 3);
        EXPECT_EQ(m_manager->CountryMode(), c.mode);
        EXPECT_EQ(Halted() != 0, c.halted);
        EXPECT_EQ(m_manager->RecordEvent(KitCode("GAME"), KitCode("EVNT"), "x"), c.halted ? Vosk::TelemetryEventsHalted : 0);

        // Only a country in neither list may be halted and resumed.
        m_manager->HaltOrResume(false);
        const bool unlisted = c.mode == Vosk::TelemetryCountryMode::Unlisted;
        // For an unlisted country the call with false halts the buffer. An enabled one keeps
        // running and a disabled one was halted already.
        EXPECT_EQ(Halted() != 0, c.halted || unlisted);
        m_manager->HaltOrResume(true);
        // Resuming brings back the state from before the halt; above all it must not start events
        // for a disabled country.
        EXPECT_EQ(Halted() != 0, c.halted);
    }
}

TEST_F(TelemetryManagerTest, AnAcceptedTokenRecordsCountryConnectionAndLocaleByConnectMode)
{
    // The order is part of the check: country first, then the connection event for modes 0 and 1,
    // and the locale last.
    const struct
    {
        int32_t mode;
        std::vector<std::string> events;
    } cases[] = {
        {0, {"HDWR/CNTR/GB", "CONN/EVNS/-", "HDWR/LOCL/en_GB"}},
        {1, {"HDWR/CNTR/GB", "CONN/EVNS/-", "HDWR/LOCL/en_GB"}},
        {2, {"HDWR/CNTR/GB", "HDWR/LOCL/en_GB"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Has to be set before the token is answered, since the events are recorded when it is
        // accepted.
        m_reports.mode = c.mode;
        m_reports.locale = "en_GB";
        m_manager = std::make_unique<Vosk::TelemetryManager>(&m_hub, m_transactor.get());
        LogIn();
        Answer(TokenReply("10.0.0.7,9946,en_GB,s3cret", "", ""));
        EXPECT_EQ(QueuedEvents(m_manager->Buffer()), c.events);
    }
}

TEST_F(TelemetryManagerTest, AFailedOrMissingTokenCountsAsReady)
{
    // No reply within the time-out: -102 on the test clock, and the login goes on.
    LogIn();
    // Moves to one tick before the limit, where the request still has to be waiting.
    g_managerNow += Vosk::TelemetryManager::TokenTimeout - 1;
    // Idle runs twice at the same time, so a time-out noticed in one turn and reported in the next
    // would also be seen.
    m_transactor->Idle(g_managerNow);
    m_transactor->Idle(g_managerNow);
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateStarted);
    // The clock now stands one tick past the limit: TokenTimeout - 1 + 2 is TokenTimeout + 1.
    g_managerNow += 2;
    m_transactor->Idle(g_managerNow);
    m_transactor->Idle(g_managerNow);
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::TelemetryManager::StateTokenFailed);
    EXPECT_EQ(m_manager->GetLoginError(), Vosk::TxnErrorTimedOut);

    // The server's refusal.
    m_manager = std::make_unique<Vosk::TelemetryManager>(&m_hub, m_transactor.get());
    LogIn();
    Answer("errorCode=5\n");
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::TelemetryManager::StateTokenFailed);
    // The server's error code is passed on unchanged as the login error.
    EXPECT_EQ(m_manager->GetLoginError(), 5);

    // A token the buffer cannot use: 99, logged once without the token, events refused.
    for (const char* token : {"10.0.0.7,70000,en_US,s3cret", "10.0.0.7,9946,en_US", "", "server,9946,en_US,s3cret"})
    {
        SCOPED_TRACE(token);
        // Emptied for each token, so that the count of one message below applies to this token
        // alone.
        g_telemetryManagerLog.clear();
        m_manager = std::make_unique<Vosk::TelemetryManager>(&m_hub, m_transactor.get());
        LogIn();
        Answer(TokenReply(token, "", ""));
        EXPECT_EQ(m_manager->GetLoginState(), Vosk::TelemetryManager::StateTokenFailed);
        EXPECT_EQ(m_manager->GetLoginError(), Vosk::TelemetryTokenRefused);
        EXPECT_EQ(m_manager->RecordEvent(KitCode("GAME"), KitCode("EVNT"), "x"), Vosk::TelemetryEventsHalted);
        const std::string line = "TelemetryManager: the telemetry token cannot be used; no telemetry is sent\n";
        const size_t first = g_telemetryManagerLog.find(line);
        ASSERT_NE(first, std::string::npos);
        // Searching on from just behind the first hit shows that the line was printed once and not
        // repeated.
        EXPECT_EQ(g_telemetryManagerLog.find(line, first + 1), std::string::npos);
        EXPECT_EQ(g_telemetryManagerLog.find("s3cret"), std::string::npos);
    }
}

TEST_F(TelemetryManagerTest, TheDisconnectCancelsTheTokenRequest)
{
    LogIn();
    m_manager->OnDisconnected();
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateStarted);
    // The number is 1 because this is the first request on a transactor made anew for each test.
    EXPECT_NE(g_telemetryManagerLog.find("canceling transaction 1 due to object deletion.\n"), std::string::npos);
    // A late reply calls nothing.
    Answer(TokenReply("10.0.0.7,9946,en_US,s3cret", "US", ""));
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateStarted);
    // The late reply lists US as enabled, so a mode that is still Disabled proves that its content
    // was not read.
    EXPECT_EQ(m_manager->CountryMode(), Vosk::TelemetryCountryMode::Disabled);
}

TEST_F(TelemetryManagerTest, TheOperatingSystemNameComesFromTheVersionFacts)
{
    // No version has been set since the reset, and the name falls back to "unknown" instead of
    // failing.
    EXPECT_STREQ(Vosk::TelemetryOperatingSystemName(), "unknown");
    // On a 5.1 workstation the suite decides: the personal bit gives "xp_home", otherwise it is
    // "xp_pro" even with the media center flag set. With product type 3 the flag decides between
    // "xp_media" and "unknown". For version 6 neither suite, product nor flag changes "vista",
    // while 5.0 and 10.0 are unknown.
    const struct
    {
        uint32_t major;
        uint32_t minor;
        uint16_t suite;
        uint8_t product;
        bool mediaCenter;
        const char* name;
    } cases[] = {
        {5, 1, Win32::kVerSuitePersonal, Win32::kVerNtWorkstation, false, "xp_home"},
        {5, 1, 0, Win32::kVerNtWorkstation, true, "xp_pro"},
        {5, 2, 0, 3, true, "xp_media"},
        {5, 1, 0, 3, false, "unknown"},
        {5, 0, Win32::kVerSuitePersonal, Win32::kVerNtWorkstation, false, "unknown"},
        {6, 0, 0, Win32::kVerNtWorkstation, false, "vista"},
        {6, 1, Win32::kVerSuitePersonal, 3, true, "vista"},
        {10, 0, 0, Win32::kVerNtWorkstation, false, "unknown"},
    };
    for (const auto& c : cases)
    {
        Win32::OsVersionInfoEx version;
        version.majorVersion = c.major;
        version.minorVersion = c.minor;
        version.suiteMask = c.suite;
        version.productType = c.product;
        Win32::SystemFactsControl::SetVersion(&version);
        Win32::SystemFactsControl::SetMediaCenter(c.mediaCenter);
        EXPECT_STREQ(Vosk::TelemetryOperatingSystemName(), c.name) << c.major << "." << c.minor;
    }
}

TEST_F(TelemetryManagerTest, TheHardwareReportGoesThroughTheHubsManager)
{
    // The fixture's title parameters are dropped first, because this test starts the whole
    // framework with parameters and a hub of its own.
    TitleParameters::Destroy();
    ServiceHubImpl hub;
    TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    ASSERT_EQ(Vosk::Init(parameters, &hub), 0);
    // The global functions find their manager through the hub; before one is set they return an
    // error code and record nothing.
    EXPECT_EQ(Vosk::RecordTelemetry(KitCode("GAME"), KitCode("EVNT"), "x"), Vosk::TelemetryNoManager);

    auto* manager = Vosk::New<Vosk::TelemetryManager>("Vosk::TelemetryManager", &hub);
    hub.SetManager(ServiceHubImpl::TelemetryManager, manager);
    manager->Initialise();
    // 3 x 2^30 + 2^29 bytes are 3.5 units of 2^30 bytes, which the report writes with six decimals
    // as "3.500000".
    Win32::SystemFactsControl::SetFreeSpace(uint64_t(3) * 1073741824u + 536870912u);
    Vosk::RecordTelemetryHardware();
    EXPECT_EQ(Vosk::RecordTelemetryNumber(KitCode("ACCT"), KitCode("ERRR"), 160), 0);
    // The manager has been initialised but not logged in, and the events are queued all the same.
    // The system name is "unknown" as no version was set.
    EXPECT_EQ(QueuedEvents(manager->Buffer()),
              (std::vector<std::string>{"HDWR/OPSY/unknown", "HDWR/HDSP/3.500000", "ACCT/ERRR/160"}));

    // Without the setting the file system's own free space is reported.
    uint64_t free = 0;
    Win32::SystemFactsControl::SetFreeSpace(std::nullopt);
    // A null path is accepted and asks about a default location, while a folder that does not
    // exist has to fail.
    EXPECT_TRUE(Win32::GetDiskFreeSpaceEx(nullptr, &free, nullptr, nullptr));
    EXPECT_FALSE(Win32::GetDiskFreeSpaceEx("/no/such/folder/here", &free, nullptr, nullptr));

    // The hub lets go of the manager before it is deleted, and the framework shuts down last,
    // because Vosk::Delete still needs it.
    hub.SetManager(ServiceHubImpl::TelemetryManager, nullptr);
    Vosk::Delete(manager);
    Vosk::Shutdown();
}

TEST_F(TelemetryManagerTest, TheChunkServiceBuildsItsTwoRequests)
{
    Vosk::ChunkService chunks(&m_hub);
    Vosk::Txn record;
    Vosk::ChunkService::BuildGetNextChunk(record);
    EXPECT_EQ(record.tag, Vosk::ServiceTag("chnk"));
    EXPECT_STREQ(record.Text(), "TXN=GetNextChunk\n");
    // The service finds its command entry from the record just built, so the name written by the
    // builder and the one in the command table have to agree.
    const Vosk::CommandEntry* entry = chunks.LookupCommand(record);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "GetNextChunk");
    // Uses the same record again; the exact comparison below shows that the builder replaces the
    // earlier text and does not append to it.
    Vosk::ChunkService::BuildExpireAllChunks(record);
    EXPECT_STREQ(record.Text(), "TXN=ExpireAllChunks\n");
    ASSERT_NE(chunks.LookupCommand(record), nullptr);
}
