// The SDK layer's actors and shapes over Bullet: one btDiscreteDynamicsWorld per scene, one rigid
// body per actor with its shapes as a compound, the scene's group table, group-mask filter,
// ignored pairs and user actor-pair filter in the broad phase's filter callback.
//
// Bullet's own objects (the world, bodies and collision shapes) and the actors' shape lists come
// from Bullet's and the C++ allocators, not from the SDK's user allocator.

#include "platform/physx/PhysxDynamicsImpl.h"
#include "platform/win32/Trace.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// Builds Bullet bodies from actor and shape descriptors, steps them and reports what touched.
// createActor makes the shapes, their compound and one rigid body whose user pointer leads back to
// the actor; the filter, the contact callback and Gather rely on that pointer. PairCollides
// decides for both the broad phase and the dispatcher. PhysxStepDynamics applies the gathered
// forces and kinematic targets, steps the world and has Gather compare contacts with those of the
// step before. The resulting events wait until PhysxDeliverReports calls the user. These lists
// hold bare pointers, so an actor or shape must be forgotten before it is deleted.
struct PhysxDynamics::Filter final : btOverlapFilterCallback
{
    explicit Filter(PhysxDynamics& owner) : dynamics(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        auto* object0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        auto* object1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        auto* a = object0 ? static_cast<PhysxActorImpl*>(object0->getUserPointer()) : nullptr;
        auto* b = object1 ? static_cast<PhysxActorImpl*>(object1->getUserPointer()) : nullptr;
        // An object without an actor behind it pairs with nothing, because PairCollides needs the
        // shapes and groups of both sides.
        return a && b && dynamics.PairCollides(*a, *b);
    }
    PhysxDynamics& dynamics;
};

// The broad phase keeps a pair once it was let through; the scene's tables can change any time,
// so each step asks again before the pair's contacts are computed.
struct PhysxDynamics::Dispatcher final : btCollisionDispatcher
{
    Dispatcher(btCollisionConfiguration* configuration, PhysxDynamics& owner)
        : btCollisionDispatcher(configuration), dynamics(owner)
    {
        // Bullet takes a plain function here, so the callback is static and reaches this object
        // through the dispatcher argument, whose needsCollision is virtual.
        setNearCallback(&Dispatcher::NearCallback);
    }
    // A pair let go drops the contacts it had, or the solver would keep pushing on them.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
    {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (dispatcher.needsCollision(a, b))
        {
            btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
            return;
        }
        // No algorithm was made for this pair yet, so there are no contacts to drop.
        if (!pair.m_algorithm)
            return;
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        // The manifolds stay with their algorithm and are only emptied, so the pair can fill them
        // again if it is let through later.
        for (int i = 0; i < manifolds.size(); ++i)
            manifolds[i]->clearManifold();
    }
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        auto* a = static_cast<PhysxActorImpl*>(body0->getUserPointer());
        auto* b = static_cast<PhysxActorImpl*>(body1->getUserPointer());
        // Bullet's own answer comes first, so a pair it refuses, such as two bodies whose
        // constraint turns off their collision, stays refused whatever the scene's tables say.
        return btCollisionDispatcher::needsCollision(body0, body1) && a && b && dynamics.PairCollides(*a, *b);
    }
    PhysxDynamics& dynamics;
};

// Runs the tests from the fixed rules to the user's callback: same actor or two static ones, then
// groups and masks, then ignored pairs, then the user's filter. The callback is thus asked only
// about pairs that everything else lets through.
bool PhysxDynamics::PairCollides(PhysxActorImpl& a, PhysxActorImpl& b)
{
    if (&a == &b || (!a.dynamic && !b.dynamic))
        return false;
    // One pair of shapes that may meet is enough for the whole actors. With shapes of groups 1 and
    // 2 on one side and 3 on the other, an enabled 1-3 lets the pair through even if 2-3 is
    // disabled.
    bool shapesMeet = false;
    for (const auto& sa : a.shapes)
        for (const auto& sb : b.shapes)
            if (scene->getGroupCollisionFlag(sa->group, sb->group) &&
                scene->passesGroupsMaskFilter(sa->groupsMask, sb->groupsMask))
                shapesMeet = true;
    if (!shapesMeet)
        return false;
    if (std::find(ignored.begin(), ignored.end(), Key(&a, &b)) != ignored.end())
        return false;
    if (!userFilter)
        return true;
    const auto key = Key(&a, &b);
    // The user's answer is remembered per pair, since this runs for the pair in every step. A
    // changed opinion takes effect only after resetUserActorPairFiltering or
    // setUserActorPairFiltering has dropped the stored answer.
    const auto known = userAnswers.find(key);
    if (known != userAnswers.end())
        return known->second;
    NxActorPairFilter pair;
    pair.actor[0] = &a;
    pair.actor[1] = &b;
    userFilter->onActorPairs(&pair, 1);
    // The map holds "collides", the opposite of the filter's "filtered", so a later lookup can
    // return it as it is.
    userAnswers.emplace(key, !pair.filtered);
    return !pair.filtered;
}

namespace
{
// The cast is unchecked: it holds because createActor makes each actor as a PhysxActorImpl. The
// public methods below use it to get from the SDK's type to the layer's data.
PhysxActorImpl& ActorOf(NxActor* actor)
{
    return *static_cast<PhysxActorImpl*>(actor);
}

const PhysxActorImpl& ActorOf(const NxActor* actor)
{
    return *static_cast<const PhysxActorImpl*>(actor);
}

const PhysxShapeImpl& ShapeOf(const NxShape* shape)
{
    return *static_cast<const PhysxShapeImpl*>(shape);
}

// The Bullet shape of a descriptor, with its volume; null for a kind the layer does not build.
std::unique_ptr<PhysxShapeImpl> DynamicsShape(const NxShapeDesc& desc)
{
    // The common fields are copied before the switch, so each case adds only the Bullet shape, the
    // volume and, for meshes, the source mesh. The volume is later multiplied by a density to get
    // a mass.
    auto shape = std::make_unique<PhysxShapeImpl>();
    shape->type = desc.getType();
    shape->localPose = desc.localPose;
    shape->flags = desc.shapeFlags;
    shape->group = desc.group;
    shape->material = desc.materialIndex;
    shape->groupsMask = desc.groupsMask;
    shape->skinWidth = desc.skinWidth;
    shape->userData = desc.userData;
    if (desc.name)
        shape->name = desc.name;
    constexpr NxReal kPi = std::numbers::pi_v<NxReal>;
    switch (desc.getType())
    {
    case NX_SHAPE_SPHERE:
    {
        const NxReal r = static_cast<const NxSphereShapeDesc&>(desc).radius;
        shape->collision = std::make_unique<btSphereShape>(r);
        shape->volume = 4.0f / 3.0f * kPi * r * r * r;
        break;
    }
    case NX_SHAPE_BOX:
    {
        // The dimensions are half extents, so the volume is 8xyz: halves of 0.5, 1 and 2 make a
        // box of 1 by 2 by 4 with volume 8.
        const NxVec3& half = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        shape->collision = std::make_unique<btBoxShape>(DynamicsVector(half));
        shape->volume = 8.0f * half.x * half.y * half.z;
        break;
    }
    case NX_SHAPE_CAPSULE:
    {
        const auto& capsule = static_cast<const NxCapsuleShapeDesc&>(desc);
        shape->collision = std::make_unique<btCapsuleShape>(capsule.radius, capsule.height);
        // The height is that of the cylinder between the two caps, and the caps together make one
        // sphere. Radius 1 and height 2 give pi * (2 + 1.333), about 10.47.
        shape->volume = kPi * capsule.radius * capsule.radius * (capsule.height + 4.0f / 3.0f * capsule.radius);
        break;
    }
    // A plane sets no volume. DynamicsShapeAllowed keeps it off freely moving bodies, which are
    // the ones that need a mass from somewhere.
    case NX_SHAPE_PLANE:
    {
        const auto& plane = static_cast<const NxPlaneShapeDesc&>(desc);
        shape->collision = std::make_unique<btStaticPlaneShape>(DynamicsVector(plane.normal), plane.d);
        break;
    }
    case NX_SHAPE_CONVEX:
    {
        NxConvexMesh* mesh = static_cast<const NxConvexShapeDesc&>(desc).meshData;
        NxConvexMeshDesc data;
        // The mesh is checked for being live before it is read, and an empty one is refused,
        // because the bounds below start from the first point.
        if (!PhysxMeshIsLive(mesh) || !mesh->saveToDesc(data) || data.numVertices == 0)
            return nullptr;
        auto hull = std::make_unique<btConvexHullShape>();
        const auto* points = static_cast<const NxVec3*>(data.points);
        btVector3 low(points[0].x, points[0].y, points[0].z);
        btVector3 high = low;
        for (NxU32 i = 0; i < data.numVertices; ++i)
        {
            const btVector3 p = DynamicsVector(points[i]);
            // The false puts off the bounds update that Bullet would otherwise do at every point;
            // recalcLocalAabb does it once after the loop.
            hull->addPoint(p, false);
            low.setMin(p);
            high.setMax(p);
        }
        hull->recalcLocalAabb();
        const btVector3 extent = high - low;
        // The volume is that of the box around the points in the shape's own axes, so a mass taken
        // from a density counts this box.
        shape->volume = extent.x() * extent.y() * extent.z();
        shape->collision = std::move(hull);
        // Only the pointer is kept here. createActor and createShape take the mesh reference once
        // nothing can fail any more, and DynamicsReleaseShapeMeshes gives it back.
        shape->convexMesh = mesh;
        break;
    }
    case NX_SHAPE_MESH:
    {
        NxTriangleMesh* mesh = static_cast<const NxTriangleMeshShapeDesc&>(desc).meshData;
        NxTriangleMeshDesc data;
        if (!PhysxMeshIsLive(mesh) || !mesh->saveToDesc(data) || data.numTriangles == 0)
            return nullptr;
        // The mesh's own arrays: three floats per vertex, three 32-bit indices per triangle.
        shape->triangles = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(data.numTriangles), static_cast<int*>(const_cast<void*>(data.triangles)),
            static_cast<int>(3 * sizeof(NxU32)), static_cast<int>(data.numVertices),
            static_cast<btScalar*>(const_cast<void*>(data.points)), static_cast<int>(sizeof(NxVec3)));
        // The Bullet shape reads the vertices and indices through the array object and copies
        // neither. Both the array object and the mesh must therefore outlive it, which is what the
        // mesh reference is for.
        shape->collision = std::make_unique<btBvhTriangleMeshShape>(shape->triangles.get(), true);
        shape->triangleMesh = mesh;
        break;
    }
    }
    // A type without a case leaves the collision shape empty and ends as null, just like a mesh
    // that could not be read.
    return shape->collision ? std::move(shape) : nullptr;
}

