#pragma once
// The views the achievement manager hands the game instead of its catalogue entries: one
// achievement of one owner, a plain group, a group whose achievements are successive tiers. A view
// reads the catalogue through the manager each time it is asked, keeps what a fetch for another
// owner brought, and sends the single-achievement requests whose results come back through the
// manager's listeners, always after the call has returned. A view going away cancels its requests.

#include "online/sdk/framework/AchievementService.h"
#include "online/sdk/framework/VoskDate.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace Vosk
{
class AchievementManager;
struct AchievementRecord;
class AchievementView;
class TieredGroupView;
class Txn;

// A view's own result code, for the views whose result is not 0.
using AchievementResults = std::map<const void*, int32_t>;

struct AchievementHistoryEntry
{
    int64_t ownerId = -1;
    int32_t ownerType = 0;
    int32_t extra = 0;
    char name[32] = {};
    char groupName[32] = {};
    VoskDateTime date;
    VoskDateTime expireDate;
    int32_t value = 0;
    const char* GetName() const { return name; }
    // By date, the earlier first.
    static int32_t DefaultOrder(const AchievementHistoryEntry& a, const AchievementHistoryEntry& b);
};

// An owning list in insertion order.
template <class T>
class AchievementItemList
{
public:
    using Comparator = int32_t (*)(const T& a, const T& b);
    AchievementItemList() = default;
    AchievementItemList(const AchievementItemList&) = delete;
    AchievementItemList& operator=(const AchievementItemList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // Null for a negative index or one not below the count.
    T* GetAt(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }
    // The first element whose name equals the text byte for byte; null for a null or empty name.
    T* FindByName(const char* name) const
    {
        if (!name || !name[0])
            return nullptr;
        for (const auto& item : m_items)
            if (std::strcmp(item->GetName(), name) == 0)
                return item.get();
        return nullptr;
    }
    // Stable: an element moves in front of an earlier one only while the comparator calls it
    // smaller. Null: the list's default order.
    void Sort(Comparator comparator)
    {
        if (!comparator)
            comparator = &T::DefaultOrder;
        for (size_t i = 1; i < m_items.size(); ++i)
            for (size_t j = i; j > 0 && comparator(*m_items[j], *m_items[j - 1]) < 0; --j)
                std::swap(m_items[j], m_items[j - 1]);
    }
    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

class AchievementHistoryList : public AchievementItemList<AchievementHistoryEntry>
{
};

// What every view shares: its manager, and the results given on a later idle pass.
class AchievementViewBase
{
public:
    enum Deferred : int32_t
    {
        Awarded = 1,
        Unawarded,
        Histories,
        Advanced,
        SteppedBack,
    };
    explicit AchievementViewBase(AchievementManager* manager) : m_manager(manager) {}
    virtual ~AchievementViewBase();
    AchievementViewBase(const AchievementViewBase&) = delete;
    AchievementViewBase& operator=(const AchievementViewBase&) = delete;
    virtual void DeliverDeferred(int32_t kind, int32_t code) = 0;

protected:
    // The mapped code of a reply: its error (`refusal` for the service's refusal code `refused`),
    // else the first per-name result that is not 0.
    int32_t ReplyCode(const Txn& reply, int32_t refused, int32_t refusal) const;
    // False when nothing can carry the request.
    template <class T>
    bool SendRequest(Txn& record, T* self, void (T::*reply)(Txn&, void*, int32_t));
    void SendWithoutReply(Txn& record);

    AchievementManager* m_manager;
};

class AchievementView final : public AchievementViewBase
{
public:
    AchievementView(AchievementManager* manager, const char* group, const char* name, const AchievementOwner& owner);

    const char* GetName() const { return m_name; }
    const char* GetGroupName() const { return m_groupName; }
    // False and an empty output when the group, the achievement or the key does not exist.
    bool GetAttribute(const char* key, char* out, int32_t size) const;
    const AchievementOwner& GetOwner() const { return m_owner; }
    bool IsTitleDefined() const;
    // The count is refreshed from the catalogue where the catalogue speaks for the view's owner.
    int32_t GetAwardCount() const;
    bool IsAwarded() const { return GetAwardCount() > 0; }
    // Null offline.
    const VoskDateTime* GetAwardDate() const;
    void FetchHistories(int32_t chunkSize);
    AchievementHistoryList* GetHistories() { return &m_histories; }
    void ClearHistories() { m_histories.Clear(); }
    void Award();
    void Unaward();
    void Evaluate();

    // The manager's side: the values a fetch or a reply brought.
    void SetCount(int32_t count) { m_count = count; }
    int32_t StoredCount() const { return m_count; }
    void SetDate(const VoskDateTime& date) { m_date = date; }
    void SetOwner(const AchievementOwner& owner) { m_owner = owner; }
    void AddHistory(const AchievementHistory& history);
    void DeliverDeferred(int32_t kind, int32_t code) override;
    // Awarded first, by award date; then by name without regard to case.
    static int32_t DefaultOrder(const AchievementView& a, const AchievementView& b);

private:
    void OnAwardReply(Txn& reply, void*, int32_t);
    void OnUnawardReply(Txn& reply, void*, int32_t);
    void OnHistoriesReply(Txn& reply, void*, int32_t);

    char m_groupName[32] = {};
    char m_name[32] = {};
    mutable int32_t m_count = 0;
    AchievementOwner m_owner;
    VoskDateTime m_date;
    AchievementHistoryList m_histories;
};

class AchievementViewList : public AchievementItemList<AchievementView>
{
};

class GroupView final : public AchievementViewBase
{
public:
    GroupView(AchievementManager* manager, const char* name);
    const char* GetName() const { return m_name; }
    int32_t GetAchievementCount() const;
    AchievementViewList* GetAchievements();
    // False offline.
    bool GetAttribute(const char* key, char* out, int32_t size) const;
    void Evaluate();
    void FetchHistories(int32_t chunkSize);
    void ClearHistories();
    void DeliverDeferred(int32_t kind, int32_t code) override;
    static int32_t DefaultOrder(const GroupView& a, const GroupView& b);

private:
    void OnHistoriesReply(Txn& reply, void*, int32_t);

    char m_name[32] = {};
    AchievementViewList m_achievements;
};

class GroupViewList : public AchievementItemList<GroupView>
{
};

class TieredGroupView final : public AchievementViewBase
{
public:
    TieredGroupView(AchievementManager* manager, const char* name, const AchievementOwner& owner, int32_t tier);
    const char* GetName() const { return m_name; }
    // -1 offline.
    int32_t GetTierCount() const;
    int32_t GetCurrentTier();
    const AchievementOwner& GetOwner() const { return m_owner; }
    bool GetCurrentTierAttribute(const char* key, char* out, int32_t size);
    bool GetTierAttribute(int32_t tier, const char* key, char* out, int32_t size) const;
    bool GetAttribute(const char* key, char* out, int32_t size) const;
    void Evaluate();
    void Advance();
    void StepBack();
    void FetchHistories(int32_t chunkSize);
    AchievementHistoryList* GetHistories() { return &m_histories; }
    void ClearHistories() { m_histories.Clear(); }

    void SetStoredTier(int32_t tier) { m_tier = tier; }
    int32_t StoredTier() const { return m_tier; }
    void DeliverDeferred(int32_t kind, int32_t code) override;
    static int32_t DefaultOrder(const TieredGroupView& a, const TieredGroupView& b);

private:
    void OnAdvanceReply(Txn& reply, void*, int32_t);
    void OnStepBackReply(Txn& reply, void*, int32_t);
    void OnHistoriesReply(Txn& reply, void*, int32_t);
    const AchievementRecord* TierAchievement(int32_t tier) const;
    int32_t m_requestedTier = -1;

    char m_name[32] = {};
    AchievementOwner m_owner;
    int32_t m_tier = -1;
    AchievementHistoryList m_histories;
};

class TieredGroupViewList : public AchievementItemList<TieredGroupView>
{
public:
    // The first view of that owner and name; null for a null or empty name.
    TieredGroupView* FindByNameAndOwner(const char* name, int64_t userId) const;
};
}
