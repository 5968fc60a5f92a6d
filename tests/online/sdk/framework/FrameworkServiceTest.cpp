// The framework service against the fake login service over loopback TLS: the login connection's
// stages up to the greeting, the Hello body line by line, what the reply teaches the address book
// and the transport (the inactivity default too), a server Ping answered with the reply word, the
// server's Goodbye reasons reported, an error reply keeping the stage, a reply cut by a closing
// server; and without a network the request builders, the command look-up and the partitions.
#include "online/sdk/framework/FrameworkService.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include "platform/sockets/StandIn.h"
#include "tests/online/peers/FakeLoginService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Guards g_serviceLog, which the print callback appends to while a test may be reading it.
std::mutex g_serviceLogLock;
std::string g_serviceLog;

// Allocates with malloc and ignores the other arguments. It must stay paired with
// ServiceTestRelease, which hands the block to free.
void* ServiceTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void ServiceTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Appends the text as it comes and adds no line break, so the log searches in the tests carry
// their own "\n".
void ServiceTestCollect(void*, const char* text)
{
    std::lock_guard<std::mutex> guard(g_serviceLogLock);
    g_serviceLog += text;
}

// Returns a copy made under the lock, so a caller can search it while more text arrives.
std::string ServiceTestLog()
{
    std::lock_guard<std::mutex> guard(g_serviceLogLock);
    return g_serviceLog;
}

// Plays the program's side of the connection: it supplies the locale that ends up in the Hello
// body, keeps the server time taken from the greeting and stores the reported errors in order of
// arrival.
class RecordingReports final : public Vosk::ConnectionReports
{
public:
    struct Report
    {
        int32_t code;
        int32_t phase;
        int32_t cause;
        std::string text;
    };
    int32_t GetStatus() const override { return 1; }
    const char* GetLocale() const override { return "en_US"; }
    void ReportError(int32_t code, int32_t phase, int32_t cause, const char* text) override
    {
        // A null text is stored as an empty one, because a std::string must not be built from a
        // null pointer.
        reports.push_back(Report{code, phase, cause, text ? text : ""});
    }
    void SetServerTimeFromDate(const Vosk::VoskDateTime& date) override { serverTime = date.ToTime(); }
    // Server time minus local time, so the greeting's 2009 date gives a negative offset.
    int64_t GetServerTimeOffset() const override { return serverTime - Vosk::CurrentTime(); }
    void GetLocalTime(Vosk::VoskDateTime& date) const override { date.SetFromTime(Vosk::CurrentTime()); }
    void GetServerTime(Vosk::VoskDateTime& date) const override { date.SetFromTime(serverTime); }
    std::vector<Report> reports;
    int64_t serverTime = 0;
};

// Records the stage changes in order. The two vectors grow together, so the same index in both
// belongs to the same change, and a null error pointer is stored as 0.
class StageLog final : public Vosk::ConnectionStateListener
{
public:
    void OnStageChanged(int32_t stage, void*, const int32_t* error) override
    {
        stages.push_back(stage);
        errors.push_back(error ? *error : 0);
    }
    std::vector<int32_t> stages;
    std::vector<int32_t> errors;
};

// Hosts and ports differ between the lobby and the messenger, so a mix-up in the address book
// would show. The greeting carries no activityTimeoutSecs, which lets the first test see the
// default being applied.
const char* const kGreeting = "TXN=Hello\n"
                              "curTime=\"JAN-05-2009 13:45:00\"\n"
                              "dunmereIp=10.1.2.3\n"
                              "dunmerePort=14301\n"
                              "messengerIp=10.1.2.4\n"
                              "messengerPort=14302\n"
                              "domainPartition.domain=quellmoor\n"
                              "domainPartition.subDomain=pc\n"
                              "domainPartition.Key=k1\n";

