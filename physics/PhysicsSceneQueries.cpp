// The physics scene's collision queries: segment and ray casts, overlaps and sweeps over the SDK
// scene, each under the scene's lock with the caller's category mask installed as the scene's
// group-mask filter for its length, and every hit turned into a collision record naming the
// shape's category bits, its physics actor, the actor's owner and the object ids.

#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "base/math/Angles.h"
#include "base/math/Quaternion.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics
{
namespace
{
using QueryRecord = Math::CollisionOutputParameter;

// The largest finite float stands for no distance limit, since the SDK queries take a maximum
// distance with every cast.
constexpr float kQueryUnbounded = 3.4028235e38f;
// Casts against a single actor stop here instead of at the unbounded limit, so a shape farther
// along the ray than this is not found.
constexpr float kQueryObjectReach = 10000.0f;
// The capsule of a sweep stands this tall on the sweep's start.
constexpr float kQuerySweepAxis = 0.1f;

// Holds the mutex for a scope, so every early return of a query releases it. Queries declare it
// before their filter and report; C++ destroys locals in reverse order, so the filter is popped
// while the lock is still held.
class QueryLock
{
public:
    explicit QueryLock(Multithreading::Mutex& lock) : m_lock(lock) { m_lock.Lock(); }
    ~QueryLock() { m_lock.Unlock(); }
    QueryLock(const QueryLock&) = delete;
    QueryLock& operator=(const QueryLock&) = delete;

private:
    Multithreading::Mutex& m_lock;
};

// The category mask as the scene's filter for one query: a shape passes when its word 0 shares a
// bit with the mask.
class QueryMaskFilter
{
public:
    // The mask serves as both filter constants and all three operators are AND, so the SDK's test
    // is (shape & mask) & (query & mask) being non-zero. With mask 0x6, a shape of 0x4 leaves 0x4
    // and passes, while a shape of 0x1 leaves 0 and is dropped.
    QueryMaskFilter(PhysicsScene& scene, uint32_t mask) : m_scene(scene)
    {
        NxGroupsMask groups;
        groups.bits0 = mask;
        m_scene.PushFilterState(true, groups, groups);
        m_scene.PushFilterOps(NX_FILTEROP_AND, NX_FILTEROP_AND, NX_FILTEROP_AND);
    }
    ~QueryMaskFilter()
    {
        // The pops mirror the pushes in reverse, giving the scene back the filter it had before.
        // The state is shared by the whole scene, so an instance must live and die under the
        // scene's lock.
        m_scene.PopFilterOps();
        m_scene.PopFilterState();
    }
    QueryMaskFilter(const QueryMaskFilter&) = delete;
    QueryMaskFilter& operator=(const QueryMaskFilter&) = delete;

private:
    PhysicsScene& m_scene;
};

// The query's own side of the filter test. It has to carry the same mask as the installed filter,
// because the AND of both sides would otherwise lose bits the caller asked for.
NxGroupsMask QueryGroupsMask(uint32_t mask)
{
    NxGroupsMask groups;
    groups.bits0 = mask;
    return groups;
}

// Every shape the ray meets within maxDist to the report, under the mask's filter.
NxU32 QueryAllShapes(PhysicsScene& scene, const NxRay& ray, NxUserRaycastReport& report, uint32_t mask,
                     float maxDist, bool boundsOnly = false)
{
    // The groups object must outlive the SDK call, which receives its address. The filter is
    // removed when this function returns, after the report has seen its last hit; the caller holds
    // the scene's lock throughout.
    const NxGroupsMask groups = QueryGroupsMask(mask);
    QueryMaskFilter filter(scene, mask);
    NxScene& sdk = *scene.GetSdkScene();
    return boundsOnly ? sdk.raycastAllBounds(ray, report, NX_ALL_SHAPES, 0xFFFFFFFFu, maxDist, 0xFFFFFFFFu, &groups)
                      : sdk.raycastAllShapes(ray, report, NX_ALL_SHAPES, 0xFFFFFFFFu, maxDist, 0xFFFFFFFFu, &groups);
}

NxVec3 QueryVec(const Math::Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Math::Vector3f QueryV3(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}

// Queries test their input with this before touching the SDK, so a NaN or infinite coordinate ends
// as "nothing found" instead of reaching the cast.
bool QueryFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The SDK ray of a segment and its length; false for a segment too short (or not finite) to cast.
bool QuerySegment(const Math::Vector3f& from, const Math::Vector3f& to, NxRay& ray, float& length)
{
    if (!QueryFinite(from) || !QueryFinite(to))
        return false;
    const Math::Vector3f d = to - from;
    length = d.Length();
    // Written as a negated "greater than" so that a NaN length fails too. It also keeps the
    // division below away from zero.
    if (!(length > IPhysicsScene::SegmentEpsilon))
        return false;
    ray.orig = QueryVec(from);
    // The direction is scaled to unit length, so the hit distances are in world units and compare
    // directly with the segment's length. A segment from (0,0,0) to (0,8,0) gives direction
    // (0,1,0) and length 8.
    ray.dir = QueryVec(d * (1.0f / length));
    return true;
}

// Unlike the segment version, the direction is passed on with the length it came with. The SDK
// expects a unit vector, so the caller has to supply one; only zero and non-finite directions are
// turned away here.
bool QueryRay(const Math::Vector3f& origin, const Math::Vector3f& direction, NxRay& ray)
{
    if (!QueryFinite(origin) || !QueryFinite(direction) || !(direction.LengthSquared() > 0.0f))
        return false;
    ray.orig = QueryVec(origin);
    ray.dir = QueryVec(direction);
    return true;
}

bool QueryExcluded(const PhysicsScene::ExcludedIds* exclude, const NxActor& actor)
{
    // No list means nothing is excluded. Otherwise the search is linear and runs once for each
    // reported entity, which suits short lists.
    if (!exclude)
        return false;
    const auto id = static_cast<ObjectId>(GetActorObjectId(&actor));
    return std::find(exclude->begin(), exclude->end(), id) != exclude->end();
}

// The owner, the ids and the flags of the SDK actor.
void QueryFillActor(QueryRecord& hit, const NxActor& actor)
{
    // An SDK actor without a physics actor leaves the owner fields alone and HasOwnerData unset,
    // so readers must check that flag before using the owner.
    if (IPhysicsActor* physicsActor = GetActorPhysicsActor(&actor))
    {
        hit.physicsActor = physicsActor;
        hit.owner = physicsActor->GetOwnerObject();
        hit.validity |= QueryRecord::HasOwnerData;
    }
    hit.objectId = static_cast<uint32_t>(GetActorObjectId(&actor));
    // Flags are added to the record's validity and never cleared, so a record reused between
    // queries keeps the flags of its earlier hit.
    hit.validity |= QueryRecord::HasObjectId;
    hit.objectFlags = GetActorObjectFlags(&actor);
    hit.gameObjectId = GetActorGameObjectId(&actor);
}

// Copies a ray hit into the record and then adds the actor's data. The distance has no validity
// flag set here, and the angle is left for the caller to fill.
void QueryFillRay(QueryRecord& hit, const NxRaycastHit& found)
{
    hit.point = QueryV3(found.worldImpact);
    hit.normal = QueryV3(found.worldNormal);
    hit.distance = found.distance;
    hit.tagBits = found.shape->getGroupsMask().bits0;
    hit.validity |= QueryRecord::HasPoint | QueryRecord::HasNormal | QueryRecord::HasTagBits;
    QueryFillActor(hit, found.shape->getActor());
}

// The record of a shape found without a contact point. The category bits are the caller's choice:
// the sphere, corridor and sweep queries hand in the query's mask, while the capsule overlap hands
// in the shape's own word.
QueryRecord QueryOverlapRecord(const NxShape& shape, uint32_t categoryBits)
{
    QueryRecord hit;
    hit.tagBits = categoryBits;
    hit.validity |= QueryRecord::HasTagBits;
    QueryFillActor(hit, shape.getActor());
    return hit;
}

// ---- The aim angle: how far off the query's line, seen from its origin, the hit lies from the
// shape's nearest outline.
float QuerySphereAngle(const Math::Vector3f& origin, const Math::Vector3f& end, const Math::Vector3f& centre, float radius)
{
    const Math::Vector3f line = end - origin;
    // The parameter of the point on the line closest to the centre, as a fraction of the line; it
    // is not clamped, so that point may lie beyond either end. The division needs a line of
    // non-zero length.
    const float t = Math::Dot(centre - origin, line) / line.LengthSquared();
    const Math::Vector3f nearest = origin + line * t;
    const Math::Vector3f out = Math::Vector3f::Normalize(nearest - centre);
    // The rim point lies on the side of the sphere where the line passes. For a line from (0,0,0)
    // to (10,0,0), centre (5,1,0) and radius 2, the nearest point is (5,0,0), the rim is (5,-1,0)
    // and the angle is about 11.3 degrees.
    const Math::Vector3f rim = centre + out * radius - origin;
    return Math::AngleBetweenDegrees3D(Math::Vector3f::Normalize(rim), Math::Vector3f::Normalize(line));
}

// Reduces the capsule to one sphere on its axis and lets the sphere's angle answer. The work lies
// in choosing where on the axis that sphere sits.
float QueryCapsuleAngle(const Math::Vector3f& origin, const Math::Vector3f& end, const NxShape& shape)
{
    const NxMat34 pose = shape.getGlobalPose();
    const Math::Vector3f centre = QueryV3(pose.t);
    // The second column of the pose is the shape's local Y axis in world space, which is the
    // direction an SDK capsule extends along.
    const Math::Vector3f axis(pose.M[0][1], pose.M[1][1], pose.M[2][1]);
    const float height = shape.getHeight();
    const Math::Vector3f line = end - origin;
    const float t = Math::Dot(centre - origin, line) / line.LengthSquared();
    const Math::Vector3f nearest = origin + line * t;
    // A line square to the axis gives no ratio: the centre's own sphere stands for the capsule.
    float k = Math::Dot(nearest - centre, axis) / Math::Dot(end - centre, axis);
    k = std::clamp(k, -height, height);
    // The test follows the clamp because 0/0 gives NaN, which passes through the clamp unchanged.
    // An infinite ratio has already been brought to plus or minus the height by then.
    if (!std::isfinite(k))
        k = 0.0f;
    return QuerySphereAngle(origin, end, centre + axis * k, shape.getRadius());
}

// Rebuilds the box's corners in world space, picks one of them by its place along the query's
// line, and returns the smallest angle between the hit and the three edges meeting at that corner.
// The result never exceeds kAimAngleLimit.
float QueryBoxAngle(const Math::Vector3f& origin, const Math::Vector3f& end, const Math::Vector3f& point, const NxShape& shape)
{
    // The order of the corners matters, because the neighbour table below refers to them by index.
    static constexpr float kSigns[8][3] = {{1, -1, 1},  {1, -1, -1}, {1, 1, -1},  {1, 1, 1},
                                           {-1, 1, 1},  {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}};
    // Each row lists the three corners that differ from its own in exactly one sign, which are the
    // other ends of its edges. Corner 0 (1,-1,1) has neighbours 1 (1,-1,-1), 3 (1,1,1) and 7
    // (-1,-1,1). Reordering the signs means rebuilding this table.
    static constexpr int kNeighbours[8][3] = {{1, 3, 7}, {0, 2, 6}, {1, 3, 5}, {0, 2, 4},
                                              {3, 5, 7}, {2, 4, 6}, {1, 5, 7}, {0, 4, 6}};
    const NxMat34 pose = shape.getGlobalPose();
    const Math::Vector3f centre = QueryV3(pose.t);
    // The dimensions are multiplied by plus or minus one, so they act as half extents measured
    // from the centre.
    const NxVec3 e = shape.getDimensions();
    Math::Vector3f corners[8];
    for (int k = 0; k < 8; ++k)
    {
        const float local[3] = {kSigns[k][0] * e.x, kSigns[k][1] * e.y, kSigns[k][2] * e.z};
        Math::Vector3f world = centre;
        // Row times local offset: the pose's rotation is applied by hand and added to the centre,
        // one world coordinate per line.
        world.x += pose.M[0][0] * local[0] + pose.M[0][1] * local[1] + pose.M[0][2] * local[2];
        world.y += pose.M[1][0] * local[0] + pose.M[1][1] * local[1] + pose.M[1][2] * local[2];
        world.z += pose.M[2][0] * local[0] + pose.M[2][1] * local[1] + pose.M[2][2] * local[2];
        corners[k] = world;
    }
    const Math::Vector3f line = end - origin;
    const float t = Math::Dot(centre - origin, line) / line.LengthSquared();
    const Math::Vector3f nearest = origin + line * t;
    // Points from the line towards the box's centre and splits the corners into those on the
    // centre's side of the line and those across it.
    const Math::Vector3f n = Math::Vector3f::Normalize(centre - nearest);
    float largest = 0.0f;
    float smallest = 0.0f;
    int largestCorner = 0;
    int smallestCorner = 0;
    for (int k = 0; k < 8; ++k)
    {
        // Corners across the line from the centre count as negative, so one pass can track both
        // groups. A corner level with the line counts as positive.
        const float side = Math::Dot(corners[k] - nearest, n) < 0.0f ? -1.0f : 1.0f;
        const float value = side * Math::Dot(corners[k] - origin, line);
        // The comparisons are strict, so the first of several equal corners is kept. Both extremes
        // start at 0, and a group that never beats it leaves its corner index at 0.
        if (value > largest)
        {
            largest = value;
            largestCorner = k;
        }
        if (value < smallest)
        {
            smallest = value;
            smallestCorner = k;
        }
    }
    // Takes the extreme of smaller magnitude: with 50 and -40 it is the corner that gave -40. A
    // tie, such as 60 and -60, goes to the positive side's corner.
    const int corner = largest > -smallest ? smallestCorner : largestCorner;
    const Math::Vector3f towardsHit = Math::Vector3f::Normalize(point - origin);
    // Starting from the limit gives a defined result even when the hit projects onto none of the
    // three edges.
    float angle = PhysicsScene::kAimAngleLimit;
    for (const int neighbour : kNeighbours[corner])
    {
        const Math::Vector3f a = corners[corner];
        const Math::Vector3f edge = corners[neighbour] - a;
        // Where the hit falls along the edge, 0 at the chosen corner and 1 at the neighbour. For
        // corner (6,1.5,-1), neighbour (6,-0.5,-1) and hit (4,0,0) this is 3/4 = 0.75, which marks
        // the edge point (6,0,-1).
        const float along = Math::Dot(point - a, edge) / edge.LengthSquared();
        // Projections off the edge are skipped. The negated form also drops the NaN that an edge
        // of zero length produces.
        if (!(along >= 0.0f && along <= 1.0f))
            continue;
        const Math::Vector3f onEdge = a + edge * along;
        angle = std::min(angle, Math::AngleBetweenDegrees3D(Math::Vector3f::Normalize(onEdge - origin), towardsHit));
    }
    return angle;
}

// The angle of a hit on the shape, false for a kind without one.
bool QueryAimAngle(const Math::Vector3f& origin, const Math::Vector3f& end, const Math::Vector3f& point, const NxShape& shape, float& angle)
{
    // Only spheres, capsules and boxes have an outline worked out here. For other kinds the angle
    // is left untouched and the caller must not mark it valid.
    switch (shape.getType())
    {
    case NX_SHAPE_SPHERE:
    {
        NxSphere sphere;
        shape.getWorldSphere(sphere);
        angle = QuerySphereAngle(origin, end, QueryV3(sphere.center), sphere.radius);
        return true;
    }
    case NX_SHAPE_CAPSULE:
        angle = QueryCapsuleAngle(origin, end, shape);
        return true;
    case NX_SHAPE_BOX:
        angle = QueryBoxAngle(origin, end, point, shape);
        return true;
    default:
        return false;
    }
}

// ---- Reports
class RaycastReportClosest final : public NxUserRaycastReport
{
public:
    // The record is held by reference and written only when a hit is accepted, so it keeps its old
    // contents if none is.
    RaycastReportClosest(QueryRecord& hit, uint32_t include, uint32_t exclude, float maxDistance)
        : m_hit(hit), m_include(include), m_exclude(exclude), m_maxDistance(maxDistance)
    {
    }
    bool onHit(const NxRaycastHit& found) override
    {
        // Rejects hits at or beyond the limit and those no nearer than the best so far. It returns
        // true like every other path, because hits need not arrive nearest first and a later one
        // may still win.
        if (!(found.distance < m_maxDistance && found.distance < m_best))
            return true;
        const uint32_t bits = found.shape->getGroupsMask().bits0;
        // A shape needs at least one include bit, no exclude bit and a record in userData. With
        // include 0x3 and exclude 0x4, bits 0x1 pass and bits 0x5 do not.
        if ((bits & m_include) == 0 || (bits & m_exclude) != 0 || !found.shape->userData)
            return true;
        // The best distance moves only after the shape has passed the category test, so a rejected
        // shape cannot hide one behind it. For hits at 5, 3 (excluded) and 4, the record ends up
        // holding 4.
        m_best = found.distance;
        QueryFillRay(m_hit, found);
        return true;
    }

private:
    QueryRecord& m_hit;
    uint32_t m_include;
    uint32_t m_exclude;
    float m_maxDistance;
    float m_best = std::numeric_limits<float>::max();
};

// Appends one record for each accepted hit, in the order the SDK delivers them; nothing is sorted
// by distance.
class RaycastReportAll final : public NxUserRaycastReport
{
public:
    RaycastReportAll(std::vector<QueryRecord>& hits, float maxDistance, uint32_t include, uint32_t exclude, const Math::Vector3f& origin,
                     const Math::Vector3f& direction, bool aimAngle)
        : m_hits(hits), m_maxDistance(maxDistance), m_include(include), m_exclude(exclude), m_origin(origin),
          m_direction(direction), m_aimAngle(aimAngle)
    {
    }
    bool onHit(const NxRaycastHit& found) override
    {
        const uint32_t bits = found.shape->getGroupsMask().bits0;
        // The exclude bits have to be tested here, since the scene's filter is built from the
        // include mask alone. A hit exactly at the maximum distance is left out.
        if (!(found.distance < m_maxDistance) || (bits & m_include) == 0 || (bits & m_exclude) != 0 ||
            !found.shape->userData)
            return true;
        QueryRecord hit;
        QueryFillRay(hit, found);
        float angle = 0.0f;
        // The line's end is rebuilt as origin plus direction times distance, which is right only
        // for a unit direction; RaycastAll passes the normalised one from the SDK ray.
        if (m_aimAngle &&
            QueryAimAngle(m_origin, m_origin + m_direction * m_maxDistance, hit.point, *found.shape, angle))
        {
            hit.angle = angle;
            hit.validity |= QueryRecord::HasAngle;
        }
        m_hits.push_back(hit);
        return true;
    }

private:
    std::vector<QueryRecord>& m_hits;
    float m_maxDistance;
    uint32_t m_include;
    uint32_t m_exclude;
    Math::Vector3f m_origin;
    Math::Vector3f m_direction;
    bool m_aimAngle;
};

// Every hit, shapes without a record too, handed to a visitor unless its actor's id is excluded.
template <class Visit>
class RaycastReportRay final : public NxUserRaycastReport
{
public:
    // The visitor is stored by value, so state it should change has to be captured by reference,
    // as the lambdas in this file do with their hit vectors.
    RaycastReportRay(Visit visit, const PhysicsScene::ExcludedIds* exclude) : m_visit(visit), m_exclude(exclude) {}
    bool onHit(const NxRaycastHit& found) override
    {
        if (!QueryExcluded(m_exclude, found.shape->getActor()))
            m_visit(found);
        return true;
    }

private:
    Visit m_visit;
    const PhysicsScene::ExcludedIds* m_exclude;
};
}

// The collected entities of an overlap or a sweep, those of excluded actors left out.
template <class T>
class PhysicsSceneEntityReport final : public NxUserEntityReport<T>
{
public:
    explicit PhysicsSceneEntityReport(const PhysicsScene::ExcludedIds* exclude) : m_exclude(exclude) {}
    // The SDK may deliver its results in several batches; returning true asks for the next one.
    // Entities are copied out because the batch's array belongs to the SDK.
    bool onEvent(NxU32 count, T* entities) override
    {
        for (NxU32 i = 0; i < count; ++i)
            if (!QueryExcluded(m_exclude, ActorOf(entities[i])))
                collected.push_back(entities[i]);
        return true;
    }
    // Read by the query once the SDK call has returned. The shape pointers in it are to be used
    // before the scene's lock is released.
    std::vector<T> collected;

private:
    // The two overloads let one template serve both entity kinds: overlaps report shapes directly,
    // sweeps report hits that name their shape.
    static const NxActor& ActorOf(NxShape* shape) { return shape->getActor(); }
    static const NxActor& ActorOf(const NxSweepQueryHit& hit) { return hit.hitShape->getActor(); }
    const PhysicsScene::ExcludedIds* m_exclude;
};

namespace
{
// Whether the box holds a triangle of the mesh.
class QueryTriangleReport final : public NxUserEntityReport<NxU32>
{
public:
    bool onEvent(NxU32 count, NxU32*) override
    {
        found = found || count > 0;
        // One triangle settles the question, so the SDK is told to stop.
        return false;
    }
    bool found = false;
};

// Heading and elevation come from the direction and roll stays 0. The corridor puts its length on
// the box's local Y, so it depends on this rotation turning Y along the direction.
Math::Quaternion QueryHeadingRotation(const Math::Vector3f& direction)
{
    return Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(direction), Math::ElevationAngle(direction), 0.0f);
}

void QueryBoxRotation(const Math::Quaternion& rotation, NxReal rot[3][3])
{
    const Math::Vector3f axes[3] = {Math::QuaternionRotate(rotation, Math::Vector3f(1, 0, 0)), Math::QuaternionRotate(rotation, Math::Vector3f(0, 1, 0)),
                        Math::QuaternionRotate(rotation, Math::Vector3f(0, 0, 1))};
    for (int c = 0; c < 3; ++c)
    {
        // Each rotated unit axis becomes a column. A rotation that carries X to (0,1,0) gives a
        // first column of 0, 1, 0, read down the rows.
        rot[0][c] = axes[c].x;
        rot[1][c] = axes[c].y;
        rot[2][c] = axes[c].z;
    }
}

// Shapes without a record in userData are skipped. The others get the query's mask as their
// category bits plus the contact's point and normal; the distance is not filled in.
void QueryAppendSweepHits(std::vector<QueryRecord>& hits, const std::vector<NxSweepQueryHit>& collected, uint32_t mask)
{
    for (const NxSweepQueryHit& found : collected)
    {
        if (!found.hitShape->userData)
            continue;
        QueryRecord hit = QueryOverlapRecord(*found.hitShape, mask);
        hit.point = QueryV3(found.point);
        hit.normal = QueryV3(found.normal);
        hit.validity |= QueryRecord::HasPoint | QueryRecord::HasNormal;
        hits.push_back(hit);
    }
}

// Static and dynamic shapes are both swept against, and all hits along the motion are reported
// instead of just the first.
constexpr NxU32 kQuerySweepFlags = NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS;
}

// ---- The world's interface

bool PhysicsScene::SegmentClosest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groupMask,
                                  Math::CollisionOutputParameter& hit)
{
    return RaycastClosest(hit, from, to, groupMask, false);
}

