// The connection manager against the fake login service over loopback TLS, with a recording
// listener: every login road (interactive, by token with an automatic persona, the modes that
// cannot ask, the terms of service before a login, account creation with its refusals, the
// persona steps) gives its callbacks in order and one request per operation; the Hello's time
// sets the offset; a server cutting a reply gives one failure; Disconnect sends its Goodbye.
// Without a network: the listener and client lists, the user context, the second create, a
// failed allocation at creation and the local time against the zone's own arithmetic.
#include "online/sdk/framework/ConnectionManager.h"

#include "online/sdk/framework/ConnectionContext.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"

#include "platform/sockets/StandIn.h"
#include "tests/online/peers/FakeLoginService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ManagerFault = TestPeers::FakeLoginService::Fault;

// Held wherever g_managerLog is appended to, copied or cleared, so the print callback may run on
// another thread than the test.
std::mutex g_managerLogLock;
std::string g_managerLog;
// While this is set, an allocation whose tag has the same text gives null; while it is null,
// allocations go through to malloc. It is global and would carry over into the next test, so both
// fixtures clear it in SetUp and in TearDown.
const char* g_managerFailTag = nullptr;

// A null tag must be ruled out before the comparison, since strcmp needs two strings. Tags are
// compared by their text, not by address.
void* ManagerTestAllocate(size_t size, const char* tag, int32_t)
{
    if (g_managerFailTag && tag && std::strcmp(tag, g_managerFailTag) == 0)
        return nullptr;
    return std::malloc(size);
}

void ManagerTestRelease(void* block, int32_t)
{
    std::free(block);
}

void ManagerTestCollect(void*, const char* text)
{
    std::lock_guard<std::mutex> guard(g_managerLogLock);
    g_managerLog += text;
}

// Returns a copy made under the lock, so that a failure message can print it while more text is
// being appended.
std::string ManagerTestLog()
{
    std::lock_guard<std::mutex> guard(g_managerLogLock);
    return g_managerLog;
}

// Each callback as one text, in order.
class ManagerRecordingListener final : public Vosk::ConnectionListener
{
public:
    // A null record gets a text of its own, so a login announced without details is told apart
    // from one that merely has empty strings.
    void OnLoggedIn(const Vosk::LoggedInRecord* login) override
    {
        Add(login ? "OnLoggedIn(" + std::string(login->encryptedLoginInfo) + "," + login->personaName + ")"
                  : "OnLoggedIn(null)");
    }
    void OnServicesReady() override { Add("OnServicesReady"); }
    void OnCredentialsRequired() override { Add("OnCredentialsRequired"); }
    void OnDisconnected() override { Add("OnDisconnected"); }
    void OnConnectFailed(int32_t code) override { Add("OnConnectFailed(" + std::to_string(code) + ")"); }
    void OnServicesFailed(int32_t code) override { Add("OnServicesFailed(" + std::to_string(code) + ")"); }
    void OnConnectionLost(int32_t code) override { Add("OnConnectionLost(" + std::to_string(code) + ")"); }
    void OnRequestFailed(int32_t code) override { Add("OnRequestFailed(" + std::to_string(code) + ")"); }
    // The pairs follow the code directly: a refusal with one pair reads
    // "OnRequestRefused(21,cvid=3)", and one with no pairs reads "OnRequestRefused(-165)".
    void OnRequestRefused(int32_t code, int32_t count, const Vosk::FieldErrorPair* errors) override
    {
        Add("OnRequestRefused(" + std::to_string(code) + Pairs(count, errors) + ")");
    }
    void OnAddPersonaFailed(int32_t code) override { Add("OnAddPersonaFailed(" + std::to_string(code) + ")"); }
    void OnLoginFailed(int32_t code, int32_t count, const Vosk::FieldErrorPair* errors) override
    {
        Add("OnLoginFailed(" + std::to_string(code) + Pairs(count, errors) + ")");
    }
    void OnPersonaLoginFailed(int32_t code) override { Add("OnPersonaLoginFailed(" + std::to_string(code) + ")"); }
    void OnDisablePersonaFailed(int32_t code) override { Add("OnDisablePersonaFailed(" + std::to_string(code) + ")"); }
    void OnLoginRequired() override { Add("OnLoginRequired"); }
    void OnCountryList(const Vosk::ConnectionCountries& countries) override
    {
        std::string text = "OnCountryList(";
        for (int32_t i = 0; i < countries.Count(); ++i)
            text += std::string(i ? "," : "") + countries.Get(i)->isoCode;
        Add(text + ")");
    }
    void OnTermsOfService(const char* text) override { Add("OnTermsOfService(" + std::string(text) + ")"); }
    // The event is recorded first, then the test's hook may write into the record through the
    // reference, in the place where a user interface would fill in its form. Without a hook the
    // record stays as it came.
    void OnAccountDetailsRequired(Vosk::AccountRecord& account) override
    {
        Add("OnAccountDetailsRequired");
        if (fill)
            fill(account);
    }
    void OnParentalEmailRequired(Vosk::AccountRecord&) override { Add("OnParentalEmailRequired"); }
    void OnPersonaList(const Vosk::TextList& personas) override { Add("OnPersonaList(" + Join(personas) + ")"); }
    void OnPersonaSuggestions(const Vosk::TextList& suggestions, const Vosk::PersonaRequest& request) override
    {
        Add("OnPersonaSuggestions(" + std::string(request.name) + ":" + Join(suggestions) + ")");
    }

    static std::string Join(const Vosk::TextList& list)
    {
        std::string text;
        for (int32_t i = 0; i < list.Count(); ++i)
            text += std::string(i ? "," : "") + list.Get(i);
        return text;
    }
    // Each pair brings its own leading comma, so the text can be appended straight after the code,
    // and a count of 0 gives an empty string without touching the pointer.
    static std::string Pairs(int32_t count, const Vosk::FieldErrorPair* errors)
    {
        std::string text;
        for (int32_t i = 0; i < count; ++i)
            text += std::string(",") + errors[i].field + "=" + std::to_string(errors[i].code);
        return text;
    }
    void Add(const std::string& event) { events.push_back(event); }
    // Compares whole texts anywhere in the list and does not consume what it finds. A test that
    // waits for an event it has already seen returns at once, so it must wait for a different text
    // or clear the events first.
    bool Has(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }

    std::vector<std::string> events;
    // A plain function pointer: a test can assign a lambda to it as long as that lambda captures
    // nothing.
    void (*fill)(Vosk::AccountRecord& account) = nullptr;
};

