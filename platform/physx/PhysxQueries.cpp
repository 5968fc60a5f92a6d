// The SDK layer's scene queries over the scene's Bullet world: the broad phase finds the actors a
// ray, a swept volume or an overlap volume may meet, and each of their shapes is tested alone
// with Bullet's own tests (its ray test, its contact-pair test against a temporary object, its
// convex cast), so that a hit always names the one shape it met.

#include "platform/physx/PhysxDynamicsImpl.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace
{
// How far beyond a shape's bounds (or a plane's crossing) a ray is cut for its exact test.
constexpr btScalar kQueryRayPad = 1.0f;

// One shape left to test. The pose is the world pose taken when it was gathered; the serial and
// index of its actor and slot give queries an order that does not depend on how the broad phase
// walked.
struct QueryCandidate
{
    PhysxShapeImpl* shape;
    btTransform pose;
    uint64_t serial;
    size_t index;
};

// Decides whether a shape takes part in a query, before any geometry is tested. The tests run from
// the cheapest to the groups mask, and a shape must pass them all.
bool QueryShapePasses(const PhysxDynamics& dynamics, const PhysxActorImpl& actor, const PhysxShapeImpl& shape,
                      NxShapesType kinds, NxU32 groups, const NxGroupsMask* groupsMask, bool skipTriggers,
                      bool meetControllers)
{
    if (!(kinds & (actor.dynamic ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)))
        return false;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined, so a
    // shape in group 32 or above is met by no query. For group 5 the shift brings bit 5 down:
    // groups 0x20 passes, 0x1F does not.
    if (shape.group >= 32 || !(groups >> shape.group & 1u))
        return false;
    // Trigger shapes drop out when the query skips them, except where a controller's sweep meets a
    // shape of an actor marked by PhysxMarkControllerActor.
    if (skipTriggers && shape.isTrigger() && !(meetControllers && actor.controllerVolume))
        return false;
    // Without a mask, the groups bits alone decide; with one, the scene's own filter compares it
    // with the shape's.
    return !groupsMask || dynamics.scene->passesGroupsMaskFilter(shape.groupsMask, *groupsMask);
}

btTransform QueryShapePose(const PhysxActorImpl& actor, const PhysxShapeImpl& shape)
{
    // The shape's local pose is applied first and the body's second. The body's transform is read
    // at the moment of the query, so the result is stale as soon as the body moves.
    return actor.body->getWorldTransform() * DynamicsTransform(shape.localPose);
}

// Collects the shapes of every actor whose broad-phase bounds a box moving from `from` to `to`
// meets (the box given relative to its moving origin); a box that does not move is tested where
// it stands.
struct QueryGather final : btBroadphaseRayCallback
{
    QueryGather(const PhysxDynamics& owner, NxShapesType shapeKinds, NxU32 activeGroups, const NxGroupsMask* mask,
                bool noTriggers, std::vector<QueryCandidate>& into)
        : dynamics(owner), kinds(shapeKinds), groups(activeGroups), groupsMask(mask), skipTriggers(noTriggers),
          out(into)
    {
    }

    // Sets up the ray fields Bullet's tree walk reads from the callback, then walks the broad
    // phase. The walk calls process for each proxy it meets.
    void Sweep(const btVector3& from, const btVector3& to, const btVector3& low, const btVector3& high)
    {
        btVector3 direction = to - from;
        const btScalar length = direction.length();
        // Written as a negated comparison so that a NaN length also ends up in the standing-box
        // test instead of being divided by.
        if (!(length > 0))
        {
            Overlap(from + low, from + high);
            return;
        }
        direction /= length;
        for (int i = 0; i < 3; ++i)
        {
            // An axis without motion gets a huge inverse in place of a division by zero. From
            // (0,0,0) to (0,0,-4) the direction is (0,0,-1), the inverse is (large, large, -1),
            // the signs are (0,0,1) and the maximum lambda is 4.
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The direction was normalised above, so lambda is measured in world units and the walk
        // has to end at the full length.
        m_lambda_max = length;
        dynamics.world->getBroadphase()->rayTest(from, to, *this, low, high);
    }

    void Overlap(const btVector3& low, const btVector3& high)
    {
        dynamics.world->getBroadphase()->aabbTest(low, high, *this);
    }

    // Called by the broad phase once per proxy, whether Sweep or Overlap started it. It tests no
    // geometry: each of the actor's shapes that passes the filter becomes a candidate, even one
    // whose own bounds are far from the query, so the callers must test every candidate again.
    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* actor = object ? static_cast<const PhysxActorImpl*>(object->getUserPointer()) : nullptr;
        // Objects that carry no actor and the passed-over actor are skipped. Returning true keeps
        // the walk going to the next proxy.
        if (!actor || actor == passedOver)
            return true;
        for (size_t i = 0; i < actor->shapes.size(); ++i)
        {
            PhysxShapeImpl& shape = *actor->shapes[i];
            if (QueryShapePasses(dynamics, *actor, shape, kinds, groups, groupsMask, skipTriggers, meetControllers))
                out.push_back({&shape, QueryShapePose(*actor, shape), actor->serial, i});
        }
        return true;
    }

    const PhysxDynamics& dynamics;
    NxShapesType kinds;
    NxU32 groups;
    const NxGroupsMask* groupsMask;
    bool skipTriggers;
    // A controller's sweep meets the other controllers' volumes, trigger shapes or not.
    bool meetControllers = false;
    // The controller's own actor, which its sweep starts inside of and never meets.
    const NxActor* passedOver = nullptr;
    // Belongs to the caller and must outlive the walk. Shapes are appended, nothing in it is
    // cleared.
    std::vector<QueryCandidate>& out;
};

// The nearest point of one shape a segment meets, through Bullet's single-object ray test.
struct QueryRayResult final : btCollisionWorld::RayResultCallback
{
    // Bullet calls this for each hit on the one shape under test, several times for a mesh. The
    // returned fraction becomes the new cut-off, so later and farther triangles can be passed
    // over.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        // Some of Bullet's tests report the normal in the object's frame; the basis turns it into
        // world space, so the normal kept here is a world normal either way.
        normal = normalInWorldSpace ? result.m_hitNormalLocal : basis * result.m_hitNormalLocal;
        // Shape info comes only with shapes made of parts, such as triangle meshes; for others the
        // pointer is null and the face stays 0.
        face = result.m_localShapeInfo ? static_cast<NxU32>(result.m_localShapeInfo->m_triangleIndex) : 0;
        return m_closestHitFraction;
    }
    // Has to be set to the tested shape's world rotation before the ray test runs, since it has no
    // useful default.
    btMatrix3x3 basis;
    btVector3 normal{0, 0, 1};
    NxU32 face = 0;
};

