// The creature's attack release: the projectile of a ranged attack or a projectile ability, made
// at the release frame of the animation and held at the hand until the launch event.
#include "world/objects/CCCreature.h"

#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/items/CCItem.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"
#include "world/items/Equipment.h"
#include "world/items/ItemRules.h"
#include "world/objects/creature/CreatureComponents.h"

namespace
{
constexpr uint8_t AttackCommandType = 1;
constexpr uint8_t AbilityCommandType = 25;
constexpr int32_t MainHandSlot = 0;
constexpr int32_t AmmunitionSlot = 2;
// The weapon's local integers: 14 replaces the ammunition's projectile, 10 of the ammunition goes
// with the projectile.
constexpr uint32_t ProjectileOverrideVariable = 14;
constexpr uint32_t AmmunitionValueVariable = 10;
const uint32_t AmmoColumn = Crc32Wide(u"ammo");
const uint32_t ProjectileColumnOfRules = Crc32Wide(u"projectile");
const uint32_t FlagsColumn = Crc32Wide(u"flags");
constexpr uint32_t WeaponAttackValueColumn = 0xFA66B18Du;
constexpr uint32_t AbilityProjectileValueColumn = 0xC4D9FED5u;

int32_t IndexedItemInt(CCItem& item, uint32_t index)
{
    return item.GetVariables().GetIntAt(index);
}

// Null comes back when there is neither an instance nor an application, or when the application's
// manager is of another type. FireAttackProjectile treats that like a shot without a projectile.
CProjectileManager* ProjectilesOfGame()
{
    if (CProjectileManager* manager = CProjectileManager::GetInstance())
        return manager;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? dynamic_cast<CProjectileManager*>(app->GetProjectileManager()) : nullptr;
}

// What the weapon's ammunition fires.
struct WeaponShot
{
    // 0 means that there is nothing to fire, which is also the result for a creature without
    // equipment.
    int32_t projectile = 0;
    int32_t attackValue = 0;
    int32_t ammunitionValue = 0;
    int32_t baseItem = 0;
    // This points to an item in the equipment and is not owned here. It stays null when the
    // ammunition slot is empty.
    CCItem* ammunition = nullptr;
};

WeaponShot ShotOfWeapon(const Equipment* equipment)
{
    WeaponShot shot;
    if (!equipment)
        return shot;
    const ItemRules& rules = ItemRules::Get();
    CCItem* weapon = equipment->GetItemInSlot(MainHandSlot);
    CCItem* ammunition = equipment->GetItemInSlot(AmmunitionSlot);
    if (weapon)
        shot.attackValue = rules.IntOr(ItemRules::BaseItemTable, weapon->GetBaseItem(), WeaponAttackValueColumn, 0);
    if (ammunition)
    {
        shot.projectile = rules.IntOr(ItemRules::BaseItemTable, ammunition->GetBaseItem(), ProjectileColumnOfRules, 0);
        shot.ammunitionValue = IndexedItemInt(*ammunition, AmmunitionValueVariable);
        shot.baseItem = ammunition->GetBaseItem();
        shot.ammunition = ammunition;
    }
    if (weapon)
    {
        // The weapon is read last so that its variable wins: with 3 from the ammunition and 7 on
        // the weapon the shot fires 7, with 0 on the weapon it stays 3. A weapon with this
        // variable fires even with no ammunition equipped.
        if (const int32_t replaced = IndexedItemInt(*weapon, ProjectileOverrideVariable); replaced != 0)
            shot.projectile = replaced;
    }
    return shot;
}
}

