// The frustum and shadow-caster cullers: spheres at the edges of a perspective view (including a
// wide one, whose side bound once went negative), random spheres that meet the exact view volume
// and must never be culled, the node kinds, and the shadow casters' sweep with its limits and box.

#include "base/app/services/IBaseObject.h"
#include "base/math/Sphere.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/Culler.h"
#include "graphics/scene/IRenderableNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace CullerTestLocal
{
using Renderer::CShadowCasterCuller;
using Renderer::IGenericMeshFrustumCuller;
using Renderer::OrthogonalCamera;
using Renderer::PerspectiveCamera;

constexpr float kPi = 3.14159265f;

// A camera at the origin looking down -Z.
PerspectiveCamera& ViewCamera(PerspectiveCamera& camera, float fov, float aspect, float n, float f)
{
    // The camera is handed back so that it can be set up inside a call to Begin. Its transform is
    // left alone.
    camera.SetPerspective(fov, aspect, n, f);
    return camera;
}

// A node whose kind, bounds and shadow flag are chosen by the test. The world matrix is public so
// that a test can move the node while its stored sphere stays put.
class SphereNode final : public Graphics::IRenderableNode
{
public:
    SphereNode(uint32_t type, bool hasBounds, const Math::Vector4f& centre, float radius) : m_type(type), m_hasBounds(hasBounds)
    {
        m_sphere.Set(centre, radius);
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext&) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return m_type; }
    bool CastsShadows() override { return castsShadows; }
    // Missing bounds are reported as null here and as false by the world version below.
    const Math::Sphere* GetBoundingSphere() override { return m_hasBounds ? &m_sphere : nullptr; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        // The sphere is written even when the result is false, so a caller has to go by the return
        // value.
        sphere = m_sphere;
        return m_hasBounds;
    }

    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    bool castsShadows = true;

private:
    uint32_t m_type;
    bool m_hasBounds;
    Math::Sphere m_sphere;
    YDBase::YDString m_name;
};

// Stands for a forest: it gives its bounds in world space and, through its second interface,
// receives the culler's verdict.
class ForestNode final : public Graphics::IRenderableNode, public Renderer::ICulledForest
{
public:
    explicit ForestNode(const Math::Vector4f& centre, float radius) { m_sphere.Set(centre, radius); }
    const Math::Matrix4x4f& GetWorldTransform() override { return Math::Matrix4x4f::Identity(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return Math::Matrix4x4f::Identity(); }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext&) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return kTypeTreeForest; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        sphere = m_sphere;
        return true;
    }
    void SetCulledVisible(bool on) override { visible = on ? 1 : 0; }

    // -1 means that no verdict has arrived, which keeps a missing call distinct from an answer of
    // hidden, 0.
    int visible = -1;

private:
    Math::Sphere m_sphere;
    YDBase::YDString m_name;
};