// The part [enter, leave] of [0, limit] along the ray inside the box; false when none is.
bool QueryClipToBox(const btVector3& origin, const btVector3& direction, double limit, const btVector3& low,
                    const btVector3& high, double& enter, double& leave)
{
    // Slab method: the interval starts as the whole ray and each axis cuts it down. With x at -5,
    // direction 1, a box from -1 to 1 and limit 10, the x axis leaves [4, 6]; with limit 3 it
    // would be [4, 3], which is empty, so the result is false.
    enter = 0;
    leave = limit;
    for (int i = 0; i < 3; ++i)
    {
        const double o = origin[i];
        const double d = direction[i];
        if (d == 0)
        {
            // A ray parallel to this pair of faces never crosses them: it either runs between them
            // for its whole length or misses the box. Handling it here also avoids dividing by
            // zero.
            if (o < low[i] || o > high[i])
                return false;
            continue;
        }
        double t0 = (low[i] - o) / d;
        double t1 = (high[i] - o) / d;
        // A negative direction crosses the high face first, so the two crossings are put in order
        // before they are used.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// The first point of [0, limit] along the ray in a sphere, a box or a capsule, found exactly in the
// shape's own frame (Bullet's ray test meets these through a convex cast, which stops short by its
// tolerance). A ray that starts inside meets the shape where it starts. False for other kinds,
// and when the ray misses.
bool QueryRayPrimitive(const PhysxShapeImpl& shape, const btTransform& pose, const btVector3& origin,
                       const btVector3& direction, double limit, double& t, btVector3& normal)
{
    // The basis is a pure rotation, so its transpose is its inverse. Moving the ray into the local
    // frame keeps its length, which means a parameter t found here is valid along the world ray
    // too.
    const btMatrix3x3 toLocal = pose.getBasis().transpose();
    const btVector3 o = toLocal * (origin - pose.getOrigin());
    const btVector3 d = toLocal * direction;
    // The squared length is kept in the quadratic, so the direction need not be unit. The
    // parameter t then counts in lengths of the direction.
    const double dd = d.dot(d);
    // The nearest root of |p + d t|^2 = r^2 at or beyond 0 for a sphere of centre c (local).
    const auto ball = [&](const btVector3& centre, double radius, double& at) {
        const btVector3 p = o - centre;
        const double c = double(p.dot(p)) - radius * radius;
        // The start is inside or on the sphere, which counts as a hit at 0.
        if (c <= 0)
        {
            at = 0;
            return true;
        }
        const double b = p.dot(d);
        const double disc = b * b - dd * c;
        // From outside, a non-negative b means the ray is not approaching the centre, and a
        // negative discriminant means its line passes the sphere by.
        if (b >= 0 || disc < 0)
            return false;
        // The nearer root, written so that two nearly equal numbers are never subtracted, which
        // would lose precision for far spheres. With p = (-5,0,0), d = (1,0,0) and radius 1: c =
        // 24, b = -5, disc = 1, so t = 24 / (5 + 1) = 4.
        at = c / (-b + std::sqrt(disc));
        return true;
    };
    // Infinity stands for "nothing met yet". The limit is applied once, after the switch, so no
    // case has to test it.
    double best = std::numeric_limits<double>::infinity();
    btVector3 hitLocal;
    switch (shape.type)
    {
    case NX_SHAPE_SPHERE:
    {
        const double r = static_cast<const btSphereShape&>(*shape.collision).getRadius();
        double at = 0;
        if (!ball(btVector3(0, 0, 0), r, at))
            return false;
        best = at;
        hitLocal = o + d * btScalar(at);
        // On the surface the normal points out from the centre. A ray that starts inside has no
        // surface point, so its normal is the reversed direction.
        normal = at > 0 ? hitLocal / btScalar(r) : -d.normalized();
        break;
    }
    case NX_SHAPE_BOX:
    {
        // Bullet keeps a box's half extents with the collision margin taken off; this getter adds
        // it back, giving the box's full size.
        const btVector3 e = static_cast<const btBoxShape&>(*shape.collision).getHalfExtentsWithMargin();
        double enter = 0;
        double leave = std::numeric_limits<double>::infinity();
        // The axis whose face the ray entered by. It stays -1 when no entry lies beyond 0, which
        // is the case of a start inside the box.
        int face = -1;
        for (int i = 0; i < 3; ++i)
        {
            if (d[i] == 0)
            {
                if (o[i] < -e[i] || o[i] > e[i])
                    return false;
                continue;
            }
            double t0 = (-double(e[i]) - o[i]) / d[i];
            double t1 = (double(e[i]) - o[i]) / d[i];
            if (t0 > t1)
                std::swap(t0, t1);
            // Only a strictly later entry changes the face. With half extents of 1, origin (-3,
            // 0.5, 0) and direction +x, the x axis gives 2 and 4, so enter is 2, the face is x and
            // the normal is -x.
            if (t0 > enter)
            {
                enter = t0;
                face = i;
            }
            leave = std::min(leave, t1);
            // Also rejects a box behind the ray: its exit lies below 0 while enter never does.
            if (enter > leave)
                return false;
        }
        best = enter;
        normal = btVector3(0, 0, 0);
        if (face < 0)
            normal = -d.normalized();
        else
            normal[face] = d[face] > 0 ? -1 : 1;
        break;
    }
    case NX_SHAPE_CAPSULE:
    {
        const auto& capsule = static_cast<const btCapsuleShape&>(*shape.collision);
        const int up = capsule.getUpAxis();
        // The radius is that of the side and of both end spheres, and the half height reaches only
        // to the centres of the end spheres, so the capsule extends to h + r along its axis.
        const double r = capsule.getRadius();
        const double h = capsule.getHalfHeight();
        btVector3 axis(0, 0, 0);
        axis[up] = 1;
        // The side: the cylinder about the axis, where the axial coordinate lies within the ends.
        const btVector3 oSide = o - axis * o[up];
        const btVector3 dSide = d - axis * d[up];
        const double a = dSide.dot(dSide);
        const double c = double(oSide.dot(oSide)) - r * r;
        // The start lies inside the cylindrical part. A start inside one of the rounded ends is
        // caught below, where the sphere test returns 0.
        if (c <= 0 && std::fabs(o[up]) <= h)
        {
            best = 0;
            normal = -d.normalized();
            break;
        }
        // The side can be entered only from outside its infinite cylinder and only by a ray that
        // is not parallel to the axis. A ray starting within that cylinder but past an end can
        // enter only through that end's sphere.
        if (a > 0 && c > 0)
        {
            const double b = oSide.dot(dSide);
            const double disc = b * b - a * c;
            if (b < 0 && disc >= 0)
            {
                const double at = c / (-b + std::sqrt(disc));
                const double y = o[up] + d[up] * at;
                // A crossing beyond the centres of the ends is on the infinite cylinder but not on
                // the capsule; there the end spheres decide.
                if (std::fabs(y) <= h)
                {
                    best = at;
                    const btVector3 p = o + d * btScalar(at);
                    normal = (p - axis * p[up]) / btScalar(r);
                }
            }
        }
        // Both whole spheres are tested, though half of each lies within the cylinder. This cannot
        // give a false early hit: such an inner point is reached after the side, so keeping the
        // smaller t leaves the side's hit in place.
        for (const double end : {-h, h})
        {
            double at = 0;
            if (ball(axis * btScalar(end), r, at) && at < best)
            {
                best = at;
                const btVector3 p = o + d * btScalar(at);
                normal = at > 0 ? (p - axis * btScalar(end)) / btScalar(r) : -d.normalized();
            }
        }
        // Neither the side nor an end was met.
        if (!std::isfinite(best))
            return false;
        break;
    }
    default:
        return false;
    }
    // The shape is on the ray's line but past its reach. Neither t nor the final normal is handed
    // out in this case.
    if (best > limit)
        return false;
    t = best;
    normal = pose.getBasis() * normal;
    return true;
}

// The ray against one shape within [0, limit]. Bullet's ray test takes a segment, so the ray is
// cut to the part that can meet the shape (its bounds, or around the crossing of a plane) with a
// little room on both sides, which keeps far rays precise.
bool QueryRayShape(const PhysxShapeImpl& shape, const btTransform& pose, const btVector3& origin,
                   const btVector3& direction, NxReal limit, bool boundsOnly, NxRaycastHit& hit)
{
    double enter = 0;
    double leave = limit;
    if (shape.type == NX_SHAPE_PLANE)
    {
        // A plane has no finite bounds to hit, so the bounds queries do not report it.
        if (boundsOnly)
            return false;
        const auto* plane = static_cast<const btStaticPlaneShape*>(shape.collision.get());
        const btVector3 normal = pose.getBasis() * plane->getPlaneNormal();
        // The plane's equation is carried into world space: a point x is on the plane when
        // normal.dot(x) equals d. The height of the origin is then its signed distance from the
        // plane.
        const double d = plane->getPlaneConstant() + normal.dot(pose.getOrigin());
        const double along = normal.dot(direction);
        const double height = normal.dot(origin) - d;
        // A ray parallel to the plane has no crossing, and the division below needs a non-zero
        // value.
        if (along == 0)
            return false;
        // From a height of 10 straight down, along is -1 and t is 10. The exact test then runs on
        // the part from 9 to 11, cut to the ray's own range.
        const double t = -height / along;
        if (t < -kQueryRayPad || t > limit + kQueryRayPad)
            return false;
        enter = std::max(0.0, t - kQueryRayPad);
        leave = std::min<double>(limit, t + kQueryRayPad);
    }
    else
    {
        btVector3 low;
        btVector3 high;
        shape.collision->getAabb(pose, low, high);
        // The bounds serve twice: as the answer itself for a bounds query, and as a cheap
        // rejection before the exact tests.
        if (!QueryClipToBox(origin, direction, limit, low, high, enter, leave))
            return false;
        if (boundsOnly)
        {
            // The entry point of the bounds; it is 0 when the ray starts inside them.
            hit.distance = static_cast<NxReal>(enter);
            hit.worldImpact = DynamicsVec3(origin + direction * static_cast<btScalar>(enter));
            btVector3 normal(0, 0, 0);
            btScalar param = 1;
            // The segment ends where the ray leaves the bounds, so it surely reaches the box, and
            // Bullet's segment test is used only to learn which face was crossed.
            const btVector3 inside = origin + direction * static_cast<btScalar>(leave);
            if (btRayAabb(origin, inside, low, high, param, normal))
                hit.worldNormal = DynamicsVec3(normal);
            else
                hit.worldNormal = DynamicsVec3(-direction);
            hit.faceID = hit.internalFaceID = 0;
            return true;
        }
        double at = 0;
        btVector3 normal;
        // Spheres, boxes and capsules are answered here exactly and never reach Bullet's ray test.
        if (QueryRayPrimitive(shape, pose, origin, direction, limit, at, normal))
        {
            hit.distance = static_cast<NxReal>(at);
            hit.worldImpact = DynamicsVec3(origin + direction * static_cast<btScalar>(at));
            hit.worldNormal = DynamicsVec3(normal.normalized());
            hit.faceID = hit.internalFaceID = 0;
            return true;
        }
        // For these three kinds a false result was a definite miss. Going on to Bullet's tolerant
        // test could contradict it.
        if (shape.type == NX_SHAPE_SPHERE || shape.type == NX_SHAPE_BOX || shape.type == NX_SHAPE_CAPSULE)
            return false;
        enter = std::max(0.0, enter - kQueryRayPad);
        leave = std::min<double>(limit, leave + kQueryRayPad);
    }
    // An empty stretch cannot be given to Bullet as a segment.
    if (!(leave > enter))
        return false;
    const btVector3 from = origin + direction * static_cast<btScalar>(enter);
    const btVector3 to = origin + direction * static_cast<btScalar>(leave);
    btTransform fromPose;
    fromPose.setIdentity();
    fromPose.setOrigin(from);
    btTransform toPose;
    toPose.setIdentity();
    toPose.setOrigin(to);
    // A temporary object that borrows the shape for this one test. It is never added to the world,
    // so the actor's other shapes stay out of the result.
    btCollisionObject object;
    object.setCollisionShape(shape.collision.get());
    object.setWorldTransform(pose);
    QueryRayResult result;
    result.basis = pose.getBasis();
    btCollisionWorld::rayTestSingle(fromPose, toPose, &object, shape.collision.get(), pose, result);
    if (!result.hasHit())
        return false;
    // The fraction is relative to the cut segment and has to be mapped back onto the whole ray.
    // For a segment from 9 to 11 a fraction of 0.5 gives 9 + 2 * 0.5 = 10.
    const double t = enter + (leave - enter) * result.m_closestHitFraction;
    if (t > limit)
        return false;
    hit.distance = static_cast<NxReal>(t);
    hit.worldImpact = DynamicsVec3(origin + direction * static_cast<btScalar>(t));
    hit.worldNormal = DynamicsVec3(result.normal.normalized());
    // Only a mesh's triangle index is passed on as a face; for other kinds both ids are 0.
    hit.faceID = hit.internalFaceID = shape.type == NX_SHAPE_MESH ? result.face : 0;
    return true;
}

// A hit together with the keys that order hits at equal distance.
struct QueryRayHitOrder
{
    NxRaycastHit hit;
    uint64_t serial;
    size_t index;
};

// Every shape the ray meets within maxDist (at most `wanted`, the nearest), nearest first.
std::vector<QueryRayHitOrder> QueryRay(const NxScene& scene, const NxRay& ray, NxShapesType kinds, NxU32 groups,
                                       NxReal maxDist, const NxGroupsMask* groupsMask, bool boundsOnly)
{
    std::vector<QueryRayHitOrder> hits;
    const PhysxDynamics* dynamics = PhysxDynamicsOf(scene);
    const btVector3 origin = DynamicsVector(ray.orig);
    const btVector3 direction = DynamicsVector(ray.dir);
    // The negated comparisons also reject NaN. Infinite origins and directions are refused because
    // the clipping and the broad-phase walk need finite numbers; an infinite maxDist is allowed
    // and is cut to the world's bounds below.
    if (!dynamics || !(maxDist > 0) || !(direction.length2() > 0) || !std::isfinite(origin.length2()) ||
        !std::isfinite(direction.length2()))
        return hits;
    // The broad phase walks a finite segment: an unbounded ray ends at the world's far side. The
    // broad phase passes over bounds that only touch the segment's end (a flat floor's, or a
    // shape's just at maxDist), so the walk goes a little further; each shape's own test keeps
    // to maxDist.
    btVector3 worldLow;
    btVector3 worldHigh;
    dynamics->world->getBroadphase()->getBroadphaseAabb(worldLow, worldHigh);
    const btVector3 pad(kQueryRayPad, kQueryRayPad, kQueryRayPad);
    double enter = 0;
    double leave = maxDist;
    // If the ray misses the padded bounds of everything in the world, no shape can be met. Only
    // leave is used afterwards: the walk starts at the origin, whatever enter is.
    if (!QueryClipToBox(origin, direction, maxDist, worldLow - pad, worldHigh + pad, enter, leave))
        return hits;
    std::vector<QueryCandidate> candidates;
    QueryGather gather(*dynamics, kinds, groups, groupsMask, true, candidates);
    // The moving box has no size here, so the sweep is a plain ray.
    gather.Sweep(origin, origin + direction * static_cast<btScalar>(leave + kQueryRayPad), btVector3(0, 0, 0),
                 btVector3(0, 0, 0));
    for (const QueryCandidate& candidate : candidates)
    {
        NxRaycastHit hit;
        // The test gets the caller's maxDist, not the longer distance of the walk, so the extra
        // stretch adds candidates but no hits beyond the range.
        if (!QueryRayShape(*candidate.shape, candidate.pose, origin, direction, maxDist, boundsOnly, hit))
            continue;
        hit.shape = candidate.shape;
        hit.materialIndex = candidate.shape->material;
        hit.flags = NX_RAYCAST_SHAPE | NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_FACE_INDEX |
                    NX_RAYCAST_DISTANCE | NX_RAYCAST_MATERIAL;
        hits.push_back({hit, candidate.serial, candidate.index});
    }
    // Equal distances are settled by the actor's serial and then the shape's slot, so the same
    // scene gives the same order, and the closest hit among equals does not change from call to
    // call.
    std::sort(hits.begin(), hits.end(), [](const QueryRayHitOrder& a, const QueryRayHitOrder& b) {
        if (a.hit.distance != b.hit.distance)
            return a.hit.distance < b.hit.distance;
        return a.serial != b.serial ? a.serial < b.serial : a.index < b.index;
    });
    return hits;
}

// Takes the first entry of the full sorted list. The caller's hit is written only when something
// was met; on a miss it is left as it was.
NxShape* QueryRayClosest(const NxScene& scene, const NxRay& ray, NxShapesType kinds, NxRaycastHit& hit, NxU32 groups,
                         NxReal maxDist, const NxGroupsMask* groupsMask, bool boundsOnly)
{
    const std::vector<QueryRayHitOrder> hits = QueryRay(scene, ray, kinds, groups, maxDist, groupsMask, boundsOnly);
    if (hits.empty())
        return nullptr;
    hit = hits.front().hit;
    return hit.shape;
}

// Hands the hits over nearest first. The query is finished before the first report is made, and
// the hit at which the report stops is counted: stopping at the second of five returns 2.
NxU32 QueryRayAll(const NxScene& scene, const NxRay& ray, NxUserRaycastReport& report, NxShapesType kinds,
                  NxU32 groups, NxReal maxDist, const NxGroupsMask* groupsMask, bool boundsOnly)
{
    const std::vector<QueryRayHitOrder> hits = QueryRay(scene, ray, kinds, groups, maxDist, groupsMask, boundsOnly);
    NxU32 count = 0;
    for (const QueryRayHitOrder& entry : hits)
    {
        ++count;
        if (!report.onHit(entry.hit))
            break;
    }
    return count;
}

// A query volume as a temporary Bullet object: the shape and where it stands; a sphere also
// keeps its radius, so that it is tested exactly against the primitives.
struct QueryVolume
{
    std::unique_ptr<btConvexShape> shape;
    btTransform pose;
    std::optional<btScalar> sphereRadius;
};

btMatrix3x3 QueryBasis(const NxReal rot[3][3])
{
    // The SDK's matrix is indexed row first, which is the order in which Bullet's constructor
    // takes its nine values.
    return btMatrix3x3(rot[0][0], rot[0][1], rot[0][2], rot[1][0], rot[1][1], rot[1][2], rot[2][0], rot[2][1],
                       rot[2][2]);
}

// The capsule's segment as the axis of Bullet's y-axis capsule; a segment of no length is a sphere.
QueryVolume QueryCapsuleVolume(const NxCapsule& capsule)
{
    QueryVolume volume;
    const btVector3 p0 = DynamicsVector(capsule.p0);
    const btVector3 p1 = DynamicsVector(capsule.p1);
    const btVector3 axis = p1 - p0;
    const btScalar length = axis.length();
    // The pose sits at the middle of the segment, because Bullet's capsule is centred on its
    // origin.
    volume.pose.setIdentity();
    volume.pose.setOrigin((p0 + p1) * 0.5f);
    // Below this length the axis cannot be normalised reliably, and the capsule is as good as a
    // sphere about the midpoint.
    if (!(length > SIMD_EPSILON))
    {
        volume.shape = std::make_unique<btSphereShape>(capsule.radius);
        return volume;
    }
    // Bullet's height is the distance between the centres of the two end spheres, which is exactly
    // the segment's length; the radius is not added.
    volume.shape = std::make_unique<btCapsuleShape>(capsule.radius, length);
    const btVector3 up(0, 1, 0);
    const btVector3 along = axis / length;
    // The shortest turn from +y onto the segment. For a segment along +x the cross product is
    // (0,0,-1) with length 1 and the dot product is 0, so the turn is 90 degrees about -z.
    const btVector3 turn = up.cross(along);
    const btScalar turnLength = turn.length();
    // The cross product vanishes when the segment is parallel to y, leaving no axis to turn about.
    // Pointing along +y the identity already fits; pointing along -y a half turn about x is used.
    if (turnLength > SIMD_EPSILON)
        volume.pose.setRotation(btQuaternion(turn / turnLength, std::atan2(turnLength, up.dot(along))));
    else if (up.dot(along) < 0)
        volume.pose.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_PI));
    return volume;
}

