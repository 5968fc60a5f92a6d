// Weapon-trail nodes over the recording driver and a frame clock the test steps: sample counts and
// texture coordinates from the duration (bad durations give no trail), the history shifted by the
// frame step with straight and arc fill-in, a short frame replacing only the newest sample, a frame
// past the history refilling it, switching on twice resetting once, and the collapse after
// switching off, which never overshoots the current segment.

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeWeapontrail.h"
#include "graphics/scene/ObjectServices.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace WeaponTrailNodeTestLocal
{
using namespace MaterialTest;
using namespace GraphicsStructures;
using Trail = ObjectNodeWeapontrail;

// A frame clock that moves only when a test sets it. Channel 0 gives the game's step and any other
// channel the unpaused one, which lets a test stop the first while the second goes on.
class TrailClock final : public ObjectServices
{
public:
    float GetElapsedTime(int32_t channel) override { return channel == 0 ? step : unpausedStep; }
    float step = 0.0f;
    float unpausedStep = 0.0f;
};

class WeaponTrails : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        using namespace Fixtures::MaterialLibraryXml;
        // The material object "Trail" refers to TrailPlain.mat, whose library document is added
        // next. Both must be written before MakeTrail, whose node names Trail.mao.
        std::vector<Fixtures::MaterialSetFile> files =
            SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"Trail", "TrailPlain.mat", {}}});
        files.push_back({"TrailPlain.mat.xml",
                         Library("TrailPlain.mat", {SimpleSemantic("Default", "opaque",
                                                                   Pass("Set.vsh", "Set.psh", "Opaque.sta", {}))})
                             .Document()});
        for (const Fixtures::MaterialSetFile& file : files)
            WriteFile(file.name, file.bytes);
        previous = ObjectServices::Install(&clock);
    }
    void TearDown() override
    {
        // The objects go first, while the clock and the driver they were made with are still in
        // place. The clock is a member of this fixture, so the previous services must be back
        // before it is destroyed, or the global pointer would dangle.
        objects.clear();
        ObjectServices::Install(previous);
        MaterialFixture::TearDown();
    }

    // Builds a blueprint whose root node is the trail and makes one object from it. The fixture
    // owns the object through a pointer, so the returned reference stays valid until TearDown even
    // when later calls grow the vector.
    Trail& MakeTrail(float duration, float segmentLength = 2.0f)
    {
        auto model = std::make_shared<ObjectBlueprint>();
        model->name = u"blade";
        model->driver = &driver;
        auto node = std::make_unique<ObjectNodeWeapontrailBlueprint>(u"Trail");
        node->duration = duration;
        node->segmentLength = segmentLength;
        node->materialObject = u"Trail.mao";
        model->rootNode = std::move(node);
        models.push_back(model);
        objects.emplace_back(model->CreateObject(u"b", 0, 0, 0));
        return static_cast<Trail&>(*objects.back()->GetRootNode());
    }
    // Moves the trail's object and runs one update with the frame step.
    void Step(Trail& trail, float x, float dt)
    {
        // The order matters: the transform is brought up to date before UpdateTrail, so the newest
        // sample is taken at `x`, and the clock must already hold this frame's step. Movement is
        // along x alone, which is why BaseX is enough to follow it.
        Object& object = *trail.GetOwner();
        object.SetPosition(Math::Vector4f(x, 0.0f, 0.0f, 1.0f));
        object.UpdateTransform(nullptr);
        clock.step = dt;
        trail.UpdateTrail();
    }
    // Index 0 is the newest sample and higher indices are older.
    static float BaseX(const Trail& trail, size_t i) { return trail.GetSamples()[i].base[0]; }

    TrailClock clock;
    ObjectServices* previous = nullptr;
    std::vector<std::shared_ptr<ObjectBlueprint>> models;
    std::vector<std::unique_ptr<Object>> objects;
};

