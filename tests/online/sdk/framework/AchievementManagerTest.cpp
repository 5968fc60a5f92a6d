// The achievement manager over a transactor on a fake transport: the title's definitions and the
// refusal of one without a group, the login's synchronisation in its order with the state it ends
// in and a failing step as table cases, the offline awards text (round trip, checksum against an
// independent Internet checksum, refusals that change nothing and never write into the input),
// grants and revokes offline and online, the service's status notices, tier advance and step-back
// with their deferred refusals, the default sort, and a view destroyed with its request in flight.
#include "online/sdk/framework/AchievementManager.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Plain malloc behind the library's allocator hook; the name and flags are ignored. It must stay
// paired with the release hook below, because a block from malloc may only be given back through
// free.
void* AchievementManagerTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void AchievementManagerTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Global because the print hook is registered with a null context and so has no fixture to write
// into. It outlives each test, so SetUp clears it; otherwise text logged by one test could satisfy
// a search in the next.
std::string g_achievementManagerLog;

void AchievementManagerTestCollect(void*, const char* text)
{
    g_achievementManagerLog += text;
}

// One packet in either direction. For sent packets the low 24 bits of the word are read back as
// the transaction id, which is how a test addresses its reply.
struct AchievementManagerPacket
{
    uint32_t tag = 0;
    uint32_t word = 0;
    std::string body;
};

// Stands in for the network in both directions: what is sent is kept for inspection, and what a
// test queues in inbound is handed over at the next Update. Nothing arrives by itself, so a
// request stays in flight until the test answers it.
class AchievementManagerTransport final : public Vosk::PacketTransport
{
public:
    int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) override
    {
        const char* text = static_cast<const char*>(body);
        // The last byte counted by length is dropped, so that the body compares as plain text. A
        // length of zero or less gives an empty body instead of a huge size_t.
        sent.push_back({tag, word, std::string(text, length > 0 ? static_cast<size_t>(length - 1) : 0)});
        return 0;
    }
    int32_t Update(uint32_t) override
    {
        // Drains the whole queue, including packets added while an earlier one is being handled.
        // With no receiver set the packets simply stay queued.
        while (!inbound.empty() && events)
        {
            // Copied and popped before the call, because the handler may queue more packets and a
            // reference into the deque should not have to live through that.
            AchievementManagerPacket packet = inbound.front();
            inbound.pop_front();
            events->OnPacket(packet.tag, packet.word, packet.body.c_str(), static_cast<int32_t>(packet.body.size()));
        }
        return 0;
    }
    // Not owned. It is filled in after construction, because the transactor needs the transport
    // first and the transport needs the transactor back.
    Vosk::ConnectionEvents* events = nullptr;
    std::vector<AchievementManagerPacket> sent;
    std::deque<AchievementManagerPacket> inbound;
};

// A connection whose status a test sets by hand. It also keeps the registered clients, so that a
// test can see the manager sign itself up.
class AchievementManagerReports final : public Vosk::ConnectionReports
{
public:
    int32_t GetStatus() const override { return status; }
    const char* GetLocale() const override { return "en_US"; }
    void ReportError(int32_t, int32_t, int32_t, const char*) override {}
    void SetServerTimeFromDate(const Vosk::VoskDateTime&) override {}
    int64_t GetServerTimeOffset() const override { return 0; }
    void GetLocalTime(Vosk::VoskDateTime&) const override {}
    void GetServerTime(Vosk::VoskDateTime&) const override {}
    void AddClient(Vosk::ConnectionClient* client) override { clients.push_back(client); }
    void RemoveClient(Vosk::ConnectionClient* client) override
    {
        // Removes every entry of this client and does nothing when it is absent, so that a
        // repeated removal does no harm.
        clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
    }
    // Starts at 0; the tests set it to 5 just before calling OnLogin.
    int32_t status = 0;
    std::vector<Vosk::ConnectionClient*> clients;
};

// Every callback as one line, in order.
class AchievementManagerRecorder final : public Vosk::AchievementManagerListener
{
public:
    void OnTierAdvanced(Vosk::TieredGroupView* view, int32_t code) override { Add("advanced", view->GetName(), code); }
    void OnTierSteppedBack(Vosk::TieredGroupView* view, int32_t code) override
    {
        Add("stepped back", view->GetName(), code);
    }
    void OnAchievementAwarded(Vosk::AchievementView* view, int32_t code) override
    {
        Add("awarded", view->GetName(), code);
    }
    void OnAchievementUnawarded(Vosk::AchievementView* view, int32_t code) override
    {
        Add("unawarded", view->GetName(), code);
    }
    // The empty name leaves two spaces in the line, "owner achievements  0", and the expected
    // texts must keep both.
    void OnOwnerAchievements(int32_t code) override { Add("owner achievements", "", code); }
    void OnAchievementsGranted(Vosk::AchievementViewList* views, int32_t code,
                               const Vosk::AchievementResults& results) override
    {
        AddList("granted", views, code, results);
    }
    void OnAchievementsRevoked(Vosk::AchievementViewList* views, int32_t code,
                               const Vosk::AchievementResults& results) override
    {
        AddList("revoked", views, code, results);
    }
    // Each group is written as name@tier with a trailing space, and Add puts another before the
    // code: group ranks at tier 1 with code 0 reads "tiers advanced ranks@1  0". The per-view
    // results are not recorded.
    void OnTiersAdvanced(Vosk::TieredGroupViewList* views, int32_t code, const Vosk::AchievementResults&) override
    {
        std::string names;
        for (int32_t i = 0; i < views->GetCount(); ++i)
            names += std::string(views->GetAt(i)->GetName()) + "@" + std::to_string(views->GetAt(i)->StoredTier()) + " ";
        Add("tiers advanced", names.c_str(), code);
    }
    void OnTiersSteppedBack(Vosk::TieredGroupViewList* views, int32_t code, const Vosk::AchievementResults&) override
    {
        std::string names;
        for (int32_t i = 0; i < views->GetCount(); ++i)
            names += std::string(views->GetAt(i)->GetName()) + "@" + std::to_string(views->GetAt(i)->StoredTier()) + " ";
        Add("tiers stepped back", names.c_str(), code);
    }

