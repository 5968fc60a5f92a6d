// The look-at settings of rules table 229 (built here) and the part look-at controller on a model
// that knows a few sweep animations and records the weights and times it is sent: the turn limit,
// the easing speed, the clamp to the ranges, the weights of the three sweeps, the sends it skips,
// and rows whose values would divide by zero.

#include "animation/AnimBase.h"
#include "animation/LookAtSettings.h"
#include "animation/PartLookAtController.h"
#include "base/math/MathConstants.h"
#include "world/items/ItemRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace PartLookAtControllerTestLocal
{
namespace
{
using Animation::LookAtSettings;
using Animation::PartLookAtController;

// The model is given lengths for the first four ids only. Unknown gets none, so a row that names
// it as its level sweep finds no animation to attach to.
constexpr uint32_t Level = 100;
constexpr uint32_t Up = 101;
constexpr uint32_t Down = 102;
constexpr uint32_t FlatLevel = 110;
constexpr uint32_t Unknown = 999;
// Seconds handed to TurnToward when a test wants the end pose in one call: even at row 0's slowest
// 30 degrees a second, this time covers far more than a full turn.
constexpr float Snap = 9999.0f;
constexpr float Frame = 1.0f / 30.0f;
// The sweeps' length, less the frame that repeats the first.
constexpr int32_t SweepMs = 2033;
// SweepMs in seconds less one frame. The times sent to the model run from SweepFrameSeconds up, so
// tests compare against Sweep times a fraction plus that one frame.
constexpr float Sweep = 2.033f - PartLookAtController::SweepFrameSeconds;

float Radians(float degrees)
{
    return degrees * Math::RadiansPerDegree;
}

Math::Quaternion Look(float yaw, float pitch)
{
    return Math::QuaternionFromEulerDegrees(yaw, pitch, 0.0f);
}

// Table 229 in code: row 0 a head that turns, row 1 a row of values that divide by zero, row 2 a
// part whose level sweep no model has.
struct Table final : ItemRules
{
    // The order matters: the cells must be filled and the table installed before the reload,
    // because the settings are read from the installed rules at that moment and later changes to a
    // cell are not seen.
    Table()
    {
        Row(0, Level, Up, Down, {-60, 60, -30, 40, 45, 25, 30, 180, 10, 60});
        // Here the yaw range is 0 to 0, the pitch range has no downward part, and the near and far
        // angles are both 20, so each span that a fraction could be taken over is empty.
        Row(1, FlatLevel, Up, Down, {0, 0, 0, 20, 30, 30, 30, 90, 20, 20});
        Row(2, Unknown, Up, Down, {-60, 60, -30, 40, 45, 25, 30, 180, 10, 60});
        previous = Install(this);
        Animation::ReloadLookAtSettings();
    }
    // Puts back the rules that were installed before, so that no pointer to this table stays
    // installed after the test.
    ~Table() override { Install(previous); }

    // yaw min and max, pitch min and max, the two turn limits, the two speeds, near and far angle.
    void Row(int32_t row, uint32_t level, uint32_t up, uint32_t down, std::vector<float> degrees)
    {
        ints[{row, LookAtSettings::LevelAnimationColumn}] = static_cast<int32_t>(level);
        ints[{row, LookAtSettings::UpAnimationColumn}] = static_cast<int32_t>(up);
        ints[{row, LookAtSettings::DownAnimationColumn}] = static_cast<int32_t>(down);
        // The order must match the order of the values in the rows above, since the two lists are
        // paired by index. A row may give at most ten values.
        const uint32_t columns[] = {LookAtSettings::YawMinColumn,       LookAtSettings::YawMaxColumn,
                                    LookAtSettings::PitchMinColumn,     LookAtSettings::PitchMaxColumn,
                                    LookAtSettings::MaxYawTurnColumn,   LookAtSettings::MaxPitchTurnColumn,
                                    LookAtSettings::MinSpeedColumn,     LookAtSettings::MaxSpeedColumn,
                                    LookAtSettings::NearAngleColumn,    LookAtSettings::FarAngleColumn};
        for (size_t i = 0; i < degrees.size(); ++i)
            floats[{row, columns[i]}] = degrees[i];
    }
    bool HasTable(int32_t table) const override { return table == LookAtSettings::Table; }
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        return Find(ints, table, row, column, out);
    }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        return Find(floats, table, row, column, out);
    }
    template <class T>
    static bool Find(const std::map<std::pair<int32_t, uint32_t>, T>& cells, int32_t table, int32_t row,
                     uint32_t column, T& out)
    {
        // A cell is keyed by row and column alone, so the table number is checked separately. On a
        // miss the result is false and out keeps the value the caller gave it.
        const auto found = cells.find({row, column});
        if (table != LookAtSettings::Table || found == cells.end())
            return false;
        out = found->second;
        return true;
    }

    std::map<std::pair<int32_t, uint32_t>, int32_t> ints;
    std::map<std::pair<int32_t, uint32_t>, float> floats;
    ItemRules* previous = nullptr;
};

