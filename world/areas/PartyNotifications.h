#pragma once
// The player party's alerts: the small alerts the heads-up display lists and the big ("uber")
// alerts it shows one at a time until the player dismisses them. Subsystems raise alerts through
// Notifications; the interface reads the two lists through the party's "Alerts" and "UberAlerts"
// and takes alerts off again with the party's hide messages.
//
// Small alerts are recycled through a locked pool, since the frequent ones (money, approval,
// new items) must cost no allocation; a raise of a type already shown changes the alert in place.
// Uber alerts are rare and each is allocated on its own.
//
// Update thread only; the pool takes its own lock.

#include "base/containers/LockedObjectPool.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <vector>

enum class AlertType : uint32_t
{
    Custom = 0,
    Quest = 1,
    Codex = 2,
    NewItem = 3,
    Points = 4,
    Money = 5,
    Tactics = 6,
    Ability = 7,
    Approval = 8,
    Offers = 9,
    AreaUnlocked = 10,
    SpecializationUnlocked = 11,
    OnlineStatus = 12,
};

// One alert as the interface reads it; which fields mean something depends on the type.
class Alert final : public SmartData::SmartObject
{
public:
    Alert();
    ~Alert() override;

    AlertType GetType() const { return static_cast<AlertType>(type.Value()); }

    SmartData::UIntAttribute type{0u};
    SmartData::ObjectIdAttribute objectId{InvalidObjectId};
    SmartData::StringAttribute portrait;
    SmartData::StringAttribute questResRef;
    SmartData::StringAttribute questName;
    SmartData::BoolAttribute questCompleted{false};
    SmartData::StringAttribute customText;
    SmartData::StringAttribute customIcon;
    // Not yet seen: the interface clears it, a money or approval raise sets it again.
    SmartData::BoolAttribute isNew{true};
    SmartData::IntAttribute integerArg{0};
    // This small alert was first shown big.
    SmartData::BoolAttribute wasUber{false};
};

// Raw room for alerts: records are constructed when taken and destroyed when released, so an
// alert handed out again starts with its initial values and no observers of its last life.
class AlertPool
{
public:
    explicit AlertPool(uint32_t initial);
    ~AlertPool();
    AlertPool(const AlertPool&) = delete;
    AlertPool& operator=(const AlertPool&) = delete;

    // A block of max(n, 1) more records; false, nothing changed, when it cannot be had.
    bool Grow(uint32_t n);
    // Raw room for one alert (the pool doubles when every record is out); null when the lock
    // cannot be had or the pool cannot grow.
    void* Take();
    // Destroys a handed-out alert in place and frees its record. Anything else is left alone.
    // Taken by value: the caller's own variable may be a list slot that the release reorders.
    bool Release(Alert* alert);
    // Every alert still out is destroyed.
    void ReleaseAll();

    uint32_t GetCapacity() const { return m_records.GetCapacity(); }
    uint32_t GetUsedCount() const { return m_records.GetTakenCount(); }
    // The next growth fails (tests of a full heap).
    void FailNextGrowth() { m_failNextGrowth = true; }

private:
    struct Record
    {
        alignas(Alert) unsigned char bytes[sizeof(Alert)];
    };
    YDBase::LockedObjectPool<Record> m_records;
    bool m_failNextGrowth = false;
};

class Notifications final : public SmartData::SmartObject
{
public:
    // The pool's first size: one record for each alert type.
    static constexpr uint32_t PoolSize = 13;
    // The game mode of a load: the news it replays are no news to the player.
    static constexpr int32_t LoadingGameMode = 9;
    // An ability of this interface type is never announced.
    static constexpr int32_t SilentAbilityGuiType = 12;
    // The specialisations' rules table.
    static constexpr int32_t SpecializationTable = 3;

    using AlertList = SmartData::ObjectArrayAttribute<Alert>;