// Gives back the references taken when the shape joined its actor. The pointers are cleared
// afterwards, so a second call on the same shape changes no count.
void DynamicsReleaseShapeMeshes(PhysxShapeImpl& shape)
{
    if (shape.convexMesh)
        PhysxMeshReference(*shape.convexMesh, -1);
    if (shape.triangleMesh)
        PhysxMeshReference(*shape.triangleMesh, -1);
    shape.convexMesh = nullptr;
    shape.triangleMesh = nullptr;
}

// Removes an actor from everything in the scene that points at it and then deletes it. It leaves
// the actor list alone: releaseActor erases the entry beforehand, and PhysxDestroyDynamics clears
// the whole list after its loop.
void DynamicsDeleteActor(PhysxDynamics& dynamics, PhysxActorImpl* actor)
{
    // Must run while the shapes still exist, because it asks each recorded shape for its actor.
    dynamics.Forget(*actor);
    PhysxJointsForgetActor(dynamics, actor);
    PhysxClothsForgetActor(dynamics, actor);
    // The world keeps a bare pointer to the body, so the body has to leave it before the actor
    // that owns it is deleted.
    dynamics.world->removeRigidBody(actor->body.get());
    for (auto& shape : actor->shapes)
        DynamicsReleaseShapeMeshes(*shape);
    // Both tables are keyed by address. An entry left behind would apply to a new actor that
    // happened to be allocated at the same place.
    std::erase_if(dynamics.ignored, [actor](const auto& pair) { return pair.first == actor || pair.second == actor; });
    std::erase_if(dynamics.userAnswers,
                  [actor](const auto& entry) { return entry.first.first == actor || entry.first.second == actor; });
    delete actor;
}

// ---- Materials in contacts

// Which of the actor's shapes a contact's wrapper stands for: the wrapper or one of its parents
// holds the shape's own Bullet shape (a compound's child, or the mesh above one of its triangles).
const PhysxShapeImpl* DynamicsContactShape(const btCollisionObjectWrapper* wrapper)
{
    const auto* actor = static_cast<const PhysxActorImpl*>(wrapper->getCollisionObject()->getUserPointer());
    if (!actor || actor->shapes.empty())
        return nullptr;
    // The search starts at the innermost wrapper and goes outwards. For a triangle of a mesh the
    // first wrapper holds a temporary triangle shape that matches nothing, and a parent holds the
    // mesh shape itself.
    for (const btCollisionObjectWrapper* at = wrapper; at; at = at->m_parent)
        for (const auto& shape : actor->shapes)
            if (shape->collision.get() == at->getCollisionShape())
                return shape.get();
    // With no match the first shape's material stands in for the contact.
    return actor->shapes.front().get();
}

