// Whether a creature may use or equip an item: its state, the item's requirements, property
// scripts, usability mask and users; and the item properties that scripts add and remove through
// the creature.

#include "world/objects/CCCreature.h"

#include "base/hash/Crc32.h"
#include "script/data/CScriptEvent.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

namespace
{
constexpr int32_t PropertyTable = 107;
constexpr uint32_t PropertyKindColumn = 0x4fe5e973u;
constexpr uint32_t PropertyScriptColumn = 0x75784cdeu;
// Properties of this kind run a script that decides whether the item may be used.
constexpr int32_t ScriptedPropertyKind = 3;
constexpr int32_t ItemPropertyScriptEvent = 70;
// Ability a follower needs for the off-hand items of the restricted kind.
constexpr int32_t OffHandAbility = 3036;
constexpr float RequirementEpsilon = 1e-6f;
}

bool CCCreature::CheckItemPropertyScripts(const CCItem* item)
{
    if (!item || item->GetDamaged() != 0)
        return false;
    // A creature held in a modal stance with an animation set of its own uses no item abilities
    // while it may not change its equipment.
    if (item->GetAbilityId() != CCItem::NoAbility && !m_canChangeEquipment.Value() && GetStats() &&
        GetStats()->HasActiveBlendTreeAbility())
        return false;
    if (!item->HasRulesProperty())
    {
        for (int32_t i = 0, n = item->GetRequirementCount(); i < n; ++i)
            if (!MeetsItemRequirement(*item, i))
                return false;
    }
    const ItemRules& rules = ItemRules::Get();
    if (rules.HasTable(PropertyTable))
    {
        const std::vector<CCItem::Property>& properties = item->GetProperties();
        for (int32_t i = 0, n = static_cast<int32_t>(properties.size()); i < n; ++i)
            if (rules.IntOr(PropertyTable, properties[static_cast<size_t>(i)].id, PropertyKindColumn, 0) ==
                    ScriptedPropertyKind &&
                !RunItemPropertyScript(*item, i))
                return false;
    }
    if (item->GetBaseItemColumn(BaseItemColumn::UsableBy, 0) != 0 && !CanEquipByMask(*item))
        return false;
    const std::vector<ObjectId>& users = item->GetUsers();
    if (static_cast<int32_t>(users.size()) >= item->GetUserLimit() && item->GetUserLimit() > 0 &&
        std::find(users.begin(), users.end(), GetId()) == users.end())
        return false;
    return true;
}

bool CCCreature::MeetsItemRequirement(const CCItem& item, int32_t index) const
{
    int32_t propertyId = 0;
    float minimum = 0.0f;
    if (index < 0 || index >= item.GetRequirementCount() || !item.GetRequirement(index, propertyId, minimum, this))
        return true;
    float value = 0.0f;
    if (const CCCreatureStats* stats = GetStats())
        if (const CreatureProperty* property = stats->GetProperties().Find(propertyId))
            value = property->GetCurrent();
    if (!CreatureServices::Get().HasPlayerParty())
        return true;
    // Only followers are held to requirements, and a value of 0 counts as not tracked.
    if (!ItemInterfaceServices::Get().IsFollower(GetId()))
        return true;
    return !(value >= RequirementEpsilon && value < minimum);
}

bool CCCreature::RunItemPropertyScript(const CCItem& item, int32_t index)
{
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(PropertyTable) || index < 0 || static_cast<size_t>(index) >= item.GetProperties().size())
        return false;
    m_itemScriptAnswer = 0;
    const int32_t property = item.GetProperties()[static_cast<size_t>(index)].id;
    const YDBase::YDString script = rules.StringOr(PropertyTable, property, PropertyScriptColumn);
    auto* event = new CScriptEvent();
    event->SetEventType(ItemPropertyScriptEvent);
    event->SetCreator(GetId());
    event->SetObjectId(0, item.GetId());
    event->SetObjectId(1, GetId());
    event->SetInt(0, property);
    RunEventScript(event, script);
    return m_itemScriptAnswer == 1;
}

bool CCCreature::CanEquipInSlot(const CCItem& item, int32_t slot, int32_t* verdictOut)
{
    int32_t verdict = 0;
    const uint32_t slots = item.GetEquippableSlots();
    // Slots past the mask's 32 bits are never equippable.
    const bool slotPossible = slot != 255 && slot >= 0 && slot < 32 && (slots & (1u << slot)) != 0;
    if (slotPossible)
    {
        const Equipment* equipment = GetEquipment();
        const CCItem* occupant = equipment ? equipment->GetItemInSlot(slot) : nullptr;
        const CCItem* offHand = equipment ? equipment->GetItemInSlot(Equipment::OffHand) : nullptr;
        const bool twoHanded = slots == (CItem::GetSlotMask(Equipment::MainHand) | CItem::GetSlotMask(Equipment::OffHand));
        if ((occupant && occupant->IsFixed()) || (twoHanded && offHand && offHand->IsFixed()))
            verdict = 0;
        else if (CheckItemPropertyScripts(&item))
        {
            verdict = 1;
            if (slot == Equipment::OffHand &&
                item.NeedsOffHandAbility() &&
                ItemInterfaceServices::Get().IsFollower(GetId()) &&
                !(GetStats() && GetStats()->KnowsAbility(OffHandAbility, 0)))
                verdict = 2;
        }
        else
        {
            verdict = 2;
        }
    }
    if (verdictOut)
        *verdictOut = verdict;
    return verdict == 1;
}

void CCCreature::AddItemProperty(CCItem& item, int32_t id, int32_t value)
{
    if (item.AddProperty(id, value) && item.GetWielderId() == GetId())
        item.ApplyProperty(*this, item, static_cast<int32_t>(item.GetProperties().size()) - 1);
}

void CCCreature::RemoveItemProperty(CCItem& item, int32_t id)
{
    const int32_t index = item.FindProperty(id);
    if (index < 0)
        return;
    item.RemovePropertyEffects(*this, index);
    item.RemoveProperty(id);
}
