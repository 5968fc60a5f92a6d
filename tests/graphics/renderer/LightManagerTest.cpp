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
#include "graphics/scene/ObjectViews.h"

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
    Graphics::IRenderable* GetOwnerRenderable() override { return ownerRenderable; }
    int32_t GetZoneId() override { return zoneId; }
    bool GetWorldBoundingSphere(Math::Sphere& out) override
    {
        out = sphere;
        return true;
    }

    YDBase::YDString name{u"lit"};
    Math::Sphere sphere;
    NodeLightSet set;
    Graphics::IBaseObject* owner = nullptr;
    Graphics::IRenderable* ownerRenderable = nullptr;
    int32_t zoneId = -1;
};

// An area's layout as the scene's environment: its key-light mode and light, and a zone table.
struct TestProvider final : Graphics::IEnvironmentProvider
{
    int32_t GetKeyLightMode() const override { return mode; }
    void GetKeyLight(Graphics::MainLight& out) const override { out = light; }
    const std::vector<int32_t>* GetZoneList(int32_t index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < zones.size() ? &zones[index] : nullptr;
    }
    int32_t mode = kKeyLightProvided;
    Graphics::MainLight light;
    std::vector<std::vector<int32_t>> zones;
};

struct EnvironmentScene final : Graphics::ISceneInstance
{
    Graphics::IEnvironmentProvider* GetEnvironmentProvider() const override { return provider; }
    const Graphics::EnvironmentZone* GetEnvironmentZone() const override { return hasZone ? &zone : nullptr; }
    Math::Vector4f GetReferencePoint() const override { return reference; }
    TestProvider* provider = nullptr;
    Graphics::EnvironmentZone zone;
    bool hasZone = false;
    Math::Vector4f reference{0.0f, 0.0f, 0.0f, 0.0f};
};

