#pragma once
// CCParty: the player's party (game object type 16). Its member lists (the pool with its follower
// records, the active party, the non-party followers, the selection, the leader and the hero) are
// its PartyFollowers; the party does what joining, leaving and being selected mean for the
// creatures, keeps the party bar, the shared inventory and the formation timing, and publishes it
// all to the interface: as the token root "Party" (29 attributes) and "SelectedChar" beside it.
// Saves hold it as "PRTY" (CCPartySave.cpp); approvals and the party picker's rows are in
// CCPartyApproval.cpp, what items arriving and leaving mean and the stored inventories in
// CCPartyItems.cpp, the survival skill and the tracked creatures in CCPartySurvival.cpp.
//
// The local player makes it through Client::IPlayerWorld::CreateParty, which also registers it
// with the token manager. Creatures are named by id and looked up each time; ids that no longer
// name a creature are passed over.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/math/Vector3f.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/areas/Formation.h"
#include "world/areas/PartyPlotManager.h"
#include "world/areas/PartyFollowers.h"
#include "world/core/CGameObject.h"
#include "world/items/ItemPossessor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class C2DASource;
class CCArea;
class CCCreature;
class CCItem;
class CCPlaceable;
class GFF4Document;
class Inventory;
class GFF4Struct;
class HideAlertMessage;
class HideUberAlertMessage;
class SelectCharacterMessage;
class SelectNextCharacterMessage;
class SelectPreviousCharacterMessage;
class SelectPartyMemberIndexMessage;
class ToggleFullPartySelectMessage;
class ToggleHoldPartyMessage;
class ApplyPartyPickerChangesMessage;
class ToggleRunWalkMessage;
class GFF4StructDefinition;

class CCParty final : public CGameObject, public SmartData::SmartObject, public ItemPossessor, private PartyFollowers::Hooks
{
    QM_DECLARE_RECEIVER_TYPE(CCParty)

public:
    static constexpr uint32_t PartyStructType = YDBase::FourCC("PRTY");
    static constexpr int32_t PartyBarSlots = 4;
    // Script events the party raises on the module.
    static constexpr int32_t BackpackFullEvent = 85;
    static constexpr int32_t MoneyChangedEvent = 99;
    static constexpr int32_t CreatureSelectedEvent = 89;
    static constexpr int32_t TrainingSelectOtherStep = 1060;
    // Effect flags that keep a selected creature out of a group move: movement or input blocked.
    static constexpr uint32_t GroupMoveBlockingFlags = 0x1u | 0x80u;

    // `partyId` -1 asks the registry for a new id. The party is usable once
    // RegisterWithTokenManager has run.
    CCParty(int32_t ownerPlayerId, ObjectId partyId);
    ~CCParty() override;

    CCParty* Clone() const override { return nullptr; }

    // Publishes the party as the token root "Party" and starts watching its selection.
    void RegisterWithTokenManager();

    int32_t GetOwnerId() const { return m_ownerPlayerId; }