void PhysicsScene::SegmentAll(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groupMask, int32_t option,
                              std::vector<Math::CollisionOutputParameter>& hits)
{
    // No category is excluded, and any non-zero option asks for the aim angle of each hit.
    RaycastAll(hits, from, to, groupMask, 0, option != 0);
}

bool PhysicsScene::RayClosest(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                              Math::CollisionOutputParameter& hit)
{
    // All SDK shape groups are let through, leaving the choice to the category mask.
    return RaycastClosestRay(hit, start, direction, 0xFFFFFFFFu, groupMask);
}

void PhysicsScene::RayAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                          std::vector<Math::CollisionOutputParameter>& hits)
{
    RaycastAllRay(hits, start, direction, groupMask, 0);
}

void PhysicsScene::OverlapSphere(const Math::Vector3f& centre, float radius, uint32_t groupMask,
                                 std::vector<Math::CollisionOutputParameter>& hits)
{
    OverlapSphere(hits, centre, radius, groupMask, nullptr);
}

bool PhysicsScene::OverlapCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, uint32_t groupMask,
                                  const std::vector<ObjectId>& ignored)
{
    // Only the yes or no is wanted, so no hit vector is passed and no records are built.
    return OverlapCapsule(a, b, radius, groupMask, nullptr, &ignored);
}

