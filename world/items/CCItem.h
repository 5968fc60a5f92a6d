#pragma once
// CCItem: the game object of type 7, one item or one stack of identical items. It is a placed
// object for its id, tag, name, variables and effects, but it normally lives in an item location
// (an inventory, the equipment, a container), which owns it.
//
// This is the item's first form: its base item, stack, flags, material, model data for the wearer's
// appearance, its property and requirement lists and its users, read from an item template's
// "BaseItem", "Tag" and "StackSize" and the fields beside them, and its save struct. Cost
// computation, rune handling and models come with the item's own handling.
//
// Update thread only.

#include "resources/resref/ResRef.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <vector>

class AttachRuneToItemMessage;
class DetachRuneFromItemMessage;
#include <memory>
#include <vector>

class CGameEffect;
class GFF4Document;
class GFF4StructDefinition;
class ItemLocation;

class CCItem : public CCObject
{
public:
    // `AbilityID` of an item that grants none.
    static constexpr uint32_t NoAbility = 200000;
    // The resource type of item templates (".uti").
    static constexpr int32_t TemplateResourceType = 2025;

    struct Property
    {
        int32_t id = 0;
        int32_t power = 0;
    };
    struct Requirement
    {
        int32_t propertyId = 0;
        float minimum = 0.0f;
    };

    // `requestedId` -1 asks the registry for a new id.
    explicit CCItem(ObjectId requestedId);
    ~CCItem() override;

    CCItem* AsItem() override { return this; }
    void UpdateHostility() override {}
    void AITick() override { RunEffectsAndCommandStep(); }

    // Reads the item template `name` (".uti" added when the name has no extension). A non-empty
    // `newTag` replaces the template's tag. False when the template cannot be opened or read.
    virtual bool Load(const ResRef& name, bool fromSave, const YDBase::YDString& newTag);
    // Reads a labelled item template's struct: "BaseItem", "Tag", "StackSize" and the flags,
    // material and model fields. False only for an unloaded file.
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;

    // --- save struct "ITL1" (CCItemSave.cpp) ---
    // The placed-object fields an item keeps, then the item's own.
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    void SaveToGff(GFF4Struct& data) override;
    // Fields the struct lacks keep their values; runes named by the struct are made from their
    // templates and belong to this item from then on.
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;