// The SDK's rule: of the two materials' modes the one of higher rank (average, minimum,
// multiply, maximum) decides.
NxReal DynamicsCombine(NxU32 modeA, NxU32 modeB, NxReal a, NxReal b)
{
    // The modes' numeric values serve as the ranks, so the larger one wins. For values 0.2 and
    // 0.6, average with average gives 0.4, average with minimum 0.2, minimum with multiply 0.12,
    // and anything with maximum 0.6.
    switch (std::max(modeA, modeB))
    {
    case NX_CM_MIN:
        return std::min(a, b);
    case NX_CM_MULTIPLY:
        return a * b;
    case NX_CM_MAX:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// Below this sliding speed at a contact its materials' static friction holds, above it their
// dynamic friction acts.
constexpr btScalar kDynamicsStaticFrictionSpeed = 0.05f;
// Contacts closing slower than this (metres a second) do not bounce, whatever their restitution.
constexpr btScalar kDynamicsBounceThreshold = 2.0f;

// Velocity of the body's material at a world point, its spin included. Bullet wants the offset
// from the centre of mass in world axes, not the point itself; an object that is no rigid body
// counts as still.
btVector3 DynamicsVelocityAt(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    return body ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

// Bullet asks every new or refreshed contact point: each point takes the friction and the
// restitution of the two shapes' materials, combined as the SDK combines them.
bool DynamicsContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                          const btCollisionObjectWrapper* wrapper1, int, int)
{
    const PhysxShapeImpl* shape0 = DynamicsContactShape(wrapper0);
    const PhysxShapeImpl* shape1 = DynamicsContactShape(wrapper1);
    // Without both shapes and a scene there are no materials to look up, and the point keeps the
    // values Bullet gave it.
    if (!shape0 || !shape1 || !shape0->actor->scene)
        return false;
    const NxScene& scene = *shape0->actor->scene;
    const NxMaterialDesc& a = PhysxMaterialOf(scene, shape0->material);
    const NxMaterialDesc& b = PhysxMaterialOf(scene, shape1->material);
    const btVector3 relative = DynamicsVelocityAt(wrapper0->getCollisionObject(), point.getPositionWorldOnA()) -
                               DynamicsVelocityAt(wrapper1->getCollisionObject(), point.getPositionWorldOnB());
    // Taking away the part along the normal leaves the sliding velocity. A relative velocity of
    // (3, -1, 0) with normal (0, 1, 0) leaves (3, 0, 0), so falling onto a surface does not count
    // as sliding.
    const btVector3 sliding = relative - point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
    // Squares are compared to save the root: the limit is 0.05 * 0.05 = 0.0025.
    const bool holds = sliding.length2() < kDynamicsStaticFrictionSpeed * kDynamicsStaticFrictionSpeed;
    point.m_combinedFriction = holds ? DynamicsCombine(a.frictionCombineMode, b.frictionCombineMode, a.staticFriction,
                                                       b.staticFriction)
                                     : DynamicsCombine(a.frictionCombineMode, b.frictionCombineMode, a.dynamicFriction,
                                                       b.dynamicFriction);
    point.m_combinedRestitution =
        DynamicsCombine(a.restitutionCombineMode, b.restitutionCombineMode, a.restitution, b.restitution);
    return true;
}

// Static and kinematic actors may have any kind of shape. A body moved by forces may have neither
// a plane nor a triangle mesh, since Bullet handles these as unmoved geometry and has no useful
// inertia for them.
bool DynamicsShapeAllowed(const NxShapeDesc& shape, const NxBodyDesc* body)
{
    const bool kinematic = body && (body->flags & NX_BF_KINEMATIC);
    if (!body || kinematic)
        return true;
    return shape.getType() != NX_SHAPE_PLANE && shape.getType() != NX_SHAPE_MESH;
}
}

bool NxActorDesc::isValid() const
{
    // A density of 0 is accepted here: createActor then uses each shape's own density. The body is
    // checked before the loop passes it on to DynamicsShapeAllowed.
    if (shapeCount == 0 || shapeCount > kMaxShapes || density < 0 || (body && !body->isValid()))
        return false;
    for (NxU32 i = 0; i < shapeCount; ++i)
        if (!shapes[i] || !shapes[i]->isValid() || !DynamicsShapeAllowed(*shapes[i], body))
            return false;
    return true;
}

// ---- The scene's world

PhysxDynamics* PhysxCreateDynamics(NxScene& scene, const NxVec3& gravity)
{
    // Each part is built before the one that takes a pointer to it, with the world last. The
    // caller gets a bare pointer and has to end it with PhysxDestroyDynamics.
    auto dynamics = std::make_unique<PhysxDynamics>();
    dynamics->scene = &scene;
    dynamics->configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dynamics->dispatcher = std::make_unique<PhysxDynamics::Dispatcher>(dynamics->configuration.get(), *dynamics);
    dynamics->broadphase = std::make_unique<btDbvtBroadphase>();
    dynamics->solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics->world = std::make_unique<btDiscreteDynamicsWorld>(dynamics->dispatcher.get(), dynamics->broadphase.get(),
                                                                dynamics->solver.get(), dynamics->configuration.get());
    dynamics->filter = std::make_unique<PhysxDynamics::Filter>(*dynamics);
    dynamics->world->getPairCache()->setOverlapFilterCallback(dynamics->filter.get());
    dynamics->world->setGravity(DynamicsVector(gravity));
    // The SDK's bounce threshold: slower approaches than this do not bounce, so bodies settle.
    btContactSolverInfo& solver = dynamics->world->getSolverInfo();
    solver.m_restitutionVelocityThreshold = kDynamicsBounceThreshold;
    // Every penetration is pushed out apart from the velocities: a bounce gives back what its
    // restitution says and nothing more.
    solver.m_splitImpulse = 1;
    solver.m_splitImpulsePenetrationThreshold = 0;
    // One function for every scene: it reads the materials of each contact's own scene.
    static std::once_flag installed;
    // The callback is one global variable of Bullet, shared by all worlds, so it is set once
    // however many scenes there are and from whichever thread comes first.
    std::call_once(installed, [] { gContactAddedCallback = &DynamicsContactAdded; });
    return dynamics.release();
}

void PhysxDestroyDynamics(PhysxDynamics* dynamics)
{
    if (!dynamics)
        return;
    // Joints and cloths go first, while the actors they may refer to and the world still exist.
    PhysxJointsRelease(*dynamics);
    PhysxClothsRelease(*dynamics);
    // DynamicsDeleteActor does not touch this list, so the loop may run over it while the actors
    // are being deleted.
    for (PhysxActorImpl* actor : dynamics->actors)
        DynamicsDeleteActor(*dynamics, actor);
    dynamics->actors.clear();
    // The world uses the dispatcher, broad phase and solver in its own destructor, so it is
    // destroyed explicitly before the members it points to.
    dynamics->world.reset();
    delete dynamics;
}

void PhysxSetDynamicsGravity(PhysxDynamics& dynamics, const NxVec3& gravity)
{
    dynamics.world->setGravity(DynamicsVector(gravity));
    // Bullet's world passes a new gravity on to its awake bodies only. The loop reaches the
    // sleeping ones as well, so they fall under the new value once they are woken.
    for (PhysxActorImpl* actor : dynamics.actors)
        if (actor->dynamic && !(actor->bodyFlags & NX_BF_DISABLE_GRAVITY))
            actor->body->setGravity(DynamicsVector(gravity));
}

namespace
{
// The first time a named body (a model's) falls asleep, where it came to rest: a test of the
// program sees its bodies settle without a line per step.
void DynamicsTellFirstRests(PhysxDynamics& dynamics)
{
    for (PhysxActorImpl* actor : dynamics.actors)
    {
        // Each actor is told about at most once, as restTold is never reset here. Unnamed, static
        // and kinematic actors are left out.
        if (actor->restTold || !actor->dynamic || actor->name.empty() || (actor->bodyFlags & NX_BF_KINEMATIC) ||
            actor->body->getActivationState() != ISLAND_SLEEPING)
            continue;
        actor->restTold = true;
        const btVector3& at = actor->body->getWorldTransform().getOrigin();
        char where[96];
        std::snprintf(where, sizeof where, " at (%.2f, %.2f, %.2f)", double(at.x()), double(at.y()), double(at.z()));
        Win32::TraceEvent("physx", "actor at rest: " + actor->name + where);
    }
}
}

// Runs the given number of equal steps, then clears the inputs and gathers the events. A force
// added once acts in every step of the call: with 3 steps it is applied 3 times.
void PhysxStepDynamics(PhysxDynamics& dynamics, NxReal stepTime, NxU32 steps)
{
    for (NxU32 i = 0; i < steps; ++i)
    {
        for (PhysxActorImpl* actor : dynamics.actors)
        {
            if (!actor->dynamic)
                continue;
            if (actor->bodyFlags & NX_BF_KINEMATIC)
            {
                // Bullet takes the kinematic velocity from the move between the two transforms.
                if (actor->hasTarget)
                    actor->body->setWorldTransform(actor->target);
                continue;
            }
            // Bullet clears its own forces at the end of stepSimulation, so the gathered ones are
            // handed over again before each step.
            actor->body->applyCentralForce(actor->force);
            actor->body->applyTorque(actor->torque);
        }
        // One step of exactly stepTime: the scene's own accumulator decided how many.
        dynamics.world->stepSimulation(stepTime, 0, stepTime);
        PhysxClothsStep(dynamics, stepTime);
    }
    for (PhysxActorImpl* actor : dynamics.actors)
    {
        actor->force.setZero();
        actor->torque.setZero();
        actor->hasTarget = false;
    }
    PhysxJointsAfterStep(dynamics);
    PhysxClothsAfterSimulate(dynamics);
    // Without a step the manifolds are still those of the last call, and gathering them again
    // would report the same touches a second time.
    if (steps > 0)
    {
        dynamics.Gather();
        DynamicsTellFirstRests(dynamics);
    }
}

// ---- Contact and trigger reports

namespace
{
// Bullet's compound keeps the child's index on each contact point.
NxShape* DynamicsShapeAt(const PhysxActorImpl& actor, int index)
{
    if (actor.shapes.empty())
        return nullptr;
    // An index outside the list, such as the -1 of a contact that names no child, falls back to
    // the first shape.
    const size_t at = index >= 0 && size_t(index) < actor.shapes.size() ? size_t(index) : 0;
    return actor.shapes[at].get();
}

// Copies the bits of the float into a word without converting them; NextReal copies them back, so
// the value arrives unchanged.
void DynamicsPutReal(std::vector<NxU32>& stream, NxReal value)
{
    NxU32 word = 0;
    std::memcpy(&word, &value, sizeof(word));
    stream.push_back(word);
}

void DynamicsPutVector(std::vector<NxU32>& stream, const NxVec3& v)
{
    DynamicsPutReal(stream, v.x);
    DynamicsPutReal(stream, v.y);
    DynamicsPutReal(stream, v.z);
}

void DynamicsPutPointer(std::vector<NxU32>& stream, const void* pointer)
{
    // A pointer always takes two words, low half first, whatever the platform's pointer size.
    // 0x112345678 becomes 0x12345678 and 1, and goNextPair puts them together again.
    uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
    stream.push_back(static_cast<NxU32>(bits));
    stream.push_back(static_cast<NxU32>(bits >> 32));
}

// One pair's stream: one shape pair for each run of points of the same two shapes, each with one
// patch for each run of the same normal.
void DynamicsWriteStream(std::vector<NxU32>& stream, const std::vector<PhysxDynamics::ContactPoint>& points)
{
    // The layout has to match what NxContactStreamIterator reads. Two points of the same shapes
    // and normal give 18 words: pair count 1, four words for the shapes, patch count 1, three for
    // the normal, point count 2, then four words for each point. No points leave the single word
    // 0.
    stream.clear();
    stream.push_back(0);
    size_t i = 0;
    while (i < points.size())
    {
        ++stream[0];
        DynamicsPutPointer(stream, points[i].shapes[0]);
        DynamicsPutPointer(stream, points[i].shapes[1]);
        // The count is not known yet, so a zero holds its place. It is remembered as an index and
        // not as a pointer, because later push_backs may move the buffer.
        const size_t patchCountAt = stream.size();
        stream.push_back(0);
        size_t end = i;
        // Only neighbouring points are joined. If the same two shapes turn up again after another
        // pair, they start a new shape pair in the stream.
        while (end < points.size() && points[end].shapes[0] == points[i].shapes[0] &&
               points[end].shapes[1] == points[i].shapes[1])
            ++end;
        while (i < end)
        {
            ++stream[patchCountAt];
            DynamicsPutVector(stream, points[i].normal);
            const size_t pointCountAt = stream.size();
            stream.push_back(0);
            // A copy, exact to the bit of each comparison: normals that differ even slightly start
            // a new patch.
            const NxVec3 normal = points[i].normal;
            while (i < end && points[i].normal.x == normal.x && points[i].normal.y == normal.y &&
                   points[i].normal.z == normal.z)
            {
                ++stream[pointCountAt];
                DynamicsPutVector(stream, points[i].point);
                DynamicsPutReal(stream, points[i].separation);
                ++i;
            }
        }
    }
}
}

// Turns the manifolds of the last step into events. It collects this step's touching actors and
// trigger overlaps, compares them with the sets kept from before to tell start, stay and end
// apart, and then stores the new sets for the next time.
void PhysxDynamics::Gather()
{
    std::map<std::pair<NxActor*, NxActor*>, PendingContact> now;
    std::vector<std::pair<NxShape*, NxShape*>> overlapping;
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        auto* a = static_cast<PhysxActorImpl*>(manifold->getBody0()->getUserPointer());
        auto* b = static_cast<PhysxActorImpl*>(manifold->getBody1()->getUserPointer());
        if (!a || !b)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            // A point may stay in the manifold after the surfaces have parted; beyond the
            // processing threshold it no longer counts as a touch.
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > manifold->getContactProcessingThreshold())
                continue;
            NxShape* shapeA = DynamicsShapeAt(*a, point.m_index0);
            NxShape* shapeB = DynamicsShapeAt(*b, point.m_index1);
            if (!shapeA || !shapeB)
                continue;
            // Trigger shapes report overlaps, never contacts.
            const bool triggerA = shapeA->isTrigger();
            const bool triggerB = shapeB->isTrigger();
            if (triggerA || triggerB)
            {
                // Two triggers report nothing to each other. Otherwise the trigger is put first in
                // the pair, since the flags checked further down are those of the first shape.
                if (triggerA != triggerB)
                {
                    const auto pair = triggerA ? std::pair(shapeA, shapeB) : std::pair(shapeB, shapeA);
                    // One overlap can have several contact points and must still give only one
                    // event per step.
                    if (std::find(overlapping.begin(), overlapping.end(), pair) == overlapping.end())
                        overlapping.push_back(pair);
                }
                continue;
            }
            // All manifolds of the same two actors are collected in one entry, so the user gets
            // one notification per actor pair with the points of all their shapes.
            PendingContact& contact = now[Key(a, b)];
            contact.actors[0] = a;
            contact.actors[1] = b;
            ContactPoint record;
            record.shapes[0] = shapeA;
            record.shapes[1] = shapeB;
            record.point = DynamicsVec3(point.getPositionWorldOnB());
            record.normal = DynamicsVec3(point.m_normalWorldOnB);
            record.separation = point.getDistance();
            contact.points.push_back(record);
        }
    }

    std::map<std::pair<NxActor*, NxActor*>, std::pair<NxActor*, NxActor*>> touchingNow;
    for (auto& [key, contact] : now)
    {
        const NxU32 flags = scene->getActorGroupPairFlags(contact.actors[0]->getGroup(), contact.actors[1]->getGroup());
        // A new pair offers both start and touch, a known one only touch. If the groups ask for
        // start alone, the first step gives start and the following ones give 0, so nothing is
        // queued.
        const NxU32 events = (touching.count(key) ? 0u : NxU32(NX_NOTIFY_ON_START_TOUCH)) | NX_NOTIFY_ON_TOUCH;
        // Recorded even when nobody listens, so a report set later does not get a start for actors
        // that have long been touching. It also has to come before the contact is moved away
        // below.
        touchingNow.emplace(key, std::pair(contact.actors[0], contact.actors[1]));
        if (contactReport && (flags & events))
        {
            contact.events = flags & events;
            pendingContacts.push_back(std::move(contact));
        }
    }
    // What touched before and is missing now has ended. There are no points for it, so its stream
    // will say zero shape pairs.
    for (const auto& [key, actors] : touching)
    {
        if (touchingNow.count(key))
            continue;
        const NxU32 flags = scene->getActorGroupPairFlags(actors.first->getGroup(), actors.second->getGroup());
        if (contactReport && (flags & NX_NOTIFY_ON_END_TOUCH))
            pendingContacts.push_back({{actors.first, actors.second}, NX_NOTIFY_ON_END_TOUCH, {}});
    }
    touching = std::move(touchingNow);

    for (const auto& pair : overlapping)
    {
        const bool before = std::find(triggers.begin(), triggers.end(), pair) != triggers.end();
        const NxU32 wanted = before ? NxU32(NX_TRIGGER_ON_STAY) : NxU32(NX_TRIGGER_ON_ENTER);
        // The wish is read from the trigger shape's own flags, unlike contacts, which go by the
        // actors' groups.
        if (triggerReport && (pair.first->getFlags() & wanted))
            pendingTriggers.push_back({pair.first, pair.second, wanted});
    }
    // The old list is still in place here, because the leave events are found by comparing it with
    // the new one.
    for (const auto& pair : triggers)
        if (std::find(overlapping.begin(), overlapping.end(), pair) == overlapping.end() && triggerReport &&
            (pair.first->getFlags() & NX_TRIGGER_ON_LEAVE))
            pendingTriggers.push_back({pair.first, pair.second, NX_TRIGGER_ON_LEAVE});
    triggers = std::move(overlapping);
}