class FrameworkServiceTest : public ::testing::Test
{
protected:
    // Clears what an earlier test may have left in the socket layer and the log, then installs the
    // allocator before the framework's debug object is made. The print callback is set before
    // Connect, so the log covers the start of the connection too.
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        {
            std::lock_guard<std::mutex> guard(g_serviceLogLock);
            g_serviceLog.clear();
        }
        AllocatorImpl::Init(&ServiceTestAllocate, &ServiceTestRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &ServiceTestCollect);
        // The process id and the test name make the file name unique, so test processes running
        // side by side do not overwrite or remove each other's certificate.
        m_caFile = (std::filesystem::temp_directory_path() /
                    ("qm_fsys_ca_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem"))
                       .string();
        m_authority.WriteCertificateFile(m_caFile);
    }
    // Takes things down in roughly the reverse of the order they were made: the connect-time
    // services, the fake service, the framework, the debug object and then the allocator, through
    // which the earlier steps may still release blocks. The null check covers a test that ended
    // before the title parameters existed.
    void TearDown() override
    {
        if (TitleParameters* parameters = TitleParameters::Get())
            parameters->registrar.DestroyAll(Vosk::ServiceRegistrar::List::ConnectTime);
        m_service.reset();
        Vosk::Shutdown();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        std::filesystem::remove(m_caFile);
        SocketsStandIn::Control::ResetAll();
    }
    // The framework started on the program's hub, the core services made and the login started
    // against the fake service, which answers Hello with `greeting`.
    void Connect(const std::string& greeting,
                 TestPeers::FakeLoginService::Fault fault = TestPeers::FakeLoginService::Fault::None,
                 const char* defaultServerHost = "")
    {
        m_service = std::make_unique<TestPeers::FakeLoginService>(
            m_authority.Issue(*defaultServerHost ? defaultServerHost : "127.0.0.1"));
        m_service->Script("Hello", greeting, fault);
        TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", m_service->Port(), 1);
        ASSERT_NE(parameters, nullptr);
        // Sends the connection to the fake service on loopback whatever default server host is
        // set.
        parameters->serverInfo.SetHostOverride("127.0.0.1", m_service->Port());
        Vosk::NetworkSettings network;
        // The setting holds a pointer into m_caFile, a fixture member that outlives this call.
        // With system trust off, the test's own authority has to vouch for the server.
        network.caFile = m_caFile.c_str();
        network.systemTrust = false;
        ASSERT_EQ(Vosk::Init(parameters, &m_hub, network), 0);
        // Reports and default host are set on the hub before the services are created and the
        // login starts, so both are in place when Hello is built and the certificate is checked.
        m_hub.SetConnectionReports(&m_reports);
        m_hub.SetDefaultServerHost(defaultServerHost);
        parameters->registrar.CreateAll(Vosk::ServiceRegistrar::List::ConnectTime);
        ASSERT_NE(m_hub.GetLoginTransactor(), nullptr);
        // The listener joins before the login starts. Added later, it could miss stage 1 and the
        // expected lists would not match.
        m_hub.GetLoginTransactor()->Broadcaster().AddStateListener(&m_stages, nullptr);
        m_hub.StartLoginConnection();
    }
    // The framework's idle until `done` (the network runs on its own; the bound guards a hang).
    template <class Done>
    bool IdleUntil(Done done)
    {
        // A steady clock keeps the 20 second limit unaffected by changes to the system time.
        // Reaching it returns false, which the callers assert on.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first idle call, so one that already holds returns at
        // once without running the framework.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Vosk::GlobalIdle();
            std::this_thread::yield();
        }
        return true;
    }
    // Gives -1 while there is no login transactor. That matches none of the stages the tests wait
    // for, so a condition can call this at any moment.
    int32_t Stage() { return m_hub.GetLoginTransactor() ? m_hub.GetLoginTransactor()->GetStage() : -1; }

    TestPeers::TestCertificateAuthority m_authority;
    std::string m_caFile;
    std::unique_ptr<TestPeers::FakeLoginService> m_service;
    ServiceHubImpl m_hub;
    RecordingReports m_reports;
    StageLog m_stages;
};