// Pending until it has been ticked a few times after the login.
class ManagerSlowClient final : public Vosk::ConnectionClient
{
public:
    void OnLogin() override { ++logins; }
    void Tick(uint32_t) override { ++ticks; }
    // Reports 1 until the third tick and 3 from then on. The login can therefore only finish if
    // the manager keeps ticking this client while it waits for it.
    int32_t GetLoginState() const override { return ticks >= ticksNeeded ? 3 : 1; }
    void OnDisconnected() override { ++disconnects; }
    void OnUserContext(void* context) override { contexts.push_back(context); }
    int32_t logins = 0;
    int32_t ticks = 0;
    int32_t ticksNeeded = 3;
    int32_t disconnects = 0;
    // Keeps each context delivered, repeats included, so that a test can see a second delivery of
    // the same pointer.
    std::vector<void*> contexts;
};

// The time given is 1231163100 in seconds since 1970, the figure the offset checks below use.
const char* const kManagerGreeting = "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n";
// The key AK and user 77 belong to the account; the persona login further down answers with PK and
// 78. The values differ so that a test can tell which of the two replies a result came from.
const char* const kManagerLoginReply = "TXN=CvLogin\nlkey=AK\nuserId=77\nencryptedLoginInfo=TOKEN1\ncvid=kethra\n";
// The count says 2 while three entries follow. The third, "Beyond", lies outside the count and
// must not be listed, which is why the tests expect "Ilse,Brann".
const char* const kManagerPersonas = "TXN=CvGetPersonas\npersonas.[]=2\npersonas.0=Ilse\npersonas.1=Brann\npersonas.2=Beyond\n";
const char* const kManagerPersonaLogin = "TXN=CvLoginPersona\nlkey=PK\nuserId=78\n";

class ConnectionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        {
            std::lock_guard<std::mutex> guard(g_managerLogLock);
            g_managerLog.clear();
        }
        g_managerFailTag = nullptr;
        AllocatorImpl::Init(&ManagerTestAllocate, &ManagerTestRelease);
        // Init may give null, in which case no callback is set and the log simply stays empty.
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &ManagerTestCollect);
        // The process id and the test's name are part of the file name, so tests running side by
        // side do not write or remove each other's certificate.
        m_caFile = (std::filesystem::temp_directory_path() /
                    ("qm_connmgr_ca_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem"))
                       .string();
        m_authority.WriteCertificateFile(m_caFile);
    }
    // The order matters. The framework is shut down first, while the fake service, the hub, the
    // listener and the client still exist; the service goes next, then the debug object, and the
    // allocator is released after those that may still hand blocks back to it.
    void TearDown() override
    {
        Vosk::Shutdown();
        m_service.reset();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        g_managerFailTag = nullptr;
        std::filesystem::remove(m_caFile);
        SocketsStandIn::Control::ResetAll();
    }
    // The framework started (and with it the manager) towards the fake service.
    void Start(const std::string& greeting = kManagerGreeting)
    {
        m_service = std::make_unique<TestPeers::FakeLoginService>(m_authority.Issue("127.0.0.1"));
        // The replies are set before the framework starts, so no request can arrive ahead of its
        // answer. A test may replace one later by scripting the same TXN again.
        m_service->Script("Hello", greeting);
        m_service->Script("CvLogin", kManagerLoginReply);
        m_service->Script("CvGetPersonas", kManagerPersonas);
        m_service->Script("CvLoginPersona", kManagerPersonaLogin);
        m_service->Script("Goodbye", "TXN=Goodbye\n");
        TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", m_service->Port(), 1);
        ASSERT_NE(parameters, nullptr);
        // Sends the connection to the loopback address on the port the service actually got,
        // whatever host the title's own parameters would lead to.
        parameters->serverInfo.SetHostOverride("127.0.0.1", m_service->Port());
        Vosk::NetworkSettings network;
        // The settings hold a bare pointer into m_caFile. The string is a member and is not
        // changed after SetUp, so the pointer stays valid as long as the fixture does.
        network.caFile = m_caFile.c_str();
        network.systemTrust = false;
        ASSERT_EQ(Vosk::Init(parameters, &m_hub, network), 0);
        m_manager = Vosk::GetConnectionManager();
        ASSERT_NE(m_manager, nullptr);
        // The manager does not exist before Init succeeds, so the listener can join no earlier.
        // Connecting is a separate step, which leaves time for a test to add clients or change
        // replies first.
        m_manager->AddListener(&m_listener);
    }
    // The mode decides what happens when there is nothing to log in with. In these tests 2 asks
    // through OnLoginRequired, 1 waits and announces OnCredentialsRequired, and 0 fails with
    // OnConnectFailed(-220). An empty token or persona counts as none given.
    void Connect(int32_t mode = 2, const char* token = "", const char* persona = "")
    {
        Vosk::ConnectParameters parameters;
        parameters.mode = mode;
        std::strcpy(parameters.encryptedLoginInfo, token);
        std::strcpy(parameters.automaticPersona, persona);
        m_manager->Connect(parameters);
    }
    // Drives the framework from the test's own thread: GlobalIdle is what moves the manager on, so
    // nothing progresses while a test merely waits. The condition is looked at before the deadline
    // and before each pass, so one that already holds costs no idle pass. After 20 seconds it
    // gives false, so a login that hangs becomes a failed assertion and not an endless loop.
    template <class Done>
    bool IdleUntil(Done done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Vosk::GlobalIdle();
            // Offers the processor to other threads between two passes, without the delay of a
            // fixed sleep.
            std::this_thread::yield();
        }
        return true;
    }
    bool IdleUntilEvent(const std::string& event)
    {
        return IdleUntil([&] { return m_listener.Has(event); });
    }
    // The requests' TXN texts after the greeting.
    std::vector<std::string> Requests()
    {
        // Keeps the order of arrival, with the Hello as the first entry: a login by token gives
        // Hello, CvLogin, CvLoginPersona.
        std::vector<std::string> out;
        for (const auto& packet : m_service->Packets())
            out.push_back(TestPeers::FakeLoginService::Field(packet.body, "TXN"));
        return out;
    }
    // Later packets overwrite earlier ones, so after a repeated request this is the newest body.
    // It is empty when no such request arrived, and a check that some text is absent would then
    // pass, so a test should also check a field that must be there.
    std::string LastBody(const std::string& txn)
    {
        std::string body;
        for (const auto& packet : m_service->Packets())
            if (TestPeers::FakeLoginService::Field(packet.body, "TXN") == txn)
                body = packet.body;
        return body;
    }
    // Runs the idle until the service has seen `count` packets and a few passes more, so that a
    // second request would have had its chance to leave.
    void Settle(size_t count)
    {
        m_service->WaitForPackets(count);
        for (int i = 0; i < 20; ++i)
            Vosk::GlobalIdle();
    }

    TestPeers::TestCertificateAuthority m_authority;
    std::string m_caFile;
    std::unique_ptr<TestPeers::FakeLoginService> m_service;
    // The hub, the listener and the client are members, not locals of a test, because the manager
    // refers to them until Shutdown in TearDown.
    ServiceHubImpl m_hub;
    Vosk::ConnectionManager* m_manager = nullptr;
    ManagerRecordingListener m_listener;
    ManagerSlowClient m_client;
};

