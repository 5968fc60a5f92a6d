#pragma once
// One creature's save fields set away from what a fresh creature holds, for the tests and tools
// that save a creature and check what comes back. A creature saved this way, without a party,
// holds: position (1, 2, 3); group 5, team 6; stealth 1; plot giver, ghost and statue; race 3; not
// controllable; class ranks (1, 3) and (4, 2); weapon set 1; money 250; loot container 77;
// appearance type 12, gender 2; current sound set "guard_hoarse"; portrait values 1.5 to 5.5,
// tint 0.25, pose 0.75; folded skill header 11 and talent headers 21 and 22; heartbeat 6; leash
// (7, 8, 9) radius 12; pool "pool_3", not waiting; 4500 ms dead; tactics; ability 300 (tag "t")
// in quick slot 7.
//
// Its items, each made from the item template of the same name: "sword" in the main hand of the
// stored weapon set 0, "bow" in the main hand of the active set 1, "plate" (irremovable, material
// 7) on the body; "potion" (tag "potion_heal", a stack of 7, droppable, property 12 of power 3,
// cost 40) in the backpack; "letter" (plot) among the plot items; recipe 31 known.
//
// Its tactics: enabled, two entries of which the first is (target type 3 on 0x20, condition 300
// on 0x21, command 7 with 77, item "potion_heal" of template "potion") and the second empty;
// custom slot 1 holds command 4 in its first entry; script presets 5 and 9, with 9 active.

#include "world/actions/PartyTactics.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include <memory>

namespace CreatureSaveSample
{
inline std::unique_ptr<CCItem> MakeItem(const char16_t* templateName)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTemplateName(YDBase::YDString(templateName));
    item->SetTag(YDBase::YDString(templateName));
    return item;
}

inline void FillItems(CCCreature& creature)
{
    Equipment& equipment = *creature.GetEquipment();
    equipment.PutItem(MakeItem(u"sword"), Equipment::MainHand, 0);
    equipment.PutItem(MakeItem(u"bow"), Equipment::MainHand, 1);
    auto plate = MakeItem(u"plate");
    plate->SetIrremovable(true);
    plate->SetMaterial(7);
    equipment.PutItem(std::move(plate), Equipment::BodyArmour, -1);

    Inventory& inventory = *creature.GetInventory();
    auto potion = MakeItem(u"potion");
    potion->SetTag(YDBase::YDString(u"potion_heal"));
    potion->SetMaxStackSize(10);
    potion->SetStackSize(7);
    potion->SetDroppable(true);
    potion->AddProperty(12, 3);
    potion->SetCost(40);
    inventory.AddItem(std::move(potion));
    auto letter = MakeItem(u"letter");
    letter->SetPlot(true);
    inventory.GetPlotItems().AddItem(std::move(letter));
    inventory.LearnRecipe(31);
}

inline void FillTactics(PartyTactics& tactics)
{
    tactics.SetEnabled(true);
    tactics.SetNumTactics(2);
    PartyTacticEntry& entry = *tactics.GetEntry(0);
    entry.Assign(true, 3, 300, 7, 77);
    entry.SetTargetId(0x20);
    entry.SetConditionId(0x21);
    entry.SetItemTag(YDBase::YDString(u"potion_heal"));
    entry.SetItemTemplate(YDBase::YDString(u"potion"));
    entry.SetEnabled(true);
    tactics.GetEntry(1)->SetEnabled(false);
    tactics.GetCustomPreset(1)[0]->SetCommand(4);
    tactics.AddPresetId(5);
    tactics.AddPresetId(9);
    tactics.SetPreset(PartyTactics::PresetScript, 1);
}

// Every creature field of the save set away from what a fresh creature holds.
inline void Fill(CCCreature& creature)
{
    creature.SetPosition({1.0f, 2.0f, 3.0f}, true);
    creature.SetGroupId(5);
    creature.SetTeamId(6);
    creature.SetStealthMode(1);
    creature.SetPlotGiverFlag(true);
    creature.SetGhost(true);
    creature.SetStatue(true);
    creature.SetRace(3);
    creature.SetControllable(false);
    creature.SetClassRank(1, 3);
    creature.SetClassRank(4, 2);
    creature.GetEquipment()->SetActiveWeaponSet(1);
    creature.GetInventory()->GetMoney().Set(250);
    creature.SetLootContainerId(77);
    creature.GetAppearance()->SetAppearanceType(12);
    creature.GetAppearance()->SetGender(2);
    creature.SetCurrentSoundSetName(YDBase::YDString(u"guard_hoarse"));
    PortraitProperties& portrait = *creature.GetPortraitProperties();
    for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
        portrait.SetFramingValue(i, 1.5f + float(i));
    portrait.SetTint(0.25f);
    portrait.SetPoseValue(0.75f);
    creature.GetMinimizedSkillHeaders().MutableValue().Add(SmartData::ShortAttribute(11));
    creature.GetMinimizedTalentHeaders().MutableValue().Add(SmartData::ShortAttribute(21));
    creature.GetMinimizedTalentHeaders().MutableValue().Add(SmartData::ShortAttribute(22));
    creature.InitHeartbeat(6.0f);
    creature.SetLeash({7.0f, 8.0f, 9.0f}, 12.0f);
    creature.CreatePoolEntry(YDBase::YDString(u"pool_3"));
    creature.SetPoolWaiting(false);
    creature.SetDeathTimer(4500);
    creature.CreateTactics();
    FillTactics(*creature.GetTactics());
    FillItems(creature);
    creature.GetStats()->CreateAbilitySet();
    creature.GetStats()->GetAbilitySet().SetEntry(7, 300, YDBase::YDString(u"t"), YDBase::YDString());
}
}
