#pragma once
// One creature's save fields set away from what a fresh creature holds, for the tests and tools
// that save a creature and check what comes back. A creature saved this way, without a party,
// holds: position (1, 2, 3); group 5, team 6; stealth 1; plot giver, ghost and statue; race 3; not
// controllable; class ranks (1, 3) and (4, 2); weapon set 1; money 250; loot container 77;
// appearance type 12, gender 2; current sound set "guard_hoarse"; portrait values 1.5 to 5.5,
// tint 0.25, pose 0.75; folded skill header 11 and talent headers 21 and 22; heartbeat 6; leash
// (7, 8, 9) radius 12; pool "pool_3", not waiting; 4500 ms dead; tactics; ability 300 (tag "t")
// in quick slot 7.

#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"

namespace CreatureSaveSample
{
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
    creature.GetStats()->GetAbilitySet().SetEntry(7, 300, YDBase::YDString(u"t"), YDBase::YDString());
}
}