using ManagerEvents = std::vector<std::string>;
using ManagerTxns = std::vector<std::string>;
}

TEST_F(ConnectionManagerTest, AnInteractiveLoginAsksForCredentialsAndAPersonaThenDisconnectSaysGoodbye)
{
    Start();
    // Joined before Connect, so that the login has to wait for this client's three ticks.
    m_manager->AddClient(&m_client);
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired")) << ManagerTestLog();
    EXPECT_EQ(m_manager->GetStatus(), Vosk::StatusConnectingLogin);
    // The Hello's "JAN-05-2009 13:45:00" is the server's clock: the offset takes the local one to it.
    EXPECT_NEAR(static_cast<double>(m_manager->GetServerTimeOffset()),
                static_cast<double>(1231163100 - Vosk::CurrentTime()), 5.0);

    // Called twice on purpose. The second call comes while the first login is under way and must
    // not send another request, which the single CvLogin in the list of requests confirms.
    m_manager->Login("kethra", "hunter2", true);
    m_manager->Login("kethra", "hunter2", true);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)")) << ManagerTestLog();
    EXPECT_STREQ(m_manager->GetAccountLoginKey(), "AK");
    m_manager->LoginPersona("Brann");
    // Waits for the status and not for an event, since the client first holds the login back. By
    // the time the status is online, OnLoggedIn has been given too, as the event list below shows.
    ASSERT_TRUE(IdleUntil([&] { return m_manager->GetStatus() == Vosk::StatusOnline; })) << ManagerTestLog();
    EXPECT_EQ(m_client.logins, 1);
    EXPECT_GE(m_client.ticks, 3) << "a client not ready is ticked while the machine waits in state 15";
    // The token comes from the CvLogin reply and the name from the LoginPersona call, so this one
    // event joins results of two steps.
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnLoginRequired", "OnPersonaList(Ilse,Brann)", "OnLoggedIn(TOKEN1,Brann)"}));
    EXPECT_EQ(Requests(), (ManagerTxns{"Hello", "CvLogin", "CvGetPersonas", "CvLoginPersona"}));
    EXPECT_EQ(TestPeers::FakeLoginService::Field(LastBody("CvLogin"), "password"), "hunter2");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(LastBody("CvLoginPersona"), "name"), "Brann");
    EXPECT_STREQ(m_manager->GetPersonaLoginKey(), "PK");
    // The hub hands managers out as untyped pointers, so the cast has to name the type that
    // belongs to the index asked for.
    auto* users = static_cast<Vosk::UserManager*>(m_hub.GetManager(ServiceHubImpl::UserManager));
    ASSERT_NE(users, nullptr);
    EXPECT_STREQ(users->GetAccountName(), "kethra");
    ASSERT_NE(users->GetCurrentUser(), nullptr);
    // The user is the persona's 78, not the account's 77: the later reply decides who is signed
    // in.
    EXPECT_EQ(users->GetCurrentUser()->GetUserId(), 78);
    EXPECT_EQ(ManagerTestLog().find("hunter2"), std::string::npos) << "the password never reaches the log";

    // State 17 is the online state. The idle pass after Cancel gives a wrongly accepted cancel the
    // chance to take effect before the state is checked.
    m_manager->Cancel();
    Vosk::GlobalIdle();
    EXPECT_EQ(m_manager->CurrentState(), 17) << "Cancel while online does nothing";

    // The second call arrives while the first disconnect is still under way. It must add neither a
    // Goodbye nor a second callback.
    m_manager->Disconnect(Vosk::DisconnectCauseClient, "Logout");
    m_manager->Disconnect(Vosk::DisconnectCauseClient, "Logout");
    ASSERT_TRUE(IdleUntilEvent("OnDisconnected"));
    // Four requests came before: Hello, CvLogin, CvGetPersonas and CvLoginPersona. The Goodbye is
    // therefore the fifth packet, at index 4.
    const auto packets = m_service->WaitForPackets(5);
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_EQ(packets[4].body, "TXN=Goodbye\nreason=GOODBYE_CLIENT_NORMAL\nmessage=Logout\n");
    // Ten further passes, so that a second OnDisconnected would have had time to appear before the
    // events are counted: three from the login and one for the end.
    for (int i = 0; i < 10; ++i)
        Vosk::GlobalIdle();
    EXPECT_EQ(m_listener.events.back(), "OnDisconnected");
    EXPECT_EQ(m_listener.events.size(), 4u) << "one OnDisconnected for the two calls";
    EXPECT_EQ(m_client.disconnects, 1);
    EXPECT_EQ(m_manager->GetStatus(), 0);
    // The key belongs to the connection and is emptied with it; a caller that needs it later has
    // to copy it before disconnecting.
    EXPECT_STREQ(m_manager->GetPersonaLoginKey(), "");
}

// A persona count of two thousand million with two entries behind it: the list takes what
// arrived, and nothing is sized from the count beyond what the reply's bytes could hold.
TEST_F(ConnectionManagerTest, AHugePersonaCountListsOnlyThePersonasThatArrived)
{
    Start();
    // Replaces the reply that Start scripted. Index 1999999999 lies within the count, yet "Brann"
    // is not listed: index 1 is missing, and the list stops there instead of walking on through
    // the gap.
    m_service->Script("CvGetPersonas",
                      "TXN=CvGetPersonas\npersonas.[]=2000000000\npersonas.0=Ilse\npersonas.1999999999=Brann\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired")) << ManagerTestLog();
    m_manager->Login("kethra", "hunter2", true);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse)")) << ManagerTestLog();
}

namespace
{
// The code starts at -99, a value the test does not expect, so a callback that never ran cannot
// pass for one that reported 0.
struct ManagerLookupResult
{
    int calls = 0;
    int32_t code = -99;
    std::vector<Vosk::CachedUser*> users;
};
// Global because the look-up's plain callback is a bare function with no argument that could lead
// back to the test.
ManagerLookupResult g_managerLookup;

// Counts its calls so that a result delivered twice is noticed. It copies the pointers and not the
// users: those belong to the user manager, and the test has to hand them back with
// ReleaseLookupResults.
void ManagerLookupDone(int32_t code, Vosk::CachedUser* const* users, int32_t count)
{
    ++g_managerLookup.calls;
    g_managerLookup.code = code;
    g_managerLookup.users.assign(users, users + count);
}
}

