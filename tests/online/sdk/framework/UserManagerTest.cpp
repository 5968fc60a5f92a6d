// The user manager's cache: relations that create and keep users, the framework's own kinds
// refused to callers, the finders, the current user and the account; look-ups over a transactor
// on a fake transport: the request that leaves, cached and new users in the results, the look-up
// relation released, an error reply completing with no users, and a late reply calling nothing.
#include "online/sdk/framework/UserManager.h"

#include "online/sdk/framework/Service.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
void* UserManagerTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void UserManagerTestRelease(void* block, int32_t)
{
    std::free(block);
}

struct UserManagerPacket
{
    uint32_t tag = 0;
    uint32_t word = 0;
    std::string body;
};

class UserManagerTransport final : public Vosk::PacketTransport
{
public:
    int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) override
    {
        const char* text = static_cast<const char*>(body);
        sent.push_back({tag, word, std::string(text, length > 0 ? static_cast<size_t>(length - 1) : 0)});
        return 0;
    }
    int32_t Update(uint32_t) override
    {
        while (!inbound.empty() && events)
        {
            UserManagerPacket packet = inbound.front();
            inbound.pop_front();
            events->OnPacket(packet.tag, packet.word, packet.body.c_str(), static_cast<int32_t>(packet.body.size()));
        }
        return 0;
    }
    Vosk::ConnectionEvents* events = nullptr;
    std::vector<UserManagerPacket> sent;
    std::deque<UserManagerPacket> inbound;
};

struct Completion
{
    int calls = 0;
    int32_t code = -99;
    std::vector<Vosk::CachedUser*> users;
};
Completion g_completion;

void UserManagerTestDone(int32_t code, Vosk::CachedUser* const* users, int32_t count)
{
    ++g_completion.calls;
    g_completion.code = code;
    g_completion.users.assign(users, users + count);
}

class UserManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_completion = {};
        AllocatorImpl::Init(&UserManagerTestAllocate, &UserManagerTestRelease);
        TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        m_transactor = std::make_unique<Vosk::TransactorImpl>(nullptr, &m_transport, Vosk::TxnProtocol::Login());
        m_transport.events = m_transactor.get();
        m_transactor->Broadcaster().SetState(4, nullptr);
        m_users = std::make_unique<Vosk::UserManager>(nullptr, m_transactor.get());
    }
    void TearDown() override
    {
        m_users.reset();
        m_transactor.reset();
        TitleParameters::Destroy();
        Vosk::ReleaseAllocator();
    }
    // The reply to the last request that left.
    void Answer(const std::string& body)
    {
        ASSERT_FALSE(m_transport.sent.empty());
        const uint32_t tid = m_transport.sent.back().word & 0x00FFFFFFu;
        m_transport.inbound.push_back({Vosk::ServiceTag("acct"), 0x80000000u | tid, body});
        m_transactor->Idle(Vosk::Platform::GetTickCount());
    }

    UserManagerTransport m_transport;
    std::unique_ptr<Vosk::TransactorImpl> m_transactor;
    std::unique_ptr<Vosk::UserManager> m_users;
};
}

TEST_F(UserManagerTest, RelationsKeepUsersCachedUntilTheLastIsRemoved)
{
    Vosk::UserManager& users = *m_users;
    const Vosk::Relation friendOf{42, 70000};
    const Vosk::Relation blocked{42, 70001};
    const Vosk::Relation framework{0, Vosk::RelationLookupResult};

    EXPECT_EQ(users.AddRelation(&framework, 5, "kethra"), nullptr);
    EXPECT_EQ(users.AddRelation(nullptr, 5, "kethra"), nullptr);
    EXPECT_EQ(users.AddRelation(&friendOf, -1, "kethra"), nullptr);

    Vosk::CachedUser* user = users.AddRelation(&friendOf, 5, "kethra");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(users.AddRelation(&blocked, 0, "kethra"), user);
    EXPECT_EQ(users.FindById(5), user);
    EXPECT_EQ(users.FindByName("kethra"), user);
    EXPECT_EQ(users.FindBySerial(user->GetSerial()), user);
    EXPECT_EQ(users.FindById(0), nullptr);
    EXPECT_EQ(users.FindByName(""), nullptr);
    const uint64_t xuid = 0;
    EXPECT_EQ(users.FindByXboxUserId(&xuid), nullptr);
    EXPECT_EQ(users.FindByXboxUserId(nullptr), nullptr);
    EXPECT_TRUE(users.HasRelation(&blocked, user));

    std::set<Vosk::CachedUser*> with;
    users.GetUsersWithRelation(blocked, with);
    EXPECT_EQ(with, std::set<Vosk::CachedUser*>{user});

    // Callers cannot take away the framework's own kinds.
    users.RemoveRelation(&framework, user);
    users.RemoveRelation(&friendOf, user);
    EXPECT_EQ(users.FindById(5), user);
    users.RemoveRelation(&blocked, user);
    EXPECT_EQ(users.FindById(5), nullptr);
    EXPECT_EQ(users.CachedCount(), 0);

    Vosk::CachedUser* other = users.AddRelation(&friendOf, 6, "hra");
    ASSERT_NE(other, nullptr);
    EXPECT_GT(other->GetSerial(), 0u);
    EXPECT_EQ(other->GetFlag(), 0);
    uint64_t unset = 7;
    EXPECT_FALSE(other->GetXboxUserIdIfValid(&unset));
    EXPECT_EQ(unset, 7u);
}