// A model with the sweeps of rows 0 and 1, recording
// every weight and time it is sent.
struct Model final : AnimBase
{
    Model()
    {
        for (const uint32_t animation : {Level, Up, Down, FlatLevel})
            SetAnimationLength(animation, SweepMs);
    }
    void SetBlendAnimationWeight(uint32_t animation, float weight, float blendTime) override
    {
        // The base call keeps the held state that Held() reads back, while the list below keeps
        // the history. Tests need both: one for the final pose, the other to count sends and look
        // at each value.
        AnimBase::SetBlendAnimationWeight(animation, weight, blendTime);
        sent.push_back({animation, weight, blendTime, false});
    }
    void SetBlendAnimationTime(uint32_t animation, float seconds) override
    {
        AnimBase::SetBlendAnimationTime(animation, seconds);
        sent.push_back({animation, seconds, 0.0f, true});
    }
    struct Sent
    {
        uint32_t animation;
        float value;
        float blendTime;
        // Tells the two kinds of entry apart: true means value is a time in seconds and blendTime
        // is only a filler 0, false means value is a weight.
        bool time;
    };
    std::vector<Sent> sent;
};

// The table is declared before the model and so is built first, which loads the settings before a
// test can call Make. Each test gets a new fixture and with it a new load. Controllers are locals
// of the test body, so the model they point to outlives them.
struct LookAt : testing::Test
{
    Table table;
    Model model;

    PartLookAtController Make(int32_t row) { return PartLookAtController(Animation::GetLookAtSettings(row), &model); }
    // Level, up and down weights and the sweep time the model holds now.
    std::vector<float> Held() const
    {
        // Callers index this list by position: level, up, down, then seconds. The entries are
        // dereferenced unchecked, so a controller that started all three sweeps must have been
        // made first.
        std::vector<float> held;
        for (const uint32_t animation : {Level, Up, Down})
            held.push_back(model.GetBlendAnimation(animation)->weight);
        held.push_back(model.GetBlendAnimation(Level)->seconds);
        return held;
    }
};

TEST_F(LookAt, SettingsComeInRadiansWithTheTurnLimitsWithinTheRangesAndTheMirrorEditsThem)
{
    // Kept as a reference on purpose: the checks after ApplyLookAtDegrees read the changed record
    // through it.
    const LookAtSettings& head = Animation::GetLookAtSettings(0);
    EXPECT_EQ(head.levelAnimation, static_cast<int32_t>(Level));
    EXPECT_FLOAT_EQ(head.yawMin, Radians(-60.0f));
    EXPECT_FLOAT_EQ(head.pitchMax, Radians(40.0f));
    EXPECT_FLOAT_EQ(head.minSpeed, Radians(30.0f));
    // The angles are stored as cosines of their half, the form in which a unit quaternion's w
    // holds a rotation angle. 10 degrees become cos 5, about 0.996, and 60 become cos 30, about
    // 0.866.
    EXPECT_FLOAT_EQ(head.nearCos, std::cos(Radians(10.0f) / 2.0f));
    EXPECT_FLOAT_EQ(head.farCos, std::cos(Radians(60.0f) / 2.0f));
    // Row 0's 45 degrees fit within 60 on either side and stay. Row 1's pitch runs from 0 to 20,
    // yet its limit of 30 drops to 0 and not to 20: the nearer end decides.
    EXPECT_FLOAT_EQ(head.maxYawTurn, Radians(45.0f));
    // Row 1's 30 degrees of turn stop at its ranges' ends at 0.
    EXPECT_FLOAT_EQ(Animation::GetLookAtSettings(1).maxPitchTurn, 0.0f);
    EXPECT_FLOAT_EQ(Animation::GetLookAtSettings(1).maxYawTurn, 0.0f);
    EXPECT_EQ(Animation::GetLookAtSettings(3).levelAnimation, 0) << "no fourth record";

    // The table is read once; a changed cell counts from the next load on.
    table.floats[{0, LookAtSettings::YawMinColumn}] = -50.0f;
    EXPECT_FLOAT_EQ(Animation::GetLookAtSettings(0).yawMin, Radians(-60.0f));

    Animation::LookAtDegrees& degrees = *Animation::GetLookAtDegrees(0);
    EXPECT_NEAR(degrees.maxSpeed, 180.0f, 1e-3f);
    EXPECT_NEAR(degrees.nearAngle, 10.0f, 1e-3f);
    EXPECT_NEAR(degrees.maxYawTurn, 45.0f, 1e-3f);
    degrees.minSpeed = 90.0f;
    degrees.farAngle = 90.0f;
    Animation::ApplyLookAtDegrees();
    EXPECT_FLOAT_EQ(head.minSpeed, Radians(30.0f)) << "an unmarked mirror stays a mirror";
    Animation::SetLookAtDegreesEdited(true);
    Animation::ApplyLookAtDegrees();
    // The mark is not part of the fixture, so it is taken back here to keep a later apply from
    // writing the mirror into the records.
    Animation::SetLookAtDegreesEdited(false);
    EXPECT_FLOAT_EQ(head.minSpeed, Radians(90.0f));
    EXPECT_FLOAT_EQ(head.farCos, std::cos(Radians(45.0f)));
}