// The user manager's look-ups go out over the signed-in TLS connection and come back as users:
// a cached one as it was, a new one made for the result and gone with its release.
TEST_F(ConnectionManagerTest, TheUserManagerLooksUsersUpOverTheLoginConnection)
{
    // Clears what an earlier run in the same process left, since a count above 0 would end the
    // wait below before a reply had come.
    g_managerLookup = {};
    Start();
    m_service->Script("CvLookupUserInfo", "TXN=CvLookupUserInfo\nuserInfo.[]=2\nuserInfo.0.userId=5\n"
                                          "userInfo.0.userName=hra\nuserInfo.1.userId=6\nuserInfo.1.userName=brann\n"
                                          "userInfo.1.masterUserId=60\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired")) << ManagerTestLog();
    m_manager->Login("kethra", "hunter2", true);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)")) << ManagerTestLog();
    m_manager->LoginPersona("Brann");
    ASSERT_TRUE(IdleUntil([&] { return m_manager->GetStatus() == Vosk::StatusOnline; })) << ManagerTestLog();
    auto* users = static_cast<Vosk::UserManager*>(m_hub.GetManager(ServiceHubImpl::UserManager));
    ASSERT_NE(users, nullptr);

    const Vosk::Relation friendOf{1, 70000};
    // Puts user 5 into the cache before the look-up and ties it to a relation. User 6 stays
    // unknown, so one request covers both the cached and the new case.
    Vosk::CachedUser* known = users->AddRelation(&friendOf, 5, "hra");
    const int64_t ids[] = {5, 6};
    Vosk::LookupRequest request;
    request.plain = &ManagerLookupDone;
    ASSERT_TRUE(users->LookupByIds(ids, 2, request));
    // LookupByIds returning true means that the request was accepted; the users arrive through the
    // callback during a later idle pass.
    ASSERT_TRUE(IdleUntil([] { return g_managerLookup.calls > 0; })) << ManagerTestLog();
    EXPECT_EQ(g_managerLookup.calls, 1);
    EXPECT_EQ(g_managerLookup.code, 0);
    ASSERT_EQ(g_managerLookup.users.size(), 2u);
    // The same pointer as before: the reply updates or confirms the cached user and does not put a
    // second object beside it. The results stand in the order of the ids asked for, 5 and then 6.
    EXPECT_EQ(g_managerLookup.users[0], known);
    EXPECT_STREQ(g_managerLookup.users[1]->GetName(), "brann");
    EXPECT_EQ(g_managerLookup.users[1]->GetMasterUserId(), 60);
    // While the result is held, the new user can be found by its id like a cached one.
    EXPECT_EQ(users->FindById(6), g_managerLookup.users[1]);
    const std::string asked = LastBody("CvLookupUserInfo");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(asked, "userInfo.0.userId"), "5");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(asked, "userInfo.1.userId"), "6");
    EXPECT_EQ(users->PendingLookups(), 0);

    // Releases both users. Nothing else holds user 6, so it disappears and pointers to it must not
    // be used any more; user 5 survives through its relation.
    users->ReleaseLookupResults(g_managerLookup.users.data(), 2);
    EXPECT_EQ(users->FindById(6), nullptr) << "made for the look-up, gone with its release";
    EXPECT_EQ(users->FindById(5), known) << "the relation keeps the cached user";
}

TEST_F(ConnectionManagerTest, ATokenWithAnAutomaticPersonaLogsInWithoutAskingAndAnEmptyDisconnectTextNamesThePhase)
{
    Start();
    Connect(2, "SAVEDTOKEN", "Ilse");
    // Waits for the first event of whatever kind. If the manager asked for something after all,
    // the comparison below would show that question at once instead of running into the time
    // limit.
    ASSERT_TRUE(IdleUntil([&] { return !m_listener.events.empty(); })) << ManagerTestLog();
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnLoggedIn(TOKEN1,Ilse)"}));
    // There is no CvGetPersonas: with the persona named in advance, the list is not needed and the
    // step is skipped.
    EXPECT_EQ(Requests(), (ManagerTxns{"Hello", "CvLogin", "CvLoginPersona"}));
    const std::string login = LastBody("CvLogin");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(login, "encryptedInfo"), "SAVEDTOKEN");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(login, "returnEncryptedInfo"), "1");
    // A login by token carries no password field at all, not even an empty one.
    EXPECT_EQ(login.find("password="), std::string::npos);

    // With an empty text the manager writes a message of its own, made from the error type and
    // code, both 0 here since nothing failed.
    m_manager->Disconnect(Vosk::DisconnectCauseClient, "");
    ASSERT_TRUE(IdleUntilEvent("OnDisconnected"));
    const auto packets = m_service->WaitForPackets(4);
    ASSERT_EQ(packets.size(), 4u) << ManagerTestLog();
    // The tag-field text quotes a value with blanks and escapes its "=".
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[3].body, "message"), "\"ErrType%3d0 ErrCode%3d0\"");
}

TEST_F(ConnectionManagerTest, ModesThatCannotAskWaitForCredentialsOrFail)
{
    Start();
    Connect(1);
    ASSERT_TRUE(IdleUntilEvent("OnCredentialsRequired")) << ManagerTestLog();
    // Further passes in the waiting state, to show that the announcement is made on entering it
    // and not repeated with each pass.
    for (int i = 0; i < 10; ++i)
        Vosk::GlobalIdle();
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnCredentialsRequired"})) << "announced once";
    EXPECT_EQ(m_manager->GetStatus(), Vosk::StatusWaitingForCredentials);
    // No idle pass stands between this call and the check below: RetryLogin gives its callback
    // before it returns.
    m_manager->RetryLogin();
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnCredentialsRequired", "OnLoginRequired"}));
    // After RetryLogin the login is interactive: the persona step asks too.
    m_manager->Login("kethra", "pw", false);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)")) << ManagerTestLog();
    // Abandoning a step in mode 1 waits for credentials again rather than ending the connection.
    m_manager->Cancel();
    // State 16 is the wait for credentials. Cancel changes the state at once, while the
    // announcement follows with the next idle pass.
    EXPECT_EQ(m_manager->CurrentState(), 16);
    EXPECT_EQ(m_manager->Context().personas.Count(), 0) << "leaving the personas empties them";
    Vosk::GlobalIdle();
    // The announcement comes again, because the state was entered a second time.
    EXPECT_EQ(m_listener.events.back(), "OnCredentialsRequired");
    m_manager->Disconnect(Vosk::DisconnectCauseClient, "Logout");
    ASSERT_TRUE(IdleUntilEvent("OnDisconnected"));

    // The same manager connects again after a disconnect. The old events have to go first, or the
    // wait for a first event would end immediately.
    m_listener.events.clear();
    Connect(0);
    ASSERT_TRUE(IdleUntil([&] { return !m_listener.events.empty(); })) << ManagerTestLog();
    for (int i = 0; i < 10; ++i)
        Vosk::GlobalIdle();
    // One failure and no question. The ten passes before the check make sure that the error is not
    // reported again once the manager is back at status 0.
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnConnectFailed(-220)"}));
    EXPECT_EQ(m_manager->GetStatus(), 0);
}

