/*
 * Builds small cutscene files in memory, loads them through a fixture and checks how individual
 * action types move, turn, frame or shake their actors. Specs go through the fixture's Load, which
 * adds a stage and gives the cutscene an offset and turned base, so world results differ from
 * local ones. Tests then drive single actors with Prepare, UpdateActions or an action's own Run
 * and compare positions and rotations with hand-worked numbers. Ground planes, actor heights and
 * the leader's height come from the shared world and are set before the actions that need them
 * run.
 */
#include "story/cutscene/CutsceneCurve.h"
#include "tests/story/CutscenePlaybackWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CutsceneKindsTests
{
using namespace CutsceneTestWorld;
using ConversationTestWorld::Alistan;
using ConversationTestWorld::Hero;
using Fixtures::CutsceneCurveSpec;
using Fixtures::CutsceneFileSpec;
using YD::Cutscene;

// The number alone decides which action class the loader builds. The shake test casts the result
// with static_cast, which checks nothing, so a wrong number there would be undefined behaviour and
// not a clean test failure.
constexpr uint8_t MakeActiveCameraType = 11;
constexpr uint8_t MoveSplineType = 17;
constexpr uint8_t RotateType = 18;
constexpr uint8_t ShakeType = 20;
constexpr uint8_t JumpToCameraType = 24;
constexpr uint8_t JumpToPlaceType = 25;
constexpr uint8_t SnapToWalkmeshType = 38;
constexpr uint8_t OrientationFollowsCurveType = 39;
constexpr uint8_t AutoAdjustHeightType = 43;
constexpr uint8_t SkipMarkerType = 47;

// The single key sits at time zero, yet tests run their actions at later times such as 0.5 and
// still expect this value.
CutsceneCurveSpec Constant(float value)
{
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, value}};
    return curve;
}

// The start decides whether Prepare already performs the jump: one starting at 0 is done by then,
// one starting at 1 waits for an update that reaches it.
Fixtures::CutsceneActionSpec JumpTo(const std::string& place, float start = 0.0f)
{
    Fixtures::CutsceneActionSpec jump = Action(JumpToPlaceType, start, start + 1.0f);
    jump.place = place;
    return jump;
}

// The hero and Alistan jump to their places; the camera (actor 3) jumps to the stage camera.
CutsceneFileSpec TwoActorsAndACamera(const std::string& heroPlace, const std::string& alistanPlace,
                                     const std::string& shot)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec hero = Actor("hero", 1);
    hero.actions = {JumpTo(heroPlace)};
    Fixtures::CutsceneActorSpec alistan = Actor("alistan", 2);
    alistan.actions = {JumpTo(alistanPlace)};
    Fixtures::CutsceneActorSpec camera = Actor("camera", 3);
    Fixtures::CutsceneActionSpec jump = Action(JumpToCameraType);
    jump.place = shot;
    camera.actions = {jump};
    // The order matters, because callers fetch the camera as index 2.
    spec.actors = {hero, alistan, camera};
    return spec;
}

// Positions pass through quaternion rotations, so exact equality would fail on rounding.
void ExpectNear(const Math::Vector3f& actual, const Math::Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Forward is +Y here. Comparing the turned vector, not the quaternion's components, also accepts q
// and -q, which stand for the same rotation. A quarter turn to the left gives (-1, 0, 0).
Math::Vector3f Forward(const Math::Quaternion& rotation)
{
    return Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 1.0f, 0.0f));
}

// Owns the world that the cutscenes load from. Tests keep their cutscenes in local variables,
// which are destroyed before the fixture and so never outlive it.
class CutsceneKinds : public ::testing::Test
{
protected:
    // A stage with its places and cameras; the cutscene stands at `base` turned a quarter left.
    std::unique_ptr<Cutscene> Load(CutsceneFileSpec spec, const std::vector<Fixtures::StagePlaceSpec>& places = {},
                                   const std::vector<Fixtures::StageCameraSpec>& cameras = {})
    {
        spec.stage = "scene.stg";
        world.files["scene.stg"] = Fixtures::WriteStageFile(places, cameras);
        auto cutscene = LoadSpec(world, spec);
        // With this base a point (x, y) of the scene lands at (10 - y, x) in the world; (3, 0)
        // becomes (10, 3).
        cutscene->SetBaseTransform(base, quarter);
        EXPECT_TRUE(cutscene->LoadStage());
        return cutscene;
    }
    // Indexes follow the order of the spec's actor list, not the actor ids, which start at 1 in
    // these specs.
    Cutscene::Actor& ActorAt(Cutscene& cutscene, size_t index) { return *cutscene.GetActors()[index]; }