QueryVolume QueryBoxVolume(const NxBox& box)
{
    QueryVolume volume;
    // Bullet takes half extents here, so the query box reaches from the centre by its extents on
    // each side.
    volume.shape = std::make_unique<btBoxShape>(DynamicsVector(box.extents));
    volume.pose = btTransform(QueryBasis(box.rot), DynamicsVector(box.center));
    return volume;
}

// The pair test hands out points up to the collision library's contact distance: only points
// at or inside the surfaces are a touch.
struct QueryContact final : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Bullet's distance is negative for penetration and zero for exact contact; a positive one
        // means a gap that is merely within the contact threshold.
        if (point.getDistance() <= 0)
            touched = true;
        return 0;
    }
    bool touched = false;
};

// Whether a sphere (world centre and radius) touches a sphere, a box or a capsule, measured
// exactly in the shape's frame: the collision library rounds a box's edges and corners by its
// margin. Unset for other kinds.
std::optional<bool> QuerySphereTouches(const PhysxShapeImpl& shape, const btTransform& pose, const btVector3& centre,
                                       btScalar radius)
{
    // The centre is moved into the shape's frame, where the shape is centred and aligned with the
    // axes. The radius is unchanged by this.
    const btVector3 c = pose.getBasis().transpose() * (centre - pose.getOrigin());
    switch (shape.type)
    {
    case NX_SHAPE_SPHERE:
    {
        const btScalar reach = radius + static_cast<const btSphereShape&>(*shape.collision).getRadius();
        // Squared lengths are compared to save a square root, and equality counts, so spheres that
        // just meet are touching.
        return c.length2() <= reach * reach;
    }
    case NX_SHAPE_BOX:
    {
        const btVector3 e = static_cast<const btBoxShape&>(*shape.collision).getHalfExtentsWithMargin();
        // Clamping gives the point of the box nearest to the centre, or the centre itself when it
        // is inside, at distance 0. With half extents of 1, centre (2,2,0) and radius 1, the
        // nearest point is (1,1,0) and the squared distance is 2, more than 1: no touch, although
        // the bounds overlap.
        const btVector3 nearest(std::clamp(c.x(), -e.x(), e.x()), std::clamp(c.y(), -e.y(), e.y()),
                                std::clamp(c.z(), -e.z(), e.z()));
        return (c - nearest).length2() <= radius * radius;
    }
    case NX_SHAPE_CAPSULE:
    {
        const auto& capsule = static_cast<const btCapsuleShape&>(*shape.collision);
        btVector3 nearest(0, 0, 0);
        const int up = capsule.getUpAxis();
        // The nearest point on the capsule's inner segment; the capsule is everything within its
        // radius of that segment.
        nearest[up] = std::clamp(c[up], -capsule.getHalfHeight(), capsule.getHalfHeight());
        const btScalar reach = radius + capsule.getRadius();
        return (c - nearest).length2() <= reach * reach;
    }
    default:
        return std::nullopt;
    }
}

