// Engine commands on a creature's rules data: stamina and mana, properties by id, class ranks,
// level-up state, rank, heartbeat, sound set, movement and the background index.
#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Truncate.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/ScriptCode.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

namespace
{
// An id is named here where one handler serves several commands and has to tell them apart.
// Handlers pop their arguments first, then resolve the creature and act on it or push an answer.
// They return 0 when done and an error code when the stack fails; an id that finds no creature is
// not an error.
constexpr int16_t GetStamina = 238, SetStamina = 239, GetMaxStamina = 240, SetMaxStamina = 241;
constexpr int16_t GetMana = 242, SetMana = 243, GetMaxMana = 244, SetMaxMana = 245;
constexpr int16_t GetAttribute = 248;
constexpr int16_t UpdateProperty = 741;
constexpr int16_t EndHeartbeat = 343;

// Stamina and mana are one depletable property under two names.
constexpr int32_t StaminaProperty = 8;
// Place values for the packed background index: race in the thousands, class in the hundreds,
// background below that.
constexpr int32_t RaceFactor = 1000, ClassFactor = 100;
constexpr int32_t BackgroundProperty = 37;

// Which of a property's numbers a script means. The values arrive as plain script integers, so
// they must keep these numbers, and a switch on them needs a default for anything outside 1 to 4.
enum ValueKind : int32_t
{
    Total = 1,
    Base = 2,
    Current = 3,
    Modifier = 4,
};
}

// Null covers two cases, an id with no object behind it and an object that is not a creature, so
// callers need a single check.
CCCreature* CVirtualMachineCommands::ResolveCreature(int32_t objectId)
{
    CGameObject* object = ResolveObject(objectId);
    return object ? object->AsCreature() : nullptr;
}

// The creature is held const, yet the stats come back writable, which is what the setters below
// rely on. Null also covers a creature that has no stats.
CCCreatureStats* CVirtualMachineCommands::ResolveCreatureStats(int32_t objectId)
{
    const CCCreature* creature = ResolveCreature(objectId);
    return creature ? creature->GetStats() : nullptr;
}

int32_t CVirtualMachineCommands::PushIntArray(const std::vector<int32_t>& values)
{
    CVirtualMachineArray array;
    // The store is used without a null check further down, so a failure has to leave here.
    if (!array.MakeEmpty(ScriptCode::TypeArrayInt, &m_machine))
        return ErrorPush;
    for (int32_t value : values)
    {
        CVirtualMachineCellValue cell{};
        cell.i = value;
        array.GetStore()->elements.push_back(cell);
    }
    // The machine reports success as nonzero while commands report it as 0, so the result is
    // turned round.
    return m_machine.StackPushArray(array) ? 0 : ErrorPush;
}

// Serves all eight stamina and mana commands. Since both names lead to the same property, setting
// mana to 40 also makes stamina read 40. Getters pop one argument and setters two, so the id must
// be sorted out before anything is popped.
int32_t CVirtualMachineCommands::ExecuteCommandCreatureStamina(int32_t id, int32_t)
{
    const bool getter = id == GetStamina || id == GetMaxStamina || id == GetMana || id == GetMaxMana;
    if (getter)
    {
        const bool maximum = id == GetMaxStamina || id == GetMaxMana;
        ObjectArg creature;
        if (!Pop(creature))
            return ErrorPop;
        const CCCreatureStats* stats = ResolveCreatureStats(creature.id);
        // A getter owes the script a value even without a creature, and -1 stands for that. The
        // setters push nothing and simply return.
        if (!stats)
            return Push(-1);
        const CreaturePropertySet& properties = stats->GetProperties();
        // Scripts get whole numbers here, so 57.8 is pushed as 57.
        return Push(Math::TruncateToInt(maximum ? properties.GetPropertyValue(StaminaProperty)
                                                : properties.GetPropertyCurrent(StaminaProperty)));
    }

    ObjectArg creature;
    int32_t value = 0;
    if (!PopArguments(creature, value))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return 0;
    // The maximum is written as the property's base value but read back above as its total, so the
    // two need not agree when the total differs from the base.
    if (id == SetMaxStamina || id == SetMaxMana)
        stats->GetProperties().SetBaseById(StaminaProperty, static_cast<float>(value));
    else if (id == SetStamina || id == SetMana)
        stats->GetProperties().SetCurrentById(StaminaProperty, static_cast<float>(value));
    return 0;
}