TEST(FrustumCuller, SpheresAtTheEdgesOfAPerspectiveView)
{
    PerspectiveCamera camera(u"View", false, 1);
    struct Case
    {
        const char* what;
        float fov, aspect;
        Math::Vector3f centre;
        float radius;
        bool inside;
    };
    // At 90 degrees the top plane slopes at 45, so a centre 1.5 above the edge is 1.5 / 1.414 =
    // 1.06 from it and a radius of 1 misses; 1.3 gives 0.92 and touches. In the wide view the side
    // is at x = 23.33 for depth 10, and its plane scales sideways distance by cos 66.8 = 0.394: x
    // = 25 is 0.66 away and kept, while 2.8 beyond the edge is 1.10 away and culled.
    const Case cases[] = {
        {"straddles near", kPi / 2, 1.0f, {0, 0, -0.5f}, 1.0f, true},
        {"straddles far", kPi / 2, 1.0f, {0, 0, -100.5f}, 1.0f, true},
        {"beyond far", kPi / 2, 1.0f, {0, 0, -102.0f}, 1.0f, false},
        {"behind", kPi / 2, 1.0f, {0, 0, 3.0f}, 1.0f, false},
        {"just over the top", kPi / 2, 1.0f, {0, 10.0f + 1.5f, -10.0f}, 1.0f, false},
        {"touching the top", kPi / 2, 1.0f, {0, 10.0f + 1.3f, -10.0f}, 1.0f, true},
        // 90 degrees at 21:9 puts the horizontal half-angle at 66.8 degrees, while h a is 105.
        {"wide view, at the side", kPi / 2, 21.0f / 9.0f, {23.0f + 2.0f, 0, -10.0f}, 1.0f, true},
        {"wide view, beyond the side", kPi / 2, 21.0f / 9.0f, {23.33f + 2.8f, 0, -10.0f}, 1.0f, false},
        {"negative radius", kPi / 2, 1.0f, {0, 0, -10.0f}, -1.0f, false},
        {"NaN radius", kPi / 2, 1.0f, {0, 0, -10.0f}, std::nanf(""), false},
    };
    for (const Case& c : cases)
    {
        // Near is 1 and far 100 for all cases, so the sphere at depth 100.5 still reaches back to
        // 99.5, while the one at 102 stops at 101.
        ViewCamera(camera, c.fov, c.aspect, 1.0f, 100.0f);
        IGenericMeshFrustumCuller culler;
        culler.Begin(camera);
        EXPECT_EQ(culler.TestSphere(c.centre, c.radius), c.inside) << c.what;
    }
}

// A sphere meets the exact view volume when a point of it lies inside (depth 0 to 1, |x|, |y| at
// most 1 after the divide); no such sphere may be culled.
TEST(FrustumCuller, NoSphereThatMeetsTheViewIsCulled)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    std::uniform_real_distribution<float> radii(0.05f, 8.0f);
    struct View
    {
        float fov, aspect;
    };
    for (const View& view : {View{kPi / 2, 21.0f / 9.0f}, View{0.6f, 1.0f}, View{2.4f, 3.0f}, View{1.2f, 0.5f}})
    {
        PerspectiveCamera camera(u"View", false, 1);
        ViewCamera(camera, view.fov, view.aspect, 1.0f, 60.0f);
        // The fixed w of 1 keeps the quaternion's length from being zero, so it can be normalised
        // whatever the other draws are.
        Math::Quaternion q(spread(random), spread(random), spread(random), 1.0f);
        camera.SetTransform({spread(random) * 20, spread(random) * 20, spread(random) * 20}, q.Normalize());
        IGenericMeshFrustumCuller culler;
        culler.Begin(camera);
        // The view is the right-hand factor because points are column vectors: it has to act
        // before the projection.
        const Math::Matrix4x4f viewProjection =
            Math::Matrix4x4f::Multiply(camera.GetProjectionMatrix(), camera.GetViewMatrix());
        const auto insideView = [&](const Math::Vector3f& p) {
            const Math::Vector4f c = Math::Matrix4x4f::Transform(viewProjection, Math::Vector4f(p, 1.0f));
            // Comparing against w avoids the divide, and requiring w > 0 rejects points behind the
            // camera.
            return c.w > 0 && std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && c.z >= 0 && c.z <= c.w;
        };
        int met = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const float radius = radii(random);
            // Centres reach 70 units along each axis, beyond the far distance of 60, so many
            // spheres lie across or outside the bounds.
            const Math::Vector3f centre =
                camera.GetPosition() + Math::Vector3f(spread(random), spread(random), spread(random)) * 70.0f;
            bool meets = false;
            // Looks for one visible point of the sphere in at most 200 tries; a draw that falls
            // outside the ball uses up a try as well.
            for (int k = 0; k < 200 && !meets; ++k)
            {
                Math::Vector3f offset(spread(random), spread(random), spread(random));
                // Draws fill a cube, and dropping those longer than 1 leaves points spread evenly
                // through the unit ball.
                if (offset.LengthSquared() > 1.0f)
                    continue;
                meets = insideView(centre + offset * radius);
            }
            // Finding no visible point does not prove that the sphere misses the view, so such
            // spheres are left out. The test therefore says nothing about spheres that are kept
            // needlessly.
            if (!meets)
                continue;
            ++met;
            ASSERT_TRUE(culler.TestSphere(centre, radius)) << "sphere " << i << " radius " << radius;
        }
        // Makes sure that enough spheres were really put to the culler in each view.
        EXPECT_GT(met, 30);
    }
}