// Shared by all the overlap queries. Candidates from the broad phase are sorted, narrowed by their
// own bounds and, where asked, tested exactly; each one left is stored, counted and reported. The
// result counts the shapes found, not those stored: with a capacity of 2 and five shapes, two are
// written and 5 is returned if no report stops it.
NxU32 QueryOverlap(NxScene& scene, const QueryVolume& volume, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                   NxUserEntityReport<NxShape*>* report, NxU32 groups, const NxGroupsMask* groupsMask, bool accurate)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(scene);
    if (!dynamics || !std::isfinite(volume.pose.getOrigin().length2()))
        return 0;
    btVector3 low;
    btVector3 high;
    volume.shape->getAabb(volume.pose, low, high);
    std::vector<QueryCandidate> candidates;
    // Unlike the rays and sweeps, an overlap asks for trigger shapes too.
    QueryGather gather(*dynamics, kinds, groups, groupsMask, false, candidates);
    gather.Overlap(low, high);
    // Sorting comes before storing, so which shapes fit into a small array depends on the actors'
    // order and not on the broad phase.
    std::sort(candidates.begin(), candidates.end(), [](const QueryCandidate& a, const QueryCandidate& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.index < b.index;
    });
    // One object serves all the pair tests below. It borrows the volume's shape, so the volume
    // must live until the loop ends.
    btCollisionObject query;
    query.setCollisionShape(volume.shape.get());
    query.setWorldTransform(volume.pose);
    NxU32 count = 0;
    for (const QueryCandidate& candidate : candidates)
    {
        btVector3 shapeLow;
        btVector3 shapeHigh;
        candidate.shape->collision->getAabb(candidate.pose, shapeLow, shapeHigh);
        // The broad phase knows only the bounds of a whole actor, so a single shape of a compound
        // actor may still be far from the volume.
        if (!TestAabbAgainstAabb2(low, high, shapeLow, shapeHigh))
            continue;
        // Set only for an accurate query with a sphere against a sphere, box or capsule. In that
        // case the answer is final and the contact test is not run.
        const std::optional<bool> exact =
            accurate && volume.sphereRadius
                ? QuerySphereTouches(*candidate.shape, candidate.pose, volume.pose.getOrigin(), *volume.sphereRadius)
                : std::nullopt;
        if (exact)
        {
            if (!*exact)
                continue;
        }
        else if (accurate || candidate.shape->type == NX_SHAPE_PLANE)
        {
            // Planes come here even when accuracy was not asked for: their bounds are practically
            // the whole world, so a bounds test says nothing about them. Any other kind in an
            // inaccurate query is accepted on its bounds alone.
            btCollisionObject other;
            other.setCollisionShape(candidate.shape->collision.get());
            other.setWorldTransform(candidate.pose);
            QueryContact contact;
            dynamics->world->contactPairTest(&query, &other, contact);
            if (!contact.touched)
                continue;
        }
        NxShape* found = candidate.shape;
        // The array and the report are independent: either may be null, and a full array does not
        // stop the counting or the reporting.
        if (shapes && count < capacity)
            shapes[count] = found;
        ++count;
        // Shapes are reported one at a time, and a false answer ends the query with that shape
        // counted.
        if (report && !report->onEvent(1, &found))
            break;
    }
    return count;
}

