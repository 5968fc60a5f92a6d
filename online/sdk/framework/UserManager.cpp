/*
 * Keeps user records cached by the relations held on them and turns account look-ups into such
 * records. Relation changes and persona login go through GetOrCreate and Remove, which keep the
 * record list, the relation sets and the current-user pointer in step. A look-up builds a Txn,
 * Send files the caller's request under a number in m_pending, and OnLookupReply uses that number
 * to find it, caches the users of the reply and calls the caller's function. Pointers handed out
 * stay owned by the manager and end with the record.
 */
#include "online/sdk/framework/UserManager.h"

#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitBase.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// Serials tell users apart across every manager of the process, also after a user left a cache.
std::atomic<uint32_t> g_cachedUserSerial{0};
}

namespace Vosk
{
CachedUser::CachedUser() : m_serial(++g_cachedUserSerial)
{
}

bool CachedUser::GetXboxUserIdIfValid(uint64_t* out) const
{
    if (m_xboxValid && out)
        *out = m_xboxUserId;
    return m_xboxValid != 0;
}

// The caller must give room for 36 bytes, the size of m_identity; nothing is written while the
// identity is not valid.
bool CachedUser::GetIdentityIfValid(uint8_t* out) const
{
    if (m_identityValid && out)
        std::memcpy(out, m_identity, sizeof m_identity);
    return m_identityValid != 0;
}

// Name and id are filled independently. A user first cached as "abc" with id 0 gets its id when a
// later call brings "abc" and 7; a call with 8 after that changes nothing.
void CachedUser::SetNameAndId(const char* name, int64_t userId)
{
    if (!m_name[0] && name)
        KitCopy(m_name, name, sizeof m_name);
    if (m_userId == 0)
        m_userId = userId;
}

void CachedUser::SetMasterUserId(int64_t masterUserId)
{
    if (m_masterUserId == 0)
        m_masterUserId = masterUserId;
}

UserManager::UserManager(ServiceHubImpl* hub) : m_hub(hub)
{
}

UserManager::UserManager(ServiceHubImpl* hub, TransactorImpl* transactor) : m_hub(hub), m_transactor(transactor)
{
}

// Unless a transactor was given, Transactor asks the hub, so a hub passed in must still be alive
// here.
UserManager::~UserManager()
{
    // A reply after the manager is gone must find no callback of it.
    if (TransactorImpl* transactor = Transactor())
        transactor->CancelOwner(this);
}

CachedUser* UserManager::AddRelation(const Relation* relation, int64_t userId, const char* userName)
{
    // Kinds below 65536 are refused, so a caller cannot mark a user as current user or look-up
    // result.
    if (!relation || relation->kind < RelationFirstCallerKind)
        return nullptr;
    return GetOrCreate(relation, userId, userName);
}

void UserManager::RemoveRelation(const Relation* relation, CachedUser* user)
{
    if (relation && relation->kind >= RelationFirstCallerKind)
        Remove(*relation, user);
}

bool UserManager::HasRelation(const Relation* relation, const CachedUser* user) const
{
    return relation && user && user->Relations().count(*relation) != 0;
}

CachedUser* UserManager::FindById(int64_t userId) const
{
    // Id 0 stands for an id not known yet, which several records may share, so it must not match.
    if (userId <= 0)
        return nullptr;
    for (const auto& user : m_users)
        if (user->GetUserId() == userId)
            return user.get();
    return nullptr;
}

CachedUser* UserManager::FindByName(const char* userName) const
{
    if (!userName || !*userName)
        return nullptr;
    for (const auto& user : m_users)
        if (std::strcmp(user->GetName(), userName) == 0)
            return user.get();
    return nullptr;
}

CachedUser* UserManager::FindByXboxUserId(const uint64_t* xboxUserId) const
{
    if (!xboxUserId || *xboxUserId == 0)
        return nullptr;
    for (const auto& user : m_users)
    {
        uint64_t id = 0;
        if (user->GetXboxUserIdIfValid(&id) && id == *xboxUserId)
            return user.get();
    }
    return nullptr;
}

CachedUser* UserManager::FindBySerial(uint32_t serial) const
{
    for (const auto& user : m_users)
        if (user->GetSerial() == serial)
            return user.get();
    return nullptr;
}

// Takes the first record in list order that fits by id or by name, so a user first known by name
// and later by id stays one record. With id 0 and a null name nothing can match, and a new record
// is made.
CachedUser* UserManager::GetOrCreate(const Relation* relation, int64_t userId, const char* userName)
{
    if (!relation || userId < 0)
        return nullptr;
    CachedUser* found = nullptr;
    for (const auto& user : m_users)
    {
        if ((userId != 0 && user->GetUserId() == userId) ||
            (userName && std::strcmp(user->GetName(), userName) == 0))
        {
            found = user.get();
            break;
        }
    }
    if (!found)
    {
        // The list holds owning pointers, so a record keeps its address while others come and go,
        // until Remove erases it.
        m_users.push_back(std::make_unique<CachedUser>());
        found = m_users.back().get();
    }
    found->SetNameAndId(userName, userId);
    found->Relations().insert(*relation);
    if (relation->kind == RelationCurrentUser)
        m_current = found;
    return found;
}

void UserManager::Remove(const Relation& relation, CachedUser* user)
{
    for (auto it = m_users.begin(); it != m_users.end(); ++it)
    {
        // The pointer is only compared until it is found in the list, so one that is null or not
        // cached here has no effect.
        if (it->get() != user)
            continue;
        user->Relations().erase(relation);
        if (user->Relations().empty())
        {
            // The current user can lose its last relation only if a caller removed the framework's
            // own; it must not be left pointing at a freed record.
            if (m_current == user)
                m_current = nullptr;
            m_users.erase(it);
        }
        return;
    }
}

void UserManager::SetAccount(const char* accountName, int64_t userId)
{
    KitCopy(m_accountName, accountName ? accountName : "", sizeof m_accountName);
    m_accountUserId = userId;
}

CachedUser* UserManager::SetCurrentUser(int64_t userId, const char* personaName)
{
    const Relation current{0, RelationCurrentUser};
    return GetOrCreate(&current, userId, personaName);
}

void UserManager::ReleaseLookupResults(CachedUser* const* users, int32_t count)
{
    if (!users)
        return;
    // Subject and kind must equal those OnLookupReply adds, or nothing would be dropped.
    const Relation lookup{0, RelationLookupResult};
    for (int32_t i = 0; i < count; ++i)
        if (users[i])
            Remove(lookup, users[i]);
}

void UserManager::GetUsersWithRelation(const Relation& relation, std::set<CachedUser*>& out) const
{
    for (const auto& user : m_users)
        if (user->Relations().count(relation))
            out.insert(user.get());
}

// Chosen anew on each call: the given transactor, then the account service's, then the login one
// when the hub returns no account service. Null when there is neither a given transactor nor a
// hub.
TransactorImpl* UserManager::Transactor() const
{
    if (m_transactor)
        return m_transactor;
    if (!m_hub)
        return nullptr;
    if (auto* account = static_cast<Service*>(m_hub->GetService(ServiceHubImpl::AccountService)))
        return account->GetTransactor();
    return m_hub->GetLoginTransactor();
}

bool UserManager::Send(Txn& record, const LookupRequest& request)
{
    TransactorImpl* transactor = Transactor();
    if (!transactor || record.HasError())
        return false;
    Pending pending;
    pending.request = request;
    pending.number = ++m_nextLookup;
    m_pending.push_back(pending);
    Functor callback = Functor::Member(this, &UserManager::OnLookupReply);
    // The look-up's own number, not the transaction id, finds the entry: a request refused before
    // it leaves is completed through the error queue with no id.
    void* value = reinterpret_cast<void*>(static_cast<uintptr_t>(pending.number));
    // A negative result means the request was not taken: its entry is removed again, and the
    // caller learns of it from the false result alone.
    if (transactor->NonblockCallback(record, callback, value, LookupTimeout) < 0)
    {
        m_pending.pop_back();
        return false;
    }
    return true;
}

bool UserManager::LookupByIdsInNamespaces(const int64_t* userIds, int32_t count, const char* const* namespaces,
                                          const LookupRequest& request)
{
    // A negative count must stop here: cast to size_t, -1 would ask for a vector of the largest
    // possible size.
    if (!userIds || count < 0)
        return false;
    std::vector<NamespacedUserId> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = {namespaces ? namespaces[i] : "", userIds[i]};
    Txn record;
    AccountService::BuildLookupUsersInNamespaces(record, entries.data(), count, nullptr, 0);
    return Send(record, request);
}

bool UserManager::LookupByIds(const int64_t* userIds, int32_t count, const LookupRequest& request)
{
    Txn record;
    AccountService::BuildLookupUsers(record, userIds, count, nullptr, 0, nullptr, 0);
    return Send(record, request);
}

bool UserManager::LookupByNamesInNamespaces(const char* const* userNames, int32_t count, const char* const* namespaces,
                                            const LookupRequest& request)
{
    if (!userNames || count < 0)
        return false;
    std::vector<NamespacedUserName> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = {namespaces ? namespaces[i] : "", userNames[i]};
    Txn record;
    AccountService::BuildLookupUsersInNamespaces(record, nullptr, 0, entries.data(), count);
    return Send(record, request);
}

bool UserManager::LookupByNames(const char* const* userNames, int32_t count, const LookupRequest& request)
{
    Txn record;
    AccountService::BuildLookupUsers(record, nullptr, 0, userNames, count, nullptr, 0);
    return Send(record, request);
}

bool UserManager::LookupByXboxUserIds(const int64_t* xboxUserIds, int32_t count, const LookupRequest& request)
{
    Txn record;
    AccountService::BuildLookupUsers(record, nullptr, 0, nullptr, 0, xboxUserIds, count);
    return Send(record, request);
}

void UserManager::OnLookupReply(Txn& reply, void* value, int32_t)
{
    const uint32_t number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    auto pending = m_pending.begin();
    while (pending != m_pending.end() && pending->number != number)
        ++pending;
    if (pending == m_pending.end())
        return;
    // Copied and erased first, since the caller's function may start another look-up and change
    // m_pending while it runs.
    const LookupRequest request = pending->request;
    m_pending.erase(pending);

    std::vector<CachedUser*> results;
    if (reply.error == 0)
    {
        UserListReader users(reply);
        const Relation lookup{0, RelationLookupResult};
        UserRecord record;
        for (int32_t i = 0; users.Entry(i, &record); ++i)
        {
            // An entry naming no one would match any unnamed user; the server's count is not
            // trusted past the entries its body holds.
            if (record.userId == 0 && !record.userName[0])
                break;
            // A user already cached under this id is returned without a new relation and stays
            // only through those it has. Id 0 finds nothing here, so an entry with just a name is
            // matched by name in GetOrCreate.
            CachedUser* user = FindById(record.userId);
            if (!user)
            {
                user = GetOrCreate(&lookup, record.userId, record.userName);
                if (user)
                    user->SetMasterUserId(record.masterUserId);
            }
            // GetOrCreate gives null for a negative id; such an entry is left out, so the result
            // can be shorter than the reply.
            if (user)
                results.push_back(user);
        }
    }
    // After an error the function is still called, with the code and a count of 0. The array ends
    // with this method, so the caller must copy the pointers it wants to keep.
    const int32_t count = static_cast<int32_t>(results.size());
    if (request.withRequest)
        request.withRequest(request, reply.error, results.data(), count);
    else if (request.plain)
        request.plain(reply.error, results.data(), count);
}
}