TEST_F(LookAt, AttachingStartsTheSweepsLevelAndSendsTheRestPose)
{
    PartLookAtController head = Make(0);
    ASSERT_TRUE(head.IsEnabled());
    EXPECT_NEAR(head.GetSweepLength(), Sweep, 1e-5f);
    for (const uint32_t animation : {Level, Up, Down})
        ASSERT_TRUE(model.GetBlendAnimation(animation) && model.GetBlendAnimation(animation)->started);
    // Rest: level, no pitch, the middle of the sweep.
    const std::vector<float> held = Held();
    EXPECT_FLOAT_EQ(held[0], 1.0f);
    EXPECT_FLOAT_EQ(held[1], 0.0f);
    EXPECT_FLOAT_EQ(held[2], 0.0f);
    // Yaw 0 lies 60 degrees into a range of 120 degrees, hence half the sweep, moved on by the
    // frame that is skipped.
    EXPECT_NEAR(held[3], Sweep * 0.5f + PartLookAtController::SweepFrameSeconds, 1e-5f);
    for (const Model::Sent& sent : model.sent)
        EXPECT_TRUE(sent.time || sent.blendTime == -1.0f) << "the model's own fade unless told otherwise";

    // Head tracking scales the record's two speeds.
    EXPECT_FLOAT_EQ(head.GetYawFactor(), Radians(30.0f));
    // Despite their names, the two factors start out as the row's slowest and fastest speed, 30
    // and 180, and not as values per axis.
    EXPECT_FLOAT_EQ(head.GetPitchFactor(), Radians(180.0f));
    // Row 3 has no record and gives no controller. Row 2 has a record, so a controller is made
    // even though its level sweep is missing and it stays disabled.
    EXPECT_EQ(Animation::CreatePartLookAtController(&model, 3), nullptr);
    EXPECT_NE(Animation::CreatePartLookAtController(&model, 2), nullptr);
}

TEST_F(LookAt, APartWhoseModelLacksTheLevelSweepStaysAtRest)
{
    PartLookAtController part = Make(2);
    EXPECT_FALSE(part.IsEnabled());
    const Math::Quaternion held = part.TurnToward(Look(30.0f, 10.0f), Snap);
    EXPECT_FLOAT_EQ(held.w, 1.0f);
    EXPECT_TRUE(model.sent.empty());
    PartLookAtController unattached(Animation::GetLookAtSettings(0), nullptr);
    EXPECT_FLOAT_EQ(unattached.TurnToward(Look(30.0f, 10.0f), Snap).w, 1.0f);
}

TEST_F(LookAt, TurnsBeyondTheLimitTakeExactlyTheLimitTowardTheirSideAndATargetBehindTurnsSideways)
{
    // Row 0 allows 45 degrees of yaw, so 80 ends at 45 and 30 is reached in full. At 180 both
    // sides are equally far, and the positive one is expected.
    const struct
    {
        float yaw;
        float expectedYaw;
    } cases[] = {{80.0f, 45.0f}, {-80.0f, -45.0f}, {180.0f, 45.0f}, {30.0f, 30.0f}};
    for (const auto& c : cases)
    {
        // A new controller per case, so that each turn starts from rest and not from the pose of
        // the case before.
        PartLookAtController head = Make(0);
        const Math::Quaternion held = head.TurnToward(Look(c.yaw, 0.0f), Snap);
        EXPECT_NEAR(held.GetYaw(), c.expectedYaw, 1e-3f) << c.yaw;
        EXPECT_NEAR(held.GetPitchDegrees(), 0.0f, 1e-3f) << c.yaw << ": a turn sideways, never over the top";
    }
}

