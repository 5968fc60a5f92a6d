#pragma once
// CCCreature: the placed object of type 6, every person and monster in an area, the player's hero
// and the party members included. It is a placed object (CCObject) that owns items
// (ItemPossessor), and the hub of the creature's appearance, stats, equipment, inventory, combat
// state, movement controllers and the attributes the interface reads.
//
// It is built in two phases: the constructor makes the members with their initial values, then
// CreateComponents makes the owned parts, registers the class's message handlers (once per class)
// and publishes the attributes. A creature made for the class descriptor stops after the first
// phase: it has no parts and reports "IsCreature" false.
//
// The destructor takes the creature out of the party's lists, then out of its area, then out of
// the AI master's levels, before the placed object leaves the per-frame update list.
//
// A creature of CharType 1 that finishes loading while the player's party has no player character
// becomes that party's first member and so the player character.
//
// The sources are split by concern: CCCreature.cpp (the placed-object overrides),
// CCCreatureConstruction.cpp (construction, class set-up, destruction), CCCreatureSave.cpp
// (template and save structs).
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCObject.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCItem;
class CResGFF;
class GFF4Document;
struct CResStruct;

class CCCreature : public CCObject, public ItemPossessor
{
    QM_DECLARE_RECEIVER_TYPE(CCCreature)

public:
    static constexpr uint32_t CreatureStructType = YDBase::FourCC("CRP1");
    static constexpr uint32_t PlayerStructType = YDBase::FourCC("PLYR");
    // Rules table 98: the creature properties that the interface shows, one attribute view each.
    static constexpr int32_t PropertyViewTable = 98;
    static constexpr float DefaultStealthRadius = 3.0f;
    // Backpack size of a new inventory.
    static constexpr int32_t BackpackRows = 9;
    static constexpr int32_t BackpackColumns = 12;
    // Command type during which a creature cannot be killed.
    static constexpr uint8_t NoDeathCommandType = 38;

    // `requestedId` -1 asks the registry for a new id; the two flags are kept for the loaders.
    explicit CCCreature(ObjectId requestedId, int32_t loadFlagA = 1, int32_t loadFlagB = 1);
    ~CCCreature() override;

    // The creature that the class descriptor makes: members only, "IsCreature" false, no parts.
    static std::unique_ptr<CCCreature> CreateDescriptorInstance();
    // The interface names of the creature's attributes, in the order they are published.
    static std::vector<const char16_t*> GetAttributeNames();
    // The number of rows of the property-view table, taken when the rules are loaded.
    static void SetPropertyViewCount(int32_t rows) { s_propertyViewCount = rows; }

    // --- casts ---
    CCCreature* AsCreature() override { return this; }
    ItemPossessor* AsItemPossessor() override { return this; }

    // --- placed-object overrides (CCCreature.cpp) ---
    // The creature's own position (no engagement ring holds slots for approaching creatures yet).
    Math::Vector3f GetPosition(ObjectId approacher) const override;
    float GetRadius() override;
    int32_t GetCurrentHealth() override;
    // Sets the current health through the stats, telling their observers.
    void ChangeHealth(int32_t value, int32_t flag) override;
    int32_t GetMaxHealth() override;
    void SetHealthDirect(int32_t health) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override;
    void UpdateHostility() override;
    void AITick() override {}
    uint32_t IsImmortal() override;
    void* GetActionProgress() override { return &GetActionProgressRecord(); }
    void SetPlotDestination(bool destination) override;
    bool IsInteractive() override;
    bool IsNearCamera() override;
    void TurnToDirection(const Math::Vector3f& direction) override;
    ObjectId GetAttackTarget() override;
    const void* GetPathAgent() override { return m_movement.GetPathAgent(); }
    void ReleasePlacementLinks() override;
    int32_t GetMarkAnimationLength(int32_t mark) const override;
    void SetModelMode(uint32_t mode) override { m_modelMode = mode; }
    void OnPlayerObjectChanged(bool isPlayerObject) override { m_isPlayerObject = isPlayerObject; }
    // A creature of CharType 1 joins the player's party when that party has no player character.
    void OnLoadFinished() override;

