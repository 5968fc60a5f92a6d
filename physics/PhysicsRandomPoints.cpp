/*
 * Picks random points in the volume or on the surface of SDK shapes, in world space. Two atomic
 * generator states feed the raw draws: actor shapes and DrawActorRandom step one, particle boxes
 * and DrawParticleRandom the other. Raw draws are scaled to [0, 1] or [-1, 1] and then stretched
 * by the shape's size. Round shapes add a direction from the manager's table, and inside a sphere
 * or capsule the distance comes from the engine's shared generator, so resetting the two states
 * does not by itself repeat those points.
 */
#include "physics/PhysicsRandomPoints.h"

#include "base/math/CrtRandom.h"
#include "base/math/SharedRandom.h"
#include "base/math/SphereDirections.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "platform/physx/PhysX.h"

#include <algorithm>
#include <atomic>

namespace Physics
{
namespace
{
std::atomic<uint32_t> g_actorRandomState{0};
std::atomic<uint32_t> g_particleRandomState{0};

// `count` draws taken as one step of the shared state, so that no other thread's draw falls
// between them.
void RandomPointsDraw(std::atomic<uint32_t>& sequence, int32_t* draws, int count)
{
    // Relaxed order is enough because the state guards no other data.
    uint32_t state = sequence.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        // A failed exchange reloads `state` with the other thread's value, so each try starts
        // again from there and overwrites the draws of the try before.
        next = state;
        for (int i = 0; i < count; ++i)
            draws[i] = YDBase::CrtRandom::Step(next);
    } while (!sequence.compare_exchange_weak(state, next, std::memory_order_relaxed));
}

float RandomPointsUnit(int32_t draw)
{
    // Both ends are reachable: 0 gives 0 and 32767 gives 1.
    return static_cast<float>(draw) / 32767.0f;
}

float RandomPointsSigned(int32_t draw)
{
    // Maps 0 to -1 and 32767 to 1. Exactly 0 does not occur, as 32767 is odd; 16384 gives about
    // 0.00003.
    return 2.0f * RandomPointsUnit(draw) - 1.0f;
}

Math::Vector3f RandomPointsDirection()
{
    const Math::Vector4f* direction = GetRandomDirectionTable().PickRandom();
    // Without a direction from the table the world's z axis stands in, so callers always have a
    // usable vector.
    return direction ? Math::Vector3f(direction->x, direction->y, direction->z) : Math::Vector3f(0.0f, 0.0f, 1.0f);
}

Math::Vector3f RandomPointsColumn(const NxMat34& pose, int column)
{
    // A column of the rotation is one of the shape's own axes (0 x, 1 y, 2 z) expressed in world
    // space.
    return {pose.M[0][column], pose.M[1][column], pose.M[2][column]};
}

// Inside the box along the world axes, from three draws of the sequence.
Math::Vector3f RandomPointsInBox(const NxShape& shape, std::atomic<uint32_t>& sequence)
{
    int32_t draws[3];
    RandomPointsDraw(sequence, draws, 3);
    const Math::Vector3f centre = ToEngineVector(shape.getGlobalPosition());
    const NxVec3 half = shape.getDimensions();
    // The dimensions are half sizes: a centre x of 10 with a half size of 2 gives 8 for a draw of
    // 0 and 12 for 32767.
    return centre + Math::Vector3f(RandomPointsSigned(draws[0]) * half.x, RandomPointsSigned(draws[1]) * half.y,
                                   RandomPointsSigned(draws[2]) * half.z);
}

Math::Vector3f RandomPointsInSphere(const NxShape& shape)
{
    NxSphere sphere;
    shape.getWorldSphere(sphere);
    const float s = GraphicsStructures::RandomUnit();
    // The distance grows linearly with s, so evenly spread values of s put half of the points
    // within half the radius.
    return ToEngineVector(sphere.center) + RandomPointsDirection() * (s * sphere.radius);
}
}

int32_t DrawActorRandom()
{
    int32_t draw = 0;
    RandomPointsDraw(g_actorRandomState, &draw, 1);
    return draw;
}

int32_t DrawParticleRandom()
{
    int32_t draw = 0;
    RandomPointsDraw(g_particleRandomState, &draw, 1);
    return draw;
}

void ResetPhysicsRandomSequences(uint32_t actorState, uint32_t particleState)
{
    // Each store is atomic but the pair is not, so another thread may draw between them.
    g_actorRandomState.store(actorState);
    g_particleRandomState.store(particleState);
}