TEST(FrustumCuller, AnOrthogonalCameraTestsThePlanes)
{
    OrthogonalCamera camera(u"Box", 0);
    // This camera looks along +Z. A unit sphere at x = 10.5 overlaps the side at 10, while at 11.5
    // it ends at 10.5 and is out.
    camera.SetVolume(-10.0f, 10.0f, -5.0f, 5.0f, 1.0f, 50.0f);
    IGenericMeshFrustumCuller culler;
    culler.Begin(camera);
    EXPECT_TRUE(culler.TestSphere({0, 0, 20}, 1.0f));
    EXPECT_TRUE(culler.TestSphere({10.5f, 0, 20}, 1.0f));
    EXPECT_FALSE(culler.TestSphere({11.5f, 0, 20}, 1.0f));
    EXPECT_FALSE(culler.TestSphere({0, 0, -20}, 1.0f));
    EXPECT_FALSE(culler.TestSphere({0, 0, 20}, -1.0f));
}

TEST(FrustumCuller, NodesAreTestedByTheirKind)
{
    PerspectiveCamera camera(u"View", false, 1);
    ViewCamera(camera, kPi / 2, 1.0f, 1.0f, 100.0f);
    IGenericMeshFrustumCuller culler;
    culler.Begin(camera);

    // A mesh's sphere moves with its world matrix; without bounds it always passes.
    SphereNode mesh(Graphics::IRenderableNode::kTypeMesh, true, {0, 0, 5, 1}, 1.0f);
    // The sphere starts at z = 5, behind the camera. The translation by -25 below brings it to z =
    // -20, in view, with the stored sphere unchanged.
    EXPECT_FALSE(culler.TestNode(mesh));
    mesh.world = Math::Matrix4x4f::FromTranslation({0, 0, -25});
    EXPECT_TRUE(culler.TestNode(mesh));
    // The stored sphere is far behind the camera, so passing shows that it is not consulted when
    // the node reports no bounds.
    SphereNode unbounded(Graphics::IRenderableNode::kTypeMesh, false, {0, 0, 500, 1}, 1.0f);
    EXPECT_TRUE(culler.TestNode(unbounded));

    // Cloth by its sphere as stored; none is refused.
    SphereNode cloth(Graphics::IRenderableNode::kTypeCloth, true, {0, 0, -20, 1}, 1.0f);
    cloth.world = Math::Matrix4x4f::FromTranslation({0, 0, 500});
    // The world matrix would carry the cloth 500 units behind the camera; passing shows that it is
    // not applied to the sphere.
    EXPECT_TRUE(culler.TestNode(cloth));
    SphereNode bareCloth(Graphics::IRenderableNode::kTypeCloth, false, {0, 0, -20, 1}, 1.0f);
    EXPECT_FALSE(culler.TestNode(bareCloth));

    // The forest keeps the answer.
    ForestNode seen({0, 0, -30, 1}, 5.0f), hidden({0, 0, 30, 1}, 5.0f);
    // The verdict is both returned and stored in the node, for hidden forests as well as seen
    // ones.
    EXPECT_TRUE(culler.TestNode(seen));
    EXPECT_EQ(seen.visible, 1);
    EXPECT_FALSE(culler.TestNode(hidden));
    EXPECT_EQ(hidden.visible, 0);

    SphereNode terrain(Graphics::IRenderableNode::kTypeTerrain, true, {0, 0, 500, 1}, 1.0f);
    // Terrain passes although its sphere lies 500 units behind the camera.
    EXPECT_TRUE(culler.TestNode(terrain));

    std::vector<Graphics::IRenderableNode*> visible;
    // Null entries are skipped, and the nodes that pass keep their order in the list.
    culler.CullNodes({&mesh, &bareCloth, nullptr, &hidden, &terrain}, visible);
    EXPECT_EQ(visible, (std::vector<Graphics::IRenderableNode*>{&mesh, &terrain}));
}

