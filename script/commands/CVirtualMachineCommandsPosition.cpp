// Engine commands that read and change where placed objects stand and face, measure distances and
// angles between them, test a line of sight, and build and take apart locations.
//
// Facing angles of the facing commands and of locations are stored with the direction's y
// negated, and y is negated again when an angle is read back; the commands that take a negateY
// argument do that only when it is 1. An empty location cell counts as a new location (no area,
// everything 0).

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Angles.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/PathAgent.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <cmath>

namespace
{
// Id that selects the area in the handler shared by two queries; with any other id that handler
// returns the attack target.
constexpr int32_t CommandGetArea = 223;
constexpr float DegreesPerRadian = 57.295826f;
// How far from the wanted point MovePlacedObject lets the free-spot search go before the move is
// given up.
constexpr float FreeSpotRange = 5.0f;
// A target this close to the player counts as the player's own spot.
constexpr float FormationSpotRange = 0.1f;
constexpr float SafeSpotRange = 20.0f;
// Body radius shared by the safety test and the safe-spot search, so both judge a location for a
// body of the same size.
constexpr float StandingRadius = 0.5f;
// Lines of sight run at eye height.
constexpr float EyeHeight = 1.8f;
constexpr uint32_t LineOfSightMask = 36;

// Resolves a script's object id for the commands here. The result is null when the registry does
// not know the id, so callers check it before use; a stale id from a script is an ordinary case,
// not an error.
CCObject* PlacedObject(int32_t id)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(static_cast<ObjectId>(id), object) != 0)
        return nullptr;
    return object->AsCCObject();
}

// The lookup has to come first: object is still null when the registry returns anything but 0, and
// the short-circuit keeps GetObjectType from being called on it.
bool IsArea(uint32_t id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object->GetObjectType() == GameObjectType::Area;
}

// Takes the first three components of the stored four-component facing, with no change of sign.
// Callers that want an angle negate y themselves.
Math::Vector3f Facing(const CCObject& object)
{
    const Math::Vector4f& f = object.GetFacing();
    return {f.x, f.y, f.z};
}

// The orientation stored for a facing angle: its direction with y negated.
Math::Vector3f StoredFacing(float degrees)
{
    Math::Vector3f d = Math::DirectionFromHeadingDegrees(degrees);
    d.y = -d.y;
    return d;
}

// A facing for an object: stored as it is while the object is inactive; otherwise the object
// turns (a creature through its movement).
void ApplyFacing(CCObject& object, const Math::Vector3f& direction)
{
    if (!object.IsEffectsActive())
    {
        object.SetOrientation(direction);
        return;
    }
    object.TurnToDirection(direction);
}
}

// All arguments are popped before the object is resolved, a pattern the commands here share. An id
// that resolves to nothing therefore still leaves the stack balanced, and the script gets the
// default ObjectArg as its answer.
int32_t CVirtualMachineCommands::ExecuteCommandGetAreaOrAttackTarget(int32_t id, int32_t)
{
    ObjectArg o;
    if (!PopArguments(o))
        return ErrorPop;
    ObjectArg result;
    if (CCObject* object = PlacedObject(o.id))
        result.id = static_cast<int32_t>(id == CommandGetArea ? object->GetAreaId() : object->GetAttackTarget());
    return Push(result);
}

// A missing object reads as (0, 0, 0), which a script cannot tell apart from an object standing at
// the origin.
int32_t CVirtualMachineCommands::ExecuteCommandGetPosition(int32_t, int32_t)
{
    ObjectArg o;
    if (!PopArguments(o))
        return ErrorPop;
    const CCObject* object = PlacedObject(o.id);
    return Push(object ? object->GetPositionValue() : Math::Vector3f(0.0f, 0.0f, 0.0f));
}

// Pushes no result. An id that does not resolve makes the command do nothing and still return 0,
// so the script carries on. The final true asks MovePlacedObject to release links, which happens
// only on its free-spot path.
int32_t CVirtualMachineCommands::ExecuteCommandSetPosition(int32_t, int32_t)
{
    ObjectArg o;
    Math::Vector3f target;
    int32_t findFreeSpot = 0;
    if (!PopArguments(o, target, findFreeSpot))
        return ErrorPop;
    if (CCObject* object = PlacedObject(o.id))
        MovePlacedObject(*object, target, findFreeSpot != 0, true);
    return 0;
}