void PhysicsScene::SweepCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius,
                                const Math::Vector3f& motion, uint32_t groupMask,
                                std::vector<Math::CollisionOutputParameter>& hits)
{
    SweepCapsuleAxis(hits, a, b, radius, motion, groupMask, nullptr);
}

// The lighter form of the ray query: each hit becomes a point, a room id and the shape's category
// bits. Shapes without a record in userData are reported as well.
void PhysicsScene::RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                              std::vector<RayHit>& hits)
{
    NxRay ray;
    if (!m_scene || !QueryRay(start, direction, ray))
        return;
    QueryLock lock(m_lock);
    auto visit = [&hits](const NxRaycastHit& found) {
        const NxActor& actor = found.shape->getActor();
        RayHit hit;
        hit.point = QueryV3(found.worldImpact);
        // A shape whose actor has a physics actor belongs to no room and gets -1; for the rest,
        // the actor's object flags are used as the room id.
        hit.roomId = GetActorPhysicsActor(&actor) ? -1 : GetActorObjectFlags(&actor);
        hit.flags = found.shape->getGroupsMask().bits0;
        hits.push_back(hit);
    };
    RaycastReportRay<decltype(visit)> report(visit, nullptr);
    QueryAllShapes(*this, ray, report, groupMask, kQueryUnbounded);
}

