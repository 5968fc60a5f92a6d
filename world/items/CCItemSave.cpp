// The item's save struct "ITL1": the placed-object fields an item keeps, then the item's own. A
// loaded item is made from its template (or is the live item of its id) before these fields are
// read, so only what can change after the template was read is saved.

#include "world/items/CCItem.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"
#include "world/items/ItemSaveValues.h"

#include <algorithm>

namespace
{
// These labels are what a save files its values under, so changing a number makes the loader miss
// that value in saves already written. A new saved field needs a line in DeclareSaveFields,
// SaveToGff and LoadFromSaveGff alike.
constexpr uint32_t DroppableField = 16224;
constexpr uint32_t StealableField = 16231;
constexpr uint32_t StackSizeField = 1002;
constexpr uint32_t AbilityField = 1011;
constexpr uint32_t RecipeField = 1020;
constexpr uint32_t PropertiesField = 1013;
constexpr uint32_t PowersField = 1014;
constexpr uint32_t PropertyEffectsField = 1015;
constexpr uint32_t PropertyVisualsField = 1018;
constexpr uint32_t OnHitPropertyField = 16233;
constexpr uint32_t OnHitPowerField = 16234;
constexpr uint32_t RunesField = 1019;
constexpr uint32_t DamagedField = 16225;
constexpr uint32_t BaseCostField = 1021;
constexpr uint32_t CostField = 1001;
constexpr uint32_t IrremovableField = 16228;
constexpr uint32_t IndestructibleField = 16229;
constexpr uint32_t MaterialField = 16230;
constexpr uint32_t InfiniteStockField = 16232;
constexpr uint32_t HeraldryField = 16237;

// Property effects and visuals are made again whenever the item is equipped; a save keeps only
// their places.
constexpr int32_t NoEffect = -1;

using ScriptDataGff4::ValueCount;
using ScriptDataGff4::ValueList;
}

// Builds the layout that SaveToGff fills. The type given here has to match the setter used there:
// UInt8 goes with SetByteField, Int32 with SetInt32Field, UInt32 with SetUInt32Field.
void CCItem::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclarePlotField(definition);
    DeclareEventScriptField(definition);
    DeclareNameField(definition);
    DeclareVarTableField(definition, document);
    DeclareEffectsField(definition, document);

    definition.AddField(DroppableField, GFF4::UInt8);
    definition.AddField(StealableField, GFF4::UInt8);
    definition.AddField(StackSizeField, GFF4::Int32);
    definition.AddField(AbilityField, GFF4::UInt32);
    definition.AddField(RecipeField, GFF4::Int32);
    definition.AddField(PropertiesField, GFF4::ListFlag | GFF4::Int32);
    definition.AddField(PowersField, GFF4::ListFlag | GFF4::Int32);
    definition.AddField(PropertyEffectsField, GFF4::ListFlag | GFF4::Int32);
    definition.AddField(PropertyVisualsField, GFF4::ListFlag | GFF4::Int32);
    definition.AddField(OnHitPropertyField, GFF4::Int32);
    definition.AddField(OnHitPowerField, GFF4::UInt32);
    // Runes are stored as template names, not object ids, because loading makes new rune items
    // that get ids of their own.
    definition.AddField(RunesField, GFF4::ListFlag | GFF4::String);
    definition.AddField(DamagedField, GFF4::UInt8);
    definition.AddField(BaseCostField, GFF4::Int32);
    definition.AddField(CostField, GFF4::Int32);
    definition.AddField(IrremovableField, GFF4::UInt8);
    definition.AddField(IndestructibleField, GFF4::UInt8);
    definition.AddField(MaterialField, GFF4::Int32);
    definition.AddField(InfiniteStockField, GFF4::UInt8);
    definition.AddField(HeraldryField, GFF4::UInt8);
}

