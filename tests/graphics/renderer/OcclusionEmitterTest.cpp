// The occlusion scene's sprite emitters with an injected tick: how far a frame advances their
// fades, fading by distance against the detail distance table, their boxes over splat bounds
// (with a thickness even when flat in one axis, none when flat in all), and the fade factor taken
// as alpha by the emitters and emitter groups of fadeable objects.

#include "tests/graphics/renderer/EmitterTestSupport.h"
#include "tests/graphics/renderer/OcclusionTestSupport.h"

namespace OcclusionEmitterTestLocal
{
using namespace OcclusionTest;
using EmitterTest::EmitterObject;
using EmitterTest::TestSpriteEmitter;
using GraphicsStructures::ObjectNodeEmitterBlueprint;

uint32_t g_tick = 1000;

uint32_t Tick()
{
    return g_tick;
}

class OcclusionEmitters : public OcclusionFixture
{
protected:
    void SetUp() override
    {
        g_tick = 1000;
        Renderer::YdrinUmbraScene::SetEmitterTickSource(&Tick);
        OcclusionFixture::SetUp();
        blueprint.splat.width = 4.0f;
        blueprint.splat.height = 4.0f;
        blueprint.splat.numSamplesW = 3;
        blueprint.splat.numSamplesH = 3;
        blueprint.splat.lifespan = 100.0f;
        blueprint.lod = 1;
    }
    void TearDown() override
    {
        OcclusionFixture::TearDown();
        Renderer::YdrinUmbraScene::SetEmitterTickSource(nullptr);
    }

    // An object of `count` emitters, on the flat ground, registered with the scene.
    std::unique_ptr<EmitterObject> Emitters(int count)
    {
        auto object = std::make_unique<EmitterObject>(count, [this](int) { return &blueprint; });
        object->object->SetScene(&ground);
        scene->AddObject(object->object.get());
        return object;
    }
    // One frame `milliseconds` after the last.
    void Frame(int32_t milliseconds)
    {
        g_tick += static_cast<uint32_t>(milliseconds);
        scene->UpdateEmitterObjects();
    }