// Drops the stored touches, overlaps and waiting events that name this actor, so that no later
// comparison or delivery follows a pointer to it. A touch forgotten this way gives no end event.
void PhysxDynamics::Forget(const PhysxActorImpl& actor)
{
    const NxActor* gone = &actor;
    std::erase_if(touching, [gone](const auto& entry) {
        return entry.second.first == gone || entry.second.second == gone;
    });
    auto names = [gone](const PendingContact& contact) { return contact.actors[0] == gone || contact.actors[1] == gone; };
    std::erase_if(pendingContacts, names);
    std::erase_if(injectedContacts, names);
    // This follows the shape to its actor, so the actor's shapes must still be alive when it is
    // called.
    auto owned = [gone](const NxShape* shape) { return &shape->getActor() == gone; };
    std::erase_if(triggers, [&](const auto& pair) { return owned(pair.first) || owned(pair.second); });
    auto touches = [&](const PendingTrigger& event) { return owned(event.trigger) || owned(event.other); };
    std::erase_if(pendingTriggers, touches);
    std::erase_if(injectedTriggers, touches);
}

// The same for one shape of an actor that lives on. Waiting contacts lose only the points that
// name the shape and stay queued, because the two actors did touch.
void PhysxDynamics::Forget(const PhysxShapeImpl& shape)
{
    const NxShape* gone = &shape;
    std::erase_if(triggers, [gone](const auto& pair) { return pair.first == gone || pair.second == gone; });
    auto touches = [gone](const PendingTrigger& event) { return event.trigger == gone || event.other == gone; };
    std::erase_if(pendingTriggers, touches);
    std::erase_if(injectedTriggers, touches);
    auto drop = [gone](PendingContact& contact) {
        std::erase_if(contact.points,
                      [gone](const ContactPoint& point) { return point.shapes[0] == gone || point.shapes[1] == gone; });
    };
    std::for_each(pendingContacts.begin(), pendingContacts.end(), drop);
    std::for_each(injectedContacts.begin(), injectedContacts.end(), drop);
}

void PhysxDeliverReports(PhysxDynamics& dynamics)
{
    // A callback may queue or release anything: the lists are taken first.
    std::vector<PhysxDynamics::PendingContact> contacts;
    contacts.swap(dynamics.pendingContacts);
    std::vector<PhysxDynamics::PendingTrigger> triggers;
    triggers.swap(dynamics.pendingTriggers);
    // Injected events come after the simulated ones. They bypass Gather, so neither group flags
    // nor shape flags are asked about them.
    std::move(dynamics.injectedContacts.begin(), dynamics.injectedContacts.end(), std::back_inserter(contacts));
    dynamics.injectedContacts.clear();
    triggers.insert(triggers.end(), dynamics.injectedTriggers.begin(), dynamics.injectedTriggers.end());
    dynamics.injectedTriggers.clear();
    if (NxUserContactReport* report = dynamics.contactReport)
        for (const auto& contact : contacts)
        {
            // One buffer serves all contacts. The stream a callback receives is overwritten for
            // the next contact and must not be kept.
            DynamicsWriteStream(dynamics.stream, contact.points);
            NxContactPair pair;
            pair.actors[0] = contact.actors[0];
            pair.actors[1] = contact.actors[1];
            pair.stream = dynamics.stream.data();
            report->onContactNotify(pair, contact.events);
        }
    if (NxUserTriggerReport* report = dynamics.triggerReport)
        for (const auto& event : triggers)
            report->onTrigger(*event.trigger, *event.other, event.status);
    // Kept for the next step, so that steady contact allocates nothing.
    contacts.clear();
    // Only if the callbacks queued nothing new, for otherwise the swap would replace their events
    // with an empty list.
    if (dynamics.pendingContacts.empty())
        dynamics.pendingContacts.swap(contacts);
}

// Queues a contact as though the first shapes of both actors had met at one point with separation
// 0. The event bits are delivered exactly as given.
void PhysxInjectContact(PhysxDynamics& dynamics, NxActor& a, NxActor& b, const NxVec3& point, const NxVec3& normal,
                        NxU32 events)
{
    PhysxDynamics::ContactPoint record{{DynamicsShapeAt(ActorOf(&a), 0), DynamicsShapeAt(ActorOf(&b), 0)}, point, normal, 0};
    dynamics.injectedContacts.push_back({{&a, &b}, events, {record}});
}