    PlaybackWorld world;
    Math::Vector3f base{10.0f, 0.0f, 0.0f};
    Math::Quaternion quarter = Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f);
};

TEST_F(CutsceneKinds, MotionKindsApplyTheActorsBaseThenTheCutscenes)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActionSpec still = Action(MoveSplineType);
    // A curve that stands still gives no direction of travel, so the orientation action after it
    // has nothing to follow and must leave the rotation alone.
    still.curves = {Constant(0.0f), Constant(0.0f), Constant(0.0f)};
    Fixtures::CutsceneActorSpec mover = Actor("mover", 1);
    mover.basePosition[0] = 1.0f;
    mover.basePosition[1] = 2.0f;
    mover.actions = {still, Action(OrientationFollowsCurveType)};
    Fixtures::CutsceneActionSpec turn = Action(RotateType);
    turn.curves = {Constant(90.0f), Constant(0.0f), Constant(0.0f)};
    Fixtures::CutsceneActorSpec turner = Actor("turner", 2);
    turner.actions = {turn};
    spec.actors = {mover, turner};
    auto cutscene = Load(spec);

    Cutscene::Actor& moved = ActorAt(*cutscene, 0);
    moved.UpdateActions(0.0f, 0.5f, true);
    // The actor's base (1, 2) turned left is (-2, 1); adding the cutscene's (10, 0) gives (8, 1).
    ExpectNear(moved.GetPosition(), Math::Vector3f(8.0f, 1.0f, 0.0f));
    EXPECT_EQ(moved.GetInitialPosition(), moved.GetPosition());
    EXPECT_EQ(moved.GetLinearVelocity(), Math::Vector3f(0.0f, 0.0f, 0.0f));
    ExpectNear(Forward(moved.GetLocalRotation()), Math::Vector3f(0.0f, 1.0f, 0.0f));

    Cutscene::Actor& turned = ActorAt(*cutscene, 1);
    turned.UpdateActions(0.0f, 0.5f, true);
    ExpectNear(Forward(turned.GetLocalRotation()), Math::Vector3f(-1.0f, 0.0f, 0.0f));
    // The local quarter turn and the cutscene's quarter turn add up to a half turn, so forward
    // points along -Y.
    ExpectNear(Forward(turned.GetRotation()), Math::Vector3f(0.0f, -1.0f, 0.0f));
}

TEST_F(CutsceneKinds, JumpToPlaceStandsOnTheGroundAtItsPlace)
{
    // Two planes lie under the mark. The expected height of 0.5 shows that the one at 1.0, with
    // its nonzero second value, is passed over.
    world.ground.physics.planes = {{0.5f, 0}, {1.0f, 0x1000000u}};
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec early = Actor("early", 1);
    early.actions = {JumpTo("mark")};
    Fixtures::CutsceneActorSpec late = Actor("late", 2);
    late.actions = {JumpTo("mark", 1.0f)};
    Fixtures::CutsceneActorSpec lost = Actor("lost", 3);
    lost.actions = {JumpTo("nowhere")};
    spec.actors = {early, late, lost};
    Fixtures::StagePlaceSpec mark;
    mark.name = "mark";
    mark.position[0] = 3.0f;
    auto cutscene = Load(spec, {mark});
    for (Cutscene::Actor* actor : cutscene->GetActors())
        actor->Prepare();

    ExpectNear(ActorAt(*cutscene, 0).GetPosition(), Math::Vector3f(10.0f, 3.0f, 0.5f));
    // This jump starts at 1.0, so Prepare leaves the actor at the world's origin, not even at the
    // cutscene's base.
    ExpectNear(ActorAt(*cutscene, 1).GetPosition(), Math::Vector3f(0.0f, 0.0f, 0.0f));
    // An unknown place counts as the scene's own origin: the actor lands on the cutscene's base
    // and is still put on the ground.
    ExpectNear(ActorAt(*cutscene, 2).GetPosition(), Math::Vector3f(10.0f, 0.0f, 0.5f));
    EXPECT_EQ(world.ground.physics.queryFlags.front(), 36u);
    ActorAt(*cutscene, 1).UpdateActions(0.0f, 1.0f, true);
    ExpectNear(ActorAt(*cutscene, 1).GetPosition(), Math::Vector3f(10.0f, 3.0f, 0.5f));
}