void CCCreature::FireAttackProjectile()
{
    CommandNode* command = GetCurrentCommand();
    const uint8_t type = command ? command->GetCommandType() : 0;
    if (type != AttackCommandType && type != AbilityCommandType)
        return;
    const CDataArrays* parameters = command->GetParameters();
    const ItemRules& rules = ItemRules::Get();

    WeaponShot shot;
    bool fromAbility = false;
    bool firesWeapon = true;
    int32_t abilityId = 0;
    if (type == AbilityCommandType)
    {
        fromAbility = true;
        abilityId = parameters ? parameters->GetInt(0) : 0;
        // Bit 0 of the flags makes the ability fire the equipped weapon's shot: flags of 3 do,
        // flags of 2 use the ability's own projectile. A missing entry reads as 0 and so takes the
        // ability's own columns.
        if ((rules.IntOr(ItemRules::AbilityTable, abilityId, FlagsColumn, 0) & 1) == 0)
        {
            firesWeapon = false;
            shot.projectile = rules.IntOr(ItemRules::AbilityTable, abilityId, ProjectileColumnOfRules, 0);
            shot.attackValue = rules.IntOr(ItemRules::AbilityTable, abilityId, AbilityProjectileValueColumn, 0);
        }
    }
    if (firesWeapon)
        shot = ShotOfWeapon(GetEquipment());

    // The manager is looked up only for a real projectile, so a shot with none and a game without
    // a manager share the branch below. A plain attack then ends without any effect from this
    // method.
    CProjectileManager* manager = shot.projectile != 0 ? ProjectilesOfGame() : nullptr;
    if (!manager)
    {
        // An ability without a projectile lands at once.
        if (fromAbility)
            OnAbilityImpactEvent(nullptr);
        return;
    }

    CProjectile* projectile = manager->CreateProjectile();
    projectile->SetKind(shot.projectile);
    projectile->SetLauncher(GetId());
    projectile->SetFromAbility(fromAbility);
    projectile->SetBaseItem(shot.baseItem);
    // This is not the opposite of SetFromAbility: an ability that fires the weapon sets both.
    projectile->SetWeaponRelease(firesWeapon);
    projectile->SetStartPoint(GetPositionValue());

    const ObjectId targetId = parameters ? parameters->GetObjectId(0) : InvalidObjectId;
    const Math::Vector3f targetPoint =
        parameters && parameters->GetVectorList() ? parameters->GetVector(0) : Math::Vector3f{};
    // The arrow homes on the object; without one it flies at the command's point.
    CCObject* target = LookupObject(targetId);
    // An id that no longer resolves is not passed on, so the projectile gets either a target found
    // just now or none.
    projectile->SetTarget(target ? targetId : InvalidObjectId);
    projectile->SetTargetPoint(target ? target->GetPositionValue() : targetPoint);

    if (CombatState* combat = GetCombatState())
    {
        if (fromAbility)
        {
            // This works on a copy, so filling in a missing ability id from the command does not
            // change the stored result.
            AbilityResult ability = combat->abilityResult;
            if (ability.abilityId == 0)
                ability.abilityId = abilityId;
            projectile->SetAbilityAttack(ability, 0);
        }
        else
        {
            AttackResult attack = combat->attackResults[0];
            // The weapon's table value only fills a gap: an effect of 0 becomes the attack value,
            // any other effect is kept.
            attack.impactEffectId = attack.impactEffectId != 0 ? attack.impactEffectId : shot.attackValue;
            projectile->SetWeaponAttack(attack);
            // Only the stored result loses its target. The copy was taken before, so the attack
            // given to the projectile keeps it.
            combat->attackResults[0].targetId = InvalidObjectId;
        }
    }
    else if (fromAbility)
    {
        // Without a combat state the result is built from the command alone, so the projectile
        // still carries the ability and its target.
        AbilityResult ability;
        ability.abilityId = abilityId;
        ability.targetId = targetId;
        projectile->SetAbilityAttack(ability, 0);
    }
    // The shot uses up one arrow of a stack; default ammunition never runs out.
    if (!fromAbility && shot.ammunition && !shot.ammunition->IsDefaultAmmo() && shot.ammunition->GetStackSize() > 1)
        shot.ammunition->SetStackSize(shot.ammunition->GetStackSize() - 1);

    // The id is stored, not the pointer, so later code has to look the projectile up again.
    GetPendingProjectiles().push_back(projectile->GetId());
    m_headTracking.flags = {false, false, true};
    // Loading comes last, after the kind, target and attack data have been set on the projectile.
    manager->LoadProjectile(projectile, GetArea());
}
