// The creature's equipment: weapon sets, default ammunition, the effects of equipped items, the
// weapon values scripts read, weapon styles, material progression of an opponent's gear and the
// equipment layout by tag.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
// Base items (table 6).
constexpr uint32_t AttackRatingColumn = 0xa2ce7725u;
constexpr uint32_t BaseDamageColumn = 0x3f1a84f6u;
constexpr uint32_t StrengthModifierColumn = 0x1772174cu;
constexpr uint32_t ArmourPenetrationColumn = 0x16731bcdu;
constexpr uint32_t TypeColumn = 0x12a02374u;
constexpr uint32_t DefaultAmmunitionColumn = 0xe6203b7eu;
constexpr uint32_t UsedUpColumn = 0x015032bbu;
constexpr uint32_t AmmunitionTemplateColumn = 0x575cb751u;
constexpr uint32_t MaterialTableColumn = 0x43b54707u;
// A weapon material table.
constexpr uint32_t AmmunitionMaterialColumn = 0xefce6d44u;
// Equipment layouts.
constexpr int32_t LayoutTable = 161;
constexpr uint32_t LayoutTagColumn = 0x88578372u;
constexpr uint32_t LayoutColumn = 0x35a753c0u;
constexpr uint32_t SwitchSetsColumn = 0xaf79ba5cu;
constexpr uint32_t EquippableMaskColumn = 0xbf749e61u;
// Material progression.
constexpr int32_t AreaTierTable = 225;
constexpr uint32_t AreaTierColumn = 0x39e0446fu;
constexpr int32_t ProgressionTable = 199;
// Indexed by tier 0 to 7, which ApplyMaterialProgression gets by dividing its value by 3, so the
// values 0 to 23 find a column. The range test there must change along with the length of this
// array.
constexpr uint32_t TierColumns[8] = {0xee7d8e65u, 0xc550dda6u, 0xdc4bece7u, 0x930a7a20u,
                                     0x8a114b61u, 0xa13c18a2u, 0xb82729e3u, 0x3fbf352cu};
// Slots 3 and 8 are not listed, so an item there keeps its material whatever the tier.
constexpr int32_t ProgressionSlots[] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13};

// Every hand value other than MainHandQuery reads the off hand; no value is refused, unlike in
// GetHandRecord.
const CCItem* HandItem(const Equipment* equipment, int32_t hand)
{
    if (!equipment)
        return nullptr;
    return equipment->GetItemInSlot(hand == CCCreature::MainHandQuery ? Equipment::MainHand : Equipment::OffHand);
}

// An empty hand and a table without the cell both give 0, so a caller cannot tell them apart from
// a weapon whose value is 0.
float HandColumn(const Equipment* equipment, int32_t hand, uint32_t column)
{
    const CCItem* item = HandItem(equipment, hand);
    if (!item)
        return 0.0f;
    return ItemRules::Get().FloatOr(ItemRules::BaseItemTable, item->GetBaseItem(), column, 0.0f);
}
}

void CCCreature::SwitchWeaponSet(int32_t set)
{
    Equipment* equipment = GetEquipment();
    if (!equipment)
        return;
    const int32_t count = equipment->GetWeaponSetCount();
    // Without sets there is no next one.
    if (count <= 0)
        return;
    // -1 asks for the next set and wraps: with two sets and set 1 active, (1 + 1) % 2 gives 0.
    // With one set the result is the active set itself, which the next test turns away.
    if (set == -1)
        set = (equipment->GetActiveWeaponSet() + 1) % count;
    if (set < 0 || set >= count || set == equipment->GetActiveWeaponSet())
        return;
    equipment->SwitchWeaponSet(set);
    // Both calls come after the switch so that they work with the items of the new set.
    RefreshWeaponStyle();
    ApplyRoomToModel();
}