// The nearest contact of the swept volume with one shape. As in the ray result, the returned
// fraction narrows the rest of the search and the basis must be set before the cast.
struct QuerySweepResult final : btCollisionWorld::ConvexResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : basis * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        face = result.m_localShapeInfo ? static_cast<NxU32>(result.m_localShapeInfo->m_triangleIndex) : 0;
        // An explicit flag, because the fraction starts at 1 and cannot by itself tell a contact
        // at the very end of the motion from no contact.
        touched = true;
        return m_closestHitFraction;
    }
    btMatrix3x3 basis;
    btVector3 normal{0, 0, 1};
    btVector3 point{0, 0, 0};
    NxU32 face = 0;
    bool touched = false;
};

// A sweep hit with the same tie-breaking keys that ray hits carry.
struct QuerySweepOrder
{
    NxSweepQueryHit hit;
    uint64_t serial;
    size_t index;
};

// Shared by the scene's sweeps and the controller's. It casts the volume against each candidate,
// sorts the hits by time and hands them out through the array, the report or both. The volume
// moves without turning.
NxU32 QuerySweep(NxScene& scene, const QueryVolume& volume, const NxVec3& motion, NxU32 flags, void* userData,
                 NxU32 capacity, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* report, NxU32 groups,
                 const NxGroupsMask* groupsMask, bool meetControllers, const NxActor* passedOver = nullptr)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(scene);
    const btVector3 move = DynamicsVector(motion);
    // The sweep flags choose the kinds of shapes; with neither statics nor dynamics chosen,
    // nothing can be met and the result is 0. A motion of zero length gives 0 as well, even where
    // the volume already overlaps something.
    const NxU32 kinds = (flags & NX_SF_STATICS ? NX_STATIC_SHAPES : 0u) | (flags & NX_SF_DYNAMICS ? NX_DYNAMIC_SHAPES : 0u);
    if (!dynamics || !kinds || !(move.length2() > 0) || !std::isfinite(move.length2()) ||
        !std::isfinite(volume.pose.getOrigin().length2()))
        return 0;
    // Sweep wants the box relative to its moving origin, so the bounds are taken with the rotation
    // only. A box of half extent 1 standing at x = 10 gives -1 to 1, not 9 to 11.
    btTransform rotation = volume.pose;
    rotation.setOrigin(btVector3(0, 0, 0));
    btVector3 low;
    btVector3 high;
    volume.shape->getAabb(rotation, low, high);
    std::vector<QueryCandidate> candidates;
    QueryGather gather(*dynamics, static_cast<NxShapesType>(kinds), groups, groupsMask, true, candidates);
    gather.meetControllers = meetControllers;
    // Set before the walk starts, since process reads both of these while gathering.
    gather.passedOver = passedOver;
    const btTransform from = volume.pose;
    btTransform to = volume.pose;
    to.setOrigin(from.getOrigin() + move);
    gather.Sweep(from.getOrigin(), to.getOrigin(), low, high);
    std::vector<QuerySweepOrder> found;
    const btScalar length = move.length();
    for (const QueryCandidate& candidate : candidates)
    {
        btCollisionObject other;
        other.setCollisionShape(candidate.shape->collision.get());
        other.setWorldTransform(candidate.pose);
        QuerySweepResult result;
        result.basis = candidate.pose.getBasis();
        // The final 0 allows no penetration before a contact is reported.
        btCollisionWorld::objectQuerySingle(volume.shape.get(), from, to, &other, candidate.shape->collision.get(),
                                            candidate.pose, result, 0);
        if (!result.touched)
            continue;
        NxSweepQueryHit hit;
        // A fraction of the motion, not a distance: with a motion of length 4, a value of 0.25
        // means contact after 1 unit.
        hit.t = result.m_closestHitFraction;
        hit.hitShape = candidate.shape;
        hit.userData = userData;
        hit.faceID = hit.internalFaceID = candidate.shape->type == NX_SHAPE_MESH ? result.face : 0;
        hit.point = DynamicsVec3(result.point);
        btVector3 normal = result.normal;
        // The normal points back at the swept volume, against the motion.
        if (normal.dot(move) > 0)
            normal = -normal;
        // A normal of no length cannot be normalised; the reversed direction of motion replaces
        // it.
        hit.normal = DynamicsVec3(normal.length2() > 0 ? normal.normalized() : -move / length);
        found.push_back({hit, candidate.serial, candidate.index});
    }
    std::sort(found.begin(), found.end(), [](const QuerySweepOrder& a, const QuerySweepOrder& b) {
        if (a.hit.t != b.hit.t)
            return a.hit.t < b.hit.t;
        return a.serial != b.serial ? a.serial < b.serial : a.index < b.index;
    });
    // Trimming after the sort leaves the earliest hit, unless all hits were asked for.
    if (!(flags & NX_SF_ALL_HITS) && found.size() > 1)
        found.resize(1);
    NxU32 count = 0;
    for (QuerySweepOrder& entry : found)
    {
        // The array takes at most capacity hits while the count goes on, so the result may be
        // larger than the number written.
        if (hits && count < capacity)
            hits[count] = entry.hit;
        ++count;
        if (report && !report->onEvent(1, &entry.hit))
            break;
    }
    return count;
}

