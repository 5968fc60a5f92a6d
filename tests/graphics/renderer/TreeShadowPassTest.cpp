// Forests in the shadow-map pass: while a partition renders they cull with the pass's culler
// (trees outside the view still cast into it) and draw nothing themselves; outside the pass they
// cull with their own.

#include "graphics/renderer/Camera.h"
#include "graphics/renderer/Culler.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeModel.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace TreeShadowPassTest
{
using namespace GraphicsStructures;

// Passes the spheres left of x = 0 and counts what it is asked.
class LeftHalfCuller final : public Renderer::ICuller
{
public:
    LeftHalfCuller() : ICuller(kShadowCaster) {}
    void Begin(Renderer::ICameraInternal&) override { ++begins; }
    bool TestNode(Graphics::IRenderableNode&) override { return true; }
    bool TestSphere(const Math::Vector3f& centre, float) override
    {
        ++tests;
        return centre.x <= 0.0f;
    }
    int begins = 0;
    int tests = 0;
};

class TreeShadowPass : public FrameBufferTest::EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        Renderer::SetShadowQuality(2);
        camera.SetPerspective(1.0f, 1.0f, 0.5f, 100.0f);
        camera.SetTransform({0.0f, 0.0f, 0.0f}, Math::Quaternion::Identity());
        SetTreeCamera(&camera);
    }
    void TearDown() override
    {
        SpeedTreeForest::SetShadowPassCuller(nullptr);
        SetTreeCamera(nullptr);
        Renderer::StopShadowPartition();
        Renderer::ShutdownShadowMaps();
        Renderer::EnableShadows(false);
        EffectDevice::TearDown();
    }
    Renderer::PerspectiveCamera camera{YDBase::YDString(u"view"), false, 1};
};

TEST_F(TreeShadowPass, APartitionCullsTreesWithThePassesCullerAndDrawsNone)
{
    // Culling needs no geometry: a model that was never loaded has a point for a box.
    SpeedTreeModel model(nullptr, 0);
    std::unique_ptr<SpeedTreeInstance> left = model.CreateInstance();
    std::unique_ptr<SpeedTreeInstance> right = model.CreateInstance();
    left->SetPosition(Math::Vector4f(-20.0f, 0.0f, 10.0f, 1.0f));
    right->SetPosition(Math::Vector4f(20.0f, 0.0f, 10.0f, 1.0f));
    SpeedTreeForest forest(YDBase::YDString(u"chunk"), SpeedTreeForest::kWithCollision);
    forest.AddInstance(left.get());
    forest.AddInstance(right.get());
    LeftHalfCuller shadow;
    SpeedTreeForest::SetShadowPassCuller(&shadow);
    forest.UpdateLevelOfDetail();

    // Outside the pass: the forest's own culler, and both trees are behind the camera.
    forest.Cull();
    EXPECT_EQ(shadow.begins, 0);
    EXPECT_FALSE(left->IsVisible());
    EXPECT_FALSE(right->IsVisible());

    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    Renderer::UpdateShadowMaps(nullptr, &camera);
    Renderer::StartShadowPartition(0);
    ASSERT_TRUE(Renderer::IsShadowPass());
    forest.Cull();
    EXPECT_EQ(shadow.begins, 1);
    EXPECT_EQ(shadow.tests, 3) << "the forest's sphere, then each tree";
    EXPECT_TRUE(left->IsVisible());
    EXPECT_FALSE(right->IsVisible());
    // The pass renders the casters; the forest itself draws nothing then.
    Renderer::RenderContext context;
    const int tests = shadow.tests;
    forest.Render(context);
    EXPECT_EQ(shadow.tests, tests + 3);
    Renderer::StopShadowPartition();

    // Without a culler of its own the pass takes a shadow-caster culler.
    SpeedTreeForest::SetShadowPassCuller(nullptr);
    ASSERT_NE(SpeedTreeForest::ShadowPassCuller(), nullptr);
    EXPECT_EQ(SpeedTreeForest::ShadowPassCuller()->GetKind(), Renderer::ICuller::kShadowCaster);
}
}