    ObjectNodeEmitterBlueprint blueprint;
    EmitterTest::PhysicsSceneInstance ground;
};

TEST_F(OcclusionEmitters, FramesAdvanceFadesByTheirLengthUpToATenthOfASecond)
{
    auto object = Emitters(2);
    TestSpriteEmitter& emitter = *object->emitters[0];
    TestSpriteEmitter& disabled = *object->emitters[1];
    ASSERT_EQ(scene->GetEmitterCount(), 2u);
    disabled.SetRenderFlags(disabled.GetRenderFlags() | Graphics::IRenderableNode::kFlagDisabled);
    emitter.StartFadeOut();
    disabled.StartFadeOut();

    Frame(250);
    EXPECT_FLOAT_EQ(emitter.GetFade(), 0.9f);
    Frame(50);
    EXPECT_FLOAT_EQ(emitter.GetFade(), 0.85f);
    // A clock that goes back takes no step at all.
    Frame(-500);
    EXPECT_FLOAT_EQ(emitter.GetFade(), 0.85f);
    Frame(20);
    EXPECT_FLOAT_EQ(emitter.GetFade(), 0.83f);
    EXPECT_FLOAT_EQ(disabled.GetFade(), 1.0f);
    // Without bounds its library object never tests them.
    EXPECT_TRUE(MainObject(emitter)->test(Umbra::Object::UNBOUNDED));

    // Emitters that leave the scene are no longer kept.
    scene->RemoveObject(object->object.get());
    EXPECT_EQ(scene->GetEmitterCount(), 0u);
    auto second = Emitters(1);
    second.reset();
    EXPECT_EQ(scene->GetEmitterCount(), 0u);
}

TEST_F(OcclusionEmitters, EmittersFadeByDistanceAgainstTheirLevelsRangeAndBoxTheirBounds)
{
    // Detail level 2: emitters of level of detail 1 reach 60 units.
    Renderer::SetGraphicsDetailLevel(2);
    auto object = Emitters(2);
    TestSpriteEmitter& far = *object->emitters[0];
    TestSpriteEmitter& near = *object->emitters[1];
    // Splats 4 by 4 on flat ground: boxes from x 98 to 102 and from 48 to 52, flat in z.
    far.SpawnSplat(Math::Vector4f(100.0f, 0.0f, 1.0f, 1.0f));
    near.SpawnSplat(Math::Vector4f(50.0f, 0.0f, 1.0f, 1.0f));
    Umbra::Object* farObject = MainObject(far);

    // The first frame its bounds are not in use yet: in range whatever the distance, and the box
    // is stretched over them, at least 0.001 thick.
    Frame(10);
    EXPECT_FALSE(farObject->test(Umbra::Object::UNBOUNDED));
    const Umbra::Matrix4x4& box = farObject->getObjectToCellMatrix();
    EXPECT_FLOAT_EQ(box.m[0][0], 4.0f);
    EXPECT_FLOAT_EQ(box.m[1][1], 4.0f);
    EXPECT_FLOAT_EQ(box.m[2][2], 0.001f);
    EXPECT_FLOAT_EQ(box.m[3][0], 98.0f);
    EXPECT_FLOAT_EQ(box.m[3][1], -2.0f);
    EXPECT_EQ(far.GetFadeDirection(), 0.0f);

    // From then on its box is 98 units away: it fades out and its box stays.
    Frame(10);
    EXPECT_EQ(far.GetFadeDirection(), -1.0f);
    EXPECT_EQ(near.GetFadeDirection(), 0.0f);
    Frame(250);
    EXPECT_FLOAT_EQ(far.GetFade(), 0.9f);
    EXPECT_FLOAT_EQ(near.GetFade(), 1.0f);
    EXPECT_FALSE(farObject->test(Umbra::Object::UNBOUNDED));

    // With its bounds not in use it fades in again.
    farObject->set(Umbra::Object::UNBOUNDED, true);
    Frame(100);
    EXPECT_EQ(far.GetFadeDirection(), 1.0f);
    Frame(100);
    EXPECT_FLOAT_EQ(far.GetFade(), 0.9f);

    // Still beyond the range at detail level 3 (80 units); an emitter of level of detail 0 (1000
    // units) at the same place stays in.
    Frame(10);
    EXPECT_EQ(far.GetFadeDirection(), -1.0f);
    Renderer::SetGraphicsDetailLevel(3);
    Frame(10);
    EXPECT_EQ(far.GetFadeDirection(), -1.0f);
    blueprint.lod = 0;
    auto wide = Emitters(1);
    wide->emitters[0]->SpawnSplat(Math::Vector4f(100.0f, 0.0f, 1.0f, 1.0f));
    Frame(10);
    Frame(10);
    EXPECT_EQ(wide->emitters[0]->GetFadeDirection(), 0.0f);
    EXPECT_FALSE(MainObject(*wide->emitters[0])->test(Umbra::Object::UNBOUNDED));
}

TEST_F(OcclusionEmitters, ABoxFlatInEveryAxisLeavesItsBoundsUnused)
{
    blueprint.splat.width = 1e-30f;
    blueprint.splat.height = 1e-30f;
    auto object = Emitters(1);
    TestSpriteEmitter& emitter = *object->emitters[0];
    emitter.SpawnSplat(Math::Vector4f(3.0f, 3.0f, 1.0f, 1.0f));
    Math::Vector4f low, high;
    ASSERT_TRUE(emitter.GetSplatBounds(low, high));
    ASSERT_EQ(low.x, high.x);
    ASSERT_EQ(low.y, high.y);
    Frame(10);
    Frame(10);
    EXPECT_TRUE(MainObject(emitter)->test(Umbra::Object::UNBOUNDED));
}

TEST_F(OcclusionEmitters, FadeableObjectsGiveTheirEmittersAndGroupsTheFadeFactorAsAlpha)
{
    struct Case
    {
        const char* name;
        bool fadeable;
        bool material;
        float alpha;
    };
    const Case cases[] = {
        {"fadeable", true, true, 0.4f},
        {"not fadeable", false, true, 1.0f},
        {"fadeable, without material", true, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto object = Emitters(2);
        TestSpriteEmitter& emitter = *object->emitters[0];
        TestSpriteEmitter& member = *object->emitters[1];
        auto group = std::make_unique<GraphicsStructures::ObjectNodeEmitterGroup>(object->object.get(), nullptr);
        group->AddEmitter(&member);
        if (c.material)
        {
            emitter.SetMaterialInstance(Instance("opaque"));
            group->SetMaterialInstance(Instance("opaque"));
        }
        object->object->AddRenderableNode(group.get());
        if (c.fadeable)
            object->object->SetFlags(0x08);
        sceneInstance.objects = {object->object.get()};

        scene->SetFadeFactor(0.4f, true);
        EXPECT_FLOAT_EQ(emitter.GetAlpha(), c.alpha);
        EXPECT_FLOAT_EQ(member.GetAlpha(), c.alpha);
        scene->SetFadeFactor(1.0f, false);
        EXPECT_FLOAT_EQ(emitter.GetAlpha(), 1.0f);
        EXPECT_FLOAT_EQ(member.GetAlpha(), 1.0f);
        sceneInstance.objects.clear();
        scene->RemoveObject(object->object.get());
        object->rootNode->AddChild(std::move(group));
    }
}
}