// A game object's zone flags and pair of zone ids, and its position as the renderable's.
struct ZoneOwner final : Graphics::IBaseObject, Graphics::IRenderable
{
    void GetPair(int32_t& first, int32_t& second) override
    {
        first = pair[0];
        second = pair[1];
    }
    bool UpdateTransform(Graphics::IBaseObject::RenderableArray** /*out*/) override { return false; }
    Graphics::IBaseObject::RenderableArray* GetRenderList() override { return nullptr; }
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void GetPosition(Math::Vector4f& out) override { out = position; }
    void GetOrientation(Math::Quaternion& /*orientation*/) override {}
    void GetBounds(float* /*minimum*/, float* /*maximum*/, bool /*world*/) override {}
    void GetWorldCorners(Math::Vector4f* /*corners*/) override {}
    bool GetBoundingSphere(float* /*centre*/, float& /*radius*/) override { return false; }
    int32_t pair[2] = {-1, -1};
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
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
    explicit Frame(int32_t detail = 1, Graphics::ISceneInstance* scene = nullptr) : manager(scene, detail)
    {
        manager.SetFixedFrameTime(0.1f);
    }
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

TEST(LightManager, KeyLightFollowsTheProvidersModeAndCountersWrap)
{
    EnvironmentScene scene;
    Frame frame(1, &scene);
    LitNode node(0.0f, 0.0f, 0.0f);
    Graphics::MainLight main;
    const Math::Vector4f bias(0.0f, 0.0f, 0.0f, 0.0f);

    // Without a provider: the default direction, black and no main light to answer.
    frame.manager.StartFrame(&scene, nullptr);
    frame.Next(node);
    const Math::Vector4f* constants = node.set.GetConstants(bias);
    EXPECT_FLOAT_EQ(constants[2].z, -1.0f);
    EXPECT_EQ(constants[3].x, 0.0f);
    EXPECT_EQ(constants[3].w, 1.0f);
    EXPECT_FALSE(frame.manager.GetMainLight(main));

    // Mode 1: the provider's light; the factor moves by at most frame time x 4 toward its target
    // and an instant relight makes it jump.
    TestProvider provider;
    provider.light.direction = Math::Vector3f(0.0f, 1.0f, 0.0f);
    provider.light.colour = Math::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
    provider.light.secondColour = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    scene.provider = &provider;
    ASSERT_TRUE(frame.manager.GetMainLight(main));
    EXPECT_FLOAT_EQ(main.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(main.colour.x, 0.5f);
    frame.manager.StartFrame(&scene, nullptr);
    node.set.keyFactor = 0.5f;
    frame.Next(node);
    EXPECT_FLOAT_EQ(node.set.keyFactor, 0.9f);
    constants = node.set.GetConstants(bias);
    EXPECT_FLOAT_EQ(constants[2].y, 1.0f);
    EXPECT_FLOAT_EQ(constants[2].w, 1.0f);
    EXPECT_FLOAT_EQ(constants[3].x, 0.45f);
    EXPECT_EQ(constants[3].w, 1.0f);
    node.set.keyFactor = 0.5f;
    frame.manager.RequestInstantRelight();
    frame.Next(node);
    EXPECT_FLOAT_EQ(node.set.keyFactor, 1.0f);

    // Mode 2: the enabled zone's vector, a direction or (w = 1) a light position shining toward
    // the scene's reference point; no colour; a disabled zone keeps the last direction.
    provider.mode = Graphics::IEnvironmentProvider::kKeyLightFromZone;
    struct ZoneCase
    {
        Math::Vector4f vector;
        bool enabled;
        Math::Vector4f expected;
        bool answers;
    };
    const ZoneCase cases[] = {
        {{0.0f, 0.6f, -0.8f, 0.0f}, true, {0.0f, 0.6f, -0.8f, 1.0f}, true},
        {{3.0f, 0.0f, 4.0f, 1.0f}, true, {-0.6f, 0.0f, -0.8f, 1.0f}, true},
        {{0.0f, 0.0f, 0.0f, 1.0f}, true, {1.0f, 0.0f, 0.0f, 1.0f}, true},
        {{0.0f, 0.0f, 1.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f, 1.0f}, false},
    };
    scene.hasZone = true;
    for (const ZoneCase& c : cases)
    {
        SCOPED_TRACE(c.vector.z);
        scene.zone.vector = c.vector;
        scene.zone.enabled = c.enabled;
        frame.manager.Update();
        frame.manager.StartFrame(&scene, nullptr);
        const Math::Vector4f& direction = frame.manager.GetKeyDirection();
        EXPECT_NEAR(direction.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(direction.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(direction.z, c.expected.z, 1e-6f);
        EXPECT_EQ(direction.w, 1.0f);
        EXPECT_EQ(frame.manager.GetKeyColour().x, 0.0f);
        EXPECT_EQ(frame.manager.GetMainLight(main), c.answers);
    }

    EXPECT_EQ(LightManagerDefault::AdvanceSkippingZero(-1), 1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingZero(-2), -1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingMinusOne(-2), 1);
    EXPECT_EQ(LightManagerDefault::AdvanceSkippingMinusOne(7), 8);
}

TEST(LightManager, ZoneListsRestrictLightsPairsChooseZonesAndADimKeyStaysDim)
{
    // Two list-B lights: one restricted to nodes whose zone list names its id word 7, one that
    // reaches only zone 6.
    LightObject lights;
    ObjectNodePointLight* restricted = lights.AddPoint(1.0f, 10.0f, 1);
    restricted->SetRestriction(1);
    restricted->SetIdWord(7);
    ObjectNodePointLight* zoned = lights.AddPoint(2.0f, 10.0f, 1);
    LightZoneRecord room6;
    room6.id = 6;
    room6.SetZones({6});
    zoned->SetZone(&room6);

    TestProvider provider;
    provider.light.flag = true; // a dim key light
    provider.light.colour = Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    provider.zones = {{9, 3, 7}, {3}, {4, -1}, {}};
    EnvironmentScene scene;
    scene.provider = &provider;
    Frame frame(1, &scene);
    frame.manager.ObjectAdded(lights.object.get());
    frame.manager.StartFrame(&scene, nullptr);

    ZoneOwner owner;
    struct Case
    {
        uint32_t ownerFlags;
        int32_t zoneIndex;
        int32_t zoneId;
        int32_t pair[2];
        std::vector<const ObjectNodeLight*> chosen;
        float keyTarget;
    };
    const Case cases[] = {
        // Without the zone flag the list is not used: no restriction, no dimming.
        {0, 1, 6, {-1, -1}, {restricted, zoned}, 1.0f},
        // An unsorted list naming 7 lets the restricted light in; a list without -1 dims the key.
        {LightManagerDefault::kFlagZoneLit, 0, 6, {-1, -1}, {restricted, zoned}, 0.1f},
        {LightManagerDefault::kFlagZoneLit, 1, 6, {-1, -1}, {zoned}, 0.1f},
        // A list that takes every zone keeps the key light bright; an empty list dims it.
        {LightManagerDefault::kFlagZoneLit, 2, 5, {-1, -1}, {}, 1.0f},
        {LightManagerDefault::kFlagZoneLit, 3, 5, {-1, -1}, {}, 0.1f},
        // A node without an entry in the zone table has no list at all.
        {LightManagerDefault::kFlagZoneLit, -1, 6, {-1, -1}, {restricted, zoned}, 1.0f},
        // The object's pair replaces the node's zone: zone 6 as its second id reaches the light.
        {LightManagerDefault::kFlagZonePair, 1, 5, {8, 6}, {restricted, zoned}, 1.0f},
        {LightManagerDefault::kFlagZonePair, 1, 6, {8, 9}, {restricted}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ownerFlags << " " << c.zoneIndex << " " << c.zoneId);
        owner.SetObjectFlags(c.ownerFlags);
        owner.pair[0] = c.pair[0];
        owner.pair[1] = c.pair[1];
        LitNode node(0.0f, 0.0f, 0.0f);
        node.owner = &owner;
        node.zoneId = c.zoneId;
        node.SetZoneIndex(c.zoneIndex);
        frame.Next(node);
        std::vector<const ObjectNodeLight*> chosen = Chosen(node.set, 1);
        std::sort(chosen.begin(), chosen.end());
        std::vector<const ObjectNodeLight*> expected = c.chosen;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(chosen, expected);
        EXPECT_FLOAT_EQ(node.set.keyTarget, c.keyTarget);
    }
}

TEST(LightManager, AFlaggedSetIsLitAtItsOwnersPoint)
{
    LightObject lights;
    ObjectNodePointLight* near = lights.AddPoint(0.0f, 3.0f);
    ObjectNodePointLight* far = lights.AddPoint(20.0f, 3.0f);
    Frame frame;
    frame.manager.ObjectAdded(lights.object.get());
    ZoneOwner owner;
    owner.position = Math::Vector4f(20.0f, 0.0f, 0.0f, 1.0f);
    LitNode node(0.0f, 0.0f, 0.0f);
    node.ownerRenderable = &owner;
    frame.Next(node);
    EXPECT_EQ(Chosen(node.set, 0), (std::vector<const ObjectNodeLight*>{near}));
    node.set.positionFromOwner = 1;
    frame.manager.RequestInstantRelight();
    frame.Next(node);
    EXPECT_EQ(Chosen(node.set, 0), (std::vector<const ObjectNodeLight*>{far}));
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
