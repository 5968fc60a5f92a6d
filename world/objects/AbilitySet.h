#pragma once
// AbilitySet: the abilities a creature knows, grouped by ability type, the quickbar with its five
// slot sets, the auto-level-up choice and the modules the character was saved in. The creature
// stats own one and publish its members under fixed names; its save form is the struct "CPS1"
// with one list of "CQS1" entries per slot set.
//
// The set owns the instances of its four lists and the entries of its slot sets; the quick slots
// only point into the lists. Ability records come from a process-wide cache (GetAbilityRecord)
// that outlives every set until ClearAbilityCaches.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/objects/AbilityGUIInfo.h"
#include "world/objects/AbilityInstance.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Ability;
class AbilityCooldown;
class CCCreature;
class CCCreatureStats;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

// What the ability chains ask of the creature whose set they are drawn for.
class AbilityChainSubject
{
public:
    virtual ~AbilityChainSubject() = default;
    virtual bool KnowsAbility(uint32_t abilityId) const = 0;
    virtual bool CanLearnAbility(uint32_t abilityId) const = 0;
    // The state that a GUI type with bit 0 of its "flags" asks of the creature before its
    // abilities are drawn.
    virtual bool HasRequiredState() const = 0;
};

class AbilitySet final : public SmartData::Attribute<bool, SmartData::NoMemberLookup, SmartData::InternalStorage,
                                                     SmartData::ObserverNotification>
{
public:
    static constexpr int32_t QuickSlotCount = 50;
    static constexpr int32_t SlotSetCount = 5;
    // Rules table of abilities, row = ability id.
    static constexpr int32_t AbilityTable = 1;
    static constexpr int32_t GuiTypeTable = 111;
    enum AbilityType : int32_t
    {
        Talent = 1,
        Spell = 2,
        Skill = 3,
        ItemAbility = 4,
    };

    static constexpr uint32_t EntryStructType = 0x31535143u;  // "CQS1"
    static constexpr uint32_t SaveStructType = 0x31535043u;   // "CPS1"
    static constexpr uint32_t SlotSetFields[SlotSetCount] = {16308, 16313, 16314, 16315, 16316};
    static constexpr uint32_t EntryAbilityField = 16311;
    static constexpr uint32_t EntryTagField = 16312;
    static constexpr uint32_t EntryTemplateField = 16319;
    static constexpr uint32_t EntrySlotField = 16331;
    static constexpr uint32_t CurrentSetField = 16317;
    static constexpr uint32_t QuickbarLockedField = 16318;
    static constexpr uint32_t AutoLevelUpField = 16329;
    static constexpr uint32_t ModuleNamesField = 16339;
    static constexpr uint32_t ModuleCodesField = 16340;

    // One quickbar entry of a slot set.
    struct Entry
    {
        uint32_t abilityId = 0;
        YDBase::YDString tag;
        YDBase::YDString templateName;
        // The item that lends an item ability; not saved, the tag finds it again.
        ObjectId itemId = InvalidObjectId;
        int32_t errorCode = -1;
        bool errorChanged = true;
    };
    using SlotSet = std::map<int32_t, std::unique_ptr<Entry>>;

    using InstanceList = SmartData::ObjectArrayAttribute<AbilityInstance>;
    using ChainList = SmartData::ObjectArrayAttribute<AbilityGUIInfo>;
    using QuickSlot = SmartData::ObjectPointerAttribute<AbilityInstance>;
    using QuickSlotArray = SmartData::AttributeArray<QuickSlot>;

    AbilitySet();
    ~AbilitySet() override;
    AbilitySet(const AbilitySet&) = delete;
    AbilitySet& operator=(const AbilitySet&) = delete;

    // The list of an ability type; unknown types are talents.
    InstanceList& GetList(int32_t type);
    AbilityInstance* FindInstance(uint32_t abilityId, InstanceList& list, const YDBase::YDString& tag);
    // The type comes from the ability's rules row; null without one.
    AbilityInstance* FindInstanceById(uint32_t abilityId, const YDBase::YDString& tag);
    void SetInstanceError(uint32_t abilityId, int32_t errorCode, const YDBase::YDString& tag);
    // Adds the ability's instance to the type's list, or refreshes the one there with the same
    // source tag. When `itemId` names an item, that item becomes the instance's source (its tag,
    // template, icon and name). The cooldown entry is bound to the instance; null unbinds. Nothing
    // without the ability's record.
    AbilityInstance* AddAbility(uint32_t abilityId, int32_t type, ObjectId itemId, AbilityCooldown* cooldown);
    // A new instance for a quickbar entry whose item is not at hand: the source item's name and
    // icon come from its template. The record's type wins over `type`. Null without the record.
    AbilityInstance* AddAbilityFromEntry(uint32_t abilityId, int32_t type, const YDBase::YDString& tag,
                                         const YDBase::YDString& templateName);
    // The instance stops following its cooldown entry (the stats are about to let go of it).
    void ReleaseCooldown(uint32_t abilityId, int32_t type, const YDBase::YDString& tag);
    // Takes the instance out of its list (an item ability on the quickbar stays, only cleared).
    void RemoveAbility(uint32_t abilityId, int32_t type, const YDBase::YDString& tag);

    // Whether an item ability with the tag comes from an item (from `itemId`, unless that is -1).
    bool HasItemAbility(uint32_t abilityId, const YDBase::YDString& tag, ObjectId itemId);
    // Whether an item ability with the tag comes from an item that the creature may use.
    bool CanUseItemAbility(uint32_t abilityId, CCCreature& creature, const YDBase::YDString& tag);

    // What ForEachAbility tells the stats of each instance.
    enum class Tell
    {
        // (id, type, source item): the stats add the ability, an item ability with its source.
        Add,
        // (id, type, no tag, mode 3): the stats take the ability away, keeping quick slots.
        Remove,
    };
    // Tells the stats of every instance of the type's list, in list order. The list is read first,
    // so the stats may change it (taking abilities from the set's own creature) as they are told.
    void ForEachAbility(int32_t type, CCCreatureStats& stats, Tell tell = Tell::Add);

    bool IsOnQuickbar(uint32_t abilityId, const YDBase::YDString& tag) const;
    void RemoveFromQuickbar(uint32_t abilityId, const YDBase::YDString& tag);
    // Slots 50 and above are ignored.
    void ClearQuickSlot(int32_t slot);
    // The first slot at or after `from` without an entry in the current set.
    int32_t FindFreeSlot(int32_t from) const;
    // Puts an entry into the current set at `slot`, replacing one there.
    void SetEntry(int32_t slot, uint32_t abilityId, const YDBase::YDString& tag, const YDBase::YDString& templateName);
    void RebuildQuickSlots();

    int32_t GetCurrentSlotSet() const { return m_currentSet; }
    void SetCurrentSlotSet(int32_t set);
    const SlotSet& GetSlotSet(int32_t set) const { return m_slotSets[static_cast<size_t>(set)]; }
    bool NeedsRebuild() const { return m_rebuild != 0; }
    QuickSlotArray& GetQuickSlots() { return m_quickSlots; }
    SmartData::IntAttribute& GetAutoLevelUp() { return m_autoLevelUp; }
    ChainList& GetTalentChains() { return m_talentChains; }
    ChainList& GetSpellChains() { return m_spellChains; }
    ChainList& GetSkillChains() { return m_skillChains; }
    const YDBase::YDString& GetModuleNames() const { return m_moduleNames; }
    const YDBase::YDString& GetModuleCodes() const { return m_moduleCodes; }

    // Refills the chain list of a talent, spell or skill type from the process-wide chain tree;
    // an ability is drawn only when its own flags hold every bit of `flags`. Other types do nothing.
    void RebuildChains(int32_t type, uint32_t flags, const AbilityChainSubject& creature);

    // Every listed ability's instance is marked pending unless it cools down or shows an error or
    // warning; those no longer listed are cleared.
    void UpdatePendingActivations(const std::vector<std::pair<uint32_t, int32_t>>& pending);

    // The module names with `moduleName` and ";" appended unless the list holds it already.
    static YDBase::YDString AppendModule(const YDBase::YDString& list, const YDBase::YDString& moduleName);
    YDBase::YDString AppendCurrentModuleName() const;
    // The code that the module lists know a module by: "SP" for "single player", else the
    // "ModuleOverrides" row of that module name; empty when neither gives one.
    static YDBase::YDString GetModuleCode(const YDBase::YDString& moduleName);
    // The module codes with the current module's appended (unless it has none or is listed).
    YDBase::YDString AppendCurrentModuleCode() const;

    static void DeclareFields(GFF4StructDefinition& definition, GFF4Document& document);
    // "CPS1"; its index, -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    void SaveToGff(GFF4Struct& data) const;
    void LoadFromGff(const GFF4Struct& data);

    // Publishes the members in a member table under their interface names.
    void PublishMembers(SmartData::SmartObject& owner);
    // Takes the members (and the names the set's interface may have added) out again.
    static void WithdrawMembers(SmartData::SmartObject& owner);
    // Back to a set that holds nothing: instances, chains, quick slots and choices go.
    void Reset();
    // The current page's record of the slot; null when none.
    Entry* FindEntry(int32_t slot);
    void MarkChanged() { m_rebuild = 1; }

private:
    void ClearSlot(int32_t slot);

    QuickSlotArray m_quickSlots;
    uint8_t m_rebuild = 0;
    SmartData::IntAttribute m_autoLevelUp{0};
    InstanceList m_spells;
    InstanceList m_talents;
    InstanceList m_skills;
    InstanceList m_itemAbilities;
    ChainList m_talentChains;
    ChainList m_spellChains;
    ChainList m_skillChains;
    YDBase::YDString m_moduleNames;
    YDBase::YDString m_moduleCodes;
    std::vector<std::pair<uint32_t, int32_t>> m_pending;
    std::array<SlotSet, SlotSetCount> m_slotSets;
    int32_t m_currentSet = 0;
};

// The ability's record, read from the rules on first use; null when any of its columns cannot be
// read (nothing is cached then).
Ability* GetAbilityRecord(uint32_t abilityId);
// The preset type when it is not 0, else the ability's "abilitytype", else 0.
int32_t GetAbilityType(uint32_t abilityId, int32_t presetType);
// The ability `steps` prerequisite links above the given one; the walk stops early at an ability
// without record or without prerequisite, and that ability is the answer.
uint32_t GetPrereqAncestor(uint32_t abilityId, int32_t steps);
// Builds the process-wide talent, spell and skill chain trees from the ability table once; a later
// call keeps the trees until ClearAbilityCaches.
void BuildChainTrees();
// Empties the process-wide record cache and the chain trees.
void ClearAbilityCaches();
