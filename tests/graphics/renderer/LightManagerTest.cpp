// The light manager over small test objects and nodes with a fixed frame time: filing, the choice
// per list and detail level, fades, instant relight, the key light, counters, a light leaving the
// scene while chosen, and the constant block the node's light set builds.

#include "base/app/services/ISceneInstance.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace GraphicsStructures;
using Renderer::LightManagerDefault;
using Renderer::LightSlot;
using Renderer::NodeLightSet;

namespace
{
class LitNode final : public Graphics::IRenderableNode
{
public:
    LitNode(float x, float y, float z, uint32_t flags = 0)
    {
        sphere.Set(Math::Vector4f(x, y, z, 1.0f), 0.0f);
        SetRenderFlags(flags);
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return Math::Matrix4x4f::Identity(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return Math::Matrix4x4f::Identity(); }
    const YDBase::YDString& GetName() override { return name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return kTypeMesh; }
    Renderer::NodeLightSet* GetLightSet() override { return &set; }
    Graphics::IBaseObject* GetOwnerObject() override { return owner; }
    bool GetWorldBoundingSphere(Math::Sphere& out) override
    {
        out = sphere;
        return true;
    }

    YDBase::YDString name{u"lit"};
    Math::Sphere sphere;
    NodeLightSet set;
    Graphics::IBaseObject* owner = nullptr;
};

void PlaceAt(ObjectNode& node, float x, float y, float z)
{
    node.SetTranslation(Math::Vector4f(x, y, z, 1.0f));
    node.UpdateWorldTransform(Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

// An object holding lights under a plain root.
struct LightObject
{
    LightObject() : object(std::make_unique<Object>(u"Lights", 0, 0, 0, true))
    {
        auto root = std::make_unique<ObjectNode>(object.get(), nullptr);
        rootNode = root.get();
        object->SetRootNode(std::move(root));
    }
    ObjectNodePointLight* AddPoint(float x, float radius, uint8_t flag = 0, uint32_t link = 0,
                                   const Math::Vector4f& colour = Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f))
    {
        LightBlueprintValues values;
        values.flags = flag;
        values.linkValue = link;
        values.radius = radius;
        values.colour = colour;
        blueprints.push_back(std::make_unique<LightBlueprint>(YDBase::YDString(u"point"), values));
        auto light = std::make_unique<ObjectNodePointLight>(object.get(), blueprints.back().get());
        light->ApplyBlueprint();
        return Attach(std::move(light), x);
    }
    template <class Light>
    Light* Attach(std::unique_ptr<Light> light, float x)
    {
        Light* raw = light.get();
        PlaceAt(*raw, x, 0.0f, 0.0f);
        rootNode->AddChild(std::move(light));
        object->AddLightNode(raw);
        return raw;
    }

    std::vector<std::unique_ptr<LightBlueprint>> blueprints;
    std::unique_ptr<Object> object;
    ObjectNode* rootNode = nullptr;
};

std::vector<const ObjectNodeLight*> Chosen(const NodeLightSet& set, uint32_t list)
{
    std::vector<const ObjectNodeLight*> lights;
    for (const LightSlot& slot : set.GetSlots(list))
        lights.push_back(Renderer::LightOf(slot.light));
    return lights;
}

struct Frame
{
    explicit Frame(int32_t detail = 1) : manager(nullptr, detail) { manager.SetFixedFrameTime(0.1f); }
    void Next(LitNode& node)
    {
        manager.Update();
        manager.LightNode(&node);
    }
    LightManagerDefault manager;
};
}

TEST(LightManager, FilesLightsByKindLinkAndFlag)
{
    LightObject lights;
    lights.AddPoint(0.0f, 1.0f, 0, 0);
    lights.AddPoint(0.0f, 1.0f, 1, 0);
    lights.AddPoint(0.0f, 1.0f, 1, 1);
    lights.AddPoint(0.0f, 1.0f, 0, 1);
    lights.Attach(std::make_unique<ObjectNodeLightProbe>(lights.object.get(), nullptr), 0.0f);
    lights.Attach(std::make_unique<ObjectNodeAmbientLight>(lights.object.get(), nullptr), 0.0f);
    Frame frame;
    frame.manager.ObjectAdded(lights.object.get());
    frame.manager.ObjectAdded(lights.object.get()); // nothing filed twice
    for (uint32_t list = 0; list < LightManagerDefault::kListCount; ++list)
        EXPECT_EQ(frame.manager.GetLightCount(list), 1u) << list;
    EXPECT_EQ(frame.manager.GetLightsChangedCounter(), 2);
    frame.manager.ObjectRemoved(lights.object.get());
    for (uint32_t list = 0; list < LightManagerDefault::kListCount; ++list)
        EXPECT_EQ(frame.manager.GetLightCount(list), 0u) << list;
    EXPECT_EQ(frame.manager.GetLightsChangedCounter(), 3);
}

TEST(LightManager, ChoosesTheBestLightsPerDetailLevel)
{
    LightObject lights;
    ObjectNodePointLight* near = lights.AddPoint(1.0f, 5.0f);
    ObjectNodePointLight* middle = lights.AddPoint(2.0f, 5.0f);
    ObjectNodePointLight* far = lights.AddPoint(3.0f, 5.0f);
    lights.AddPoint(50.0f, 5.0f); // out of reach: influence 0
    ObjectNodePointLight* keyed = lights.AddPoint(1.5f, 5.0f, 1);
    for (int32_t detail : {0, 2})
    {
        SCOPED_TRACE(detail);
        Frame frame(detail);
        frame.manager.ObjectAdded(lights.object.get());
        LitNode node(0.0f, 0.0f, 0.0f);
        frame.Next(node);
        if (detail == 0)
        {
            EXPECT_TRUE(Chosen(node.set, 0).empty());
            EXPECT_EQ(Chosen(node.set, 1), (std::vector<const ObjectNodeLight*>{keyed}));
        }
        else
        {
            EXPECT_EQ(Chosen(node.set, 0), (std::vector<const ObjectNodeLight*>{near, middle}));
            EXPECT_EQ(Chosen(node.set, 1), (std::vector<const ObjectNodeLight*>{keyed}));
        }
        (void)far;
        // Far from every light: nothing is chosen.
        LitNode lonely(500.0f, 0.0f, 0.0f);
        frame.manager.LightNode(&lonely);
        EXPECT_TRUE(Chosen(lonely.set, 0).empty());
        EXPECT_TRUE(Chosen(lonely.set, 1).empty());
    }
}

TEST(LightManager, FadesOutAndBackInAndRelightsInstantly)
{
    LightObject lights;
    ObjectNodePointLight* a = lights.AddPoint(1.0f, 10.0f);
    ObjectNodePointLight* b = lights.AddPoint(2.0f, 10.0f);
    ObjectNodePointLight* c = lights.AddPoint(8.0f, 10.0f);
    Frame frame;
    frame.manager.ObjectAdded(lights.object.get());
    LitNode node(0.0f, 0.0f, 0.0f);
    frame.Next(node);
    ASSERT_EQ(Chosen(node.set, 0), (std::vector<const ObjectNodeLight*>{a, b}));
    EXPECT_EQ(node.set.GetSlots(0)[0].state, LightSlot::kOn);

    // A node assigned twice in one frame keeps the first result.
    node.sphere.Set(Math::Vector4f(8.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    frame.manager.LightNode(&node);
    EXPECT_EQ(Chosen(node.set, 0), (std::vector<const ObjectNodeLight*>{a, b}));

    // Next to c, a stops being chosen: it fades out while it holds its slot.
    frame.Next(node);
    std::vector<LightSlot>& slots = node.set.GetSlots(0);
    ASSERT_EQ(slots.size(), 2u);
    const LightSlot* fading = Renderer::LightOf(slots[0].light) == a ? &slots[0] : &slots[1];
    EXPECT_EQ(fading->state, LightSlot::kFadingOut);
    frame.Next(node);
    EXPECT_EQ(fading->state, LightSlot::kFadingOut);
    EXPECT_NEAR(fading->GetFadeFactor(), 1.0f - 0.1f * 4.0f, 1e-5f);

    // Chosen again before the end, it fades back in from where it was.
    node.sphere.Set(Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    frame.Next(node);
    const auto held = std::find_if(slots.begin(), slots.end(), [&](const LightSlot& s) { return Renderer::LightOf(s.light) == a; });
    ASSERT_NE(held, slots.end());
    EXPECT_EQ(held->state, LightSlot::kFadingIn);
    // 0.2 s into the fade-out its factor was 0.2; fading in continues from there without a jump.
    EXPECT_NEAR(held->GetFadeFactor(), 0.2f, 1e-5f);

    // Out of every reach the slots fade out over 0.25 s and are then dropped.
    node.sphere.Set(Math::Vector4f(500.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    for (int i = 0; i < 4; ++i)
        frame.Next(node);
    EXPECT_TRUE(slots.empty());

    // An instant relight replaces the lights at once, without fading.
    node.sphere.Set(Math::Vector4f(8.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    frame.manager.RequestInstantRelight();
    frame.Next(node);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].state, LightSlot::kOn);
    EXPECT_EQ(slots[1].state, LightSlot::kOn);
    (void)c;
}

TEST(LightManager, DirtyBestLightRebuildsWithoutFading)
{
    LightObject lights;
    ObjectNodePointLight* a = lights.AddPoint(1.0f, 10.0f);
    ObjectNodePointLight* b = lights.AddPoint(2.0f, 10.0f);
    ObjectNodePointLight* c = lights.AddPoint(3.0f, 10.0f);
    Frame frame;
    frame.manager.ObjectAdded(lights.object.get());
    LitNode node(0.0f, 0.0f, 0.0f);
    frame.Next(node);
    node.sphere.Set(Math::Vector4f(3.5f, 0.0f, 0.0f, 1.0f), 0.0f);
    c->MarkDirty();
    frame.Next(node);
    std::vector<LightSlot>& slots = node.set.GetSlots(0);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(Renderer::LightOf(slots[0].light), c); // dirty lights first
    EXPECT_EQ(Renderer::LightOf(slots[1].light), b);
    for (const LightSlot& slot : slots)
        EXPECT_EQ(slot.state, LightSlot::kOn);
    (void)a;
}

TEST(LightManager, LightLeavingTheSceneIsDroppedFromChosenSlots)
{
    auto lights = std::make_unique<LightObject>();
    lights->AddPoint(1.0f, 10.0f);
    Frame frame;
    frame.manager.ObjectAdded(lights->object.get());
    LitNode node(0.0f, 0.0f, 0.0f);
    frame.Next(node);
    ASSERT_EQ(node.set.GetSlots(0).size(), 1u);
    frame.manager.ObjectRemoved(lights->object.get());
    lights.reset();
    EXPECT_EQ(Renderer::LightOf(node.set.GetSlots(0)[0].light), nullptr);
    frame.Next(node);
    EXPECT_TRUE(node.set.GetSlots(0).empty());
    const Math::Vector4f* constants = node.set.GetConstants(Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(constants[9].x, 0.0f);
}

TEST(LightManager, KeyLightAndCounters)
{
    Frame frame;
    EXPECT_FLOAT_EQ(frame.manager.GetKeyDirection().z, -1.0f);
    LitNode node(0.0f, 0.0f, 0.0f);
    frame.manager.StartFrame(nullptr, nullptr);
    frame.Next(node);
    const Math::Vector4f* constants = node.set.GetConstants(Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(constants[2].z, -1.0f);
    EXPECT_EQ(constants[3].x, 0.0f);
    EXPECT_EQ(constants[3].w, 1.0f);

    // With a main light the key colour reaches the node; its factor moves by at most frame time x 4
    // toward the target, and an instant relight makes it jump.
    struct LitScene final : Graphics::ISceneInstance
    {
        bool GetMainLight(Graphics::MainLight& light) const override
        {
            light.direction = Math::Vector3f(0.0f, 1.0f, 0.0f);
            light.colour = Math::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
            light.secondColour = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
            return true;
        }
    } scene;
    frame.manager.StartFrame(&scene, nullptr);
    node.set.keyFactor = 0.5f;
    frame.Next(node);
    EXPECT_FLOAT_EQ(node.set.keyFactor, 0.9f);
    constants = node.set.GetConstants(Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(constants[2].y, 1.0f);
    EXPECT_FLOAT_EQ(constants[3].x, 0.45f);
    EXPECT_EQ(constants[3].w, 1.0f);
    node.set.keyFactor = 0.5f;
    frame.manager.RequestInstantRelight();
    frame.Next(node);
    EXPECT_FLOAT_EQ(node.set.keyFactor, 1.0f);

    EXPECT_EQ(LightManagerDefault::AdvanceSkippingZero(-1), 1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingZero(-2), -1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingMinusOne(-2), 1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingMinusOne(7), 8);
}

TEST(LightManager, AlternateNodeTakesSecondLinkedLightAsKeyAtLowestDetail)
{
    LightObject lights;
    lights.AddPoint(1.0f, 10.0f, 1, 1);
    ObjectNodePointLight* second = lights.AddPoint(0.0f, 10.0f, 1, 1, Math::Vector4f(0.2f, 0.4f, 0.6f, 1.0f));
    lights.object->SetTintColour(1.0f, 1.0f, 1.0f);
    lights.object->SetTintAlpha(1.0f);
    PlaceAt(*second, 0.0f, 0.0f, 5.0f);
    for (int32_t detail : {0, 1})
    {
        SCOPED_TRACE(detail);
        Frame frame(detail);
        frame.manager.ObjectAdded(lights.object.get());
        frame.manager.StartFrame(nullptr, nullptr);
        LitNode node(0.0f, 0.0f, 0.0f, LightManagerDefault::kFlagAlternateNode);
        frame.Next(node);
        EXPECT_EQ(node.set.GetSlots(1).size(), detail == 0 ? 1u : 2u);
        const Math::Vector4f* c = node.set.GetConstants(Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        if (detail == 0)
        {
            EXPECT_FLOAT_EQ(c[2].z, -1.0f); // from the light towards the node
            EXPECT_FLOAT_EQ(c[3].y, 0.4f);
        }
        else
        {
            EXPECT_EQ(c[3].y, 0.0f);
        }
    }
}

TEST(LightManager, ConstantBlockLayout)
{
    LightObject lights;
    ObjectNodePointLight* zero = lights.AddPoint(1.0f, 10.0f, 0, 0, Math::Vector4f(1.0f, 0.5f, 0.25f, 0.75f));
    zero->SetIntensity(2.0f);
    lights.AddPoint(2.0f, 6.0f, 1, 0, Math::Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    auto ambient = std::make_unique<ObjectNodeAmbientLight>(lights.object.get(), nullptr);
    ambient->SetColour(Math::Vector4f(0.1f, 0.2f, 0.3f, 1.0f));
    lights.Attach(std::move(ambient), 0.0f);
    lights.object->SetFlags(LightManagerDefault::kFlagZoneLit);
    // The flagged light takes the owner's tint.
    lights.object->SetTintColour(1.0f, 1.0f, 1.0f);
    lights.object->SetTintAlpha(1.0f);

    Frame frame;
    frame.manager.ObjectAdded(lights.object.get());
    LitNode node(0.0f, 0.0f, 0.0f);
    node.owner = lights.object.get();
    frame.Next(node);
    const Math::Vector4f* c = node.set.GetConstants(Math::Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    // List 1's first light in vectors 0 and 1.
    EXPECT_FLOAT_EQ(c[0].x, 2.0f);
    EXPECT_FLOAT_EQ(c[0].w, 6.0f);
    EXPECT_FLOAT_EQ(c[1].y, 1.0f);
    // Ambient: the bias plus the ambient light, w 1.
    EXPECT_FLOAT_EQ(c[4].x, 0.6f);
    EXPECT_FLOAT_EQ(c[4].z, 0.8f);
    EXPECT_FLOAT_EQ(c[4].w, 1.0f);
    // List 1's missing lights and list 0's second are zero.
    for (int v : {5, 6, 7, 8, 10, 12})
        EXPECT_EQ(c[v].x + c[v].y + c[v].z + c[v].w, 0.0f) << v;
    // List 0's light: position and radius, colour times intensity, w from the colour.
    EXPECT_FLOAT_EQ(c[9].x, 1.0f);
    EXPECT_FLOAT_EQ(c[9].w, 10.0f);
    EXPECT_FLOAT_EQ(c[11].x, 2.0f);
    EXPECT_FLOAT_EQ(c[11].y, 1.0f);
    EXPECT_FLOAT_EQ(c[11].w, 0.75f);
    // No probe: identity matrices.
    const Math::Matrix4x4f* matrices = node.set.GetProbeMatrices(Math::Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(matrices[i].m, Math::Matrix4x4f::Identity().m, sizeof matrices[i].m), 0);
}
