#pragma once
// AchievementManager: the framework's per-user keeper of achievements. Its catalogue merges the
// title's own definitions, the service's definitions and the player's awards; it synchronises the
// awards at every login, awards and revokes online and offline, keeps the offline awards as a
// checksummed text the game stores in its profile, takes the service's status notices, and hands
// the game views (AchievementViews.h) through which single achievements and groups are read and
// changed. Every result reaches the Vosk::AchievementManagerListener objects as a mapped code.
// Everything runs on the framework's idle thread.

#include "online/sdk/framework/AchievementService.h"
#include "online/sdk/framework/AchievementViews.h"
#include "online/sdk/framework/ConnectionClient.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TitleParameters;

namespace Vosk
{
class TransactorImpl;
class Txn;

// Codes the manager and its views give.
constexpr int32_t AchievementErrorNetwork = -702;
constexpr int32_t AchievementErrorServer = -701;
constexpr int32_t AchievementErrorChecksum = -703;
constexpr int32_t AchievementErrorOffline = -707;
constexpr int32_t AchievementErrorNotAwardable = -710;
constexpr int32_t AchievementErrorRevokeRefused = -711;
constexpr int32_t AchievementErrorAlreadyAwarded = -712;
constexpr int32_t AchievementErrorFirstTier = -713;
constexpr int32_t AchievementErrorNoNextTier = -714;
constexpr int32_t AchievementErrorNoTierAchievement = -715;
constexpr int32_t AchievementErrorVersion = -716;
constexpr int32_t AchievementErrorNothingToRevoke = -717;
constexpr int32_t AchievementErrorBadDefinition = -720;
constexpr int32_t AchievementErrorSynchronised = -105;

// A server code as the listeners see it.
int32_t MapAchievementError(int32_t code);
// The offline text's checksum over `length` bytes (an odd last byte is left out).
int64_t OfflineAwardsChecksum(const char* text, int32_t length);

struct AchievementRecord
{
    AchievementAttributes attributes; // sorted by key
    char groupName[32] = {};
    char name[32] = {};
    int32_t xboxId = -1;
    int32_t tierPosition = -1;
    int32_t awardCount = 0;
    VoskDateTime awardDate;
    bool local = false;
    // The attribute's value, null without it.
    const std::string* Attribute(const char* key) const;
};

struct AchievementGroupRecord
{
    AchievementAttributes attributes;
    char name[32] = {};
    int32_t kind = 0; // 1 tiered
    std::vector<AchievementRecord> achievements; // sorted by name
    const std::string* Attribute(const char* key) const;
};

struct AchievementSourceRecord
{
    char name[32] = {};
    int32_t values[2] = {};
};

class AchievementManagerListener
{
public:
    virtual ~AchievementManagerListener() = default;
    virtual void OnTierAdvanced(TieredGroupView* /*view*/, int32_t /*code*/) {}
    virtual void OnTierSteppedBack(TieredGroupView* /*view*/, int32_t /*code*/) {}
    virtual void OnTieredGroupHistories(TieredGroupView* /*view*/, int32_t /*code*/) {}
    virtual void OnAchievementHistories(AchievementView* /*view*/, int32_t /*code*/) {}
    virtual void OnAchievementAwarded(AchievementView* /*view*/, int32_t /*code*/) {}
    virtual void OnAchievementUnawarded(AchievementView* /*view*/, int32_t /*code*/) {}
    virtual void OnGroupHistories(GroupView* /*view*/, int32_t /*code*/) {}
    virtual void OnOwnerAchievements(int32_t /*code*/) {}
    virtual void OnOwnerTieredGroups(int32_t /*code*/) {}
    virtual void OnAchievementsGranted(AchievementViewList* /*views*/, int32_t /*code*/,
                                       const AchievementResults& /*results*/) {}
    virtual void OnAchievementsRevoked(AchievementViewList* /*views*/, int32_t /*code*/,
                                       const AchievementResults& /*results*/) {}
    virtual void OnTiersAdvanced(TieredGroupViewList* /*views*/, int32_t /*code*/,
                                 const AchievementResults& /*results*/) {}
    virtual void OnTiersSteppedBack(TieredGroupViewList* /*views*/, int32_t /*code*/,
                                    const AchievementResults& /*results*/) {}
};

class AchievementManager final : public ConnectionClient, public IdleListener
{
public:
    static constexpr uint32_t RequestTimeout = 10000;
    static constexpr int32_t StateInitialised = 2;
    static constexpr int32_t StateSynchronised = 3;
    static constexpr int32_t StateFailed = 5;
    static constexpr int32_t OfflineHeaderSize = 128;
    static constexpr int32_t OfflineEntrySize = 96;
    static constexpr int32_t OfflineVersion = 3;

