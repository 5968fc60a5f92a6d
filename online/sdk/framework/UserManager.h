#pragma once
// The framework's cache of users for one connection: the logged-in account, the current user (the
// persona that logged in) and every user some part of the framework holds a relation to. A user
// stays cached exactly as long as it has a relation. Look-ups at the account service bring users
// in with the look-up relation and complete through the caller's request record. Used on the
// framework's idle thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <set>

class ServiceHubImpl;

namespace Vosk
{
class Txn;
class TransactorImpl;

struct Relation
{
    int64_t subject = 0;
    int64_t kind = 0;

    bool operator<(const Relation& other) const
    {
        return kind != other.kind ? kind < other.kind : subject < other.subject;
    }
    bool operator==(const Relation& other) const { return kind == other.kind && subject == other.subject; }
};

// Kinds below the first caller kind are the framework's own.
constexpr int64_t RelationCurrentUser = 0;
constexpr int64_t RelationLookupResult = 7;
constexpr int64_t RelationFirstCallerKind = 65536;

class CachedUser
{
public:
    CachedUser();
    virtual ~CachedUser() = default;
    CachedUser(const CachedUser&) = delete;
    CachedUser& operator=(const CachedUser&) = delete;

    const char* GetName() const { return m_name; }
    int64_t GetUserId() const { return m_userId; }
    uint32_t GetSerial() const { return m_serial; }
    uint8_t GetFlag() const { return m_flag; }
    uint64_t GetXboxUserId() const { return m_xboxUserId; }
    bool GetXboxUserIdIfValid(uint64_t* out) const;
    bool GetIdentityIfValid(uint8_t* out) const;
    int64_t GetMasterUserId() const { return m_masterUserId; }

    // Each part only while it is still empty or 0: a cached user's identity never changes.
    void SetNameAndId(const char* name, int64_t userId);
    void SetMasterUserId(int64_t masterUserId);

    std::set<Relation>& Relations() { return m_relations; }
    const std::set<Relation>& Relations() const { return m_relations; }

private:
    char m_name[129] = {};
    int64_t m_userId = 0;
    int64_t m_masterUserId = 0;
    uint32_t m_serial = 0;
    uint8_t m_flag = 0;
    uint64_t m_xboxUserId = 0;
    uint8_t m_xboxValid = 0;
    uint8_t m_identity[36] = {};
    uint8_t m_identityValid = 0;
    std::set<Relation> m_relations;
};

// The caller's completion of a look-up; the first non-null function is called.
struct LookupRequest
{
    void (*withRequest)(const LookupRequest& request, int32_t code, CachedUser* const* users, int32_t count) = nullptr;
    void (*plain)(int32_t code, CachedUser* const* users, int32_t count) = nullptr;
    void* data = nullptr;
};

class UserManager
{
public:
    static constexpr uint32_t LookupTimeout = 10000;

    explicit UserManager(ServiceHubImpl* hub);
    // Look-ups through the given transactor rather than the account service's.
    UserManager(ServiceHubImpl* hub, TransactorImpl* transactor);
    ~UserManager();
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    // Null for the framework's own kinds; otherwise the user, cached on first use.
    CachedUser* AddRelation(const Relation* relation, int64_t userId, const char* userName);
    // Callers remove only their own kinds; the user leaves the cache with its last relation.
    void RemoveRelation(const Relation* relation, CachedUser* user);
    bool HasRelation(const Relation* relation, const CachedUser* user) const;

    CachedUser* FindById(int64_t userId) const;
    CachedUser* FindByName(const char* userName) const;
    CachedUser* FindByXboxUserId(const uint64_t* xboxUserId) const;
    CachedUser* FindBySerial(uint32_t serial) const;
    CachedUser* GetCurrentUser() const { return m_current; }
    const char* GetAccountName() const { return m_accountName; }
    int64_t GetAccountUserId() const { return m_accountUserId; }

    // Each sends one "CvLookupUserInfo"; false when it could not be sent (the request record is
    // then not called).
    bool LookupByIdsInNamespaces(const int64_t* userIds, int32_t count, const char* const* namespaces,
                                 const LookupRequest& request);
    bool LookupByIds(const int64_t* userIds, int32_t count, const LookupRequest& request);
    bool LookupByNamesInNamespaces(const char* const* userNames, int32_t count, const char* const* namespaces,
                                   const LookupRequest& request);
    bool LookupByNames(const char* const* userNames, int32_t count, const LookupRequest& request);
    bool LookupByXboxUserIds(const int64_t* xboxUserIds, int32_t count, const LookupRequest& request);
    // Drops the look-up relation from each user (which may leave the cache with it).
    void ReleaseLookupResults(CachedUser* const* users, int32_t count);
    void GetUsersWithRelation(const Relation& relation, std::set<CachedUser*>& out) const;

    // At account login and at persona login.
    void SetAccount(const char* accountName, int64_t userId);
    CachedUser* SetCurrentUser(int64_t userId, const char* personaName);

    int32_t CachedCount() const { return static_cast<int32_t>(m_users.size()); }
    int32_t PendingLookups() const { return static_cast<int32_t>(m_pending.size()); }

private:
    struct Pending
    {
        LookupRequest request;
        uint32_t number = 0;
    };
    CachedUser* GetOrCreate(const Relation* relation, int64_t userId, const char* userName);
    void Remove(const Relation& relation, CachedUser* user);
    TransactorImpl* Transactor() const;
    bool Send(Txn& record, const LookupRequest& request);
    void OnLookupReply(Txn& reply, void* value, int32_t length);

    ServiceHubImpl* m_hub;
    TransactorImpl* m_transactor = nullptr;
    char m_accountName[129] = {};
    int64_t m_accountUserId = 0;
    CachedUser* m_current = nullptr;
    std::list<std::unique_ptr<CachedUser>> m_users;
    std::list<Pending> m_pending;
    uint32_t m_nextLookup = 0;
};
}
