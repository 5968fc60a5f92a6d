#pragma once
// CCItem: the game object of type 7, one item or one stack of identical items. It is a placed
// object for its id, tag, name, variables and effects, but it normally lives in an item location
// (an inventory, the equipment, a container), which owns it.
//
// Properties (CCItemProperties.cpp) are rows of the item-property table (107) with a power. While
// the item is equipped each one puts a lasting effect on the wielder, or, for on-hit properties,
// shows a visual on the item and tells the wielder's scripts of every hit. Runes (CCItemRunes.cpp)
// are items held in rune slots whose properties count as the host's.
//
// The base-item half (row, variation, model and icon names, slots) is CItem. An item is read from
// a labelled item template (".uti") or a GFF V4.0 one, from an entry of a template's item list,
// and from its save struct "ITL1". Its properties, runes and requirements are kept in their least
// form: applying them to a wielder comes with the item-property handling.
//
// Update thread only.

#include "resources/resref/ResRef.h"
#include "world/items/CItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class AttachRuneToItemMessage;
class DetachRuneFromItemMessage;
class RepairItemMessage;
struct OnHitAttack;

class CGameEffect;
class GFF4Document;
class GFF4StructDefinition;
class ItemLocation;

class CCItem : public CCObject, public CItem
{
    QM_DECLARE_RECEIVER_TYPE(CCItem)

public:
    // `AbilityID` of an item that grants none.
    static constexpr uint32_t NoAbility = 200000;
    // The resource type of item templates (".uti").
    static constexpr int32_t TemplateResourceType = 2025;

    // One property, with the effect it put on the wielder and the visual it put on the item
    // while equipped (-1: none); those two are made again at every equip.
    struct Property
    {
        int32_t id = 0;
        int32_t power = 0;
        int32_t effectId = -1;
        int32_t visualId = -1;
    };

    // Game events an item handles itself.
    static constexpr int32_t ConsumeUnitEvent = 16;
    static constexpr int32_t DestroyItemEvent = 11;

    // `requestedId` -1 asks the registry for a new id.
    explicit CCItem(ObjectId requestedId);
    // A new item (new id) with the source's base-item half, stack size and group; the rest is
    // initial until CopyFrom.
    explicit CCItem(const CCItem& source);
    CCItem& operator=(const CCItem&) = delete;
    ~CCItem() override;

    CCItem* AsItem() override { return this; }
    void UpdateHostility() override {}
    void AITick() override { RunEffectsAndCommandStep(); }
    // 16 uses up one unit of the stack (the last one destroys the item); 11 takes a destroyable
    // item out of its location through its possessor before it goes.
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    // With no delay the item leaves its location at once, so that nothing counts it while the
    // destruction waits for its turn.
    void ScheduleDestroy(float delay) override;

    // Every value back to that of a new item, base item 0.
    void ResetState();
    // Takes the source's tag, name, template, plot flag, variables (when asked), effects, flags,
    // base item, stack, material, cost and properties; runes are not copied, and the new item is
    // wielded by nobody.
    void CopyFrom(const CCItem& source, bool copyVariables);
    // The base item, then its published values and maximum stack size.
    void SetBaseItem(uint16_t baseItem) override;

    // Reads the item template `name` (".uti" added when the name has no extension): a GFF V4.0
    // template when the data is one, else a labelled one. A non-empty `newTag` replaces the
    // template's tag. False when the template cannot be opened or read.
    virtual bool Load(const ResRef& name, bool fromSave, const YDBase::YDString& newTag);
    // Loads the named model into the item's own model object (made when it has none). A model that
    // already holds the name stays; on failure the base item's default model is loaded in its place.
    // True only when the named model is loaded.
    virtual bool LoadModel(const YDBase::YDString& name);
    // The item's own model lets go of what it holds.
    virtual void ReleaseModel();
    // An item is seen through its wielder's model: the weapon in the main hand as the model's
    // attachment 3, in the off hand or the ammunition slot as attachment 4 (when the wielder's model
    // holds weapons), any other equipped item as the wielder's own model. Null when nobody wields
    // it or the wielder has no model.
    IAnimatedModel* GetAnimatedModel() const override;
    // The area of the object whose location holds the item; null when it lies in no location or
    // that location's owner is no placed object.
    CCArea* GetAreaObject() override;

