// The item's properties: the list, the lasting effects and visuals they put on the wielder and the
// item while it is equipped, the on-hit visual and events, the requirements, the material and
// repair.

#include "world/items/CCItem.h"

#include "base/hash/Crc32.h"
#include "client/GameLayerServices.h"
#include "messages/game/StoreMessages.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/items/Equipment.h"
#include "world/items/ItemCombatServices.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The first three constants pick a table of the item rules. RequirementWaiverRow is a row inside
// TimerRulesTable, which HasRulesProperty reads to learn a property id.
constexpr int32_t ItemPropertyRulesTable = 107;
constexpr int32_t ItemMaterialRulesTable = 159;
constexpr int32_t TimerRulesTable = 105;
constexpr int32_t RequirementWaiverRow = 18;

namespace PropertyColumn
{
// Columns are addressed by the hash of their lower-case names. ApplyProperty also compares these
// hashes with the hash of a cell's text, so Float0 and Float1 serve both as columns to read and as
// names to match.
constexpr uint32_t Type = Crc32Wide(u"iptype");
constexpr uint32_t Effect = Crc32Wide(u"effect");
constexpr uint32_t Int0 = Crc32Wide(u"int0");
constexpr uint32_t Int1 = Crc32Wide(u"int1");
constexpr uint32_t Float0 = Crc32Wide(u"float0");
constexpr uint32_t Float1 = Crc32Wide(u"float1");
constexpr uint32_t ScalingVector = Crc32Wide(u"scalingvector");
constexpr uint32_t Visual = Crc32Wide(u"vfx");
}

namespace RequirementColumn
{
constexpr uint32_t Property1 = Crc32Wide(u"reqprop1");
constexpr uint32_t Value1 = Crc32Wide(u"reqprop1val");
constexpr uint32_t Property2 = Crc32Wide(u"reqprop2");
constexpr uint32_t Value2 = Crc32Wide(u"reqprop2val");
constexpr uint32_t MaterialModifier = Crc32Wide(u"reqprop1mod");
}

// Property types: a lasting effect on the wielder, or a visual and an event on every hit.
constexpr int32_t WielderEffectProperty = 1;
constexpr int32_t OnHitProperty = 2;
constexpr int32_t ItemVisualEffectType = 4;
constexpr int32_t OnHitScriptEvent = 65;
// A wielder that knows this ability meets strength requirements with its dexterity when that is
// the higher of the two.
constexpr int32_t DexterityForStrengthAbility = 17023;
constexpr int32_t StrengthProperty = 1;
constexpr int32_t DexterityProperty = 4;
constexpr int32_t KnownAbilityKind = 2;
// The repair click of the interface's sound table.
constexpr int32_t RepairSoundCategory = 77;

int32_t PropertyInt(int32_t id, uint32_t column)
{
    // A cell that can't be read counts as 0, which the callers take as no type, no effect or no
    // visual.
    return ItemRules::Get().IntOr(ItemPropertyRulesTable, id, column, 0);
}

// A visual on the item of the on-hit or plain property `id`, lasting while equipped.
std::unique_ptr<CGameEffect> MakeItemVisual(int32_t visual, int32_t id, const CCItem& host)
{
    // The ability id carries the property id and the creator is the host. RemoveOnHitVisual
    // filters on exactly these two and the equipped duration, so a change to the tags here must be
    // matched there.
    auto effect = std::make_unique<CGameEffect>(ItemVisualEffectType);
    effect->SetDurationType(EffectsManager::DurationEquipped);
    effect->SetInt(0, visual);
    effect->SetAbilityId(id);
    effect->SetCreatorId(host.GetId());
    return effect;
}

// Applies the effect to the holder; its id, -1 when the holder refused it.
int32_t ApplyHeldEffect(SEffectsHolder& holder, std::unique_ptr<CGameEffect> effect)
{
    // The id has to be read first, because the effect is moved into the holder on the next line
    // and the pointer is empty afterwards.
    const int32_t id = effect->GetId();
    return holder.ApplyEffect(std::move(effect)) ? id : -1;
}

void RemoveEffectWithId(SEffectsHolder& holder, int32_t effectId)
{
    // -1 marks a property that holds no effect, so there is nothing to search for.
    if (effectId != -1)
        GetEffectsManager()->RemoveEffects(holder, {{&EffectHasId, effectId, false}}, true);
}