void PhysxInjectTrigger(PhysxDynamics& dynamics, NxShape& trigger, NxShape& other, NxU32 status)
{
    dynamics.injectedTriggers.push_back({&trigger, &other, status});
}

// The report is a bare pointer that the scene does not own, and it must outlive its use. Null
// turns reports off: Gather queues nothing more, and events still waiting are dropped at the next
// delivery.
void NxScene::setUserContactReport(NxUserContactReport* callback)
{
    if (PhysxDynamics* dynamics = PhysxDynamicsOf(*this))
        dynamics->contactReport = callback;
}

NxUserContactReport* NxScene::getUserContactReport() const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics ? dynamics->contactReport : nullptr;
}

void NxScene::setUserTriggerReport(NxUserTriggerReport* callback)
{
    if (PhysxDynamics* dynamics = PhysxDynamicsOf(*this))
        dynamics->triggerReport = callback;
}

NxUserTriggerReport* NxScene::getUserTriggerReport() const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics ? dynamics->triggerReport : nullptr;
}

NxContactStreamIterator::NxContactStreamIterator(NxConstContactStream stream) : m_stream(stream)
{
    // The first word is the number of shape pairs. A null stream is not read, and the goNext
    // methods then return false.
    if (m_stream)
        m_pairs = m_pairsLeft = Next();
}

// Every read goes through here and moves the stream on by one word. The stream has no end mark, so
// only the counts keep the reader inside it.
NxU32 NxContactStreamIterator::Next()
{
    return *m_stream++;
}

NxReal NxContactStreamIterator::NextReal()
{
    NxReal value = 0;
    const NxU32 word = Next();
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

bool NxContactStreamIterator::goNextPair()
{
    if (!m_stream || m_pairsLeft == 0)
        return false;
    // A pair left before its patches were read skips them.
    while (goNextPatch())
        ;
    // Four words follow, two for each shape. Low and high are read in separate statements so that
    // their order is certain.
    --m_pairsLeft;
    for (NxShape*& shape : m_shapes)
    {
        const uint64_t low = Next();
        const uint64_t high = Next();
        shape = reinterpret_cast<NxShape*>(static_cast<uintptr_t>(low | high << 32));
    }
    m_patches = m_patchesLeft = Next();
    // The counts of the pair before must not carry over: the first goNextPatch would otherwise
    // skip points that are not there.
    m_points = m_pointsLeft = 0;
    return true;
}

bool NxContactStreamIterator::goNextPatch()
{
    if (!m_stream)
        return false;
    // Unread points lie between here and the next normal, so they are consumed first, also when
    // this was the last patch and another pair follows.
    while (goNextPoint())
        ;
    if (m_patchesLeft == 0)
        return false;
    --m_patchesLeft;
    m_normal.x = NextReal();
    m_normal.y = NextReal();
    m_normal.z = NextReal();
    m_points = m_pointsLeft = Next();
    return true;
}

bool NxContactStreamIterator::goNextPoint()
{
    if (!m_stream || m_pointsLeft == 0)
        return false;
    // Four words a point, in the order DynamicsWriteStream put them: position, then separation.
    --m_pointsLeft;
    m_point.x = NextReal();
    m_point.y = NextReal();
    m_point.z = NextReal();
    m_separation = NextReal();
    return true;
}

// ---- Actors in the scene

NxActor* NxScene::createActor(const NxActorDesc& desc)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!dynamics || !desc.isValid())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "actor descriptor not valid");
        return nullptr;
    }
    auto actor = std::make_unique<PhysxActorImpl>();
    actor->scene = this;
    actor->userData = desc.userData;
    actor->group = desc.group;
    if (desc.name)
        actor->name = desc.name;
    actor->dynamic = desc.body != nullptr;
    actor->bodyFlags = desc.body ? desc.body->flags : 0;
    actor->compound = std::make_unique<btCompoundShape>();
    NxReal mass = 0;
    for (NxU32 i = 0; i < desc.shapeCount; ++i)
    {
        std::unique_ptr<PhysxShapeImpl> shape = DynamicsShape(*desc.shapes[i]);
        // No mesh reference is taken before every shape is made.
        if (!shape)
        {
            PhysxLayerError(NXE_INVALID_PARAMETER, "actor shape not valid");
            return nullptr;
        }
        // A density given for the actor replaces those of its shapes. A sphere of radius 0.5 has
        // volume 0.5236, so density 2 adds a mass of about 1.05.
        const NxReal density = desc.density > 0 ? desc.density : desc.shapes[i]->density;
        mass += density * shape->volume;
        shape->actor = actor.get();
        // The compound points at the collision shape, which stays owned by the layer's shape.
        // Children and the shape list are filled in the same order, so an index means the same in
        // both.
        actor->compound->addChildShape(DynamicsTransform(shape->localPose), shape->collision.get());
        actor->shapes.push_back(std::move(shape));
    }
    const bool kinematic = actor->dynamic && (actor->bodyFlags & NX_BF_KINEMATIC);
    // An explicit mass replaces the sum from the densities.
    if (actor->dynamic && desc.body->mass > 0)
        mass = desc.body->mass;
    // Bullet takes a mass of 0 for a static body, so a freely moving one without mass is refused.
    // Written this way the test also catches a mass that is not a number.
    if (actor->dynamic && !kinematic && !(mass > 0))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "a body without mass");
        return nullptr;
    }
    for (auto& shape : actor->shapes)
    {
        if (shape->convexMesh)
            PhysxMeshReference(*shape->convexMesh, 1);
        if (shape->triangleMesh)
            PhysxMeshReference(*shape->triangleMesh, 1);
        actor->shapeList.push_back(shape.get());
    }
    // Bullet is given mass 0 for a kinematic body, while the actor keeps the computed one, which
    // clearBodyFlag uses to make the body free again.
    const btScalar bodyMass = actor->dynamic && !kinematic ? mass : 0;
    actor->mass = actor->dynamic ? mass : 0;
    btVector3 inertia(0, 0, 0);
    if (bodyMass > 0)
        actor->compound->calculateLocalInertia(bodyMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(bodyMass, nullptr, actor->compound.get(), inertia);
    info.m_startWorldTransform = DynamicsTransform(desc.globalPose);
    if (desc.body)
    {
        info.m_linearDamping = desc.body->linearDamping;
        info.m_angularDamping = desc.body->angularDamping;
    }
    actor->body = std::make_unique<btRigidBody>(info);
    // With no motion state the pose lives in the body's own world transform, the one this layer
    // reads and writes.
    actor->body->setMotionState(nullptr);
    actor->body->setUserPointer(actor.get());
    // Every contact point takes its friction and restitution from the shapes' materials.
    actor->body->setCollisionFlags(actor->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (kinematic)
    {
        actor->body->setCollisionFlags(actor->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep, as it moves by targets and not by forces that
        // would keep it awake.
        actor->body->setActivationState(DISABLE_DEACTIVATION);
    }
    // An actor of trigger shapes alone is passed through: it only reports overlaps.
    const bool allTriggers = std::all_of(actor->shapes.begin(), actor->shapes.end(),
                                         [](const auto& shape) { return shape->isTrigger(); });
    // Remembered on the actor, because setFlag works the collision flag out again later and has to
    // keep a response that was disabled here.
    actor->responseDisabled = (desc.flags & NX_AF_DISABLE_RESPONSE) != 0;
    if (actor->responseDisabled || allTriggers)
        actor->body->setCollisionFlags(actor->body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (desc.body && !kinematic)
    {
        actor->body->setLinearVelocity(DynamicsVector(desc.body->linearVelocity));
        actor->body->setAngularVelocity(DynamicsVector(desc.body->angularVelocity));
    }
    dynamics->world->addRigidBody(actor->body.get());
    // addRigidBody gives the body the world's gravity, so switching it off only works afterwards.
    if (actor->dynamic && (actor->bodyFlags & NX_BF_DISABLE_GRAVITY))
        actor->body->setGravity(btVector3(0, 0, 0));
    actor->serial = dynamics->nextSerial++;
    dynamics->actors.push_back(actor.get());
    // Named actors are the bodies of models: a test of the program sees which bodies a model got.
    if (!actor->name.empty())
        Win32::TraceEvent("physx", "actor created: " + actor->name + " with " + std::to_string(actor->shapes.size()) +
                                       (actor->dynamic ? " shapes, dynamic" : " shapes, static"));
    // From here on the scene's list stands for ownership; DynamicsDeleteActor is what deletes the
    // actor.
    return actor.release();
}

void NxScene::releaseActor(NxActor& actor)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    auto* impl = static_cast<PhysxActorImpl*>(&actor);
    // Only the address is compared, so a pointer that is not in this scene's list is reported
    // without being read.
    const auto found = dynamics ? std::find(dynamics->actors.begin(), dynamics->actors.end(), impl)
                                : std::vector<PhysxActorImpl*>::iterator();
    if (!dynamics || found == dynamics->actors.end())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "the actor is not one of this scene's");
        return;
    }
    dynamics->actors.erase(found);
    DynamicsDeleteActor(*dynamics, impl);
}