// ---- The scene's queries

bool PhysicsScene::RaycastClosest(Math::CollisionOutputParameter& hit, const Math::Vector3f& from,
                                  const Math::Vector3f& to, uint32_t mask, bool boundsOnly)
{
    NxRay ray;
    float length = 0.0f;
    if (!m_scene || !QuerySegment(from, to, ray, length))
        return false;
    QueryLock lock(m_lock);
    const NxGroupsMask groups = QueryGroupsMask(mask);
    NxRaycastHit found;
    // Declared outside the inner scope so that the filter can be removed as soon as the cast
    // returns, while the result is still read under the lock.
    NxShape* shape = nullptr;
    {
        QueryMaskFilter filter(*this, mask);
        shape = boundsOnly
                    ? m_scene->raycastClosestBounds(ray, NX_ALL_SHAPES, found, 0xFFFFFFFFu, length, 0xFFFFFFFFu, &groups)
                    : m_scene->raycastClosestShape(ray, NX_ALL_SHAPES, found, 0xFFFFFFFFu, length, 0xFFFFFFFFu, &groups);
    }
    if (!shape)
        return false;
    // A hit at exactly the segment's end counts, but its record is left as it was.
    if (length > found.distance)
        QueryFillRay(hit, found);
    return true;
}

bool PhysicsScene::RaycastClosestFiltered(Math::CollisionOutputParameter& hit, const Math::Vector3f& from,
                                          const Math::Vector3f& to, uint32_t include, uint32_t exclude,
                                          bool boundsOnly)
{
    NxRay ray;
    float length = 0.0f;
    // The last test compares the squared length with the same epsilon. For an epsilon below 1 this
    // is the stricter of the two, so some segments accepted by the other casts are refused here.
    if (!m_scene || !QuerySegment(from, to, ray, length) || !(length * length > SegmentEpsilon))
        return false;
    QueryLock lock(m_lock);
    RaycastReportClosest report(hit, include, exclude, length);
    return QueryAllShapes(*this, ray, report, include, length, boundsOnly) > 0;
}