// Fills a struct laid out by DeclareSaveFields. Only the template name of a rune is written, so
// what LoadFromSaveGff brings back is a fresh item made from that template.
void CCItem::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetByteField(DroppableField, m_droppable ? 1 : 0);
    data.SetByteField(StealableField, m_stealable ? 1 : 0);
    data.SetInt32Field(StackSizeField, GetStackSize());
    data.SetUInt32Field(AbilityField, GetAbilityId());
    data.SetInt32Field(RecipeField, GetRecipeId());
    data.SetByteField(DamagedField, static_cast<uint8_t>(GetDamaged()));

    if (const GFF4List runes = ValueList(data, RunesField, GFF4::String); !runes.IsEmpty())
    {
        // Slots without runes save as an empty list: a plain item carries no rune names.
        const uint32_t count = HasRuneAttached() ? static_cast<uint32_t>(m_runeSlots.size()) : 0;
        if (ScriptDataGff4::ResizeValues(runes, count))
        {
            // The place in the list is the slot number, so an empty slot writes an empty name
            // instead of being skipped. Three slots with a rune only in the middle one save as "",
            // its template name, "".
            for (uint32_t i = 0; i < count; ++i)
            {
                const CCItem* rune = Find(m_runeSlots[i]);
                ScriptDataGff4::SetStringAt(runes, i, rune ? rune->GetTemplateName() : YDBase::YDString());
            }
        }
    }

    // The four lists go together: a struct without one of them keeps no properties at all.
    if (data.HasField(PropertiesField) && data.HasField(PowersField) && data.HasField(PropertyEffectsField) &&
        data.HasField(PropertyVisualsField))
    {
        // Ids and powers are split into two parallel lists, tied together only by index.
        // Properties (7, power 3) and (9, power 1) become {7, 9} and {3, 1}.
        std::vector<int32_t> ids;
        std::vector<int32_t> powers;
        for (const Property& property : m_properties)
        {
            ids.push_back(property.id);
            powers.push_back(property.power);
        }
        // Sized like the property list so that all four lists have the same length; two properties
        // give {-1, -1} for both effects and visuals.
        const std::vector<int32_t> none(m_properties.size(), NoEffect);
        ItemSaveValues::WriteIntList(data, PropertiesField, ids);
        ItemSaveValues::WriteIntList(data, PowersField, powers);
        ItemSaveValues::WriteIntList(data, PropertyEffectsField, none);
        ItemSaveValues::WriteIntList(data, PropertyVisualsField, none);
    }

    data.SetInt32Field(OnHitPropertyField, m_activeOnHitProperty);
    data.SetUInt32Field(OnHitPowerField, m_activeOnHitPower);
    data.SetInt32Field(BaseCostField, m_baseCost);
    data.SetInt32Field(CostField, GetCost());
    data.SetByteField(IrremovableField, IsIrremovable() ? 1 : 0);
    data.SetByteField(IndestructibleField, IsIndestructible() ? 1 : 0);
    data.SetInt32Field(MaterialField, GetMaterial());
    data.SetByteField(InfiniteStockField, IsInfiniteStock() ? 1 : 0);
    data.SetByteField(HeraldryField, GetHeraldry());
}