    // --- creature-only operations ---
    // Sets the tag and lets the tag attribute follow.
    virtual void SetTagFromTemplate(const YDBase::YDString& tag);
    virtual CCCreature* AsCreatureSelf() { return this; }
    virtual int32_t CreatureConstantZero() { return 0; }
    // Drops what the model holds of the creature: a pending appearance and the movement
    // controller's model object.
    virtual void ReleaseModelResources();
    // True without stats or at 0 health or less.
    virtual bool IsDead();

    // --- ItemPossessor ---
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override { return m_inventory.Value(); }

    // --- message handlers: their behaviour comes with the item, equipment, floaty, quick-slot,
    // sound-set and ability-header handling; until then none handles its message ---
    bool HandleMessage(const AcquireItemMessage& message);
    bool HandleMessage(const AcquireAllItemsMessage& message);
    bool HandleMessage(const DropItemMessage& message);
    bool HandleMessage(const EquipItemMessage& message);
    bool HandleMessage(const UnequipItemMessage& message);
    bool HandleMessage(const SwitchWeaponSetMessage& message);
    bool HandleMessage(const SwitchWeaponSetNowMessage& message);
    bool HandleMessage(const DisplayFloatyMessage& message);
    bool HandleMessage(const SetQuickslotMessage& message);
    bool HandleMessage(const SetSoundSetMessage& message);
    bool HandleMessage(const PlaySoundSetEntryMessage& message);
    bool HandleMessage(const HideAbilityHeaderMessage& message);
    bool HandleMessage(const ShowAbilityHeaderMessage& message);

    // --- parts (null for a descriptor creature) ---
    CAppearance* GetAppearance() const { return m_appearance.get(); }
    CCCreatureStats* GetStats() const { return m_stats.Value(); }
    Equipment* GetEquipment() const { return m_equipment.Value(); }
    Inventory* GetInventory() const { return m_inventory.Value(); }
    CombatState* GetCombatState() const { return m_combatState.get(); }
    PartyTactics* GetTactics() const { return m_tactics.Value(); }
    // Makes the tactics of a party member; false when it has them already.
    bool CreateTactics();
    DirectMovementController* GetDirectMovementController() const { return m_directMovement.get(); }
    MovementController& GetMovementController() { return m_movement; }
    HandsRecord& GetHands() { return m_hands; }
    ObjectLink& GetObjectLink() { return m_objectLink; }
    // Made on first use, and from then on published as "ActionProgress".
    ActionProgress& GetActionProgressRecord();
    bool HasActionProgress() const { return m_actionProgress != nullptr; }
    YDBase::YDDynArray<CCreatureAttribute*>& GetAttributeViews() { return m_attributes.MutableValue(); }

    // --- interface attributes ---
    bool IsCreatureFlag() const { return m_isCreature.Value(); }
    bool IsHostile() const { return m_isHostile.Value(); }
    bool IsInParty() const { return m_isInParty.Value(); }
    void SetInParty(bool inParty) { m_isInParty.SetValue(inParty); }
    bool CanLevelUp() const { return m_canLevelUp.Value(); }
    void SetCanLevelUp(bool value) { m_canLevelUp.SetValue(value); }

