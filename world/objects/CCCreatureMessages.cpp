// The creature's message handlers, in their registration order (CCCreature::RegisterMessageHandlers).

#include "world/objects/CCCreature.h"

#include "base/hash/Crc32.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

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

// The interface's click for putting on or taking off an item, by the base item's type; some types
// have a second pair for the items that their per-item flag marks.
constexpr uint32_t SecondSoundColumn = 0xec2488dcu;

struct ItemSounds
{
    int32_t type;
    int32_t equip;
    int32_t unequip;
    int32_t flaggedEquip;
    int32_t flaggedUnequip;
};

constexpr ItemSounds ItemSoundTable[] = {
    {2, 19, 20, 21, 22}, {3, 23, 24, 23, 24}, {4, 25, 26, 23, 24},
    {5, 21, 22, 21, 22}, {6, 27, 28, 27, 28}, {8, 78, 79, 78, 79},
};
constexpr ItemSounds OtherItemSounds{0, 14, 17, 14, 17};

int32_t ItemSoundCategory(const CCItem& item, bool equip)
{
    static const uint32_t typeColumn = Crc32Wide(u"type");
    const int32_t type = item.GetBaseItemColumn(typeColumn, 0);
    const auto* found = std::find_if(std::begin(ItemSoundTable), std::end(ItemSoundTable),
                                     [type](const ItemSounds& sounds) { return sounds.type == type; });
    const ItemSounds& sounds = found != std::end(ItemSoundTable) ? *found : OtherItemSounds;
    const bool flagged = item.GetBaseItemColumn(SecondSoundColumn, 0) != 0;
    return equip ? (flagged ? sounds.flaggedEquip : sounds.equip) : (flagged ? sounds.flaggedUnequip : sounds.unequip);
}

void PlayItemSound(int32_t category)
{
    ItemInterfaceServices::Get().PlaySound(YDBase::YDString(u"Click"), category);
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
    ItemTransferResult result = TakeAllItemsFrom(source ? source->AsItemPossessor() : nullptr);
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
    if (CCCreatureStats* stats = GetStats())
        stats->RefreshAbilitySet();
    // A dropped item is destroyed, not placed in the world.
    dropped.reset();
    return true;
}

bool CCCreature::HandleMessage(const EquipItemMessage& message)
{
    CCItem* item = ResolveItem(message.item);
    if (!item)
        return false;
    // An item that joins the stack in the slot is gone once equipped: its sound is chosen first.
    const int32_t sound = ItemSoundCategory(*item, true);
    bool equipped = false;
    {
        ScopedItemTransferFlags flags(ItemTransferFlags::FromInterface);
        equipped = EquipItem(*item, static_cast<int32_t>(message.slot), -1);
    }
    if (equipped)
        PlayItemSound(sound);
    return true;
}

bool CCCreature::HandleMessage(const UnequipItemMessage& message)
{
    CCItem* item = ResolveItem(message.item);
    if (!item)
        return false;
    PlayItemSound(ItemSoundCategory(*item, false));
    // A backpack that cannot take the item leaves it on.
    const ItemTransferResult result = MoveItemToBackpack(*item);
    if (!result.Succeeded())
        FlashInventoryFull(result.GetMessage());
    m_equipment.NotifyChanged();
    return true;
}

bool CCCreature::HandleMessage(const SwitchWeaponSetMessage&)
{
    // An attack or an ability under way was meant for the weapons being put away.
    const uint8_t command = GetCurrentCommandType();
    if (command == 1 || command == 25)
        ClearAllCommands();
    // The message's set is not used: the switch always goes to the next set.
    SwitchWeaponSet(-1);
    if (CCCreatureStats* stats = GetStats())
        stats->OnWeaponSetChanged();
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
    // The message's kind is the ability (0 empties the slot) and its text the granting item's tag.
    if (CCCreatureStats* stats = GetStats())
    {
        stats->SetQuickSlot(message.slot, static_cast<int32_t>(message.kind), message.text, !message.text.IsEmpty(),
                            InvalidObjectId);
        stats->RefreshAbilitySet();
    }
    return true;
}

bool CCCreature::HandleMessage(const SetSoundSetMessage& message)
{
    LoadSoundSet(message.soundSetName, false);
    // The set chosen here is the creature's own from now on, also when it was loaded already or
    // failed to load.
    m_soundSetName = message.soundSetName;
    return true;
}

bool CCCreature::HandleMessage(const PlaySoundSetEntryMessage& message)
{
    // Entries past the signed range name no entry.
    if (message.entry <= static_cast<uint32_t>(INT32_MAX))
        PlaySoundSetEntry(static_cast<int32_t>(message.entry), 1.0f, false);
    return true;
}

bool CCCreature::HandleMessage(const HideAbilityHeaderMessage& message)
{
    // Folding a header twice keeps one entry.
    SmartData::ShortArrayAttribute& folded =
        message.kind == SkillHeaderKind ? m_minimizedSkillHeaders : m_minimizedTalentHeaders;
    YDBase::YDDynArray<SmartData::ShortAttribute>& headers = folded.MutableValue();
    for (int32_t i = 0; i < headers.Size(); ++i)
        if (headers[i].Value() == message.ability)
            return true;
    headers.Add(SmartData::ShortAttribute(message.ability));
    folded.NotifyChanged();
    return true;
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