void CCCreature::CreateDefaultAmmunition(uint16_t baseItem, const CCItem* weapon, int32_t weaponSet)
{
    // The flag blocks both this method and DestroyDefaultAmmunition, so while it is set neither of
    // them touches what the ammunition slot holds.
    if ((ItemTransferFlags::Get() & ItemTransferFlags::KeepDefaultAmmunition) != 0 || !GetEquipment())
        return;
    auto ammunition = std::make_unique<CCItem>(InvalidObjectId);
    ammunition->SetBaseItem(baseItem);
    // This mark is how the other methods tell the item apart: DestroyDefaultAmmunition destroys
    // only marked ammunition, and RefillAmmunition never uses it up. Being not droppable matters
    // on death, where HasLoot and MoveLootToContainer pass over such items.
    ammunition->SetDefaultAmmo(true);
    ammunition->SetDroppable(false);
    const ItemRules& rules = ItemRules::Get();
    const YDBase::YDString templateName = rules.StringOr(ItemRules::BaseItemTable, baseItem, AmmunitionTemplateColumn);
    if (!templateName.empty())
        ammunition->Load(ResRef(templateName), false, YDBase::YDString());
    if (weapon)
    {
        int32_t materialTable = 0;
        // The weapon's base item names a table, and the weapon's material is the row in it that
        // gives the ammunition's material. If no table is named or it does not exist, the
        // ammunition keeps the material it has; if only the cell is missing, it gets material 1.
        if (rules.GetInt(ItemRules::BaseItemTable, weapon->GetBaseItem(), MaterialTableColumn, materialTable) &&
            rules.HasTable(materialTable))
            ammunition->SetMaterial(rules.IntOr(materialTable, weapon->GetMaterial(), AmmunitionMaterialColumn, 1));
    }
    // The equip takes the item over whether or not it finds the slot free.
    EquipItem(*ammunition.release(), Equipment::Ammunition, weaponSet);
}

void CCCreature::DestroyDefaultAmmunition(int32_t weaponSet)
{
    Equipment* equipment = GetEquipment();
    if ((ItemTransferFlags::Get() & ItemTransferFlags::KeepDefaultAmmunition) != 0 || !equipment)
        return;
    CCItem* ammunition = equipment->GetItemInSlot(Equipment::Ammunition, weaponSet);
    // Ammunition without the default mark belongs to the creature's real goods and must stay.
    if (!ammunition || !ammunition->IsDefaultAmmo())
        return;
    // A stored weapon set holds its ammunition itself.
    ItemTransferResult taken = ItemLocation::TakeOut(*ammunition);
    // Default ammunition lives only in the slot: what was taken out goes at once.
    taken.TakeItem().reset();
}

void CCCreature::RefillAmmunition()
{
    Equipment* equipment = GetEquipment();
    CCItem* ammunition = equipment ? equipment->GetItemInSlot(Equipment::Ammunition) : nullptr;
    if (!ammunition || ammunition->IsDefaultAmmo())
        return;
    const ItemRules& rules = ItemRules::Get();
    // A missing cell counts as 0, so ammunition is used up only where the table says so.
    if (rules.IntOr(ItemRules::BaseItemTable, ammunition->GetBaseItem(), UsedUpColumn, 0) == 0)
        return;
    // One piece leaves the stack per call and is destroyed here, since nothing else takes it over.
    ItemTransferResult taken = equipment->RemoveItem(*ammunition, 1);
    if (taken.Succeeded())
        taken.TakeItem().reset();
    // The slot is read again because the old pointer may be dead once the last piece has gone.
    // While pieces remain, no default ammunition is needed.
    if (equipment->GetItemInSlot(Equipment::Ammunition))
        return;
    const CCItem* weapon = equipment->GetItemInSlot(Equipment::MainHand);
    if (!weapon)
        return;
    const int32_t defaultAmmunition = rules.IntOr(ItemRules::BaseItemTable, weapon->GetBaseItem(), DefaultAmmunitionColumn, 0);
    // The base item is passed on as 16 bits, so a larger cell must be refused: 65537 would be cut
    // to 1 and name another item. 0 means the weapon has no default ammunition.
    if (defaultAmmunition > 0 && defaultAmmunition <= 0xFFFF)
        CreateDefaultAmmunition(static_cast<uint16_t>(defaultAmmunition), weapon, equipment->GetActiveWeaponSet());
}

void CCCreature::SetEquippedItemEffects(bool on)
{
    Equipment* equipment = GetEquipment();
    if (!equipment)
        return;
    for (CCItem* item : equipment->GetItems())
        ItemInterfaceServices::Get().SetHeldEffects(*item, on);
}