    // --- membership (the lists are the followers') ---
    PartyFollowers& GetFollowers() { return m_followers; }
    const PartyFollowers& GetFollowers() const { return m_followers; }
    // The active party, in party order.
    const std::vector<ObjectId>& GetMemberIds() const { return m_followers.GetActiveParty(); }
    int32_t GetMemberCount() const { return static_cast<int32_t>(GetMemberIds().size()); }
    void SetFollowerState(ObjectId creature, int32_t state) { m_followers.SetFollowerState(creature, state); }
    bool AddToPool(ObjectId creature, int32_t state) { return m_followers.AddToPool(creature, state); }
    bool RemoveFromPool(ObjectId creature, bool force) { return m_followers.RemoveFromPool(creature, force); }
    bool AddActiveMember(ObjectId creature) { return m_followers.AddActiveMember(creature); }
    bool RemoveActiveMember(ObjectId creature, bool force) { return m_followers.RemoveActiveMember(creature, force); }
    bool AddNonPartyFollower(ObjectId creature) { return m_followers.AddNonPartyFollower(creature); }
    bool RemoveNonPartyFollower(ObjectId creature) { return m_followers.RemoveNonPartyFollower(creature); }
    // A creature being destroyed leaves every list; the party does nothing more to it.
    void ForgetMember(ObjectId creature);
    bool IsInPool(ObjectId creature) const { return m_followers.IsInPool(creature); }
    bool IsActiveMember(ObjectId creature) const { return m_followers.IsActiveMember(creature); }
    bool IsNonPartyFollower(ObjectId creature) const { return m_followers.IsNonPartyFollower(creature); }
    bool IsSelected(ObjectId creature) const { return m_followers.IsSelected(creature); }
    int32_t IndexOfActiveMember(ObjectId creature) const { return m_followers.IndexOfActiveMember(creature); }
    bool HasFollowerRecord(ObjectId creature) const { return m_followers.FindStatus(creature) != nullptr; }
    int32_t GetFollowerState(ObjectId creature) const;
    void SetFollowerSubstate(ObjectId creature, int32_t value);
    int32_t GetFollowerSubstate(ObjectId creature) const;
    void SetFollowerLocked(ObjectId creature, bool locked);
    bool IsFollowerLocked(ObjectId creature) const;
    void SetFollowPartyLeader(ObjectId creature, bool follow);
    bool GetFollowPartyLeader(ObjectId creature) const;
    // The leader moves to the front of the active party; the talk tables follow its gender.
    void SetLeader(ObjectId creature);
    void SetHero(CCCreature* creature);
    ObjectId GetLeaderId() const { return m_followers.GetLeader(); }
    ObjectId GetHeroId() const { return m_followers.GetHero(); }
    // The player character is the hero.
    ObjectId GetFocusCreatureId() const { return GetHeroId(); }
    const YDBase::YDString& GetHeroName() const { return m_heroName; }
    const YDBase::YDString& GetHeroBackgroundName() const { return m_heroBackgroundName; }
    const YDBase::YDString& GetDogName() const { return m_dogName; }
    YDBase::YDString GetHeroTitle() const;
    // The camp flag from the area of the player's creature (its integer variable 5).
    void RefreshCampState();
    bool IsInCamp() const { return m_inCamp.Value(); }
    // The summons of the party bar's members, one slot each (0 for none).
    const YDBase::YDDynArray<uint32_t>& GetSummons() const { return m_summons.Value(); }
    // The survival state again from the living active members (CCPartySurvival.cpp).
    void UpdateSurvival();
    // A follower's abilities changed, or its health crossed zero: what the party reckons from its
    // members' abilities is counted again. Ids the party does not hold change nothing.
    void OnMemberChanged(ObjectId creature);

    // --- selection ---
    bool SelectCreature(ObjectId creature, bool adding);
    bool SelectOnly(ObjectId creature, bool playClick);
    bool AddToSelection(ObjectId creature);
    // Checks the whole list before anything changes.
    bool SetSelection(const std::vector<ObjectId>& creatures, bool replace);
    bool Deselect(ObjectId creature);
    bool CycleSelection(int32_t step);
    void ToggleFullPartySelect();
    void SelectAllSelectable();
    void SelectFirstSelectable();
    void RestoreSelectionAfterLoad();
    void SetPendingSelectedId(ObjectId creature) { m_pendingSelectedId = creature; }
    void OnSelectionChanged();
    void FocusOnCreature(ObjectId creature);
    void RefreshPartyBar();
    void CollectSelectedWithoutFlags(uint32_t mask, std::vector<CCCreature*>& out) const;

    // --- group moves and formation ---
    void MoveSelectionTo(const Math::Vector3f& target, bool run);
    int32_t GetFormationIndex(ObjectId creature, ObjectId leader) const;
    bool GetFormationPosition(ObjectId creature, ObjectId leader, Math::Vector3f& out) const;
    bool GetFormationPositionFromPlayer(ObjectId creature, Math::Vector3f& out) const;
    void SnapMembersToFormation();
    // Every active member takes its occupancy stamp off the walk grid, so that the staged scene
    // that follows (a conversation, a cutscene) can move actors through where they stand.
    void ClearMemberStamps();

