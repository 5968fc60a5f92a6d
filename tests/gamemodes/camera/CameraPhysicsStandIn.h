#pragma once
// A physics stand-in for the camera tests: the world queries of the camera against spheres and
// axis-aligned boxes that each test places.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "client/GameLayerServices.h"
#include "tests/support/PhysicsStandIn.h"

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
// grown by the sphere's radius, as the world's physics stand-in tests it.
using Shape = ::PhysicsStandIn::Shape;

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
        Shape shape;
        shape.box = false;
        shape.centre = centre;
        shape.radius = radius;
        shape.object = object;
        shapes.push_back(shape);
    }
    void AddBox(const Vector3f& low, const Vector3f& high)
    {
        Shape shape;
        shape.low = low;
        shape.high = high;
        shapes.push_back(shape);
    }

    // The first t in [0, 1] at which the point from + t (to - from) lies within `grow` of the shape.
    static float FirstTouch(const Shape& s, const Vector3f& from, const Vector3f& to, float grow)
    {
        Vector3f normal;
        return ::PhysicsStandIn::Scene::FirstTouch(s, from, to - from, 1.0f, grow, normal);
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