// An object with a sphere (or none) and the world box of a unit cube about its centre.
class BoxObject final : public Graphics::IBaseObject
{
public:
    // The radius affects only the sphere. The corners always span one unit, which lets a test tell
    // which of the two bounds was used.
    BoxObject(const Math::Vector3f& centre, float radius, bool hasSphere = true)
        : m_centre(centre), m_radius(radius), m_hasSphere(hasSphere)
    {
    }
    bool GetBoundingSphere(float* centre, float& radius) override
    {
        // Without a sphere neither output is written.
        if (!m_hasSphere)
            return false;
        centre[0] = m_centre.x;
        centre[1] = m_centre.y;
        centre[2] = m_centre.z;
        radius = m_radius;
        return true;
    }
    void GetWorldCorners(Math::Vector4f* corners) override
    {
        // Bits 0, 1 and 2 of the index choose the side in x, y and z: corner 5 is +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            corners[i] = Math::Vector4f(m_centre.x + ((i & 1) ? 0.5f : -0.5f), m_centre.y + ((i & 2) ? 0.5f : -0.5f),
                                        m_centre.z + ((i & 4) ? 0.5f : -0.5f), 1.0f);
    }

private:
    Math::Vector3f m_centre;
    float m_radius;
    bool m_hasSphere;
};

TEST(FrustumCuller, ObjectsAreTestedByTheirSphereAndOnesWithoutPass)
{
    PerspectiveCamera camera(u"View", false, 1);
    IGenericMeshFrustumCuller culler;
    culler.Begin(ViewCamera(camera, kPi / 2, 1.0f, 1.0f, 100.0f));
    BoxObject ahead({0, 0, -20}, 1.0f), behind({0, 0, 20}, 1.0f), unbounded({0, 0, 500}, 1.0f, false);
    std::vector<Graphics::IBaseObject*> visible;
    // The object without a sphere passes from 500 units behind the camera. Null is skipped and the
    // order is kept.
    culler.CullObjects({&behind, &ahead, nullptr, &unbounded}, visible);
    EXPECT_EQ(visible, (std::vector<Graphics::IBaseObject*>{&ahead, &unbounded}));
}

TEST(CullerFactory, MakesTheTwoKindsOnly)
{
    EXPECT_EQ(Renderer::CreateCuller(0)->GetKind(), 0u);
    EXPECT_NE(dynamic_cast<CShadowCasterCuller*>(Renderer::CreateCuller(1).get()), nullptr);
    // An unknown kind gives null, so callers have to check the result before using it.
    EXPECT_EQ(Renderer::CreateCuller(2), nullptr);
}

// Gives each test a fresh culler that has already begun, so the collected box starts empty.
class ShadowCasters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Far 100, looking down -Z from the origin; the light falls straight down -Y.
        ViewCamera(camera, kPi / 2, 1.0f, 1.0f, 100.0f);
        // The light vector has length 3 on purpose: sweep lengths are measured in world units, so
        // the culler has to normalise it first.
        culler.Begin(camera, {0.0f, -3.0f, 0.0f});
    }
    PerspectiveCamera camera{u"View", false, 1};
    CShadowCasterCuller culler;
};

