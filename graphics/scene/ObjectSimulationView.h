#pragma once
// What physics and picking reach of a renderable object besides its Physics::ISimulatable view: the
// trigger volume that the game layer picks with a segment (an area with no visible mesh can still
// be clicked), and the node functors that find the nodes carrying simulation actors.
//
// Update thread only.

#include "base/math/AABB.h"
#include "base/math/Vector4f.h"

#include <cstdint>
#include <vector>

namespace GraphicsStructures
{
class ObjectNode;

// Points and triangles of a trigger volume in object space; only x, y and z are used.
class TriggerSubObject
{
public:
    virtual ~TriggerSubObject() = default;
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount);

    // Three corners per triangle, in triangle order.
    std::vector<Math::Vector4f> corners;
    std::vector<Math::Vector4f> points;
    // The box of the points (empty without points, so that nothing is picked).
    Math::AABB bounds;
};

// A test on a node, for node walks.
class IObjectNodeFunctor
{
public:
    virtual ~IObjectNodeFunctor() = default;
    virtual bool operator()(ObjectNode& node) = 0;
};

// True for nodes that carry a simulation actor.
class PhysicsNodeFunctor final : public IObjectNodeFunctor
{
public:
    bool operator()(ObjectNode& node) override;
};
}