    std::vector<std::string> calls;

private:
    void Add(const char* what, const char* name, int32_t code)
    {
        calls.push_back(std::string(what) + " " + name + " " + std::to_string(code));
    }
    // Writes the overall code, then each view as name=count in list order. A view with an entry in
    // the results also gets its own code after a slash: "granted 0: healer=0/-712 first-blood=0"
    // means the call succeeded, healer was refused and first-blood was not. The count is the one
    // stored in the view, which can differ from the catalogue's.
    void AddList(const char* what, Vosk::AchievementViewList* views, int32_t code,
                 const Vosk::AchievementResults& results)
    {
        std::string text = std::string(what) + " " + std::to_string(code) + ":";
        for (int32_t i = 0; i < views->GetCount(); ++i)
        {
            Vosk::AchievementView* view = views->GetAt(i);
            auto result = results.find(view);
            text += " " + std::string(view->GetName()) + "=" + std::to_string(view->StoredCount());
            if (result != results.end())
                text += "/" + std::to_string(result->second);
        }
        calls.push_back(text);
    }
};

// Name, group and xboxId. first-blood is the one with a platform id of its own, which changes how
// its award is reported; the other two have -1. Two groups come out of the three entries, support
// holding two achievements.
const Vosk::OfflineAward kAchievementTitleAwards[] = {
    {"first-blood", "combat", 18},
    {"healer", "support", -1},
    {"mender", "support", -1},
};

// Two of the title's groups and a new one, ranks. Just combat carries a display name, so the list
// of display names must end up with one entry.
const char* const kAchievementGroupReply = "achiGrpDefs.0.name=combat\nachiGrpDefs.0.attribs.{display_name}=Combat\n"
                                           "achiGrpDefs.1.name=support\nachiGrpDefs.2.name=ranks\n";
// Besides good entries this holds one achievement in an unknown group and slayer twice, both of
// which must be logged and skipped without failing the login. The pos values 0 to 2 are what make
// ranks a tiered group.
const char* const kAchievementDefinitionReply =
    "achiDefs.0.name=slayer\nachiDefs.0.groupName=combat\nachiDefs.0.attribs.{icon}=sword\n"
    "achiDefs.1.name=stray\nachiDefs.1.groupName=no-such-group\n"
    "achiDefs.2.name=rank-0\nachiDefs.2.groupName=ranks\nachiDefs.2.pos=0\n"
    "achiDefs.3.name=rank-1\nachiDefs.3.groupName=ranks\nachiDefs.3.pos=1\n"
    "achiDefs.4.name=rank-2\nachiDefs.4.groupName=ranks\nachiDefs.4.pos=2\n"
    "achiDefs.5.name=slayer\nachiDefs.5.groupName=combat\n";
// slayer starts at count 2 with a date in March 2010, and rank-0 is awarded, which puts ranks at
// tier 0. The counts and tiers expected in later tests start from these.
const char* const kAchievementAwardReply =
    "achievements.0.ownerId=4242\nachievements.0.name=slayer\nachievements.0.groupName=combat\n"
    "achievements.0.count=2\nachievements.0.date=\"MAR-03-2010 10:00:00\"\n"
    "achievements.1.ownerId=4242\nachievements.1.name=rank-0\nachievements.1.groupName=ranks\nachievements.1.count=1\n";

