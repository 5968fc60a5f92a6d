#include "world/items/Equipment.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/objects/CCCreature.h"

#include <cmath>

namespace
{
constexpr uint32_t ActiveWeaponSetField = 16218;
constexpr uint32_t ItemsField = 16219;
}

Equipment::Equipment(CCCreature& creature) : ItemLocation(creature.GetId()), m_creature(creature)
{
    DeclareAttribute(u"ActiveWeaponSet", m_activeWeaponSet);
}

Equipment::~Equipment()
{
    DeleteAllItems();
}

int32_t Equipment::ResolveSet(int32_t set) const
{
    if (set >= 0 && set < WeaponSetCount)
        return set;
    const int32_t active = GetActiveWeaponSet();
    return active >= 0 && active < WeaponSetCount ? active : 0;
}

CCItem** Equipment::SlotEntry(int32_t slot, int32_t set)
{
    if (slot < 0 || slot >= SlotCount)
        return nullptr;
    if (slot < WeaponSlotCount)
        return &m_weaponSets[static_cast<size_t>(ResolveSet(set))][static_cast<size_t>(slot)];
    return &m_slots[static_cast<size_t>(slot)];
}

CCItem* Equipment::GetItemInSlot(int32_t slot, int32_t set) const
{
    CCItem** entry = const_cast<Equipment*>(this)->SlotEntry(slot, set);
    return entry ? *entry : nullptr;
}

bool Equipment::FindItemSlot(const CCItem& item, int32_t& slot, int32_t& set) const
{
    for (int32_t s = 0; s < WeaponSetCount; ++s)
        for (int32_t i = 0; i < WeaponSlotCount; ++i)
            if (m_weaponSets[static_cast<size_t>(s)][static_cast<size_t>(i)] == &item)
            {
                slot = i;
                set = s;
                return true;
            }
    for (int32_t i = WeaponSlotCount; i < SlotCount; ++i)
        if (m_slots[static_cast<size_t>(i)] == &item)
        {
            slot = i;
            set = -1;
            return true;
        }
    return false;
}

ItemTransferResult Equipment::PutItem(std::unique_ptr<CCItem> item, int32_t slot, int32_t set)
{
    m_pendingSlot = slot;
    m_pendingSet = set;
    ItemTransferResult result = AddItem(std::move(item));
    m_pendingSlot = -1;
    m_pendingSet = -1;
    return result;
}

bool Equipment::AcceptItem(CCItem& item)
{
    CCItem** entry = SlotEntry(m_pendingSlot, m_pendingSet);
    if (!entry || *entry)
        return false;
    *entry = &item;
    return true;
}

void Equipment::DetachItem(CCItem& item)
{
    for (auto& set : m_weaponSets)
        for (CCItem*& entry : set)
            if (entry == &item)
                entry = nullptr;
    for (CCItem*& entry : m_slots)
        if (entry == &item)
            entry = nullptr;
}

int32_t Equipment::GetItemCount() const
{
    int32_t count = 0;
    for (const auto& set : m_weaponSets)
        for (const CCItem* entry : set)
            count += entry ? 1 : 0;
    for (const CCItem* entry : m_slots)
        count += entry ? 1 : 0;
    return count;
}

CCItem* Equipment::FindItemByIndex(int32_t index) const
{
    if (index < 0)
        return nullptr;
    const int32_t active = ResolveSet(-1);
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        if (CCItem* item = GetItemInSlot(slot, active); item && index-- == 0)
            return item;
    for (int32_t set = 0; set < WeaponSetCount; ++set)
    {
        if (set == active)
            continue;
        for (int32_t slot = 0; slot < WeaponSlotCount; ++slot)
            if (CCItem* item = GetItemInSlot(slot, set); item && index-- == 0)
                return item;
    }
    return nullptr;
}

ItemPossessor* Equipment::GetPossessor() const
{
    return &m_creature;
}

ItemLocationDescriptor Equipment::GetItemDescriptor(const CCItem& item) const
{
    ItemLocationDescriptor place;
    int32_t slot = 0;
    int32_t set = 0;
    if (!FindItemSlot(item, slot, set))
        return place;
    place.slot = slot;
    place.weaponSet = set < 0 ? ResolveSet(-1) : set;
    return place;
}

Math::Vector3f Equipment::PositionFromDescriptor(const ItemLocationDescriptor& place) const
{
    return Math::Vector3f(static_cast<float>(static_cast<uint32_t>(place.slot)),
                          static_cast<float>(static_cast<uint32_t>(place.weaponSet)), 0.0f);
}

ItemLocationDescriptor Equipment::DescriptorFromPosition(const Math::Vector3f& position) const
{
    ItemLocationDescriptor place;
    place.slot = SavedPlaceWord(position.x, ItemLocationDescriptor::NoSlot);
    place.weaponSet = SavedPlaceWord(position.y, -1);
    return place;
}

ItemTransferResult Equipment::AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place)
{
    return PutItem(std::move(item), place.slot, place.weaponSet);
}

void Equipment::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    definition.AddField(ActiveWeaponSetField, GFF4::UInt32);
    DeclareItemListField(definition, document, ItemsField);
}

void Equipment::Save(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    data.SetUInt32Field(ActiveWeaponSetField, static_cast<uint32_t>(GetActiveWeaponSet()));
    SaveItems(data, ItemsField);
}

void Equipment::Load(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    if (data.HasField(ActiveWeaponSetField))
    {
        const uint32_t set = data.GetUInt32Field(ActiveWeaponSetField, static_cast<uint32_t>(GetActiveWeaponSet()));
        if (set < static_cast<uint32_t>(WeaponSetCount))
            SetActiveWeaponSet(static_cast<int32_t>(set));
        else
            QM_LOG(Error, u"Equipment of %u: weapon set %u does not exist; set %d kept", m_creature.GetId(), set,
                   GetActiveWeaponSet());
    }
    LoadItems(data, ItemsField);
}