    // Joins the hub's idle list and the connection manager's clients. Requests go through
    // `transactor` when given, else the login connection's.
    explicit AchievementManager(ServiceHubImpl* hub, TransactorImpl* transactor = nullptr);
    ~AchievementManager() override;
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    bool AddListener(AchievementManagerListener* listener) { return m_listeners.Add(listener); }
    void RemoveListener(AchievementManagerListener* listener) { m_listeners.Remove(listener); }
    int32_t GetLastServerError() const { return m_lastServerError; }
    void ResetAwards();
    int32_t LoadOfflineAwards(const char* text, int32_t length);
    // False (nothing written) without a buffer or when the text does not fit; the size the text
    // needs at most is GetOfflineAwardsSize.
    bool SaveOfflineAwards(char* buffer, int32_t size) const;
    int32_t GetOfflineAwardsSize() const;
    int32_t GetMaxOfflineAwardsSize() const;

    GroupViewList* GetGroups();
    GroupView* GetGroup(const char* name);
    AchievementView* GetAchievement(const char* name);
    TieredGroupViewList* GetTieredGroups();
    TieredGroupView* GetTieredGroup(const char* name);
    void FetchOwnerAchievementsByGroup(const AchievementOwner* owners, int32_t ownerCount, const char* const* groups,
                                       int32_t groupCount);
    void FetchOwnerAchievements(const AchievementOwner* owners, int32_t ownerCount, const char* const* names,
                                int32_t nameCount);
    AchievementViewList* GetOwnerAchievementList() { return &m_ownerAchievements; }
    void ClearOwnerAchievements() { m_ownerAchievements.Clear(); }
    void FetchOwnerTieredGroups(const AchievementOwner* owners, int32_t ownerCount, const char* const* groups,
                                int32_t groupCount);
    TieredGroupViewList* GetOwnerTieredGroupList() { return &m_ownerTieredGroups; }
    void ClearOwnerTieredGroups() { m_ownerTieredGroups.Clear(); }
    // Null owner: the current user.
    void GrantAchievements(const AchievementOwner* owner, const char* const* names, int32_t count);
    void RevokeAchievements(const AchievementOwner* owner, const char* const* names, int32_t count);
    void EvaluateAchievements(const AchievementOwner* owner, const char* const* names, int32_t count);
    void EvaluateAchievementsByGroup(const AchievementOwner* owner, const char* const* groups, int32_t count);
    const AchievementSourceRecord& GetSource() const { return m_source; }

    void Initialise() override;
    void OnLogin() override;
    void OnDisconnected() override;
    int32_t GetLoginState() const override { return m_state; }
    int32_t GetLoginError() const override { return m_synchError; }
    int32_t GetServicesState() const override { return 0; }
    int32_t GetServicesError() const override { return 0; }
    // Hands out the results that views could not give inside their calls.
    void Idle(uint32_t tick) override;