class AchievementManagerTest : public ::testing::Test
{
protected:
    // The order matters. The allocator comes before anything that may allocate, and the title
    // parameters before the manager that reads them. The reports are in the hub before the manager
    // is built, because the manager registers as a connection client in its constructor.
    void SetUp() override
    {
        g_achievementManagerLog.clear();
        AllocatorImpl::Init(&AchievementManagerTestAllocate, &AchievementManagerTestRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &AchievementManagerTestCollect);
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        // A pointer to the table, not a copy. Tests that want other definitions replace it before
        // calling Initialise, which is when the manager reads them.
        m_parameters->achievements.awards = kAchievementTitleAwards;
        m_parameters->achievements.count = 3;
        m_hub.SetConnectionReports(&m_reports);
        m_service = std::make_unique<Vosk::AchievementService>(&m_hub);
        m_hub.SetService(ServiceHubImpl::AchievementService, m_service.get());
        m_users = std::make_unique<Vosk::UserManager>(&m_hub);
        m_users->SetCurrentUser(4242, "hero");
        m_hub.SetManager(ServiceHubImpl::UserManager, m_users.get());
        m_transactor = std::make_unique<Vosk::TransactorImpl>(&m_hub, &m_transport, Vosk::TxnProtocol::Login());
        m_transport.events = m_transactor.get();
        m_transactor->Broadcaster().SetState(4, nullptr);
        m_manager = std::make_unique<Vosk::AchievementManager>(&m_hub, m_transactor.get());
        m_manager->AddListener(&m_recorder);
    }
    // Takes things down from the user to the used. The manager goes first, while its transactor,
    // hub and listener still exist; left to the members' own destruction, the recorder, declared
    // later, would go before it.
    void TearDown() override
    {
        m_manager.reset();
        m_transactor.reset();
        // The hub holds a plain pointer, so its slot is cleared before the object behind it is
        // freed; the service below is treated the same way.
        m_hub.SetManager(ServiceHubImpl::UserManager, nullptr);
        m_users.reset();
        m_hub.SetService(ServiceHubImpl::AchievementService, nullptr);
        m_service.reset();
        m_hub.SetConnectionReports(nullptr);
        // The hub is a member and is destroyed after this function, when the allocator is already
        // gone, so it is released by hand while the allocator still stands.
        m_hub.Release();
        TitleParameters::Destroy();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
    }
    // One turn of the main loop. The transactor goes first so that a reply it delivers has reached
    // the manager before the manager's own idle work, where deferred refusals are told.
    void Pump()
    {
        m_transactor->Idle(1000);
        m_manager->Idle(1000);
    }
    // The last request's "TXN", or "" when nothing is out.
    std::string LastTxn() const
    {
        if (m_transport.sent.empty())
            return "";
        const std::string& body = m_transport.sent.back().body;
        // Relies on "TXN=" being the first line of each body. For "TXN=SynchAchievements\n" the
        // line end is at 21, so 17 characters from position 4 give the bare name.
        const size_t end = body.find('\n');
        return body.substr(4, end - 4);
    }
    // Replies to the request sent last, and to no other: its transaction id is the low 24 bits of
    // the sent word, returned with the top bit set. With several requests out, the earlier ones
    // stay unanswered. It pumps once, so the next step's request is already in the sent list when
    // this returns.
    void Answer(const std::string& body)
    {
        // A failed assertion leaves just this helper; the calling test goes on.
        ASSERT_FALSE(m_transport.sent.empty());
        const uint32_t tid = m_transport.sent.back().word & 0x00FFFFFFu;
        m_transport.inbound.push_back({Vosk::ServiceTag("achi"), 0x80000000u | tid, body});
        Pump();
    }
    // A notice nobody asked for. Its word is 0, so it carries neither the reply bit nor a
    // request's id, and the TXN line alone says what it is.
    void Push(const std::string& body)
    {
        m_transport.inbound.push_back({Vosk::ServiceTag("achi"), 0, "TXN=AchievementStatusChange\n" + body});
        Pump();
    }
    // Initialised, online and synchronised with the catalogue above.
    void Synchronise()
    {
        m_manager->Initialise();
        // Set before the login notice, so that anything asking for the status during OnLogin
        // already sees 5.
        m_reports.status = 5;
        m_manager->OnLogin();
        Pump();
        // This step is sent when title achievements were awarded before the login, and is skipped
        // otherwise. Without the check the group reply would answer the wrong request and shift
        // the rest by one.
        if (LastTxn() == "SynchAchievements")
            Answer("");
        Answer(kAchievementGroupReply);
        Answer(kAchievementDefinitionReply);
        Answer(kAchievementAwardReply);
        ASSERT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateSynchronised);
    }

    TitleParameters* m_parameters = nullptr;
    AchievementManagerReports m_reports;
    ServiceHubImpl m_hub;
    std::unique_ptr<Vosk::AchievementService> m_service;
    std::unique_ptr<Vosk::UserManager> m_users;
    AchievementManagerTransport m_transport;
    std::unique_ptr<Vosk::TransactorImpl> m_transactor;
    std::unique_ptr<Vosk::AchievementManager> m_manager;
    AchievementManagerRecorder m_recorder;
};
}

TEST_F(AchievementManagerTest, TitleDefinitionsFillTheCatalogueAndABadOneFailsTheStart)
{
    // Registration happens in the constructor; Initialise has not been called yet. The source
    // name, by contrast, is filled in by Initialise.
    EXPECT_EQ(m_reports.clients, std::vector<Vosk::ConnectionClient*>{m_manager.get()});
    EXPECT_STREQ(m_manager->GetSource().name, "NULL");
    m_manager->Initialise();
    EXPECT_STREQ(m_manager->GetSource().name, "gclient");
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateInitialised);
    ASSERT_EQ(m_manager->Catalogue().size(), 2u);
    EXPECT_STREQ(m_manager->Catalogue()[0].name, "combat");
    EXPECT_STREQ(m_manager->Catalogue()[1].achievements[1].name, "mender");
    EXPECT_EQ(m_manager->FindAchievement("combat", "first-blood")->xboxId, 18);
    // A header of 128 bytes plus 96 for each title achievement: 3 * 96 + 128 = 416. Both sizes
    // agree here because the catalogue holds nothing but the title's achievements.
    EXPECT_EQ(m_manager->GetMaxOfflineAwardsSize(), 3 * 96 + 128);
    EXPECT_EQ(m_manager->GetOfflineAwardsSize(), 3 * 96 + 128);

    // Both definitions fail the start with the same login error, but they differ in the last
    // server error: a missing group leaves it at 0, while an empty name records the bad definition
    // there too.
    const struct
    {
        Vosk::OfflineAward award;
        int32_t lastServerError;
    } cases[] = {{{"lonely", "", 1}, 0}, {{"", "combat", 1}, Vosk::AchievementErrorBadDefinition}};
    for (const auto& c : cases)
    {
        m_parameters->achievements.awards = &c.award;
        m_parameters->achievements.count = 1;
        // A fresh manager for each case, so that one failure does not colour the next. It shares
        // the hub with the fixture's manager and is gone at the end of the pass.
        Vosk::AchievementManager bad(&m_hub, m_transactor.get());
        bad.Initialise();
        EXPECT_EQ(bad.GetLoginState(), Vosk::ConnectionClient::StateFailed);
        EXPECT_EQ(bad.GetLoginError(), Vosk::AchievementErrorBadDefinition);
        EXPECT_EQ(bad.GetLastServerError(), c.lastServerError);
    }
}