CCObject* FindWielder(const CCItem& item)
{
    return item.GetWielderId() == InvalidObjectId ? nullptr
                                                  : const_cast<CCItem&>(item).LookupObject(item.GetWielderId());
}
}

// The list holds one entry per property id. Adding an id again returns false and keeps the stored
// power: with id 5 at power 1, adding 5 at power 3 leaves 1. Nothing is applied to the wielder
// here; that is the work of ApplyProperty.
bool CCItem::AddProperty(int32_t id, int32_t power, int32_t effectId, int32_t visualId)
{
    if (HasProperty(id))
        return false;
    m_properties.push_back({id, power, effectId, visualId});
    TellLocation();
    return true;
}

// Erases only the list entry, and with it the stored effect and visual ids. RemovePropertyEffects
// needs those ids, so it has to run before this while the entry still exists. Later entries move
// down by one, which makes indexes taken earlier stale.
void CCItem::RemoveProperty(int32_t id)
{
    const int32_t index = FindProperty(id);
    if (index < 0)
        return;
    m_properties.erase(m_properties.begin() + index);
    TellLocation();
}

int32_t CCItem::FindProperty(int32_t id) const
{
    for (size_t i = 0; i < m_properties.size(); ++i)
        if (m_properties[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

bool CCItem::HasRulesProperty() const
{
    static const uint32_t valueColumn = Crc32Wide(u"value");
    // The table gives the property id as a float. The range has to be checked before the cast,
    // since converting a float that doesn't fit in 32 bits is undefined. A fraction is dropped, so
    // 12.7 looks up property 12.
    float cell = 0.0f;
    // Table data: a cell that no property id can be names none.
    if (!ItemRules::Get().GetFloat(TimerRulesTable, RequirementWaiverRow, valueColumn, cell) || !std::isfinite(cell) ||
        cell <= -2147483649.0f || cell >= 2147483648.0f)
        return false;
    return HasProperty(static_cast<int32_t>(cell));
}

// Adds the item's own power to that of its runes, going down through runes recursively. An own
// power of 3 with runes giving 2 and 1 makes 6, or 3 without runes. Two powers of 2000000000 give
// 2147483647 instead of wrapping round.
int32_t CCItem::SumPropertyPower(int32_t id, bool includeRunes) const
{
    // Powers come from templates and scripts: the sum stays within the 32-bit range.
    int64_t power = 0;
    for (const Property& property : m_properties)
        if (property.id == id)
            power += property.power;
    if (includeRunes)
        for (ObjectId slot : m_runeSlots)
            if (const CCItem* rune = Find(slot))
                power += rune->SumPropertyPower(id, true);
    return static_cast<int32_t>(std::clamp<int64_t>(power, INT32_MIN, INT32_MAX));
}

// Appends to what the caller already has in the list and doesn't clear it. An id found there is
// skipped, so a property shared by the item and a rune shows up once.
void CCItem::CollectPropertyIds(std::vector<int32_t>& out, bool includeRunes) const
{
    for (const Property& property : m_properties)
        if (std::find(out.begin(), out.end(), property.id) == out.end())
            out.push_back(property.id);
    if (includeRunes)
        for (ObjectId slot : m_runeSlots)
            if (const CCItem* rune = Find(slot))
                rune->CollectPropertyIds(out, true);
}

// The host stays the same all the way down the runes, so an effect that comes from a rune still
// has the host as its creator. RemoveAllPropertyEffects relies on this to find them again.
void CCItem::ApplyAllProperties(CCObject& wielder, CCItem& host)
{
    // Goes by index and reads the size afresh on each turn, because applying a property can run
    // scripts that change the list.
    for (int32_t i = 0; i < static_cast<int32_t>(m_properties.size()); ++i)
        ApplyProperty(wielder, host, i);
    for (ObjectId slot : m_runeSlots)
        if (CCItem* rune = Find(slot))
            rune->ApplyAllProperties(wielder, host);
    NotifyChanged();
}

void CCItem::ApplyProperty(CCObject& wielder, CCItem& host, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_properties.size())
        return;
    // Id and power are copied out, as a reference into the list could dangle once an effect has
    // been applied.
    const int32_t id = m_properties[static_cast<size_t>(index)].id;
    const int32_t power = m_properties[static_cast<size_t>(index)].power;
    const int32_t type = PropertyInt(id, PropertyColumn::Type);
    if (type == WielderEffectProperty)
    {
        const ItemRules& rules = ItemRules::Get();
        int32_t effectId = -1;
        if (const int32_t effectType = PropertyInt(id, PropertyColumn::Effect); effectType != 0)
        {
            auto effect = std::make_unique<CGameEffect>(effectType);
            effect->SetCreatorId(host.GetId());
            effect->SetDurationType(EffectsManager::DurationEquipped);
            effect->SetInt(0, PropertyInt(id, PropertyColumn::Int0));
            effect->SetInt(1, PropertyInt(id, PropertyColumn::Int1));
            float floats[2] = {rules.FloatOr(ItemPropertyRulesTable, id, PropertyColumn::Float0, 0.0f),
                               rules.FloatOr(ItemPropertyRulesTable, id, PropertyColumn::Float1, 0.0f)};
            // The cell's text names the float that is multiplied by the power. With power 3,
            // float0 at 0.5 and the text "Float0", the first float becomes 1.5 and the second
            // stays as read. Lower case is needed because the column hashes are made from
            // lower-case names. A text that names neither column leaves both floats unscaled.
            const YDBase::YDString scaled =
                rules.StringOr(ItemPropertyRulesTable, id, PropertyColumn::ScalingVector).ToLower();
            const uint32_t scaledColumn = Crc32Wide(scaled.c_str());
            if (scaledColumn == PropertyColumn::Float0)
                floats[0] *= static_cast<float>(power);
            else if (scaledColumn == PropertyColumn::Float1)
                floats[1] *= static_cast<float>(power);
            effect->SetFloat(0, floats[0]);
            effect->SetFloat(1, floats[1]);
            effectId = ApplyHeldEffect(wielder, std::move(effect));
        }
        int32_t visualId = -1;
        // The visual goes on the item that owns the property, which may be a rune, while the
        // effect above goes on the wielder. Each is optional and independent of the other.
        if (const int32_t visual = PropertyInt(id, PropertyColumn::Visual); visual != 0)
            visualId = ApplyHeldEffect(*this, MakeItemVisual(visual, id, host));
        // The effects may have run scripts that changed the list.
        if (static_cast<size_t>(index) < m_properties.size() && m_properties[static_cast<size_t>(index)].id == id)
        {
            // These ids are what RemovePropertyEffects later uses to take off this property's
            // effects alone.
            m_properties[static_cast<size_t>(index)].effectId = effectId;
            m_properties[static_cast<size_t>(index)].visualId = visualId;
        }
    }
    else if (type == OnHitProperty)
    {
        ApplyOnHitVisual(host, index, id, power);
    }
    NotifyChanged();
}

// A host shows one on-hit visual at a time, and its own properties and those of its runes compete
// for it by power. The index belongs to this item's list, while the active property and its power
// are kept on the host.
void CCItem::ApplyOnHitVisual(CCItem& host, int32_t index, int32_t id, int32_t power)
{
    if (index < 0 || static_cast<size_t>(index) >= m_properties.size())
        return;
    CCObject* wielder = FindWielder(host);
    // A property that is already active is left alone, so repeated calls don't stack its visual.
    if (!wielder || host.m_activeOnHitProperty == id)
        return;
    if (const CCCreature* creature = wielder->AsCreature(); creature && creature->SuppressesOnHitVisuals())
        return;
    const bool hostSuppresses = host.GetBaseItemColumn(BaseItemColumn::SuppressOnHitVisual, 0) != 0;
    // The comparison is made in 64 bits so that a negative power stays below the active one; as an
    // unsigned number -1 would be 4294967295. Equal power wins: against an active 2, a new 2 takes
    // over and a new 1 is turned down.
    if (power < static_cast<int64_t>(host.m_activeOnHitPower) || hostSuppresses)
    {
        m_properties[static_cast<size_t>(index)].visualId = -1;
        return;
    }
    const int32_t visual = PropertyInt(id, PropertyColumn::Visual);
    if (visual == 0)
        return;
    // The old visual has to go before the new property is made active, because the removal finds
    // it through the host's active property id.
    host.RemoveOnHitVisual(host);
    const int32_t visualId = ApplyHeldEffect(host, MakeItemVisual(visual, id, host));
    // The property becomes active even when the host refused the effect and visualId is -1. A
    // negative power is stored as 0.
    host.SetActiveOnHitProperty(id, static_cast<uint32_t>(std::max(power, 0)));
    if (static_cast<size_t>(index) < m_properties.size())
        m_properties[static_cast<size_t>(index)].visualId = visualId;
}

void CCItem::RemoveOnHitVisual(CCItem& host)
{
    const int32_t active = host.m_activeOnHitProperty;
    if (active == NoOnHitProperty || PropertyInt(active, PropertyColumn::Visual) == 0)
        return;
    // Removal goes by creator, duration and property id instead of a stored effect id, since the
    // active property may stand in a rune's list and not in this one.
    GetEffectsManager()->RemoveEffects(host,
                                       {{&EffectHasCreator, static_cast<int32_t>(host.GetId()), false},
                                        {&EffectHasDurationType, EffectsManager::DurationEquipped, false},
                                        {&EffectHasAbility, active, false}},
                                       true);
    if (const int32_t index = FindProperty(active); index >= 0)
        m_properties[static_cast<size_t>(index)].visualId = -1;
    host.SetActiveOnHitProperty(NoOnHitProperty, 0);
}

void CCItem::RemoveAllPropertyEffects(CCObject& wielder, ObjectId creator)
{
    // Without a creator the item stands for itself. The recursion below passes the outer item's id
    // on, because the effects of runes were created in its name.
    if (creator == InvalidObjectId)
        creator = GetId();
    const std::vector<EffectFilter> byCreator{
        {&EffectHasCreator, static_cast<int32_t>(creator), false},
        {&EffectHasDurationType, EffectsManager::DurationEquipped, false}};
    GetEffectsManager()->RemoveEffects(wielder, byCreator, true);
    GetEffectsManager()->RemoveEffects(*this, byCreator, true);
    // Clears the active on-hit property as well, which removing effects by creator doesn't touch.
    // If it stayed set, ApplyOnHitVisual would take the visual for still showing when the item is
    // equipped again.
    RemoveOnHitVisual(*this);
    for (Property& property : m_properties)
        property.effectId = property.visualId = -1;
    for (ObjectId slot : m_runeSlots)
        if (CCItem* rune = Find(slot))
            rune->RemoveAllPropertyEffects(wielder, creator);
    NotifyChanged();
}

// Takes off the effects of one property and leaves its entry in the list.
void CCItem::RemovePropertyEffects(CCObject& wielder, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_properties.size())
        return;
    Property& property = m_properties[static_cast<size_t>(index)];
    // The ids are taken and reset, and the property id copied, before anything is removed, so the
    // reference isn't used after calls that may change the list.
    const int32_t effectId = std::exchange(property.effectId, -1);
    const int32_t visualId = std::exchange(property.visualId, -1);
    const int32_t id = property.id;
    RemoveEffectWithId(wielder, effectId);
    RemoveEffectWithId(*this, visualId);
    if (m_activeOnHitProperty == id)
        SetActiveOnHitProperty(NoOnHitProperty, 0);
    NotifyChanged();
}

// Searches from the newest entry to the oldest, then the runes in slot order. The first on-hit
// property found ends the search; true means one was found, even if ApplyOnHitVisual decided not
// to show it.
bool CCItem::RefreshOnHitVisual(CCItem& host)
{
    for (int32_t i = static_cast<int32_t>(m_properties.size()) - 1; i >= 0; --i)
    {
        const Property& property = m_properties[static_cast<size_t>(i)];
        if (PropertyInt(property.id, PropertyColumn::Type) == OnHitProperty)
        {
            ApplyOnHitVisual(host, i, property.id, property.power);
            return true;
        }
    }
    for (ObjectId slot : m_runeSlots)
        if (CCItem* rune = Find(slot); rune && rune->RefreshOnHitVisual(host))
            return true;
    return false;
}

// Queues one script event per on-hit property, with the attack's target. For a rune's property the
// event names the rune as the item, while the owner stays that of the outer call.
void CCItem::SignalOnHitProperties(const OnHitAttack& attack, ObjectId owner)
{
    for (const Property& property : m_properties)
    {
        if (PropertyInt(property.id, PropertyColumn::Type) != OnHitProperty)
            continue;
        auto* event = new CScriptEvent();
        event->SetEventType(OnHitScriptEvent);
        event->SetCreator(owner);
        event->SetTarget(attack.targetId);
        event->SetObjectId(0, owner);
        event->SetObjectId(1, GetId());
        event->SetInt(0, property.id);
        event->SetInt(1, property.power);
        // A result of 0 means the event was not queued, so it is still ours to delete. Otherwise
        // it must not be touched here any more.
        if (CreatureServices::Get().AddEventDelayed(0, 0, GetId(), GetId(), Client::IAIMaster::ScriptEventId, event) ==
            0)
            delete event;
    }
    for (ObjectId slot : m_runeSlots)
        if (CCItem* rune = Find(slot))
            rune->SignalOnHitProperties(attack, owner);
    NotifyChanged();
}

// The outputs are zeroed first, so a call that returns false leaves 0 in both. True doesn't mean
// there is a requirement: a property of 0 stands for none. A null wielder gives the plain
// requirement of the item.
bool CCItem::GetRequirement(int32_t which, int32_t& property, float& value, const CCObject* wielder) const
{
    property = 0;
    value = 0.0f;
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(ItemRules::BaseItemTable) || (which != 0 && which != 1))
        return false;
    property = GetBaseItemColumn(which == 0 ? RequirementColumn::Property1 : RequirementColumn::Property2, 0);
    value = rules.FloatOr(ItemRules::BaseItemTable, GetBaseItem(),
                          which == 0 ? RequirementColumn::Value1 : RequirementColumn::Value2, 0.0f);
    // Every requirement takes the material's modifier, the second one too.
    if (const int32_t material = GetMaterialRow(); material != 0)
        value += rules.FloatOr(ItemMaterialRulesTable, material, RequirementColumn::MaterialModifier, 0.0f);
    const CCCreature* creature = wielder ? const_cast<CCObject*>(wielder)->AsCreature() : nullptr;
    const CCCreatureStats* stats = creature ? creature->GetStats() : nullptr;
    if (stats && property == StrengthProperty && stats->KnowsAbility(DexterityForStrengthAbility, KnownAbilityKind))
    {
        const CreatureProperty* strength = stats->GetProperties().Find(StrengthProperty);
        const CreatureProperty* dexterity = stats->GetProperties().Find(DexterityProperty);
        const float strengthValue = strength ? strength->GetCurrent() : 0.0f;
        const float dexterityValue = dexterity ? dexterity->GetCurrent() : 0.0f;
        // Only the property changes, not the value. If strength 13 is required and the wielder has
        // strength 10 and dexterity 16, the result is dexterity 13. On a tie strength stays, and a
        // missing property counts as 0.
        if (strengthValue < dexterityValue)
            property = DexterityProperty;
    }
    return true;
}

