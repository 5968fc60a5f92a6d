#pragma once
// The parts a creature owns: its appearance, stats, equipment, inventory, combat-state record,
// movement controllers, hands record, tactics and the records behind its interface arrays. Each is
// the first form of its class, holding what the creature itself reads and writes; the classes grow
// in place as their own behaviour is built.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/creature/CreaturePropertySet.h"

// The interface views whose arrays the creature holds.
#include "world/objects/CCreatureAttribute.h"
#include "world/objects/ClassRank.h"
#include "world/objects/EffectGUIInfo.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/AbilitySet.h"

#include <cstdint>

class CCCreature;

// Appearance type, gender, race and the size of the body.
class CAppearance
{
public:
    static constexpr float DefaultRadius = 0.6f;
    static constexpr float DefaultHeight = 1.8f;
    // The rules table of appearance types.
    static constexpr int32_t AppearanceTable = 2;

    // Stores the type and reads its radius ("perspace") and height ("height", or "height_f" for
    // gender 2) from the appearance table; a missing cell keeps the current value.
    void SetAppearanceType(int32_t type);
    int32_t GetAppearanceType() const { return m_appearanceType; }
    // Genders are 1 to 3; anything else is taken as 1.
    void SetGender(int32_t gender);
    uint8_t GetGender() const { return m_gender; }
    void SetRace(int32_t race) { m_race = race; }
    int32_t GetRace() const { return m_race; }
    float GetRadius() const { return m_radius; }
    float GetHeight() const { return m_height; }

private:
    int32_t m_appearanceType = 0;
    uint8_t m_gender = 1;
    int32_t m_race = 0;
    float m_radius = DefaultRadius;
    float m_height = DefaultHeight;
};

// The creature's rules data: its properties by id and the dirty flag that makes the interface
// views rebuild.
class CCCreatureStats final : public SmartData::SmartObject
{
public:
    // The property that holds health.
    static constexpr int32_t HealthProperty = 7;

    explicit CCCreatureStats(CCCreature& creature);

    CCCreature& GetCreature() const { return m_creature; }
    CreaturePropertySet& GetProperties() { return m_properties; }
    const CreaturePropertySet& GetProperties() const { return m_properties; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

    // Writes the current value of the property and tells the observers of the stats when asked;
    // false when the creature has no such property.
    bool SetPropertyCurrent(int32_t id, float value, bool notify);

    // The abilities and the quickbar, published under the stats' names.
    AbilitySet& GetAbilitySet() { return m_abilities; }
    const AbilitySet& GetAbilitySet() const { return m_abilities; }
    // Whether the creature knows the ability (of any type).
    bool HasAbility(int32_t abilityId) const;

private:
    CCCreature& m_creature;
    CreaturePropertySet m_properties;
    bool m_dirty = false;
    AbilitySet m_abilities;
};

// Whether the creature fights, whom it attacks and how its weapons are held.
struct CombatState
{
    // 1 while in combat.
    int32_t state = 0;
    ObjectId targetId = InvalidObjectId;
    bool weaponsDrawn = false;
    int32_t kind = 0;
    int32_t animationCount = 0;
    // Weapon stances: 0 one weapon, 1 weapon and shield, 2 two-handed, 3 dual weapons.
    int32_t stance = 0;

    void Reset() { *this = CombatState(); }
};

// Locomotion, the path agent and the movement animation. Turning an active creature goes through
// here: MoveBy keeps the wanted direction for the movement step.
class MovementController
{
public:
    // 0 walk, 1 run.
    int32_t GetLocomotionMode() const { return m_locomotionMode; }
    void SetLocomotionMode(int32_t mode) { m_locomotionMode = mode; }
    void MoveBy(const Math::Vector3f& direction) { m_wantedDirection = direction; }
    const Math::Vector3f& GetWantedDirection() const { return m_wantedDirection; }
    // The path agent on the area's grid; none until the creature is placed on one.
    const void* GetPathAgent() const { return nullptr; }
    void SetMovementAnimationFlag(bool flag) { m_movementAnimationFlag = flag; }
    void SetInWorld(bool inWorld) { m_inWorld = inWorld; }
    bool HasModel() const { return m_hasModel; }
    void SetHasModel(bool hasModel) { m_hasModel = hasModel; }
    // Drops what the controller holds for the model.
    void ReleaseModel() { m_hasModel = false; }

private:
    int32_t m_locomotionMode = 0;
    Math::Vector3f m_wantedDirection{0.0f, 0.0f, 0.0f};
    bool m_movementAnimationFlag = false;
    bool m_inWorld = false;
    bool m_hasModel = false;
};

// Steers the creature directly (scripted and cutscene moves); it holds nothing of its own yet.
class DirectMovementController
{
};

// One hand's attack, or the current target.
struct AttackRecord
{
    ObjectId targetId = InvalidObjectId;
    // Items and weapon styles: how the hand attacks, and the item or ability used (-1 none).
    int32_t kind = 0;
    int32_t value = -1;
};

struct HandsRecord
{
    AttackRecord mainHand;
    AttackRecord offHand;
    AttackRecord target;
};

// The tactics of a party member; made by CCCreature::CreateTactics.
class PartyTactics final : public SmartData::SmartObject
{
};

// The progress of the creature's current action: a value in 0..1 and a flag that only a value
// strictly between the ends clears.
class ActionProgress
{
public:
    void SetValue(float value);
    float GetValue() const { return m_value.Value(); }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }
    SmartData::FloatAttribute& GetAttribute() { return m_value; }

private:
    SmartData::FloatAttribute m_value{0.0f};
    bool m_flag = false;
};

// A link of the creature's animation to another object; a rate of 0 releases it.
struct ObjectLink
{
    ObjectId targetId = InvalidObjectId;
    ObjectId sourceId = InvalidObjectId;
    float rate = 0.0f;

    void SetRate(float value)
    {
        rate = value;
        if (value == 0.0f)
            targetId = InvalidObjectId;
    }
};