TEST_F(FrameworkServiceTest, TheGreetingTakesTheConnectionToStageFourAndTeachesTheAddressBook)
{
    Connect(kGreeting);
    ASSERT_TRUE(IdleUntil([&] { return Stage() == 4; })) << ServiceTestLog();
    // Compares the whole list, so a skipped, repeated or reordered stage fails even when the
    // connection ends at 4.
    EXPECT_EQ(m_stages.stages, (std::vector<int32_t>{1, 2, 3, 4}));

    const auto packets = m_service->Packets();
    ASSERT_GE(packets.size(), 1u);
    EXPECT_EQ(packets[0].tag, TestPeers::FakeLoginService::Tag("fsys"));
    // The low bits hold the packet's id, here 1 for the first request; the high bits 0xC0000000
    // are the ones the server's own Ping carries further down.
    EXPECT_EQ(packets[0].word, 0xC0000001u);
    // An exact match fixes the order of the fields as well as their values. The client string, sku
    // and version come from the title parameters and the locale from RecordingReports. clientType
    // is present with an empty value, whereas a null one would drop the line.
    EXPECT_EQ(packets[0].body, "TXN=Hello\n"
                               "clientString=quellmoor-pc\n"
                               "sku=134835\n"
                               "locale=en_US\n"
                               "clientPlatform=PC\n"
                               "clientVersion=1.0\n"
                               "SDKVersion=4.3.7.1.1\n"
                               "protocolVersion=2.0\n"
                               "fragmentSize=8096\n"
                               "clientType=\n");

    const Vosk::ServerAddressBook* book = m_hub.GetAddressBook();
    EXPECT_STREQ(book->LobbyHost(), "10.1.2.3");
    EXPECT_EQ(book->LobbyPort(), 14301);
    EXPECT_STREQ(book->MessengerHost(), "10.1.2.4");
    EXPECT_EQ(book->MessengerPort(), 14302);
    char path[128];
    book->GetDomainPartition().GetPath(path, sizeof path);
    // The three domainPartition fields of the greeting are joined in the order domain, sub-domain,
    // key, with a slash before each.
    EXPECT_STREQ(path, "/quellmoor/pc/k1");
    // The greeting changes this value even without the field: it stands at 240000 ms until a
    // greeting is accepted, as the error reply test shows.
    EXPECT_EQ(m_hub.GetLoginTransport()->InactivityTimeout(), 200000u) << "no activityTimeoutSecs: 200 s";
    // JAN-05-2009 13:45:00 read as UTC: 1231113600 for midnight plus 49500 seconds for 13:45.
    EXPECT_EQ(m_reports.serverTime, 1231163100);
    const std::string log = ServiceTestLog();
    EXPECT_NE(log.find("Current Time: JAN-05-2009 13:45:00\n"), std::string::npos);
    EXPECT_NE(log.find("Adjusted Local Time (Server Timezone, UTC): JAN-05-2009 13:45:00 UTC\n"), std::string::npos);
    // Just the sign is checked, since the size of the difference depends on the day the test runs.
    EXPECT_NE(log.find("Time Difference (Seconds): -"), std::string::npos);
    EXPECT_TRUE(m_reports.reports.empty());

    // A server Ping is answered with the reply word of its id.
    m_service->Push(TestPeers::FakeLoginService::Tag("fsys"), 0xC0000000u | 77u, "TXN=Ping\n");
    // Hello is packet 0, so the answer to the Ping is the second packet.
    ASSERT_TRUE(IdleUntil([&] { return m_service->Packets().size() >= 2; }));
    // The answer keeps id 77 and drops the bit 0x40000000: 0xC000004D comes in and 0x8000004D goes
    // out.
    EXPECT_EQ(m_service->Packets()[1].word, 0x80000000u | 77u);
    EXPECT_EQ(m_service->Packets()[1].body, "TXN=Ping\n");

    // The server's Goodbye reasons, an unknown one taking the default.
    const std::pair<int32_t, int32_t> reasons[] = {{4, -207}, {2, -204}, {7, 0}, {99, 0}};
    for (const auto& [reason, error] : reasons)
    {
        SCOPED_TRACE(reason);
        // The count is taken before the push, so the wait ends on the report of this Goodbye and
        // not on one from an earlier round.
        const size_t before = m_reports.reports.size();
        m_service->Push(TestPeers::FakeLoginService::Tag("fsys"), 0x80000000u, "TXN=Goodbye\nreason=" + std::to_string(reason) + "\n");
        ASSERT_TRUE(IdleUntil([&] { return m_reports.reports.size() > before; }));
        const RecordingReports::Report& report = m_reports.reports.back();
        EXPECT_EQ(report.code, error);
        EXPECT_EQ(report.phase, 4);
        EXPECT_EQ(report.cause, 5);
        EXPECT_EQ(report.text, "Goodbye received - code " + std::to_string(reason) + ", err " + std::to_string(error));
    }
    // The four Goodbyes were reported, yet none of them moved the stage; the connection stays up
    // until the teardown.
    EXPECT_EQ(Stage(), 4);
}

