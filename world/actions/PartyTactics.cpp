#include "world/actions/PartyTactics.h"

#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"

#include <algorithm>

namespace
{
constexpr uint32_t EntryStructType = YDBase::FourCC("PTE1");
constexpr uint32_t SlotStructType = YDBase::FourCC("PTL1");
constexpr uint32_t TacticsStructType = YDBase::FourCC("PTT1");

// In the owner's struct.
constexpr uint32_t TacticsField = 16822;
// "PTT1" and "PTL1".
constexpr uint32_t EntriesField = 16824;
constexpr uint32_t EnabledField = 16823;
constexpr uint32_t DirtyField = 16832;
constexpr uint32_t PresetTypeField = 16833;
constexpr uint32_t PresetIndexField = 16834;
constexpr uint32_t PresetIdsField = 16835;
constexpr uint32_t CustomSlotsField = 16836;
// "PTE1".
constexpr uint32_t EntryEnabledField = 16825;
constexpr uint32_t EntryTargetField = 16826;
constexpr uint32_t EntryConditionField = 16827;
constexpr uint32_t EntryCommandField = 16828;
constexpr uint32_t EntryParameterField = 16829;
constexpr uint32_t EntryItemTagField = 16837;
constexpr uint32_t EntryItemTemplateField = 16838;
constexpr uint32_t EntryTargetIdField = 16818;
constexpr uint32_t EntryConditionIdField = 16819;

void SaveEntry(GFF4Struct& data, const PartyTactics::Entry& entry)
{
    data.SetByteField(EntryEnabledField, entry.enabled ? 1 : 0);
    data.SetByteField(EntryTargetField, static_cast<uint8_t>(entry.targetType));
    data.SetUInt16Field(EntryConditionField, static_cast<uint16_t>(entry.condition));
    data.SetInt32Field(EntryCommandField, entry.command);
    data.SetInt32Field(EntryParameterField, entry.commandParameter);
    if (data.HasField(EntryItemTagField))
    {
        data.SetStringField(EntryItemTagField, entry.itemTag);
        data.SetStringField(EntryItemTemplateField, entry.itemTemplate);
    }
    data.SetUInt32Field(EntryTargetIdField, entry.target);
    data.SetUInt32Field(EntryConditionIdField, entry.conditionObject);
}

PartyTactics::Entry LoadEntry(const GFF4Struct& data)
{
    PartyTactics::Entry entry;
    entry.enabled = data.GetByteField(EntryEnabledField, 0) != 0;
    entry.targetType = data.GetByteField(EntryTargetField, 0);
    entry.condition = data.GetUInt16Field(EntryConditionField, 0);
    entry.command = data.GetInt32Field(EntryCommandField, 0);
    entry.commandParameter = data.GetInt32Field(EntryParameterField, 0);
    if (data.HasField(EntryItemTagField))
    {
        entry.itemTag = data.ReadStringField(EntryItemTagField, YDBase::YDString());
        entry.itemTemplate = data.ReadStringField(EntryItemTemplateField, YDBase::YDString());
    }
    entry.target = data.GetUInt32Field(EntryTargetIdField, InvalidObjectId);
    entry.conditionObject = data.GetUInt32Field(EntryConditionIdField, InvalidObjectId);
    return entry;
}

void SaveEntryList(const GFF4Struct& data, const std::vector<PartyTactics::Entry>& entries)
{
    GFF4List list = data.GetList(EntriesField);
    if (list.IsEmpty() || !list.Resize(0) || !list.Resize(static_cast<uint32_t>(entries.size())))
        return;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
        SaveEntry(element, entries[i]);
    }
}

// The list takes the saved length; an element of another struct type comes back as a fresh entry.
void LoadEntryList(const GFF4Struct& data, std::vector<PartyTactics::Entry>& entries)
{
    if (!data.HasField(EntriesField))
        return;
    const GFF4List list = data.GetList(EntriesField);
    const uint32_t count = list.GetCount();
    entries.assign(count, PartyTactics::Entry());
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty() || element.GetStructType() != EntryStructType)
        {
            QM_LOG(Error, u"Tactics: entry %u is no tactic struct; left empty", i);
            continue;
        }
        entries[i] = LoadEntry(element);
    }
}
}

PartyTactics::PartyTactics() : m_customPresets(DefaultCustomSlots)
{
    DeclareAttribute(u"Enabled", m_enabled);
}

PartyTactics::~PartyTactics() = default;

void PartyTactics::AddPresetId(int32_t id)
{
    const bool present = std::any_of(m_presets.begin(), m_presets.end(), [id](const Preset& p) { return p.id == id; });
    if (present)
        return;
    Preset preset;
    preset.id = id;
    preset.tactics.resize(m_tactics.size());
    m_presets.push_back(std::move(preset));
}

void PartyTactics::SetNumTactics(int32_t count)
{
    if (count < 0)
        return;
    const auto size = static_cast<size_t>(count);
    m_tactics.resize(size);
    for (Preset& preset : m_presets)
        preset.tactics.resize(size);
    for (std::vector<Entry>& slot : m_customPresets)
        slot.resize(size);
}