TEST_F(AchievementManagerTest, LoginSynchronisesInOrderAndIsReadyOnlyAtTheEnd)
{
    m_manager->Initialise();
    const char* names[] = {"healer"};
    // An award made before the login is what brings the extra SynchAchievements step about;
    // exactly this one name has to appear in its request.
    m_manager->GrantAchievements(nullptr, names, 1);
    m_reports.status = 5;
    m_manager->OnLogin();
    Pump();
    EXPECT_EQ(LastTxn(), "SynchAchievements");
    EXPECT_NE(m_transport.sent.back().body.find("ownerId=4242\nnames.[]=1\nnames.0=healer\n"), std::string::npos);
    // A step completed or under way does not change the state. It stays at initialised until the
    // last reply, so that nobody takes a half-filled catalogue for a finished one.
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateInitialised);
    // An empty body counts as success, since failure is told by an errorCode line.
    Answer("");
    EXPECT_EQ(LastTxn(), "GetAchievementGroupDefinitions");
    Answer(kAchievementGroupReply);
    EXPECT_EQ(LastTxn(), "GetAchievementDefinitionsByGroup");
    // Plain groups first, then tiered ones (none yet).
    EXPECT_NE(m_transport.sent.back().body.find("names.[]=3\nnames.0=combat\nnames.1=ranks\nnames.2=support\n"),
              std::string::npos);
    Answer(kAchievementDefinitionReply);
    EXPECT_NE(g_achievementManagerLog.find("\"stray\" names an unknown group"), std::string::npos);
    EXPECT_NE(g_achievementManagerLog.find("\"slayer\" of group \"combat\" comes twice"), std::string::npos);
    EXPECT_EQ(LastTxn(), "GetOwnerAchievementsByGroup");
    // ranks has moved behind support. Its definitions arrived with positions, so it now counts as
    // tiered and follows the plain groups, whereas the request before still listed it by name.
    EXPECT_NE(m_transport.sent.back().body.find("names.0=combat\nnames.1=support\nnames.2=ranks\n"), std::string::npos);
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateInitialised);
    Answer(kAchievementAwardReply);
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateSynchronised);
    // One request for each of the four steps: nothing is sent twice and nothing follows the last
    // reply.
    EXPECT_EQ(m_transport.sent.size(), 4u);

    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer")->awardCount, 2);
    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer")->awardDate.GetMonth(), 3);
    EXPECT_EQ(*m_manager->FindAchievement("combat", "slayer")->Attribute("icon"), "sword");
    EXPECT_EQ(m_manager->FindAchievement("ranks", "rank-2")->tierPosition, 2);
    EXPECT_EQ(m_manager->FindAchievement("no-such-group", "stray"), nullptr);
    EXPECT_EQ(m_manager->DisplayNames(), std::vector<std::string>{"Combat"});
    EXPECT_EQ(m_manager->SynchDates().size(), 2u);

    // A disconnect keeps only the title's own achievements.
    m_manager->OnDisconnected();
    EXPECT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateInitialised);
    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer"), nullptr);
    EXPECT_EQ(m_manager->FindGroup("ranks"), nullptr);
    // The offline award of healer survives both the synchronisation and the disconnect, because
    // the achievement belongs to the title.
    EXPECT_EQ(m_manager->FindAchievement("support", "healer")->awardCount, 1);
}

TEST_F(AchievementManagerTest, AFailingSynchronisationStepFailsTheLoginWithItsMappedCode)
{
    // Nothing was awarded offline, so answered = 0 fails the group definitions, 1 the achievement
    // definitions and 2 the awards. The last case has a code with no mapping, which must come
    // through unchanged as 12345.
    const struct
    {
        int32_t answered; // replies that succeed before the failing one
        int32_t raw;
        int32_t mapped;
    } cases[] = {{0, 99, -701}, {1, 20, -702}, {2, 19042, -709}, {1, 12345, 12345}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answered);
        // The new manager is built before the old one is destroyed, so for a moment both are
        // registered. It has no listener; the outcome is read from its getters.
        m_manager = std::make_unique<Vosk::AchievementManager>(&m_hub, m_transactor.get());
        m_manager->Initialise();
        m_reports.status = 5;
        m_manager->OnLogin();
        Pump();
        const char* replies[] = {kAchievementGroupReply, kAchievementDefinitionReply};
        for (int32_t i = 0; i < c.answered; ++i)
            Answer(replies[i]);
        const size_t sent = m_transport.sent.size();
        Answer("errorCode=" + std::to_string(c.raw) + "\n");
        EXPECT_EQ(m_manager->GetLoginState(), Vosk::ConnectionClient::StateFailed);
        EXPECT_EQ(m_manager->GetLoginError(), c.mapped);
        EXPECT_EQ(m_manager->GetLastServerError(), c.raw);
        // After a failure the sequence stops: no request for the next step goes out.
        EXPECT_EQ(m_transport.sent.size(), sent);
    }
}