TEST_F(ConnectionManagerTest, ALoginRefusedForTheTermsShowsThemAndSendsTheSameLoginWithTheirVersion)
{
    Start();
    // In this flow code 260 is not reported as a failed login: the manager fetches the terms by
    // itself, and the event list below holds no OnLoginFailed.
    m_service->Script("CvLogin", "TXN=CvLogin\nerrorCode=260\n");
    m_service->Script("CvGetTos", "TXN=CvGetTos\nversion=7\ntos=\"Be kind.\"\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired"));
    m_manager->Login("kethra", "pw", false);
    ASSERT_TRUE(IdleUntilEvent("OnTermsOfService(Be kind.)")) << ManagerTestLog();
    // The reply must be changed before the terms are accepted, since accepting them sends the
    // login again; the old script would refuse it a second time.
    m_service->Script("CvLogin", kManagerLoginReply);
    m_manager->AcceptTermsOfService(true);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)")) << ManagerTestLog();
    EXPECT_EQ(m_listener.events, (ManagerEvents{"OnLoginRequired", "OnTermsOfService(Be kind.)", "OnPersonaList(Ilse,Brann)"}));
    EXPECT_EQ(Requests(), (ManagerTxns{"Hello", "CvLogin", "CvGetTos", "CvLogin", "CvGetPersonas"}));
    // AcceptTermsOfService takes no name or password, so both in this second request were kept
    // from the Login call. The version 7 is the one from the CvGetTos reply.
    const std::string again = LastBody("CvLogin");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(again, "cvid"), "kethra");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(again, "password"), "pw");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(again, "tosVersion"), "7");
}

TEST_F(ConnectionManagerTest, AccountCreationWalksCountriesTermsAndDetailsThroughItsRefusals)
{
    Start();
    // The first country sets the default for mails to 1 and the second leaves the field out.
    // Choosing "MO" below therefore has to show up as publisherMails 1 in the account.
    m_service->Script("GetCountryList", "TXN=GetCountryList\ncountryList.[]=2\n"
                                          "countryList.0.description=Moorland\ncountryList.0.ISOCode=MO\n"
                                          "countryList.0.allowEmailsDefaultValue=1\n"
                                          "countryList.1.description=Fenland\ncountryList.1.ISOCode=FE\n");
    m_service->Script("CvGetTos", "TXN=CvGetTos\nversion=3\ntos=Terms.\n");
    m_service->Script("CvAddAccount", "TXN=CvAddAccount\nerrorCode=21\nerrorContainer.[]=1\n"
                                      "errorContainer.0.fieldName=dob\nerrorContainer.0.fieldError=16\n");
    // Stands in for the form. It runs inside OnAccountDetailsRequired, before AcceptTermsOfService
    // returns, so the details are there for the first CreateAccount.
    m_listener.fill = [](Vosk::AccountRecord& account) {
        std::strcpy(account.accountName, "newcomer");
        std::strcpy(account.password, "s3cret");
        account.dateOfBirth.SetDate(3, 10, 1997);
    };
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired"));
    m_manager->BeginAccountCreation();
    ASSERT_TRUE(IdleUntilEvent("OnCountryList(MO,FE)")) << ManagerTestLog();
    m_manager->SelectCountry("MO");
    ASSERT_TRUE(IdleUntilEvent("OnTermsOfService(Terms.)")) << ManagerTestLog();
    EXPECT_EQ(TestPeers::FakeLoginService::Field(LastBody("CvGetTos"), "countryCode"), "MO");
    m_manager->AcceptTermsOfService(true);
    // Checked without idling: accepting the terms during account creation asks for the details
    // straight away and sends nothing, whereas during a login it repeats the CvLogin.
    ASSERT_TRUE(m_listener.Has("OnAccountDetailsRequired"));
    // A reference to the manager's own record and not a copy, so the parental address written
    // further down lands in the same account that the earlier attempts used.
    Vosk::AccountRecord& account = m_manager->Context().account;
    EXPECT_EQ(account.publisherMails, 1) << "the country's default opt-in";

    // Too young: refused with -165 and no list.
    m_manager->CreateAccount(account, true);
    // The server answered with code 21 and the pair dob=16. The listener gets -165 instead, with
    // the pair left out.
    ASSERT_TRUE(IdleUntilEvent("OnRequestRefused(-165)")) << ManagerTestLog();
    // Consent needed: only the parental address is asked for.
    m_service->Script("CvAddAccount", "TXN=CvAddAccount\nerrorCode=21\nerrorContainer.[]=2\n"
                                      "errorContainer.0.fieldName=cvid\nerrorContainer.0.fieldError=3\n"
                                      "errorContainer.1.fieldName=dob\nerrorContainer.1.fieldError=15\n");
    m_manager->CreateAccount(account, true);
    // The container has cvid=3 first and dob=15 second. The birth date entry decides although it
    // is not the first, and the cvid pair goes unreported: the event list below has no refusal
    // between -165 and the plain one.
    ASSERT_TRUE(IdleUntilEvent("OnParentalEmailRequired")) << ManagerTestLog();
    // A plain field refusal lists its pairs.
    m_service->Script("CvAddAccount", "TXN=CvAddAccount\nerrorCode=21\nerrorContainer.[]=1\n"
                                      "errorContainer.0.fieldName=cvid\nerrorContainer.0.fieldError=3\n");
    m_manager->CreateAccount(account, true);
    // Without a birth date entry the server's own code 21 passes through together with its pairs.
    ASSERT_TRUE(IdleUntilEvent("OnRequestRefused(21,cvid=3)")) << ManagerTestLog();

    // A reply without an error code counts as success, and the manager then logs in with the new
    // account by itself. That is why the CvLogin reply has to be in place before CreateAccount is
    // called.
    m_service->Script("CvAddAccount", "TXN=CvAddAccount\n");
    m_service->Script("CvLogin", "TXN=CvLogin\nlkey=AK\nuserId=90\ncvid=newcomer\n");
    std::strcpy(account.parentalEmail, "parent@example.org");
    m_manager->CreateAccount(account, true);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)")) << ManagerTestLog();
    EXPECT_EQ(m_listener.events,
              (ManagerEvents{"OnLoginRequired", "OnCountryList(MO,FE)", "OnTermsOfService(Terms.)", "OnAccountDetailsRequired",
                      "OnRequestRefused(-165)", "OnParentalEmailRequired", "OnRequestRefused(21,cvid=3)",
                      "OnPersonaList(Ilse,Brann)"}));
    // Four calls of CreateAccount give four CvAddAccount requests. The countries and the terms are
    // asked for once each: a refusal returns to the details and not to the start.
    EXPECT_EQ(Requests(), (ManagerTxns{"Hello", "GetCountryList", "CvGetTos", "CvAddAccount", "CvAddAccount", "CvAddAccount",
                                "CvAddAccount", "CvLogin", "CvGetPersonas"}));
    // The newest of the four bodies, the accepted one, and so the one that has the parental
    // address.
    const std::string created = LastBody("CvAddAccount");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "parentalEmail"), "parent@example.org");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "tosVersion"), "3");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "globalOptin"), "1");
    const std::string login = LastBody("CvLogin");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(login, "cvid"), "newcomer");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(login, "returnEncryptedInfo"), "1") << "the remember flag";
    EXPECT_EQ(ManagerTestLog().find("s3cret"), std::string::npos);
}