// Gathers the triangles a mesh hands out for a box, each tested by its own world bounds.
struct QueryTriangles final : btTriangleCallback
{
    // The vertices arrive in the mesh's own space; the pose brings them into the space of the box,
    // or leaves them alone when it is the identity.
    void processTriangle(btVector3* triangle, int, int triangleIndex) override
    {
        // Bullet's callback has no way to end the walk, so the remaining triangles still arrive
        // and are dropped here.
        if (stopped)
            return;
        btVector3 low = pose * triangle[0];
        btVector3 high = low;
        for (int i = 1; i < 3; ++i)
        {
            const btVector3 p = pose * triangle[i];
            low.setMin(p);
            high.setMax(p);
        }
        // The comparison is between bounds, not with the triangle itself: a slanted triangle whose
        // bounds reach the box is reported even if its surface passes the box by.
        if (!TestAabbAgainstAabb2(low, high, boxLow, boxHigh))
            return;
        found = true;
        NxU32 index = static_cast<NxU32>(triangleIndex);
        // The report is asked first, so the first triangle is reported even when only one is
        // wanted. Without a report the walk just records that something was found.
        if ((report && !report->onEvent(1, &index)) || firstOnly)
            stopped = true;
    }
    btTransform pose;
    btVector3 boxLow;
    btVector3 boxHigh;
    NxUserEntityReport<NxU32>* report = nullptr;
    bool firstOnly = false;
    bool stopped = false;
    bool found = false;
};
}