    // Everyone who walks behind the leader, in formation order: the active party, then the
    // non-party followers.
    std::vector<ObjectId> GetFormationOrder() const;
    const std::array<float, FormationSlotCount>& GetSlotDistances() const { return m_slotDistances; }
    // The party holds its position: nobody follows the leader.
    bool IsHoldingPosition() const { return m_holdPositions.Value(); }
    void SetHoldingPosition(bool hold) { m_holdPositions.SetValue(hold); }
    // The table for ordinary following and which side slots take; a formation turn swaps sides.
    int32_t GetFormationSelector() const { return m_formationSelector; }
    void SetFormationSelector(int32_t selector) { m_formationSelector = selector; }
    bool GetFormationMirror() const { return m_formationMirror; }
    void SetFormationMirror(bool mirror) { m_formationMirror = mirror; }
    bool IsRunning() const { return m_running; }

    // --- updates ---
    // The per-frame member refresh: stats views, inventory notices, action display.
    void Update();
    // The half-second formation refresh and the backpack-full event; the player's creature's frame
    // time.
    void UpdateTimers(float seconds);
    // After a turn the formation waits a whole second before it is refreshed again.
    void TurnFormation();
    void ForceFormationRefresh() { m_formationTimer = 0.5f; }
    void SetBackpackFullPending() { m_backpackFullPending = true; }

    // --- queries ---
    Inventory& GetInventory() const { return *m_inventory; }
    static constexpr int32_t PartyBackpackRows = 9;
    static constexpr int32_t PartyBackpackColumns = 12;
    // A new party's backpack holds fewer items than its grid has cells.
    static constexpr int32_t PartyBackpackMaxSize = 96;
    int32_t GetLevelCap() const { return m_levelCap; }
    // The highest level whose experience (table 164, column "xp") stays within the maximum of
    // table 98 (row 19, column "max"); 0 without either table.
    static int32_t ComputeLevelCap(const C2DASource* limits, const C2DASource* experience);
    void CollectMemberRooms(std::vector<int32_t>& rooms, bool refresh);
    bool IsAnyMemberPerceivingHostile() const;
    // `radiusSquared` is compared with the squared horizontal distance as it is.
    bool FindMemberWithin(const Math::Vector3f& position, float radiusSquared, ObjectId& out) const;
    uint32_t GetSelectionEffectFlags() const;
    void SetBackpackSort(int32_t sort);
    void SetCapturedOnDeath(bool value) { m_followers.SetCapturedOnDeath(value); }
    CCArea* GetPlayerCreatureArea() const;
    // The player's creature, as the client sees it; -1 when none.
    ObjectId GetPlayerCreature() override;

    // --- ItemPossessor ---
    // The inventory finds its possessor by the party's id.
    ItemPossessor* AsItemPossessor() override { return this; }
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override;

    // --- the save (CCPartySave.cpp) ---
    // "APRV", "PTIT" and "PTNI", then "PRTY" over them; the index of "PRTY", -1 when refused.
    static int32_t RegisterSaveStructs(GFF4Document& document);
    // Into the struct the save storage handed out; an empty handle writes nothing. Membership is
    // each creature's own: a follower's "CRL1" carries its state and record.
    void Save(GFF4Struct& data);
    // From the struct the load storage handed out; an empty handle reads nothing. False for an
    // empty handle.
    bool Load(const GFF4Struct& data);
    // The player object's own restore of the hero and party: the plot manager and the inventory.
    void LoadPlotsAndInventory(const GFF4Struct& data);

    // Fields other parts of the game read and write.
    std::vector<uint32_t> spokenLines;
    bool portraitsDirty = true;
    bool backpackFullReported = false;

    // --- message handlers ---
    bool HandleMessage(const SelectCharacterMessage& message);
    bool HandleMessage(const SelectNextCharacterMessage& message);
    bool HandleMessage(const SelectPreviousCharacterMessage& message);
    bool HandleMessage(const SelectPartyMemberIndexMessage& message);
    bool HandleMessage(const ToggleFullPartySelectMessage& message);
    bool HandleMessage(const ToggleHoldPartyMessage& message);
    bool HandleMessage(const HideAlertMessage& message);
    bool HandleMessage(const HideUberAlertMessage& message);
    bool HandleMessage(const ApplyPartyPickerChangesMessage& message);
    bool HandleMessage(const ToggleRunWalkMessage& message);