// The terms asked for in the player's locale: the whole code travels, and the account's country
// stays what the form will give it.
TEST_F(ConnectionManagerTest, AccountCreationAsksForTheTermsInALocaleAndLeavesTheCountryAlone)
{
    Start();
    m_service->Script("GetCountryList", "TXN=GetCountryList\ncountryList.[]=1\n"
                                          "countryList.0.description=Moorland\ncountryList.0.ISOCode=MO\n");
    m_service->Script("CvGetTos", "TXN=CvGetTos\nversion=3\ntos=Terms.\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired"));
    m_manager->BeginAccountCreation();
    ASSERT_TRUE(IdleUntilEvent("OnCountryList(MO)")) << ManagerTestLog();
    // Takes the place of SelectCountry. Both lead to a CvGetTos whose countryCode field holds the
    // given text, but only SelectCountry is a choice of country.
    m_manager->RequestTermsOfService("en_US");
    ASSERT_TRUE(IdleUntilEvent("OnTermsOfService(Terms.)")) << ManagerTestLog();
    EXPECT_EQ(TestPeers::FakeLoginService::Field(LastBody("CvGetTos"), "countryCode"), "en_US");
    EXPECT_STREQ(m_manager->Context().account.countryCode, "");
    m_manager->AcceptTermsOfService(true);
    // This test sets no fill hook, so the callback is recorded and the account stays untouched.
    EXPECT_TRUE(m_listener.Has("OnAccountDetailsRequired"));
}

TEST_F(ConnectionManagerTest, PersonasAreAddedWithSuggestionsForATakenNameAndDisabled)
{
    Start();
    // The same refusal serves two attempts. What the manager makes of code 160 depends on the
    // request's suggestWhenTaken.
    m_service->Script("CvAddPersona", "TXN=CvAddPersona\nerrorCode=160\n");
    m_service->Script("CvSuggestPersonas", "TXN=CvSuggestPersonas\nnames.[]=2\nnames.0=Ilse2\nnames.1=IlseMoor\n");
    m_service->Script("CvDisablePersona", "TXN=CvDisablePersona\nerrorCode=5\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired"));
    m_manager->Login("kethra", "pw", false);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann)"));

    // The flag keeps its default in this first attempt, and the refusal comes back as a plain
    // failure with no CvSuggestPersonas sent.
    Vosk::PersonaRequest taken;
    std::strcpy(taken.name, "Ilse");
    m_manager->AddPersona(taken);
    ASSERT_TRUE(IdleUntilEvent("OnAddPersonaFailed(160)")) << ManagerTestLog();
    // With the flag set, the same code 160 makes the manager ask for suggestions, and
    // OnAddPersonaFailed is not given a second time.
    taken.suggestWhenTaken = true;
    std::strcpy(taken.keywords[0], "moor");
    // The count has to agree with the keyword slots filled in, as it tells how many of them are in
    // use.
    taken.keywordCount = 1;
    m_manager->AddPersona(taken);
    ASSERT_TRUE(IdleUntilEvent("OnPersonaSuggestions(Ilse:Ilse2,IlseMoor)")) << ManagerTestLog();
    const std::string suggest = LastBody("CvSuggestPersonas");
    // The request record does not set this number; the manager supplies the 4.
    EXPECT_EQ(TestPeers::FakeLoginService::Field(suggest, "maxSuggestions"), "4");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(suggest, "keywords.0"), "moor");

    m_service->Script("CvAddPersona", "TXN=CvAddPersona\n");
    Vosk::PersonaRequest chosen;
    std::strcpy(chosen.name, "IlseMoor");
    m_manager->AddPersona(chosen);
    // Holds as soon as AddPersona returns, before an idle pass, so a caller must not keep pointers
    // into the suggestion list across this call.
    EXPECT_EQ(m_manager->Context().suggestions.Count(), 0) << "leaving the suggestions empties them";
    // Still in time although AddPersona has already been called: the new list is requested after
    // the reply to CvAddPersona, and that reply is handled in the idle passes that follow.
    m_service->Script("CvGetPersonas", "TXN=CvGetPersonas\npersonas.[]=3\npersonas.0=Ilse\npersonas.1=Brann\n"
                                       "personas.2=IlseMoor\n");
    ASSERT_TRUE(IdleUntilEvent("OnPersonaList(Ilse,Brann,IlseMoor)")) << ManagerTestLog();
    EXPECT_EQ(TestPeers::FakeLoginService::Field(LastBody("CvAddPersona"), "name"), "IlseMoor");

    // The second call comes while the first is under way and is dropped, as with the double Login;
    // the list of requests ends with a single CvDisablePersona.
    m_manager->DisablePersona("Brann");
    m_manager->DisablePersona("Brann");
    ASSERT_TRUE(IdleUntilEvent("OnDisablePersonaFailed(5)")) << ManagerTestLog();
    // Nine is the length of the expected list, from Hello to CvDisablePersona. The passes after
    // the ninth packet would bring out a tenth.
    Settle(9);
    EXPECT_EQ(m_listener.events,
              (ManagerEvents{"OnLoginRequired", "OnPersonaList(Ilse,Brann)", "OnAddPersonaFailed(160)",
                      "OnPersonaSuggestions(Ilse:Ilse2,IlseMoor)", "OnPersonaList(Ilse,Brann,IlseMoor)",
                      "OnDisablePersonaFailed(5)"}));
    EXPECT_EQ(Requests(), (ManagerTxns{"Hello", "CvLogin", "CvGetPersonas", "CvAddPersona", "CvAddPersona", "CvSuggestPersonas",
                                "CvAddPersona", "CvGetPersonas", "CvDisablePersona"}));
    EXPECT_NE(ManagerTestLog().find("ConnMgr: account error 160"), std::string::npos);

    m_manager->Back();
    // Back leads from the persona list to state 7 without ending the connection.
    EXPECT_EQ(m_manager->CurrentState(), 7);
    EXPECT_EQ(m_manager->Context().personas.Count(), 0) << "leaving the personas empties them";
}

