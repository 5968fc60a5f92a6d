#pragma once
// The small records that tie SDK actors and shapes back to the game's physics actors: the scene's
// reports and queries go from what the SDK hands them to the physics actor, its game object and
// its emitter data through these. Every function takes null safely; actors of group 4 (the
// character controllers', whose user data has another owner and layout) are never given a record
// and never read as one.

#include <cstdint>

class NxActor;
class NxShape;

namespace Physics
{
class IPhysicsActor;

// Hung on an SDK actor.
struct ActorUserData
{
    int32_t objectId = -1;
    IPhysicsActor* physicsActor = nullptr;
    int32_t userValue = -1;
    int32_t storedValue = 0;
};

// Hung on an SDK shape.
struct ShapeUserData
{
    IPhysicsActor* physicsActor = nullptr;
    float emitterWeight = 10.0f;
    uint8_t emitterSource = 1;
};

constexpr uint16_t kControllerActorGroup = 4;

// Each setter makes the record on first need; given the record's default with no record yet, it
// makes none.
void SetActorObjectId(NxActor* actor, int32_t id);
void SetActorPhysicsActor(NxActor* actor, IPhysicsActor* physicsActor);
void SetActorStoredValue(NxActor* actor, int32_t value);
void SetActorUserValue(NxActor* actor, int32_t value);
IPhysicsActor* GetActorPhysicsActor(const NxActor* actor);
// -1 without a record.
int32_t GetActorObjectId(const NxActor* actor);
// 0 without a record; the stored value when the record names no physics actor; else the object
// id the actor was made with.
int32_t GetActorGameObjectId(const NxActor* actor);
// -1 without a record; the user value when the record names no physics actor; else the
// simulation flags of the physics actor's owner object (-1 without one).
int32_t GetActorObjectFlags(const NxActor* actor);
// A controller actor's user data; null for any other.
void* GetControllerUserData(const NxActor* actor);
// Frees the record (a controller's user data is left alone).
void ReleaseActorUserData(NxActor* actor);

void SetShapePhysicsActor(NxShape* shape, IPhysicsActor* physicsActor);
void SetShapeEmitterWeight(NxShape* shape, float weight);
void SetShapeEmitterSource(NxShape* shape, bool source);
IPhysicsActor* GetShapePhysicsActor(const NxShape* shape);
// 10 without a record.
float GetShapeEmitterWeight(const NxShape* shape);
// True without a record.
bool GetShapeEmitterSource(const NxShape* shape);
// Frees the record.
void ReleaseShapeUserData(NxShape* shape);
}