void PhysicsScene::RaycastAll(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                              const Math::Vector3f& to, uint32_t include, uint32_t exclude, bool aimAngle)
{
    NxRay ray;
    float length = 0.0f;
    if (!m_scene || !QuerySegment(from, to, ray, length))
        return;
    QueryLock lock(m_lock);
    // The report gets the unit direction and the length, from which it can recover the segment's
    // end for the aim angle.
    RaycastReportAll report(hits, length, include, exclude, from, QueryV3(ray.dir), aimAngle);
    QueryAllShapes(*this, ray, report, include, length);
}

bool PhysicsScene::RaycastClosestRay(Math::CollisionOutputParameter& hit, const Math::Vector3f& origin,
                                     const Math::Vector3f& direction, uint32_t groups, uint32_t mask)
{
    NxRay ray;
    if (!m_scene || !QueryRay(origin, direction, ray))
        return false;
    QueryLock lock(m_lock);
    const NxGroupsMask groupsMask = QueryGroupsMask(mask);
    NxRaycastHit found;
    NxShape* shape = nullptr;
    {
        QueryMaskFilter filter(*this, mask);
        // Two separate selections apply: groups is the SDK's bit set of shape groups, while the
        // mask works on the shapes' category word.
        shape = m_scene->raycastClosestShape(ray, NX_ALL_SHAPES, found, groups, kQueryUnbounded, 0xFFFFFFFFu,
                                             &groupsMask);
    }
    if (!shape)
        return false;
    // With no segment end to compare against, a found shape always fills the record.
    QueryFillRay(hit, found);
    return true;
}

