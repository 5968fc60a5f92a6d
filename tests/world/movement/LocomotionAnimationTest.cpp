// The locomotion animation against a recording model with a small animation table: the female
// sets, playback rates, start, stop and turn one-offs and their scales, the states, the lean, the
// stop points and the start offset, and the faults of rates and stop scales that divide by zero.
#include "tests/world/objects/ItemRulesFake.h"
#include "world/movement/LeanController.h"
#include "world/movement/MovementAnimController.h"
#include "world/movement/RowNameTable.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/AppearanceServices.h"

#include "base/math/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace LocomotionAnimationTestLocal
{
// Drives MovementAnimController and LeanController frame by frame and reads the outcome from their
// getters and from a model that only records calls. The fixture fills two rule tables, one with
// animation names by id and one with appearance rows, and gives the model root motions under the
// same ids. Most tests set the appearance first, then mode and movement input, and then call
// Update. Animation ends and stop points arrive as events, because the recording model never
// finishes an animation by itself.
constexpr uint32_t SetName = 0xEB48D02Au, AlternateSetName = 0x75F492ECu, WalkAnimationSpeed = 0xCD9CC343u,
                   RunAnimationSpeed = 0xBD6D4446u, WalkSpeed = 0x958F23C8u, RunSpeed = 0xA0DCD78Cu,
                   RowName = 0x7A398AF9u;
// Has to stay below the 8 rows that the fixture gives table 2.
constexpr uint16_t Row = 5;

// Gives the strings a standard type that can serve as a map key and be compared in expectations.
std::u16string Text(const YDBase::YDString& s)
{
    return std::u16string(s.c_str(), s.Length());
}

// Records what the controller asks of it; knows the animations of its table.
struct RecordingModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&, bool) override
    {
    }
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }

    // The last argument is ignored, so a weight reaches its new value at once and tests can read
    // it straight after an Update.
    void SetNodeWeight(const YDBase::YDString& node, float weight, float) override { weights[Text(node)] = weight; }
    float GetNodeWeight(const YDBase::YDString& node) const override
    {
        const auto it = weights.find(Text(node));
        // A node that was never given a weight reads as 0.
        return it == weights.end() ? 0.0f : it->second;
    }
    void StartClips(const std::vector<YDBase::YDString>&, float, float offset) override
    {
        clipsRunning = true;
        clipOffset = offset;
    }
    void StopClips(const std::vector<YDBase::YDString>&) override { clipsRunning = false; }
    void SetClipRate(const YDBase::YDString&, float rate) override { clipRate = rate; }
    // oneOff holds just the latest animation, while played keeps the whole history, which lets a
    // test prove that nothing was started.
    void PlayOneOff(uint32_t animation, float rate) override
    {
        oneOff = animation;
        oneOffRate = rate;
        played.push_back(animation);
    }
    // Id 0 stands for no one-off, and IsPlayingOneOff is derived from it. The rate and the history
    // are kept.
    void StopOneOff() override { oneOff = 0; }
    uint32_t GetOneOffAnimation() const override { return oneOff; }
    bool IsPlayingOneOff() const override { return oneOff != 0; }
    // On an unknown id this returns false and leaves out untouched.
    bool FindAnimationMotion(uint32_t animation, AnimationMotion& out) const override
    {
        const auto it = motions.find(animation);
        if (it == motions.end())
            return false;
        out = it->second;
        return true;
    }
    bool HasAnimation(uint32_t animation) const override { return motions.count(animation) != 0; }
    void SetTransitionBlend(float value) override { transitionBlend = value; }
    void SetRootMotionScale(float scale) override { rootScale = scale; }
    void SetRotationScale(float scale) override { rotationScale = scale; }

    std::map<std::u16string, float> weights;
    std::map<uint32_t, AnimationMotion> motions;
    std::vector<uint32_t> played;
    bool clipsRunning = false;
    float clipOffset = 0.0f;
    float clipRate = -1.0f;
    uint32_t oneOff = 0;
    float oneOffRate = 0.0f;
    float transitionBlend = 0.0f;
    float rootScale = 0.0f;
    float rotationScale = 0.0f;
};

