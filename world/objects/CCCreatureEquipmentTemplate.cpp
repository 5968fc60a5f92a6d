// The creature's tactics helpers (attack and item-ability targets), its side of opening locks and
// of looking into containers, and dressing an appearance in a creature template's equipment.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "script/data/CDataArrays.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"

#include <memory>

namespace
{
// Column "abilitytype" of the ability table.
constexpr uint32_t AbilityTypeColumn = 0xe1a8f4eau;
// Abilities of this type are aimed at an object handed with the event.
constexpr int32_t TargetedItemAbility = 4;
// Template equipment in this weapon set stays out of the appearance.
constexpr int32_t HiddenWeaponSet = 1;

ResRef CreatureTemplateRef(const YDBase::YDString& templateName)
{
    ResRef resource;
    resource.SetFromString(templateName);
    return resource;
}

// The template's top struct; false (logged) when the template cannot be read.
bool OpenEquipmentTemplate(const CResGFF& gff, CResStruct& top, const YDBase::YDString& templateName)
{
    if (gff.IsLoaded() && gff.GetTopLevelStruct(&top))
        return true;
    QM_LOG(Error, u"Creature template \"%ls\": cannot be opened for its equipment", templateName.c_str());
    return false;
}
}

// --- tactics helpers -----------------------------------------------------------------------------

void CCCreature::SetAttackTargetFromEvent(const CDataArrays& data)
{
    const ObjectId target = data.GetObjectId(0);
    if (target == InvalidObjectId)
        return;
    AttackRecord& record = GetCurrentAttackRecord();
    record.targetId = target;
    record.value = static_cast<int32_t>(data.GetObjectId(1));
}

bool CCCreature::SetItemAbilityTarget(const CDataArrays& data, uint32_t abilityId, ObjectId& target, uint32_t index,
                                      int32_t abilityType) const
{
    const int32_t type = abilityType != 0
                             ? abilityType
                             : ItemRules::Get().IntOr(ItemRules::AbilityTable, static_cast<int32_t>(abilityId),
                                                      AbilityTypeColumn, 0);
    if (type != TargetedItemAbility)
    {
        target = InvalidObjectId;
        return false;
    }
    target = data.GetObjectId(index);
    return true;
}

// --- locks and containers ------------------------------------------------------------------------

bool CCCreature::CanUnlock(const LockRequirements& lock) const
{
    if (lock.lockState != LockedState)
        return true;
    const CCCreatureStats* stats = GetStats();
    if (!lock.keyRequired && lock.pickLock < UnpickableLock && stats && stats->HasAbility(LockPickingAbility))
        return true;
    // An empty key tag names no key: untagged items must not open the lock.
    const Inventory* inventory = GetInventory();
    return inventory && !lock.keyTag.empty() && inventory->FindItemByTag(lock.keyTag) != nullptr;
}

bool CCCreature::CanUnlock(CGameObject* placeable) const
{
    // The lock state, key tag and difficulty are the placeable's own, and no object answers as a
    // placeable with them yet: without a lock to read nothing is reported as unlockable. A
    // placeable hands its lock to the overload above.
    (void)placeable;
    return false;
}

bool CCCreature::IsPlaceableInventoryEmpty(CGameObject* placeable)
{
    if (!placeable || placeable->GetObjectType() != GameObjectType::Placeable)
        return false;
    ItemPossessor* possessor = placeable->AsItemPossessor();
    const ItemLocation* location = possessor ? possessor->GetDefaultItemLocation() : nullptr;
    return location && location->GetItemCount() == 0;
}

// --- template equipment into an appearance -------------------------------------------------------

bool CCCreature::ApplyTemplateEquipmentToAppearance(CAppearance& appearance, const YDBase::YDString& templateName)
{
    CResGFF gff(TemplateResourceType, "UTC ", CreatureTemplateRef(templateName));
    CResStruct top;
    if (!OpenEquipmentTemplate(gff, top, templateName))
        return false;
    appearance.LoadFromTemplate(gff, top);
    CResList list;
    if (!gff.GetList(&list, top, "Equip_ItemList"))
        return false;

    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct entry;
        if (!gff.GetListElement(&entry, list, i))
            continue;
        bool found = false;
        if (gff.ReadFieldINT(entry, "SetNumber", found, -1) == HiddenWeaponSet)
            continue;
        const int32_t slot = gff.GetStructType(entry);
        if (!appearance.GetPart(CAppearance::ItemSlotFromEquipmentSlot(slot)))
            continue;
        const ResRef itemTemplate = gff.ReadFieldResRef(entry, "TemplateResRef", found);
        if (!found)
            continue;
        // The item only lends its model data; it never enters the world.
        const auto item = std::make_unique<CCItem>(InvalidObjectId);
        if (!item->Load(itemTemplate, false, YDBase::YDString()))
            continue;
        DressAppearancePart(appearance, slot, *item);
    }
    return true;
}

// --- reloading the equipment of a template -----------------------------------------------------

bool CCCreature::ReloadEquipmentFromTemplate(const YDBase::YDString& templateName, bool includeInventory)
{
    CResGFF gff(TemplateResourceType, "UTC ", CreatureTemplateRef(templateName));
    CResStruct top;
    if (!OpenEquipmentTemplate(gff, top, templateName))
        return false;
    // The items go the way of every removal, so that the creature hears of them.
    if (Equipment* equipment = GetEquipment())
        equipment->DestroyAllItems();
    if (Inventory* inventory = includeInventory ? GetInventory() : nullptr)
        inventory->DestroyAllItems();
    LoadEquipmentList(gff, top, includeInventory);
    if (m_appearance)
        SetAppearance(DressedAppearance(), true, false, true);
    return true;
}