// Reads the fields over the values the item already has, which serve as the fallback for most of
// them. Returns 0 if the base object fails to load, before any item field is touched, and 1
// otherwise.
int32_t CCItem::LoadFromSaveGff(const GFF4Struct& data)
{
    if (CCObject::LoadFromSaveGff(data) == 0)
        return 0;
    m_droppable = data.GetByteField(DroppableField, m_droppable ? 1 : 0) != 0;
    if (data.HasField(StealableField))
        m_stealable = data.GetByteField(StealableField, m_stealable ? 1 : 0) != 0;
    // Only a positive count is accepted. A saved 0 or -2 is logged and the current stack size
    // stays.
    if (const int32_t stack = data.GetInt32Field(StackSizeField, GetStackSize()); stack > 0)
        m_stackSize.SetValue(stack);
    else
        QM_LOG(Error, u"Item %u: saved stack size %d is no stack; %d kept", GetId(), stack, GetStackSize());
    if (data.HasField(DamagedField))
        SetDamaged(data.GetByteField(DamagedField, 0));
    // The ability field also decides whether properties are read at all: without it the item keeps
    // both its current ability and its current properties.
    if (data.HasField(AbilityField))
    {
        SetAbilityId(data.GetUInt32Field(AbilityField, GetAbilityId()));
        std::vector<int32_t> ids;
        std::vector<int32_t> powers;
        // Both lists must be readable before the current properties are dropped. The id list sets
        // the length: ids {7, 9} with powers {3} load as (7, 3) and (9, 0), and surplus powers are
        // cut off.
        if (ItemSaveValues::ReadIntList(data, PropertiesField, ids) &&
            ItemSaveValues::ReadIntList(data, PowersField, powers))
        {
            // A power the damaged save lost counts as 0.
            powers.resize(ids.size(), 0);
            // The saved list replaces the properties that came with the template; without the
            // clear, AddProperty would run on top of them.
            m_properties.clear();
            for (size_t i = 0; i < ids.size(); ++i)
                AddProperty(ids[i], powers[i]);
        }
    }
    // Property and power belong together, so a struct with only one of them set changes neither.
    if (!data.IsFieldUnset(OnHitPropertyField) && !data.IsFieldUnset(OnHitPowerField))
        SetActiveOnHitProperty(data.GetInt32Field(OnHitPropertyField, m_activeOnHitProperty),
                               data.GetUInt32Field(OnHitPowerField, m_activeOnHitPower));
    SetRecipeId(data.GetInt32Field(RecipeField, GetRecipeId()));
    if (data.HasField(BaseCostField))
        m_baseCost = data.GetInt32Field(BaseCostField, m_baseCost);
    SetCost(data.GetInt32Field(CostField, GetCost()));
    if (data.HasField(IrremovableField))
        SetIrremovable(data.GetByteField(IrremovableField, 0) != 0);
    if (data.HasField(IndestructibleField))
        SetIndestructible(data.GetByteField(IndestructibleField, 0) != 0);
    // The saved cost stands: the material comes back without recomputing it.
    m_material.SetValue(data.GetInt32Field(MaterialField, GetMaterial()));
    if (!data.IsFieldUnset(InfiniteStockField))
        SetInfiniteStock(data.GetByteField(InfiniteStockField, 0) != 0);
    if (!data.IsFieldUnset(HeraldryField))
        SetHeraldry(data.GetByteField(HeraldryField, GetHeraldry()));

    const GFF4List runes = ValueList(data, RunesField, GFF4::String);
    uint32_t runeCount = ValueCount(runes);
    if (runeCount > MaxRuneSlots)
    {
        QM_LOG(Error, u"Item %u: %u saved runes; the first %u kept", GetId(), runeCount,
               static_cast<uint32_t>(MaxRuneSlots));
        runeCount = static_cast<uint32_t>(MaxRuneSlots);
    }
    // An item loaded again gives up the runes its last load made.
    if (runeCount > 0)
    {
        // The slots must forget these ids while m_heldRunes still lists them. The clear that
        // follows destroys the runes, and any slot still naming one would point at an item that is
        // gone.
        for (const std::unique_ptr<CCItem>& rune : m_heldRunes)
            std::replace(m_runeSlots.begin(), m_runeSlots.end(), rune->GetId(), InvalidObjectId);
        m_heldRunes.clear();
    }
    // The slot list grows to fit the save but never shrinks here: two saved names leave three
    // existing slots at three, while an item without slots gets two.
    if (runeCount > m_runeSlots.size())
        m_runeSlots.resize(runeCount, InvalidObjectId);
    // List index i is slot i, as SaveToGff wrote it. Empty names and templates that fail are
    // passed over without moving later runes down a slot.
    for (uint32_t i = 0; i < runeCount; ++i)
    {
        const YDBase::YDString name = ScriptDataGff4::StringAt(runes, i);
        if (name.IsEmpty())
            continue;
        std::unique_ptr<CCItem> rune = CreateFromTemplate(ResRef(name), YDBase::YDString());
        if (!rune)
        {
            QM_LOG(Error, u"Item %u: rune template \"%ls\" of slot %u does not load; the slot stays empty", GetId(),
                   name.c_str(), i);
            continue;
        }
        // The name is set again from the save because SaveToGff writes GetTemplateName, so the
        // next save carries the same name.
        rune->SetTemplateName(name);
        // The id has to be taken before the rune is moved into m_heldRunes, since the moved-from
        // pointer is null. The slot only names the rune; m_heldRunes owns it.
        m_runeSlots[i] = rune->GetId();
        m_heldRunes.push_back(std::move(rune));
    }
    EnterTagInModule();
    return 1;
}