TEST_F(CutsceneKinds, JumpToCameraFramesItsTargetsByHeight)
{
    struct Case
    {
        uint8_t framing;
        float heroHeight;
        float alistanHeight;
        float cameraHeight;
    };
    // The numbers fit a lift by the mean target height less 1.75, for framing 1 only. Heights 2.0
    // and 1.5 average 1.75, so the camera stays at 1.6; 2.0 and 2.0 lift it by 0.25 to 1.85.
    // Framings 3 and 0 leave it at 1.6.
    for (const Case& c : {Case{1, 2.0f, 1.5f, 1.6f}, Case{1, 2.0f, 2.0f, 1.85f}, Case{3, 2.0f, 2.0f, 1.6f},
                          Case{0, 2.0f, 2.0f, 1.6f}})
    {
        SCOPED_TRACE(std::to_string(c.framing) + " " + std::to_string(c.alistanHeight));
        world.ground.physics.planes = {{0.0f, 0}};
        world.heights = {{Hero, c.heroHeight}, {Alistan, c.alistanHeight}};
        const CutsceneFileSpec spec = TwoActorsAndACamera("left", "right", "shot");
        Fixtures::StagePlaceSpec left;
        left.name = "left";
        Fixtures::StagePlaceSpec right;
        right.name = "right";
        right.position[0] = 2.0f;
        Fixtures::StageCameraSpec shot;
        shot.name = "shot";
        shot.position[1] = -5.0f;
        shot.position[2] = 1.6f;
        shot.fieldOfView = 35.0f;
        shot.framing = c.framing;
        // Targets name places, not actors. The hero's height counts for "left" and Alistan's for
        // "right" because their jumps lead there.
        shot.secondTarget = "left";
        shot.targets = "right";
        auto cutscene = Load(spec, {left, right}, {shot});
        ASSERT_TRUE(cutscene->BindActorByName(W(u"hero"), Hero, true));
        ASSERT_TRUE(cutscene->BindActorByName(W(u"alistan"), Alistan, true));
        Cutscene::Actor& lens = ActorAt(*cutscene, 2);
        lens.UpdateActions(0.0f, 0.0f, true);
        EXPECT_NEAR(lens.GetPosition().z, c.cameraHeight, 1e-5f);
        EXPECT_FLOAT_EQ(lens.GetFieldOfView(), 35.0f);
    }
}

TEST_F(CutsceneKinds, ATwoShotStraightAboveItsTargetKeepsItsPitch)
{
    world.ground.physics.planes = {{0.0f, 0}};
    const CutsceneFileSpec spec = TwoActorsAndACamera("spot", "under", "top");
    Fixtures::StagePlaceSpec spot;
    spot.name = "spot";
    spot.position[1] = -3.0f;
    Fixtures::StagePlaceSpec under;
    under.name = "under";
    Fixtures::StageCameraSpec top;
    top.name = "top";
    // The camera stands at (0, 0, 5) with "under" at the origin straight below it, so the line to
    // that target has no horizontal part to take a heading from.
    top.position[2] = 5.0f;
    top.framing = 2;
    top.firstTarget = "spot";
    top.secondTarget = "under";
    auto cutscene = Load(spec, {spot, under}, {top});
    Cutscene::Actor& lens = ActorAt(*cutscene, 2);
    lens.UpdateActions(0.0f, 0.0f, true);
    const Math::Quaternion rotation = lens.GetRotation();
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                std::isfinite(rotation.w));
    // With no heading to be had, the camera keeps its own rotation, which in the world is just the
    // cutscene's quarter turn.
    ExpectNear(Forward(rotation), Forward(quarter));
    EXPECT_NEAR(lens.GetPosition().z, 5.0f, 1e-5f) << "two 1.75 tall actors on flat ground";
}