Math::Vector3f RandomPointInShape(const NxShape* shape)
{
    if (!shape)
        return {0.0f, 0.0f, 0.0f};
    switch (shape->getType())
    {
    case NX_SHAPE_BOX:
        return RandomPointsInBox(*shape, g_actorRandomState);
    case NX_SHAPE_CAPSULE:
    {
        NxCapsule capsule;
        shape->getWorldCapsule(capsule);
        const float t = GraphicsStructures::RandomUnit();
        const float s = GraphicsStructures::RandomUnit();
        // t weighs the two ends, 1 giving p0 and 0 giving p1, and the offset then moves up to one
        // radius away in any direction.
        return ToEngineVector(capsule.p0) * t + ToEngineVector(capsule.p1) * (1.0f - t) +
               RandomPointsDirection() * (s * capsule.radius);
    }
    case NX_SHAPE_SPHERE:
        return RandomPointsInSphere(*shape);
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}

void RandomPointOnShape(const NxShape* shape, Math::Vector3f& point, Math::Vector3f& normal)
{
    // Set before any test, so that null and unsupported shapes leave defined results.
    point = Math::Vector3f(0.0f, 0.0f, 0.0f);
    normal = Math::Vector3f(0.0f, 0.0f, 1.0f);
    if (!shape)
        return;
    switch (shape->getType())
    {
    case NX_SHAPE_BOX:
    {
        int32_t draws[3];
        RandomPointsDraw(g_actorRandomState, draws, 3);
        // The face number holds axis and side together: face 3 is axis 3 / 2 = 1 (y) on the side 3
        // % 2 = 1 (positive). The other two draws place the point within that face.
        const int face = draws[0] % 6;
        const float v = RandomPointsSigned(draws[1]);
        const float w = RandomPointsSigned(draws[2]);
        const NxMat34 pose = shape->getGlobalPose();
        const Math::Vector3f c = ToEngineVector(pose.t);
        const NxVec3 h = shape->getDimensions();
        const Math::Vector3f axis = Math::Vector3f::Normalize(RandomPointsColumn(pose, face / 2));
        const float side = face % 2 == 0 ? -1.0f : 1.0f;
        normal = axis * side;
        switch (face / 2)
        {
        case 0:
            point = {c.x + side * h.x, c.y + h.y * v, c.z + h.z * w};
            break;
        case 1:
            point = {c.x + h.x * v, c.y + side * h.y, c.z + h.z * w};
            break;
        default:
            point = {c.x + h.x * v, c.y + h.y * w, c.z + side * h.z};
            break;
        }
        return;
    }
    case NX_SHAPE_CAPSULE:
    {
        NxCapsule capsule;
        shape->getWorldCapsule(capsule);
        const Math::Vector3f p0 = ToEngineVector(capsule.p0);
        const Math::Vector3f p1 = ToEngineVector(capsule.p1);
        int32_t draws[2];
        RandomPointsDraw(g_actorRandomState, draws, 2);
        const float t = RandomPointsUnit(draws[0]);
        const float s = RandomPointsUnit(draws[1]);
        const Math::Vector3f q = p0 * t + p1 * (1.0f - t) + RandomPointsDirection() * (s * capsule.radius);
        const Math::Vector3f segment = p1 - p0;
        const float length = segment.Length();
        // The projection below divides by the squared length, so a capsule whose ends coincide
        // takes the other branch.
        if (length > 0.0f)
        {
            // Finds the nearest point of the segment and pushes q out from it to the surface. With
            // p0 (0, 0, 0), p1 (0, 0, 2), radius 1 and q (0.5, 0, 1), `along` is 0.5, the nearest
            // point is (0, 0, 1), the normal (1, 0, 0) and the result (1, 0, 1). The clamp keeps
            // points beyond an end measured from that end, which gives the round caps.
            const float along = std::clamp(Math::Dot(q - p0, segment) / (length * length), 0.0f, 1.0f);
            const Math::Vector3f closest = p0 + segment * along;
            const Math::Vector3f out = q - closest;
            normal = Math::Vector3f::Normalize(out);
            point = capsule.radius > out.Length() ? closest + normal * capsule.radius : q;
        }
        else
        {
            normal = Math::Vector3f::Normalize(q - p0);
            point = q;
        }
        return;
    }
    case NX_SHAPE_SPHERE:
    {
        NxSphere sphere;
        shape->getWorldSphere(sphere);
        const Math::Vector3f direction = RandomPointsDirection();
        point = ToEngineVector(sphere.center) + direction * sphere.radius;
        normal = Math::Vector3f::Normalize(direction);
        return;
    }
    default:
        return;
    }
}

Math::Vector3f RandomPointInParticleShape(const NxShape* shape)
{
    if (!shape)
        return {0.0f, 0.0f, 0.0f};
    // Only the box steps the particle sequence, by three draws a point. A capsule yields the
    // origin here, unlike in RandomPointInShape.
    if (shape->getType() == NX_SHAPE_BOX)
        return RandomPointsInBox(*shape, g_particleRandomState);
    if (shape->getType() == NX_SHAPE_SPHERE)
        return RandomPointsInSphere(*shape);
    return {0.0f, 0.0f, 0.0f};
}
}