    // Reads a labelled item template's struct. False when the base item has no row in the
    // base-item table.
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // Reads a GFF V4.0 item template: base item (1000), stack size (1002), variation (1007). False
    // when the base item has no row.
    bool LoadTransformFromGff(const GFF4Struct& data, uint32_t flag) override;
    // Reads an entry of a template's item list: the item template it names ("TemplateResRef",
    // else "InventoryRes"; none leaves the item as it is), then the entry's own values. False when
    // the named template does not load.
    bool LoadFromListEntry(const CResGFF& gff, CResStruct entry);
    // The entry's "StackSize", "Droppable", "Stealable" and "Infinite"; what it lacks is kept.
    virtual bool ReadListEntryOverrides(const CResGFF& gff, CResStruct entry);
    // Publishes the base item's values: its id, inventory size, icon, slots and rune slot mask.
    void PublishBaseItemAttributes();

    // --- save struct "ITL1" (CCItemSave.cpp) ---
    // The placed-object fields an item keeps, then the item's own.
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    void SaveToGff(GFF4Struct& data) override;
    // Fields the struct lacks keep their values; runes named by the struct are made from their
    // templates and belong to this item from then on.
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;

    // A new item (new id) of the template, with the tag when not empty; null when the template
    // does not load.
    static std::unique_ptr<CCItem> CreateFromTemplate(const ResRef& name, const YDBase::YDString& tag);
    // Makes `count` units of a template: a stackable one in full stacks and one with the rest, any
    // other as `count` items; a count of 1 or less gives one item of the template's own stack
    // size. False when the template does not load; `out` then holds none.
    static bool CreateItems(const ResRef& name, const YDBase::YDString& tag, int32_t count,
                            std::vector<std::unique_ptr<CCItem>>& out);
    // What the interface shows of an item that has not been created, read from the template
    // `name` without making one: the icon (the template's "Icon" without its extension, else the
    // base item's default icon), the name and description as text, and the granted ability. False,
    // writing nothing, when the template cannot be opened; the icon is written whenever it can be,
    // the others only when their fields exist.
    static bool ReadTemplateDisplayInfo(const ResRef& name, YDBase::YDString& nameOut,
                                        YDBase::YDString& descriptionOut, YDBase::YDString& iconOut,
                                        int32_t& abilityOut);
    // Set on the items that a script created.
    bool IsScriptCreated() const { return m_scriptCreated; }
    void SetScriptCreated(bool value) { m_scriptCreated = value; }

    // The items that belong to this one (the arrows of a quiver, the parts of a set), by id.
    const std::vector<ObjectId>& GetSubItems() const { return m_subItems; }
    void SetSubItems(std::vector<ObjectId> items) { m_subItems = std::move(items); }

    // --- base item and stack ---
    int32_t GetStackSize() const { return m_stackSize.Value(); }
    // Sets the stack size; a stack that reaches 0 or less is destroyed.
    virtual void SetStackSize(int32_t size);
    // The base-item table's stack size, read when the base item is set (0 when it does not say);
    // 1 or less: the item does not stack.
    int32_t GetMaxStackSize() const { return m_maxStackSize; }
    void SetMaxStackSize(int32_t size) { m_maxStackSize = size; }
    // A copy of this item holding `count` of this stack. A store's endless stack keeps its own
    // count and may give any positive count.
    std::unique_ptr<CCItem> SplitStack(int32_t count);
    // Whether the two are interchangeable: equal tag, material, ability, damage, removal and store
    // marks (what a store visit traded stays apart until the visit ends), and the same properties
    // with the same powers in any order. Stack sizes, names, endless stock and runes do not count.
    bool CanMergeWith(const CCItem& other) const;
    // Whether this item can go onto the target's stack: both stackable, the target not full, the
    // two interchangeable.
    bool CanStackWith(const CCItem& target) const;
    // Takes what fits of the source's stack into this one. True when all of it fitted (the caller
    // destroys the source) or this is an endless stack; false when it cannot stack here or when
    // the source keeps the rest.
    bool AbsorbStack(CCItem& source);
    // The group a list location keeps the item in ("StackingGroupID").
    int32_t GetStackingGroup() const { return static_cast<int32_t>(m_stackingGroup.Value()); }
    void SetStackingGroup(int32_t group) { m_stackingGroup.SetValue(static_cast<uint32_t>(group)); }