// The creature's own effects are switched even when it has no equipment; only the item part needs
// the equipment.
void CCCreature::SetAllEquipmentEffects(bool on)
{
    if (on)
        ReapplyOwnEffects();
    else
        WithdrawOwnEffects();
    Equipment* equipment = GetEquipment();
    if (!equipment)
        return;
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    for (int32_t slot = 0; slot < Equipment::SlotCount; ++slot)
        if (CCItem* item = equipment->GetItemInSlot(slot))
            services.SetHeldEffects(*item, on);
}

void CCCreature::ReapplyOwnEffects()
{
    ItemInterfaceServices::Get().SetHeldEffects(*this, true);
}

void CCCreature::WithdrawOwnEffects()
{
    ItemInterfaceServices::Get().SetHeldEffects(*this, false);
}

// The pointer leads into the record of the current appearance, so it should be read at once and
// not kept across a change of appearance. It is null while the creature has none.
const float* CCCreature::GetAppearanceEffectScale()
{
    return m_appearance ? &m_appearance->GetTypeRecord().effectScale : nullptr;
}

void CCCreature::ForEachWeaponSetItem(const std::function<void(CCItem&)>& operation)
{
    Equipment* equipment = GetEquipment();
    if (!equipment)
        return;
    // Each slot is read just before its call, so the operation may remove the item it is given
    // without upsetting the walk.
    for (int32_t slot = 0; slot < Equipment::WeaponSlotCount; ++slot)
        if (CCItem* item = equipment->GetItemInSlot(slot))
            operation(*item);
}

void CCCreature::GetWeaponIds(ObjectId& mainHand, ObjectId& offHand) const
{
    const Equipment* equipment = GetEquipment();
    const CCItem* main = equipment ? equipment->GetItemInSlot(Equipment::MainHand) : nullptr;
    const CCItem* off = equipment ? equipment->GetItemInSlot(Equipment::OffHand) : nullptr;
    mainHand = main ? main->GetId() : InvalidObjectId;
    offHand = off ? off->GetId() : InvalidObjectId;
}

float CCCreature::GetWeaponAttackRating(int32_t hand) const
{
    return HandColumn(GetEquipment(), hand, AttackRatingColumn);
}

// This cell is read as a whole number and then converted, while the other weapon values are read
// as floats.
float CCCreature::GetWeaponBaseDamage(int32_t hand) const
{
    const CCItem* item = HandItem(GetEquipment(), hand);
    return item ? static_cast<float>(ItemRules::Get().IntOr(ItemRules::BaseItemTable, item->GetBaseItem(), BaseDamageColumn, 0))
                : 0.0f;
}

float CCCreature::GetWeaponStrengthModifier(int32_t hand) const
{
    return HandColumn(GetEquipment(), hand, StrengthModifierColumn);
}

// The target plays no part: the result depends on the weapon in the hand alone.
float CCCreature::GetWeaponArmourPenetration(ObjectId /*target*/, int32_t hand) const
{
    return HandColumn(GetEquipment(), hand, ArmourPenetrationColumn);
}

bool CCCreature::HasRangedWeaponInMainHand() const
{
    // A creature without humanoid combat animations is never ranged here, even with a weapon of
    // type 5 or 6 in its main hand.
    if (!HasHumanoidCombatAnimations())
        return false;
    const CCItem* item = HandItem(GetEquipment(), MainHandQuery);
    if (!item)
        return false;
    const int32_t type = ItemRules::Get().IntOr(ItemRules::BaseItemTable, item->GetBaseItem(), TypeColumn, 0);
    return type == 5 || type == 6;
}

// The result points at the creature's own record, so writing through it changes the creature.
// Hands other than 0 and 1 give null, which callers must expect.
AttackRecord* CCCreature::GetHandRecord(int32_t hand)
{
    if (hand == 0)
        return &m_hands.mainHand;
    if (hand == 1)
        return &m_hands.offHand;
    return nullptr;
}