NxU32 NxScene::getNbActors() const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics ? static_cast<NxU32>(dynamics->actors.size()) : 0;
}

// The returned array is a copy that does not follow later changes, and the next call rewrites it.
// It is null for a scene without actors.
NxActor** NxScene::getActors()
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!dynamics || dynamics->actors.empty())
        return nullptr;
    dynamics->actorList.assign(dynamics->actors.begin(), dynamics->actors.end());
    return dynamics->actorList.data();
}

void NxScene::setActorPairFlags(NxActor& actor1, NxActor& actor2, NxU32 flags)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!dynamics)
        return;
    const auto key = PhysxDynamics::Key(&actor1, &actor2);
    // Erasing first keeps at most one entry per pair, however often the flag is set. Of the flags
    // only NX_IGNORE_PAIR is stored, so getActorPairFlags can return nothing else.
    std::erase(dynamics->ignored, key);
    if (flags & NX_IGNORE_PAIR)
        dynamics->ignored.push_back(key);
}

NxU32 NxScene::getActorPairFlags(NxActor& actor1, NxActor& actor2) const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!dynamics)
        return 0;
    const auto key = PhysxDynamics::Key(&actor1, &actor2);
    return std::find(dynamics->ignored.begin(), dynamics->ignored.end(), key) != dynamics->ignored.end()
               ? NxU32(NX_IGNORE_PAIR)
               : 0u;
}

void NxScene::setUserActorPairFiltering(NxUserActorPairFiltering* callback)
{
    if (PhysxDynamics* dynamics = PhysxDynamicsOf(*this))
    {
        dynamics->userFilter = callback;
        // The stored answers are those of the former callback, so the new one is asked about each
        // pair afresh.
        dynamics->userAnswers.clear();
    }
}

// Writes the shapes near the sphere into the caller's array and returns their number, at most
// capacity. Planes are tested as solid half spaces and other shapes by their world bounds, so one
// may be reported when the sphere only reaches a corner of its box.
NxU32 NxScene::overlapSphereShapes(const NxSphere& sphere, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                                   NxU32 activeGroups, const NxGroupsMask* groupsMask)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    // A negative radius and one that is not a number both fail this comparison and find nothing.
    if (!dynamics || !shapes || !(sphere.radius >= 0))
        return 0;
    const btVector3 centre = DynamicsVector(sphere.center);
    NxU32 count = 0;
    for (PhysxActorImpl* actor : dynamics->actors)
    {
        const NxU32 kind = actor->dynamic ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES;
        if (!(kinds & kind))
            continue;
        const btTransform& world = actor->body->getWorldTransform();
        for (auto& shape : actor->shapes)
        {
            if (count == capacity)
                return count;
            // The mask has 32 bits, so a higher group cannot be asked for, and shifting by 32 or
            // more would be undefined. Group 3 is found with activeGroups 8, as 8 >> 3 is 1.
            if (shape->group >= 32 || !(activeGroups >> shape->group & 1u))
                continue;
            if (groupsMask)
            {
                const NxGroupsMask& m = shape->groupsMask;
                // One common bit in any of the four words is enough.
                if (!((m.bits0 & groupsMask->bits0) | (m.bits1 & groupsMask->bits1) | (m.bits2 & groupsMask->bits2) |
                      (m.bits3 & groupsMask->bits3)))
                    continue;
            }
            const btTransform pose = world * DynamicsTransform(shape->localPose);
            if (shape->type == NX_SHAPE_PLANE)
            {
                // The solid below the plane: bounds would be the whole world.
                const auto* plane = static_cast<const btStaticPlaneShape*>(shape->collision.get());
                const btVector3 normal = pose.getBasis() * plane->getPlaneNormal();
                // Moves the plane's constant into the world. Normal (0, 1, 0) with constant 0 and
                // an origin at height 2 give d = 2; a centre at 2.5 is then 0.5 above, so radius 1
                // reaches it, and any centre below the plane counts too.
                const btScalar d = plane->getPlaneConstant() + normal.dot(pose.getOrigin());
                if (normal.dot(centre) - d <= sphere.radius)
                    shapes[count++] = shape.get();
                continue;
            }
            btVector3 low;
            btVector3 high;
            shape->collision->getAabb(pose, low, high);
            // Clamping the centre to the bounds gives their nearest point, which is the centre
            // itself when it lies inside. A centre at x = 5 beside bounds of 0 to 2 gives 2; the
            // distance 3 squared is 9, too far for radius 2.
            const btVector3 nearest(std::clamp(centre.x(), low.x(), high.x()), std::clamp(centre.y(), low.y(), high.y()),
                                    std::clamp(centre.z(), low.z(), high.z()));
            if ((nearest - centre).length2() <= sphere.radius * sphere.radius)
                shapes[count++] = shape.get();
        }
    }
    return count;
}

// ---- Actor

void NxActor::wakeUp()
{
    PhysxActorImpl& actor = ActorOf(this);
    if (actor.dynamic)
        actor.body->activate(true);
}

bool NxActor::isSleeping() const
{
    const PhysxActorImpl& actor = ActorOf(this);
    // Static actors are never reported as sleeping.
    return actor.dynamic && !actor.body->isActive();
}

NxScene& NxActor::getScene() const
{
    return *ActorOf(this).scene;
}

bool NxActor::isDynamic() const
{
    return ActorOf(this).dynamic;
}

NxMat34 NxActor::getGlobalPose() const
{
    return DynamicsPose(ActorOf(this).body->getWorldTransform());
}

NxVec3 NxActor::getGlobalPosition() const
{
    return DynamicsVec3(ActorOf(this).body->getWorldTransform().getOrigin());
}

// A jump, not a move: the body is at the new pose at once, a waiting kinematic target is dropped
// and the body is woken.
void NxActor::setGlobalPose(const NxMat34& pose)
{
    PhysxActorImpl& actor = ActorOf(this);
    actor.body->setWorldTransform(DynamicsTransform(pose));
    // Bullet derives a kinematic body's velocity from the step between these two transforms.
    // Setting both keeps the jump from looking like a very fast motion.
    actor.body->setInterpolationWorldTransform(actor.body->getWorldTransform());
    actor.hasTarget = false;
    actor.body->activate(true);
    // Brings the bounds in the broad phase up to the new pose without waiting for the next step.
    PhysxDynamicsOf(*actor.scene)->world->updateSingleAabb(actor.body.get());
}

void NxActor::moveGlobalPose(const NxMat34& pose)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic || !(actor.bodyFlags & NX_BF_KINEMATIC))
    {
        PhysxLayerError(NXE_INVALID_OPERATION, "moveGlobalPose on an actor that is not kinematic");
        return;
    }
    // Only noted here and applied by PhysxStepDynamics, so the pose reads unchanged until then. Of
    // several calls before a step the last one counts.
    actor.target = DynamicsTransform(pose);
    actor.hasTarget = true;
}

void NxActor::setGlobalPosition(const NxVec3& position)
{
    // Keeps the rotation and replaces only the translation; everything said of setGlobalPose holds
    // here too.
    NxMat34 pose = getGlobalPose();
    pose.t = position;
    setGlobalPose(pose);
}

NxQuat NxActor::getGlobalOrientationQuat() const
{
    const btQuaternion q = ActorOf(this).body->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
}

void NxActor::setGlobalOrientationQuat(const NxQuat& rotation)
{
    btTransform pose = ActorOf(this).body->getWorldTransform();
    pose.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    setGlobalPose(DynamicsPose(pose));
}

// Records the flag and carries the two that matter to Bullet over to the body. Static actors and
// flags already raised change nothing.
void NxActor::raiseBodyFlag(NxBodyFlag flag)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic || (actor.bodyFlags & flag))
        return;
    actor.bodyFlags |= flag;
    if (flag == NX_BF_KINEMATIC)
    {
        // Mass 0 keeps forces and contacts from moving the body. The actor's own mass is left
        // alone, because clearBodyFlag needs it.
        actor.body->setMassProps(0, btVector3(0, 0, 0));
        actor.body->setCollisionFlags(actor.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        actor.body->setLinearVelocity(btVector3(0, 0, 0));
        actor.body->setAngularVelocity(btVector3(0, 0, 0));
        actor.body->setActivationState(DISABLE_DEACTIVATION);
    }
    else if (flag == NX_BF_DISABLE_GRAVITY)
        actor.body->setGravity(btVector3(0, 0, 0));
}

