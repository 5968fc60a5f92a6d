#pragma once
// Cullers: which renderable nodes a camera can see, by their bounding spheres.
// Renderer::IGenericMeshFrustumCuller tests a sphere against the view volume, with a cone-like
// test per axis for a perspective camera and with the six frustum planes for an orthogonal one.
// Renderer::CShadowCasterCuller also passes a sphere outside the view when, swept along the key
// light, it would cast a shadow into the view, and gathers the box of what it passed.
//
// A culler is reused from frame to frame: Begin with the camera of the frame before the tests;
// the collected box covers what passed since then.

#include "base/math/AABB.h"
#include "base/math/Plane.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IBaseObject;
class IRenderableNode;
}

namespace Renderer
{
class ICameraInternal;

// The tree forest keeps the answer of the last culler that tested it; it implements this beside
// Graphics::IRenderableNode.
class ICulledForest
{
public:
    virtual void SetCulledVisible(bool visible) = 0;

protected:
    ~ICulledForest() = default;
};

class ICuller
{
public:
    enum Kind : uint32_t
    {
        kGenericMesh = 0,
        kShadowCaster = 1,
    };

    virtual ~ICuller() = default;

    virtual void Begin(ICameraInternal& camera) = 0;
    // Appends every node that TestNode passes, in list order.
    void CullNodes(const std::vector<Graphics::IRenderableNode*>& nodes,
                   std::vector<Graphics::IRenderableNode*>& visible);
    virtual bool TestNode(Graphics::IRenderableNode& node) = 0;
    // Appends every object that TestObject accepts, in list order.
    void CullObjects(const std::vector<Graphics::IBaseObject*>& objects, std::vector<Graphics::IBaseObject*>& visible);
    // A missing object is refused and one without a bounding sphere accepted; otherwise its sphere
    // decides.
    virtual bool TestObject(Graphics::IBaseObject* object);
    // False outside; a NaN or negative radius is outside too.
    virtual bool TestSphere(const Math::Vector3f& centre, float radius) = 0;

    uint32_t GetKind() const { return m_kind; }
    const Math::AABB& GetCollectedBox() const { return m_box; }

protected:
    explicit ICuller(uint32_t kind) : m_kind(kind) {}
    void ResetCollectedBox();
    void GrowCollectedBox(const Math::Vector3f& centre, float radius);
    void GrowCollectedBox(const Math::Vector4f (&corners)[8]);

private:
    Math::AABB m_box;
    uint32_t m_kind;
};

class IGenericMeshFrustumCuller : public ICuller
{
public:
    IGenericMeshFrustumCuller() : IGenericMeshFrustumCuller(kGenericMesh) {}

    void Begin(ICameraInternal& camera) override;
    // Meshes by their sphere moved to the node's world position (a node without bounds passes),
    // cloth by its sphere as stored (none: refused), the tree forest by its own sphere, the answer
    // also kept by the forest; any other node passes.
    bool TestNode(Graphics::IRenderableNode& node) override;
    bool TestSphere(const Math::Vector3f& centre, float radius) override;

    void SetCullerFlags(uint32_t flags) { m_cullerFlags = flags; }
    uint32_t GetCullerFlags() const { return m_cullerFlags; }
    const Math::Plane (&GetPlanes() const)[6] { return m_planes; }

protected:
    explicit IGenericMeshFrustumCuller(uint32_t kind) : ICuller(kind) {}

    // The plain view test, without a shadow caster's sweep.
    bool TestViewSphere(const Math::Vector3f& centre, float radius) const;

private:
    uint32_t m_cullerFlags = 0;
    Math::Plane m_planes[6];
    bool m_perspective = false;
    Math::Vector3f m_position;
    Math::Vector3f m_direction;
    Math::Vector3f m_right;
    Math::Vector3f m_up;
    // The horizontal and vertical half-angle tangents, and the factors by which a radius widens
    // the bound at the sides: the secants of the two half-angles.
    float m_tanHorizontal = 0.0f;
    float m_tanVertical = 0.0f;
    float m_secantHorizontal = 1.0f;
    float m_secantVertical = 1.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
};

class CShadowCasterCuller final : public IGenericMeshFrustumCuller
{
public:
    static constexpr float kCasterDistanceFactor = 20.0f;
    static constexpr float kMaximumSweep = 50.0f;

    CShadowCasterCuller() : IGenericMeshFrustumCuller(kShadowCaster) {}

    // The key light is the main light of the graphics front end's current scene; without one the
    // light falls along +X.
    void Begin(ICameraInternal& camera) override;
    void Begin(ICameraInternal& camera, const Math::Vector3f& lightDirection);
    // Meshes that cast shadows and cloth, by the sweep test; a caster that passes grows the box.
    bool TestNode(Graphics::IRenderableNode& node) override;
    // The sweep test on the object's sphere; an object that passes grows the collected box by its
    // world box rather than by the sphere's cube.
    bool TestObject(Graphics::IBaseObject* object) override;
    // The sweep test; a sphere that passes grows the collected box by its cube.
    bool TestSphere(const Math::Vector3f& centre, float radius) override;

    const Math::Vector3f& GetLightDirection() const { return m_light; }

private:
    bool SweepTest(const Math::Vector3f& centre, float radius) const;

    Math::Vector3f m_light{1.0f, 0.0f, 0.0f};
    Math::Vector3f m_cameraPosition;
    float m_maximumDistanceSquared = 0.0f;
    float m_maximumSweep = kMaximumSweep;
};

// Kind 0 the generic culler, 1 the shadow-caster culler; null for any other kind.
std::unique_ptr<ICuller> CreateCuller(uint32_t kind);
}