void PartyTactics::DeclareGffStructs(GFF4StructDefinition& parent, GFF4Document& document)
{
    GFF4StructDefinition entry(EntryStructType);
    entry.AddField(EntryEnabledField, GFF4::UInt8);
    entry.AddField(EntryTargetField, GFF4::UInt8);
    entry.AddField(EntryConditionField, GFF4::UInt16);
    entry.AddField(EntryCommandField, GFF4::Int32);
    entry.AddField(EntryParameterField, GFF4::Int32);
    entry.AddField(EntryItemTagField, GFF4::String);
    entry.AddField(EntryItemTemplateField, GFF4::String);
    entry.AddField(EntryTargetIdField, GFF4::UInt32);
    entry.AddField(EntryConditionIdField, GFF4::UInt32);
    const int32_t entryIndex = document.AddStructDefinition(entry);
    if (entryIndex < 0)
        return;

    GFF4StructDefinition slot(SlotStructType);
    slot.AddField(EntriesField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    const int32_t slotIndex = document.AddStructDefinition(slot);
    if (slotIndex < 0)
        return;

    GFF4StructDefinition tactics(TacticsStructType);
    tactics.AddField(EntriesField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    tactics.AddField(EnabledField, GFF4::UInt8);
    tactics.AddField(DirtyField, GFF4::UInt8);
    tactics.AddField(PresetTypeField, GFF4::UInt8);
    tactics.AddField(PresetIndexField, GFF4::UInt8);
    tactics.AddField(PresetIdsField, GFF4::ListFlag | GFF4::UInt8);
    tactics.AddField(CustomSlotsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(slotIndex));
    const int32_t tacticsIndex = document.AddStructDefinition(tactics);
    if (tacticsIndex >= 0)
        parent.AddField(TacticsField, GFF4::StructFlag | static_cast<uint32_t>(tacticsIndex));
}

void PartyTactics::SaveToGff(GFF4Struct& owner) const
{
    if (owner.IsEmpty() || !owner.HasField(TacticsField))
        return;
    GFF4Struct data = owner.GetStruct(TacticsField);
    if (data.IsEmpty())
        return;
    data.SetByteField(EnabledField, IsEnabled() ? 1 : 0);
    if (data.HasField(DirtyField))
    {
        // A preset that a script made active is the script preset at its place in the id list.
        int32_t type = m_presetType;
        int32_t index = m_presetIndex;
        for (size_t i = 0; m_activePresetId != 0 && i < m_presets.size(); ++i)
        {
            if (m_presets[i].id == m_activePresetId)
            {
                type = PresetScript;
                index = static_cast<int32_t>(i);
                break;
            }
        }
        data.SetByteField(DirtyField, m_dirty ? 1 : 0);
        data.SetByteField(PresetTypeField, static_cast<uint8_t>(type));
        data.SetByteField(PresetIndexField, static_cast<uint8_t>(index));
        const GFF4List ids = ScriptDataGff4::ValueList(data, PresetIdsField, GFF4::UInt8);
        if (ScriptDataGff4::ResizeValues(ids, static_cast<uint32_t>(m_presets.size())))
            for (size_t i = 0; i < m_presets.size(); ++i)
                *ScriptDataGff4::ValueAt(ids, static_cast<uint32_t>(i)) = static_cast<uint8_t>(m_presets[i].id);
        GFF4List slots = data.GetList(CustomSlotsField);
        if (!slots.IsEmpty() && slots.Resize(0) && slots.Resize(static_cast<uint32_t>(m_customPresets.size())))
            for (size_t i = 0; i < m_customPresets.size(); ++i)
                SaveEntryList(slots.GetStructElement(static_cast<uint32_t>(i)), m_customPresets[i]);
    }
    SaveEntryList(data, m_tactics);
}

void PartyTactics::LoadFromGff(const GFF4Struct& owner)
{
    if (owner.IsEmpty() || !owner.HasField(TacticsField))
        return;
    const GFF4Struct data = owner.GetStruct(TacticsField);
    if (data.IsEmpty())
        return;
    SetEnabled(data.GetByteField(EnabledField, 0) != 0);
    if (data.HasField(DirtyField))
    {
        m_dirty = data.GetByteField(DirtyField, m_dirty ? 1 : 0) != 0;
        m_presetType = data.GetByteField(PresetTypeField, static_cast<uint8_t>(m_presetType));
        m_presetIndex = data.GetByteField(PresetIndexField, static_cast<uint8_t>(m_presetIndex));
        const GFF4List ids = ScriptDataGff4::ValueList(data, PresetIdsField, GFF4::UInt8);
        m_presets.clear();
        for (uint32_t i = 0, count = ScriptDataGff4::ValueCount(ids); i < count; ++i)
            m_presets.push_back(Preset{*ScriptDataGff4::ValueAt(ids, i), {}});
        const GFF4List slots = data.GetList(CustomSlotsField);
        const uint32_t stored = std::min<uint32_t>(slots.GetCount(), static_cast<uint32_t>(m_customPresets.size()));
        for (uint32_t i = 0; i < stored; ++i)
        {
            const GFF4Struct slot = slots.GetStructElement(i);
            if (slot.IsEmpty() || slot.GetStructType() != SlotStructType)
            {
                QM_LOG(Error, u"Tactics: custom slot %u is no slot struct; kept as it was", i);
                continue;
            }
            LoadEntryList(slot, m_customPresets[i]);
        }
        // Only an unchanged script preset is one that scripts can ask for.
        const bool scriptPreset = m_presetType == PresetScript && !m_dirty && m_presetIndex >= 0 &&
                                  static_cast<size_t>(m_presetIndex) < m_presets.size();
        m_activePresetId = scriptPreset ? m_presets[static_cast<size_t>(m_presetIndex)].id : 0;
    }
    LoadEntryList(data, m_tactics);
    for (Preset& preset : m_presets)
        preset.tactics.resize(m_tactics.size());
}