TEST_F(FrameworkServiceTest, AnErrorReplyKeepsTheStageAndTeachesNothing)
{
    // The reply carries a timeout and a lobby address next to the error code, so the checks below
    // can tell that neither was taken over.
    Connect("TXN=Hello\nerrorCode=5\nactivityTimeoutSecs=30\ndunmereIp=10.9.9.9\n");
    // Waits for the report instead of a stage, because an error reply brings no stage change to
    // wait for.
    ASSERT_TRUE(IdleUntil([&] { return !m_reports.reports.empty(); })) << ServiceTestLog();
    EXPECT_EQ(m_reports.reports[0].code, 5);
    EXPECT_EQ(m_reports.reports[0].phase, 2);
    EXPECT_EQ(m_reports.reports[0].cause, 5);
    EXPECT_EQ(m_reports.reports[0].text, "Hello txn is in error.");
    EXPECT_EQ(Stage(), 3);
    EXPECT_STREQ(m_hub.GetAddressBook()->LobbyHost(), "");
    // Still the value from before the greeting, neither the 30 seconds of the reply nor the 200
    // second default.
    EXPECT_EQ(m_hub.GetLoginTransport()->InactivityTimeout(), 240000u);
}

// The certificate must carry the default server host, also when a host override names the
// address to reach.
TEST_F(FrameworkServiceTest, UnderAHostOverrideTheCertificateIsCheckedForTheDefaultServerHost)
{
    // The certificate names login.quellmoor.test while the connection goes to 127.0.0.1. A check
    // against the address would fail the handshake, so reaching stage 4 shows which name was
    // compared.
    Connect(kGreeting, TestPeers::FakeLoginService::Fault::None, "login.quellmoor.test");
    ASSERT_TRUE(IdleUntil([&] { return Stage() == 4; })) << ServiceTestLog();
    EXPECT_EQ(m_stages.stages, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(FrameworkServiceTest, AReplyCutByTheServerBreaksTheConnection)
{
    Connect(kGreeting, TestPeers::FakeLoginService::Fault::CloseMidReply);
    // Needs four recorded changes as well as stage 0, so the wait ends after the drop and not on a
    // stage of 0 from before the login moved.
    ASSERT_TRUE(IdleUntil([&] { return Stage() == 0 && m_stages.stages.size() >= 4; })) << ServiceTestLog();
    EXPECT_EQ(m_stages.stages, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_NE(ServiceTestLog().find("conn broken\n"), std::string::npos);
}

TEST(FrameworkServiceRecords, BuildersCommandLookUpAndPartitions)
{
    // Declared first, so it is destroyed last: the record, the hub and the service below are gone
    // before the allocator is released.
    struct Allocator
    {
        Allocator() { AllocatorImpl::Init(&ServiceTestAllocate, &ServiceTestRelease); }
        ~Allocator() { Vosk::ReleaseAllocator(); }
    } allocator;
    char buffer[256];
    Vosk::Txn record(buffer, sizeof buffer);
    Vosk::FrameworkService::BuildGoodbye(record, 5, "Logout");
    EXPECT_STREQ(record.Text(), "TXN=Goodbye\nreason=GOODBYE_CLIENT_NORMAL\nmessage=Logout\n");
    EXPECT_EQ(record.requiredStage, 4);
    Vosk::FrameworkService::BuildGoodbye(record, 3, "ErrType=0 ErrCode=0");
    // Reason 3 has no name and leaves an empty value. The search is pinned to position 0, which
    // makes it a test of the start of the text; what follows "message=" is not compared.
    EXPECT_EQ(std::string(record.Text()).rfind("TXN=Goodbye\nreason=\nmessage=", 0), 0u);
    Vosk::FrameworkService::BuildHello(record, "c", "s", "de_DE_extra_long_locale", "v", "4.3.7.1.1", "PC", nullptr);
    EXPECT_EQ(record.requiredStage, 3);
    EXPECT_EQ(record.Find("clientType"), nullptr) << "left out only when null";
    // Larger than the 15 characters expected, so the cut must come from the builder and not from
    // this read.
    char locale[32];
    ASSERT_TRUE(record.GetString("locale", locale, sizeof locale));
    EXPECT_STREQ(locale, "de_DE_extra_lon") << "15 characters";
    EXPECT_STREQ(Vosk::FrameworkService::ClientPlatform(1), "XBOX360");
    EXPECT_STREQ(Vosk::FrameworkService::ClientPlatform(2), "PS3");
    // A platform number other than the two above falls back to PC, as 7 does here.
    EXPECT_STREQ(Vosk::FrameworkService::ClientPlatform(7), "PC");

    ServiceHubImpl hub;
    Vosk::FrameworkService service(&hub);
    // The match is case-sensitive, so "ping" finds nothing, and a body without TXN gives null as
    // well.
    const std::pair<const char*, const char*> lookups[] = {
        {"TXN=Ping\n", "Ping"}, {"TXN=GetPingSites\n", "GetPingSites"}, {"TXN=ping\n", nullptr}, {"reason=4\n", nullptr}};
    for (const auto& [body, expected] : lookups)
    {
        SCOPED_TRACE(body);
        char text[64];
        // The record works on a writable buffer and KeepText makes it keep what is already there,
        // so the literal is copied first.
        std::snprintf(text, sizeof text, "%s", body);
        Vosk::Txn inbound(text, sizeof text, Vosk::Txn::KeepText{});
        const Vosk::CommandEntry* entry = service.LookupCommand(inbound);
        if (expected)
        {
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->name, expected);
        }
        else
        {
            EXPECT_EQ(entry, nullptr);
        }
    }

    struct PartitionCase
    {
        const char* set;
        const char* path;
    };
    const PartitionCase partitions[] = {
        {"/a/b/c", "/a/b/c"},
        {"/a//b", "/a/b"},
        {"//a//b", "/a/b"},
        {"/a", "/a"},
        {"no/slash", "/a"}, // unchanged from the case before
        {"", ""},
    };
    // One partition goes through the whole table, so the order of the cases matters: a text
    // without a leading slash leaves the last value alone, while an empty text clears it. Repeated
    // slashes are skipped and make no empty part.
    Vosk::DomainPartition partition;
    for (const PartitionCase& c : partitions)
    {
        SCOPED_TRACE(c.set);
        partition.Set(c.set);
        char path[128];
        partition.GetPath(path, sizeof path);
        EXPECT_STREQ(path, c.path);
    }
    // An empty sub-domain ends the path even with a key.
    std::snprintf(partition.domain, sizeof partition.domain, "a");
    // The empty text of the last case cleared the partition, so domain and key are now set with no
    // sub-domain between them.
    std::snprintf(partition.key, sizeof partition.key, "k");
    char path[128];
    partition.GetPath(path, sizeof path);
    EXPECT_STREQ(path, "/a");
    // The 40 character domain is cut to 32, and parsing still goes on from the next slash, so the
    // sub-domain is "s" and not the rest of the domain.
    partition.Set(("/" + std::string(40, 'd') + "/s").c_str());
    EXPECT_EQ(std::string(partition.Domain()), std::string(32, 'd'));
    EXPECT_STREQ(partition.SubDomain(), "s");
}
}