TEST_F(LookAt, PitchSetsTheUpAndDownWeightsAndYawTheSweepTime)
{
    // An upward pitch is divided by the upper end and a downward one by the lower: 10 of 40 gives
    // up 0.25 and level 0.75, -15 of -30 gives down 0.5. Yaw 20 is 20 + 60 = 80 degrees into the
    // 120 of the range.
    const struct
    {
        float yaw;
        float pitch;
        std::vector<float> weights;
    } cases[] = {
        {0.0f, 0.0f, {1.0f, 0.0f, 0.0f, Sweep * 0.5f}},
        {20.0f, 10.0f, {0.75f, 0.25f, 0.0f, Sweep * (80.0f / 120.0f)}},
        {-20.0f, -15.0f, {0.5f, 0.0f, 0.5f, Sweep * (40.0f / 120.0f)}},
    };
    for (const auto& c : cases)
    {
        PartLookAtController head = Make(0);
        head.TurnToward(Look(c.yaw, c.pitch), Snap);
        std::vector<float> held = Held();
        held[3] -= PartLookAtController::SweepFrameSeconds;
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_NEAR(held[i], c.weights[i], 1e-4f) << c.yaw << "/" << c.pitch << " value " << i;
    }
}

TEST_F(LookAt, FramesEaseTowardTheTargetNoSlowerThanTheSlowestSpeedAndNeverPastIt)
{
    PartLookAtController head = Make(0);
    const float target = 40.0f;
    float yaw = 0.0f;
    float speed = 0.0f;
    int frames = 0;
    // The frame cap ends the loop if the turn never arrives; the checks after it then fail instead
    // of the test hanging.
    while (frames < 200 && std::fabs(yaw - target) > 1e-3f)
    {
        const float before = yaw;
        yaw = head.TurnToward(Look(target, 0.0f), Frame).GetYaw();
        ++frames;
        ASSERT_LE(yaw, target + 1e-3f) << "frame " << frames;
        // The slowest speed is 30 degrees a second, so a frame must gain at least 1 degree, or
        // whatever is left when that is less.
        ASSERT_GE(yaw - before, std::min(30.0f * Frame, target - before) - 1e-3f) << "frame " << frames;
        // A negative speed means the part is at rest, so such a frame has no speed to compare.
        if (head.GetCurrentSpeed() >= 0.0f)
        {
            EXPECT_GE(head.GetCurrentSpeed(), speed) << "a turn under way does not slow down";
            speed = head.GetCurrentSpeed();
        }
    }
    EXPECT_NEAR(yaw, target, 1e-3f);
    // At the slowest speed alone the turn would need 40 frames, so fewer shows that it speeds up
    // on the way.
    EXPECT_LT(frames, 40) << "40 degrees at 30 to 180 degrees a second";
    EXPECT_EQ(head.GetCurrentSpeed(), -1.0f) << "at rest on arrival";
}

TEST_F(LookAt, AnUnchangedPoseIsNotSentAgain)
{
    PartLookAtController head = Make(0);
    head.TurnToward(Look(20.0f, 5.0f), Snap);
    const size_t sends = model.sent.size();
    head.TurnToward(Look(20.0f, 5.0f), 0.0f);
    // The last argument forces a send. Without it a pose equal to the one last sent is dropped,
    // and with it the same pose goes out in full.
    head.Update(0.0f, head.GetRotation(), false);
    EXPECT_EQ(model.sent.size(), sends);
    head.Update(0.0f, head.GetRotation(), true);
    EXPECT_EQ(model.sent.size(), sends + 6) << "three weights and three times when asked";
}

TEST_F(LookAt, ARowThatWouldDivideByZeroSendsOnlyFiniteValues)
{
    PartLookAtController flat = Make(1);
    ASSERT_TRUE(flat.IsEnabled());
    // All steps run on one controller, so each starts from the rotation the last one left. They
    // cover yaw in an empty range, pitch below it, a target behind, and a frame of no duration.
    const std::tuple<float, float, float> steps[] = {
        {30.0f, 10.0f, Frame}, {0.0f, -20.0f, Frame}, {180.0f, 0.0f, Snap}, {0.0f, 0.0f, 0.0f}};
    for (const auto& [yaw, pitch, seconds] : steps)
        flat.TurnToward(Look(yaw, pitch), seconds);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(model.sent.empty());
    for (const Model::Sent& sent : model.sent)
        EXPECT_TRUE(std::isfinite(sent.value)) << sent.animation;
    // An empty yaw range holds the middle of the sweep.
    EXPECT_NEAR(model.GetBlendAnimation(FlatLevel)->seconds, Sweep * 0.5f + PartLookAtController::SweepFrameSeconds,
                1e-5f);
    EXPECT_TRUE(std::isfinite(flat.GetRotation().w));
}
}
}