TEST_F(ConnectionManagerTest, AServerClosingMidLoginGivesOneFailureDespiteLaterTransportEvents)
{
    Start();
    // The reply breaks off part of the way through, so the manager has a request open and an
    // incomplete answer when the connection goes.
    m_service->Script("CvLogin", kManagerLoginReply, ManagerFault::CloseMidReply);
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired"));
    m_manager->Login("kethra", "pw", false);
    // The break is reported in the hub's part of an idle pass; the teardown waits for the next.
    ASSERT_TRUE(IdleUntil([&] { return m_manager->CurrentState() == 18; })) << ManagerTestLog();
    // That one event is OnLoginRequired. State 18 has been reached, but the failure has not been
    // announced yet.
    EXPECT_EQ(m_listener.events.size(), 1u);
    // A later failure before that teardown changes nothing: the first one is reported.
    m_manager->ReportError(-999, 4, 5, "");
    for (int i = 0; i < 30; ++i)
        Vosk::GlobalIdle();
    // OnLoginRequired and one failure. Thirty passes went by, so a second report would have been
    // counted.
    ASSERT_EQ(m_listener.events.size(), 2u) << ManagerTestLog();
    // Accepts either callback, and leaves the code open, since the break may be noticed in more
    // than one way. Finding the text at position 0 with rfind is a test for the beginning of the
    // event.
    EXPECT_TRUE(m_listener.events[1].rfind("OnConnectionLost(", 0) == 0 ||
                m_listener.events[1].rfind("OnConnectFailed(", 0) == 0)
        << m_listener.events[1];
    EXPECT_NE(ManagerTestLog().find("VoskConn broken"), std::string::npos);
    EXPECT_EQ(m_manager->GetStatus(), 0);
}

TEST_F(ConnectionManagerTest, AServerTimeThatDoesNotParseLeavesTheOffsetAtZero)
{
    // The greeting itself is valid and only its time is not, so the login goes on to ask for
    // credentials.
    Start("TXN=Hello\ncurTime=\"sometime soon\"\n");
    Connect();
    ASSERT_TRUE(IdleUntilEvent("OnLoginRequired")) << ManagerTestLog();
    EXPECT_EQ(m_manager->GetServerTimeOffset(), 0);
}

// --- Without a network ---

namespace
{
// Needs neither a service nor a certificate: its tests work on the manager directly and do not
// call Connect, so the port given to the parameters plays no part.
class ManagerOfflineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_managerFailTag = nullptr;
        AllocatorImpl::Init(&ManagerTestAllocate, &ManagerTestRelease);
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    }
    void TearDown() override
    {
        // Some tests shut the framework down themselves, so this can be a second Shutdown in a
        // row.
        Vosk::Shutdown();
        Vosk::ReleaseAllocator();
        g_managerFailTag = nullptr;
    }
    TitleParameters* m_parameters = nullptr;
    ServiceHubImpl m_hub;
};

// Removes itself (and optionally another) inside its own callback.
class ManagerSelfRemovingListener final : public Vosk::ConnectionListener
{
public:
    // Counts first and then changes the list that is being walked. The removal empties this
    // listener's own entry, and the addition must not take that entry over while the dispatch is
    // running. Without a manager it does nothing but count.
    void OnLoginRequired() override
    {
        ++calls;
        if (manager)
        {
            manager->RemoveListener(this);
            if (also)
                manager->AddListener(also);
        }
    }
    Vosk::ConnectionManager* manager = nullptr;
    Vosk::ConnectionListener* also = nullptr;
    int32_t calls = 0;
};
}

TEST_F(ManagerOfflineTest, ListenerAndClientListsKeepOneEntryEachAndTolerateChangesInsideADispatch)
{
    ASSERT_EQ(Vosk::Init(m_parameters, &m_hub), 0);
    Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
    ASSERT_NE(manager, nullptr);
    ManagerRecordingListener first;
    ManagerSelfRemovingListener remover;
    ManagerRecordingListener last;
    ManagerRecordingListener late;
    remover.manager = manager;
    remover.also = &late;
    manager->AddListener(&first);
    manager->AddListener(&first);
    manager->AddListener(&remover);
    manager->AddListener(&last);
    // Walks the entries first, remover and last. During the walk the second entry is emptied and
    // late is put behind the others.
    manager->Context().Tell([](Vosk::ConnectionListener& l) { l.OnLoginRequired(); });
    EXPECT_EQ(first.events.size(), 1u) << "a listener added twice is called once";
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(last.events.size(), 1u) << "removal inside a callback leaves the others called";
    EXPECT_TRUE(late.events.empty()) << "an addition inside a dispatch waits for the next";
    // The four entries are first, the emptied one, last and late. The end of the list counts
    // places and not listeners, so a walk has to skip empty ones.
    EXPECT_EQ(manager->Listeners().End(), 4) << "added inside the dispatch: appended";

    ManagerRecordingListener reuse;
    manager->AddListener(&reuse);
    // Index 1 is the place the remover had. Reusing it keeps the list from growing with each
    // removal and addition.
    EXPECT_EQ(manager->Listeners().At(1), &reuse) << "outside a dispatch the emptied entry is reused";
    manager->Context().Tell([](Vosk::ConnectionListener& l) { l.OnLoginRequired(); });
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(late.events.size(), 1u);
    EXPECT_EQ(reuse.events.size(), 1u);

    // More than the inline entries grow the list.
    std::vector<ManagerRecordingListener> many(12);
    // The vector has its final size before the addresses are taken; were it to grow afterwards,
    // the manager would hold pointers to moved listeners.
    for (ManagerRecordingListener& l : many)
        manager->AddListener(&l);
    manager->Context().Tell([](Vosk::ConnectionListener& l) { l.OnServicesReady(); });
    for (const ManagerRecordingListener& l : many)
        EXPECT_EQ(l.events, (ManagerEvents{"OnServicesReady"}));
    for (ManagerRecordingListener& l : many)
        manager->RemoveListener(&l);

    // The user context reaches each client once per change, and not while online.
    ManagerSlowClient client;
    // Added twice as well, and still a single delivery follows: clients are kept once, like
    // listeners.
    manager->AddClient(&client);
    manager->AddClient(&client);
    int context = 0;
    // The second call passes the same pointer, so nothing has changed and the client is not told
    // again.
    manager->SetUserContext(&context);
    manager->SetUserContext(&context);
    EXPECT_EQ(client.contexts, (std::vector<void*>{&context}));
    // Sets the status by hand, which gives the online case without a login. It is put back right
    // after the call so that the rest of the test and the shutdown see a manager that is not
    // connected.
    manager->Context().status = Vosk::StatusOnline;
    manager->SetUserContext(nullptr);
    manager->Context().status = 0;
    EXPECT_EQ(client.contexts.size(), 1u);
    // The call made while online was ignored altogether: the stored context is still the old one,
    // and not merely the notification was left out.
    EXPECT_EQ(manager->GetUserContext(), &context);
    manager->RemoveClient(&client);
}

