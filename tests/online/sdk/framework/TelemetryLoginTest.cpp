// The telemetry manager on the framework's own login connection: the token comes from a fake
// login service over TLS and names a second fake server, the telemetry server, which then
// receives the country and locale events (and the events recorded before the token) through the
// hub's idle, authenticated in the first packet.
#include "online/sdk/framework/TelemetryManager.h"

#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/FakeLoginService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// Guards the log below, which the print callback appends to and the test reads, possibly on
// different threads.
std::mutex g_loginLogLock;
std::string g_loginLog;

void* TelemetryLoginAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void TelemetryLoginRelease(void* block, int32_t)
{
    std::free(block);
}

// Appends under the lock, because one message may arrive while the test is copying the log.
void TelemetryLoginCollect(void*, const char* text)
{
    std::lock_guard<std::mutex> guard(g_loginLogLock);
    g_loginLog += text;
}

// Returns a copy, so the caller can search it after the lock is released.
std::string TelemetryLoginLog()
{
    std::lock_guard<std::mutex> guard(g_loginLogLock);
    return g_loginLog;
}

class TelemetryLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        AllocatorImpl::Init(&TelemetryLoginAllocate, &TelemetryLoginRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &TelemetryLoginCollect);
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's certificate file.
        m_caFile = (std::filesystem::temp_directory_path() /
                    ("qm_tlmy_login_ca_" + std::to_string(::getpid()) + ".pem"))
                       .string();
        m_authority.WriteCertificateFile(m_caFile);
    }
    // Takes things down in dependency order: the manager leaves the hub before it is deleted, the
    // connect-time services go before the framework shuts down, and the allocator is released
    // after the framework objects that used it. The fake servers stop last, when no client is
    // left.
    void TearDown() override
    {
        if (m_manager)
        {
            m_hub.SetManager(ServiceHubImpl::TelemetryManager, nullptr);
            Vosk::Delete(m_manager);
        }
        if (TitleParameters* parameters = TitleParameters::Get())
            parameters->registrar.DestroyAll(Vosk::ServiceRegistrar::List::ConnectTime);
        Vosk::Shutdown();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        m_login.reset();
        m_telemetry.reset();
        std::filesystem::remove(m_caFile);
        // Has to be read before ResetAll, which starts the counting afresh.
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0);
        SocketsStandIn::Control::ResetAll();
    }
    template <class Done>
    bool IdleUntil(Done done)
    {
        // The steady clock keeps the limit of 20 seconds independent of changes to the system
        // time. The condition is tested before the limit, so one that already holds returns true
        // without an idle.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Vosk::GlobalIdle();
            std::this_thread::yield();
        }
        return true;
    }
    // Builds the token as address, port, locale and authentication, separated by commas and padded
    // with zeros to 256 bytes. Base64 turns each 3 bytes into 4 characters, so 256 bytes need 86
    // groups, or 344 characters and a terminator.
    static std::string Token(uint16_t port)
    {
        uint8_t bytes[256] = {};
        const std::string text = "127.0.0.1," + std::to_string(port) + ",en_US,s3cret";
        std::memcpy(bytes, text.data(), text.size());
        char encoded[4 * 86 + 1] = {};
        KitBase64Encode(sizeof bytes, bytes, encoded);
        return encoded;
    }

    TestPeers::TestCertificateAuthority m_authority;
    std::string m_caFile;
    std::unique_ptr<TestPeers::FakeLoginService> m_login;
    std::unique_ptr<TestPeers::FakeLoginService> m_telemetry;
    ServiceHubImpl m_hub;
    // Made with Vosk::New in the test and released with Vosk::Delete in TearDown; it stays null if
    // the test stops before that point.
    Vosk::TelemetryManager* m_manager = nullptr;
};
}

TEST_F(TelemetryLoginTest, TheTokenFromTheLoginServiceLeadsTheEventsToTheTelemetryServer)
{
    // The telemetry server has to exist first, because its port is written into the token that the
    // login server is scripted to return.
    m_telemetry = std::make_unique<TestPeers::FakeLoginService>(m_authority.Issue("127.0.0.1"));
    m_login = std::make_unique<TestPeers::FakeLoginService>(m_authority.Issue("127.0.0.1"));
    m_login->Script("Hello", "curTime=\"JAN-05-2009 13:45:00\"\n");
    m_login->Script("GetTelemetryToken", "telemetryToken=" + Token(m_telemetry->Port()) + "\nenabled=US\ndisabled=\n");
    TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", m_login->Port(), 1);
    ASSERT_NE(parameters, nullptr);
    parameters->serverInfo.SetHostOverride("127.0.0.1", m_login->Port());
    Vosk::NetworkSettings network;
    network.caFile = m_caFile.c_str();
    // With the system's trust off, the connections rest on the authority file written in SetUp,
    // which also issued both servers' certificates.
    network.systemTrust = false;
    ASSERT_EQ(Vosk::Init(parameters, &m_hub, network), 0);
    parameters->registrar.CreateAll(Vosk::ServiceRegistrar::List::ConnectTime);
    m_manager = Vosk::New<Vosk::TelemetryManager>("Vosk::TelemetryManager", &m_hub);
    ASSERT_NE(m_manager, nullptr);
    m_hub.SetManager(ServiceHubImpl::TelemetryManager, m_manager);
    m_manager->Initialise();
    // Recorded before the token: kept and sent with the first batch.
    EXPECT_EQ(Vosk::RecordTelemetryNumber(KitCode("ACCT"), KitCode("ERRR"), 163), 0);
    m_hub.StartLoginConnection();
    // The login connection has to reach stage 4 before OnLogin is called, as the token request
    // travels over it.
    ASSERT_TRUE(IdleUntil([&] { return m_hub.GetLoginTransactor()->GetStage() == 4; })) << TelemetryLoginLog();

    m_manager->OnLogin();
    ASSERT_TRUE(IdleUntil([&] { return m_manager->State() == Vosk::TelemetryManager::StateTokenAccepted; }))
        << TelemetryLoginLog();
    // The token's locale en_US names the country US, which the reply lists as enabled.
    EXPECT_EQ(m_manager->CountryMode(), Vosk::TelemetryCountryMode::Enabled);
    ASSERT_TRUE(IdleUntil([&] { return !m_telemetry->Packets().empty(); })) << TelemetryLoginLog();

    // Takes the first packet on purpose: the authentication and the early events must already be
    // in it and not follow in a later one.
    const TestPeers::FakeLoginService::Packet upload = m_telemetry->Packets()[0];
    EXPECT_EQ(upload.tag, TelemetryUploadKind);
    EXPECT_EQ(TestPeers::FakeLoginService::Field(upload.body, "AUTH"), "s3cret");
    const std::string events = TestPeers::FakeLoginService::Field(upload.body, "STR");
    // The character after each value marks its end, so a longer value such as 1634 would not
    // match. The closing quote after en_US also shows that the locale is the last event of the
    // batch.
    for (const char* event : {"/-/ACCT/ERRR/163,", "/-/HDWR/CNTR/US,", "/-/HDWR/LOCL/en_US\""})
        EXPECT_NE(events.find(event), std::string::npos) << event << " in " << events;
    EXPECT_EQ(events.find("CONN/EVNS"), std::string::npos);
    // The token's authentication never reaches the log.
    EXPECT_EQ(TelemetryLoginLog().find("s3cret"), std::string::npos);

    m_manager->OnDisconnected();
    // A disconnect leads back to the started state and not to the created one, so the manager need
    // not be initialised again.
    EXPECT_EQ(m_manager->State(), Vosk::TelemetryManager::StateStarted);
}
