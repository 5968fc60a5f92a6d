/*
 * Tests fill a flat list of shapes, and the queries walk all of it. FirstTouch does the geometry:
 * it answers with a parameter along the motion, and Record turns that parameter's point, normal
 * and distance into a hit. Segments and rays share Cast, while the sphere overlap and the capsule
 * sweep call FirstTouch themselves with a radius to grow the shape by. What callers ask (masks,
 * options, stored states, geometry loads) is kept beside the shapes for the test to read back.
 */
#pragma once
// A physics scene for tests: axis-aligned boxes and spheres, each with the tag bits a query's mask
// selects it by and reports, the object behind it (-1 scenery), a room id, flags and an ignorable
// mark. Every query is answered by brute force over all shapes, hits ordered by distance from the
// query's start, so that a test can check the world queries and the area's tests against plain
// geometry. A box is swept against as a box grown by the sphere's radius (close enough away from
// its corners for these tests).

#include "world/IPhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace PhysicsStandIn
{
struct Shape
{
    // Selects the fields that count: a box reads low and high, a sphere reads centre and radius,
    // and the other pair is ignored.
    bool box = true;
    Math::Vector3f low{0.0f, 0.0f, 0.0f};
    Math::Vector3f high{0.0f, 0.0f, 0.0f};
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // A shape left at 0 is never hit, since no mask shares a bit with it.
    uint32_t tags = 0;
    ObjectId object = InvalidObjectId;
    int32_t roomId = -1;
    uint32_t flags = 0;
    float value = 0.0f;
    uint32_t ownerData = 0;
    int32_t shapeData = -1;
    bool ignorable = false;
};

class Scene final : public Physics::IPhysicsScene
{
public:
    static constexpr float Never = std::numeric_limits<float>::infinity();

    std::vector<Shape> shapes;
    // The masks of every query, in order.
    std::vector<uint32_t> masks;
    // Every stored state handed over: its bytes and flag.
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> states;
    bool LoadState(const uint8_t* bytes, uint32_t size, uint32_t flag) override
    {
        // The bytes are copied, so the caller may free its buffer once the call returns.
        states.emplace_back(std::vector<uint8_t>(bytes, bytes + size), flag);
        return true;
    }
    // Static geometry descriptions handed over; with `takesGeometry` the scene then has some.
    int32_t geometryLoads = 0;
    bool takesGeometry = false;
    bool LoadStaticGeometry(const GFF4StructView&) override
    {
        // Counted even when the load is refused, so a test can see the attempt.
        ++geometryLoads;
        return takesGeometry;
    }
    bool HasStaticGeometry() const override { return takesGeometry && geometryLoads > 0; }
    // The trigger report the scene's contacts go to.
    Physics::IPhysicsTriggerReport* triggerReport = nullptr;
    void SetTriggerReport(Physics::IPhysicsTriggerReport* report) override { triggerReport = report; }

    // The reference points into the vector, so set the shape's other fields (room, flags,
    // ignorable) through it before adding the next shape, which may move them all.
    Shape& AddBox(const Math::Vector3f& low, const Math::Vector3f& high, uint32_t tags,
                  ObjectId object = InvalidObjectId)
    {
        Shape shape;
        shape.low = low;
        shape.high = high;
        shape.tags = tags;
        shape.object = object;
        shapes.push_back(shape);
        return shapes.back();
    }
    Shape& AddSphere(const Math::Vector3f& centre, float radius, uint32_t tags, ObjectId object = InvalidObjectId)
    {
        Shape shape;
        shape.box = false;
        shape.centre = centre;
        shape.radius = radius;
        shape.tags = tags;
        shape.object = object;
        shapes.push_back(shape);
        return shapes.back();
    }

    // The first t >= 0 (at most `limit`) at which from + t * d lies within `grow` of the shape,
    // with the shape's outward normal there; Never when it does not.
    static float FirstTouch(const Shape& s, const Math::Vector3f& from, const Math::Vector3f& d, float limit,
                            float grow, Math::Vector3f& normal)
    {
        // Solves |m + t * d| = r, that is a*t*t + 2*b*t + c = 0, where b is half the middle
        // coefficient. From the origin along (1, 0, 0) to a sphere of radius 1 at (5, 0, 0): c =
        // 24, a = 1, b = -5, disc = 1, so t = 4 and the normal is (-1, 0, 0).
        if (!s.box)
        {
            const float r = s.radius + grow;
            const Math::Vector3f m = from - s.centre;
            const float c = Math::Dot(m, m) - r * r;
            float t = 0.0f;
            // With c at or below zero the start is already inside or on the sphere, and t stays 0.
            if (c > 0.0f)
            {
                const float a = Math::Dot(d, d);
                const float b = Math::Dot(m, d);
                const float disc = b * b - a * c;
                // A zero motion must leave here, before the division by a. A positive b means the
                // motion leads away from the centre, so a start outside never meets the sphere.
                if (a == 0.0f || disc < 0.0f || b > 0.0f)
                    return Never;
                t = (-b - std::sqrt(disc)) / a;
                if (t < 0.0f || t > limit)
                    return Never;
            }
            Math::Vector3f out = from + d * t - s.centre;
            const float length = out.Length();
            // A start exactly at the centre has no outward direction; +z stands in for it.
            normal = length > 0.0f ? out * (1.0f / length) : Math::Vector3f(0.0f, 0.0f, 1.0f);
            return t;
        }
        // Keeps the stretch of t that lies between the faces of all axes so far. For low (2, -1,
        // -1), high (4, 1, 1), from the origin along (1, 0, 0) with limit 10, x narrows 0..10 to
        // 2..4, y and z leave it alone, and the answer is 2 with normal (-1, 0, 0).
        float enter = 0.0f;
        float leave = limit;
        int enterAxis = -1;
        float enterSign = 0.0f;
        const float f[3] = {from.x, from.y, from.z};
        const float dd[3] = {d.x, d.y, d.z};
        const float lo[3] = {s.low.x - grow, s.low.y - grow, s.low.z - grow};
        const float hi[3] = {s.high.x + grow, s.high.y + grow, s.high.z + grow};
        for (int i = 0; i < 3; ++i)
        {
            // Motion parallel to these faces never crosses them, and dividing by it is not
            // possible. The start must already lie between them; lying on a face counts.
            if (dd[i] == 0.0f)
            {
                if (f[i] < lo[i] || f[i] > hi[i])
                    return Never;
                continue;
            }
            float t0 = (lo[i] - f[i]) / dd[i];
            float t1 = (hi[i] - f[i]) / dd[i];
            // Moving up the axis enters through the low face, whose outward normal is negative.
            // Moving down it, the two times come out reversed, so they are swapped and the high
            // face's positive normal is used.
            float sign = -1.0f;
            if (t0 > t1)
            {
                std::swap(t0, t1);
                sign = 1.0f;
            }
            // Strictly greater, so a start inside or on the entered face leaves enterAxis at -1,
            // and an edge met on two axes at once keeps the earlier axis.
            if (t0 > enter)
            {
                enter = t0;
                enterAxis = i;
                enterSign = sign;
            }
            leave = std::min(leave, t1);
        }
        // Covers a miss, a box beyond the limit and a box behind the start, whose leave is
        // negative. Equality passes, which lets a query with limit 0 still answer 0 when it starts
        // inside.
        if (enter > leave)
            return Never;
        normal = Math::Vector3f(0.0f, 0.0f, 0.0f);
        // No face was crossed, so the normal points back against the motion, or up when there is
        // none.
        if (enterAxis < 0)
            normal = d.Length() > 0.0f ? d * (-1.0f / d.Length()) : Math::Vector3f(0.0f, 0.0f, 1.0f);
        else if (enterAxis == 0)
            normal.x = enterSign;
        else if (enterAxis == 1)
            normal.y = enterSign;
        else
            normal.z = enterSign;
        return enter;
    }

    Math::CollisionOutputParameter Record(const Shape& s, const Math::Vector3f& point, const Math::Vector3f& normal,
                                          float distance) const
    {
        Math::CollisionOutputParameter hit;
        // These bits announce only five parts; room, flags, value, distance and the ignorable mark
        // are filled in regardless.
        hit.validity = Math::CollisionOutputParameter::HasPoint | Math::CollisionOutputParameter::HasNormal |
                       Math::CollisionOutputParameter::HasTagBits | Math::CollisionOutputParameter::HasOwnerData |
                       Math::CollisionOutputParameter::HasObjectId;
        hit.point = point;
        hit.normal = normal;
        hit.tagBits = s.tags;
        hit.ownerData = s.ownerData;
        // Stored unsigned; OverlapCapsule casts it back before comparing it with its ignored ids.
        hit.objectId = static_cast<uint32_t>(s.object);
        hit.flags = s.flags;
        hit.value = s.value;
        hit.userData[1] = s.shapeData;
        hit.roomId = s.roomId;
        hit.distance = distance;
        hit.ignorable = s.ignorable;
        return hit;
    }

    // Every shape of the mask the ray meets within `limit` lengths of `d`, nearest first.
    void Cast(const Math::Vector3f& from, const Math::Vector3f& d, float limit, uint32_t mask,
              std::vector<Math::CollisionOutputParameter>& hits)
    {
        masks.push_back(mask);
        // Hits are appended, and only those from here on are sorted, so entries the caller already
        // had keep their place. Equal distances stay in the order the shapes were added.
        const size_t first = hits.size();
        const float length = d.Length();
        for (const Shape& s : shapes)
        {
            if ((s.tags & mask) == 0)
                continue;
            Math::Vector3f normal;
            const float t = FirstTouch(s, from, d, limit, 0.0f, normal);
            // FirstTouch measures in lengths of d, so the distance is scaled back: t = 0.4 on a
            // segment 10 long is 4. A ray's direction therefore needs no unit length.
            if (t != Never)
                hits.push_back(Record(s, from + d * t, normal, t * length));
        }
        std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                         [](const auto& a, const auto& b) { return a.distance < b.distance; });
    }

    bool SegmentClosest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask,
                        Math::CollisionOutputParameter& hit) override
    {
        // A segment this short hits nothing, not even a shape around its start, and leaves no
        // entry in masks.
        if ((to - from).Length() < SegmentEpsilon)
            return false;
        std::vector<Math::CollisionOutputParameter> hits;
        Cast(from, to - from, 1.0f, mask, hits);
        if (hits.empty())
            return false;
        hit = hits.front();
        return true;
    }
    void SegmentAll(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, int32_t option,
                    std::vector<Math::CollisionOutputParameter>& hits) override
    {
        // Recorded even for a segment too short to cast; it has no effect on the hits.
        options.push_back(option);
        if ((to - from).Length() >= SegmentEpsilon)
            Cast(from, to - from, 1.0f, mask, hits);
    }
    bool RayClosest(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t mask,
                    Math::CollisionOutputParameter& hit) override
    {
        std::vector<Math::CollisionOutputParameter> hits;
        // An infinite limit makes the ray unbounded, while the rest is the same as for a segment.
        Cast(start, direction, Never, mask, hits);
        if (hits.empty())
            return false;
        hit = hits.front();
        return true;
    }
    void RayAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t mask,
                std::vector<Math::CollisionOutputParameter>& hits) override
    {
        Cast(start, direction, Never, mask, hits);
    }
    void OverlapSphere(const Math::Vector3f& centre, float radius, uint32_t mask,
                       std::vector<Math::CollisionOutputParameter>& hits) override
    {
        masks.push_back(mask);
        for (const Shape& s : shapes)
        {
            Math::Vector3f normal;
            // No motion and a limit of 0 turn the touch test into an overlap test: the answer is 0
            // when the centre lies within the radius of the shape, else Never.
            if ((s.tags & mask) != 0 && FirstTouch(s, centre, Math::Vector3f(0, 0, 0), 0.0f, radius, normal) == 0.0f)
            {
                Math::CollisionOutputParameter hit = Record(s, centre, normal, 0.0f);
                // Overlaps report the query's mask in place of the shape's own tags, unlike the
                // casts and the sweep.
                hit.tagBits = mask;
                hits.push_back(hit);
            }
        }
    }
    void SweepCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, const Math::Vector3f& motion,
                      uint32_t mask, std::vector<Math::CollisionOutputParameter>& hits) override
    {
        masks.push_back(mask);
        const size_t first = hits.size();
        for (const Shape& s : shapes)
        {
            if ((s.tags & mask) == 0)
                continue;
            // The capsule's two end spheres stand for it: its axis is short beside its radius.
            Math::Vector3f normalA;
            Math::Vector3f normalB;
            const float ta = FirstTouch(s, a, motion, 1.0f, radius, normalA);
            const float tb = FirstTouch(s, b, motion, 1.0f, radius, normalB);
            if (ta == Never && tb == Never)
                continue;
            // Never is infinity, so the comparison also picks the right end when only one of them
            // touches. A tie goes to a.
            const bool useA = ta <= tb;
            const float t = useA ? ta : tb;
            const Math::Vector3f& normal = useA ? normalA : normalB;
            // The touching sphere's centre at that moment; one radius back against the normal lies
            // the contact point. With radius 0.5, a motion of (10, 0, 0) from x = 0 and a box face
            // at x = 4, t is 0.35, the centre 3.5, the point 4 and the distance 3.5.
            const Math::Vector3f centre = (useA ? a : b) + motion * t;
            hits.push_back(Record(s, centre - normal * radius, normal, t * motion.Length()));
        }
        std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                         [](const auto& x, const auto& y) { return x.distance < y.distance; });
    }

    // --- the controller and room queries of the scene ---
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, uint32_t mask,
                        const std::vector<ObjectId>& ignored) override
    {
        std::vector<Math::CollisionOutputParameter> hits;
        // A sweep without motion reports just what the capsule's ends overlap at the start. It
        // also adds this query's mask to masks.
        SweepCapsule(a, b, radius, Math::Vector3f(0, 0, 0), mask, hits);
        // One hit outside the ignored list is enough. Scenery counts too, unless its invalid id is
        // in the list.
        for (const auto& hit : hits)
            if (std::find(ignored.begin(), ignored.end(), static_cast<ObjectId>(hit.objectId)) == ignored.end())
                return true;
        return false;
    }
    void RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t mask,
                    std::vector<Physics::RayHit>& hits) override
    {
        std::vector<Math::CollisionOutputParameter> found;
        Cast(start, direction, Never, mask, found);
        // Keeps Cast's nearest-first order but hands on only the point, room and flags.
        for (const auto& hit : found)
            hits.push_back({hit.point, hit.roomId, hit.flags});
    }

    // The option of each SegmentAll call, in call order.
    std::vector<int32_t> options;
};
}