TEST_F(AchievementManagerTest, OfflineAwardsTextRoundTripsAndItsChecksumIsTheInternetChecksum)
{
    m_manager->Initialise();
    m_manager->FindAchievement("combat", "first-blood")->awardCount = 1;
    // Filled with 'x' so that the string comparisons below also prove that both parts are closed
    // with a zero; a missing one would run on into the filler.
    std::vector<char> text(static_cast<size_t>(m_manager->GetOfflineAwardsSize()), 'x');
    ASSERT_TRUE(m_manager->SaveOfflineAwards(text.data(), static_cast<int32_t>(text.size())));
    // Worked out apart from this code: RFC 1071 over the entries' little-endian words.
    EXPECT_STREQ(text.data(), "3;-2942");
    // The entries start at a fixed offset of 128, after the zero-filled or unused rest of the
    // header. Each is name;group;count closed by '@', and unawarded achievements are written too,
    // with count 0.
    EXPECT_STREQ(text.data() + 128, "first-blood;combat;1@healer;support;0@mender;support;0@");
    EXPECT_EQ(Vosk::OfflineAwardsChecksum("first-blood;combat;1@healer;support;0@", 38), -55149);
    // An odd length leaves its last byte out.
    EXPECT_EQ(Vosk::OfflineAwardsChecksum("first-blood;combat;1@healer;support;0@mender;support;0@", 55), -2942);
    // A word of 0x8000 or more counts as negative: 1 + 0xFFFD wraps to 0xFFFF, not 0xFFFE.
    EXPECT_EQ(Vosk::OfflineAwardsChecksum("\x01\x00\xFD\xFF", 4) & 0xFFFF, 0);
    EXPECT_EQ(Vosk::OfflineAwardsChecksum("\x01\x00\xFD\xFF", 4) >> 16, -1);

    // Cleared first, so that the count of 1 found after loading can only have come from the text.
    m_manager->ResetAwards();
    EXPECT_EQ(m_manager->FindAchievement("combat", "first-blood")->awardCount, 0);
    EXPECT_EQ(m_manager->LoadOfflineAwards(text.data(), static_cast<int32_t>(text.size())), 0);
    EXPECT_EQ(m_manager->FindAchievement("combat", "first-blood")->awardCount, 1);

    // Too small a buffer: nothing is written.
    std::vector<char> small(150, 'q');
    EXPECT_FALSE(m_manager->SaveOfflineAwards(small.data(), static_cast<int32_t>(small.size())));
    EXPECT_EQ(std::string(small.begin(), small.end()), std::string(150, 'q'));
}

TEST_F(AchievementManagerTest, ABadOfflineTextIsRefusedWholeWithoutTouchingItsInputOrTheAwards)
{
    m_manager->Initialise();
    m_manager->FindAchievement("combat", "first-blood")->awardCount = 1;
    std::vector<char> good(static_cast<size_t>(m_manager->GetOfflineAwardsSize()), 0);
    ASSERT_TRUE(m_manager->SaveOfflineAwards(good.data(), static_cast<int32_t>(good.size())));
    const auto changed = [&](size_t at, char c) {
        std::vector<char> t = good;
        t[at] = c;
        return t;
    };
    std::vector<char> version2 = good;
    // Replaces just the version digit and its separator. The checksum covers the entries alone and
    // still matches, so the refusal is due to the version.
    std::memcpy(version2.data(), "2;", 2);
    std::vector<char> unterminated = good;
    // No zero from the start of the entries to the end of the buffer, so a reader that trusted the
    // terminator would run past the given length.
    std::fill(unterminated.begin() + 128, unterminated.end(), 'a');
    std::vector<char> noEntryEnd = good;
    const std::string bare = "first-blood;combat;1";
    std::memset(noEntryEnd.data(), 0, 128);
    // The checksum is computed for the shortened text and is therefore right. That way the missing
    // '@' is what gets the text refused, even though the code returned is the checksum one.
    std::snprintf(noEntryEnd.data(), 128, "3;%lld",
                  static_cast<long long>(Vosk::OfflineAwardsChecksum(bare.c_str(), static_cast<int32_t>(bare.size()))));
    std::memcpy(noEntryEnd.data() + 128, bare.c_str(), bare.size() + 1);
    const struct
    {
        const char* label;
        std::vector<char> text;
        int32_t length;
        int32_t code;
    } cases[] = {
        {"one character changed", changed(130, 'X'), -1, Vosk::AchievementErrorChecksum},
        {"another version", version2, -1, Vosk::AchievementErrorVersion},
        {"no zero within the length", unterminated, -1, Vosk::AchievementErrorChecksum},
        {"only the header", good, 128, Vosk::AchievementErrorChecksum},
        {"empty", good, 0, Vosk::AchievementErrorChecksum},
        {"an entry without its end", noEntryEnd, -1, Vosk::AchievementErrorChecksum},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A copy taken before the call, to show that parsing does not cut up the caller's text in
        // place.
        const std::vector<char> before = c.text;
        const int32_t length = c.length < 0 ? static_cast<int32_t>(c.text.size()) : c.length;
        EXPECT_EQ(m_manager->LoadOfflineAwards(c.text.data(), length), c.code);
        EXPECT_EQ(c.text, before);
        // Still 1 after each refusal: a text is taken whole or not at all.
        EXPECT_EQ(m_manager->FindAchievement("combat", "first-blood")->awardCount, 1);
    }

    // The text is the good one that has not been altered, so what refuses it now is the
    // synchronised state alone.
    Synchronise();
    EXPECT_EQ(m_manager->LoadOfflineAwards(good.data(), static_cast<int32_t>(good.size())),
              Vosk::AchievementErrorSynchronised);
}