bool CCCreature::GetWeaponStyle(int32_t& style, int32_t& hands) const
{
    int32_t a = m_hands.mainHand.kind;
    int32_t b = m_hands.offHand.kind;
    // On false neither output is written, so the caller must not read style or hands. This happens
    // when both hands are of kind 0 or either is of kind 4.
    if ((a == 0 && b == 0) || a == 4 || b == 4)
        return false;
    // Kind 2 counts as kind 1 from here on. This has to come before the tests below, because they
    // do not know kind 2. The records themselves stay unchanged, as a and b are copies.
    if (a == 2)
        a = 1;
    if (b == 2)
        b = 1;
    auto wields = [](int32_t kind) { return kind == 9 || kind == 3 || kind == 1; };
    // A bit mask: 1 for the main hand, 2 for the off hand. It is 3 unless the combat state is of
    // kind 2, where only hands that wield something count: main kind 3 with off kind 0 gives 1.
    hands = 3;
    if (m_combatState && m_combatState->kind == 2)
        hands = (wields(a) ? 1 : 0) + (wields(b) ? 2 : 0);
    // If one hand is empty, the other decides. With both filled, 1 and 3 in either order give 1,
    // equal pairs of 1 or 3 give that kind, and other pairs give 0. Main kind 2 with off kind 3 is
    // read as 1 and 3, so the style is 1.
    if (b == 0)
        style = a;
    else if (a == 0)
        style = b;
    else if (a == 1)
        style = b == 1 || b == 3 ? 1 : 0;
    else if (a == 3)
        style = b == 1 ? 1 : b == 3 ? 3 : 0;
    else
        style = 0;
    return true;
}

void CCCreature::ApplyMaterialProgression(int32_t tierValue)
{
    // A call with 0 works at most once per creature, while a call with another value may repeat.
    // The done mark is set before the area level is read, so a creature whose area gave nothing is
    // not tried again by a later call with 0.
    if ((m_materialProgressionDone && tierValue == 0) || m_combatant != 0 ||
        CreatureServices::Get().IsInPlayerParty(GetId()))
        return;
    m_materialProgressionDone = true;
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    const int32_t areaLevel = GetAreaId() != InvalidObjectId ? services.GetAreaLevel(GetAreaId()) : 0;
    if (areaLevel == 0 && tierValue <= 0)
        return;
    const ItemRules& rules = ItemRules::Get();
    // A positive argument wins over the area's level. A value of 7 gives tier 2, the third column;
    // 24 would give tier 8 and is refused below.
    const int32_t value = tierValue > 0 ? tierValue : rules.IntOr(AreaTierTable, areaLevel, AreaTierColumn, -1);
    const int32_t tier = value / 3;
    // The test of value itself is needed: integer division rounds towards zero, so the
    // missing-cell value -1 would give tier 0 and pass the tier test alone.
    if (value < 0 || tier < 0 || tier > 7)
        return;
    Equipment* equipment = GetEquipment();
    if (!equipment)
        return;
    for (const int32_t slot : ProgressionSlots)
    {
        CCItem* item = equipment->GetItemInSlot(slot);
        if (!item || item->GetMaterialProgression() == 0)
            continue;
        const int32_t material = rules.IntOr(ProgressionTable, item->GetMaterialProgression(), TierColumns[tier], 0);
        // 0, which also stands for a missing cell, leaves the item's material as it is.
        if (material != 0)
            item->SetMaterial(material);
    }
}

void CCCreature::ApplyEquipmentLayout()
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t rows = rules.GetRowCount(LayoutTable);
    for (int32_t row = 0; row < rows; ++row)
    {
        // Row 0 applies to every creature as the default. The loop does not stop at a match, so a
        // later row with the creature's tag overwrites it, and the last match wins.
        if (row != 0 && rules.StringOr(LayoutTable, row, LayoutTagColumn) != GetTag())
            continue;
        // A matching row replaces all three values: a cell it lacks becomes 0 and is not inherited
        // from row 0.
        m_equipmentLayout.SetValue(static_cast<uint32_t>(rules.IntOr(LayoutTable, row, LayoutColumn, 0)));
        m_canSwitchWeaponSets.SetValue(rules.IntOr(LayoutTable, row, SwitchSetsColumn, 0) != 0);
        m_equippableMask = static_cast<uint32_t>(rules.IntOr(LayoutTable, row, EquippableMaskColumn, 0));
    }
}

bool CCCreature::CanEquipByMask(const CCItem& item) const
{
    // One shared bit is enough: 6 and 4 share bit 4, so the item fits. A mask of 0 on either side
    // allows nothing.
    const uint32_t usableBy = static_cast<uint32_t>(item.GetBaseItemColumn(BaseItemColumn::UsableBy, 0));
    return (usableBy & m_equippableMask) != 0;
}