TEST_F(CutsceneKinds, ShakeSamplesEveryHundredthOfItsWindow)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActionSpec shake = Action(ShakeType, 0.0f, 1.0f);
    shake.shakeKind = 2;
    shake.seed = 7;
    shake.frequency = 10.0f;
    shake.curves = {Constant(1.0f), Constant(2.0f), Constant(0.5f)};
    Fixtures::CutsceneActionSpec backwards = shake;
    // The end stays at 1.0, so this window runs backwards and must give no samples.
    backwards.start = 2.0f;
    Fixtures::CutsceneActionSpec endless = shake;
    // At a hundred samples a second this window would need 400001 of them; the action gets none
    // instead.
    endless.end = 4000.0f;
    Fixtures::CutsceneActorSpec shaker = Actor("shaker", 1);
    shaker.actions = {shake, backwards, endless};
    spec.actors = {shaker};
    auto cutscene = Load(spec);
    Cutscene::Actor& actor = ActorAt(*cutscene, 0);
    auto* samples = static_cast<Cutscene::Actor::ActionShake*>(actor.GetActions()[0]);
    // One second in steps of 0.01 has 101 samples, since both ends count.
    ASSERT_EQ(samples->GetSampleCount(), 101);
    ASSERT_EQ(samples->samples.size(), 3u);
    // The index is cut off, not rounded: 0.999 falls at 99.9 and gives 99.
    EXPECT_EQ(samples->SampleIndex(0.999f), 99);
    EXPECT_EQ(samples->SampleIndex(1.0f), 100);
    EXPECT_EQ(static_cast<Cutscene::Actor::ActionShake*>(actor.GetActions()[1])->GetSampleCount(), 0);
    EXPECT_EQ(static_cast<Cutscene::Actor::ActionShake*>(actor.GetActions()[2])->GetSampleCount(), 0);

    // Starting from zero makes the position after the run equal to the sample itself.
    actor.SetLocalPosition(Math::Vector3f(0.0f, 0.0f, 0.0f));
    samples->Run(0.0f, 0.999f);
    ExpectNear(actor.GetLocalPosition(),
               Math::Vector3f(samples->samples[0][99], samples->samples[1][99], samples->samples[2][99]));
    // The envelope scales each curve's signal; a stored seed shakes the same every time.
    auto again = Load(spec);
    auto* same = static_cast<Cutscene::Actor::ActionShake*>(ActorAt(*again, 0).GetActions()[0]);
    for (int32_t k = 0; k < 101; ++k)
    {
        EXPECT_EQ(same->samples[1][k], samples->samples[1][k]);
        EXPECT_LE(std::abs(samples->samples[0][k]), 1.0f);
    }
}

TEST_F(CutsceneKinds, SkipMarkersAtTheEndAreDropped)
{
    struct Case
    {
        float duration;
        float marker;
        size_t kept;
    };
    // A marker at the end, 5.0 of 5.0, is dropped and one at 4.9 stays. With a duration of zero
    // there is no end to compare with, so the marker at 7.0 stays too.
    for (const Case& c : {Case{5.0f, 5.0f, 0}, Case{5.0f, 4.9f, 1}, Case{0.0f, 7.0f, 1}})
    {
        CutsceneFileSpec spec;
        spec.duration = c.duration;
        Fixtures::CutsceneActorSpec marks = Actor("marks", 1);
        marks.actions = {Action(SkipMarkerType, c.marker, c.marker)};
        spec.actors = {marks};
        EXPECT_EQ(LoadSpec(world, spec)->GetSkipMarkers().size(), c.kept) << c.duration << " " << c.marker;
    }
}

TEST_F(CutsceneKinds, HeightAdjustmentFollowsThePartyLeaderOnEveryRun)
{
    for (const float leader : {0.0f, 2.0f})
    {
        world.leaderHeight = leader;
        CutsceneFileSpec spec;
        Fixtures::CutsceneActorSpec lifted = Actor("lifted", 1);
        lifted.actions = {Action(AutoAdjustHeightType)};
        spec.actors = {lifted};
        auto cutscene = Load(spec);
        Cutscene::Actor& actor = ActorAt(*cutscene, 0);
        actor.SetLocalPosition(Math::Vector3f(0.0f, 0.0f, 1.0f));
        actor.UpdateActions(0.0f, 0.5f, true);
        actor.UpdateActions(0.0f, 0.6f, true);
        // Two runs with a leader of 2.0 raise the actor from 1.0 to 1.5, or 0.25 a run, which is
        // 2.0 less 1.75. A leader height of zero changes nothing.
        EXPECT_NEAR(actor.GetLocalPosition().z, leader > 0.0f ? 1.5f : 1.0f, 1e-5f) << leader;
    }
}

TEST_F(CutsceneKinds, SnappingToTheGroundMovesTheInitialPositionInWorldSpace)
{
    world.ground.physics.planes = {{1.0f, 0}};
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec dropped = Actor("dropped", 1);
    dropped.actions = {Action(SnapToWalkmeshType)};
    spec.actors = {dropped};
    auto cutscene = Load(spec);
    Cutscene::Actor& actor = ActorAt(*cutscene, 0);
    // The actor starts half a unit above the plane at 1.0, and the snap must bring down both the
    // current and the initial position.
    actor.SetPosition(Math::Vector3f(5.0f, 5.0f, 1.5f), true);
    actor.UpdateActions(0.0f, 0.5f, true);
    ExpectNear(actor.GetPosition(), Math::Vector3f(5.0f, 5.0f, 1.0f));
    ExpectNear(actor.GetInitialPosition(), Math::Vector3f(5.0f, 5.0f, 1.0f));
}
}