NxShape* NxScene::raycastClosestShape(const NxRay& worldRay, NxShapesType kinds, NxRaycastHit& hit, NxU32 groups,
                                      NxReal maxDist, NxU32, const NxGroupsMask* groupsMask, NxShape**) const
{
    return QueryRayClosest(*this, worldRay, kinds, hit, groups, maxDist, groupsMask, false);
}

NxShape* NxScene::raycastClosestBounds(const NxRay& worldRay, NxShapesType kinds, NxRaycastHit& hit, NxU32 groups,
                                       NxReal maxDist, NxU32, const NxGroupsMask* groupsMask) const
{
    return QueryRayClosest(*this, worldRay, kinds, hit, groups, maxDist, groupsMask, true);
}

NxU32 NxScene::raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType kinds, NxU32 groups,
                                NxReal maxDist, NxU32, const NxGroupsMask* groupsMask) const
{
    return QueryRayAll(*this, worldRay, report, kinds, groups, maxDist, groupsMask, false);
}

NxU32 NxScene::raycastAllBounds(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType kinds, NxU32 groups,
                                NxReal maxDist, NxU32, const NxGroupsMask* groupsMask) const
{
    return QueryRayAll(*this, worldRay, report, kinds, groups, maxDist, groupsMask, true);
}

// Gives only a yes or no, decided by the same gathering and tests as the closest-shape query, so
// the two agree for equal arguments.
bool NxScene::raycastAnyShape(const NxRay& worldRay, NxShapesType kinds, NxU32 groups, NxReal maxDist,
                              const NxGroupsMask* groupsMask, NxShape**) const
{
    NxRaycastHit hit;
    return QueryRayClosest(*this, worldRay, kinds, hit, groups, maxDist, groupsMask, false) != nullptr;
}

bool NxScene::raycastAnyBounds(const NxRay& worldRay, NxShapesType kinds, NxU32 groups, NxReal maxDist,
                               const NxGroupsMask* groupsMask) const
{
    NxRaycastHit hit;
    return QueryRayClosest(*this, worldRay, kinds, hit, groups, maxDist, groupsMask, true) != nullptr;
}

NxU32 NxScene::overlapSphereShapes(const NxSphere& sphere, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                                   NxUserEntityReport<NxShape*>* report, NxU32 activeGroups,
                                   const NxGroupsMask* groupsMask, bool accurate)
{
    // Also refuses a NaN radius.
    if (!(sphere.radius > 0))
        return 0;
    QueryVolume volume;
    volume.shape = std::make_unique<btSphereShape>(sphere.radius);
    volume.pose.setIdentity();
    volume.pose.setOrigin(DynamicsVector(sphere.center));
    // The stored radius is what lets an accurate query measure the sphere exactly in
    // QuerySphereTouches.
    volume.sphereRadius = sphere.radius;
    return QueryOverlap(*this, volume, kinds, capacity, shapes, report, activeGroups, groupsMask, accurate);
}

NxU32 NxScene::overlapCapsuleShapes(const NxCapsule& capsule, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                                    NxUserEntityReport<NxShape*>* report, NxU32 activeGroups,
                                    const NxGroupsMask* groupsMask, bool accurate)
{
    if (!(capsule.radius > 0))
        return 0;
    return QueryOverlap(*this, QueryCapsuleVolume(capsule), kinds, capacity, shapes, report, activeGroups, groupsMask,
                        accurate);
}

NxU32 NxScene::overlapOBBShapes(const NxBox& box, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                                NxUserEntityReport<NxShape*>* report, NxU32 activeGroups,
                                const NxGroupsMask* groupsMask, bool accurate)
{
    // Every half extent must be positive; a flat box finds nothing.
    if (!(box.extents.x > 0 && box.extents.y > 0 && box.extents.z > 0))
        return 0;
    return QueryOverlap(*this, QueryBoxVolume(box), kinds, capacity, shapes, report, activeGroups, groupsMask,
                        accurate);
}