void NxActor::clearBodyFlag(NxBodyFlag flag)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic || !(actor.bodyFlags & flag))
        return;
    actor.bodyFlags &= ~NxU32(flag);
    if (flag == NX_BF_KINEMATIC)
    {
        btVector3 inertia(0, 0, 0);
        // The inertia is computed from the shapes the compound holds now, not from those it had
        // when it became kinematic.
        actor.compound->calculateLocalInertia(actor.mass, inertia);
        actor.body->setMassProps(actor.mass, inertia);
        actor.body->setCollisionFlags(actor.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet's setActivationState refuses to leave DISABLE_DEACTIVATION, so the state has to
        // be forced.
        actor.body->forceActivationState(ACTIVE_TAG);
        actor.hasTarget = false;
    }
    // Gravity comes back when neither flag is left, whichever was cleared last. It follows the
    // mass above, since Bullet works out the weight from the mass the body has at that moment.
    if (!(actor.bodyFlags & NX_BF_DISABLE_GRAVITY) && !(actor.bodyFlags & NX_BF_KINEMATIC))
        actor.body->setGravity(actor.scene ? PhysxDynamicsOf(*actor.scene)->world->getGravity() : btVector3(0, 0, 0));
}

bool NxActor::readBodyFlag(NxBodyFlag flag) const
{
    return (ActorOf(this).bodyFlags & flag) != 0;
}

void NxActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    // The body's position is its centre of mass in Bullet, so the arm is zero and the force causes
    // no turning.
    addForceAtPos(force, getGlobalPosition(), mode, wakeup);
}

// The basis of all the force methods. Forces and accelerations are gathered until the next step,
// while impulses and velocity changes alter the body at once. Static and kinematic actors ignore
// the call.
void NxActor::addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic || (actor.bodyFlags & NX_BF_KINEMATIC))
        return;
    const btVector3 f = DynamicsVector(force);
    const btVector3 arm = DynamicsVector(position) - actor.body->getCenterOfMassPosition();
    switch (mode)
    {
    case NX_FORCE:
        actor.force += f;
        // A force (0, 10, 0) at arm (2, 0, 0) adds the torque (0, 0, 20).
        actor.torque += arm.cross(f);
        break;
    case NX_ACCELERATION:
        // The mass turns the acceleration into a force: 2 on a body of mass 3 adds 6. The arm is
        // not used in this mode.
        actor.force += f * actor.mass;
        break;
    case NX_IMPULSE:
        actor.body->applyImpulse(f, arm);
        break;
    case NX_VELOCITY_CHANGE:
        actor.body->setLinearVelocity(actor.body->getLinearVelocity() + f);
        break;
    }
    if (wakeup)
        actor.body->activate(true);
}

namespace
{
// Turns a direction from the actor's axes to the world's. Only the rotation applies; a force must
// not be shifted by where the actor stands.
btVector3 DynamicsLocal(const PhysxActorImpl& actor, const NxVec3& v)
{
    return actor.body->getWorldTransform().getBasis() * DynamicsVector(v);
}

// A point needs the whole transform, rotation and translation.
NxVec3 DynamicsLocalPoint(const PhysxActorImpl& actor, const NxVec3& p)
{
    return DynamicsVec3(actor.body->getWorldTransform() * DynamicsVector(p));
}
}

void NxActor::addForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup)
{
    addForceAtPos(force, DynamicsLocalPoint(ActorOf(this), position), mode, wakeup);
}

void NxActor::addLocalForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup)
{
    // Only the force is in the actor's axes here; the position is already a world point.
    addForceAtPos(DynamicsVec3(DynamicsLocal(ActorOf(this), force)), position, mode, wakeup);
}

void NxActor::addLocalForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup)
{
    const PhysxActorImpl& actor = ActorOf(this);
    addForceAtPos(DynamicsVec3(DynamicsLocal(actor, force)), DynamicsLocalPoint(actor, position), mode, wakeup);
}

void NxActor::addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    addForce(DynamicsVec3(DynamicsLocal(ActorOf(this), force)), mode, wakeup);
}

void NxActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic || (actor.bodyFlags & NX_BF_KINEMATIC))
        return;
    const btVector3 t = DynamicsVector(torque);
    // As with forces, the first two modes gather until the step and the last two act on the
    // angular velocity at once.
    switch (mode)
    {
    case NX_FORCE:
    case NX_ACCELERATION:
        actor.torque += t;
        break;
    case NX_IMPULSE:
    case NX_VELOCITY_CHANGE:
        actor.body->applyTorqueImpulse(t);
        break;
    }
    if (wakeup)
        actor.body->activate(true);
}

void NxActor::addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    addTorque(DynamicsVec3(DynamicsLocal(ActorOf(this), torque)), mode, wakeup);
}

NxShape* NxActor::createShape(const NxShapeDesc& desc)
{
    PhysxActorImpl& actor = ActorOf(this);
    PhysxDynamics* dynamics = PhysxDynamicsOf(*actor.scene);
    const bool kinematic = actor.dynamic && (actor.bodyFlags & NX_BF_KINEMATIC);
    // A stand-alone descriptor that carries only the kinematic bit, so that the rule used for new
    // actors can be asked about one that already exists.
    NxBodyDesc body;
    if (kinematic)
        body.flags |= NX_BF_KINEMATIC;
    std::unique_ptr<PhysxShapeImpl> shape =
        dynamics && desc.isValid() && DynamicsShapeAllowed(desc, actor.dynamic ? &body : nullptr) ? DynamicsShape(desc)
                                                                                                  : nullptr;
    if (!shape)
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "shape descriptor not valid");
        return nullptr;
    }
    if (shape->convexMesh)
        PhysxMeshReference(*shape->convexMesh, 1);
    if (shape->triangleMesh)
        PhysxMeshReference(*shape->triangleMesh, 1);
    shape->actor = &actor;
    actor.compound->addChildShape(DynamicsTransform(shape->localPose), shape->collision.get());
    NxShape* made = shape.get();
    // The shape goes to the end of the list just as its child went to the end of the compound,
    // which keeps the indices equal. An array obtained from getShapes before this call may be
    // gone.
    actor.shapes.push_back(std::move(shape));
    actor.shapeList.push_back(made);
    // The compound has grown, so the broad phase needs the new bounds before it can find pairs for
    // the added shape.
    dynamics->world->updateSingleAabb(actor.body.get());
    return made;
}

void NxActor::releaseShape(NxShape& shape)
{
    PhysxActorImpl& actor = ActorOf(this);
    const auto found = std::find_if(actor.shapes.begin(), actor.shapes.end(),
                                    [&shape](const auto& own) { return own.get() == &shape; });
    // An actor keeps at least one shape, as its descriptor demanded, so the last one cannot be
    // released.
    if (found == actor.shapes.end() || actor.shapes.size() == 1)
    {
        PhysxLayerError(NXE_INVALID_OPERATION, "the shape cannot be released from this actor");
        return;
    }
    PhysxDynamics* dynamics = PhysxDynamicsOf(*actor.scene);
    // Before the shape is destroyed, so that no stored overlap or waiting event keeps pointing at
    // it.
    dynamics->Forget(static_cast<PhysxShapeImpl&>(shape));
    // The compound moves its last child into the freed place: the shapes follow, so that a
    // contact's child index still names its shape.
    const auto index = static_cast<int>(found - actor.shapes.begin());
    // The child leaves the compound while its collision shape still exists; pop_back below
    // destroys it. Releasing shape 0 of A, B, C leaves C, B in both lists.
    actor.compound->removeChildShapeByIndex(index);
    DynamicsReleaseShapeMeshes(**found);
    std::swap(*found, actor.shapes.back());
    actor.shapes.pop_back();
    actor.shapeList.clear();
    for (auto& own : actor.shapes)
        actor.shapeList.push_back(own.get());
    dynamics->world->updateSingleAabb(actor.body.get());
}

NxVec3 NxActor::getLinearVelocity() const
{
    return DynamicsVec3(ActorOf(this).body->getLinearVelocity());
}

void NxActor::setLinearVelocity(const NxVec3& velocity)
{
    PhysxActorImpl& actor = ActorOf(this);
    if (actor.dynamic && !(actor.bodyFlags & NX_BF_KINEMATIC))
    {
        actor.body->setLinearVelocity(DynamicsVector(velocity));
        actor.body->activate(true);
    }
}

NxVec3 NxActor::getAngularVelocity() const
{
    return DynamicsVec3(ActorOf(this).body->getAngularVelocity());
}

NxReal NxActor::getMass() const
{
    return ActorOf(this).mass;
}

NxU32 NxActor::getNbShapes() const
{
    return static_cast<NxU32>(ActorOf(this).shapeList.size());
}

NxShape* const* NxActor::getShapes() const
{
    // The array belongs to the actor and is valid until createShape or releaseShape changes it.
    return ActorOf(this).shapeList.data();
}

NxU16 NxActor::getGroup() const
{
    return ActorOf(this).group;
}

void NxActor::setGroup(NxU16 group)
{
    ActorOf(this).group = group;
}

const char* NxActor::getName() const
{
    const PhysxActorImpl& actor = ActorOf(this);
    // An unnamed actor gives null, not an empty text. The pointer leads into the actor's own
    // string, so setName or releasing the actor ends it.
    return actor.name.empty() ? nullptr : actor.name.c_str();
}

void NxActor::setName(const char* name)
{
    ActorOf(this).name = name ? name : "";
}