    // --- base-item values ---
    int32_t GetItemType() const { return m_itemType; }
    bool ShowsMaterial() const { return m_showsMaterial != 0; }
    int32_t GetSoundVariation() const { return GetBaseItemColumn(BaseItemColumn::SoundVariation, 0); }
    uint32_t GetRuneSlotMask() const { return m_runeSlotMask.Value(); }
    int32_t GetCommandValue() const { return GetBaseItemColumn(BaseItemColumn::CommandValue, 0); }
    // The row of the material table (159) for the item's material (89 column "Material"), 0 when
    // the tables do not say.
    int32_t GetMaterialRow() const;
    // A statistic of the base item (table 110, the column named by table 109's "Label") times the
    // material's factor for it (1 when missing or not above 0); 0 when the base item has none.
    float GetBaseStat(int32_t statistic) const;
    bool IsActiveOnHitProperty(int32_t id) const { return m_activeOnHitProperty == id; }
    const TlkString& GetDescription() const { return m_description.Value(); }
    void SetDescription(const TlkString& text) { m_description.SetValue(text); }
    uint32_t GetStoreFlag() const { return m_storeFlag.Value(); }
    void SetStoreFlag(uint32_t flag) { m_storeFlag.SetValue(flag); }
    bool IsNewlyAcquired() const { return m_newlyAcquired.Value(); }
    void SetNewlyAcquired(bool value) { m_newlyAcquired.SetValue(value); }
    int32_t GetInventorySubgroup() const { return m_inventorySubgroup; }
    void SetInventorySubgroup(int32_t subgroup) { m_inventorySubgroup = subgroup; }
    int32_t GetBodyTint() const { return m_bodyTint; }
    int32_t GetBodyTintMask() const { return m_bodyTintMask; }

    // --- flags ---
    bool IsDroppable() const { return m_droppable; }
    void SetDroppable(bool droppable) { m_droppable = droppable; }
    bool IsStealable() const { return m_stealable; }
    void SetStealable(bool stealable) { m_stealable = stealable; }
    // A fixed item cannot be taken off or replaced.
    bool IsFixed() const { return m_fixed; }
    void SetFixed(bool fixed) { m_fixed = fixed; }
    bool IsDefaultAmmo() const { return m_defaultAmmo.Value(); }
    void SetDefaultAmmo(bool value) { m_defaultAmmo.SetValue(value); }
    uint32_t GetAbilityId() const { return m_abilityId.Value(); }
    // The ability and the removal marks tell the location, which may keep the item elsewhere.
    void SetAbilityId(uint32_t id) { SetMark(m_abilityId, id); }
    int32_t GetDamaged() const { return m_damaged.Value(); }
    // Not while the item is equipped; the location hears of the change.
    void SetDamaged(int32_t value);
    // "Unique": the template's mark of an item of which the party keeps one.
    int32_t GetUnique() const { return m_unique.Value(); }
    void SetUnique(int32_t value) { m_unique.SetValue(value); }

    // --- material ---
    int32_t GetMaterial() const { return m_material.Value(); }
    // A new material: an equipped item's statistics and look follow on the wielder, runes in slots
    // the material no longer has are deleted, and the cost is worked out again.
    void SetMaterial(int32_t row);
    // The row of the material-progression table; 0 for an item without progression.
    int32_t GetMaterialProgression() const { return m_materialProgression.Value(); }
    void SetMaterialProgression(int32_t row) { m_materialProgression.SetValue(row); }

    // Whether a follower needs the off-hand training to carry the item in the off hand; the item
    // kinds that do come with the base-item handling.
    bool NeedsOffHandAbility() const { return false; }

    // --- properties and requirements (CCItemProperties.cpp) ---
    const std::vector<Property>& GetProperties() const { return m_properties; }
    // Appends the property; false (nothing changes) when the item has the id already.
    bool AddProperty(int32_t id, int32_t power, int32_t effectId = -1, int32_t visualId = -1);
    // Erases the property with the id (later ones move down); an absent id changes nothing.
    void RemoveProperty(int32_t id);
    // Index of the property with the id, -1 when none.
    int32_t FindProperty(int32_t id) const;
    bool HasProperty(int32_t id) const { return FindProperty(id) >= 0; }
    // Whether the item carries the property that waives its requirements: the one whose id row 18
    // of the timer table (105) names. False when the table does not name one.
    bool HasRulesProperty() const;
    // The powers of the properties with the id, with the attached runes' (at any depth) when asked.
    int32_t SumPropertyPower(int32_t id, bool includeRunes) const;
    // Appends the property ids not yet in `out`, in their order, then the runes' when asked.
    void CollectPropertyIds(std::vector<int32_t>& out, bool includeRunes) const;