TEST_F(UserManagerTest, AccountAndCurrentUser)
{
    Vosk::UserManager& users = *m_users;
    users.SetAccount("kethra", 99);
    EXPECT_STREQ(users.GetAccountName(), "kethra");
    EXPECT_EQ(users.GetAccountUserId(), 99);
    EXPECT_EQ(users.GetCurrentUser(), nullptr);
    Vosk::CachedUser* persona = users.SetCurrentUser(100, "Ket");
    ASSERT_NE(persona, nullptr);
    EXPECT_EQ(users.GetCurrentUser(), persona);
    // Identity parts are set once only.
    persona->SetNameAndId("Other", 7);
    EXPECT_STREQ(persona->GetName(), "Ket");
    EXPECT_EQ(persona->GetUserId(), 100);
}

TEST_F(UserManagerTest, LookUpsBringInNewUsersAndKeepCachedOnes)
{
    Vosk::UserManager& users = *m_users;
    const Vosk::Relation friendOf{1, 70000};
    Vosk::CachedUser* known = users.AddRelation(&friendOf, 5, "kethra");
    const int64_t ids[] = {5, 6};
    Vosk::LookupRequest request;
    request.plain = &UserManagerTestDone;
    ASSERT_TRUE(users.LookupByIds(ids, 2, request));
    ASSERT_EQ(m_transport.sent.size(), 1u);
    EXPECT_NE(m_transport.sent[0].body.find("TXN=CvLookupUserInfo\n"), std::string::npos);
    EXPECT_NE(m_transport.sent[0].body.find("userInfo.1.userId=6\n"), std::string::npos);
    EXPECT_EQ(users.PendingLookups(), 1);

    Answer("TXN=CvLookupUserInfo\nuserInfo.[]=2\nuserInfo.0.userId=5\nuserInfo.0.userName=kethra\n"
           "userInfo.1.userId=6\nuserInfo.1.userName=hra\nuserInfo.1.masterUserId=60\n");
    ASSERT_EQ(g_completion.calls, 1);
    EXPECT_EQ(g_completion.code, 0);
    ASSERT_EQ(g_completion.users.size(), 2u);
    EXPECT_EQ(g_completion.users[0], known);
    const Vosk::Relation lookup{0, Vosk::RelationLookupResult};
    EXPECT_FALSE(users.HasRelation(&lookup, known));
    Vosk::CachedUser* found = g_completion.users[1];
    EXPECT_STREQ(found->GetName(), "hra");
    EXPECT_EQ(found->GetMasterUserId(), 60);
    EXPECT_TRUE(users.HasRelation(&lookup, found));
    EXPECT_EQ(users.PendingLookups(), 0);

    users.ReleaseLookupResults(g_completion.users.data(), 2);
    EXPECT_EQ(users.FindById(6), nullptr);
    EXPECT_EQ(users.FindById(5), known);
}

TEST_F(UserManagerTest, FailedAndRefusedLookUps)
{
    Vosk::UserManager& users = *m_users;
    const char* const names[] = {"kethra"};
    Vosk::LookupRequest request;
    request.plain = &UserManagerTestDone;
    ASSERT_TRUE(users.LookupByNames(names, 1, request));
    EXPECT_NE(m_transport.sent.back().body.find("userInfo.0.userName=kethra\n"), std::string::npos);
    Answer("TXN=CvLookupUserInfo\nerrorCode=101\nuserInfo.[]=1\nuserInfo.0.userId=5\n");
    ASSERT_EQ(g_completion.calls, 1);
    EXPECT_NE(g_completion.code, 0);
    EXPECT_TRUE(g_completion.users.empty());
    EXPECT_EQ(users.CachedCount(), 0);

    // A count the body does not hold brings in no phantom users.
    const int64_t xuids[] = {77};
    ASSERT_TRUE(users.LookupByXboxUserIds(xuids, 1, request));
    EXPECT_NE(m_transport.sent.back().body.find("userInfo.0.xuid=77\n"), std::string::npos);
    Answer("TXN=CvLookupUserInfo\nuserInfo.[]=100000000\n");
    EXPECT_EQ(g_completion.calls, 2);
    EXPECT_EQ(g_completion.code, 0);
    EXPECT_TRUE(g_completion.users.empty());
    EXPECT_EQ(users.CachedCount(), 0);

    // Nothing pending: a repeated reply calls nothing.
    Answer("TXN=CvLookupUserInfo\nuserInfo.[]=0\n");
    EXPECT_EQ(g_completion.calls, 2);

    // A mixed look-up never leaves.
    const size_t before = m_transport.sent.size();
    EXPECT_FALSE(users.LookupByIdsInNamespaces(nullptr, 0, nullptr, request));
    EXPECT_EQ(m_transport.sent.size(), before);
}
