#pragma once
// PartyTactics: the tactics of a party member, the rules by which the combat AI acts for it when
// the player does not. The live list ("TacticsList") is what the AI reads; the player keeps whole
// lists in a few custom slots and loads them back, and scripts offer presets by id which, once
// applied, the creature's scripts fill in (script event 83). Every list is kept at one length, so
// a tactic slot that the player gains or loses appears or goes in all of them at once.
//
// Which preset the live list came from ("PresetType", "PresetIndex") and whether the player changed
// it since ("Dirty") is kept for the tactics screen and saved with the rest ("PTT1" in the owner's
// field 16822). The screen edits the rows through their attributes and the six tactics messages,
// and asks the list queries which targets, conditions, commands, abilities and items a row may
// offer; those read the rules tables 140 (targets), 139 (base conditions), 137 (conditions),
// 141 (commands) and 1 (abilities).
//
// Update thread only.

#include "base/containers/YDDynArray.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <vector>

class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class DirtyPresetMessage;
class LoadPresetMessage;
class SavePresetMessage;
class SetBehaviourMessage;
class RefreshTacticsDataMessage;
class ValidateActionMessage;

// One row of tactics: when the target matches the condition, perform the command with its
// parameter. Only numbers are kept: ids of rows of the tactics tables, an ability id and, for the
// use-item command, the item's object id with what the screen shows of it.
class PartyTacticEntry final : public SmartData::SmartObject
{
public:
    // The use-ability and use-item commands.
    static constexpr int32_t UseAbilityCommand = 4;
    static constexpr int32_t UseItemCommand = 7;

    PartyTacticEntry();
    PartyTacticEntry(const PartyTacticEntry& other);
    PartyTacticEntry& operator=(const PartyTacticEntry& other);
    ~PartyTacticEntry() override;
    PartyTacticEntry* Clone() const override { return new PartyTacticEntry(*this); }

    bool IsEnabled() const { return m_enabled.Value(); }
    int32_t GetTargetType() const { return m_target.Value(); }
    ObjectId GetTargetId() const { return m_targetId.Value(); }
    int32_t GetCondition() const { return m_condition.Value(); }
    ObjectId GetConditionId() const { return m_conditionId.Value(); }
    int32_t GetCommand() const { return m_command.Value(); }
    int32_t GetCommandParameter() const { return m_commandParameter.Value(); }
    ObjectId GetCommandItem() const { return m_commandItem.Value(); }
    const YDBase::YDString& GetItemName() const { return m_itemName.Value(); }
    const YDBase::YDString& GetItemIcon() const { return m_itemIcon.Value(); }
    const YDBase::YDString& GetItemTag() const { return m_itemTag; }
    const YDBase::YDString& GetItemTemplate() const { return m_itemTemplate; }

    void SetEnabled(bool enabled) { m_enabled.SetValue(enabled); }
    void SetTargetType(int32_t target) { m_target.SetValue(target); }
    void SetTargetId(ObjectId id) { m_targetId.SetValue(id); }
    void SetCondition(int32_t condition) { m_condition.SetValue(condition); }
    void SetConditionId(ObjectId id) { m_conditionId.SetValue(id); }
    void SetCommand(int32_t command) { m_command.SetValue(command); }
    void SetCommandParameter(int32_t parameter) { m_commandParameter.SetValue(parameter); }
    void SetCommandItem(ObjectId item) { m_commandItem.SetValue(item); }
    void SetItemTag(const YDBase::YDString& tag) { m_itemTag = tag; }
    void SetItemTemplate(const YDBase::YDString& name) { m_itemTemplate = name; }

    // What a script writes of a row in one go.
    void Assign(bool enabled, int32_t targetType, int32_t condition, int32_t command, int32_t parameter);
    // An empty, enabled row; the member ids of target and condition stay.
    void Reset();
    // Copies what a preset keeps of a row (not the item), without notifying.
    void CopyValuesFrom(const PartyTacticEntry& source);
    // Brings the use-item row's item up to date: from the item itself while it exists, else (with
    // `readTemplates`) from the template that was saved with the row.
    void RefreshItemData(bool readTemplates);