TEST_F(ShadowCasters, ACasterAboveTheViewIsSweptIntoItAndGrowsTheBox)
{
    EXPECT_NEAR(culler.GetLightDirection().y, -1.0f, 1e-6f);
    // At 20 units deep the view reaches 20 up; a sphere 40 up has to move about 19 units down.
    EXPECT_TRUE(culler.TestSphere({0, 40.0f, -20.0f}, 1.0f));
    const Math::AABB& box = culler.GetCollectedBox();
    // The box grows by the sphere where it stands, 40 - 1 to 40 + 1, and not by the swept path
    // down into the view.
    EXPECT_EQ(box.GetMin().y, 39.0f);
    EXPECT_EQ(box.GetMax().y, 41.0f);
    EXPECT_EQ(box.GetMin().z, -21.0f);
    EXPECT_EQ(box.GetMax().x, 1.0f);
}

TEST_F(ShadowCasters, AnObjectThatCastsIntoTheViewGrowsTheBoxByItsWorldBox)
{
    BoxObject caster({0, 40.0f, -20.0f}, 1.0f), far({0, 90.0f, -20.0f}, 1.0f);
    // The refused object and the null come first, so the box checked below would show it if either
    // had added to it.
    EXPECT_FALSE(culler.TestObject(&far));
    EXPECT_FALSE(culler.TestObject(nullptr));
    EXPECT_TRUE(culler.TestObject(&caster));
    const Math::AABB& box = culler.GetCollectedBox();
    // The unit box about y = 40 gives 39.5 to 40.5; the radius of 1 would have given 39 to 41.
    EXPECT_EQ(box.GetMin().y, 39.5f) << "the object's box, not the sphere's cube";
    EXPECT_EQ(box.GetMax().y, 40.5f);
    EXPECT_EQ(box.GetMax().x, 0.5f);
}

TEST_F(ShadowCasters, ASweepLongerThanFiftyUnitsOrALightAwayFromTheViewIsRefused)
{
    // From y = 90 the sphere would have to travel 90 - 21.4 = 68.6 units, over the limit of 50.
    // The second sphere starts below the view, and the light only carries it farther down.
    EXPECT_FALSE(culler.TestSphere({0, 90.0f, -20.0f}, 1.0f));
    EXPECT_FALSE(culler.TestSphere({0, -40.0f, -20.0f}, 1.0f));
    // A refusal leaves the box empty.
    EXPECT_GT(culler.GetCollectedBox().GetMin().x, culler.GetCollectedBox().GetMax().x);
}

TEST_F(ShadowCasters, NothingFartherThanTwentyTimesTheFarDistancePasses)
{
    // Both spheres reach into the view; only the first is within 20 x 100 of the camera.
    IGenericMeshFrustumCuller view;
    view.Begin(camera);
    // The plain frustum culler accepts the sphere at 2010, so its refusal below comes from the
    // distance limit alone. The limit of 2000 applies to the centre: a radius of 5000 does not
    // help.
    EXPECT_TRUE(view.TestSphere({0, 0, -2010.0f}, 5000.0f));
    EXPECT_TRUE(culler.TestSphere({0, 0, -1990.0f}, 5000.0f));
    EXPECT_FALSE(culler.TestSphere({0, 0, -2010.0f}, 5000.0f));
}

TEST_F(ShadowCasters, OnlyMeshesThatCastShadowsAreSwept)
{
    SphereNode caster(Graphics::IRenderableNode::kTypeMesh, true, {0, 40.0f, -20.0f, 1}, 1.0f);
    EXPECT_TRUE(culler.TestNode(caster));
    // Nothing but the flag changes, so the same sphere that was just swept into the view is now
    // refused.
    caster.castsShadows = false;
    EXPECT_FALSE(culler.TestNode(caster));
    SphereNode unbounded(Graphics::IRenderableNode::kTypeMesh, false, {0, 0, 0, 1}, 1.0f);
    // A mesh without bounds cannot be swept and is kept, as in the plain culler; cloth without a
    // sphere is refused even though it casts shadows.
    EXPECT_TRUE(culler.TestNode(unbounded));
    SphereNode bareCloth(Graphics::IRenderableNode::kTypeCloth, false, {0, 0, -20, 1}, 1.0f);
    EXPECT_FALSE(culler.TestNode(bareCloth));
}
}