TEST_F(AchievementManagerTest, OfflineGrantsAwardTitleAchievementsOnceAndRevokesFail)
{
    m_manager->Initialise();
    // The third name is never passed on, since the calls below take one or two names.
    const char* names[] = {"healer", "first-blood", "unknown"};
    m_manager->GrantAchievements(nullptr, names, 1);
    m_manager->GrantAchievements(nullptr, names, 2);
    m_manager->RevokeAchievements(nullptr, names, 1);
    // Offline the listener is called before the call returns, with no pump. A second award of
    // healer is refused with -712 without holding back first-blood in the same call. The views
    // still store 0; the counts of 1 are in the catalogue, checked next.
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"granted 0: healer=0", "granted 0: healer=0/-712 first-blood=0",
                                                          "revoked -707: healer=0"}));
    EXPECT_EQ(m_manager->FindAchievement("support", "healer")->awardCount, 1);
    EXPECT_EQ(m_manager->FindAchievement("combat", "first-blood")->awardCount, 1);
    EXPECT_EQ(m_manager->GetLastServerError(), -707);
    EXPECT_TRUE(m_transport.sent.empty());

    m_recorder.calls.clear();
    m_manager->FetchOwnerAchievements(nullptr, 0, names, 1);
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"owner achievements  -707"});
    // A failed fetch leaves an empty list, so callers can ask for its count without a null check.
    EXPECT_EQ(m_manager->GetOwnerAchievementList()->GetCount(), 0);
}

TEST_F(AchievementManagerTest, OfflineViewAwardsAreDeferredAndTheTitleAchievementKeepsItsCount)
{
    m_manager->Initialise();
    Vosk::AchievementView* healer = m_manager->GetAchievement("healer");
    ASSERT_NE(healer, nullptr);
    EXPECT_TRUE(healer->IsTitleDefined());
    EXPECT_EQ(healer->GetAwardDate(), nullptr);
    healer->Award();
    // The second award is refused because the first has already counted. Both results wait for the
    // pump, although IsAwarded is true at once.
    healer->Award();
    m_manager->GetAchievement("first-blood")->Award();
    EXPECT_TRUE(m_recorder.calls.empty());
    EXPECT_TRUE(healer->IsAwarded());
    Pump();
    // The award of an achievement the platform knows by its own id is not told.
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"awarded healer 0", "awarded healer -712"}));
}

TEST_F(AchievementManagerTest, OnlineGrantsAndRevokesCarryPerNameResults)
{
    Synchronise();
    const char* names[] = {"slayer", "healer"};
    m_manager->GrantAchievements(nullptr, names, 2);
    EXPECT_EQ(LastTxn(), "SetAchievements");
    EXPECT_NE(m_transport.sent.back().body.find("sourceType=gclient\nsourceId=0\n"), std::string::npos);
    // Online the listener hears nothing until the service has answered, unlike the offline grants
    // above.
    EXPECT_TRUE(m_recorder.calls.empty());
    Answer("exceptions.0.name=healer\nexceptions.0.errorCode=19023\n"
           "achievements.0.ownerId=4242\nachievements.0.name=slayer\nachievements.0.count=3\n");
    // A refused name does not fail the whole call: the overall code is 0 and healer carries -717,
    // mapped from 19023, while slayer takes its new count of 3.
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"granted 0: slayer=3 healer=0/-717"});
    // The service's award of a service-only achievement counts for the current user.
    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer")->awardCount, 3);

    m_recorder.calls.clear();
    m_manager->RevokeAchievements(nullptr, names, 1);
    Answer("errorCode=19021\n");
    m_manager->GrantAchievements(nullptr, names, 1);
    Answer("errorCode=19020\n");
    // When the whole request is refused, the mapped code becomes the overall one and the views
    // store 0. The last server error keeps the raw number, 19020.
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"revoked -711: slayer=0", "granted -710: slayer=0"}));
    EXPECT_EQ(m_manager->GetLastServerError(), 19020);
}

// A lying service: counts of two thousand million, indexes at the top of the range and below
// zero, a count already at its largest. Only what arrived is read, and no count wraps.
TEST_F(AchievementManagerTest, HugeCountsAndIndexesReadOnlyWhatArrivedAndACountNeverWraps)
{
    m_manager->Initialise();
    m_reports.status = 5;
    m_manager->OnLogin();
    Pump();
    if (LastTxn() == "SynchAchievements")
        Answer("");
    Answer("achiGrpDefs.[]=2000000000\nachiGrpDefs.0.name=default\nachiGrpDefs.1999999999.name=ranks\n");
    // The far index carries a name of 5000 characters, and index 1 has a position but no name.
    // Neither may stop the login or keep first-steps from being read.
    Answer("achiDefs.[]=2000000000\nachiDefs.0.name=first-steps\nachiDefs.0.groupName=default\nachiDefs.2147483647.name=" +
           std::string(5000, 'x') + "\nachiDefs.1.pos=-2147483648\n");
    Answer("achievements.0.ownerId=4242\nachievements.0.name=first-steps\nachievements.0.groupName=default\n"
           "achievements.0.count=2147483647\nachievements.-1.count=5\n");
    ASSERT_EQ(m_manager->GetLoginState(), Vosk::AchievementManager::StateSynchronised);
    EXPECT_EQ(m_manager->FindGroup("ranks"), nullptr);
    ASSERT_NE(m_manager->FindAchievement("default", "first-steps"), nullptr);
    EXPECT_EQ(m_manager->FindAchievement("default", "first-steps")->awardCount, INT32_MAX);

    const char* names[] = {"first-steps"};
    m_manager->GrantAchievements(nullptr, names, 1);
    // The reply's count of 1 must neither replace the stored count nor push it past INT32_MAX.
    Answer("achievements.0.ownerId=4242\nachievements.0.name=first-steps\nachievements.0.count=1\n");
    EXPECT_EQ(m_manager->FindAchievement("default", "first-steps")->awardCount, INT32_MAX);
}

