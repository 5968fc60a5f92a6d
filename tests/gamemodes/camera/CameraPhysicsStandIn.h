#pragma once
// A physics stand-in for the camera tests: the world queries of the camera against spheres and
// axis-aligned boxes that each test places.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "client/GameLayerServices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace CameraTestSupport
{
using Math::Vector3f;

// Shapes the queries see: spheres and axis-aligned boxes, each with the object id behind it (-1
// for scenery). A sweep is the sphere's centre moving along the segment, tested against every shape
// grown by the sphere's radius (boxes grown as boxes: close enough away from their corners).
struct Shape
{
    bool box = false;
    Vector3f centre{0, 0, 0};
    float radius = 0.0f;
    Vector3f low{0, 0, 0};
    Vector3f high{0, 0, 0};
    ObjectId object = InvalidObjectId;
};

struct PhysicsStandIn final : Client::IWorldQuery
{
    std::vector<Shape> shapes;
    std::vector<uint32_t> masks;
    // Makes every sweep that does not start at this point meet something (the release's sweep
    // starts at the camera, the collision test's at the orbit target).
    bool refuseSweepsNotFrom = false;
    Vector3f sweepOrigin{0, 0, 0};

    void AddSphere(const Vector3f& centre, float radius, ObjectId object = InvalidObjectId)
    {
        shapes.push_back({false, centre, radius, {}, {}, object});
    }
    void AddBox(const Vector3f& low, const Vector3f& high)
    {
        shapes.push_back({true, {}, 0.0f, low, high, InvalidObjectId});
    }

    // The first t in [0, 1] at which the point from + t (to - from) lies within `grow` of the shape.
    static float FirstTouch(const Shape& s, const Vector3f& from, const Vector3f& to, float grow)
    {
        const Vector3f d = to - from;
        constexpr float Never = std::numeric_limits<float>::infinity();
        if (!s.box)
        {
            const float r = s.radius + grow;
            const Vector3f m = from - s.centre;
            const float c = Math::Dot(m, m) - r * r;
            if (c <= 0.0f)
                return 0.0f;
            const float a = Math::Dot(d, d);
            const float b = Math::Dot(m, d);
            const float disc = b * b - a * c;
            if (a == 0.0f || disc < 0.0f)
                return Never;
            const float t = (-b - std::sqrt(disc)) / a;
            return t >= 0.0f && t <= 1.0f ? t : Never;
        }
        float enter = 0.0f;
        float leave = 1.0f;
        const float f[3] = {from.x, from.y, from.z};
        const float dd[3] = {d.x, d.y, d.z};
        const float lo[3] = {s.low.x - grow, s.low.y - grow, s.low.z - grow};
        const float hi[3] = {s.high.x + grow, s.high.y + grow, s.high.z + grow};
        for (int i = 0; i < 3; ++i)
        {
            if (dd[i] == 0.0f)
            {
                if (f[i] < lo[i] || f[i] > hi[i])
                    return Never;
                continue;
            }
            float t0 = (lo[i] - f[i]) / dd[i];
            float t1 = (hi[i] - f[i]) / dd[i];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        return enter <= leave ? enter : Never;
    }
    static bool Overlaps(const Shape& s, const Vector3f& centre, float radius)
    {
        return FirstTouch(s, centre, centre, radius) == 0.0f;
    }

    bool SweepSphere(const Vector3f& from, const Vector3f& to, float radius, uint32_t mask, int32_t /*pick*/,
                     Client::RayHit& hit) override
    {
        masks.push_back(mask);
        if (refuseSweepsNotFrom && Vector3f::Distance(from, sweepOrigin) > 1e-4f)
        {
            hit.point = from;
            return true;
        }
        float best = std::numeric_limits<float>::infinity();
        for (const Shape& s : shapes)
            best = std::min(best, FirstTouch(s, from, to, radius));
        if (!std::isfinite(best))
            return false;
        hit.point = from + (to - from) * best;
        return true;
    }
    bool RayTest(const Vector3f& from, const Vector3f& to, uint32_t mask) override
    {
        masks.push_back(mask);
        return std::none_of(shapes.begin(), shapes.end(),
                            [&](const Shape& s) { return std::isfinite(FirstTouch(s, from, to, 0.0f)); });
    }
    bool OverlapSphere(const Vector3f& centre, float radius, uint32_t mask, Client::RayHit& hit) override
    {
        masks.push_back(mask);
        for (const Shape& s : shapes)
            if (Overlaps(s, centre, radius))
            {
                hit.object = s.object;
                return true;
            }
        return false;
    }
    void GatherInSphere(const Vector3f& centre, float radius, uint32_t mask, std::vector<ObjectId>& out) override
    {
        masks.push_back(mask);
        for (const Shape& s : shapes)
            if (Overlaps(s, centre, radius))
                out.push_back(s.object);
    }
};
}