NxU32 NxScene::linearCapsuleSweep(const NxCapsule& worldCapsule, const NxVec3& motion, NxU32 flags, void* userData,
                                  NxU32 capacity, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* report,
                                  NxU32 activeGroups, const NxGroupsMask* groupsMask)
{
    if (!(worldCapsule.radius > 0))
        return 0;
    return QuerySweep(*this, QueryCapsuleVolume(worldCapsule), motion, flags, userData, capacity, hits, report,
                      activeGroups, groupsMask, false);
}

NxU32 NxScene::linearOBBSweep(const NxBox& worldBox, const NxVec3& motion, NxU32 flags, void* userData,
                              NxU32 capacity, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* report,
                              NxU32 activeGroups, const NxGroupsMask* groupsMask)
{
    if (!(worldBox.extents.x > 0 && worldBox.extents.y > 0 && worldBox.extents.z > 0))
        return 0;
    return QuerySweep(*this, QueryBoxVolume(worldBox), motion, flags, userData, capacity, hits, report, activeGroups,
                      groupsMask, false);
}

// The sweep for a controller's own volume: it meets other controllers' trigger volumes and passes
// over one actor. Hits go only to the report, as no array is given. A capsule with a positive
// radius takes precedence, the box is tried otherwise, and with neither usable the result is 0.
NxU32 PhysxControllerSweep(NxScene& scene, const NxCapsule* capsule, const NxBox* box, const NxVec3& motion,
                           NxU32 flags, NxUserEntityReport<NxSweepQueryHit>& report, NxU32 activeGroups,
                           const NxGroupsMask* groupsMask, const NxActor* passedOver)
{
    if (capsule && capsule->radius > 0)
        return QuerySweep(scene, QueryCapsuleVolume(*capsule), motion, flags, nullptr, 0, nullptr, &report,
                          activeGroups, groupsMask, true, passedOver);
    if (box && box->extents.x > 0 && box->extents.y > 0 && box->extents.z > 0)
        return QuerySweep(scene, QueryBoxVolume(*box), motion, flags, nullptr, 0, nullptr, &report, activeGroups,
                          groupsMask, true, passedOver);
    return 0;
}

// Marks an actor as a controller's volume, which lets controller sweeps meet its trigger shapes.
// The other queries are not affected.
void PhysxMarkControllerActor(NxActor& actor)
{
    static_cast<PhysxActorImpl&>(actor).controllerVolume = true;
}

void NxShape::getWorldBounds(NxBounds3& bounds) const
{
    const auto& shape = static_cast<const PhysxShapeImpl&>(*this);
    btVector3 low;
    btVector3 high;
    // Worked out from the body's present pose on each call, not read from the broad phase. The
    // shape must belong to an actor.
    shape.collision->getAabb(QueryShapePose(*shape.actor, shape), low, high);
    bounds.min = DynamicsVec3(low);
    bounds.max = DynamicsVec3(high);
}

// Tests this shape alone, without the broad phase and without any filter, so a trigger shape or
// one in a group outside a scene query's bits can still be hit.
bool NxShape::raycast(const NxRay& worldRay, NxReal maxDist, NxU32, NxRaycastHit& hit, bool) const
{
    const auto& shape = static_cast<const PhysxShapeImpl&>(*this);
    const btVector3 direction = DynamicsVector(worldRay.dir);
    if (!(maxDist > 0) || !(direction.length2() > 0) || !std::isfinite(direction.length2()) ||
        !std::isfinite(DynamicsVector(worldRay.orig).length2()))
        return false;
    // Filled locally and copied at the end, so a miss leaves the caller's hit unchanged.
    NxRaycastHit found;
    if (!QueryRayShape(shape, QueryShapePose(*shape.actor, shape), DynamicsVector(worldRay.orig), direction, maxDist,
                       false, found))
        return false;
    found.shape = const_cast<NxShape*>(this);
    found.materialIndex = shape.material;
    found.flags = NX_RAYCAST_SHAPE | NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE;
    hit = found;
    return true;
}

// Reports the triangles whose bounds meet the box and returns whether there was one. Shapes other
// than meshes give false.
bool NxShape::overlapAABBTriangles(const NxBounds3& bounds, NxU32 flags, NxUserEntityReport<NxU32>* report) const
{
    const auto& shape = static_cast<const PhysxShapeImpl&>(*this);
    if (shape.type != NX_SHAPE_MESH)
        return false;
    const btTransform pose = QueryShapePose(*shape.actor, shape);
    QueryTriangles triangles;
    // With the world-space flag the box is in world space and the triangles are moved there;
    // without it the box is taken to be in the mesh's own space already.
    triangles.pose = (flags & NX_QUERY_WORLD_SPACE) ? pose : btTransform::getIdentity();
    triangles.boxLow = DynamicsVector(bounds.min);
    triangles.boxHigh = DynamicsVector(bounds.max);
    triangles.report = report;
    triangles.firstOnly = (flags & NX_QUERY_FIRST_CONTACT) != 0;
    // The mesh hands out the triangles near the box in its own space: the box's local bounds.
    btVector3 low = triangles.boxLow;
    btVector3 high = triangles.boxHigh;
    if (flags & NX_QUERY_WORLD_SPACE)
    {
        const btTransform inverse = pose.inverse();
        // All eight corners are carried over because a turned box needs larger bounds: a square of
        // half width 1 turned by 45 degrees reaches about 1.41. The bits of the counter choose the
        // corner, so 5 means high x, low y, high z.
        low = high = inverse * triangles.boxLow;
        for (int corner = 1; corner < 8; ++corner)
        {
            const btVector3 p = inverse * btVector3(corner & 1 ? triangles.boxHigh.x() : triangles.boxLow.x(),
                                                    corner & 2 ? triangles.boxHigh.y() : triangles.boxLow.y(),
                                                    corner & 4 ? triangles.boxHigh.z() : triangles.boxLow.z());
            low.setMin(p);
            high.setMax(p);
        }
    }
    // These bounds only limit which triangles are handed out; processTriangle makes the actual
    // decision against the box as given. The callback runs before this call returns, so it can
    // live on the stack.
    static_cast<const btConcaveShape&>(*shape.collision).processAllTriangles(&triangles, low, high);
    return triangles.found;
}