TEST_F(AchievementManagerTest, StatusNoticesChangeCountsAndTiersAndSkipUnknownNames)
{
    Synchronise();
    Push("changes.0.name=slayer\nchanges.0.typeId=1\nchanges.0.date=\"APR-04-2010 00:00:00\"\n"
         "changes.1.name=ghost\nchanges.1.typeId=1\n"
         "changes.2.name=healer\nchanges.2.typeId=1\n"
         "changes.3.name=rank-1\nchanges.3.typeId=1\n");
    // One notice is split into two callbacks: plain achievements in one list, tiered ones by group
    // with the tier reached. ghost is in no group and is left out without disturbing the entries
    // after it.
    EXPECT_EQ(m_recorder.calls,
              (std::vector<std::string>{"granted 0: slayer=3 healer=1", "tiers advanced ranks@1  0"}));
    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer")->awardDate.GetMonth(), 4);
    EXPECT_EQ(m_manager->GetTieredGroup("ranks")->GetCurrentTier(), 1);

    m_recorder.calls.clear();
    Push("changes.0.name=slayer\nchanges.0.typeId=3\nchanges.1.name=healer\nchanges.1.typeId=4\n"
         "changes.2.name=rank-1\nchanges.2.typeId=4\n");
    // slayer goes from 3 back to 2, and taking rank-1 away puts ranks back at tier 0.
    EXPECT_EQ(m_recorder.calls,
              (std::vector<std::string>{"revoked 0: slayer=2 healer=1", "tiers stepped back ranks@0  0"}));
    EXPECT_EQ(m_manager->FindAchievement("combat", "slayer")->awardCount, 2);
}

TEST_F(AchievementManagerTest, TiersAdvanceAndStepBackWithRefusalsAfterTheCallReturns)
{
    Synchronise();
    Vosk::TieredGroupView* ranks = m_manager->GetTieredGroup("ranks");
    ASSERT_NE(ranks, nullptr);
    EXPECT_EQ(ranks->GetTierCount(), 3);
    EXPECT_EQ(ranks->GetCurrentTier(), 0);
    ranks->Advance();
    EXPECT_EQ(LastTxn(), "SetAchievements");
    // Advancing is a grant of the next tier's achievement: from tier 0 that is rank-1.
    EXPECT_NE(m_transport.sent.back().body.find("names.0=rank-1\n"), std::string::npos);
    Answer("");
    ranks->Advance();
    Answer("");
    EXPECT_EQ(ranks->GetCurrentTier(), 2);
    const size_t sent = m_transport.sent.size();
    // At the top tier there is nothing to ask the service for. The refusal is made locally and
    // told at the next pump, so the record is unchanged right after the call and the number of
    // requests stays the same.
    ranks->Advance();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"advanced ranks 0", "advanced ranks 0"}));
    Pump();
    EXPECT_EQ(m_recorder.calls.back(), "advanced ranks -712");
    EXPECT_EQ(m_transport.sent.size(), sent);

    ranks->StepBack();
    EXPECT_NE(m_transport.sent.back().body.find("TXN=UnsetAchievements\n"), std::string::npos);
    // Stepping back unsets the achievement of the current tier, rank-2, and not the one it returns
    // to.
    EXPECT_NE(m_transport.sent.back().body.find("names.0=rank-2\n"), std::string::npos);
    Answer("");
    ranks->StepBack();
    Answer("");
    EXPECT_EQ(ranks->GetCurrentTier(), 0);
    // Tier 0 is the floor: rank-0 is not taken away, and the refusal is -713.
    ranks->StepBack();
    Pump();
    EXPECT_EQ(m_recorder.calls.back(), "stepped back ranks -713");
    // With no tier awarded at all, the same call is refused with a different code, -717, so
    // callers can tell "at the first tier" from "not on the ladder".
    m_manager->FindAchievement("ranks", "rank-0")->awardCount = 0;
    ranks->StepBack();
    Pump();
    EXPECT_EQ(m_recorder.calls.back(), "stepped back ranks -717");
}

TEST_F(AchievementManagerTest, ALookUpByNameFindsTheFirstGroupsAndFollowsTheCatalogue)
{
    // duel exists in two groups and zeal is listed first, so the expected id of 2 shows that the
    // order of groups decides, not the order of the title's table.
    const Vosk::OfflineAward awards[] = {{"duel", "zeal", 3}, {"duel", "arena", 2}, {"lone", "zeal", 4}};
    m_parameters->achievements.awards = awards;
    m_parameters->achievements.count = 3;
    m_manager->Initialise();
    ASSERT_NE(m_manager->FindAchievementAnyGroup("duel"), nullptr);
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("duel")->xboxId, 2) << "arena comes before zeal";
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("lone")->xboxId, 4);
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("slayer"), nullptr);
    EXPECT_EQ(m_manager->FindAchievementAnyGroup(nullptr), nullptr);

    // The service's groups and definitions come in after the first look-ups.
    m_reports.status = 5;
    m_manager->OnLogin();
    Pump();
    if (LastTxn() == "SynchAchievements")
        Answer("");
    Answer(kAchievementGroupReply);
    Answer(kAchievementDefinitionReply);
    ASSERT_NE(m_manager->FindAchievementAnyGroup("slayer"), nullptr);
    EXPECT_STREQ(m_manager->FindAchievementAnyGroup("slayer")->groupName, "combat");
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("duel")->xboxId, 2);
    // The same object is expected, not an equal one: changes made through one look-up must be seen
    // through the other.
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("rank-2"), m_manager->FindAchievement("ranks", "rank-2"));

    // What the service defined goes with the connection; the title's own stay.
    m_manager->OnDisconnected();
    // The name was found a moment ago, so an index that was not renewed at the disconnect would
    // still lead to a removed achievement.
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("slayer"), nullptr);
    EXPECT_EQ(m_manager->FindAchievementAnyGroup("lone")->xboxId, 4);
}