int32_t CCItem::GetRequirementCount() const
{
    // An empty first column hides the second, so the count can be used as the upper bound for the
    // index passed to GetRequirement.
    if (GetBaseItemColumn(RequirementColumn::Property1, 0) == 0)
        return 0;
    return GetBaseItemColumn(RequirementColumn::Property2, 0) != 0 ? 2 : 1;
}

bool CCItem::Repair()
{
    ItemInterfaceServices::Get().PlaySound(YDBase::YDString(u"Click"), RepairSoundCategory);
    // The wielder's side of damage does not stop a repair.
    SetMark(m_damaged, 0);
    return true;
}

bool CCItem::HandleMessage(const RepairItemMessage&)
{
    return Repair();
}

void CCItem::SetMaterial(int32_t row)
{
    // Taken before the material changes, to be compared with the count under the new material
    // below.
    const int32_t slotsBefore = GetRuneSlotCount();
    CCObject* wielder = FindWielder(*this);
    CCCreature* creature = wielder ? wielder->AsCreature() : nullptr;
    if (creature)
    {
        CCCreatureStats* stats = creature->GetStats();
        // The item's properties are taken off the stats under the old material and put back under
        // the new one. Whatever in them depends on the material then stays balanced; setting the
        // material first would take off amounts that were never added.
        if (stats)
            stats->ApplyItemProperties(*this, -1);
        m_material.SetValue(row);
        if (stats)
            stats->ApplyItemProperties(*this, 1);
        const Equipment* equipment = creature->GetEquipment();
        if (CAppearance* appearance = creature->GetAppearance(); appearance && equipment)
        {
            const int32_t slot = equipment->GetItemDescriptor(*this).slot;
            // An item that isn't in an equipment slot has no part on the creature's appearance to
            // dress again.
            if (slot != NoSlot)
            {
                CCCreature::DressAppearancePart(*appearance, slot, *this);
                creature->ApplyAppearanceToModel(*appearance);
            }
        }
    }
    else
    {
        m_material.SetValue(row);
    }
    // Slots are resized only when the count really differs, so a change between materials with
    // equal counts leaves the runes alone.
    if (const int32_t slotsNow = GetRuneSlotCount(); slotsNow != slotsBefore)
        ResizeRuneSlots(static_cast<size_t>(slotsNow));
    TellLocation();
    ComputeCost();
}