TEST_F(WeaponTrails, TheDurationGivesTheSampleCountAndBadDurationsGiveNoTrail)
{
    struct Case
    {
        float duration;
        uint32_t samples;
    };
    // A trail keeps 120 samples a second: 0.5 s gives 60, and 0.004 s gives less than one. A
    // sample and a half is also too short, because a ribbon needs two. The last case would ask for
    // 120 million and is held to the maximum.
    const Case cases[] = {
        {0.5f, 60},
        {0.004f, 0},
        {1.5f / 120.0f, 0},
        {0.0f, 0},
        {-1.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {1.0e6f, Trail::kMaxSamples},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(Trail::SampleCountFor(c.duration), c.samples);
        Trail& trail = MakeTrail(c.duration);
        EXPECT_EQ(trail.GetSampleCount(), c.samples);
        EXPECT_EQ(trail.GetNodeType(), 21u);
        EXPECT_EQ(trail.GetDynamicStream() != nullptr, c.samples > 0);
        if (c.samples == 0)
        {
            trail.SetTrailEnabled(true, false);
            Step(trail, 1.0f, 0.1f);
            EXPECT_FALSE(trail.IsDrawn()) << "a trail without samples draws nothing";
        }
    }

    Trail& trail = MakeTrail(0.5f);
    ASSERT_NE(trail.GetStaticStream(), nullptr);
    // Each sample is a base and a tip vertex. The static stream holds 12 bytes per vertex, 4 of
    // colour and 8 of texture coordinates; the part that changes every frame takes 32 bytes per
    // sample in a stream of its own.
    EXPECT_EQ(trail.GetDynamicStream()->GetLength(), 60u * 32u);
    EXPECT_EQ(trail.GetStaticStream()->GetLength(), 60u * 24u);
    const uint8_t* fixed = driver.StreamBytes(trail.GetStaticStream());
    ASSERT_NE(fixed, nullptr);
    for (uint32_t i : {0u, 1u, 59u})
        for (uint32_t tip : {0u, 1u})
        {
            uint32_t colour = 0;
            float uv[2] = {};
            std::memcpy(&colour, fixed + (2 * i + tip) * 12, 4);
            std::memcpy(uv, fixed + (2 * i + tip) * 12 + 4, 8);
            EXPECT_EQ(colour, 0xFFFFFFFFu);
            // Dividing by 59, one less than the sample count, makes the texture coordinate reach
            // exactly 1 at the oldest sample. The second coordinate is 0 at the base and 1 at the
            // tip.
            EXPECT_FLOAT_EQ(uv[0], static_cast<float>(i) / 59.0f) << i;
            EXPECT_FLOAT_EQ(uv[1], static_cast<float>(tip));
        }
}

TEST_F(WeaponTrails, FramesShiftTheHistoryAndFillInStraightLines)
{
    Trail& trail = MakeTrail(0.1f, 2.0f);
    ASSERT_EQ(trail.GetSampleCount(), 12u);
    trail.SetTrailEnabled(true, false);
    // At 0.5 s this step is longer than the 12 samples of history, yet nothing is interpolated:
    // the first update after switching on has no earlier segment to start from.
    Step(trail, 0.0f, 0.5f);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(BaseX(trail, i), 0.0f) << "switching on fills the history with the current segment";

    // 1/60 s moves the history by two with one sample in between.
    Step(trail, 10.0f, 1.0f / 60.0f);
    // 1/60 s is two samples, so the old newest one at 0 moves to index 2 and index 1 is filled in
    // halfway, at 5.
    EXPECT_FLOAT_EQ(BaseX(trail, 0), 10.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 1), 5.0f);
    EXPECT_FLOAT_EQ(trail.GetSamples()[1].tip[2], 2.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 2), 0.0f);

    // Shorter than a sample: only the newest moves.
    Step(trail, 12.0f, 1.0f / 240.0f);
    // 1/240 s is half a sample. Index 0 is overwritten and nothing shifts, so very short frames do
    // not use up the history.
    EXPECT_FLOAT_EQ(BaseX(trail, 0), 12.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 1), 5.0f);

    // Longer than the history: all of it is filled in between the previous and the current segment.
    Step(trail, 24.0f, 1.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 0), 24.0f);
    // The fill runs from 12 to 24 in twelve parts: index 1 is at 23 and index 11 at 13. The
    // previous segment itself would be index 12 and has just dropped out.
    for (size_t j = 1; j < 12; ++j)
        EXPECT_NEAR(BaseX(trail, j), 12.0f + 12.0f * static_cast<float>(12 - j) / 12.0f, 1e-4f) << j;

    const uint8_t* copied = driver.StreamBytes(trail.GetDynamicStream());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::memcmp(copied, trail.GetSamples().data(), 12 * sizeof(Trail::TrailSample)), 0);
    EXPECT_EQ(trail.GetBatch()->GetVertexCount(), 24u);
    EXPECT_EQ(driver.OpenLockCount(), 0);
}