    // --- the plot manager: the story side's, made on first need and destroyed with the party ---
    // True when the party has one (made now, with every plot file loaded, when it had none).
    bool EnsurePlotManager();
    // Null until made.
    IPartyPlotManager* GetPlotManager() const { return m_plotManager.get(); }
    // Field 16400 of "PRTY", the manager's "PLMR": declared with the party struct, written and read
    // with the party.
    static void DeclarePlotManagerField(GFF4StructDefinition& definition, GFF4Document& document);
    void SavePlotManager(const GFF4Struct& data);
    void LoadPlotManager(const GFF4Struct& data);

    // --- approvals and the party picker (CCPartyApproval.cpp) ---
    void SetApprovalEnabled(ObjectId creature, bool enabled) { m_followers.SetApprovalEnabled(creature, enabled); }
    void AdjustApproval(ObjectId creature, int64_t delta) { m_followers.AdjustApproval(creature, delta); }
    void SetApprovalDescription(ObjectId creature, const TlkString& text)
    {
        m_followers.SetApprovalDescription(creature, text);
    }
    int32_t GetApproval(ObjectId creature) const { return m_followers.GetApproval(creature); }
    // The picker table's name when the module names none.
    static constexpr const char16_t* DefaultPartyPickerTable = u"partypicker";
    static constexpr int32_t PickerTagColumn = 2;
    static constexpr int32_t HeroPickerState = 7;
    static constexpr int32_t PickerJoinedEvent = 66;
    static constexpr int32_t PickerLeftEvent = 67;
    static constexpr int32_t PickerClosedEvent = 71;
    // The hero's row, then per row of the picker table the pool members of its tag, or one row
    // for a companion not yet recruited.
    void BuildPartyPickerList();
    void ClearPartyPickerList();
    // The scripts hear of each row moved into (66) or out of (67) the party, then that the picker
    // closed (71); the scripts change the follower states.
    void ApplyPartyPickerChanges();
    const std::vector<std::unique_ptr<PartyPickerEntry>>& GetPartyPickerEntries() const { return m_pickerEntries; }

    // --- items and stored inventories (CCPartyItems.cpp) ---
    // What a placeable keeps of an item stored from the party (owner: the party) or a follower
    // (owner: the follower, with the slot and weapon set it was equipped in).
    struct StoredItemRecord
    {
        ObjectId ownerId = InvalidObjectId;
        int32_t slot = 0;
        int32_t weaponSet = 0;
        bool operator==(const StoredItemRecord&) const = default;
    };
    // Item-transfer bits the party reads: an add that raises no alert; and the bulk move of the
    // store and restore operations.
    static constexpr uint32_t NoAcquireAlertFlag = 0x4;
    static constexpr uint32_t BulkTransferFlag = 0x100;
    // Backpack full, once per area visit.
    static constexpr const char16_t* BackpackFullTelemetryFormat = u"%s/%.2f/%.2f";
    void OnItemAdded(CCItem& item) override;
    void OnItemRemoved(CCItem& item) override;
    // The inventory grew: telemetry once per area visit when the backpack is full.
    void CheckBackpackFull(bool flag);
    void GrantItemAbility(CCItem& item);
    void RevokeItemAbility(CCItem& item);
    void StorePartyInventory(CCPlaceable& placeable);
    void StoreFollowerInventory(CCCreature& follower, CCPlaceable& placeable);
    void RestorePartyInventory(CCPlaceable& placeable);
    void RestoreFollowerInventory(CCCreature& follower, CCPlaceable& placeable);
    void ForgetStoredItem(ObjectId item) { m_storedItems.erase(item); }
    bool IsPlaceableNearParty(CCPlaceable& placeable);
    const std::map<ObjectId, StoredItemRecord>& GetStoredItems() const { return m_storedItems; }
    bool IsBackpackFullPending() const { return m_backpackFullPending; }