    // For the views and the tests.
    bool IsOnline() const;
    AchievementOwner CurrentUser() const;
    bool IsCurrentUser(const AchievementOwner& owner) const;
    TransactorImpl* Transactor() const;
    const std::vector<AchievementGroupRecord>& Catalogue() const { return m_groups; }
    AchievementGroupRecord* FindGroup(const char* name);
    AchievementRecord* FindAchievement(const char* group, const char* name);
    // The first group that holds the name.
    AchievementRecord* FindAchievementAnyGroup(const char* name);
    const std::vector<std::string>& DisplayNames() const { return m_displayNames; }
    const std::vector<VoskDateTime>& SynchDates() const { return m_synchDates; }
    void SetLastServerError(int32_t code) { m_lastServerError = code; }
    // The raw code kept, the mapped one returned.
    int32_t TakeServerError(int32_t code);
    void RecordEvent(const char (&group)[5]);
    // A result given on the next idle pass; dropped when the view goes first.
    void Defer(AchievementViewBase* view, int32_t kind, int32_t code);
    void DropDeferred(const AchievementViewBase* view);
    template <class Call>
    void Tell(Call call)
    {
        m_listeners.Dispatch<AchievementManagerListener>(call);
    }

private:
    struct PendingList;
    struct DeferredResult
    {
        AchievementViewBase* view = nullptr;
        int32_t kind = 0;
        int32_t code = 0;
    };
    void InsertDefinition(const char* group, const char* name, const AchievementRecord& values);
    std::vector<std::string> GroupNames() const;
    bool Send(Txn& record, void (AchievementManager::*reply)(Txn&, void*, int32_t), void* value);
    void FailSynch(int32_t code);
    void RequestGroupDefinitions();
    void OnSynchReply(Txn& reply, void*, int32_t);
    void OnGroupDefinitions(Txn& reply, void*, int32_t);
    void OnDefinitions(Txn& reply, void*, int32_t);
    void OnOwnerAwards(Txn& reply, void*, int32_t);
    void OnStatusChange(Txn& reply, void*, int32_t);
    void OnGrantReply(Txn& reply, void* value, int32_t);
    void OnRevokeReply(Txn& reply, void* value, int32_t);
    void OnOwnerAchievementsReply(Txn& reply, void* value, int32_t);
    void OnOwnerTieredGroupsReply(Txn& reply, void*, int32_t);
    std::unique_ptr<PendingList> TakePending(void* value);
    std::unique_ptr<AchievementViewList> BuildViews(const AchievementOwner* owner, const char* const* names,
                                                    int32_t count);
    void ReadAwardsIntoViews(const Txn& reply, AchievementViewList& views, bool countForCurrentUser);
    void ClearViews();

    ServiceHubImpl* m_hub;
    TransactorImpl* m_transactor;
    ConnectionPointerList m_listeners;
    std::vector<AchievementGroupRecord> m_groups; // sorted by name
    // Each name's first holder, as (group, record) positions in m_groups: made again at the first
    // look-up by name after the catalogue changed.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>, NameHash, std::equal_to<>> m_firstByName;
    bool m_firstByNameStale = true;
    AchievementViewList m_achievementViews;
    GroupViewList m_groupViews;
    TieredGroupViewList m_tieredViews;
    AchievementViewList m_ownerAchievements;
    TieredGroupViewList m_ownerTieredGroups;
    std::vector<std::string> m_displayNames;
    std::vector<VoskDateTime> m_synchDates;
    std::vector<std::unique_ptr<PendingList>> m_pending;
    std::vector<DeferredResult> m_deferred;
    std::vector<DeferredResult>* m_delivering = nullptr;
    AchievementSourceRecord m_source;
    int32_t m_state = 0;
    int32_t m_synchError = 0;
    int32_t m_lastServerError = 0;
    int32_t m_titleDefinitions = 0;
    bool m_idleJoined = false;
};

// The init-time node "AchievementManager": the achievement service and the manager made when the
// connection manager starts, held in the hub's service slot 1 and manager slot 0, and deleted
// when it goes.
void RegisterAchievementManager(TitleParameters& parameters);
}
