#pragma once
// Inside the physics SDK layer only: the layer's actors, shapes and per-scene Bullet world as its
// dynamics (PhysxDynamics.cpp) and its scene queries (PhysxQueries.cpp) both see them.

#include "platform/physx/PhysxDynamics.h"

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PhysxActorImpl;
struct PhysxJointCore;
struct PhysxClothImpl;

inline btVector3 DynamicsVector(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}

inline NxVec3 DynamicsVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline btTransform DynamicsTransform(const NxMat34& pose)
{
    const btMatrix3x3 basis(pose.M[0][0], pose.M[0][1], pose.M[0][2], pose.M[1][0], pose.M[1][1], pose.M[1][2],
                            pose.M[2][0], pose.M[2][1], pose.M[2][2]);
    return btTransform(basis, DynamicsVector(pose.t));
}

inline NxMat34 DynamicsPose(const btTransform& transform)
{
    NxMat34 pose;
    const btMatrix3x3& basis = transform.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose.M[r][c] = basis[r][c];
    pose.t = DynamicsVec3(transform.getOrigin());
    return pose;
}

struct PhysxShapeImpl : NxShape
{
    PhysxActorImpl* actor = nullptr;
    NxShapeType type = NX_SHAPE_SPHERE;
    NxMat34 localPose;
    NxU32 flags = 0;
    NxU16 group = 0;
    NxU16 material = 0;
    NxGroupsMask groupsMask;
    NxReal skinWidth = -1;
    std::string name;
    std::unique_ptr<btCollisionShape> collision;
    // Kept for triangle meshes: Bullet reads the mesh's arrays through it.
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    NxConvexMesh* convexMesh = nullptr;
    NxTriangleMesh* triangleMesh = nullptr;
    NxReal volume = 0;
};

struct PhysxActorImpl : NxActor
{
    NxScene* scene = nullptr;
    std::vector<std::unique_ptr<PhysxShapeImpl>> shapes;
    std::vector<NxShape*> shapeList;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool dynamic = false;
    // Made with NX_AF_DISABLE_RESPONSE: passed through whatever its shapes' flags become.
    bool responseDisabled = false;
    NxU32 bodyFlags = 0;
    NxU16 group = 0;
    std::string name;
    NxReal mass = 0;
    // Forces of the next simulate, acting in each of its steps.
    btVector3 force{0, 0, 0};
    btVector3 torque{0, 0, 0};
    bool hasTarget = false;
    btTransform target;
    // Creation order in the scene: the queries order hits of equal distance by it.
    uint64_t serial = 0;
    // A character controller's own actor (PhysxMarkControllerActor).
    bool controllerVolume = false;
    // The first time the body came to rest was told (named bodies only).
    bool restTold = false;
};

struct PhysxDynamics
{
    struct Filter;
    struct Dispatcher;

    NxScene* scene = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<Filter> filter;
    std::vector<PhysxActorImpl*> actors;
    // Owned; released with the scene before its actors.
    std::vector<PhysxJointCore*> joints;
    // Owned, in creation order; what getCloths hands out is the same list as the SDK's type.
    std::vector<PhysxClothImpl*> cloths;
    std::vector<NxCloth*> clothList;
    // The world end of the scene's joints: a body of no mass that is never added to the world
    // (Bullet's own shared one is rewritten by every constraint made, from whichever thread).
    std::unique_ptr<btRigidBody> worldBody;
    uint64_t nextSerial = 0;
    // What getActors hands out, the same actors as the SDK's type.
    std::vector<NxActor*> actorList;
    std::vector<std::pair<NxActor*, NxActor*>> ignored;
    NxUserActorPairFiltering* userFilter = nullptr;
    // The user filter's answers by pair (lower address first): true lets the pair through.
    std::map<std::pair<NxActor*, NxActor*>, bool> userAnswers;

    static std::pair<NxActor*, NxActor*> Key(NxActor* a, NxActor* b) { return a < b ? std::pair(a, b) : std::pair(b, a); }
    bool PairCollides(PhysxActorImpl& a, PhysxActorImpl& b);

    // The reports, and what the last simulate gave them until fetchResults hands it over.
    NxUserContactReport* contactReport = nullptr;
    NxUserTriggerReport* triggerReport = nullptr;
    struct ContactPoint
    {
        NxShape* shapes[2];
        NxVec3 point;
        NxVec3 normal;
        NxReal separation;
    };
    struct PendingContact
    {
        NxActor* actors[2];
        NxU32 events;
        std::vector<ContactPoint> points;
    };
    struct PendingTrigger
    {
        NxShape* trigger;
        NxShape* other;
        NxU32 status;
    };
    std::vector<PendingContact> pendingContacts;
    std::vector<PendingTrigger> pendingTriggers;
    // A test's, handed over after the step's own.
    std::vector<PendingContact> injectedContacts;
    std::vector<PendingTrigger> injectedTriggers;
    // Actor pairs touching and trigger pairs (trigger shape, other shape) overlapping after the
    // last step, for the start, end, enter and leave events of the next.
    std::map<std::pair<NxActor*, NxActor*>, std::pair<NxActor*, NxActor*>> touching;
    std::vector<std::pair<NxShape*, NxShape*>> triggers;
    // Reused by every delivery: a report allocates nothing once the scene ran a while.
    std::vector<NxU32> stream;
    void Gather();
    void Forget(const PhysxActorImpl& actor);
    void Forget(const PhysxShapeImpl& shape);
};

// The joints' share of the scene's life (PhysxJoints.cpp): an actor going unbinds its joints, a
// step's broken constraints break their joints, the scene going releases them all.
void PhysxJointsForgetActor(PhysxDynamics& dynamics, const NxActor* actor);
void PhysxJointsAfterStep(PhysxDynamics& dynamics);
void PhysxJointsRelease(PhysxDynamics& dynamics);
// The cloths' share (PhysxCloth.cpp): stepped with the scene, unanchored from a going actor,
// released with the scene.
void PhysxClothsStep(PhysxDynamics& dynamics, NxReal stepTime);
void PhysxClothsAfterSimulate(PhysxDynamics& dynamics);
void PhysxClothsForgetActor(PhysxDynamics& dynamics, const NxActor* actor);
void PhysxClothsRelease(PhysxDynamics& dynamics);

