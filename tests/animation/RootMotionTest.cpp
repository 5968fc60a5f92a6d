// Root motion read straight from an animation's bytes: the length in milliseconds, the flag, the
// root tracks sampled by time, and the position and facing built from them.

#include "animation/RootMotion.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using QmTest::FloatBlock;

std::vector<uint8_t> RootFile(std::optional<float> length, std::vector<QmTest::AnimTrack> tracks, uint8_t flag = 1)
{
    QmTest::AnimationFile file;
    file.length = length;
    file.rootMotion = flag;
    file.tracks = std::move(tracks);
    return QmTest::MakeAnimation(file);
}

// A step of 2 units along +Y over one second, and a quarter turn about Z over the same second.
const float Half = std::sqrt(0.5f);
std::vector<uint8_t> StepAndTurn()
{
    return RootFile(1.0f, {{u"gob_gobrotation", 0, FloatBlock({0.0f, 0, 0, 0, 1, 1.0f, 0, 0, Half, Half})},
                           {u"gob_gobtranslation", 0, FloatBlock({0.0f, 0, 0, 0, 1.0f, 0, 2, 0})}});
}

TEST(RootMotion, LengthInMillisecondsAndTheFlag)
{
    struct Row
    {
        std::optional<float> seconds;
        int32_t ms;
    };
    const Row rows[] = {
        {1.2345f, 1234},
        {std::nullopt, 0},
        {-0.5f, -500},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e12f, std::numeric_limits<int32_t>::max()},
        {-1e12f, std::numeric_limits<int32_t>::min()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Animation::GetLengthMs(RootFile(row.seconds, {})), row.ms) << row.seconds.value_or(-1.0f);

    EXPECT_TRUE(Animation::HasRootMotion(RootFile(1.0f, {})));
    EXPECT_FALSE(Animation::HasRootMotion(RootFile(1.0f, {}, 0)));
    const std::string junk = "GFF V4.0 but not long enough";
    const Animation::AnimationBytes notAnimation(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
    EXPECT_EQ(Animation::GetLengthMs(notAnimation), 0);
    EXPECT_FALSE(Animation::HasRootMotion(notAnimation));
}

TEST(RootMotion, TracksSampleByTimeAndHoldTheirEnds)
{
    const std::vector<uint8_t> bytes = StepAndTurn();
    struct Row
    {
        int32_t ms;
        float y;
        float turnZ;
    };
    const Row rows[] = {
        {-100, 0.0f, 0.0f},   // before the first key
        {250, 0.5f, 0.19509f},
        {500, 1.0f, 0.38268f},
        {1000, 2.0f, Half},   // at the last key
        {5000, 2.0f, Half},   // after it
    };
    for (const Row& row : rows)
    {
        Math::Vector3f t;
        Math::Quaternion r;
        ASSERT_TRUE(Animation::GetRootTranslation(bytes, row.ms, t));
        ASSERT_TRUE(Animation::GetRootRotation(bytes, row.ms, r));
        EXPECT_NEAR(t.y, row.y, 1e-5f) << row.ms;
        EXPECT_NEAR(r.z, row.turnZ, 1e-4f) << row.ms;
    }

    // One key holds at every time; a rotation key negated to the far side is taken the short way.
    const std::vector<uint8_t> single = RootFile(1.0f, {{u"gob_gobtranslation", 0, FloatBlock({0.5f, 1, 2, 3})}});
    Math::Vector3f t;
    ASSERT_TRUE(Animation::GetRootTranslation(single, 9000, t));
    EXPECT_EQ(t.z, 3.0f);
    const std::vector<uint8_t> far =
        RootFile(1.0f, {{u"gob_gobrotation", 0, FloatBlock({0.0f, 0, 0, 0, 1, 1.0f, 0, 0, -Half, -Half})}});
    Math::Quaternion r;
    ASSERT_TRUE(Animation::GetRootRotation(far, 500, r));
    EXPECT_NEAR(std::fabs(r.z), 0.38268f, 1e-4f);
    EXPECT_NEAR(r.z * r.w, 0.38268f * 0.92388f, 1e-4f);
}

TEST(RootMotion, MissingDamagedAndMisnamedTracksAreNotFound)
{
    const std::vector<uint8_t> files[] = {
        RootFile(1.0f, {}),
        // The name compares exactly.
        RootFile(1.0f, {{u"GOB_gobtranslation", 0, FloatBlock({0.0f, 1, 1, 1})},
                        {u"gob_gobRotation", 0, FloatBlock({0.0f, 0, 0, 0, 1})}}),
        // Fewer floats than one key, and a count past the bytes.
        RootFile(1.0f, {{u"gob_gobtranslation", 0, FloatBlock({0.0f, 1, 1})},
                        {u"gob_gobrotation", 0, FloatBlock({0.0f, 0, 0, 0, 1}, 100000)}}),
    };
    for (const std::vector<uint8_t>& bytes : files)
    {
        Math::Vector3f t(7.0f, 7.0f, 7.0f);
        Math::Quaternion r(7.0f, 7.0f, 7.0f, 7.0f);
        EXPECT_FALSE(Animation::GetRootTranslation(bytes, 100, t));
        EXPECT_FALSE(Animation::GetRootRotation(bytes, 100, r));
        EXPECT_EQ(t.x + r.x, 14.0f); // outputs untouched
        EXPECT_FALSE(Animation::HasRootRotation(bytes));

        // The position stays at the base, the facing is the base rotation's.
        Math::Vector3f position;
        EXPECT_FALSE(Animation::GetRootPosition(bytes, 100, {1, 2, 3}, Math::Quaternion(), 2.0f, position));
        EXPECT_EQ(position.x + position.y + position.z, 6.0f);
        Math::Vector3f facing;
        EXPECT_FALSE(Animation::GetRootFacing(bytes, 100, Math::Quaternion(), 0.5f, facing));
        EXPECT_NEAR(facing.y, 1.0f, 1e-6f);
    }

    // Bytes that are no animation leave the position alone.
    Math::Vector3f untouched(5.0f, 5.0f, 5.0f);
    EXPECT_FALSE(Animation::GetRootPosition({}, 0, {}, Math::Quaternion(), 1.0f, untouched));
    EXPECT_EQ(untouched.x, 5.0f);
}

TEST(RootMotion, PositionAndFacingFollowTheBaseAndTheWeight)
{
    const std::vector<uint8_t> bytes = StepAndTurn();
    // The base faces along -X (a quarter turn about Z): the step along +Y moves it along -X.
    const Math::Quaternion base(0.0f, 0.0f, Half, Half);
    Math::Vector3f position;
    ASSERT_TRUE(Animation::GetRootPosition(bytes, 1000, {10, 0, 0}, base, 0.5f, position));
    EXPECT_NEAR(position.x, 9.0f, 1e-5f);
    EXPECT_NEAR(position.y, 0.0f, 1e-5f);

    // Weight 1: the root's quarter turn on top of the base's faces -Y.
    Math::Vector3f facing;
    ASSERT_TRUE(Animation::GetRootFacing(bytes, 1000, base, 1.0f, facing));
    EXPECT_NEAR(facing.x, 0.0f, 1e-5f);
    EXPECT_NEAR(facing.y, -1.0f, 1e-5f);
    // Half the weight turns half as far: an eighth turn beyond the base.
    ASSERT_TRUE(Animation::GetRootFacing(bytes, 1000, base, 0.5f, facing));
    EXPECT_NEAR(facing.x, -Half, 1e-3f);
    EXPECT_NEAR(facing.y, -Half, 1e-3f);

    EXPECT_TRUE(Animation::HasRootRotation(bytes));
    const std::vector<uint8_t> still = RootFile(1.0f, {{u"gob_gobrotation", 0, FloatBlock({0.0f, 0, 0, 0, 1})}});
    EXPECT_FALSE(Animation::HasRootRotation(still));
}

TEST(RootMotion, TheRecordKeepsTheTranslationsAtStartAndEnd)
{
    QmTest::ScriptFolder folder;
    folder.Add("step.ani", QmTest::AsText(StepAndTurn()));
    const Animation::RootMotionRecord record(YDResMan::RequestResourceAndWait(u"step.ani", 3), 4);
    EXPECT_EQ(record.value, 4);
    EXPECT_FALSE(record.resource.IsEmpty());
    EXPECT_EQ(record.bytes.size(), StepAndTurn().size());
    EXPECT_EQ(record.start.y, 0.0f);
    EXPECT_EQ(record.end.y, 2.0f);

    // Without a resource the record holds nothing and both ends are zero.
    const Animation::RootMotionRecord empty(YDResMan::ResourceHandle(), 0);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.end.y, 0.0f);
}
}
