#pragma once
// Inside the physics SDK layer only: what its scenes (PhysX.cpp) and its actors over Bullet
// (PhysxDynamics.cpp) give each other.

#include "platform/physx/PhysX.h"

struct PhysxDynamics;

// A scene's Bullet world with the scene's gravity; null when it cannot be made.
PhysxDynamics* PhysxCreateDynamics(NxScene& scene, const NxVec3& gravity);
// Releases the scene's actors (and their meshes' references) and the world.
void PhysxDestroyDynamics(PhysxDynamics* dynamics);
void PhysxSetDynamicsGravity(PhysxDynamics& dynamics, const NxVec3& gravity);
// `steps` steps of `stepTime` each, the actors' forces acting in each.
void PhysxStepDynamics(PhysxDynamics& dynamics, NxReal stepTime, NxU32 steps);
// The contact and trigger events of the last simulate to the scene's reports.
void PhysxDeliverReports(PhysxDynamics& dynamics);
void PhysxInjectContact(PhysxDynamics& dynamics, NxActor& a, NxActor& b, const NxVec3& point, const NxVec3& normal,
                        NxU32 events);
void PhysxInjectTrigger(PhysxDynamics& dynamics, NxShape& trigger, NxShape& other, NxU32 status);
PhysxDynamics* PhysxDynamicsOf(NxScene& scene);
const PhysxDynamics* PhysxDynamicsOf(const NxScene& scene);

// The layer's error report on the SDK's output stream.
void PhysxLayerError(NxErrorCode code, const char* message);
// A block from the user allocator that the layer counts as its own.
void* PhysxLayerAllocate(NxUserAllocator* allocator, size_t size);
void PhysxLayerFree(NxUserAllocator* allocator, void* block);
// One line of the test journal.
void PhysxLayerJournal(const char* line);
// Whether the mesh is one of the live SDK's, and a shape taking or giving back a reference.
bool PhysxMeshIsLive(const NxConvexMesh* mesh);
bool PhysxMeshIsLive(const NxTriangleMesh* mesh);
void PhysxMeshReference(NxConvexMesh& mesh, int delta);
void PhysxMeshReference(NxTriangleMesh& mesh, int delta);
bool PhysxMeshIsLive(const NxClothMesh* mesh);
void PhysxMeshReference(NxClothMesh& mesh, int delta);
// The scene's material of that index; the default material (index 0) for an index without one.
const NxMaterialDesc& PhysxMaterialOf(const NxScene& scene, NxMaterialIndex index);

// Controllers meet each other's volumes through their manager, whatever the shapes' trigger flags
// (a creature's capsule reports what it stands in and still blocks another creature). The
// controller's sweep is the scene's sweep of the capsule or the box, except that the shapes of
// actors marked as controllers' are met even where they are triggers; every other trigger shape
// is passed over as in the scene's sweeps. The shapes of `passedOver` (the controller's own actor,
// which the volume starts inside of) are not met at all, so no contact with them is worked out.
NxU32 PhysxControllerSweep(NxScene& scene, const NxCapsule* capsule, const NxBox* box, const NxVec3& motion,
                           NxU32 flags, NxUserEntityReport<NxSweepQueryHit>& report, NxU32 activeGroups,
                           const NxGroupsMask* groupsMask, const NxActor* passedOver = nullptr);
void PhysxMarkControllerActor(NxActor& actor);
