/*
 * Sorts nodes and objects into those a camera needs and those it can skip, by testing bounding
 * spheres. Begin copies what the tests need from the camera and empties the collected box, so it
 * has to run before the tests and again when the camera changes. The list functions then put one
 * entry at a time to the virtual tests. The shadow culler builds on the plain view test: it tries
 * the sphere where it stands, then at places further along the light.
 */
#include "graphics/renderer/Culler.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/math/Sphere.h"
#include "graphics/renderer/Camera.h"
#include "base/app/services/IBaseObject.h"
#include "graphics/scene/IRenderableNode.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace Renderer
{
namespace
{
// The node's sphere with its centre moved by the node's world matrix; false without bounds.
bool MovedNodeSphere(Graphics::IRenderableNode& node, Math::Vector3f& centre, float& radius)
{
    const Math::Sphere* bounds = node.GetBoundingSphere();
    if (!bounds)
        return false;
    // Transform changes the sphere it is called on, so it gets a copy and the node's own bounds
    // stay as they were.
    Math::Sphere sphere = *bounds;
    sphere.Transform(node.GetWorldTransform());
    centre = sphere.GetCentre().XYZ();
    radius = sphere.GetRadius();
    return true;
}

// The node's sphere as it stores it; false without bounds.
bool StoredNodeSphere(Graphics::IRenderableNode& node, Math::Vector3f& centre, float& radius)
{
    const Math::Sphere* bounds = node.GetBoundingSphere();
    if (!bounds)
        return false;
    centre = bounds->GetCentre().XYZ();
    radius = bounds->GetRadius();
    return true;
}
}

// ---- Base

void ICuller::CullNodes(const std::vector<Graphics::IRenderableNode*>& nodes,
                        std::vector<Graphics::IRenderableNode*>& visible)
{
    // Null entries are skipped. The output is appended to without being cleared, so several lists
    // can be gathered into one.
    for (Graphics::IRenderableNode* node : nodes)
        if (node && TestNode(*node))
            visible.push_back(node);
}

void ICuller::CullObjects(const std::vector<Graphics::IBaseObject*>& objects,
                          std::vector<Graphics::IBaseObject*>& visible)
{
    for (Graphics::IBaseObject* object : objects)
        if (TestObject(object))
            visible.push_back(object);
}

namespace
{
bool ObjectSphere(Graphics::IBaseObject& object, Math::Vector3f& centre, float& radius)
{
    float at[3] = {};
    if (!object.GetBoundingSphere(at, radius))
        return false;
    centre = Math::Vector3f(at[0], at[1], at[2]);
    return true;
}
}

bool ICuller::TestObject(Graphics::IBaseObject* object)
{
    if (!object)
        return false;
    Math::Vector3f centre;
    float radius = 0.0f;
    // Without a sphere the left side decides alone, so TestSphere never sees the placeholder
    // radius.
    return !ObjectSphere(*object, centre, radius) || TestSphere(centre, radius);
}

void ICuller::GrowCollectedBox(const Math::Vector4f (&corners)[8])
{
    // Starting from the first corner rather than from zero keeps the origin out of the box:
    // corners between 5 and 8 on x give 5 to 8, not 0 to 8.
    Math::Vector3f low(corners[0].x, corners[0].y, corners[0].z);
    Math::Vector3f high = low;
    for (const Math::Vector4f& corner : corners)
    {
        low = Math::Vector3f(std::min(low.x, corner.x), std::min(low.y, corner.y), std::min(low.z, corner.z));
        high = Math::Vector3f(std::max(high.x, corner.x), std::max(high.y, corner.y), std::max(high.z, corner.z));
    }
    m_box.Extend(low, high);
}

void ICuller::ResetCollectedBox()
{
    m_box = Math::AABB(std::span<const Math::Vector4f>());
}

void ICuller::GrowCollectedBox(const Math::Vector3f& centre, float radius)
{
    const Math::Vector3f extent(radius, radius, radius);
    m_box.Extend(centre - extent, centre + extent);
}

std::unique_ptr<ICuller> CreateCuller(uint32_t kind)
{
    switch (kind)
    {
    case ICuller::kGenericMesh:
        return std::make_unique<IGenericMeshFrustumCuller>();
    case ICuller::kShadowCaster:
        return std::make_unique<CShadowCasterCuller>();
    default:
        return nullptr;
    }
}

// ---- Frustum

void IGenericMeshFrustumCuller::Begin(ICameraInternal& camera)
{
    m_perspective = camera.IsPerspective();
    if (PerspectiveCamera* perspective = camera.AsPerspectiveCamera())
    {
        m_position = camera.GetPosition();
        m_direction = camera.GetDirection();
        m_right = camera.GetRight();
        // The sign of this axis does not matter, because TestViewSphere takes the absolute
        // distance along it.
        m_up = Math::Vector3f::Cross(m_right, m_direction);
        // The aspect the projection uses, so that the test and the picture agree.
        const float aspect = perspective->GetEffectiveAspect();
        // For a field of view of 90 degrees and an aspect of 2 the tangents are 1 vertically and 2
        // horizontally, and the secants about 1.414 and 2.236.
        const float tanHalf = std::tan(camera.GetFieldOfView() * 0.5f);
        m_tanVertical = tanHalf;
        m_tanHorizontal = aspect * tanHalf;
        // A sphere touches a side plane of half-angle t when its centre is r / cos(t) off the
        // plane's line through the view axis. The horizontal half-angle is atan(a tan h), not
        // a h: its secant is the root below, which stays finite however wide the view.
        m_secantVertical = std::sqrt(1.0f + m_tanVertical * m_tanVertical);
        m_secantHorizontal = std::sqrt(1.0f + m_tanHorizontal * m_tanHorizontal);
        m_near = camera.GetNear();
        m_far = camera.GetFar();
    }
    // Fetched for a perspective camera too: its view test does not use the planes, but the shadow
    // culler's sweep does.
    camera.GetFrustumPlanes(m_planes);
    ResetCollectedBox();
}

bool IGenericMeshFrustumCuller::TestViewSphere(const Math::Vector3f& centre, float radius) const
{
    // Written as a negation because a comparison with NaN is false, so a NaN radius is refused
    // along with a negative one.
    if (!(radius >= 0.0f))
        return false;
    if (m_perspective)
    {
        const Math::Vector3f d = centre - m_position;
        const float z = Math::Dot(d, m_direction);
        // With near 1, far 100 and radius 2, centres at depths from -1 to 102 go on to the side
        // tests.
        if (z > m_far + radius || z < m_near - radius)
            return false;
        // At depth 10, with a tangent of 1 and radius 2, the centre may lie up to 10 + 2 * 1.414,
        // about 12.83, to either side.
        if (std::fabs(Math::Dot(d, m_right)) > z * m_tanHorizontal + radius * m_secantHorizontal)
            return false;
        if (std::fabs(Math::Dot(d, m_up)) > z * m_tanVertical + radius * m_secantVertical)
            return false;
        return true;
    }
    // The inner side of a plane has positive distances. With radius 2 a centre at -1.5 passes,
    // while one at -2, just touching from outside, is refused.
    for (const Math::Plane& plane : m_planes)
        if (plane.SignedDistance(centre) <= -radius)
            return false;
    return true;
}

bool IGenericMeshFrustumCuller::TestSphere(const Math::Vector3f& centre, float radius)
{
    return TestViewSphere(centre, radius);
}

bool IGenericMeshFrustumCuller::TestNode(Graphics::IRenderableNode& node)
{
    Math::Vector3f centre;
    float radius = 0.0f;
    switch (node.GetNodeType())
    {
    case Graphics::IRenderableNode::kTypeMesh:
        return !MovedNodeSphere(node, centre, radius) || TestSphere(centre, radius);
    case Graphics::IRenderableNode::kTypeCloth:
        return StoredNodeSphere(node, centre, radius) && TestSphere(centre, radius);
    case Graphics::IRenderableNode::kTypeTreeForest:
    {
        Math::Sphere sphere;
        const bool visible = !node.GetWorldBoundingSphere(sphere) ||
                             TestSphere(sphere.GetCentre().XYZ(), sphere.GetRadius());
        // The forest is told of a refusal as well, so that an earlier visible answer does not
        // linger.
        if (auto* forest = dynamic_cast<ICulledForest*>(&node))
            forest->SetCulledVisible(visible);
        return visible;
    }
    default:
        return true;
    }
}

// ---- Shadow casters

void CShadowCasterCuller::Begin(ICameraInternal& camera)
{
    Math::Vector3f light;
    Graphics::MainLight main;
    if (Graphics::ISceneInstance* scene = Ydrin::GetGraphics().GetCurrentScene(); scene && scene->GetMainLight(main))
        light = main.direction;
    Begin(camera, light);
}

void CShadowCasterCuller::Begin(ICameraInternal& camera, const Math::Vector3f& lightDirection)
{
    // The qualified call is needed: a plain Begin(camera) would come back here through the
    // override and never end.
    IGenericMeshFrustumCuller::Begin(camera);
    // At unit length, the sweep parameter in SweepTest is a distance in world units.
    m_light = Math::Vector3f::Normalize(lightDirection);
    // A far distance of 100 lets casters count up to 2000 from the camera; the square spares
    // SweepTest a root.
    const float maximumDistance = camera.GetFar() * kCasterDistanceFactor;
    m_maximumDistanceSquared = maximumDistance * maximumDistance;
    m_maximumSweep = kMaximumSweep;
    m_cameraPosition = camera.GetPosition();
}

bool CShadowCasterCuller::SweepTest(const Math::Vector3f& centre, float radius) const
{
    if (!(radius >= 0.0f))
        return false;
    // This limit applies to the centre alone and comes first, so it also refuses a distant sphere
    // that the view test would pass.
    if ((centre - m_cameraPosition).LengthSquared() > m_maximumDistanceSquared)
        return false;
    if (TestViewSphere(centre, radius))
        return true;
    // Where, along the light, the sphere would straddle each plane: from the far end of that
    // stretch back, the first place within the sweep is where its shadow would enter the view.
    for (const Math::Plane& plane : GetPlanes())
    {
        // After moving t along the light the sphere's distance from the plane is s + k * t. It
        // straddles the plane while that lies between -radius and radius, and solving for both
        // limits gives the two ends.
        const float s = plane.SignedDistance(centre);
        const float k = Math::Dot(plane.GetNormal(), m_light);
        float nearEnd = 0.0f, farEnd = 0.0f;
        if (k == 0.0f)
        {
            // The light runs parallel to this plane, so a sphere wholly outside it stays outside
            // however far it moves.
            if (s < -radius)
                continue;
            // This puts the far end out of reach, so the near end, 0, is chosen below and the
            // sphere is tried where it stands, with the widened radius.
            farEnd = 1e32f;
        }
        else
        {
            const float a = (-radius - s) / k, b = (radius - s) / k;
            nearEnd = std::fmin(a, b);
            farEnd = std::fmax(a, b);
        }
        float t = 0.0f;
        // With s = -10 and radius 2, k = 0.5 gives ends 16 and 24, so t is 24 and the sphere is
        // just inside the plane. With k = 0.2 they are 40 and 60; 60 exceeds the sweep of 50, so t
        // is 40.
        if (farEnd >= 0.0f && farEnd < m_maximumSweep)
            t = farEnd;
        else if (nearEnd >= 0.0f && nearEnd < m_maximumSweep)
            t = nearEnd;
        else
            continue;
        // At the near end the sphere only touches the plane from outside, which the exact radius
        // could fail; the extra tenth lets it count.
        if (TestViewSphere(centre + m_light * t, radius * 1.1f))
            return true;
    }
    return false;
}

bool CShadowCasterCuller::TestSphere(const Math::Vector3f& centre, float radius)
{
    if (!SweepTest(centre, radius))
        return false;
    // The box grows around the caster itself, not around the place along the light where it met
    // the view.
    GrowCollectedBox(centre, radius);
    return true;
}

bool CShadowCasterCuller::TestObject(Graphics::IBaseObject* object)
{
    if (!object)
        return false;
    Math::Vector3f centre;
    float radius = 0.0f;
    // Accepted without growing the box, since there was nothing to test.
    if (!ObjectSphere(*object, centre, radius))
        return true;
    // SweepTest is called directly because TestSphere would also grow the box by the sphere's
    // cube.
    if (!SweepTest(centre, radius))
        return false;
    Math::Vector4f corners[8];
    object->GetWorldCorners(corners);
    GrowCollectedBox(corners);
    return true;
}

bool CShadowCasterCuller::TestNode(Graphics::IRenderableNode& node)
{
    Math::Vector3f centre;
    float radius = 0.0f;
    switch (node.GetNodeType())
    {
    case Graphics::IRenderableNode::kTypeMesh:
        if (!node.CastsShadows())
            return false;
        if (!MovedNodeSphere(node, centre, radius))
            return true;
        return TestSphere(centre, radius);
    case Graphics::IRenderableNode::kTypeCloth:
        return StoredNodeSphere(node, centre, radius) && TestSphere(centre, radius);
    // The tree forest lands here too: it passes untested, and the answer it keeps is not updated.
    default:
        return true;
    }
}
}