// Answers resource lookups from a set of file names while it is in scope. It installs itself on
// construction and puts the earlier services back on destruction, so instances must end in reverse
// order of creation.
struct FemaleSets final : AppearanceServices
{
    // Runs after the member initialisers, so the nullptr default does not overwrite the pointer
    // that Install returns.
    FemaleSets() { previous = Install(this); }
    ~FemaleSets() override { Install(previous); }
    bool ResourceExists(const YDBase::YDString& name) override { return files.count(Text(name)) != 0; }
    std::set<std::u16string> files;
    AppearanceServices* previous = nullptr;
};

// Table 0 maps ids to names and table 2 holds appearance rows. The ids in table 0 are also the
// keys of model.motions, so a new animation with root motion needs an entry in both.
struct Locomotion : testing::Test
{
    Locomotion()
    {
        // The name table is a shared instance, so it is emptied here and again in the destructor
        // to keep names from leaking between tests.
        RowNameTable::Instance().Clear();
        // Must exceed the highest id used, which is 93.
        rules.rows[0] = 100;
        for (const auto& [id, name] : std::map<int32_t, std::u16string>{
                 {59, u"turn_r"}, {61, u"turn_l"}, {65, u"lean_r"}, {85, u"start_walk"}, {93, u"start_q_walk"},
                 {30, u"stop_run"}, {31, u"stop_walk"}, {54, u"walk_point"}, {70, u"run_point"}, {12, u"other"}})
            rules.strings[{0, id, RowName}] = name;
        rules.rows[2] = 8;
        rules.strings[{2, Row, SetName}] = u"mm_loco.anb";
        rules.strings[{2, Row, AlternateSetName}] = u"mm_strafe.anb";
        rules.floats[{2, Row, WalkAnimationSpeed}] = 1.5f;
        rules.floats[{2, Row, RunAnimationSpeed}] = 5.0f;
        rules.floats[{2, Row, WalkSpeed}] = 2.0f;
        rules.floats[{2, Row, RunSpeed}] = 6.0f;
        // Lengths matter to the scaling tests: the run stop carries 4 units, the walk stop 1 and
        // both starts 2, all along +y.
        motion(30, {0.0f, 4.0f, 0.0f});
        motion(31, {0.0f, 1.0f, 0.0f});
        motion(85, {0.0f, 2.0f, 0.0f});
        motion(93, {0.0f, 2.0f, 0.0f});
        // A turn whose root turns 90 degrees in 0.8 seconds.
        model.motions[59] = {0.8f, {0.0f, 0.0f, 0.0f}, Math::QuaternionFromEulerDegrees(-90.0f, 0.0f, 0.0f)};
        model.motions[61] = {0.8f, {0.0f, 0.0f, 0.0f}, Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f)};
    }
    ~Locomotion() override { RowNameTable::Instance().Clear(); }
    // Every motion made here lasts one second and has no rotation; the turns are filled in
    // directly because they need both.
    void motion(uint32_t id, const Math::Vector3f& root) { model.motions[id] = {1.0f, root, {}}; }
    // Move and desired direction are the same here, so the angle that matters is the one between
    // move and facing. The remaining distance stays at -1 unless a test is about scaling to it.
    MovementAnimController::Input Input(const Math::Vector3f& move, const Math::Vector3f& facing, float speed,
                                        float target, float remaining = -1.0f)
    {
        MovementAnimController::Input input;
        input.moveDirection = move;
        input.desiredDirection = move;
        input.facing = facing;
        input.speed = speed;
        input.targetSpeed = target;
        input.remainingDistance = remaining;
        return input;
    }
    // The name goes into both animationName and text. The second string carries the stop's name
    // for type 25 and a frame count for type 26.
    AnimationEvent Event(int32_t type, const char16_t* name, const char16_t* second = u"")
    {
        AnimationEvent event;
        event.type = type;
        event.animationName = name;
        event.text = name;
        event.secondText = second;
        return event;
    }
    ObjectFakes::TableRules rules;
    RecordingModel model;
};