    // What alerts read of the game; the default asks the running program.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        virtual int32_t GetGameMode();
        struct AbilityFacts
        {
            int32_t abilityType = 0;
            int32_t guiType = 0;
            int32_t nameStrRef = -1;
            YDBase::YDString icon;
        };
        // False when the ability has no record.
        virtual bool GetAbility(uint32_t ability, AbilityFacts& out);
        // Empty when no creature has the id.
        virtual YDBase::YDString GetPortrait(ObjectId creature);
        virtual YDBase::YDString GetTalkText(int32_t stringId);
        // The row's name string and icon of the specialisations' table: 0 and empty when missing.
        virtual void GetSpecialization(int32_t row, int32_t& nameStrRef, YDBase::YDString& icon);
        virtual bool IsPlotCompleted(const YDBase::YDString& plot);
    };

    // The player party's lists.
    static Notifications& Get();

    Notifications();
    ~Notifications() override;

    // Tests put theirs; null restores the program's.
    void SetEnvironment(Environment* environment);

    // An alert with its initial values from the pool; null (logged once) when the pool cannot grow.
    Alert* NewAlert();
    // Index of the first small alert of the type, or -1.
    int32_t FindAlert(AlertType type) const;
    Alert* GetAlert(AlertType type) const;
    // The interface dismissed the small alert of that type (the party's hide message).
    void RemoveAlert(AlertType type);
    // The first small alert of the type, or a new one appended without a notification (the
    // caller notifies once it has filled it); null when the pool cannot grow.
    Alert* GetOrAddAlert(AlertType type);
    // The interface dismissed the uber alert on screen; quest, codex and ability ones live on as
    // small alerts marked "WasUber".
    void PopUberAlert();

    // --- small alerts (the ones marked "not while loading" do nothing in the loading mode) ---
    // Not while loading.
    void SetCustomAlert(const YDBase::YDString& text, const YDBase::YDString& icon, bool wasUber);
    void SetQuestAlert(const YDBase::YDString& plot, const YDBase::YDString& name, bool completed, bool wasUber);
    void SetCodexAlert(const YDBase::YDString& entry, bool wasUber);
    void AddNewItemAlert();
    void SetMoneyAlert(int32_t amount);
    void AddOffersAlert();
    void AddOnlineStatusAlert();
    // Also while loading.
    void UpdatePointsAlert(ObjectId creature, bool hasPoints);
    void AddTacticsAlert(ObjectId creature, int32_t slots);
    void SetAbilityAlert(ObjectId creature, uint32_t ability, bool wasUber);
    void AddApprovalAlert(ObjectId follower, int32_t change);

    // --- uber alerts (raised in every mode) ---
    void AddQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& name, int32_t number);
    void AddCodexUberAlert(const YDBase::YDString& entry, const YDBase::YDString& name);
    void AddAbilityUberAlert(ObjectId creature, uint32_t ability);
    void AddAreaUberAlert(const YDBase::YDString& text, const YDBase::YDString& icon);
    void AddSpecializationUberAlert(int32_t row);

    // Both lists emptied (a new game or module).
    void Clear();

    const YDBase::YDDynArray<Alert*>& GetAlerts() const { return m_alerts.Value(); }
    const YDBase::YDDynArray<Alert*>& GetUberAlerts() const { return m_uberAlerts.Value(); }
    const std::vector<ObjectId>& GetPointsList() const { return m_points; }
    // Published by the party as "Alerts" and "UberAlerts".
    AlertList& GetAlertsAttribute() { return m_alerts; }
    AlertList& GetUberAlertsAttribute() { return m_uberAlerts; }
    AlertPool& GetPool() { return m_pool; }

private:
    bool Loading();
    // Appends a new small alert of the type; null when the pool cannot grow.
    Alert* AppendAlert(AlertType type);
    void EraseAlert(int32_t index);
    Alert* NewUberAlert(AlertType type);
    void AppendUberAlert(Alert* alert);
    Alert* FindApprovalAlert(ObjectId follower, int32_t& index) const;

    std::vector<ObjectId> m_points;
    AlertList m_alerts;
    AlertList m_uberAlerts;
    AlertPool m_pool{PoolSize};
    Environment m_programEnvironment;
    Environment* m_environment = &m_programEnvironment;
    bool m_poolFailureLogged = false;
};