void PhysicsScene::RaycastAllRay(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& origin,
                                 const Math::Vector3f& direction, uint32_t mask, int32_t)
{
    NxRay ray;
    if (!m_scene || !QueryRay(origin, direction, ray))
        return;
    QueryLock lock(m_lock);
    auto visit = [&hits](const NxRaycastHit& found) {
        QueryRecord hit;
        QueryFillRay(hit, found);
        hits.push_back(hit);
    };
    RaycastReportRay<decltype(visit)> report(visit, nullptr);
    QueryAllShapes(*this, ray, report, mask, kQueryUnbounded);
}

bool PhysicsScene::RaycastAny(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, bool boundsOnly)
{
    NxRay ray;
    float length = 0.0f;
    if (!m_scene || !QuerySegment(from, to, ray, length))
        return false;
    QueryLock lock(m_lock);
    const NxGroupsMask groups = QueryGroupsMask(mask);
    // Gives only a yes or no, so the SDK may stop at whichever shape it meets first. The bounds
    // variant tests bounding volumes and can say yes where the shape itself is missed.
    return boundsOnly ? m_scene->raycastAnyBounds(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, length, &groups)
                      : m_scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, length, &groups);
}

bool PhysicsScene::RaycastAnyRay(const Math::Vector3f& origin, const Math::Vector3f& direction, uint32_t mask,
                                 bool boundsOnly)
{
    NxRay ray;
    if (!m_scene || !QueryRay(origin, direction, ray))
        return false;
    QueryLock lock(m_lock);
    const NxGroupsMask groups = QueryGroupsMask(mask);
    return boundsOnly ? m_scene->raycastAnyBounds(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, kQueryUnbounded, &groups)
                      : m_scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, kQueryUnbounded, &groups);
}

