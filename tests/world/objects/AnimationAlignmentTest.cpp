// The alignment record that a model's root motion runs through: stepping with speed and time
// scale, the alignment window, holds without an animation, the rate on the root rotation, turning
// and re-basing; over the recording model and its scripted animation.
#include "PlacedObjectFixture.h"

#include "world/actions/AnimationAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace AnimationAlignmentTestLocal
{
using PlacedObjectTest::RecordingModel;

Math::Vector4f At(float x, float y, float z = 0.0f)
{
    return {x, y, z, 0.0f};
}

void ExpectNear(const Math::Vector4f& actual, const Math::Vector4f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

struct AnimationAlignmentTest : testing::Test
{
    RecordingModel model;
    AnimationAlignment& record = model.GetAlignment();

    // The scripted animation walks one unit along the root's +y per second for a second.
    AnimationAlignmentTest()
    {
        model.animation.velocity = {0.0f, 0.001f, 0.0f};
        model.animation.length = 1000;
    }
    bool Step(float milliseconds, Math::Vector4f& position, Math::Quaternion& rotation)
    {
        return model.StepRootMotion(milliseconds, position, rotation);
    }
};

TEST_F(AnimationAlignmentTest, ANewRecordIsIdleAndStartKeepsOnlyALoadedAnimationAndTheHeading)
{
    EXPECT_EQ(record.GetSpeed(), 0.0f);
    EXPECT_EQ(record.GetWeight(), 1.0f);
    EXPECT_EQ(record.GetRate(), 1.0f);
    EXPECT_EQ(record.GetTimeScale(), 1.0f);
    EXPECT_EQ(record.GetAnimation(), nullptr);
    Math::Vector4f position = At(1.0f, 1.0f);
    Math::Quaternion rotation;
    // Idle: the model moves nothing and the outputs stay as given.
    EXPECT_FALSE(Step(16.0f, position, rotation));
    ExpectNear(position, At(1.0f, 1.0f), "idle");

    // Only the heading of the start rotation is kept; pitch goes.
    record.SetWeight(3.0f);
    record.Start(&model.animation, At(2.0f, 3.0f), Math::QuaternionFromEulerDegrees(40.0f, 25.0f, 0.0f), 1.5f);
    EXPECT_EQ(record.GetAnimation(), &model.animation);
    EXPECT_NEAR(record.GetRotation().GetYaw(), 40.0f, 1e-3f);
    EXPECT_NEAR(record.GetRotation().GetPitchDegrees(), 0.0f, 1e-3f);
    EXPECT_NEAR(record.GetBaseRotation().GetYaw(), 40.0f, 1e-3f);
    EXPECT_EQ(record.GetWeight(), 1.0f);
    EXPECT_EQ(record.GetSpeed(), 1.5f);

    model.animation.loaded = false;
    record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
    EXPECT_EQ(record.GetAnimation(), nullptr);
}

TEST_F(AnimationAlignmentTest, StepScalesTheFrameTruncatesItAndStopsAtSpeedZero)
{
    struct Case
    {
        const char* what;
        float speed;
        float timeScale;
        float milliseconds;
        bool produced;
        int32_t elapsed;
    };
    // Each case starts 100 ms into the animation.
    const Case cases[] = {
        {"plain frame", 1.0f, 1.0f, 16.0f, true, 116},
        {"half speed, 7.5 truncated", 0.5f, 1.0f, 15.0f, true, 107},
        {"time scale", 1.0f, 2.0f, 10.0f, true, 120},
        {"below a millisecond", 1.0f, 1.0f, 0.9f, false, 100},
        {"speed 0 keeps the elapsed time", 0.0f, 1.0f, 16.0f, false, 100},
        {"backwards", -1.0f, 1.0f, 16.0f, false, 100},
        {"no number", 1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), false, 100},
        {"beyond the int range", 1.0f, 1.0f, 3e9f, false, 100},
    };
    for (const Case& c : cases)
    {
        // Start leaves the time scale as it was.
        record.SetTimeScale(1.0f);
        record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
        Math::Vector4f position;
        Math::Quaternion rotation;
        ASSERT_TRUE(Step(100.0f, position, rotation));
        record.SetSpeed(c.speed);
        record.SetTimeScale(c.timeScale);
        position = At(-5.0f, -5.0f);
        EXPECT_EQ(Step(c.milliseconds, position, rotation), c.produced) << c.what;
        EXPECT_EQ(record.GetElapsed(), c.elapsed) << c.what;
        if (c.produced)
            ExpectNear(position, At(0.0f, static_cast<float>(c.elapsed) * 0.001f), c.what);
        else
            ExpectNear(position, At(-5.0f, -5.0f), c.what);
    }
}

TEST_F(AnimationAlignmentTest, TheWindowPullsByTheRawFrameTimeAndStopsOnceItHasPassed)
{
    struct Case
    {
        const char* what;
        float speed;
        int32_t startAt;
        float milliseconds;
        float expectedX;
    };
    // Toward x = 9 within the first 100 ms of elapsed time.
    const Case cases[] = {
        // Elapsed 10 after the step; f = 20 / 90 from the raw 20 ms, not 10 / 90.
        {"half speed", 0.5f, 0, 20.0f, 2.0f},
        {"full speed", 1.0f, 0, 10.0f, 1.0f},
        // f is at most 1: the last frame of the window lands on the target.
        {"last frame", 1.0f, 80, 15.0f, 9.0f},
        {"window passed", 1.0f, 100, 10.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
        Math::Vector4f position;
        Math::Quaternion rotation;
        if (c.startAt > 0)
        {
            ASSERT_TRUE(Step(static_cast<float>(c.startAt), position, rotation));
        }
        record.SetSpeed(c.speed);
        record.AlignTo(At(9.0f, 0.0f), 0.0f, 100, true, false);
        ASSERT_TRUE(Step(c.milliseconds, position, rotation)) << c.what;
        EXPECT_NEAR(record.GetPosition().x, c.expectedX, 1e-5f) << c.what;
        // Root motion goes on whether or not the window still pulls.
        EXPECT_NEAR(position.y, static_cast<float>(record.GetElapsed()) * 0.001f, 1e-5f) << c.what;
    }
}

TEST_F(AnimationAlignmentTest, ALinearRootMotionWithAPositionWindowReachesTheTargetAtTheWindowsEnd)
{
    record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
    record.AlignTo(At(4.0f, 0.0f), 0.0f, 400, true, false);
    Math::Vector4f position;
    Math::Quaternion rotation;
    for (int frame = 0; frame < 4; ++frame)
        ASSERT_TRUE(Step(100.0f, position, rotation));
    EXPECT_EQ(record.GetElapsed(), 400);
    EXPECT_EQ(record.GetPosition().x, 4.0f);
    EXPECT_EQ(record.GetPosition().y, 0.0f);
    ExpectNear(position, At(4.0f, 0.4f), "the target plus the root motion");
    // Past the window it stays there and only the root motion moves on.
    ASSERT_TRUE(Step(100.0f, position, rotation));
    ExpectNear(position, At(4.0f, 0.5f), "after the window");
}

TEST_F(AnimationAlignmentTest, HeadingAlignmentTurnsTheRotationAndTheRootMotionsFrame)
{
    record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
    record.AlignTo(At(0.0f, 0.0f), 90.0f, 200, false, true);
    Math::Vector4f position;
    Math::Quaternion rotation;
    // f = 100 / 100: the whole way in one frame; the root's +y walk now heads along -x.
    ASSERT_TRUE(Step(100.0f, position, rotation));
    EXPECT_NEAR(record.GetRotation().GetYaw(), 90.0f, 1e-3f);
    EXPECT_NEAR(rotation.GetYaw(), 90.0f, 1e-3f);
    ExpectNear(position, At(-0.1f, 0.0f), "turned root motion");

    // Half the way: from 0 toward -90 with f = 50 / 100.
    record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
    record.AlignTo(At(0.0f, 0.0f), -90.0f, 150, false, true);
    ASSERT_TRUE(Step(50.0f, position, rotation));
    EXPECT_NEAR(record.GetRotation().GetYaw(), -45.0f, 1e-3f);
}

TEST_F(AnimationAlignmentTest, TheAnimationsEndClampsTheTimeAndClearsTheRecord)
{
    model.animation.headingPerMs = 0.09f;
    record.Start(&model.animation, At(1.0f, 0.0f), {}, 1.0f);
    record.AlignTo(At(1.0f, 0.0f), 0.0f, 0, true, true);
    Math::Vector4f position;
    Math::Quaternion rotation;
    ASSERT_TRUE(Step(900.0f, position, rotation));
    ASSERT_TRUE(Step(300.0f, position, rotation));
    // The last placement is the one at the animation's length.
    ExpectNear(position, At(1.0f, 1.0f), "end");
    EXPECT_NEAR(rotation.GetYaw(), 90.0f, 1e-3f);
    EXPECT_EQ(model.animation.reads.back(), 1000);
    EXPECT_EQ(record.GetAnimation(), nullptr);
    EXPECT_EQ(record.GetElapsed(), 0);
    EXPECT_FALSE(record.IsAligningPosition());
    EXPECT_FALSE(record.IsAligningHeading());
    EXPECT_FALSE(Step(16.0f, position, rotation));
}

TEST_F(AnimationAlignmentTest, AHoldWithoutAnimationWritesWhatItAlignsAndSurvivesClear)
{
    record.SetTransform(At(2.0f, 0.0f), At(-1.0f, 0.0f));
    record.SetSpeed(1.0f);
    record.SetHold(true);
    struct Case
    {
        bool alignPosition;
        bool alignHeading;
        bool produced;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        record.AlignTo(At(0.0f, 0.0f), 0.0f, 0, c.alignPosition, c.alignHeading);
        Math::Vector4f position = At(7.0f, 7.0f);
        Math::Quaternion rotation = AlignmentMath::HeadingRotation(-30.0f);
        EXPECT_EQ(Step(16.0f, position, rotation), c.produced);
        ExpectNear(position, c.alignPosition ? At(2.0f, 0.0f) : At(7.0f, 7.0f), "held position");
        EXPECT_NEAR(rotation.GetYaw(), c.alignHeading ? 90.0f : -30.0f, 1e-3f);
    }

    // Without an animation there is nothing to clear: the held placement stays.
    record.AlignTo(At(0.0f, 0.0f), 0.0f, 500, true, false);
    record.Clear();
    EXPECT_TRUE(record.IsHolding());
    EXPECT_TRUE(record.IsAligningPosition());
    EXPECT_EQ(record.GetAlignmentEnd(), 500);
    // With one, Clear ends the animation, the window and the hold.
    record.Start(&model.animation, At(0.0f, 0.0f), {}, 1.0f);
    Math::Vector4f position;
    Math::Quaternion rotation;
    ASSERT_TRUE(Step(100.0f, position, rotation));
    record.Clear();
    EXPECT_FALSE(record.IsHolding());
    EXPECT_FALSE(record.IsAligningPosition());
    EXPECT_EQ(record.GetAlignmentEnd(), 0);
    EXPECT_EQ(record.GetElapsed(), 0);
    EXPECT_EQ(record.GetAnimation(), nullptr);
}

TEST_F(AnimationAlignmentTest, RateScalesTheRootRotationAndMovesTheBaseRotation)
{
    // A quarter turn over the animation's length.
    model.animation.headingPerMs = 0.09f;
    record.Start(&model.animation, At(0.0f, 0.0f), AlignmentMath::HeadingRotation(10.0f), 1.0f);
    record.Rotate(AlignmentMath::HeadingRotation(20.0f));
    EXPECT_NEAR(record.GetRotation().GetYaw(), 30.0f, 1e-3f);
    EXPECT_NEAR(record.GetBaseRotation().GetYaw(), 30.0f, 1e-3f);

    struct Case
    {
        float rate;
        float baseYaw;
    };
    // Within 0.000001 of 1 the base takes the rotation; otherwise the rotation turned by the
    // root's full turn times (rate - 1).
    for (const Case c : {Case{1.0000005f, 30.0f}, Case{2.0f, 120.0f}, Case{0.5f, -15.0f}})
    {
        record.SetRate(c.rate);
        EXPECT_EQ(record.GetRate(), c.rate);
        EXPECT_NEAR(record.GetBaseRotation().GetYaw(), c.baseYaw, 1e-3f) << c.rate;
    }
    // The rate scales the root rotation of a step: 500 ms is 45 degrees of root turn.
    Math::Vector4f position;
    Math::Quaternion rotation;
    ASSERT_TRUE(Step(500.0f, position, rotation));
    EXPECT_NEAR(rotation.GetYaw(), 30.0f + 22.5f, 1e-3f);

    // Without an animation only the rate changes.
    AnimationAlignment bare;
    bare.SetTransform(At(0.0f, 0.0f), At(1.0f, 0.0f));
    bare.Rotate(AlignmentMath::HeadingRotation(5.0f));
    const float before = bare.GetBaseRotation().GetYaw();
    bare.SetRate(3.0f);
    EXPECT_EQ(bare.GetRate(), 3.0f);
    EXPECT_NEAR(bare.GetBaseRotation().GetYaw(), before, 1e-4f);
}

TEST_F(AnimationAlignmentTest, RebaseMakesTheRootMotionContinueFromTheGivenPlace)
{
    record.Start(&model.animation, At(0.0f, 0.0f), AlignmentMath::HeadingRotation(90.0f), 1.0f);
    record.SetWeight(2.0f);
    Math::Vector4f position;
    Math::Quaternion rotation;
    ASSERT_TRUE(Step(500.0f, position, rotation));
    // The root is half a unit along its +y, doubled and turned to -x: (-1, 0).
    ExpectNear(position, At(-1.0f, 0.0f), "before");
    record.Rebase(At(5.0f, 5.0f));
    ExpectNear(record.GetPosition(), At(6.0f, 5.0f), "re-based record");
    ASSERT_TRUE(Step(100.0f, position, rotation));
    ExpectNear(position, At(5.0f - 0.2f, 5.0f), "continues from there");

    // Without an animation nothing moves.
    AnimationAlignment bare;
    bare.Rebase(At(3.0f, 3.0f));
    ExpectNear(bare.GetPosition(), At(0.0f, 0.0f), "bare");
}
}