// Has two paths. Without findFreeSpot, or for anything but a creature, the object goes to the
// exact target and releaseLinks has no effect. A creature that needs a free spot goes through a
// search in its area, and stays where it is when that search fails.
void CVirtualMachineCommands::MovePlacedObject(CCObject& object, const Math::Vector3f& target, bool findFreeSpot,
                                               bool releaseLinks)
{
    if (!findFreeSpot || object.GetObjectType() != GameObjectType::Creature)
    {
        object.SetPosition(target, false);
        return;
    }
    // The search runs inside the creature's own area, so a creature without an area is not moved
    // at all, while the direct path above needs no area.
    IPlacementArea* area = object.GetArea();
    if (!area)
        return;
    // A party follower sent onto the player's own spot takes its formation point behind the
    // player instead of crowding it.
    Math::Vector3f wanted = target;
    const ObjectId playerId = WorldObjectServices::Get().GetPlayerCreatureId();
    CCCreature* creature = object.AsCreature();
    CCCreature* player = CCCreature::Find(playerId);
    // The player's own creature is excluded because it cannot take a formation point relative to
    // itself. Only other members of the party reach the distance test.
    if (creature && player && player != creature && CreatureServices::Get().IsInPlayerParty(creature->GetId()))
    {
        const Math::Vector3f& at = player->GetPositionValue();
        // Compares squared lengths on the ground plane, which avoids a square root and ignores
        // height. Offsets of 0.06 and 0.05 give 0.0036 + 0.0025 = 0.0061, below 0.01, so the
        // follower is redirected; 0.08 and 0.08 give 0.0128 and the target stands.
        const float dx = target.x - at.x;
        const float dy = target.y - at.y;
        if (dx * dx + dy * dy < FormationSpotRange * FormationSpotRange)
            creature->GetFormationPoint(*player, wanted);
    }
    Math::Vector3f found;
    // A creature's opaque path agent is its PathAgent.
    const auto* agent = static_cast<const PathAgent*>(object.GetPathAgent());
    // Only a result of 1 counts as a found spot. Returning here, before anything is released,
    // means a failed move leaves the creature's effects, links and position untouched.
    if (area->FindFreePosition(wanted, FreeSpotRange, agent, true, &found, true, true, 0.0f) != 1)
        return;
    // Effects and links go only once a destination is certain, and before SetPosition, so they are
    // already gone when the creature arrives at the new spot.
    if (releaseLinks)
    {
        WorldObjectServices::Get().RemoveClassifiedEffects(object);
        object.ReleasePlacementLinks();
    }
    object.SetPosition(found, false);
}