    // Puts every property's effect on the wielder and its visual on the item, then the runes'
    // with the same host: `host` is the equipped item, which the effects name as their creator.
    void ApplyAllProperties(CCObject& wielder, CCItem& host);
    void ApplyProperty(CCObject& wielder, CCItem& host, int32_t index);
    // Removes every lasting effect that `creator` (-1: this item) made, from the wielder and from
    // this item, the on-hit visual, and the same in the runes.
    void RemoveAllPropertyEffects(CCObject& wielder, ObjectId creator);
    // Removes the effect and the visual of one property.
    void RemovePropertyEffects(CCObject& wielder, int32_t index);
    // The on-hit visual of the equipped `host`: the strongest on-hit property among the host's own
    // and its runes' shows (the later of equal powers).
    void ApplyOnHitVisual(CCItem& host, int32_t index, int32_t id, int32_t power);
    void RemoveOnHitVisual(CCItem& host);
    // Shows the last on-hit property of this item, else of the first rune that has one; false
    // when none has.
    bool RefreshOnHitVisual(CCItem& host);
    // Queues script event 65 to the item for each on-hit property (and each rune's) of a hit that
    // `owner` made or took.
    void SignalOnHitProperties(const OnHitAttack& attack, ObjectId owner);

    // Requirement 0 or 1 of the base item (table 6), with the material's modifier; a wielder that
    // knows ability 17023 and is stronger in property 4 than in 1 meets a property-1 requirement
    // with property 4. False, with 0 and 0, for any other index or without the table.
    bool GetRequirement(int32_t which, int32_t& property, float& value, const CCObject* wielder) const;
    // 0, 1 or 2: how many requirement columns of the base item are set.
    int32_t GetRequirementCount() const;
    // Clears the damage, also while equipped, with the interface's click.
    bool Repair();
    bool HandleMessage(const RepairItemMessage& message);

    // --- users ---
    // 0: no limit.
    int32_t GetUserLimit() const { return m_userLimit; }
    void SetUserLimit(int32_t limit) { m_userLimit = limit; }
    const std::vector<ObjectId>& GetUsers() const { return m_users; }
    void AddUser(ObjectId id) { m_users.push_back(id); }
    // Every entry of the creature leaves the list.
    void RemoveUser(ObjectId id) { std::erase(m_users, id); }

    // --- runes (CCItemRunes.cpp) ---
    // The rune slots the item has: none unless its integer variable 13 is set, else the base
    // item's and the material's "RuneCount", at most MaxRuneSlots.
    int32_t GetRuneSlotCount() const;
    // Takes the rune out of its location into the empty slot; the item holds it from then on. A
    // rune that is this item, or that holds this item at any depth, is refused.
    bool AttachRune(ObjectId rune, int32_t slot);
    // Gives the rune of the slot to the player party's inventory; it stays when refused there.
    bool DetachRune(int32_t slot);
    bool HandleMessage(const AttachRuneToItemMessage& message);
    bool HandleMessage(const DetachRuneFromItemMessage& message);
    // Whether `item` is this one or sits among its runes at any depth.
    bool HoldsAsRune(const CCItem& item) const;
    // The rune in the slot, -1 for an empty one.
    ObjectId GetRune(int32_t slot) const;
    // --- script-facing data: heraldry, flags, value, runes, pending visual effects ---
    bool IsIrremovable() const { return m_irremovable.Value(); }
    void SetIrremovable(bool value) { SetMark(m_irremovable, value); }
    bool IsIndestructible() const { return m_indestructible.Value(); }
    void SetIndestructible(bool value) { SetMark(m_indestructible, value); }
    int32_t GetCost() const { return m_cost.Value(); }
    void SetCost(int32_t value) { m_cost.SetValue(value); }
    // Not default ammunition, and the base item stacks.
    bool IsStackable() const { return !IsDefaultAmmo() && m_maxStackSize > 1; }
    // The attached runes by slot; an empty slot holds -1.
    const std::vector<ObjectId>& GetRuneSlots() const { return m_runeSlots; }
    void SetRuneSlots(std::vector<ObjectId> slots) { m_runeSlots = std::move(slots); }
    bool HasRuneAttached() const;
    // The item's value for a stat id, as its properties add up; 0 until properties carry stats.
    virtual float GetStat(int32_t /*stat*/) const { return 0.0f; }
    // Visual effects added while the item has no possessor to show them; the one of highest
    // priority (the later of equals) is the one to show once it has.
    void AddPendingVisualEffect(std::unique_ptr<CGameEffect> effect);
    const std::vector<std::unique_ptr<CGameEffect>>& GetPendingVisualEffects() const { return m_pendingVisualEffects; }
    const CGameEffect* GetShownPendingVisualEffect() const { return m_shownPendingVisualEffect; }