// Casts against the shapes of one given actor, walking its SDK actors by index. The first SDK
// actor with a hit decides the result, so the nearest shape is chosen within that one and later
// ones are not tried.
bool PhysicsScene::RaycastObject(Math::CollisionOutputParameter& hit, const IPhysicsActor* actor,
                                 const Math::Vector3f& origin, const Math::Vector3f& direction, uint32_t skipMask)
{
    NxRay ray;
    if (!m_scene || !actor || !QueryRay(origin, direction, ray))
        return false;
    QueryLock lock(m_lock);
    float best = std::numeric_limits<float>::max();
    for (uint32_t index = 0;; ++index)
    {
        NxActor* sdkActor = actor->GetSdkActor(index);
        // A null SDK actor marks the end of the list and is the loop's only way out without a hit.
        if (!sdkActor)
            return false;
        const NxRaycastHit* nearest = nullptr;
        NxRaycastHit found;
        NxRaycastHit kept;
        const NxU32 count = sdkActor->getNbShapes();
        NxShape* const* shapes = sdkActor->getShapes();
        for (NxU32 i = 0; i < count; ++i)
        {
            const uint32_t bits = shapes[i]->getGroupsMask().bits0;
            // A shape is skipped only when it carries every bit of skipMask. With 0x6, bits 0x2
            // are still tested and bits 0x7 are skipped; a skipMask of 0 matches every shape, so
            // nothing is hit.
            if ((bits & skipMask) == skipMask)
                continue;
            if (shapes[i]->raycast(ray, kQueryObjectReach, NX_RAYCAST_IMPACT | NX_RAYCAST_DISTANCE, found, true) &&
                found.distance < best)
            {
                best = found.distance;
                // The hit is copied because the next shape's cast writes into the same variable.
                kept = found;
                nearest = &kept;
            }
        }
        if (nearest)
        {
            hit.point = QueryV3(kept.worldImpact);
            hit.normal = QueryV3(kept.worldNormal);
            hit.distance = kept.distance;
            hit.tagBits = kept.shape->getGroupsMask().bits0;
            hit.validity |= QueryRecord::HasPoint | QueryRecord::HasNormal | QueryRecord::HasTagBits;
            // The owner comes from the actor the caller passed, so no lookup through the SDK actor
            // is needed, while the ids and flags still come from the SDK actor that was hit.
            hit.owner = actor->GetOwnerObject();
            hit.validity |= QueryRecord::HasOwnerData;
            hit.objectId = static_cast<uint32_t>(GetActorObjectId(sdkActor));
            hit.validity |= QueryRecord::HasObjectId;
            hit.objectFlags = GetActorObjectFlags(sdkActor);
            hit.gameObjectId = GetActorGameObjectId(sdkActor);
            return true;
        }
    }
}

bool PhysicsScene::OverlapSphere(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& centre,
                                 float radius, uint32_t mask, const ExcludedIds* exclude)
{
    // Unusable input skips the query and leaves the vector as it was. The radius has to be tested
    // for infinity separately, since infinity is greater than zero.
    if (m_scene && QueryFinite(centre) && radius > 0.0f && std::isfinite(radius))
    {
        QueryLock lock(m_lock);
        PhysicsSceneEntityReport<NxShape*> report(exclude);
        NxSphere sphere;
        sphere.center = QueryVec(centre);
        sphere.radius = radius;
        const NxGroupsMask groups = QueryGroupsMask(mask);
        {
            QueryMaskFilter filter(*this, mask);
            // No fixed result array is given, so the shapes arrive through the report with no cap
            // on their number. The final true asks for the exact shape test and not just the
            // bounds.
            m_scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, 0xFFFFFFFFu, &groups, true);
        }
        for (NxShape* shape : report.collected)
            hits.push_back(QueryOverlapRecord(*shape, mask));
    }
    // Records are appended, so this also says true for hits the vector already held. Pass an empty
    // vector if the answer should concern this query alone.
    return !hits.empty();
}

bool PhysicsScene::OverlapCapsule(const Math::Vector3f& from, const Math::Vector3f& to, float radius, uint32_t mask,
                                  std::vector<Math::CollisionOutputParameter>* hits, const ExcludedIds* exclude)
{
    if (!m_scene || !QueryFinite(from) || !QueryFinite(to) || !(radius > 0.0f) || !std::isfinite(radius))
        return false;
    QueryLock lock(m_lock);
    PhysicsSceneEntityReport<NxShape*> report(exclude);
    NxCapsule capsule;
    capsule.p0 = QueryVec(from);
    capsule.p1 = QueryVec(to);
    capsule.radius = radius;
    const NxGroupsMask groups = QueryGroupsMask(mask);
    {
        QueryMaskFilter filter(*this, mask);
        m_scene->overlapCapsuleShapes(capsule, NX_ALL_SHAPES, 0, nullptr, &report, 0xFFFFFFFFu, &groups, true);
    }
    // A mesh counts only where one of its triangles lies in the capsule's box; the box reaches
    // the capsule's height either way up.
    const float h = std::fabs(to.z - from.z);
    const Math::Vector3f middle = (from + to) * 0.5f;
    NxBounds3 box;
    // An upright capsule from z 0 to z 2 with radius 0.5 has h = 2 and its middle at 1, so the box
    // spans z -1 to 3 and covers the capsule's own -0.5 to 2.5.
    box.min = {middle.x - radius, middle.y - radius, middle.z - h};
    box.max = {middle.x + radius, middle.y + radius, middle.z + h};
    bool counted = false;
    for (NxShape* shape : report.collected)
    {
        if (shape->getType() == NX_SHAPE_MESH)
        {
            // A fresh report for each mesh, so a triangle found in one does not count for the
            // next.
            QueryTriangleReport triangles;
            shape->overlapAABBTriangles(box, NX_QUERY_WORLD_SPACE | NX_QUERY_FIRST_CONTACT, &triangles);
            counted = counted || triangles.found;
        }
        else
            counted = true;
        // The record is added for every collected shape, including a mesh that did not count, so
        // the function can return false and still have appended hits.
        if (hits)
            hits->push_back(QueryOverlapRecord(*shape, shape->getGroupsMask().bits0));
    }
    return counted;
}