TEST_F(ManagerOfflineTest, ASecondCreateKeepsTheFirstAndAFailedAllocationGivesNoManager)
{
    ASSERT_EQ(Vosk::Init(m_parameters, &m_hub), 0);
    Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&m_hub.Reports(), manager) << "the manager answers the framework's questions";
    EXPECT_EQ(manager->CurrentState(), 0);
    EXPECT_STREQ(manager->GetLocale(), "en_US");
    // A second creation reports success with 0 but keeps the existing manager, so pointers handed
    // out before stay good.
    EXPECT_EQ(Vosk::CreateConnectionManager(&m_hub, 0), 0);
    EXPECT_EQ(Vosk::GetConnectionManager(), manager);
    Vosk::Shutdown();
    EXPECT_EQ(Vosk::GetConnectionManager(), nullptr);

    // Creation allocates under two tags, the manager's and its context's. Either one failing has
    // to end the same way: Init gives its error, no manager is left behind and the framework
    // counts as not initialised.
    for (const char* tag : {"Vosk::ConnectionManager", "Vosk::ConnectionContext"})
    {
        SCOPED_TRACE(tag);
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        // Set after the parameters have been initialised and cleared at the end of the round, so
        // that the failure falls within Init.
        g_managerFailTag = tag;
        EXPECT_EQ(Vosk::Init(m_parameters, &m_hub), Vosk::InitNoConnectionManager);
        EXPECT_EQ(Vosk::GetConnectionManager(), nullptr);
        EXPECT_FALSE(Vosk::IsInitialised());
        g_managerFailTag = nullptr;
    }
}

TEST_F(ManagerOfflineTest, TheServerTimeOffsetAndTheLocalTimeFollowTheZoneWithDaylightSaving)
{
    ASSERT_EQ(Vosk::Init(m_parameters, &m_hub), 0);
    Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
    manager->SetServerTime(2009, 1, 5, 13, 45, 0);
    // Both sides read the running clock, at slightly different moments, hence a tolerance of 5
    // seconds instead of equality.
    EXPECT_NEAR(static_cast<double>(manager->GetServerTimeOffset()), static_cast<double>(1231163100 - Vosk::CurrentTime()),
                5.0);
    const Vosk::VoskDateTime* server = manager->GetServerTime();
    EXPECT_EQ(server->GetYear(), 2009);
    EXPECT_EQ(server->GetMonth(), 1);
    EXPECT_EQ(server->GetHour(), 13);
    const int64_t before = manager->GetServerTimeOffset();
    // There is no month 13. The offset keeps its former value exactly, as opposed to falling back
    // to 0.
    manager->SetServerTime(2009, 13, 5, 13, 45, 0);
    EXPECT_EQ(manager->GetServerTimeOffset(), before) << "no time: the offset stays";

    const char* saved = std::getenv("TZ");
    // Copies the text before the variable is changed, because the pointer from getenv may no
    // longer be valid after setenv.
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // The zone's own arithmetic: 2009-01-05 13:45 UTC is 08:45 standard time, 2009-07-01 13:45
    // UTC is 09:45 daylight time.
    struct Case
    {
        int64_t utc;
        int64_t local;
    };
    // In January the zone is 18000 seconds, five hours, behind UTC: 1231163100 becomes 1231145100.
    // In July it is 14400 seconds, four hours, behind: 1246455900 becomes 1246441500. A fixed
    // difference would fail one of the two.
    for (const Case c : {Case{1231163100, 1231145100}, Case{1246455900, 1246441500}})
    {
        EXPECT_EQ(Vosk::ConnectionLocalTime(c.utc, 0), c.local) << c.utc;
        EXPECT_EQ(Vosk::ConnectionLocalTime(c.utc, 60), c.local + 60) << "the server offset is added";
    }
    // A variable that was not set is removed again, since an empty TZ is not the same as none. The
    // tzset after it makes the C library take up the restored zone for later tests.
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

namespace
{
// Answers with one fixed state, which lets a test choose how the services' start turns out. The
// error -42 matters only when that state is a failure.
class ManagerServicesClient final : public Vosk::ConnectionClient
{
public:
    explicit ManagerServicesClient(int32_t state) : m_state(state) {}
    int32_t GetServicesState() const override { return m_state; }
    int32_t GetServicesError() const override { return -42; }
    void OnServicesStart() override { ++starts; }
    int32_t starts = 0;

private:
    int32_t m_state;
};
}

TEST_F(ManagerOfflineTest, StartingTheServicesWithoutALoginReportsReadinessOrTheClientsFailure)
{
    struct Case
    {
        int32_t clientState;
        ManagerEvents events;
        int32_t state;
        int32_t servicesStatus;
    };
    // States 0 and 3 both count as ready, so a client with nothing to start does not hold the
    // others up: the manager reaches state 17 with services status 2. State 1 keeps it waiting in
    // state 5 with status 1 and no event. State 5 is a failure, which reports the client's own -42
    // and leads to state 18 with status 0.
    const Case cases[] = {
        {0, {"OnServicesReady"}, 17, 2},
        {3, {"OnServicesReady"}, 17, 2},
        {1, {}, 5, 1},
        {5, {"OnServicesFailed(-42)"}, 18, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clientState);
        // Each row runs a full Init and Shutdown, because the manager is left in a different state
        // by each case.
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        ASSERT_EQ(Vosk::Init(m_parameters, &m_hub), 0);
        Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
        ManagerRecordingListener listener;
        ManagerServicesClient client(c.clientState);
        manager->AddListener(&listener);
        manager->AddClient(&client);
        manager->StartServices("services");
        // A single pass is enough for the manager to ask the client for its state and to report
        // the outcome.
        Vosk::GlobalIdle();
        // The client is told to start once in each case, the failing one included: the state is
        // asked for after the start.
        EXPECT_EQ(client.starts, 1);
        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(manager->CurrentState(), c.state);
        EXPECT_EQ(manager->GetServicesStatus(), c.servicesStatus);
        // The client and the listener are locals of this round, so both leave the manager's lists
        // before Shutdown and before they are destroyed.
        manager->RemoveClient(&client);
        manager->RemoveListener(&listener);
        Vosk::Shutdown();
    }
}