TEST_F(Locomotion, AFemaleAppearanceTakesTheFemaleSetsWhereTheyExist)
{
    FemaleSets files;
    // Only the strafe set has a female file, so the locomotion set has to fall back to its plain
    // name. The names handed back have lost their .anb ending.
    files.files.insert(u"mm_strafe_fem.anb");
    MovementAnimController female(&model);
    female.SetAppearance(Row, 2);
    EXPECT_EQ(Text(female.GetSetName()), u"mm_loco");
    EXPECT_EQ(Text(female.GetAlternateSetName()), u"mm_strafe_fem");
    // Built while the female file is still present, so the plain name comes from the second
    // argument and not from a missing file.
    MovementAnimController male(&model);
    male.SetAppearance(Row, 1);
    EXPECT_EQ(Text(male.GetAlternateSetName()), u"mm_strafe");
    EXPECT_NE(male.GetLeanController(), nullptr);
    MovementAnimController unknown(&model);
    // Row 7 lies within the table's 8 rows but has no cells, and such a row yields no lean
    // controller.
    unknown.SetAppearance(7, 1);
    EXPECT_EQ(unknown.GetLeanController(), nullptr);
}

TEST_F(Locomotion, PlaybackRatesFollowTheSpeedAndIgnoreAnimationSpeedsOfZero)
{
    MovementAnimController controller(&model);
    controller.SetAppearance(Row, 1);
    // Below walk speed by the walk clip, at run speed by the run clip, between them blended.
    EXPECT_FLOAT_EQ(controller.GetAnimationRate(1.5f), 1.0f);
    // 6 / 5 = 1.2, the speed over the run clip's own speed.
    EXPECT_FLOAT_EQ(controller.GetAnimationRate(6.0f), 1.2f);
    // 4 is halfway between 2 and 6, so this is the mean of the walk clip's rate at walk speed, 2 /
    // 1.5, and the run clip's rate at run speed, 6 / 5.
    EXPECT_FLOAT_EQ(controller.GetAnimationRate(4.0f), (2.0f / 1.5f + 1.2f) / 2.0f);
    // 3 is a quarter of the way from 2 to 6, yet the blend is 0.5, so it is not the linear share
    // of that range.
    EXPECT_FLOAT_EQ(controller.GetRunBlend(3.0f), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetRunBlend(1.0f), 0.0f);

    // Equal walk and run speeds use the run clip for every speed; an animation speed of 0 reads 1.
    rules.floats[{2, 6, WalkSpeed}] = 3.0f;
    rules.floats[{2, 6, RunSpeed}] = 3.0f;
    rules.floats[{2, 6, RunAnimationSpeed}] = 0.0f;
    rules.floats[{2, 6, WalkAnimationSpeed}] = -2.0f;
    MovementAnimController level(&model);
    level.SetAppearance(6, 1);
    // Below, at and above the shared speed of 3. With the divisor read as 1 the rate equals the
    // speed, so 7 gives 7.
    for (const float speed : {0.5f, 3.0f, 7.0f})
    {
        EXPECT_FLOAT_EQ(level.GetAnimationRate(speed), speed) << speed;
        EXPECT_TRUE(std::isfinite(level.GetAnimationRate(speed)));
    }
}

