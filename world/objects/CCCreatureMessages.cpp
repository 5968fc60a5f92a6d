// The creature's message handlers, in their registration order. A handler whose behaviour is not
// built yet answers false (not handled); it is filled in here, in place, so that the order stays.

#include "world/objects/CCCreature.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
CGameObject* Resolve(ObjectId id)
{
    CGameObject* object = nullptr;
    if (!ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, object) != 0)
        return nullptr;
    return object;
}

CCItem* ResolveItem(ObjectId id)
{
    CGameObject* object = Resolve(id);
    return object ? object->AsItem() : nullptr;
}

// Tells the inventory screen that items did not fit.
void FlashInventoryFull(const YDBase::YDString& text)
{
    ItemInterfaceServices::Get().InvokeCallback(YDBase::YDString(u"inventory"),
                                               YDBase::YDString(u"Inventory.FlashFullOverlay"), text);
}
}

bool CCCreature::HandleMessage(const AcquireItemMessage& message)
{
    CCItem* item = ResolveItem(message.item);
    if (!item)
        return false;
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    services.PlaySound(YDBase::YDString(u"Click"), ItemInterfaceServices::InterfaceSoundType);
    ScopedItemTransferFlags flags(ItemTransferFlags::PlayerPickUp);
    ItemLocation* previous = item->GetLocation();
    ItemTransferResult result = AcquireItem(*item, ItemTransferFlags::Get());
    if (!result.Succeeded())
    {
        FlashInventoryFull(result.GetMessage());
        for (std::unique_ptr<CCItem>& back : result.TakeItems())
        {
            if (!previous)
            {
                // It lay in no location before: it stays out of every one, as it was.
                back.release();
                continue;
            }
            previous->AddItem(std::move(back));
        }
    }
    return true;
}

bool CCCreature::HandleMessage(const AcquireAllItemsMessage& message)
{
    ScopedItemTransferFlags flags(ItemTransferFlags::PlayerPickUp);
    CGameObject* source = Resolve(message.source);
    ItemTransferResult result = AcquireAllItems(source ? source->AsItemPossessor() : nullptr);
    if (!result.Succeeded())
        FlashInventoryFull(result.GetMessage());
    return result.Succeeded();
}

bool CCCreature::HandleMessage(const DropItemMessage& message)
{
    CCItem* item = ResolveItem(message.item);
    if (!item)
        return false;
    ScopedItemTransferFlags flags(ItemTransferFlags::PlayerDrop);
    ItemTransferResult result = ItemLocation::TakeOut(*item);
    if (!result.Succeeded())
        return false;
    std::unique_ptr<CCItem> dropped = result.TakeItem();
    ItemInterfaceServices::Get().RefreshAbilityInterface(GetId());
    // A dropped item is destroyed, not placed in the world.
    dropped.reset();
    return true;
}

bool CCCreature::HandleMessage(const EquipItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const UnequipItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const SwitchWeaponSetMessage&)
{
    // An attack or an ability under way was meant for the weapons being put away.
    const uint8_t command = GetCurrentCommandType();
    if (command == 1 || command == 25)
        ClearAllCommands();
    // The message's set is not used: the switch always goes to the next set.
    SwitchWeaponSet(-1);
    return true;
}

bool CCCreature::HandleMessage(const SwitchWeaponSetNowMessage&)
{
    return HandleMessage(SwitchWeaponSetMessage(0));
}

bool CCCreature::HandleMessage(const DisplayFloatyMessage& message)
{
    CreatureServices& party = CreatureServices::Get();
    if (!party.HasPlayerParty())
        return false;
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    const int32_t type = static_cast<int32_t>(message.kind);
    if (type == 1 || type == 2)
    {
        // Damage numbers follow the display options.
        const bool shown = (party.IsInPlayerParty(GetId()) &&
                            services.IsOptionOn(YDBase::YDString(u"ShowPartyDamageNumbers"))) ||
                           (IsHostile() && services.IsOptionOn(YDBase::YDString(u"ShowHostileDamageNumbers")));
        if (!shown)
            return true;
    }
    services.CreateFloaty(GetId(), message.text, type, static_cast<int32_t>(message.colour), message.duration);
    return true;
}

bool CCCreature::HandleMessage(const SetQuickslotMessage& message)
{
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    services.AssignQuickslot(GetId(), message.slot, message.kind, message.text, message.resource);
    services.RefreshAbilityInterface(GetId());
    return true;
}

bool CCCreature::HandleMessage(const SetSoundSetMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const PlaySoundSetEntryMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const HideAbilityHeaderMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const ShowAbilityHeaderMessage& message)
{
    // Unfolding a header takes every copy of its id out of the folded list; the others keep their
    // order.
    SmartData::ShortArrayAttribute& folded =
        message.kind == SkillHeaderKind ? m_minimizedSkillHeaders : m_minimizedTalentHeaders;
    YDBase::YDDynArray<SmartData::ShortAttribute>& headers = folded.MutableValue();
    bool removed = false;
    for (int32_t i = headers.Size() - 1; i >= 0; --i)
    {
        if (headers[i].Value() == message.ability)
        {
            headers.RemoveAt(i);
            removed = true;
        }
    }
    if (removed)
        folded.NotifyChanged();
    return true;
}