    // --- creature state ---
    uint8_t GetCharType() const { return m_charType; }
    void SetCharType(uint8_t value) { m_charType = value; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(ObjectId owner) { m_ownerId = owner; }
    // The level: the value of property 15; 0 without stats.
    int32_t GetLevel() const;
    bool IsPlayerObject() const { return m_isPlayerObject; }
    int32_t GetStealthMode() const { return m_stealthMode; }
    void SetStealthMode(int32_t mode) { m_stealthMode = mode; }
    float GetStealthRadius() const { return m_stealthRadius; }
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    float GetThrottleAccumulator() const { return m_throttleAccumulator; }
    void SetThrottleAccumulator(float value) { m_throttleAccumulator = value; }
    ObjectId GetLootContainerId() const { return m_lootContainerId; }
    void SetLootContainerId(ObjectId id) { m_lootContainerId = id; }
    uint32_t GetModelModeRequest() const { return m_modelMode; }
    // The creature's own animations for marks 31 and 32 of the model's data (0: none).
    void SetMarkAnimation(int32_t mark, uint32_t animation);

    // The process-wide list of dead creatures whose corpses are decaying.
    static std::vector<ObjectId>& GetDecayingCorpses();

    // The area-of-effect objects the creature made; they are deleted with it when its party goes.
    const std::vector<ObjectId>& GetOwnAreaOfEffectIds() const { return m_ownAreaEffects; }
    void AddOwnAreaOfEffect(ObjectId id) { m_ownAreaEffects.push_back(id); }

    // --- template and save (CCCreatureSave.cpp) ---
    // The loader: the template's top-level struct (name, tag, CharType and the placed-object
    // fields) and, when given, the saved creature struct. False when the template's struct cannot
    // be read.
    bool LoadFromTemplate(const CResGFF& gff, CResStruct top, const GFF4Struct* saved, uint32_t flag);
    // The creature struct "CRP1" and its index, -1 when refused.
    static int32_t DeclareCreatureStruct(GFF4Document& document);
    // "PLYR", after the creature struct it refers to (declared here when it is not yet); its
    // index, -1 when refused.
    static int32_t DeclarePlayerStruct(GFF4Document& document);
    // Both, in that order; the index of "PLYR".
    static int32_t DefineSaveStructs(GFF4Document& document);

    // --- items, equipment and item checks (CCCreatureItems.cpp, CCCreatureEquipment.cpp,
    // CCCreatureItemChecks.cpp, CCCreatureAppearance.cpp) ---
    static constexpr int32_t MainHandQuery = 1;
    // ItemPossessor: the inventory first, then the equipment.
    CCItem* FindItemByTag(const YDBase::YDString& tag) override;
    void RequestItems(ItemTransferResult& result, int32_t request, int32_t count) override;
    int32_t CountItemsByTag(const YDBase::YDString& tag) override;
    void OnItemAdded(CCItem& item) override;
    void OnItemRemoved(CCItem& item) override;

    // Puts the item into the slot of the weapon set (-1: the active set); an item already there
    // goes to the backpack. False when the slot is unknown or the item could not be placed.
    bool EquipItem(CCItem& item, int32_t slot, int32_t weaponSet);
    // Takes the item from wherever it is into the backpack.
    ItemTransferResult MoveItemToBackpack(CCItem& item);
    // -1: the next set.
    void SwitchWeaponSet(int32_t set);
    void CreateDefaultAmmunition(uint16_t baseItem, const CCItem* weapon, int32_t weaponSet);
    void DestroyDefaultAmmunition(int32_t weaponSet);
    void RefillAmmunition() override;
    void SetEquippedItemEffects(bool on);
    void SetAllEquipmentEffects(bool on);
    void ForEachWeaponSetItem(const std::function<void(CCItem&)>& operation);
    void GetWeaponIds(ObjectId& mainHand, ObjectId& offHand) const;
    // Hand 1 is the main hand, any other value the off hand; 0 without an item.
    float GetWeaponAttackRating(int32_t hand) const;
    float GetWeaponBaseDamage(int32_t hand) const;
    float GetWeaponStrengthModifier(int32_t hand) const;
    float GetWeaponArmourPenetration(ObjectId target, int32_t hand) const;
    bool HasRangedWeaponInMainHand() const;
    // Hand 0 or 1; null for any other.
    AttackRecord* GetHandRecord(int32_t hand);
    AttackRecord& GetCurrentAttackRecord() { return m_hands.target; }
    bool GetWeaponStyle(int32_t& style, int32_t& hands) const;
    // A tier value of 0 or less takes the area's.
    void ApplyMaterialProgression(int32_t tierValue);
    void ApplyEquipmentLayout();
    bool CanEquipByMask(const CCItem& item) const;
    uint32_t GetEquippableMask() const { return m_equippableMask; }
    uint32_t GetEquipmentLayout() const { return m_equipmentLayout.Value(); }
    bool CanSwitchWeaponSets() const { return m_canSwitchWeaponSets.Value(); }
    int32_t GetCombatant() const { return m_combatant; }
    void SetCombatant(int32_t value) { m_combatant = value; }
    // Moves the items and the money into the new inventory, which the creature then owns.
    void ReplaceInventory(Inventory* inventory);
    CCItem* FindBackpackItemByAbility(uint32_t ability, const YDBase::YDString& tag, bool exactOnly) const;
    static int32_t CountItemsWith(const ItemLocation& location, const std::function<bool(const CCItem&)>& predicate);
    bool HasHumanoidCombatAnimations() const;

    bool CheckItemPropertyScripts(const CCItem* item);
    bool MeetsItemRequirement(const CCItem& item, int32_t index) const;
    bool RunItemPropertyScript(const CCItem& item, int32_t index);
    // Verdict 0: the slot is not possible, 1: allowed, 2: refused.
    bool CanEquipInSlot(const CCItem& item, int32_t slot, int32_t* verdict);
    void AddItemProperty(CCItem& item, int32_t id, int32_t value);
    void RemoveItemProperty(CCItem& item, int32_t id);
    // The answer word that item property scripts set.
    int32_t GetItemScriptAnswer() const { return m_itemScriptAnswer; }
    void SetItemScriptAnswer(int32_t value) { m_itemScriptAnswer = value; }

    int32_t GetGender() const;
    void SetGender(int32_t gender);
    void SetRace(int32_t race);
    int32_t GetRacialType() const;
    // Animation of the combat state's current stance.
    uint32_t GetStanceAnimation() const;

    // --- interface views (CCCreatureViews.cpp) ---
    // Properties whose sum says that points wait to be spent.
    static constexpr int32_t PointsProperties[3] = {34, 35, 36};
    // A positive value lets a specialization be taken.
    static constexpr int32_t SpecializationPointsProperty = 38;
    static constexpr int32_t ClassProperty = 27;
    // Rules table of specializations, by class.
    static constexpr int32_t SpecializationTable = 3;
    static constexpr int32_t SummonEffectType = 1009;
    // Ability header kind of the skills; every other kind is a talent header.
    static constexpr uint8_t SkillHeaderKind = 3;

    // A rank of 0 removes the class's entry; "ClassRanks" notifies once in every case.
    void SetClassRank(uint32_t classId, uint32_t rank);
    // 0 when the creature has no rank in the class.
    uint32_t GetClassRank(uint32_t classId) const;
    static EffectGUIInfo* FindEffectView(uint32_t abilityId, const YDBase::YDDynArray<EffectGUIInfo*>& views);
    // One view per distinct ability among the effects, from the first effect of each.
    void RebuildEffectList();
    // Refreshes the timing of the views there are; makes and drops none.
    void UpdateEffectList();
    // The creator of the single summon effect of a summoned creature, else -1.
    ObjectId GetSummonerId();
    // Recomputes "CanLevelUp" from the points to spend and tells the party.
    void UpdateCanLevelUp();
    bool HasPointsToSpend() const;
    // Takes the portrait values that the current save header holds (player characters only).
    void LoadPortraitProperties();
    // Makes the renderer on first use, then frames and refreshes the portrait.
    bool GetPortraitRenderer();
    IPortraitRenderer* GetPortraitRendererObject() const { return m_portraitRenderer.get(); }
    PortraitProperties* GetPortraitProperties() const { return m_portraitProperties.Value(); }
    const YDBase::YDDynArray<ClassRank*>& GetClassRanks() const { return m_classRanks.Value(); }
    const YDBase::YDDynArray<EffectGUIInfo*>& GetEffectViews() const { return m_effectList.Value(); }
    SmartData::ShortArrayAttribute& GetMinimizedSkillHeaders() { return m_minimizedSkillHeaders; }
    SmartData::ShortArrayAttribute& GetMinimizedTalentHeaders() { return m_minimizedTalentHeaders; }
    void SetSummoned(bool summoned) { m_isSummonedCreature.SetValue(summoned); }

protected:
    bool AcceptsPlayerTag() override { return m_charType == 1; }

private:
    struct DescriptorTag
    {
    };
    explicit CCCreature(DescriptorTag);

    // One published attribute: its name and where the creature holds it (null while it has none).
    struct PublishedAttribute
    {
        const char16_t* name;
        SmartData::IAttribute* (*find)(CCCreature& creature);
    };
    static const std::vector<PublishedAttribute>& GetPublishedAttributeTable();

    // The second phase of construction (CCCreatureConstruction.cpp).
    void CreateComponents();
    void PublishAttributes();
    // Deletes the elements of an interface array and empties it.
    template <class T>
    static void DeleteElements(SmartData::ObjectArrayAttribute<T>& array);

    // Interface attributes, in declaration order.
    SmartData::BoolAttribute m_isCreature{true};
    SmartData::StringAttribute m_unnamedText;
    SmartData::TlkStringAttribute m_description;
    SmartData::IntAttribute m_rank{0};
    SmartData::StringAttribute m_portrait;
    SmartData::BoolAttribute m_isHostile{false};
    SmartData::BoolAttribute m_isInParty{false};
    SmartData::BoolAttribute m_isDead{false};
    SmartData::ObjectPointerAttribute<CCCreature> m_combatTarget{nullptr};
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_attributes;
    SmartData::ObjectArrayAttribute<ClassRank> m_classRanks;
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_heroicStats;
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_heroicPartyStats;
    SmartData::ObjectPointerAttribute<PortraitProperties> m_portraitProperties{nullptr};
    SmartData::IntAttribute m_floatyType{0};
    SmartData::ObjectArrayAttribute<EffectGUIInfo> m_effectList;
    SmartData::BoolAttribute m_paralyzed{false};
    SmartData::BoolAttribute m_poisoned{false};
    SmartData::BoolAttribute m_canChangeEquipment{true};
    SmartData::BoolAttribute m_isSummonedCreature{false};
    SmartData::UIntAttribute m_summonedCreatureId{static_cast<uint32_t>(InvalidObjectId)};
    SmartData::BoolAttribute m_inCombat{false};
    SmartData::UIntAttribute m_equipmentLayout{0u};
    SmartData::BoolAttribute m_canSwitchWeaponSets{true};
    SmartData::TlkStringAttribute m_currentAction;
    SmartData::StringAttribute m_currentActionIcon;
    SmartData::TlkStringAttribute m_pendingAction;
    SmartData::StringAttribute m_pendingActionIcon;
    SmartData::ShortArrayAttribute m_minimizedSkillHeaders;
    SmartData::ShortArrayAttribute m_minimizedTalentHeaders;

    ObjectLink m_objectLink;
    SmartData::FloatAttribute m_abilityUpkeepCost{0.0f};

    // Timing and state.
    ObjectId m_lootContainerId = InvalidObjectId;
    uint8_t m_charType = 0;
    ObjectId m_ownerId = 0;
    int32_t m_stealthMode = 0;
    float m_stealthRadius = DefaultStealthRadius;
    bool m_shown = false;
    bool m_isPlayerObject = false;
    uint32_t m_modelMode = 0;
    uint32_t m_markAnimations[2] = {0, 0};
    // -1: the next AI step runs at once.
    float m_throttleAccumulator = -1.0f;

    std::unique_ptr<CAppearance> m_appearance;
    // A new appearance waiting for its model.
    std::unique_ptr<CAppearance> m_pendingAppearance;
    std::unique_ptr<DirectMovementController> m_directMovement;
    MovementController m_movement;
    HandsRecord m_hands;
    std::unique_ptr<ActionProgress> m_actionProgress;
    std::unique_ptr<CombatState> m_combatState;

    SmartData::BoolAttribute m_userSelected{false};
    SmartData::BoolAttribute m_canLevelUp{false};
    // Owned through these attributes.
    SmartData::ObjectPointerAttribute<CCCreatureStats> m_stats{nullptr};
    SmartData::ObjectPointerAttribute<Equipment> m_equipment{nullptr};
    SmartData::ObjectPointerAttribute<Inventory> m_inventory{nullptr};
    SmartData::ObjectPointerAttribute<PartyTactics> m_tactics{nullptr};
    SmartData::BoolAttribute m_showAsAllyOnMap{false};

    std::vector<ObjectId> m_ownAreaEffects;

    // Items and equipment.
    uint32_t m_equippableMask = 0xFFFFFFFFu;
    bool m_materialProgressionDone = false;
    int32_t m_combatant = 0;
    int32_t m_itemScriptAnswer = 0;

    static inline int32_t s_propertyViewCount = 0;

    // Interface views: made on first use, released with the creature.
    std::unique_ptr<IPortraitRenderer> m_portraitRenderer;
};