    // Makes the items of a template holding `stackSize` in all, one stack after another as the
    // maximum stack size allows, each with the tag (when not empty). False when the template does
    // not load; `out` then holds none.
    static bool CreateFromTemplate(const ResRef& name, const YDBase::YDString& tag, int32_t stackSize,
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
    uint16_t GetBaseItem() const { return m_baseItem; }
    void SetBaseItem(uint16_t baseItem) { m_baseItem = baseItem; }
    // A base-item table cell of the item's row; the fallback when missing.
    int32_t GetBaseItemColumn(uint32_t column, int32_t fallback) const;
    int32_t GetStackSize() const { return m_stackSize.Value(); }
    // Sets the stack size; a stack that reaches 0 or less is destroyed.
    virtual void SetStackSize(int32_t size);
    int32_t GetMaxStackSize() const { return m_maxStackSize; }
    void SetMaxStackSize(int32_t size) { m_maxStackSize = size; }
    // A new item of the same template, base item and material holding `count` of this stack. A
    // store's endless stack keeps its own count and may give any positive count.
    std::unique_ptr<CCItem> SplitStack(int32_t count);
    // Whether the two are interchangeable: equal tag, material, ability, damage and removal marks,
    // and the same properties with the same powers in any order. Stack sizes, names, endless stock
    // and runes do not count.
    bool CanMergeWith(const CCItem& other) const;
    // Whether this item can go onto the target's stack: both stackable, the target not full, the
    // two interchangeable.
    bool CanStackWith(const CCItem& target) const;
    // Takes what fits of the source's stack into this one. True when all of it fitted (the caller
    // destroys the source) or this is an endless stack; false when it cannot stack here or when
    // the source keeps the rest.
    bool AbsorbStack(CCItem& source);
    // The group a list location keeps the item in.
    int32_t GetStackingGroup() const { return m_stackingGroup; }
    void SetStackingGroup(int32_t group) { m_stackingGroup = group; }

    // --- icon ---
    // The template's icon, else the base item's default icon; empty when neither has one.
    YDBase::YDString GetIconName() const;
    void SetIconName(const YDBase::YDString& icon) { m_icon = icon; }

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
    void SetAbilityId(uint32_t id) { m_abilityId.SetValue(id); }
    int32_t GetDamaged() const { return m_damaged.Value(); }
    void SetDamaged(int32_t value) { m_damaged.SetValue(value); }
    // "Unique": the template's mark of an item of which the party keeps one.
    int32_t GetUnique() const { return m_unique.Value(); }
    void SetUnique(int32_t value) { m_unique.SetValue(value); }

    // --- material ---
    int32_t GetMaterial() const { return m_material.Value(); }
    // A new material changes the cost with it.
    void SetMaterial(int32_t row);
    // The row of the material-progression table; 0 for an item without progression.
    int32_t GetMaterialProgression() const { return m_materialProgression.Value(); }
    void SetMaterialProgression(int32_t row) { m_materialProgression.SetValue(row); }

    // --- model data that a wearer's appearance takes ---
    uint8_t GetModelVariation() const { return m_modelVariation; }
    void SetModelVariation(uint8_t variation) { m_modelVariation = variation; }
    int32_t GetTint() const { return m_tint; }
    void SetTint(int32_t tint) { m_tint = tint; }

    // Whether a follower needs the off-hand training to carry the item in the off hand; the item
    // kinds that do come with the base-item handling.
    bool NeedsOffHandAbility() const { return false; }

    // --- properties and requirements ---
    const std::vector<Property>& GetProperties() const { return m_properties; }
    const std::vector<Requirement>& GetRequirements() const { return m_requirements; }
    // Adds the property; false (nothing changes) when the item has it already.
    bool AddProperty(int32_t id, int32_t power);
    // Index of the first property with the id, -1 when none.
    int32_t FindProperty(int32_t id) const;
    // Whether the item carries the property that waives its requirements: the one whose id row 18
    // of the timer table (105) names. False when the table does not name one.
    bool HasRulesProperty() const;
    bool RemovePropertyAt(int32_t index);
    void AddRequirement(int32_t propertyId, float minimum) { m_requirements.push_back({propertyId, minimum}); }
    // Applies the last property to the wearer, and withdraws a property's effects from it. The
    // effects themselves come with the property handling; until then the item only tells its
    // observers.
    void ApplyLastProperty(ObjectId wearer);
    void RemovePropertyEffects(int32_t index, ObjectId wearer);

    // --- users ---
    // 0: no limit.
    int32_t GetUserLimit() const { return m_userLimit; }
    void SetUserLimit(int32_t limit) { m_userLimit = limit; }
    const std::vector<ObjectId>& GetUsers() const { return m_users; }
    void AddUser(ObjectId id) { m_users.push_back(id); }

    // --- runes (CCItemRunes.cpp) ---
    // Takes the rune into the slot when the slot is empty.
    bool HandleMessage(const AttachRuneToItemMessage& message);
    // Takes the rune out of the slot.
    bool HandleMessage(const DetachRuneFromItemMessage& message);
    // The rune in the slot, -1 for an empty one.
    ObjectId GetRune(int32_t slot) const;
    // --- script-facing data: heraldry, flags, value, runes, pending visual effects ---
    uint8_t GetHeraldry() const { return m_heraldry; }
    void SetHeraldry(uint8_t heraldry) { m_heraldry = heraldry; }
    bool IsIrremovable() const { return m_irremovable.Value(); }
    void SetIrremovable(bool value) { m_irremovable.SetValue(value); }
    bool IsIndestructible() const { return m_indestructible.Value(); }
    void SetIndestructible(bool value) { m_indestructible.SetValue(value); }
    int32_t GetCost() const { return m_cost.Value(); }
    void SetCost(int32_t value) { m_cost.SetValue(value); }
    bool IsStackable() const { return m_maxStackSize > 1; }
    // The attached runes by slot; an empty slot holds -1.
    const std::vector<ObjectId>& GetRuneSlots() const { return m_runeSlots; }
    void SetRuneSlots(std::vector<ObjectId> slots) { m_runeSlots = std::move(slots); }
    bool HasRuneAttached() const;
    // The distinct property ids in their first order, with those of the attached runes after them
    // when asked.
    void CollectPropertyIds(std::vector<int32_t>& out, bool includeRunes) const;
    // The sum of the powers of the properties with the id, with the attached runes' when asked.
    int32_t GetPropertyPower(int32_t id, bool includeRunes) const;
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

    // The most items one CreateFromTemplate makes; a larger count is cut to it.
    static constexpr int32_t MaxCreatedItems = 10000;
    // The most rune slots an item has.
    static constexpr size_t MaxRuneSlots = 5;

    // The live item of the id, or null.
    static CCItem* Find(ObjectId id);

    // --- where it is ---
    ItemLocation* GetLocation() const { return m_location; }
    ObjectId GetPossessorId() const { return m_possessorId; }
    void SetPossessorId(ObjectId id) { m_possessorId = id; }

private:
    friend class ItemLocation;

    uint16_t m_baseItem = 0;
    YDBase::YDString m_icon;
    std::vector<ObjectId> m_subItems;
    int32_t m_maxStackSize = 1;
    bool m_droppable = false;
    bool m_stealable = false;
    bool m_fixed = false;
    uint8_t m_modelVariation = 0;
    int32_t m_tint = 0;
    int32_t m_userLimit = 0;
    std::vector<ObjectId> m_users;
    std::vector<Property> m_properties;
    std::vector<Requirement> m_requirements;
    ItemLocation* m_location = nullptr;
    ObjectId m_possessorId = InvalidObjectId;
    bool m_destroying = false;
    int32_t m_stackingGroup = 0;

    uint8_t m_heraldry = 0;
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
    int32_t m_baseCost = 0;
    int32_t m_activeOnHitProperty = NoOnHitProperty;
    uint32_t m_activeOnHitPower = 0;
    // Runes that a save brought back; the item deletes them with itself.
    std::vector<std::unique_ptr<CCItem>> m_restoredRunes;
};