// Returns the stored vector as it is. Its y has the opposite sign to the direction that GetFacing
// turns into an angle by default.
int32_t CVirtualMachineCommands::ExecuteCommandGetOrientation(int32_t, int32_t)
{
    ObjectArg o;
    if (!PopArguments(o))
        return ErrorPop;
    const CCObject* object = PlacedObject(o.id);
    return Push(object ? Facing(*object) : Math::Vector3f(0.0f, 0.0f, 0.0f));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetOrientation(int32_t, int32_t)
{
    ObjectArg o;
    Math::Vector3f v;
    if (!PopArguments(o, v))
        return ErrorPop;
    // Normalised so that the stored orientation does not carry the length of the script's vector.
    // It is written straight to the object, without the turn that ApplyFacing gives an active one.
    if (CCObject* object = PlacedObject(o.id))
        object->SetOrientation(Math::Vector3f::Normalize(v));
    return 0;
}

// Reads the stored facing back as an angle. negateY has to match the value used when the facing
// was set: a direction (0.6, 0.8) set with 0 is stored unchanged, and reading it with the default
// 1 gives the angle of (0.6, -0.8), mirrored across the x axis.
int32_t CVirtualMachineCommands::ExecuteCommandGetFacing(int32_t, int32_t argumentCount)
{
    ObjectArg o;
    int32_t negateY = 1;
    // The optional argument is popped only when the script passed it, and after the required ones.
    // Popping it regardless would take a stack value that does not belong to this call.
    if (!PopArguments(o) || (Passed(argumentCount, 1) && !Pop(negateY)))
        return ErrorPop;
    const CCObject* object = PlacedObject(o.id);
    // -1 marks an object that could not be resolved.
    if (!object)
        return Push(-1.0f);
    Math::Vector3f facing = Facing(*object);
    if (negateY == 1)
        facing.y = -facing.y;
    return Push(Math::HeadingDegrees(facing));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetFacing(int32_t, int32_t argumentCount)
{
    ObjectArg o;
    float degrees = 0.0f;
    int32_t negateY = 1;
    if (!PopArguments(o, degrees) || (Passed(argumentCount, 2) && !Pop(negateY)))
        return ErrorPop;
    if (CCObject* object = PlacedObject(o.id))
    {
        Math::Vector3f direction = Math::DirectionFromHeadingDegrees(degrees);
        if (negateY == 1)
            direction.y = -direction.y;
        ApplyFacing(*object, direction);
    }
    return 0;
}

// The direction comes from world positions and is applied without negating y, unlike the direction
// SetFacing builds from an angle by default. The height difference is part of it, since the whole
// vector is normalised.
int32_t CVirtualMachineCommands::ExecuteCommandSetFacingPosition(int32_t, int32_t)
{
    ObjectArg o;
    Math::Vector3f position;
    if (!PopArguments(o, position))
        return ErrorPop;
    if (CCObject* object = PlacedObject(o.id))
        ApplyFacing(*object, Math::Vector3f::Normalize(position - object->GetPositionValue()));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetFacingObject(int32_t, int32_t argumentCount)
{
    ObjectArg o;
    ObjectArg t;
    int32_t towards = 1;
    if (!PopArguments(o, t) || (Passed(argumentCount, 2) && !Pop(towards)))
        return ErrorPop;
    CCObject* object = PlacedObject(o.id);
    const CCObject* target = PlacedObject(t.id);
    if (object && target)
    {
        Math::Vector3f direction =
            Math::Vector3f::Normalize(target->GetPositionValue() - object->GetPositionValue());
        // Only 0 turns the object away from the target; any other value, and leaving the argument
        // out, turns it towards the target.
        ApplyFacing(*object, towards == 0 ? -direction : direction);
    }
    return 0;
}

// Gives the angle from the first object's facing round to the second object, between 0 and 360,
// counter-clockwise in the stored x and y. With the first facing (1, 0), a second object towards
// (0, 1) gives 90 and one towards (0, -1) gives 270. One directly behind gives 180.
int32_t CVirtualMachineCommands::ExecuteCommandGetAngleBetweenObjects(int32_t, int32_t)
{
    ObjectArg o1;
    ObjectArg o2;
    if (!PopArguments(o1, o2))
        return ErrorPop;
    const CCObject* first = PlacedObject(o1.id);
    const CCObject* second = PlacedObject(o2.id);
    // Without both objects there is no angle; 0 keeps the stack balanced for the script.
    if (!first || !second)
        return Push(0.0f);
    const Math::Vector3f a = Facing(*first);
    // Points from the second object to the first, so it is the reverse of the line of view. The
    // 180 added at the end makes up for that.
    const Math::Vector3f d = Math::Vector3f::Normalize(first->GetPositionValue() - second->GetPositionValue());
    const float dot = a.x * d.x + a.y * d.y + a.z * d.z;
    // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
    // returns NaN, so both ends are answered without calling it.
    float angle = dot >= 1.0f ? 0.0f : dot <= -1.0f ? 180.0f : std::acos(dot) * DegreesPerRadian;
    // acos gives no side, so the sign of the 2D cross product supplies it. For facing (1, 0) and d
    // = (0, -1) the product is -1, the angle 90 becomes -90, and adding 180 gives 90.
    if (d.y * a.x - a.y * d.x < 0.0f)
        angle = -angle;
    return Push(angle + 180.0f);
}

// Straight-line distance including height. The objects' areas are not compared, unlike in the
// location version below. -1 means that one of the ids did not resolve, a value no real distance
// can have.
int32_t CVirtualMachineCommands::ExecuteCommandGetDistanceBetweenObjects(int32_t, int32_t)
{
    ObjectArg o1;
    ObjectArg o2;
    if (!PopArguments(o1, o2))
        return ErrorPop;
    const CCObject* first = PlacedObject(o1.id);
    const CCObject* second = PlacedObject(o2.id);
    if (!first || !second)
        return Push(-1.0f);
    return Push((second->GetPositionValue() - first->GetPositionValue()).Length());
}

int32_t CVirtualMachineCommands::ExecuteCommandGetDistanceBetweenLocations(int32_t, int32_t)
{
    StructureArg l1(*this, LocationKind);
    StructureArg l2(*this, LocationKind);
    if (!PopArguments(l1, l2))
        return ErrorPop;
    // Tested before LocationOf, which reads an empty cell as a new location. Without this check
    // two empty cells would have matching areas and positions and come out 0 apart.
    if (!l1.Get() || !l2.Get())
        return Push(-1.0f);
    const CScriptLocationValue a = LocationOf(l1.Get());
    const CScriptLocationValue b = LocationOf(l2.Get());
    // Coordinates are meaningful only within one area, so locations in different areas have no
    // distance and give -1.
    if (a.area != b.area)
        return Push(-1.0f);
    return Push((a.position - b.position).Length());
}

int32_t CVirtualMachineCommands::ExecuteCommandCheckLineOfSightPosition(int32_t, int32_t)
{
    Math::Vector3f from;
    Math::Vector3f to;
    if (!PopArguments(from, to))
        return ErrorPop;
    // The two positions name no area, so the test runs in the area of the object the script is
    // running on. Without such an object or its area the answer is 0.
    const CCObject* caller = PlacedObject(GetCallerId());
    IPlacementArea* area = caller ? caller->GetArea() : nullptr;
    if (!area)
        return Push(0);
    const Math::Vector3f raise(0.0f, 0.0f, EyeHeight);
    return Push(area->SweepTest(from + raise, to + raise, InvalidObjectId, LineOfSightMask) ? 1 : 0);
}

namespace
{
// Wraps a value in a fresh engine structure for PushStructure. When the structure cannot be
// created the null goes on to the caller, which hands it to PushStructure unchecked.
void* NewLocation(CVirtualMachineCommands& commands, const CScriptLocationValue& value)
{
    void* cell = commands.CreateEngineStructure(CVirtualMachineCommands::LocationKind);
    if (cell)
        *static_cast<CScriptLocationValue*>(cell) = value;
    return cell;
}
}

// Shared body of the commands that change one part of a location. Value decides what is popped
// after the location, and change writes it into a local copy. The result goes out in a new cell,
// so the popped one is never written, and an empty one starts from a new location.
template <class Value, class Change>
int32_t CVirtualMachineCommands::ChangeLocation(Change change)
{
    StructureArg l(*this, LocationKind);
    Value value{};
    if (!PopArguments(l, value))
        return ErrorPop;
    CScriptLocationValue location = LocationOf(l.Get());
    change(location, value);
    return PushStructure(LocationKind, NewLocation(*this, location));
}

// The area id is stored without being looked up, so a location can name an area that does not
// exist. IsLocationValid is where that shows.
int32_t CVirtualMachineCommands::ExecuteCommandLocation(int32_t, int32_t)
{
    ObjectArg area;
    Math::Vector3f position;
    float facing = 0.0f;
    if (!PopArguments(area, position, facing))
        return ErrorPop;
    CScriptLocationValue location;
    location.area = static_cast<uint32_t>(area.id);
    location.position = position;
    location.orientation = StoredFacing(facing);
    return PushStructure(LocationKind, NewLocation(*this, location));
}

int32_t CVirtualMachineCommands::ExecuteCommandIsLocationValid(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    if (!l.Get())
        return Push(0);
    const CScriptLocationValue location = LocationOf(l.Get());
    const Math::Vector3f zero(0.0f, 0.0f, 0.0f);
    // The origin with no facing is what an unset location looks like.
    const bool unset = location.position == zero && location.orientation == zero;
    return Push(IsArea(location.area) && !unset ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandIsLocationSafe(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    if (!l.Get())
        return Push(0);
    const CScriptLocationValue location = LocationOf(l.Get());
    IPlacementArea* area = FindPlacementArea(location.area);
    return Push(area && area->IsPositionSafe(location.position, StandingRadius) ? 1 : 0);
}

// Returns a location in every case. When the area does not resolve or no free spot lies within
// range, the position comes back unchanged; area and orientation are never altered.
int32_t CVirtualMachineCommands::ExecuteCommandGetSafeLocation(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    CScriptLocationValue location = LocationOf(l.Get());
    if (IPlacementArea* area = FindPlacementArea(location.area))
    {
        // A body of standing size that stands in nobody's way and heads for nothing.
        PathAgent query;
        // The search takes the body size from the agent, so the radius must be set before the
        // query is handed over.
        query.SetRadius(StandingRadius, location.area);
        Math::Vector3f found;
        if (area->FindFreePosition(location.position, SafeSpotRange, &query, true, &found, true, false, 0.0f) == 1)
            location.position = found;
    }
    return PushStructure(LocationKind, NewLocation(*this, location));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetLocation(int32_t, int32_t)
{
    ObjectArg o;
    if (!PopArguments(o))
        return ErrorPop;
    CScriptLocationValue location;
    if (const CCObject* object = PlacedObject(o.id))
    {
        location.area = object->GetAreaId();
        location.position = object->GetPositionValue();
        // The object's facing is already in the stored form, so it is copied without StoredFacing,
        // which would negate y a second time.
        location.orientation = Facing(*object);
    }
    return PushStructure(LocationKind, NewLocation(*this, location));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocation(int32_t, int32_t)
{
    ObjectArg o;
    StructureArg l(*this, LocationKind);
    if (!PopArguments(o, l))
        return ErrorPop;
    CCObject* object = PlacedObject(o.id);
    // An empty cell leaves the object alone. Reading it through LocationOf would instead send the
    // object to the origin.
    if (!object || !l.Get())
        return 0;
    const CScriptLocationValue location = LocationOf(l.Get());
    // Joining an area is needed only when it changes; a move within the same area just sets the
    // position. The join comes first so that the position and orientation set below are the last
    // word.
    if (location.area != object->GetAreaId())
    {
        if (IPlacementArea* area = FindPlacementArea(location.area))
            object->AddToArea(area, location.position, false);
    }
    object->SetPosition(location.position, false);
    object->SetOrientation(location.orientation);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetPositionFromLocation(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    return Push(LocationOf(l.Get()).position);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocationPosition(int32_t, int32_t)
{
    return ChangeLocation<Math::Vector3f>([](CScriptLocationValue& location, const Math::Vector3f& value) { location.position = value; });
}

// Undoes StoredFacing. A direction (0.6, 0.8) is stored as (0.6, -0.8) and negated back here, so
// the angle matches the one given to Location or SetLocationFacing.
int32_t CVirtualMachineCommands::ExecuteCommandGetFacingFromLocation(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    Math::Vector3f orientation = Math::Vector3f::Normalize(LocationOf(l.Get()).orientation);
    orientation.y = -orientation.y;
    return Push(Math::HeadingDegrees(orientation));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocationFacing(int32_t, int32_t)
{
    return ChangeLocation<float>([](CScriptLocationValue& location, const float& value) { location.orientation = StoredFacing(value); });
}

// Returns the stored vector with its y sign untouched, which is the form SetLocationOrientation
// and SetOrientation accept.
int32_t CVirtualMachineCommands::ExecuteCommandGetOrientationFromLocation(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    return Push(LocationOf(l.Get()).orientation);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocationOrientation(int32_t, int32_t)
{
    return ChangeLocation<Math::Vector3f>([](CScriptLocationValue& location, const Math::Vector3f& value) { location.orientation = Math::Vector3f::Normalize(value); });
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAreaFromLocation(int32_t, int32_t)
{
    StructureArg l(*this, LocationKind);
    if (!PopArguments(l))
        return ErrorPop;
    ObjectArg area;
    // The id is returned as stored, whether or not it names an existing area.
    area.id = static_cast<int32_t>(LocationOf(l.Get()).area);
    return Push(area);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocationArea(int32_t, int32_t)
{
    return ChangeLocation<ObjectArg>([](CScriptLocationValue& location, const ObjectArg& value) { location.area = static_cast<uint32_t>(value.id); });
}