    // --- value, crafting and the store's endless stacks ---
    // The cost from the base cost, the material's multiplier, the properties' costs by power and
    // the attached runes' costs. Data and scripts can make the sum pass the 32-bit range: it is
    // kept at its ends.
    void ComputeCost();
    // The cost before material and properties.
    int32_t GetBaseCost() const { return m_baseCost; }
    void SetBaseCost(int32_t cost) { m_baseCost = cost; }
    // The recipe a recipe item teaches; 0 for none.
    int32_t GetRecipeId() const { return m_recipeId.Value(); }
    void SetRecipeId(int32_t id) { m_recipeId.SetValue(id); }
    bool IsInfiniteStock() const { return m_infiniteStock.Value(); }
    void SetInfiniteStock(bool value) { m_infiniteStock.SetValue(value); }
    // The on-hit property whose visual the item shows, NoOnHitProperty for none, and its power.
    static constexpr int32_t NoOnHitProperty = 200000;
    int32_t GetActiveOnHitProperty() const { return m_activeOnHitProperty; }
    uint32_t GetActiveOnHitPower() const { return m_activeOnHitPower; }
    void SetActiveOnHitProperty(int32_t id, uint32_t power)
    {
        m_activeOnHitProperty = id;
        m_activeOnHitPower = power;
    }

    // The most items one CreateItems makes; a larger count is cut to it.
    static constexpr int32_t MaxCreatedItems = 10000;
    // The most rune slots an item has.
    static constexpr size_t MaxRuneSlots = 5;

    // How urgently templates are read: items are made while the game waits for them.
    static constexpr uint32_t TemplatePriority = 3;

    // The live item of the id, or null.
    static CCItem* Find(ObjectId id);

    // --- where it is ---
    ItemLocation* GetLocation() const { return m_location; }
    ObjectId GetWielderId() const { return m_wielderId; }
    void SetWielderId(ObjectId id) { m_wielderId = id; }

private:
    friend class ItemLocation;

    void DeclareItemAttributes();
    template <class AttributeType, class Value>
    void SetMark(AttributeType& attribute, Value value)
    {
        attribute.SetValue(value);
        TellLocation();
    }
    void TellLocation();

    std::vector<ObjectId> m_subItems;
    int32_t m_maxStackSize = 1;
    bool m_droppable = false;
    bool m_stealable = false;
    bool m_fixed = false;
    int32_t m_userLimit = 0;
    std::vector<ObjectId> m_users;
    std::vector<Property> m_properties;
    ItemLocation* m_location = nullptr;
    bool m_destroying = false;
    ObjectId m_wielderId = InvalidObjectId;
    int32_t m_wielderData = 0;
    int32_t m_bodyTintMask = 0;
    int32_t m_bodyTint = 0;
    int32_t m_inventorySubgroup = 0;
    int32_t m_itemType = 0;
    int32_t m_showsMaterial = 0;
    bool m_published = false;

    bool m_scriptCreated = false;
    std::vector<ObjectId> m_runeSlots;
    std::vector<std::unique_ptr<CGameEffect>> m_pendingVisualEffects;
    const CGameEffect* m_shownPendingVisualEffect = nullptr;
    SmartData::BoolAttribute m_irremovable{false};
    SmartData::BoolAttribute m_indestructible{false};
    SmartData::IntAttribute m_cost{0};
    SmartData::IntAttribute m_material{0};
    SmartData::IntAttribute m_materialProgression{0};
    SmartData::BoolAttribute m_defaultAmmo{false};
    SmartData::IntAttribute m_damaged{0};
    SmartData::IntAttribute m_unique{0};
    SmartData::IntAttribute m_stackSize{1};
    SmartData::UIntAttribute m_abilityId{NoAbility};
    SmartData::IntAttribute m_recipeId{0};
    SmartData::BoolAttribute m_infiniteStock{false};
    SmartData::UIntAttribute m_runeSlotMask{0};
    SmartData::IntAttribute m_baseItemId{0};
    SmartData::TlkStringAttribute m_description;
    SmartData::IntAttribute m_sizeX{0};
    SmartData::IntAttribute m_sizeY{0};
    SmartData::StringAttribute m_iconAttribute;
    SmartData::UIntAttribute m_equippableSlots{0};
    SmartData::UIntAttribute m_storeFlag{0};
    SmartData::UIntAttribute m_stackingGroup{0};
    SmartData::BoolAttribute m_newlyAcquired{false};
    int32_t m_baseCost = 0;
    int32_t m_activeOnHitProperty = NoOnHitProperty;
    uint32_t m_activeOnHitPower = 0;
    // The attached runes the item owns (attached, or brought back by a save); it deletes them with
    // itself.
    std::vector<std::unique_ptr<CCItem>> m_heldRunes;
    std::unique_ptr<CCItem> ReleaseHeldRune(ObjectId id);
    void ResizeRuneSlots(size_t count);
};