TEST_F(WeaponTrails, ArcFillInWithoutATurnKeepsBasesOnTheLineAndTipsAlongTheAxis)
{
    Trail& trail = MakeTrail(0.1f, 3.0f);
    trail.SetTrailEnabled(true, true);
    EXPECT_TRUE(trail.IsArcMode());
    Step(trail, 0.0f, 0.0f);
    // Four samples pass, so indices 1 to 3 are filled in at 6, 4 and 2.
    Step(trail, 8.0f, 4.0f / 120.0f);
    for (size_t j = 1; j < 4; ++j)
    {
        SCOPED_TRACE(j);
        const Trail::TrailSample& sample = trail.GetSamples()[j];
        EXPECT_NEAR(sample.base[0], 8.0f * static_cast<float>(4 - j) / 4.0f, 1e-4f);
        EXPECT_NEAR(sample.base[2], 0.0f, 1e-5f) << "no bulge when the blade did not turn";
        EXPECT_NEAR(sample.tip[0], sample.base[0], 1e-5f);
        EXPECT_NEAR(sample.tip[2], 3.0f, 1e-5f);
    }
}

TEST_F(WeaponTrails, SwitchingOnTwiceResetsOnceAndOffCollapsesOverTheFadeTime)
{
    Trail& trail = MakeTrail(0.1f);
    Renderer::RenderContext context;
    driver.ClearLog();
    trail.Render(context);
    EXPECT_TRUE(driver.Log("DrawBatch").empty()) << "an idle trail is not drawn";

    trail.SetTrailEnabled(true, false);
    Step(trail, 0.0f, 0.0f);
    Step(trail, 6.0f, 2.0f / 120.0f);
    trail.SetTrailEnabled(true, true);
    EXPECT_FALSE(trail.IsArcMode()) << "switching to the state it is in changes nothing";
    // A step of 0 replaces only index 0, so index 1 still shows the 3 filled in between 0 and 6. A
    // second reset would have set it to 6.
    Step(trail, 6.0f, 0.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 1), 3.0f) << "the second switch-on does not reset the history";
    trail.Render(context);
    EXPECT_FALSE(driver.Log("DrawBatch").empty());

    trail.SetTrailEnabled(false, false);
    EXPECT_TRUE(trail.IsFading());
    const float before = BaseX(trail, 2);
    // Three updates add up to 0.75 s without ending the fade, so the samples have moved toward 6
    // but not arrived. The fourth, of 0.6 s, runs past the end; an unclamped blend would carry
    // them beyond 6.
    for (int update = 1; update <= 3; ++update)
    {
        Step(trail, 6.0f, 0.25f);
        EXPECT_TRUE(trail.IsFading()) << update;
    }
    EXPECT_GT(BaseX(trail, 2), before);
    EXPECT_LT(BaseX(trail, 11), 6.0f);
    // The last frame is longer than what is left: the blend stops at the current segment.
    Step(trail, 6.0f, 0.6f);
    EXPECT_FALSE(trail.IsFading()) << "the collapse ends on the fourth update";
    EXPECT_FALSE(trail.IsDrawn());
    for (size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(BaseX(trail, i), 6.0f) << i;
    driver.ClearLog();
    trail.Render(context);
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
}

TEST_F(WeaponTrails, AnUnpausedTimeObjectsTrailTakesThatClocksStepScaledByItsAnimationSpeed)
{
    Trail& trail = MakeTrail(0.1f);
    Object& object = *trail.GetOwner();
    object.SetAnimationSpeed(2.0);
    trail.SetTrailEnabled(true, false);
    Step(trail, 0.0f, 0.0f);
    // The game is paused: only the unpaused clock goes on.
    object.SetFlags(object.GetFlags() | Object::kFlagUnpausedTime);
    clock.unpausedStep = 1.0f / 120.0f;
    // The game's step is 0, and read from that clock only index 0 would move. The unpaused 1/120 s
    // at double speed makes two samples, so index 1 is filled in halfway to 4.
    Step(trail, 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(BaseX(trail, 1), 2.0f) << "two samples from the unpaused step at twice the speed";
    EXPECT_FLOAT_EQ(BaseX(trail, 2), 0.0f);
}
}