TEST_F(Locomotion, AStartWithAQuarterTurnBelowRunSpeedPlaysItsTurnStartAndReachesMoving)
{
    MovementAnimController controller(&model);
    controller.SetAppearance(Row, 1);
    controller.SetMode(1);
    // Moving +x while facing +y: a 90 degree turn to the right, below the run speed of 6.
    controller.SetMovementInput(Input({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, 2.0f, 1.0f));
    controller.Update(33);
    EXPECT_EQ(controller.GetState(), MovementAnimController::StateStarting);
    // 93 is start_q_walk, chosen over the straight start 85 because of the quarter turn.
    EXPECT_EQ(model.oneOff, 93u);
    EXPECT_NEAR(model.transitionBlend, 1.0f, 1e-5f);
    // One unit left of a start that carries two: half its root motion.
    EXPECT_FLOAT_EQ(model.rootScale, 0.5f);
    // Its end, by name, moves on to the moving state with the clips running.
    EXPECT_TRUE(controller.HandleEvent(Event(11, u"start_q_walk")));
    EXPECT_EQ(controller.GetState(), MovementAnimController::StateMoving);
    EXPECT_TRUE(model.clipsRunning);
    // Indexing the map creates a missing entry as 0, so a weight that was never set fails here.
    EXPECT_FLOAT_EQ(model.weights[u"Motion"], 1.0f);
    // A straight walk start from facing +y, turning left, is 85.
    MovementAnimController straight(&model);
    straight.SetAppearance(Row, 1);
    straight.SetMode(1);
    // Move and facing agree, so there is no angle to turn through. The model is shared with the
    // first controller, and its oneOff is overwritten by this start.
    straight.SetMovementInput(Input({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, 2.0f));
    straight.Update(33);
    EXPECT_EQ(model.oneOff, 85u);
}

TEST_F(Locomotion, StopsScaleToTheDistanceLeftAndNeverDivideByNothing)
{
    struct Case
    {
        uint32_t stop;
        float remaining;
        float scale;
    };
    // A stop without root motion makes the divisor zero; the scale must then be 1.
    motion(32, {0.0f, 0.0f, 0.0f});
    rules.strings[{0, 32, RowName}] = u"stop_still";
    // Row 32 gets its name after the fixture's own set-up, so the table is emptied to let the new
    // name be found.
    RowNameTable::Instance().Clear();
    // 10% of a run stop's 4 units left is below a quarter: 0.25.
    for (const Case& c : {Case{30, 0.4f, 0.25f}, Case{30, 2.0f, 0.5f}, Case{32, 1.0f, 1.0f}})
    {
        // The controller is new for each case but the model is not, so every expectation below
        // must rest on a value written in this round.
        MovementAnimController controller(&model);
        controller.SetAppearance(Row, 1);
        controller.SetMode(1);
        controller.SetMovementInput(Input({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, 2.0f));
        controller.Update(33);
        // Ends the start without an end event, the short way into the moving state.
        controller.ExitTransition();
        ASSERT_EQ(controller.GetState(), MovementAnimController::StateMoving);
        const std::u16string name = c.stop == 30 ? u"stop_run" : c.stop == 32 ? u"stop_still" : u"stop_walk";
        // The stop is named by the event's second text and looked up to an id. It has to be chosen
        // before the mode change below, which plays it.
        EXPECT_TRUE(controller.HandleEvent(Event(25, u"other", name.c_str())));
        ASSERT_EQ(controller.GetChosenStopId(), static_cast<int32_t>(c.stop));
        controller.SetMode(3);
        controller.SetMovementInput(Input({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, c.remaining));
        controller.Update(33);
        EXPECT_EQ(controller.GetState(), MovementAnimController::StateStopping);
        EXPECT_EQ(model.oneOff, c.stop);
        // Distance left over the stop's length: 2 / 4 = 0.5, while 0.4 / 4 = 0.1 is raised to
        // 0.25.
        EXPECT_FLOAT_EQ(model.rootScale, c.scale) << c.stop << " " << c.remaining;
        EXPECT_TRUE(std::isfinite(model.rootScale));
    }
}

TEST_F(Locomotion, TurnsInPlaceAreForWideAnglesOnly)
{
    MovementAnimController controller(&model);
    controller.SetAppearance(Row, 1);
    controller.SetMode(4);
    // 25 degrees: nothing plays and the turning state is left at once.
    controller.SetMovementInput(Input(Math::DirectionFromHeadingDegrees(25.0f), {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f));
    controller.Update(33);
    EXPECT_EQ(controller.GetState(), MovementAnimController::StateIdle);
    EXPECT_TRUE(model.played.empty());
    // 90 degrees to the left: turn 61 at min(1.3, 120 / 90 x 0.8), turning the root 90 / 90.
    controller.SetMovementInput(Input(Math::DirectionFromHeadingDegrees(90.0f), {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f));
    // The controller went back to idle after the narrow angle, so the same mode with a wider angle
    // can start a turn here.
    controller.Update(33);
    EXPECT_EQ(controller.GetState(), MovementAnimController::StateTurning);
    EXPECT_EQ(model.oneOff, 61u);
    // 120 / 90 x 0.8 is about 1.07, so the cap of 1.3 does not apply in this case.
    EXPECT_NEAR(model.oneOffRate, 120.0f / 90.0f * 0.8f, 1e-5f);
    EXPECT_NEAR(model.rotationScale, 1.0f, 1e-4f);
    // Leaving the turn mode breaks off the turn while its one-off is still playing, and the
    // one-off must be stopped with it.
    controller.SetMode(0);
    controller.Update(33);
    EXPECT_EQ(controller.GetState(), MovementAnimController::StateIdle);
    EXPECT_EQ(model.oneOff, 0u);
}

TEST_F(Locomotion, TheLeanBuildsInATurnHoldsOnAStraightAndThenRelaxes)
{
    LeanController lean;
    // The first call has no earlier direction to compare with, so it yields 0 and only records
    // where the creature is heading.
    EXPECT_FLOAT_EQ(lean.Update(33.0f, {0.0f, 1.0f, 0.0f}), 0.0f);
    // Turning right: the lean goes positive by the first rate, the frame's seconds.
    const float first = lean.Update(33.0f, Math::DirectionFromHeadingDegrees(-10.0f));
    EXPECT_NEAR(first, 0.033f, 1e-6f);
    const float second = lean.Update(33.0f, Math::DirectionFromHeadingDegrees(-20.0f));
    EXPECT_GT(second, first);
    // The same direction twice: 0, the lean kept; relaxing then brings it back.
    EXPECT_FLOAT_EQ(lean.Update(33.0f, Math::DirectionFromHeadingDegrees(-20.0f)), 0.0f);
    // The return value and the stored lean differ on a straight: Update gives 0 while GetLean
    // still holds the last lean.
    EXPECT_FLOAT_EQ(lean.GetLean(), second);
    lean.Relax(33.0f);
    EXPECT_LT(lean.GetLean(), second);
    // 100 steps of 33 ms are 3.3 seconds. The lean must end at 0 and not swing past it to the
    // other side.
    for (int32_t i = 0; i < 100; ++i)
        lean.Relax(33.0f);
    EXPECT_FLOAT_EQ(lean.GetLean(), 0.0f);
}

TEST_F(Locomotion, StopPointsCountByClassAndTheStartOffsetIsInThirtiethsOfASecond)
{
    MovementAnimController controller(&model);
    controller.SetAppearance(Row, 1);
    // A point of neither class sets the stop even while idle.
    EXPECT_TRUE(controller.HandleEvent(Event(25, u"other", u"stop_walk")));
    EXPECT_EQ(controller.GetChosenStopId(), 31);
    EXPECT_FLOAT_EQ(controller.GetStopThreshold(), 0.25f);

    controller.SetMode(1);
    controller.SetMovementInput(Input({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, 2.0f));
    controller.Update(33);
    controller.ExitTransition();
    // A second frame, now in the moving state, so the Walk and Run weights compared below belong
    // to moving at walk speed.
    controller.Update(33);
    ASSERT_EQ(controller.GetState(), MovementAnimController::StateMoving);
    // Walking: Walk outweighs Run, so a run-class point is ignored and a walk-class one taken.
    ASSERT_GT(model.weights[u"Walk"], model.weights[u"Run"]);
    controller.HandleEvent(Event(25, u"run_point", u"stop_run"));
    // 0 means no stop is chosen: the run-class point was not taken, and the 31 chosen while idle
    // no longer holds either.
    EXPECT_EQ(controller.GetChosenStopId(), 0);
    controller.HandleEvent(Event(25, u"walk_point", u"stop_walk"));
    EXPECT_EQ(controller.GetChosenStopId(), 31);

    EXPECT_TRUE(controller.HandleEvent(Event(26, u"", u"15")));
    // The text is a count of thirtieths: 15 / 30 = 0.5 seconds.
    EXPECT_FLOAT_EQ(controller.GetStartOffset(), 0.5f);
    // An event type the controller does not handle is reported back as false.
    EXPECT_FALSE(controller.HandleEvent(Event(3, u"")));
}
}