    // "PTE1"; the tag and template only where the struct declares them.
    void SaveToGff(GFF4Struct& data) const;
    void LoadFromGff(const GFF4Struct& data);

private:
    void DeclareAttributes();

    SmartData::BoolAttribute m_enabled{false};
    SmartData::IntAttribute m_target{0};
    SmartData::UIntAttribute m_targetId{0};
    SmartData::IntAttribute m_condition{0};
    SmartData::UIntAttribute m_conditionId{0};
    SmartData::IntAttribute m_command{0};
    SmartData::IntAttribute m_commandParameter{0};
    SmartData::UIntAttribute m_commandItem{InvalidObjectId};
    SmartData::StringAttribute m_itemName;
    SmartData::StringAttribute m_itemIcon;
    YDBase::YDString m_itemTag;
    YDBase::YDString m_itemTemplate;
};

class PartyTactics final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(PartyTactics)

public:
    using EntryList = YDBase::YDDynArray<PartyTacticEntry*>;

    // Where the live list came from.
    static constexpr int32_t PresetNone = 0;
    static constexpr int32_t PresetCustom = 1;
    static constexpr int32_t PresetScript = 2;
    static constexpr int32_t DefaultCustomSlots = 3;
    static constexpr int32_t DefaultNumTactics = 4;
    // The script event that asks the owner's scripts to fill in an applied preset.
    static constexpr int32_t ApplyPresetEvent = 83;
    // The training step that loading a preset completes.
    static constexpr int32_t PresetTrainingStep = 1072;
    // The stats property that the behaviour setting writes.
    static constexpr int32_t BehaviourProperty = 18;

    // The rules tables the queries read.
    static constexpr int32_t AbilityTable = 1;
    static constexpr int32_t ConditionTable = 137;
    static constexpr int32_t BaseConditionTable = 139;
    static constexpr int32_t TargetTable = 140;
    static constexpr int32_t CommandTable = 141;

    explicit PartyTactics(ObjectId owner = InvalidObjectId);
    ~PartyTactics() override;
    PartyTactics(const PartyTactics&) = delete;
    PartyTactics& operator=(const PartyTactics&) = delete;
    // A copy with rows of its own: the owner, the attributes and every list.
    PartyTactics* Clone() const override;

    ObjectId GetOwner() const { return m_owner; }

    // The tactics of the creature with the id; null without such a creature or tactics.
    static PartyTactics* GetForCreature(ObjectId creature);
    // The live row at the index; null outside the list.
    PartyTacticEntry* GetEntry(int32_t index) const;
    static PartyTacticEntry* GetEntryOfCreature(ObjectId creature, int32_t index);

    bool IsEnabled() const { return m_enabled.Value(); }
    void SetEnabled(bool enabled) { m_enabled.SetValue(enabled); }

    int32_t GetNumTactics() const { return m_tactics.Value().Size(); }
    const EntryList& GetTacticsList() const { return m_tactics.Value(); }
    // Resizes the live list and every custom slot's list; new rows are fresh, rows past the count
    // go. A negative count changes nothing.
    void SetNumTactics(int32_t count);
    // Deletes the rows at `count` and above and makes fresh rows up to it.
    static void ResizeEntryList(EntryList& list, int32_t count);
    // Copies what presets keep of each row, only when both lists are as long.
    static void CopyEntryValues(EntryList& destination, const EntryList& source);

    // --- presets ---
    // The ids of the script presets, in the order they joined.
    std::vector<int32_t> GetPresetIds() const;
    // Appends the id unless it is listed already.
    void AddPresetId(int32_t id);
    // The id of the script preset the live list came from; 0 when it came from elsewhere or was
    // changed since.
    int32_t GetActivePresetId() const;
    // Resets the live rows and asks the owner's scripts to fill in the listed preset; an id that
    // is not listed changes nothing.
    void ApplyPresetId(int32_t id);

    int32_t GetNumCustomSlots() const { return static_cast<int32_t>(m_customPresets.size()); }
    EntryList& GetCustomPreset(int32_t slot) { return m_customPresets[static_cast<size_t>(slot)]; }
    int32_t GetPresetType() const { return m_presetType.Value(); }
    int32_t GetPresetIndex() const { return m_presetIndex.Value(); }
    void SetPreset(int32_t type, int32_t index)
    {
        m_presetType.SetValue(type);
        m_presetIndex.SetValue(index);
    }
    bool IsDirty() const { return m_dirty.Value(); }
    void SetDirty(bool dirty) { m_dirty.SetValue(dirty); }

    // Every live row's item, as RefreshItemData of the row.
    void RefreshItemData(bool readTemplates);

    // --- the tactics screen's messages (each reports handled) ---
    bool HandleMessage(const LoadPresetMessage& message);
    bool HandleMessage(const SavePresetMessage& message);
    bool HandleMessage(const DirtyPresetMessage& message);
    bool HandleMessage(const SetBehaviourMessage& message);
    bool HandleMessage(const RefreshTacticsDataMessage& message);
    bool HandleMessage(const ValidateActionMessage& message);

    // --- what a row may offer. Each query fills the optional output arrays and answers whether
    // anything qualifies; without output it stops at the first. A target of a per-member row
    // comes once per party member, paired with the member's id (-1 for the others).
    static bool ListTargets(ObjectId creature, std::vector<int32_t>* targets, std::vector<ObjectId>* members);
    static bool ListBaseConditions(int32_t targetType, std::vector<int32_t>* out);
    static bool ListConditions(int32_t baseCondition, int32_t targetType, std::vector<int32_t>* conditions,
                               std::vector<ObjectId>* members);
    static bool ListActions(ObjectId creature, int32_t targetType, int32_t baseCondition, std::vector<int32_t>* out);
    static bool ListAbilities(ObjectId creature, int32_t targetType, int32_t baseCondition, std::vector<int32_t>* out);
    static bool ListModalAbilities(ObjectId creature, std::vector<int32_t>* out);
    // The party's items whose ability suits the target. With an output array it answers false
    // whatever it listed: the screen only reads the array.
    static bool ListItems(int32_t targetType, std::vector<ObjectId>* out);
    // Whether the command may stand in a row with the target and base condition.
    static bool ValidateCommand(ObjectId creature, int32_t targetType, int32_t baseCondition, int32_t command,
                                int32_t parameter, ObjectId item);

    // --- save ("PTE1" a row, "PTL1" a custom slot, "PTT1" the whole in the owner's 16822) ---
    static void DeclareGffStructs(GFF4StructDefinition& parent, GFF4Document& document);
    // Nothing when the owner's struct has no field 16822.
    void SaveToGff(GFF4Struct& owner) const;
    void LoadFromGff(const GFF4Struct& owner);
    static void SaveEntryList(const GFF4Struct& data, const EntryList& list);
    static void LoadEntryList(const GFF4Struct& data, EntryList& list);

private:
    void DeclareAttributes();
    EntryList& LiveList() { return m_tactics.MutableValue(); }
    void SignalPresetLoaded() const;

    ObjectId m_owner;
    SmartData::BoolAttribute m_enabled{true};
    SmartData::ObjectArrayAttribute<PartyTacticEntry> m_tactics;
    SmartData::IntArrayAttribute m_presetIds;
    std::vector<EntryList> m_customPresets;
    SmartData::IntAttribute m_numCustomSlots{DefaultCustomSlots};
    SmartData::IntAttribute m_presetIndex{0};
    SmartData::IntAttribute m_presetType{PresetCustom};
    SmartData::BoolAttribute m_dirty{false};
};