TEST_F(AchievementManagerTest, TheDefaultSortPutsAwardsFirstByDateThenNamesWithoutCase)
{
    Synchronise();
    const Vosk::AchievementOwner me = m_manager->CurrentUser();
    Vosk::AchievementViewList list;
    for (const char* name : {"mender", "first-blood", "healer", "slayer"})
        list.Add(std::make_unique<Vosk::AchievementView>(
            m_manager.get(), m_manager->FindAchievementAnyGroup(name)->groupName, name, me));
    m_manager->FindAchievement("support", "healer")->awardCount = 1;
    m_manager->FindAchievement("support", "healer")->awardDate.SetDateTime(1, 1, 2011, 0, 0, 0);
    // slayer: awarded MAR-03-2010 by the synchronisation.
    list.Sort(nullptr);
    std::vector<std::string> order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order.emplace_back(list.GetAt(i)->GetName());
    // Awarded ones by date, 2010 before 2011, then the rest by name. By name alone slayer would
    // come last.
    EXPECT_EQ(order, (std::vector<std::string>{"slayer", "healer", "first-blood", "mender"}));
    // An index outside the list gives null at either end, as does a look-up of an empty name.
    EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.FindByName(""), nullptr);

    Vosk::GroupViewList groups;
    for (const char* name : {"beta", "Alpha", "gamma"})
        groups.Add(std::make_unique<Vosk::GroupView>(m_manager.get(), name));
    groups.Sort(nullptr);
    EXPECT_STREQ(groups.GetAt(0)->GetName(), "Alpha");
    EXPECT_STREQ(groups.GetAt(2)->GetName(), "gamma");
}

TEST_F(AchievementManagerTest, AnotherOwnersViewKeepsItsFetchedCountAndDate)
{
    Synchronise();
    const Vosk::AchievementOwner other{777, 1, 0};
    m_manager->FetchOwnerAchievements(&other, 1, nullptr, 0);
    // The reply gives no group names; the view's group is filled in from the catalogue. nowhere is
    // not defined there and is dropped, which leaves a list of one.
    Answer("achievements.0.ownerId=777\nachievements.0.name=slayer\nachievements.0.count=9\n"
           "achievements.0.date=\"JUN-06-2006 06:06:06\"\nachievements.1.ownerId=777\nachievements.1.name=nowhere\n");
    EXPECT_EQ(m_recorder.calls.back(), "owner achievements  0");
    ASSERT_EQ(m_manager->GetOwnerAchievementList()->GetCount(), 1);
    Vosk::AchievementView* theirs = m_manager->GetOwnerAchievementList()->GetAt(0);
    EXPECT_STREQ(theirs->GetGroupName(), "combat");
    // Another owner's count lives in the view, 9 here, while the current user's own slayer stays
    // at 2. Mixing them would credit one player with another's awards.
    EXPECT_EQ(theirs->GetAwardCount(), 9);
    EXPECT_EQ(theirs->GetAwardDate()->GetYear(), 2006);
    Vosk::AchievementView* mine = m_manager->GetAchievement("slayer");
    EXPECT_EQ(mine->GetAwardCount(), 2);
    EXPECT_EQ(mine->GetAwardDate()->GetYear(), 2010);
    char icon[8];
    EXPECT_TRUE(mine->GetAttribute("icon", icon, sizeof icon));
    EXPECT_STREQ(icon, "sword");
    EXPECT_FALSE(mine->GetAttribute("none", icon, sizeof icon));
    // A missing attribute empties the buffer, so the "sword" from the call before cannot be taken
    // for an answer.
    EXPECT_STREQ(icon, "");
}

TEST_F(AchievementManagerTest, AViewDestroyedWithItsRequestInFlightIsNeverCalledBack)
{
    Synchronise();
    const Vosk::AchievementOwner me = m_manager->CurrentUser();
    auto view = std::make_unique<Vosk::AchievementView>(m_manager.get(), "combat", "slayer", me);
    view->Award();
    auto refused = std::make_unique<Vosk::AchievementView>(m_manager.get(), "support", "healer", me);
    // Makes the award below a local refusal, which sends nothing and waits for the next pump. The
    // test thus covers both kinds of pending callback: one from the service and one from the
    // manager's own queue.
    m_manager->FindAchievement("support", "healer")->awardCount = 1;
    refused->Award();
    view.reset();
    refused.reset();
    // The last request sent is still slayer's, so this reply arrives for a view that no longer
    // exists. The pumps then run the deferred work as well, and neither may reach the listener.
    Answer("");
    Pump();
    EXPECT_TRUE(m_recorder.calls.empty());
}