// Pops the three arguments and reads the number asked for. The return value speaks only of the
// stack: false means the pop failed, while a missing creature or an unknown kind still returns
// true and leaves -1 in the value.
bool CVirtualMachineCommands::PopCreaturePropertyValue(float& value)
{
    ObjectArg creature;
    int32_t property = 0;
    int32_t kind = 0;
    if (!PopArguments(creature, property, kind))
        return false;
    value = -1.0f;
    const CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return true;
    const CreaturePropertySet& properties = stats->GetProperties();
    switch (kind)
    {
    case Total: value = properties.GetPropertyValue(property); break;
    case Base: value = properties.GetPropertyBaseValue(property); break;
    case Current: value = properties.GetPropertyCurrent(property); break;
    case Modifier: value = properties.GetPropertyModifier(property); break;
    default: break;
    }
    return true;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureProperty(int32_t id, int32_t)
{
    float value = -1.0f;
    if (!PopCreaturePropertyValue(value))
        return ErrorPop;
    // The attribute command hands out an integer and the others a float. The pushed type must
    // match what the script expects, so a value of 14.6 leaves as 14 in the first case and as 14.6
    // in the second. The -1 for a missing creature takes the same route.
    if (id == GetAttribute)
        return Push(Math::TruncateToInt(value));
    return Push(value);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreaturePropertyType(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t property = 0;
    if (!PopArguments(creature, property))
        return ErrorPop;
    const CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    // Without a creature the answer is kind 0, not the -1 that the value queries use.
    return Push(stats ? stats->GetProperties().GetKindById(property) : 0);
}

// One handler for setting and for updating. Both take the same four arguments, with the value
// before the kind, and differ in whether the value replaces the old number or is added to it. With
// a current value of 30 and an argument of 5, setting asks for 5 and updating asks for a change of
// 5.
int32_t CVirtualMachineCommands::ExecuteCommandSetCreatureProperty(int32_t id, int32_t)
{
    ObjectArg creature;
    int32_t property = 0;
    float value = 0.0f;
    int32_t kind = 0;
    if (!PopArguments(creature, property, value, kind))
        return ErrorPop;
    CCCreatureStats* stats = ResolveCreatureStats(creature.id);
    if (!stats)
        return 0;
    if (id == UpdateProperty)
    {
        // Only what changes by play can move by a delta: the current value and the modifier.
        if (kind == Current)
            stats->AddPropertyCurrent(property, value, true);
        else if (kind == Modifier)
            stats->AddPropertyModifier(property, value, true);
        return 0;
    }
    switch (kind)
    {
    // The total is not stored on its own by this command: asking to set it sets the base, exactly
    // as the base kind does.
    case Total:
    case Base: stats->SetPropertyBase(property, value, true); break;
    case Current: stats->SetPropertyCurrent(property, value, true); break;
    case Modifier: stats->SetPropertyModifier(property, value, true); break;
    default: break;
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetClassRank(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t classId = 0;
    int32_t rank = 0;
    if (!PopArguments(creature, classId, rank))
        return ErrorPop;
    // The stack holds signed integers while the creature takes unsigned ones, hence the casts here
    // and in the getter.
    if (CCCreature* found = ResolveCreature(creature.id))
        found->SetClassRank(static_cast<uint32_t>(classId), static_cast<uint32_t>(rank));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetClassRank(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t classId = 0;
    if (!PopArguments(creature, classId))
        return ErrorPop;
    const CCCreature* found = ResolveCreature(creature.id);
    // A missing creature reads as rank 0, which a script cannot tell from a real rank of 0.
    return Push(found ? static_cast<int32_t>(found->GetClassRank(static_cast<uint32_t>(classId))) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCanLevelUp(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    // Older scripts pass a flag; the state always follows the points to spend.
    int32_t ignored = 0;
    // The flag has no effect, but it must still be popped when passed, or it would stay on the
    // stack and be taken for an argument of a later command. The number given to the check is how
    // many arguments were popped before it.
    if (Passed(argumentCount, 1) && !Pop(ignored))
        return ErrorPop;
    if (CCCreature* found = ResolveCreature(creature.id))
        found->UpdateCanLevelUp();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCanLevelUp(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& c) { return c.CanLevelUp() ? 1 : 0; });
}

int32_t CVirtualMachineCommands::ExecuteCommandGetMaxLevel(int32_t, int32_t)
{
    // The limit belongs to the party as a whole, so this command pops no creature.
    return Push(CreatureStatsServices::Get().GetPartyMaxLevel());
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCreatureRank(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t rank = 0;
    if (!PopArguments(creature, rank))
        return ErrorPop;
    if (CCCreature* found = ResolveCreature(creature.id))
        found->SetRank(rank);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureRank(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& c) { return c.GetRank(); });
}

int32_t CVirtualMachineCommands::ExecuteCommandHeartbeat(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    float interval = 0.0f;
    // Ending a heartbeat takes no interval. The id is tested first so that nothing is popped for
    // it.
    if (id != EndHeartbeat && !Pop(interval))
        return ErrorPop;
    if (CCCreature* found = ResolveCreature(creature.id))
    {
        if (id == EndHeartbeat)
            found->EndHeartbeat();
        else
            found->InitHeartbeat(interval);
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetIsHumanoid(int32_t, int32_t)
{
    // What decides is the creature's set of combat animations, not its race.
    return PushForCreature<int32_t>(0, [](CCCreature& c) { return c.HasHumanoidCombatAnimations() ? 1 : 0; });
}

int32_t CVirtualMachineCommands::ExecuteCommandIsMoving(int32_t, int32_t)
{
    return PushForCreature<int32_t>(0, [](CCCreature& c) { return c.GetMovementController().IsInMotion() ? 1 : 0; });
}

int32_t CVirtualMachineCommands::ExecuteCommandSetSoundSet(int32_t, int32_t)
{
    ObjectArg creature;
    YDBase::YDString soundSet;
    if (!PopArguments(creature, soundSet))
        return ErrorPop;
    // The arguments are already off the stack at this point, so a creature that is not found
    // leaves the stack in order.
    if (CCCreature* found = ResolveCreature(creature.id))
        CreatureStatsServices::Get().LoadSoundSet(*found, soundSet);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandPlaySoundSet(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t entry = 0;
    if (!PopArguments(creature, entry))
        return ErrorPop;
    float probability = 0.0f;
    // When the script leaves the probability out, 0 is handed on, and it is the sound service that
    // gives that number its meaning.
    if (Passed(argumentCount, 2) && !Pop(probability))
        return ErrorPop;
    // The preview lookup below needs the id of a real creature, so the original is resolved first
    // even if its copy ends up speaking.
    CCCreature* found = ResolveCreature(creature.id);
    if (!found)
        return 0;
    CreatureStatsServices& services = CreatureStatsServices::Get();
    // While the creature is being looked at in its preview, the voice comes from what the player
    // sees there.
    if (CCCreature* copy = services.GetPreviewCopy(found->GetId()))
        found = copy;
    services.PlaySoundSetEntry(*found, entry, probability);
    return 0;
}

// Packs race, class and background into one number: race 2, class 3 and background 4 give 2 * 1000
// + 3 * 100 + 4 = 2304. Different combinations stay apart only while the class is below 10 and the
// background below 100.
int32_t CVirtualMachineCommands::ExecuteCommandBackgroundDefaultsIndex(int32_t, int32_t)
{
    return PushForCreature<int32_t>(-1, [](CCCreature& c) {
        const CCCreatureStats* stats = c.GetStats();
        // A creature can be found and still have no stats; -1 keeps that apart from an index made
        // of zeros.
        if (!stats)
            return -1;
        const CreaturePropertySet& properties = stats->GetProperties();
        // Property values are floats, and each is truncated before it is scaled. A class value of
        // 2.5 therefore adds 200 and not 250, which would spill into the background's digits.
        return c.GetRacialType() * RaceFactor +
               Math::TruncateToInt(properties.GetPropertyBaseValue(CCCreature::ClassProperty)) * ClassFactor +
               Math::TruncateToInt(properties.GetPropertyBaseValue(BackgroundProperty));
    });
}