    // --- survival and tracking (CCPartySurvival.cpp) ---
    static constexpr int32_t SurvivalTable = 112;
    static constexpr int32_t RangePercentTable = 134;
    static constexpr int32_t RangePercentRow = 16;
    static constexpr int32_t TrackingAbility = 4050;
    static constexpr int32_t BestSurvivalAbility = 100054;
    static constexpr uint8_t TrackingAbilityFlag = 0x20;
    static constexpr int32_t TrackedDisplayKind = 42;
    // The creatures the map shows as tracked: the members but the player's creature, what they
    // perceive that is hostile or shown as an ally, and the kept set.
    void UpdateTrackedCreatures(float seconds);
    int32_t GetSurvivalRank() const { return m_survivalRank; }
    int32_t GetTrackingBonus() const { return m_trackingBonus; }
    float GetTrackingRange() const { return m_trackingRange; }
    uint8_t GetTrackingFlags() const { return m_trackingFlags; }
    // Kept as tracked until the survival rank drops to 0; the code that tracks adds to it.
    std::set<uint32_t>& GetTrackedSet() { return m_trackedSet; }
    std::vector<ObjectId> GetTrackedCreatures() const;

private:
    // PartyFollowers::Hooks
    bool Resolves(ObjectId creature) override;
    void SelectOnly(ObjectId creature) override { SelectOnly(creature, false); }
    void OnJoinedPool(ObjectId creature) override;
    void OnLeftPool(ObjectId creature) override;
    void OnJoiningActive(ObjectId creature) override;
    void OnJoinedActive(ObjectId creature) override;
    void OnLeavingActive(ObjectId creature) override;
    void OnLeftActive(ObjectId creature) override;
    void OnNonPartyFollowerJoined(ObjectId creature) override;
    void OnNonPartyFollowerLeft(ObjectId creature) override;

    template <class Change>
    void SetRecordField(ObjectId creature, Change change)
    {
        if (PartyFollowers::PartyFollowerRecord* record = m_followers.FindStatus(creature))
            change(*record);
    }
    void DeclarePartyAttributes();
    // selectedCreatures again from the selected ids, then the change is handled.
    void PublishSelection();
    bool IsControllableLiving(ObjectId creature);
    void RefreshMemberViews(CCCreature& creature, bool& moneyEventRaised);
    std::unique_ptr<IPartyPlotManager> m_plotManager;

    std::array<float, FormationSlotCount> m_slotDistances{};
    int32_t m_formationSelector = 0;
    bool m_formationMirror = false;
    float m_formationTimer = 0.0f;
    float m_formationTime = 0.0f;

    int32_t m_ownerPlayerId;
    int32_t m_groupId = 0;
    ObjectId m_pendingSelectedId = InvalidObjectId;
    int32_t m_levelCap = 0;
    bool m_running = true;
    bool m_backpackFullPending = false;
    bool m_registered = false;
    ObjectId m_forgetting = InvalidObjectId;
    YDBase::YDString m_heroName;
    YDBase::YDString m_heroBackgroundName;
    YDBase::YDString m_dogName;

    PartyFollowers m_followers;
    std::unique_ptr<Inventory> m_inventory;

    SmartData::BoolAttribute m_quickbarLocked{false};
    SmartData::BoolAttribute m_holdPositions{false};
    SmartData::FloatAttribute m_quickbarExpandValue{0.0f};
    SmartData::ObjectIdArrayAttribute m_members;
    SmartData::BoolArrayAttribute m_memberSelected;
    SmartData::ObjectIdArrayAttribute m_summons;
    SmartData::BoolArrayAttribute m_summonSelected;
    SmartData::IntAttribute m_selectableMemberCount{0};
    SmartData::IntAttribute m_selectedCount{0};
    SmartData::ObjectIdAttribute m_selectedChar{static_cast<uint32_t>(InvalidObjectId)};
    SmartData::SmartObjectArrayAttribute m_selectedCreatures;
    SmartData::UIntAttribute m_maxMembers{4u};
    SmartData::IntAttribute m_survivalSkill{0};
    SmartData::BoolAttribute m_inCamp{false};
    SmartData::ObjectIdArrayAttribute m_trackedCreatures;
    SmartData::SmartObjectArrayAttribute m_partyPickerList;

    void PublishPickerList();
    // A script event for the module, from the module, with an int (`value`) or an object entry.
    static void QueueModuleEvent(int32_t eventType, const int32_t* value, ObjectId object = InvalidObjectId);
    std::vector<std::unique_ptr<PartyPickerEntry>> m_pickerEntries;
    std::map<ObjectId, StoredItemRecord> m_storedItems;

    // The survival state.
    int32_t m_survivalRank = 0;
    std::set<uint32_t> m_trackedSet;
    int32_t m_trackingBonus = 0;
    float m_trackingRange = 0.0f;
    uint8_t m_trackingFlags = 0;
};
