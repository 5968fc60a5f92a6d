/*
 * Keeps a small heap record behind the userData pointer of SDK actors and shapes. The setters go
 * through helpers that allocate the record lazily, and the getters go through plain lookups that
 * fall back to a default, so an object without a record reads just like one whose record was never
 * changed. The SDK does not own what userData points to, so the release functions have to run
 * before the SDK object goes, or the record leaks.
 */
#include "physics/PhysicsActorRecords.h"

#include "graphics/scene/ObjectViews.h"
#include "platform/physx/PhysX.h"
#include "world/PhysicsActor.h"

namespace Physics
{
namespace
{
// The group test comes before the cast: a controller actor's userData points to another type, and
// reading it as a record would be undefined behaviour.
ActorUserData* ActorRecord(const NxActor* actor)
{
    if (!actor || actor->getGroup() == kControllerActorGroup)
        return nullptr;
    return static_cast<ActorUserData*>(actor->userData);
}

// The record, made when the value to store is not the default.
template <class Value>
ActorUserData* ActorRecordFor(NxActor* actor, Value value, Value defaultValue)
{
    if (!actor || actor->getGroup() == kControllerActorGroup)
        return nullptr;
    // With no record, SetActorUserValue(actor, -1) allocates nothing and gets null back, since a
    // reader would answer -1 anyway. If a record already holds 5, the same call returns it and -1
    // replaces the 5.
    if (!actor->userData && value != defaultValue)
        actor->userData = new ActorUserData();
    return static_cast<ActorUserData*>(actor->userData);
}

ShapeUserData* ShapeRecord(const NxShape* shape)
{
    return shape ? static_cast<ShapeUserData*>(shape->userData) : nullptr;
}

// Shapes have no controller case, so only null is refused. The default passed in must equal both
// the member's initial value in ShapeUserData and the getter's fallback; if one of the three
// changes alone, a skipped allocation reads back as a different value.
template <class Value>
ShapeUserData* ShapeRecordFor(NxShape* shape, Value value, Value defaultValue)
{
    if (!shape)
        return nullptr;
    if (!shape->userData && value != defaultValue)
        shape->userData = new ShapeUserData();
    return static_cast<ShapeUserData*>(shape->userData);
}
}

void SetActorObjectId(NxActor* actor, int32_t id)
{
    if (ActorUserData* record = ActorRecordFor(actor, id, int32_t(-1)))
        record->objectId = id;
}

void SetActorPhysicsActor(NxActor* actor, IPhysicsActor* physicsActor)
{
    if (ActorUserData* record = ActorRecordFor(actor, physicsActor, static_cast<IPhysicsActor*>(nullptr)))
        record->physicsActor = physicsActor;
}

void SetActorStoredValue(NxActor* actor, int32_t value)
{
    if (ActorUserData* record = ActorRecordFor(actor, value, int32_t(0)))
        record->storedValue = value;
}

void SetActorUserValue(NxActor* actor, int32_t value)
{
    if (ActorUserData* record = ActorRecordFor(actor, value, int32_t(-1)))
        record->userValue = value;
}

IPhysicsActor* GetActorPhysicsActor(const NxActor* actor)
{
    const ActorUserData* record = ActorRecord(actor);
    return record ? record->physicsActor : nullptr;
}

int32_t GetActorObjectId(const NxActor* actor)
{
    const ActorUserData* record = ActorRecord(actor);
    return record ? record->objectId : -1;
}

// For an actor with a physics actor, an unset id of -1 comes out as 0 and an id of 42 as 42.
// Without one, the object id is ignored: objectId 42 with storedValue 7 gives 7.
int32_t GetActorGameObjectId(const NxActor* actor)
{
    const ActorUserData* record = ActorRecord(actor);
    if (!record)
        return 0;
    if (!record->physicsActor)
        return record->storedValue;
    return record->objectId > 0 ? record->objectId : 0;
}

int32_t GetActorObjectFlags(const NxActor* actor)
{
    const ActorUserData* record = ActorRecord(actor);
    if (!record)
        return -1;
    if (!record->physicsActor)
        return record->userValue;
    ISimulatable* owner = record->physicsActor->GetOwnerObject();
    return owner ? static_cast<int32_t>(owner->GetSimulationFlags()) : -1;
}

// The reverse of the test in ActorRecord: this is the one reader that accepts the controller
// group, so no userData is handed out under both types.
void* GetControllerUserData(const NxActor* actor)
{
    return actor && actor->getGroup() == kControllerActorGroup ? actor->userData : nullptr;
}

void ReleaseActorUserData(NxActor* actor)
{
    // Every record here came from these setters, so each is freed, whoever it names.
    ActorUserData* record = ActorRecord(actor);
    if (!record)
        return;
    delete record;
    // Once cleared, the getters answer their defaults again and a second release does nothing.
    actor->userData = nullptr;
}

void SetShapePhysicsActor(NxShape* shape, IPhysicsActor* physicsActor)
{
    if (ShapeUserData* record = ShapeRecordFor(shape, physicsActor, static_cast<IPhysicsActor*>(nullptr)))
        record->physicsActor = physicsActor;
}

void SetShapeEmitterWeight(NxShape* shape, float weight)
{
    if (ShapeUserData* record = ShapeRecordFor(shape, weight, 10.0f))
        record->emitterWeight = weight;
}

void SetShapeEmitterSource(NxShape* shape, bool source)
{
    if (ShapeUserData* record = ShapeRecordFor(shape, source, true))
        record->emitterSource = source ? 1 : 0;
}

IPhysicsActor* GetShapePhysicsActor(const NxShape* shape)
{
    const ShapeUserData* record = ShapeRecord(shape);
    return record ? record->physicsActor : nullptr;
}

float GetShapeEmitterWeight(const NxShape* shape)
{
    const ShapeUserData* record = ShapeRecord(shape);
    return record ? record->emitterWeight : 10.0f;
}

bool GetShapeEmitterSource(const NxShape* shape)
{
    const ShapeUserData* record = ShapeRecord(shape);
    return record ? record->emitterSource != 0 : true;
}

void ReleaseShapeUserData(NxShape* shape)
{
    ShapeUserData* record = ShapeRecord(shape);
    if (!record)
        return;
    delete record;
    shape->userData = nullptr;
}
}
