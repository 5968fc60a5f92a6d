// The partition commander: what a caster found from the light does to its node and to the map.

#include "base/app/services/IBaseObject.h"
#include "base/math/Sphere.h"
#include "graphics/renderer/ShadowMapCasters.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/ObjectViews.h"
#include "tests/graphics/renderer/OcclusionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class CasterNode final : public Graphics::IRenderableNode
{
public:
    explicit CasterNode(Graphics::IBaseObject* owner) : m_owner(owner) {}
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext&) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return 0; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    bool CastsShadows() override { return casts; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        if (radius <= 0.0f)
            return false;
        sphere.Set(Math::Vector4f(centre, 1.0f), radius);
        return true;
    }

    Math::Vector3f centre;
    float radius = 1.0f;
    bool casts = true;

private:
    Math::Matrix4x4f m_world = Math::Matrix4x4f::Identity();
    YDBase::YDString m_name;
    // Borrowed, not owned: the tests declare the objects before their nodes, so an owner outlives
    // the nodes pointing to it.
    Graphics::IBaseObject* m_owner;
};

using OcclusionTest::TestObject;

Renderer::ShadowMap WideSlice()
{
    Renderer::ShadowMap map;
    // In z the first corner holds the larger number, 50 against -50, the reverse of x and y.
    map.sliceBox = {{-50.0f, -50.0f, 50.0f}, {50.0f, 50.0f, -50.0f}};
    map.casterDepthExtension = 300.0f;
    // An empty box turned inside out, with z reversed to match the slice: the first sphere added
    // replaces both ends on every axis.
    map.casterBox = {{1e33f, 1e33f, -1e33f}, {-1e33f, -1e33f, 1e33f}};
    return map;
}

TEST(ShadowCasterCollection, CastersTakeTheMapBitWithTheFrameAndUnseenOnesBecomeCasterOnly)
{
    TestObject seenOwner, unseenOwner;
    // The flag on the owner, not on the node, decides whether a caster counts as seen.
    seenOwner.SetFlags(Renderer::kObjectSeenFlag);
    CasterNode seen(&seenOwner), unseen(&unseenOwner), hidden(&seenOwner), flat(&seenOwner), noSphere(&seenOwner);
    unseen.centre = {10.0f, 0.0f, 0.0f};
    hidden.SetRenderFlags(hidden.GetRenderFlags() | Graphics::IRenderableNode::kFlagHidden);
    flat.casts = false;
    noSphere.radius = 0.0f;
    // Set beforehand so that the test can show it being cleared for a node whose owner is seen.
    seen.SetRenderFlags(seen.GetRenderFlags() | Renderer::kInvisibleCasterFlag);
    // Each node starts with bit 0x2 from frame 6, so a mask kept from before can be told from one
    // written in frame 7.
    for (CasterNode* node : {&seen, &unseen, &hidden, &flat, &noSphere})
        node->SetShadowMask(0x2, 6);

    Renderer::ShadowMap nearMap = WideSlice(), farMap = WideSlice();
    Renderer::IPartitionUmbraCommander commander;
    commander.SetMap(&nearMap, 0x1, 7);
    for (CasterNode* node : {&seen, &unseen, &hidden, &flat, &noSphere})
        commander.HandleNode(*node);
    // A stale mask from an earlier frame is replaced, not added to.
    EXPECT_EQ(seen.GetShadowMask(), 0x1u);
    EXPECT_EQ(seen.GetShadowMaskFrame(), 7u);
    EXPECT_EQ(seen.GetRenderFlags() & Renderer::kInvisibleCasterFlag, 0u);
    EXPECT_EQ(unseen.GetRenderFlags() & Renderer::kInvisibleCasterFlag, Renderer::kInvisibleCasterFlag);
    EXPECT_EQ(unseen.GetCachedProgramVersion(), -1);
    // Nodes that cast nothing are still stamped with frame 7 and an empty mask, so their old 0x2
    // does not linger.
    for (CasterNode* node : {&hidden, &flat, &noSphere})
    {
        EXPECT_EQ(node->GetShadowMask(), 0u);
        EXPECT_EQ(node->GetShadowMaskFrame(), 7u);
    }
    // Only the unseen caster is listed, while the count takes in the seen one too, giving 2.
    EXPECT_EQ(nearMap.casters, (std::vector<Graphics::IRenderableNode*>{&unseen}));
    EXPECT_EQ(nearMap.casterCount, 2u);
    // Boxes grow in light space.
    const Math::Matrix4x4f& view = Renderer::GetShadowLightView();
    EXPECT_FLOAT_EQ(nearMap.casterBox.max.x,
                    std::max(Math::Matrix4x4f::Transform(view, {10.0f, 0.0f, 0.0f, 1.0f}).x,
                             Math::Matrix4x4f::Transform(view, {0.0f, 0.0f, 0.0f, 1.0f}).x) +
                        1.0f);

    // The far map in the same frame adds its bit.
    commander.SetMap(&farMap, 0x2, 7);
    commander.HandleNode(unseen);
    // Within one frame the bits add up: 0x1 from the near map and 0x2 from the far one make 0x3.
    EXPECT_EQ(unseen.GetShadowMask(), 0x3u);
    // The node already carries the caster-only flag from the near map and is listed for the far
    // map all the same.
    EXPECT_EQ(farMap.casters.size(), 1u);
}

TEST(ShadowCasterCollection, AnObjectCastsAsAWholeAndGrowsTheBoxOnceWithItsSphere)
{
    TestObject object;
    object.sphereCentre = {3.0f, 0.0f, 0.0f};
    object.sphereRadius = 2.0f;
    CasterNode a(&object), b(&object), hidden(&object);
    hidden.SetRenderFlags(hidden.GetRenderFlags() | Graphics::IRenderableNode::kFlagHidden);
    // Far from the object's own sphere, so the box would come out differently if it grew by the
    // nodes' spheres.
    a.centre = {40.0f, 0.0f, 0.0f};
    for (CasterNode* node : {&a, &b, &hidden})
        object.nodes.Add(node);

    Renderer::ShadowMap map = WideSlice();
    Renderer::IPartitionUmbraCommander commander;
    commander.SetMap(&map, 0x1, 3);
    commander.HandleObject(object);
    EXPECT_EQ(a.GetShadowMask(), 0x1u);
    EXPECT_EQ(b.GetShadowMask(), 0x1u);
    EXPECT_EQ(hidden.GetShadowMask(), 0u);
    // Both nodes that are not hidden are listed, yet the count below rises by one for the whole
    // object, where HandleNode raised it for each casting node.
    EXPECT_EQ(map.casters.size(), 2u);
    // The object's sphere (3, 0, 0) radius 2, not the nodes' own.
    EXPECT_EQ(map.casterCount, 1u);
    const float x = Math::Matrix4x4f::Transform(Renderer::GetShadowLightView(), {3.0f, 0.0f, 0.0f, 1.0f}).x;
    // The box began empty, so this one sphere sets both ends, x - 2 and x + 2, leaving it 4 wide.
    EXPECT_FLOAT_EQ(map.casterBox.min.x, x - 2.0f);
    EXPECT_FLOAT_EQ(map.casterBox.max.x, x + 2.0f);
}
}