// Forgets the stored answers for pairs with this actor, so the filter is asked again when such a
// pair next gets that far. Call it when something the filter decides by has changed.
void NxActor::resetUserActorPairFiltering()
{
    PhysxActorImpl& actor = ActorOf(this);
    if (PhysxDynamics* dynamics = PhysxDynamicsOf(*actor.scene))
        std::erase_if(dynamics->userAnswers,
                      [this](const auto& entry) { return entry.first.first == this || entry.first.second == this; });
}

bool NxActor::saveToDesc(NxActorDesc& desc) const
{
    const PhysxActorImpl& actor = ActorOf(this);
    desc.globalPose = getGlobalPose();
    desc.group = actor.group;
    desc.name = getName();
    desc.userData = userData;
    // Shapes and body are not written: the count is 0 and the body null. The body's values come
    // from saveBodyDesc, the shapes from getShapes.
    desc.body = nullptr;
    desc.density = 0;
    desc.shapeCount = 0;
    return true;
}

bool NxActor::saveBodyDesc(NxBodyDesc& body) const
{
    const PhysxActorImpl& actor = ActorOf(this);
    if (!actor.dynamic)
        return false;
    body.mass = actor.mass;
    body.flags = actor.bodyFlags;
    body.linearVelocity = getLinearVelocity();
    body.angularVelocity = getAngularVelocity();
    return true;
}

// ---- Shape

bool NxShape::saveToDesc(NxShapeDesc& desc) const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    // The caller picks the descriptor type, and the casts below are only valid if it matches the
    // shape.
    if (desc.getType() != shape.type)
        return false;
    desc.localPose = shape.localPose;
    desc.shapeFlags = shape.flags;
    desc.group = shape.group;
    desc.materialIndex = shape.material;
    desc.groupsMask = shape.groupsMask;
    desc.skinWidth = shape.skinWidth;
    desc.userData = userData;
    desc.name = getName();
    // Sizes are read back from the Bullet shape, so a radius changed by setRadius shows up here.
    // Meshes are returned as the pointers they were made from.
    switch (shape.type)
    {
    case NX_SHAPE_SPHERE:
        static_cast<NxSphereShapeDesc&>(desc).radius = getRadius();
        break;
    case NX_SHAPE_BOX:
        static_cast<NxBoxShapeDesc&>(desc).dimensions = getDimensions();
        break;
    case NX_SHAPE_CAPSULE:
        static_cast<NxCapsuleShapeDesc&>(desc).radius = getRadius();
        static_cast<NxCapsuleShapeDesc&>(desc).height = getHeight();
        break;
    case NX_SHAPE_PLANE:
    {
        const auto& plane = static_cast<const btStaticPlaneShape&>(*shape.collision);
        static_cast<NxPlaneShapeDesc&>(desc).normal = DynamicsVec3(plane.getPlaneNormal());
        static_cast<NxPlaneShapeDesc&>(desc).d = plane.getPlaneConstant();
        break;
    }
    case NX_SHAPE_CONVEX:
        static_cast<NxConvexShapeDesc&>(desc).meshData = shape.convexMesh;
        break;
    case NX_SHAPE_MESH:
        static_cast<NxTriangleMeshShapeDesc&>(desc).meshData = shape.triangleMesh;
        break;
    }
    return true;
}

NxActor& NxShape::getActor() const
{
    return *ShapeOf(this).actor;
}

NxShapeType NxShape::getType() const
{
    return ShapeOf(this).type;
}

NxU16 NxShape::getGroup() const
{
    return ShapeOf(this).group;
}

// Takes effect without rebuilding anything: PairCollides reads the group afresh each time it is
// asked.
void NxShape::setGroup(NxU16 group)
{
    static_cast<PhysxShapeImpl*>(this)->group = group;
}

NxGroupsMask NxShape::getGroupsMask() const
{
    return ShapeOf(this).groupsMask;
}

void NxShape::setGroupsMask(const NxGroupsMask& mask)
{
    static_cast<PhysxShapeImpl*>(this)->groupsMask = mask;
}

NxU32 NxShape::getFlags() const
{
    return ShapeOf(this).flags;
}

// Changes the flag and then works out again whether the whole body lets others pass. Bullet has
// that switch per body and not per shape, so it is on only if every shape is a trigger or the
// actor's response was disabled at creation.
void NxShape::setFlag(NxShapeFlag flag, bool value)
{
    auto& shape = static_cast<PhysxShapeImpl&>(*this);
    shape.flags = value ? (shape.flags | flag) : (shape.flags & ~NxU32(flag));
    PhysxActorImpl* actor = shape.actor;
    if (!actor || !actor->body)
        return;
    const bool allTriggers =
        std::all_of(actor->shapes.begin(), actor->shapes.end(), [](const auto& each) { return each->isTrigger(); });
    const int passThrough = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const int kept = actor->body->getCollisionFlags() & ~passThrough;
    actor->body->setCollisionFlags(allTriggers || actor->responseDisabled ? kept | passThrough : kept);
}

bool NxShape::isTrigger() const
{
    // Any one bit of the mask makes the shape a trigger.
    return (ShapeOf(this).flags & NX_TRIGGER_ENABLE) != 0;
}

NxMaterialIndex NxShape::getMaterial() const
{
    return ShapeOf(this).material;
}

NxMat34 NxShape::getLocalPose() const
{
    return ShapeOf(this).localPose;
}

NxMat34 NxShape::getGlobalPose() const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    // The local pose is applied first and the actor's pose after it, so the order of the product
    // matters.
    return DynamicsPose(shape.actor->body->getWorldTransform() * DynamicsTransform(shape.localPose));
}

NxVec3 NxShape::getGlobalPosition() const
{
    return getGlobalPose().t;
}

NxVec3 NxShape::getDimensions() const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    return shape.type == NX_SHAPE_BOX
               ? DynamicsVec3(static_cast<const btBoxShape&>(*shape.collision).getHalfExtentsWithMargin())
               : NxVec3{};
}

NxReal NxShape::getRadius() const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    if (shape.type == NX_SHAPE_SPHERE)
        return static_cast<const btSphereShape&>(*shape.collision).getRadius();
    if (shape.type == NX_SHAPE_CAPSULE)
        return static_cast<const btCapsuleShape&>(*shape.collision).getRadius();
    return 0;
}

void NxShape::setRadius(NxReal radius)
{
    auto& shape = const_cast<PhysxShapeImpl&>(ShapeOf(this));
    // Only spheres can be resized. Zero, negative values and one that is not a number are ignored
    // without an error.
    if (shape.type != NX_SHAPE_SPHERE || !(radius > 0))
        return;
    static_cast<btSphereShape&>(*shape.collision).setUnscaledRadius(radius);
    shape.volume = 4.0f / 3.0f * std::numbers::pi_v<NxReal> * radius * radius * radius;
    if (PhysxDynamics* dynamics = PhysxDynamicsOf(*shape.actor->scene))
    {
        // The compound caches the bounds of its children, and the world's update reads them from
        // there, so they have to be recalculated first.
        shape.actor->compound->recalculateLocalAabb();
        dynamics->world->updateSingleAabb(shape.actor->body.get());
    }
}

NxReal NxShape::getHeight() const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    // The cylinder's height without the caps, the same measure the descriptor gives; other shapes
    // return 0.
    return shape.type == NX_SHAPE_CAPSULE ? 2 * static_cast<const btCapsuleShape&>(*shape.collision).getHalfHeight()
                                          : 0;
}

NxReal NxShape::getSkinWidth() const
{
    return ShapeOf(this).skinWidth;
}

bool NxShape::getWorldSphere(NxSphere& sphere) const
{
    if (getType() != NX_SHAPE_SPHERE)
        return false;
    sphere.center = getGlobalPosition();
    sphere.radius = getRadius();
    return true;
}

bool NxShape::getWorldCapsule(NxCapsule& capsule) const
{
    if (getType() != NX_SHAPE_CAPSULE)
        return false;
    const NxMat34 pose = getGlobalPose();
    const NxReal half = getHeight() / 2;
    // Bullet's capsule stands along its own Y axis, which is the second column of the rotation.
    // Height 2 at (0, 5, 0) without rotation gives half = 1 and the ends (0, 4, 0) and (0, 6, 0),
    // the centres of the two caps.
    const NxVec3 axis{pose.M[0][1] * half, pose.M[1][1] * half, pose.M[2][1] * half};
    capsule.p0 = {pose.t.x - axis.x, pose.t.y - axis.y, pose.t.z - axis.z};
    capsule.p1 = {pose.t.x + axis.x, pose.t.y + axis.y, pose.t.z + axis.z};
    capsule.radius = getRadius();
    return true;
}

const char* NxShape::getName() const
{
    const PhysxShapeImpl& shape = ShapeOf(this);
    return shape.name.empty() ? nullptr : shape.name.c_str();
}

void NxShape::setName(const char* name)
{
    // Null clears the name, after which getName returns null. A pointer that getName gave out
    // earlier must not be used any more.
    static_cast<PhysxShapeImpl*>(this)->name = name ? name : "";
}