bool PhysicsScene::OverlapCorridor(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                                   const Math::Vector3f& to, float height, float halfWidth, uint32_t mask,
                                   const ExcludedIds* exclude)
{
    if (m_scene && QueryFinite(from) && QueryFinite(to) && height > 0.0f && halfWidth > 0.0f &&
        std::isfinite(height) && std::isfinite(halfWidth))
    {
        QueryLock lock(m_lock);
        const Math::Vector3f along = to - from;
        NxBox box;
        // The length lies on local Y and is stretched by halfWidth at both ends. A level corridor
        // of length 10, halfWidth 1 and height 2 has extents (1, 6, 1), reaching 1 past each end
        // point.
        box.extents = {halfWidth, halfWidth + along.Length() * 0.5f, height * 0.5f};
        // Raised by half the height, so for a level corridor from and to lie on the box's floor
        // and not in its middle.
        box.center = QueryVec((from + to) * 0.5f + Math::Vector3f(0.0f, 0.0f, height * 0.5f));
        QueryBoxRotation(QueryHeadingRotation(along), box.rot);
        PhysicsSceneEntityReport<NxShape*> report(exclude);
        const NxGroupsMask groups = QueryGroupsMask(mask);
        {
            QueryMaskFilter filter(*this, mask);
            m_scene->overlapOBBShapes(box, NX_ALL_SHAPES, 0, nullptr, &report, 0xFFFFFFFFu, &groups, true);
        }
        for (NxShape* shape : report.collected)
            hits.push_back(QueryOverlapRecord(*shape, mask));
    }
    return !hits.empty();
}

bool PhysicsScene::SweepCapsule(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                                const Math::Vector3f& to, float radius, uint32_t mask, const ExcludedIds* exclude)
{
    // The SDK sweep wants a capsule with two end points, so a single start point is given a short
    // upright axis. The motion is the whole way from start to end.
    return SweepCapsuleAxis(hits, from, from + Math::Vector3f(0.0f, 0.0f, kQuerySweepAxis), radius, to - from, mask, exclude);
}

bool PhysicsScene::SweepCapsuleAxis(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& a,
                                    const Math::Vector3f& b, float radius, const Math::Vector3f& motion,
                                    uint32_t mask, const ExcludedIds* exclude)
{
    if (m_scene && QueryFinite(a) && QueryFinite(b) && QueryFinite(motion) && radius > 0.0f && std::isfinite(radius))
    {
        QueryLock lock(m_lock);
        // The sweep holds the physics lock from the filter's installation to its removal.
        SceneAndPhysicsLocks locks(*this);
        PhysicsSceneEntityReport<NxSweepQueryHit> report(exclude);
        NxCapsule capsule;
        capsule.p0 = QueryVec(a);
        capsule.p1 = QueryVec(b);
        capsule.radius = radius;
        const NxGroupsMask groups = QueryGroupsMask(mask);
        {
            QueryMaskFilter filter(*this, mask);
            m_scene->linearCapsuleSweep(capsule, QueryVec(motion), kQuerySweepFlags, nullptr, 0, nullptr, &report,
                                        0xFFFFFFFFu, &groups);
        }
        // Runs after the filter is gone but with the locks still held, because the records are
        // read from live shapes and actors.
        QueryAppendSweepHits(hits, report.collected, mask);
    }
    return !hits.empty();
}

bool PhysicsScene::SweepBox(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                            const Math::Vector3f& to, float height, float halfWidth, uint32_t mask,
                            const ExcludedIds* exclude)
{
    if (m_scene && QueryFinite(from) && QueryFinite(to) && height > 0.0f && halfWidth > 0.0f &&
        std::isfinite(height) && std::isfinite(halfWidth))
    {
        QueryLock lock(m_lock);
        const Math::Vector3f motion = to - from;
        NxBox box;
        // Only the cross-section is built, unlike the corridor: the sweep itself supplies the
        // length, so Y gets just halfWidth.
        box.extents = {halfWidth, halfWidth, height * 0.5f};
        box.center = QueryVec(from + Math::Vector3f(0.0f, 0.0f, height * 0.5f));
        // Turns the box to face along its motion, so halfWidth is measured across the path
        // whatever the heading.
        QueryBoxRotation(QueryHeadingRotation(motion), box.rot);
        PhysicsSceneEntityReport<NxSweepQueryHit> report(exclude);
        const NxGroupsMask groups = QueryGroupsMask(mask);
        {
            QueryMaskFilter filter(*this, mask);
            m_scene->linearOBBSweep(box, QueryVec(motion), kQuerySweepFlags, nullptr, 0, nullptr, &report, 0xFFFFFFFFu,
                                    &groups);
        }
        QueryAppendSweepHits(hits, report.collected, mask);
    }
    return !hits.empty();
}
}
