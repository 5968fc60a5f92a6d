/*
 * Checks how a cutscene is read, bound to objects, run and undone, against a stand-alone world
 * instead of a running game. Most tests fill in a file spec, have LoadSpec turn it into a cutscene
 * that works on `world`, bind actors by id or name or let Prepare bind them by tag, and then call
 * UpdateActions, UpdatePose or PutBackObjects. Results are read from the cutscene or from `world`,
 * whose text log also shows how often and in which order calls came. Tests that register global
 * services or a running game take them back before those objects die. The last test checks little
 * and writes seed files when an environment variable asks for them.
 */
#include "story/cutscene/CutsceneCurve.h"
#include "story/cutscene/CutscenePlayerServices.h"
#include "story/cutscene/CutsceneStage.h"
#include "client/GameModeData.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "world/areas/FrameBufferEffects.h"
#include "tests/story/CutsceneWorld.h"
#include "tests/support/StubAnimatedModel.h"
#include "resources/gff4/GFF4Document.h"
#include "world/objects/CCCreature.h"
#include "world/actions/BezierSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace CutsceneTests
{
using namespace CutsceneTestWorld;
using ConversationTestWorld::Alistan;
using ConversationTestWorld::Guard;
using ConversationTestWorld::Hero;
using ConversationTestWorld::Morra;
using Fixtures::CutsceneCurveSpec;
using Fixtures::CutsceneFileSpec;
using YD::Cutscene;

// The pose override table is reached through static calls, so it outlives a single test. Clearing
// it on both sides keeps one test's override rows from changing the poses of the next, whatever
// order the tests run in.
class CutsceneTest : public ::testing::Test
{
protected:
    void SetUp() override { YD::PoseOverrideTable::Clear(); }
    void TearDown() override { YD::PoseOverrideTable::Clear(); }
    // Cutscenes are given this object's address. As a fixture member it outlives the cutscenes
    // held in a test body's locals, so their destructors can still call it.
    World world;
};

// --- curves ---

CutsceneCurveSpec TwoKeys(uint8_t kind)
{
    // Builds a rise from 0 to 10 over one second with a single segment of the given kind. The
    // handles sit at the thirds of the straight line, (1/3, 10/3) and (2/3, 20/3), so a Bezier
    // segment gives nearly the same values as a linear one and the kinds can be compared on equal
    // keys.
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, 0.0f}, {1.0f, 10.0f}};
    Fixtures::CutsceneSegmentSpec segment;
    segment.kind = kind;
    segment.first = {1.0f / 3.0f, 10.0f / 3.0f};
    segment.second = {2.0f / 3.0f, 20.0f / 3.0f};
    curve.segments = {segment};
    return curve;
}

// The cutscene's streaming curves are the curves under test: one document holds them all.
std::unique_ptr<Cutscene> WithCurves(World& world, std::vector<CutsceneCurveSpec> curves)
{
    // The curves keep the order of the vector, so a test can address each by its index in
    // GetStreamingCurves.
    CutsceneFileSpec spec;
    spec.streamingCurves = std::move(curves);
    return LoadSpec(world, spec);
}

TEST_F(CutsceneTest, CurvesEvaluateTheirKeysAndSegments)
{
    // A single key holds its value at every time: 5 at -5, 2 and 9, with the default of 7 ignored.
    // The default counts when there are no keys, as in `empty`, or when the segment kind is not
    // known, as in `unknown`, which reads -1 between its keys.
    CutsceneCurveSpec single;
    single.defaultValue = 7.0f;
    single.keys = {{2.0f, 5.0f}};
    CutsceneCurveSpec empty;
    empty.defaultValue = 7.0f;
    CutsceneCurveSpec unknown = TwoKeys(9);
    unknown.defaultValue = -1.0f;
    // The order here fixes the curve numbers in the table below: 0 single key, 1 linear, 2
    // stepped, 3 Bezier, 4 without keys, 5 unknown kind. Inserting a curve means renumbering the
    // cases.
    auto cutscene = WithCurves(world, {single, TwoKeys(1), TwoKeys(2), TwoKeys(0), empty, unknown});
    const auto& curves = cutscene->GetStreamingCurves();
    ASSERT_EQ(curves.size(), 6u);
    // The linear row at 0.99995 expects 10 where the plain line gives 9.9995, far outside the
    // tolerance, so a time this close to a key takes the key's value. The stepped curve holds 0 up
    // to 0.999 and jumps to 10 at 1. Before its first key the linear curve holds the value 0 but
    // still reports the segment's slope of 10.
    struct Case
    {
        size_t curve;
        float time;
        float value;
        float slope;
    };
    // Bezier values from tools/fixtures/cutscene_curves.py (single-precision Newton steps).
    const Case cases[] = {
        {0, -5.0f, 5.0f, 0.0f},       {0, 2.0f, 5.0f, 0.0f},          {0, 9.0f, 5.0f, 0.0f},
        {1, 0.5f, 5.0f, 10.0f},       {1, 0.99995f, 10.0f, 10.0f},    {1, -3.0f, 0.0f, 10.0f},
        {2, 0.999f, 0.0f, 0.0f},      {2, 1.0f, 10.0f, 0.0f},         {3, 0.1f, 0.99999994f, 10.0f},
        {3, 1.0f / 3.0f, 3.33333302f, 10.0f}, {3, 0.5f, 5.0f, 10.0f}, {3, 2.0f / 3.0f, 6.66666698f, 10.0f},
        {4, 3.0f, 7.0f, 0.0f},        {5, 0.5f, -1.0f, 0.0f},
    };
    // The slope is allowed ten times the error of the value, 1e-5 against 1e-6.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "curve " << c.curve << " at " << c.time);
        EXPECT_NEAR(curves[c.curve]->Evaluate(c.time), c.value, 1e-6f);
        EXPECT_NEAR(curves[c.curve]->EvaluateSlope(c.time), c.slope, 1e-5f);
    }
    // The thirds' Bezier runs within 1e-4 of the straight line.
    for (float t = 0.05f; t < 1.0f; t += 0.05f)
        EXPECT_NEAR(curves[3]->Evaluate(t), 10.0f * t, 1e-4f);
    EXPECT_EQ(curves[1]->GetKeyCount(), 2);
    EXPECT_EQ(curves[1]->GetKeyTime(1), 1.0f);
    EXPECT_EQ(curves[1]->GetKeyValue(1), 10.0f);
    EXPECT_EQ(curves[4]->GetKeyCount(), 0);
}

TEST_F(CutsceneTest, AKeyWithoutASegmentRecordRunsAsABezierWithItsHandlesAtTheOrigin)
{
    // Three keys make two spans, but only the first has a segment record, a linear one, so 0.25
    // reads 2.5. The span from key 1 to key 2 has to be worked out without a record.
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 4.0f}};
    curve.segments.resize(1);
    curve.segments[0].kind = 1;
    auto cutscene = WithCurves(world, {curve});
    const Cutscene::Curve& read = *cutscene->GetStreamingCurves()[0];
    EXPECT_NEAR(read.Evaluate(0.25f), 2.5f, 1e-6f);
    // This is the segment expected for the span without a record: the keys (1, 10) and (2, 4) as
    // its ends and both handles at (0, 0), outside the span's own time range. The comparison is
    // exact, so the curve has to reach the same result as BezierSegment to the last bit.
    const BezierSegment missing{{1.0f, 10.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 4.0f}};
    for (const float t : {1.25f, 1.5f, 1.9f})
    {
        EXPECT_EQ(read.Evaluate(t), BezierSegment::Evaluate(missing, t)) << t;
        EXPECT_EQ(read.EvaluateSlope(t), BezierSegment::EvaluateSlope(missing, t)) << t;
    }
    // With three keys the valid indices are 0 to 2. Index 3 is the first one past the end and -1
    // the first before the start, and both read 0 instead of reaching outside the key list.
    EXPECT_EQ(read.GetKeyTime(3), 0.0f) << "past the keys";
    EXPECT_EQ(read.GetKeyValue(-1), 0.0f);
}

TEST_F(CutsceneTest, KeysAtOneTimeGiveTheFirstValueNeverNaN)
{
    // A damaged last key stops the segment search, which then falls back to the first segment,
    // whose two keys share a time.
    CutsceneCurveSpec curve;
    // A linear step between the first two keys would divide by their time difference of 0. The
    // expected 3 is the first key's value, and the exact comparison would also fail on NaN, which
    // equals nothing.
    curve.keys = {{0.0f, 3.0f}, {0.0f, 5.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    curve.segments.resize(3);
    for (auto& segment : curve.segments)
        segment.kind = 1;
    // The same zero-length span without a damaged key, asked for its slope at the shared time.
    // Rise over run would be 2 / 0, and the answer has to be 0.
    CutsceneCurveSpec same;
    same.keys = {{1.0f, 3.0f}, {1.0f, 5.0f}};
    same.segments.resize(2);
    same.segments[0].kind = 1;
    auto cutscene = WithCurves(world, {curve, same});
    EXPECT_EQ(cutscene->GetStreamingCurves()[0]->Evaluate(0.5f), 3.0f);
    EXPECT_EQ(cutscene->GetStreamingCurves()[1]->EvaluateSlope(1.0f), 0.0f);
}

TEST_F(CutsceneTest, ActionsEvaluateTheirCurvesInCutsceneTime)
{
    // The action starts at 2 and its curve's keys lie at 2 and 3, so the keys are in cutscene
    // time. EvaluateCurve takes the time since the action's start: 0.5 becomes 2.0 + 0.5 = 2.5,
    // halfway between the keys, which gives 5. Read as cutscene time, 0.5 would lie before the
    // first key and give 0.
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec actor = Actor("a", 1);
    Fixtures::CutsceneActionSpec rotate = Action(18, 2.0f, 3.0f);
    CutsceneCurveSpec curve = TwoKeys(1);
    curve.keys = {{2.0f, 0.0f}, {3.0f, 10.0f}};
    rotate.curves = {curve};
    actor.actions = {rotate, Action(17)};
    spec.actors = {actor};
    auto cutscene = LoadSpec(world, spec);
    const auto& actions = cutscene->GetActors()[0]->GetActions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->EvaluateCurve(0, 0.5f), 5.0f);
    // Past the curves an action has, it reads 0.
    EXPECT_EQ(actions[0]->EvaluateCurve(1, 0.5f), 0.0f);
    EXPECT_EQ(actions[1]->GetCurveCount(), 0u);
    EXPECT_EQ(actions[1]->EvaluateCurve(0, 0.5f), 0.0f);
}

// --- the header ---

TEST_F(CutsceneTest, HeaderGivesFramesRateAndSetName)
{
    // The frame count is duration times rate: 2.5 s at 30 frames gives 75. The animation set name
    // loses its extension, while the script name is kept as written.
    CutsceneFileSpec spec;
    spec.duration = 2.5f;
    spec.animationSet = "cs_walk.anb";
    spec.script = "cs_skip";
    auto cutscene = LoadSpec(world, spec);
    EXPECT_EQ(cutscene->GetState(), Cutscene::Prepare);
    EXPECT_EQ(cutscene->GetFrameRate(), 30.0f);
    EXPECT_EQ(cutscene->GetFrameCount(), 75);
    EXPECT_EQ(Narrow(cutscene->GetAnimationSetName()), "cs_walk");
    EXPECT_EQ(Narrow(cutscene->GetScriptName()), "cs_skip");

    // A forced rate wins over the file's rate: 2.5 s at 24 gives 60 frames, where the file's own
    // 60 would give 150. The set name of four characters, with no extension in it, reads back as
    // empty.
    spec.animationSet = "abcd";
    spec.frameRate = 60;
    world.forcedRate = 24.0f;
    cutscene = LoadSpec(world, spec);
    EXPECT_EQ(cutscene->GetFrameRate(), 24.0f);
    EXPECT_EQ(cutscene->GetFrameCount(), 60);
    EXPECT_TRUE(cutscene->GetAnimationSetName().IsEmpty());
}

TEST_F(CutsceneTest, DamagedRateAndDurationStayInRange)
{
    // A rate of 0 would divide the current time, and each frame-stepped action takes a step per
    // frame: rates outside 1 to 1000 refuse the cutscene.
    struct Case
    {
        uint32_t rate;
        float duration;
        bool refused;
        int32_t frames;
    };
    // The accepted rows include both ends of the rate range, 1 and 1000. A duration that is NaN,
    // negative or infinite counts as no frames. The last row has a finite duration, but 1000 times
    // 1e30 is far beyond a 32-bit integer, so the count stops at the largest value instead of
    // overflowing in the conversion.
    const Case cases[] = {
        {0, 2.0f, true, 0},
        {1001, 2.0f, true, 0},
        {4000000000u, 1e30f, true, 0},
        {1000, 2.0f, false, 2000},
        {1, 2.0f, false, 2},
        {30, std::numeric_limits<float>::quiet_NaN(), false, 0},
        {30, -4.0f, false, 0},
        {30, std::numeric_limits<float>::infinity(), false, 0},
        {1000, 1e30f, false, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " fps for " << c.duration << " s");
        CutsceneFileSpec spec;
        spec.frameRate = c.rate;
        spec.duration = c.duration;
        // One actor is written so that the refused rows can show that loading stopped: the file
        // has an actor, but the cutscene has none.
        spec.actors = {Actor("guard", 2)};
        auto cutscene = LoadSpec(world, spec);
        if (c.refused)
        {
            EXPECT_EQ(cutscene->GetState(), Cutscene::Failed);
            EXPECT_TRUE(cutscene->GetActors().empty());
            continue;
        }
        EXPECT_NE(cutscene->GetState(), Cutscene::Failed);
        EXPECT_EQ(cutscene->GetFrameRate(), static_cast<float>(c.rate));
        EXPECT_EQ(cutscene->GetFrameCount(), c.frames);
        // An infinite or NaN duration must not survive loading under a frame count of 0, because
        // later time comparisons would use it.
        EXPECT_TRUE(std::isfinite(cutscene->GetDuration()));
    }
    // With a forced rate the file's rate is not used, so a rate of 0, which is refused in the
    // table above, does not matter here.
    world.forcedRate = 24.0f;
    CutsceneFileSpec capture;
    capture.frameRate = 0;
    EXPECT_NE(LoadSpec(world, capture)->GetState(), Cutscene::Failed) << "a forced rate does not read the file's";
}

TEST_F(CutsceneTest, DistanceSetsTheRenderersSquaredDistance)
{
    // The renderer works with squared distances, so the default spec ends up as 900, the square of
    // 30. The value found before loading, 100, is kept by the cutscene as the saved one.
    auto cutscene = LoadSpec(world, {});
    EXPECT_EQ(world.rendererDistance, 900.0f);
    EXPECT_EQ(cutscene->GetSavedRendererDistance(), 100.0f);
    CutsceneFileSpec spec;
    spec.distance = 0.0f;
    // Set by hand because the first cutscene is still alive while the second one loads: the
    // assignment destroys the old object after LoadSpec has returned. A distance of 0 in the file
    // has to leave this 100 alone.
    world.rendererDistance = 100.0f;
    cutscene = LoadSpec(world, spec);
    EXPECT_EQ(world.rendererDistance, 100.0f);
}

TEST_F(CutsceneTest, UnreadableDocumentsFail)
{
    // No area while the header asks for one.
    world.area = false;
    // The same default file fails or loads depending on what the world offers. It needs an area
    // unless its header says otherwise, and it needs a scene, so each condition is switched off on
    // its own.
    EXPECT_EQ(LoadSpec(world, {})->GetState(), Cutscene::Failed);
    CutsceneFileSpec noArea;
    noArea.needsArea = 0;
    EXPECT_EQ(LoadSpec(world, noArea)->GetState(), Cutscene::Prepare);
    world.area = true;
    world.hasScene = false;
    EXPECT_EQ(LoadSpec(world, {})->GetState(), Cutscene::Failed);
    world.hasScene = true;

    // Three ways to have no usable document: a valid file cut to its first 28 bytes, 64 bytes that
    // are no document at all, and a name that no file has.
    std::vector<uint8_t> header = Fixtures::WriteCutsceneFile({});
    header.resize(28);
    world.files["short.cut"] = header;
    world.files["text.cut"] = std::vector<uint8_t>(64, 'x');
    for (const char16_t* name : {u"short.cut", u"text.cut", u"missing.cut"})
    {
        // Load hands back an object that the caller owns even when reading fails. Callers have to
        // ask for the state and can't take a non-null pointer as success.
        std::unique_ptr<Cutscene> cutscene(Cutscene::Load(W(name), &world));
        EXPECT_EQ(cutscene->GetState(), Cutscene::Failed) << Narrow(W(name));
        EXPECT_TRUE(cutscene->GetActors().empty());
    }
}

TEST_F(CutsceneTest, ActorsActionsAndPreloadsAreReadInFileOrder)
{
    // A preload is tried under its own name first and then with ".xml" added. "a.mdl" is found at
    // once, "b" is found as "b.xml", and "c" is found under neither name, so two preloads remain
    // after five tries in the log.
    CutsceneFileSpec spec;
    spec.preloads = {"a.mdl", "b", "c"};
    world.files["a.mdl"] = {1};
    world.files["b.xml"] = {1};
    Fixtures::CutsceneActorSpec first = Actor("first", 3);
    // The marker's record holds nothing but its type. The fields it leaves out take defaults, a
    // start of 0 and a phase of 255, which are checked further down.
    Fixtures::CutsceneActionSpec marker;
    marker.type = 47;
    marker.typeOnly = true;
    // Type 5 is not a kind the factory builds, so it is dropped and the marker moves up to index
    // 0. Three actions in the file become two.
    first.actions = {Action(5), marker, Action(4, 1.0f, 2.0f)};
    // An actor with the id -1 is dropped while reading, so the actor named "second" ends up at
    // index 1.
    spec.actors = {first, Actor("dropped", -1), Actor("second", 3)};
    auto cutscene = LoadSpec(world, spec);
    EXPECT_EQ(cutscene->GetPreloads().size(), 2u);
    EXPECT_EQ(world.log, (std::vector<std::string>{"preload a.mdl", "preload b", "preload b.xml", "preload c",
                                                   "preload c.xml"}));
    ASSERT_EQ(cutscene->GetActors().size(), 2u);
    const Cutscene::Actor& actor = *cutscene->GetActors()[0];
    // The pose name is built from the number even when there is no pose, so "pose_-1" is a normal
    // result. HasPose is the call that tells whether a pose is set.
    EXPECT_EQ(Narrow(actor.GetPoseName()), "pose_-1");
    EXPECT_FALSE(actor.HasPose());
    EXPECT_EQ(actor.GetPartMask(), 255);
    ASSERT_EQ(actor.GetActions().size(), 2u);
    const auto* skip = actor.GetActions()[0];
    EXPECT_EQ(skip->type, 47);
    EXPECT_EQ(skip->start, 0.0f);
    EXPECT_EQ(skip->phase, 255);
    EXPECT_NE(dynamic_cast<const Cutscene::Actor::ActionSkipMarker*>(skip), nullptr);
    // The cutscene collects the start times of its skip markers while it reads the actions. This
    // marker has no start of its own, so the list holds a single 0.
    EXPECT_EQ(cutscene->GetSkipMarkers(), std::vector<float>{0.0f});
    EXPECT_NE(dynamic_cast<const Cutscene::Actor::ActionPlayAnimation*>(actor.GetActions()[1]), nullptr);
    // Two actors with one id both stay; the lookup gives the first.
    EXPECT_EQ(cutscene->FindActorById(3), cutscene->GetActors()[0]);
    EXPECT_EQ(cutscene->FindActorByName(W(u"second")), cutscene->GetActors()[1]);
}

TEST_F(CutsceneTest, FactoryKnowsTwentySevenKinds)
{
    // The actor gets one action for each possible value of the type byte, 0 to 255, in rising
    // order. Types without a class are left out without failing the load, and since file order is
    // kept, the types built must equal this sorted list. A new action kind has to be added here at
    // its sorted place.
    const std::vector<int> kinds = {4,  11, 13, 17, 18, 19, 20, 23, 24, 25, 27, 28, 31, 32,
                                    33, 34, 35, 36, 38, 39, 41, 42, 43, 44, 45, 46, 47};
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec actor = Actor("all", 1);
    for (int type = 0; type < 256; ++type)
        actor.actions.push_back(Action(static_cast<uint8_t>(type)));
    spec.actors = {actor};
    auto cutscene = LoadSpec(world, spec);
    std::vector<int> built;
    for (const auto* action : cutscene->GetActors()[0]->GetActions())
        built.push_back(action->type);
    EXPECT_EQ(built, kinds);
}

TEST_F(CutsceneTest, StartPointAndStageLookups)
{
    // The start point is the first key value of the three streaming curves, taken as x, y and z:
    // 1, 2 and 3. The second keys all hold 9, so reading the wrong key would show at once.
    CutsceneFileSpec spec;
    spec.areaName = "village";
    for (float v : {1.0f, 2.0f, 3.0f})
    {
        CutsceneCurveSpec curve;
        curve.keys = {{0.0f, v}, {5.0f, 9.0f}};
        spec.streamingCurves.push_back(curve);
    }
    world.files["start.cut"] = Fixtures::WriteCutsceneFile(spec);
    YDBase::YDString area;
    Math::Vector3f point;
    ASSERT_TRUE(Cutscene::PeekStartPoint(W(u"start.cut"), area, point, &world));
    EXPECT_EQ(Narrow(area), "village");
    EXPECT_EQ(point, Math::Vector3f(1.0f, 2.0f, 3.0f));
    // A default file has neither an area name nor streaming curves, so there is no start point and
    // the call returns false.
    world.files["plain.cut"] = Fixtures::WriteCutsceneFile({});
    EXPECT_FALSE(Cutscene::PeekStartPoint(W(u"plain.cut"), area, point, &world));

    Fixtures::StagePlaceSpec door{"door", {2.0f, 0.0f, 0.0f}, "the door"};
    Fixtures::StagePlaceSpec hall{"hall", {-4.0f, 6.0f, 1.0f}, ""};
    Fixtures::StageCameraSpec wide{"wide", {0.0f, -10.0f, 3.0f}, 50.0f, "door hall", 0, "", ""};
    world.files["inn.stg"] = Fixtures::WriteStageFile({door, hall}, {wide});
    CutsceneFileSpec staged;
    staged.stage = "inn.stg";
    auto cutscene = LoadSpec(world, staged);
    // The stage is a separate file that the cutscene's header only names. It has to be loaded
    // before GetStageRoot has anything for CutsceneStage to read.
    ASSERT_TRUE(cutscene->LoadStage());
    const YD::CutsceneStage stage(cutscene->GetStageRoot());
    EXPECT_EQ(stage.GetPlaceCount(), 2u);
    EXPECT_EQ(stage.GetCameraCount(), 1u);
    Math::Vector3f position;
    Math::Quaternion rotation;
    EXPECT_TRUE(stage.GetPlace(W(u"hall"), position, rotation));
    EXPECT_EQ(position, Math::Vector3f(-4.0f, 6.0f, 1.0f));
    // Place names are compared with their case, so "Hall" does not find "hall".
    EXPECT_FALSE(stage.GetPlace(W(u"Hall"), position, rotation));
    EXPECT_EQ(Narrow(stage.GetPlaceText(W(u"door"))), "the door");
    // An unknown place gives an empty text, the same answer as a place without text. To learn
    // whether a place exists, use GetPlace, which returns false.
    EXPECT_EQ(Narrow(stage.GetPlaceText(W(u"cellar"))), "");
    YD::CutsceneStage::Camera camera;
    ASSERT_TRUE(stage.GetCamera(W(u"wide"), camera));
    EXPECT_EQ(camera.fieldOfView, 50.0f);
    // The camera's further targets are one string in the file, "door hall", which is split at the
    // space into two names.
    ASSERT_EQ(camera.furtherTargets.size(), 2u);
    EXPECT_EQ(Narrow(camera.furtherTargets[1]), "hall");
    // The bounds are given in world space, so the base transform is set before asking for them.
    // The places and the camera span (-4, -10, 0) to (2, 6, 3). A margin of 1 on each side gives
    // (-5, -11, -1) to (3, 7, 4), and the base position adds 100 to x, which gives the 95 and 103
    // expected below.
    cutscene->SetBaseTransform(Math::Vector3f(100.0f, 0.0f, 0.0f), Math::Quaternion());
    Math::Vector3f low;
    Math::Vector3f high;
    ASSERT_TRUE(cutscene->GetStageBounds(low, high));
    EXPECT_EQ(low, Math::Vector3f(95.0f, -11.0f, -1.0f));
    EXPECT_EQ(high, Math::Vector3f(103.0f, 7.0f, 4.0f));
    // A stage with no places and no cameras has no box to return, so GetBounds reports false.
    world.files["bare.stg"] = Fixtures::WriteStageFile({}, {});
    EXPECT_FALSE(YD::CutsceneStage(GFF4StructView::GetRootStruct(world.files["bare.stg"].data(),
                                                                 world.files["bare.stg"].size()))
                     .GetBounds(Math::Quaternion(), Math::Vector3f(0.0f, 0.0f, 0.0f), low, high));
}

TEST_F(CutsceneTest, PlacingOnTheStageTurnsTheCutsceneTowardTheLeader)
{
    world.files["inn.stg"] = Fixtures::WriteStageFile({{"door", {2.0f, 0.0f, 0.0f}, ""}}, {});
    // The world location has the same name as the stage place, and it supplies both the base
    // position and the facing. Here it faces along -x.
    world.locations["door"] = {Math::Vector3f(5.0f, 5.0f, 0.0f), Math::Vector3f(-1.0f, 0.0f, 0.0f)};
    auto unstaged = LoadSpec(world, {});
    EXPECT_FALSE(unstaged->PlaceOnStage(W(u"door")));
    CutsceneFileSpec spec;
    spec.stage = "inn.stg";
    auto cutscene = LoadSpec(world, spec);
    // "cellar" is neither a place on the stage nor a location in the world, so nothing is placed.
    EXPECT_FALSE(cutscene->PlaceOnStage(W(u"cellar")));
    ASSERT_TRUE(cutscene->PlaceOnStage(W(u"door")));
    EXPECT_EQ(cutscene->GetBasePosition(), Math::Vector3f(5.0f, 5.0f, 0.0f));
    // Forward is +y in a model's own space. Turning that vector by the base rotation shows where
    // the cutscene faces, and it has to come out along -x like the location.
    const Math::Vector3f ahead = Math::QuaternionRotate(cutscene->GetBaseRotation(), Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(ahead.x, -1.0f, 1e-4f);
    // The test never calls LoadStage itself, so a stage root at this point shows that PlaceOnStage
    // loads the stage when it needs it.
    EXPECT_FALSE(cutscene->GetStageRoot().IsEmpty());
    // A line that switches speakers stands at the speaker, facing the leader.
    cutscene->SetConversation(nullptr, InvalidObjectId, true, Morra);
    ASSERT_TRUE(cutscene->PlaceOnStage(W(u"door")));
    EXPECT_EQ(cutscene->GetBasePosition(), world.objects[Morra].position);
}

// --- binding ---

TEST_F(CutsceneTest, HenchmanTagsTakePartyMembersInTurnSkippingBoundOnes)
{
    // Actors are prepared in file order, and the order decides who gets whom. The tag "alistan"
    // takes Alistan first, so "HENCHMAN 1" passes over him and gets Morra, and "HENCHMAN 2" gets
    // the next member. With the "alistan" actor last, the results would shift.
    CutsceneFileSpec spec;
    spec.actors = {Actor("al", 1, "alistan"), Actor("h1", 2, "HENCHMAN 1"), Actor("h2", 3, "HENCHMAN 2"),
                   Actor("h3", 4, "HENCHMAN 3"), Actor("nobody", 5, "nobody")};
    auto cutscene = LoadSpec(world, spec);
    for (Cutscene::Actor* actor : cutscene->GetActors())
        EXPECT_TRUE(actor->Prepare());
    // Preparing an actor a second time returns false, while the first call returns true even for
    // actors that found no object.
    EXPECT_FALSE(cutscene->GetActors()[0]->Prepare());
    const auto& actors = cutscene->GetActors();
    EXPECT_EQ(actors[0]->GetBoundObject(), Alistan);
    EXPECT_EQ(actors[1]->GetBoundObject(), Morra);
    EXPECT_EQ(actors[2]->GetBoundObject(), Extra);
    // The party has no fourth member.
    EXPECT_EQ(actors[3]->GetBoundObject(), InvalidObjectId);
    EXPECT_EQ(actors[4]->GetBoundObject(), InvalidObjectId);
    // The list holds the bound objects in binding order, and actors that found nothing leave no
    // gap in it.
    EXPECT_EQ(cutscene->GetBoundObjects(), (std::vector<ObjectId>{Alistan, Morra, Extra}));
    EXPECT_TRUE(cutscene->IsObjectBound(Morra));
    EXPECT_FALSE(cutscene->IsObjectBound(Hero));
    // Without a conversation every object goes back where it stood, and the cutscene took them.
    for (const auto& binding : cutscene->GetBindings())
        EXPECT_TRUE(binding->restore);
    // Each of these lines has to appear once in the log. Taking an object over twice, or masking
    // it twice, would show as a count of 2.
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "take 3"), 1);
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "part mask 3 255"), 1);
}

TEST_F(CutsceneTest, AMemberThatOwnsTheConversationEndsTheSearch)
{
    CutsceneFileSpec spec;
    spec.actors = {Actor("h1", 1, "HENCHMAN 1")};
    auto cutscene = LoadSpec(world, spec);
    // Alistan is the member that "HENCHMAN 1" would try first. As he owns the conversation he
    // can't be taken, and the search gives up there instead of moving on to Morra.
    cutscene->SetConversation(nullptr, Alistan, false, InvalidObjectId);
    cutscene->GetActors()[0]->Prepare();
    EXPECT_EQ(cutscene->GetActors()[0]->GetBoundObject(), InvalidObjectId);
}

TEST_F(CutsceneTest, BindingByNameAndIdFollowsTheObjects)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec stand = Actor("stand", 1);
    stand.model = "c_body";
    stand.partMask = 0x05;
    spec.actors = {stand, Actor("chest", 2), Actor("gone", 3)};
    auto cutscene = LoadSpec(world, spec);
    EXPECT_FALSE(cutscene->BindActorByName(W(u"nobody"), Hero, true));
    // The last argument tells whether the object goes back to its old place when the cutscene
    // ends. An unknown actor name or id gives false and binds nothing.
    EXPECT_TRUE(cutscene->BindActorByName(W(u"stand"), Hero, false));
    EXPECT_TRUE(cutscene->BindActorById(2, Chest, true));
    // An object that no longer exists binds nothing; none at all gives the placeholder model.
    EXPECT_FALSE(cutscene->BindActorById(3, 999, true));
    // InvalidObjectId is a valid request to show nothing, unlike the id 999, which names an object
    // that does not exist. It succeeds and gives the actor the placeholder model, but it adds no
    // binding, so two bindings are counted below for three actors.
    EXPECT_TRUE(cutscene->BindActorById(3, InvalidObjectId, true));
    EXPECT_EQ(Narrow(cutscene->GetActors()[2]->GetModelName()), "tools_null");
    EXPECT_FALSE(cutscene->BindActorById(9, Hero, true));
    const auto& actors = cutscene->GetActors();
    EXPECT_TRUE(actors[0]->IsBound());
    EXPECT_EQ(actors[0]->GetBoundObject(), Hero);
    EXPECT_EQ(actors[1]->GetPlaceable(), Chest);
    EXPECT_EQ(actors[1]->GetAnimatedModel(), world.objects[Chest].model.get());
    ASSERT_EQ(cutscene->GetBindings().size(), 2u);
    // The chest was playing an animation when it was taken over. The binding keeps it so that it
    // can be started again when the objects are put back.
    EXPECT_EQ(cutscene->GetBindings()[1]->savedAnimations.size(), 1u);
    actors[0]->Prepare();
    // The bound creature keeps its own model: none is made, and the mask goes to its appearance.
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "create c_body"), 0);
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "part mask 1 5"), 1);
    EXPECT_EQ(world.sceneAdds, 0);
}

TEST_F(CutsceneTest, TheFirstBindingWithTheAnchorTagAdoptsTheAnchorActions)
{
    // The first actor holds two animations and a tracking action aimed at the anchor, and the
    // second also tracks the anchor. The spec's separate anchor actions belong to no actor until
    // an object with the tag "guard" is bound.
    CutsceneFileSpec spec;
    spec.anchorTag = "guard";
    Fixtures::CutsceneActionSpec track = Action(28);
    track.target = Cutscene::AnchorTargetId;
    Fixtures::CutsceneActorSpec first = Actor("first", 1);
    first.actions = {PlayAnimation("wave.ani"), PlayAnimation("bow.ani"), track};
    Fixtures::CutsceneActorSpec second = Actor("second", 2);
    second.actions = {track};
    spec.actors = {first, second};
    spec.anchorActions = {Action(13)};
    auto cutscene = LoadSpec(world, spec);
    // The second actor is bound before there is an anchor, and Hero does not have the anchor tag.
    // Its tracking action keeps the placeholder target until the next binding settles who the
    // anchor is.
    EXPECT_TRUE(cutscene->BindActorById(2, Hero, true));
    EXPECT_EQ(cutscene->GetAnchorActor(), nullptr);
    EXPECT_TRUE(cutscene->BindActorById(1, Guard, true));
    Cutscene::Actor* anchor = cutscene->GetActors()[0];
    EXPECT_EQ(cutscene->GetAnchorActor(), anchor);
    // The list 4, 13 comes about like this: the first animation stays, the second animation and
    // the tracking of the anchor, which would now be the actor itself, are removed, and the anchor
    // action 13 is added.
    std::vector<int> types;
    for (const auto* action : anchor->GetActions())
        types.push_back(action->type);
    // The first action stays whatever it is; later animations and its own anchor tracking go.
    EXPECT_EQ(types, (std::vector<int>{4, 13}));
    const auto* tracking =
        static_cast<const Cutscene::Actor::ActionHeadtracking*>(cutscene->GetActors()[1]->GetActions()[0]);
    // The placeholder target was replaced with the anchor actor's id, 1, although this actor was
    // bound first. Choosing an anchor therefore has to go through the actions of the other actors
    // too.
    EXPECT_EQ(tracking->targetActorId, 1);
    // A second guard is no new anchor.
    cutscene->GetActors()[1]->GetActions();
    EXPECT_TRUE(cutscene->BindActorById(2, SecondGuard, true));
    EXPECT_EQ(cutscene->GetAnchorActor(), anchor);
}

// --- poses ---

TEST_F(CutsceneTest, PoseOverridesKeepOnlyTheAllowedAnimations)
{
    using namespace GdaTest;
    // Two tables work together. A row here leads from a creature's tag to a pose name and to the
    // name of a second table, and that second table lists the animations the creature may play.
    Table overrides;
    overrides.columns = {{H(u"ID"), Kind::Int}, {H(u"tag"), Kind::String},
                         {YD::PoseOverrideTable::AnimationTableColumn, Kind::String},
                         {YD::PoseOverrideTable::PoseNameColumn, Kind::String}};
    overrides.rows = {{I(0), S(u"guard"), S(u"anims_guard"), S(u"guard_stand")}};
    world.AddTable(YD::PoseOverrideTable::TableId, overrides);
    Table animations;
    animations.columns = {{H(u"ID"), Kind::Int}, {H(u"animation"), Kind::String}};
    // A pattern is matched against the file name without its extension, and a trailing star
    // matches any rest, so "Idle_*" admits "idle_look.ani". The empty row must not match
    // everything: "run.ani" is still removed.
    animations.rows = {{I(0), S(u"Idle_*")}, {I(1), S(u"Wave")}, {I(2), S(u"")}};
    world.AddNamedTable("anims_guard", animations);
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec guard = Actor("guard", 1);
    guard.pose = 3;
    guard.actions = {PlayAnimation("idle_look.ani"), PlayAnimation("run.ani"), PlayAnimation("wave.ani"),
                     PlayAnimation("Wave.ani"), Action(13)};
    spec.actors = {guard};
    // The creature's tag is "Guard" while the table row says "guard", so the override has to be
    // found without regard to case.
    world.people.tags[Guard] = "Guard";
    auto cutscene = LoadSpec(world, spec);
    ASSERT_TRUE(cutscene->BindActorById(1, Guard, true));
    Cutscene::Actor& actor = *cutscene->GetActors()[0];
    actor.Prepare();
    std::vector<std::string> kept;
    for (const auto* action : actor.GetActions())
        kept.push_back(action->type == 4 ? Narrow(static_cast<const Cutscene::Actor::ActionPlayAnimation*>(action)
                                                      ->animationName)
                                         : std::to_string(action->type));
    // The limit applies to animation actions alone, so the action of type 13 passes through.
    // "Wave.ani" is dropped although "wave.ani" stays.
    EXPECT_EQ(kept, (std::vector<std::string>{"idle_look.ani", "wave.ani", "13"}));
    EXPECT_TRUE(actor.IsPoseOverridden());
    EXPECT_EQ(Narrow(actor.GetPoseName()), "guard_stand");
    // The override replaces the pose as a whole: the name comes from the table, the number from
    // the file becomes -1, and the animation set name is emptied.
    EXPECT_EQ(actor.GetPose(), -1);
    EXPECT_TRUE(actor.GetAnimationSetName().IsEmpty());
}

TEST_F(CutsceneTest, AnAppearanceWithoutTheKeepFlagLosesItsPose)
{
    using namespace GdaTest;
    Table appearances;
    appearances.columns = {{H(u"ID"), Kind::Int}, {Cutscene::Actor::KeepsPoseColumn, Kind::Bool}};
    // Both rounds use the same file and differ in the creature's appearance alone. Appearance 7
    // loses its pose and its animation action and falls back to "pause", while 8 keeps "pose_2"
    // and its action.
    appearances.rows = {{I(7), B(false)}, {I(8), B(true)}};
    world.AddTable(Cutscene::Actor::AppearanceTable, appearances);
    for (uint16_t appearance : {uint16_t(7), uint16_t(8)})
    {
        CutsceneFileSpec spec;
        Fixtures::CutsceneActorSpec actor = Actor("a", 1);
        actor.pose = 2;
        actor.actions = {PlayAnimation("talk.ani")};
        spec.actors = {actor};
        world.objects[Morra].appearance = appearance;
        auto cutscene = LoadSpec(world, spec);
        cutscene->BindActorById(1, Morra, true);
        cutscene->GetActors()[0]->Prepare();
        EXPECT_EQ(Narrow(cutscene->GetActors()[0]->GetPoseName()), appearance == 7 ? "pause" : "pose_2");
        EXPECT_EQ(cutscene->GetActors()[0]->GetActions().size(), appearance == 7 ? 0u : 1u);
    }
}

TEST_F(CutsceneTest, TransitionsBlendFromThePreviousPose)
{
    // The pose changes at 1.0 and the transition lasts 2.0 s, so the new pose starts at 3.0. The
    // updates below step through the old pose, the blend, the transition alone and the new pose.
    CutsceneFileSpec spec;
    spec.animationSet = "cs_poses.anb";
    Fixtures::CutsceneActorSpec actor = Actor("a", 1);
    actor.model = "c_body";
    actor.pose = 2;
    actor.previousPose = 1;
    actor.poseStart = 1.0f;
    spec.actors = {actor};
    world.animationLengths["transition_1_2"] = 2.0f;
    auto cutscene = LoadSpec(world, spec);
    Cutscene::Actor& a = *cutscene->GetActors()[0];
    ASSERT_TRUE(a.Prepare());
    // The name is built from the previous and the new pose number, 1 and 2, and its length is
    // looked up under that name.
    EXPECT_EQ(Narrow(a.GetTransitionName()), "transition_1_2");
    auto& model = static_cast<Model&>(*a.GetAnimatedModel());
    a.UpdatePose(0.5f);
    // In these checks -1 means that the model has no weight for the animation at all, which
    // differs from a weight of 0.
    EXPECT_EQ(world.Weight(model, u"pose_1"), 1.0f);
    EXPECT_EQ(world.Weight(model, u"transition_1_2"), -1.0f);
    // At 1.25 the transition has run for 0.25 s and the blend is half done, so both animations
    // weigh 0.5. The transition's own clock counts from its start, hence the time of 0.25.
    a.UpdatePose(1.25f);
    EXPECT_FLOAT_EQ(world.Weight(model, u"pose_1"), 0.5f);
    EXPECT_FLOAT_EQ(world.Weight(model, u"transition_1_2"), 0.5f);
    EXPECT_FLOAT_EQ(model.times[world.GetAnimationId(W(u"transition_1_2"))], 0.25f);
    // Other layers take their share first.
    a.AddOtherLayerWeight(0.5f);
    a.UpdatePose(1.25f);
    EXPECT_FLOAT_EQ(world.Weight(model, u"pose_1"), 0.25f);
    // The other layers' weight is a running sum, so a layer that ends has to take off what it
    // added. With 0.5 still in it, the check for a full weight of 1 below would fail.
    a.AddOtherLayerWeight(-0.5f);
    a.UpdatePose(2.0f);
    EXPECT_EQ(world.Weight(model, u"pose_1"), -1.0f);
    EXPECT_EQ(world.Weight(model, u"transition_1_2"), 1.0f);
    a.UpdatePose(3.5f);
    EXPECT_EQ(world.Weight(model, u"transition_1_2"), -1.0f);
    EXPECT_EQ(world.Weight(model, u"pose_2"), 1.0f);
    // The pose's clock starts when the transition ends: 3.5 - 1.0 - 2.0 = 0.5.
    EXPECT_FLOAT_EQ(model.times[world.GetAnimationId(W(u"pose_2"))], 0.5f);
    a.Reset();
    EXPECT_TRUE(model.weights.empty());
}

// --- models, attachment and turning ---

TEST_F(CutsceneTest, AModelNeverHangsUnderItself)
{
    // Three layouts are built: actor 1 attached to itself, actors 2 and 3 attached to each other,
    // and actor 5 properly attached to 4. A loop in the attachments would leave a walk up the
    // parents without an end, so each loop has to be broken before a model is hung.
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec self = Actor("self", 1);
    self.model = "m_self";
    self.attachTo = 1;
    Fixtures::CutsceneActorSpec loopA = Actor("a", 2);
    loopA.model = "m_a";
    loopA.attachTo = 3;
    Fixtures::CutsceneActorSpec loopB = Actor("b", 3);
    loopB.model = "m_b";
    loopB.attachTo = 2;
    Fixtures::CutsceneActorSpec parent = Actor("parent", 4);
    parent.model = "m_parent";
    Fixtures::CutsceneActorSpec child = Actor("child", 5);
    child.model = "m_child";
    child.attachTo = 4;
    child.renderChannel = 2;
    child.scale = 2.0f;
    spec.actors = {self, loopA, loopB, parent, child};
    auto cutscene = LoadSpec(world, spec);
    for (Cutscene::Actor* actor : cutscene->GetActors())
    {
        actor->Prepare();
        actor->UpdateActions(0.0f, 0.0f, false);
    }
    const auto& actors = cutscene->GetActors();
    EXPECT_EQ(actors[0]->GetAttachToId(), -1);
    EXPECT_FALSE(actors[0]->IsAttached());
    // The first of a loop refuses; once it is broken the second hangs under the first.
    EXPECT_EQ(actors[1]->GetAttachToId(), -1);
    EXPECT_EQ(actors[2]->GetAttachToId(), 2);
    EXPECT_TRUE(actors[4]->IsAttached());
    EXPECT_EQ(actors[3]->GetAttachedIds(), std::vector<int32_t>{5});
    // Counts whole log lines, so a line that merely contains the text does not match.
    const auto has = [&](const std::string& line) { return std::count(world.log.begin(), world.log.end(), line); };
    EXPECT_EQ(has("create m_self"), 1);
    EXPECT_EQ(has("create m_child under m_parent"), 1);
    EXPECT_EQ(has("m_child channel 11 2"), 1);
    EXPECT_EQ(has("m_self under m_self"), 0);
    EXPECT_EQ(has("create m_a"), 1);
    EXPECT_EQ(has("create m_b under m_a"), 1);
    // Letting the parent go lets the child go first.
    Cutscene::Actor::Detach(*cutscene, 4, 5);
    EXPECT_FALSE(actors[4]->IsAttached());
    // The link is held on both sides, as the child's attached state and in the parent's list of
    // ids. Detaching has to clear both.
    EXPECT_TRUE(actors[3]->GetAttachedIds().empty());
}

TEST_F(CutsceneTest, ActorsTurnTowardTheirDependencyUnlessTheyShareAPoint)
{
    // Neither actor has been moved yet, so both stand at the same point and the direction between
    // them has length 0. Scaling that to length 1 would give NaN, so the looker has to keep the
    // rotation it has.
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec looker = Actor("looker", 1);
    looker.model = "m";
    looker.dependency = 2;
    Fixtures::CutsceneActorSpec target = Actor("target", 2);
    target.model = "t";
    spec.actors = {looker, target};
    auto cutscene = LoadSpec(world, spec);
    Cutscene::Actor& a = *cutscene->GetActors()[0];
    Cutscene::Actor& b = *cutscene->GetActors()[1];
    a.Prepare();
    b.Prepare();
    a.UpdateActions(0.0f, 0.0f, false);
    const Math::Quaternion still = a.GetRotation();
    EXPECT_TRUE(std::isfinite(still.x) && std::isfinite(still.w));
    EXPECT_EQ(still, Math::Quaternion());
    // The target now stands along -x from the looker. The next update turns the looker so that its
    // forward direction, +y, points there.
    b.SetPosition(Math::Vector3f(-1.0f, 0.0f, 0.0f), true);
    a.UpdateActions(0.0f, 0.1f, false);
    const Math::Vector3f facing = Math::QuaternionRotate(a.GetRotation(), Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(facing.x, -1.0f, 1e-4f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);
}

// --- clean-up ---

// --- look, sound and lights ---

TEST_F(CutsceneTest, ModelsGetALookControllerAndBoundCreaturesUseTheirOwn)
{
    // One actor of each sort: a model made for the cutscene, a bound creature and a bound
    // placeable. They get their look controller and lights in different ways.
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec figure = Actor("figure", 1);
    figure.model = "c_figure";
    Fixtures::CutsceneActionSpec track = Action(Cutscene::Actor::HeadtrackingType);
    track.enabled = true;
    figure.actions = {track};
    spec.actors = {figure, Actor("guard", 2), Actor("chest", 3)};
    auto cutscene = LoadSpec(world, spec);
    ASSERT_TRUE(cutscene->BindActorById(2, Guard, true));
    ASSERT_TRUE(cutscene->BindActorById(3, Chest, true));
    Cutscene::Actor& fig = *cutscene->GetActors()[0];
    Cutscene::Actor& guard = *cutscene->GetActors()[1];
    Cutscene::Actor& chest = *cutscene->GetActors()[2];
    for (Cutscene::Actor* actor : cutscene->GetActors())
        actor->Prepare();

    HeadTrackingController* look = fig.GetLookController();
    ASSERT_NE(look, nullptr) << "a model made for the cutscene gets a controller of its own";
    HeadTrackingController* guardLook = guard.GetLookController();
    // The creature's own controller is used, not a copy, so what the cutscene starts or stops on
    // it carries over into the game.
    EXPECT_EQ(guardLook, world.lookControllers[Guard].get());
    EXPECT_EQ(static_cast<Model&>(*fig.GetAnimatedModel()).lightActivations, 1);
    EXPECT_EQ(world.objects[Chest].model->lightActivations, 2) << "once when taken over, once when prepared";

    // The head's correction is the extra rotation; a small one is not worth a turn, a large one is.
    auto& model = static_cast<Model&>(*fig.GetAnimatedModel());
    model.hasHead = true;
    auto* tracking = static_cast<Cutscene::Actor::ActionHeadtracking*>(fig.GetActions()[0]);
    // The two corrections lie on either side of the 10 degree limit, at 4 and 30 degrees.
    const Math::Quaternion small = Math::QuaternionFromEulerDegrees(4.0f, 0.0f, 0.0f);
    const Math::Quaternion large = Math::QuaternionFromEulerDegrees(30.0f, 0.0f, 0.0f);
    auto extraIs = [&](const Math::Quaternion& q) {
        const Math::Quaternion& e = look->GetExtraOrientation();
        return std::fabs(e.x - q.x) < 1e-5f && std::fabs(e.y - q.y) < 1e-5f && std::fabs(e.z - q.z) < 1e-5f &&
               std::fabs(e.w - q.w) < 1e-5f;
    };
    // The order of the three runs matters, since each correction is measured against the current
    // extra rotation. The first two runs leave it at no rotation, so the last one is still 30
    // degrees away and gets applied.
    model.headCorrection = large;
    tracking->enabled = false;
    fig.UpdateActions(0.1f, 1.0f, false);
    EXPECT_TRUE(extraIs(Math::Quaternion())) << "not marked: no extra rotation";
    tracking->enabled = true;
    model.headCorrection = small;
    fig.UpdateActions(0.1f, 1.1f, false);
    EXPECT_TRUE(extraIs(Math::Quaternion())) << "within 10 degrees of the current one";
    model.headCorrection = large;
    fig.UpdateActions(0.1f, 1.2f, false);
    EXPECT_TRUE(extraIs(large));

    // A reset stops the look of an actor that no conversation keeps.
    look->Start();
    world.lookControllers[Guard]->Start();
    // Guard is entered as a participant and the figure is not. That is the one difference that
    // decides which of the two looks the resets below leave running.
    CConversation conversation(&world.people);
    conversation.AddParticipant(Guard);
    cutscene->SetConversation(&conversation, ConversationTestWorld::Owner, false, InvalidObjectId);
    fig.Reset();
    guard.Reset();
    EXPECT_EQ(look->GetState(), HeadTrackingController::Idle);
    EXPECT_EQ(world.lookControllers[Guard]->GetState(), HeadTrackingController::Tracking)
        << "a participant keeps looking into the next line";
    // The conversation was declared after the cutscene and is destroyed before it. Clearing the
    // link here keeps the cutscene from holding a pointer to a dead conversation while it is
    // destroyed.
    cutscene->SetConversation(nullptr, InvalidObjectId, false, InvalidObjectId);
    (void)chest;
}

TEST_F(CutsceneTest, HeadtrackingAimsAtItsTargetActorAndTurnsInStepsOfOneFrame)
{
    CutsceneFileSpec spec;
    // Ten frames a second make a step of 0.1 s, so the step times below can be worked out by hand.
    spec.frameRate = 10;
    Fixtures::CutsceneActorSpec figure = Actor("figure", 1);
    figure.model = "c_figure";
    Fixtures::CutsceneActionSpec track = Action(Cutscene::Actor::HeadtrackingType);
    track.target = 2;
    track.end = 5.0f;
    figure.actions = {track};
    spec.actors = {figure, Actor("guard", 2)};
    auto cutscene = LoadSpec(world, spec);
    ASSERT_TRUE(cutscene->BindActorById(2, Guard, true));
    Cutscene::Actor& fig = *cutscene->GetActors()[0];
    Cutscene::Actor& guard = *cutscene->GetActors()[1];
    for (Cutscene::Actor* actor : cutscene->GetActors())
        actor->Prepare();
    HeadTrackingController* look = fig.GetLookController();
    ASSERT_NE(look, nullptr);
    auto* tracking = static_cast<Cutscene::Actor::ActionHeadtracking*>(fig.GetActions()[0]);
    ASSERT_TRUE(tracking->firstRun);

    // 0.25 s at ten frames a second: two whole steps, the rest waits for the next run.
    tracking->Run(0.25f, 0.25f);
    EXPECT_EQ(look->GetState(), HeadTrackingController::Tracking) << "the first run starts the look";
    Math::Vector3f point;
    Math::Quaternion rotation;
    Math::Quaternion extra;
    // The guard is asked for its look point in the same way, so the comparison does not depend on
    // where the world puts the guard.
    guard.GetLookTarget(point, rotation, extra);
    EXPECT_TRUE(look->HasTarget());
    EXPECT_EQ(look->GetTargetPoint(), point);
    // 0.25 s holds two steps of 0.1, and stepTime stops at 0.2. The 0.05 left over is not lost:
    // the next run, at 0.3, completes the third step.
    EXPECT_FLOAT_EQ(tracking->stepTime, 0.2f);
    EXPECT_TRUE(fig.WasLookStepped());
    // Run is called directly here and does not clear this flag, so the test does it before a run
    // that is meant to be a later one.
    tracking->firstRun = false;
    tracking->Run(0.05f, 0.3f);
    EXPECT_FLOAT_EQ(tracking->stepTime, 0.3f);

    // An actor aiming at itself, or at nobody, looks ahead.
    tracking->targetActorId = 1;
    // The figure's own id is 1, so the action now aims at the actor that carries it.
    tracking->Run(0.1f, 0.4f);
    EXPECT_FALSE(look->HasTarget());
    tracking->Reset();
    EXPECT_EQ(tracking->stepTime, 0.0f);

    // A window that opened long ago (a damaged start, a skip far ahead): one run takes at most its
    // share of steps and the head turns from where it is, also where a frame's step is too small to
    // move the sum at all.
    for (const float far : {500.0f, 3e9f})
    {
        // Step by step, 500 s would take 5000 steps. At 3e9 neighbouring float values lie 256
        // apart, so adding 0.1 changes nothing and a loop that waits for the sum to catch up would
        // never end. The run has to set stepTime to the given time instead.
        tracking->Reset();
        tracking->Run(0.1f, far);
        EXPECT_EQ(tracking->stepTime, far);
        // At 500 the extra 0.05 is less than a step, so nothing moves. At 3e9 it is lost in
        // rounding and the time passed in is the same as before.
        tracking->Run(0.1f, far + 0.05f);
        EXPECT_EQ(tracking->stepTime, far);
    }
}

TEST_F(CutsceneTest, TheSoundEmitterFollowsTheActorAtItsTrackingHeight)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec figure = Actor("figure", 1);
    figure.model = "c_figure";
    spec.actors = {figure, Actor("guard", 2)};
    auto cutscene = LoadSpec(world, spec);
    // The emitters are made while loading, one for each actor and in actor order, before anything
    // is bound or prepared. That is why index 0 belongs to the figure and 1 to the guard.
    ASSERT_EQ(world.emitters.size(), 2u) << "every actor carries one";
    ASSERT_TRUE(cutscene->BindActorById(2, Guard, true));
    Cutscene::Actor& fig = *cutscene->GetActors()[0];
    Cutscene::Actor& guard = *cutscene->GetActors()[1];
    // SetPosition returns whether the actor moved, so the same point given again returns false.
    EXPECT_TRUE(fig.SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), true));
    EXPECT_FALSE(fig.SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), false)) << "no move, no change";
    EXPECT_EQ(world.emitters[0]->position, Math::Vector3f(1.0f, 2.0f, 3.0f)) << "a model of the cutscene at its feet";
    guard.SetPosition(Math::Vector3f(4.0f, 5.0f, 6.0f), false);
    // The emitter follows the actor's position raised by its tracking height: 6.0 + 0.9 = 6.9.
    EXPECT_FLOAT_EQ(world.emitters[1]->position.z, 6.9f) << "a creature without appearance at 0.9";
    const Math::Quaternion turned = Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f);
    fig.SetRotation(turned, false);
    // The emitter takes its rotation as a plain four-part vector in the order x, y, z, w.
    EXPECT_EQ(world.emitters[0]->rotation, Math::Vector4f(turned.x, turned.y, turned.z, turned.w));
}

TEST_F(CutsceneTest, AParticipantTakesTheActorsAmbientPattern)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec guard = Actor("guard", 1, "guard");
    guard.participantValue = 4;
    spec.actors = {guard};
    auto cutscene = LoadSpec(world, spec);
    // No participant is entered by hand. The record found below therefore has to come from
    // Prepare, which binds the guard by its tag and enters it in the conversation with the actor's
    // value of 4.
    CConversation conversation(&world.people);
    cutscene->SetConversation(&conversation, ConversationTestWorld::Owner, false, InvalidObjectId);
    ASSERT_TRUE(cutscene->GetActors()[0]->Prepare());
    const ConversationParticipant* record = conversation.FindParticipantRecord(Guard);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->taken);
    EXPECT_EQ(record->ambientPattern, 4);
    // The cutscene outlives the conversation, which was declared later, so the link is cleared
    // before the scope ends.
    cutscene->SetConversation(nullptr, InvalidObjectId, false, InvalidObjectId);
}

// What the running game answers a cutscene where no client is running: the animation manager's
// lengths, the audio director's emitters and the area effects' switch.
struct RunningAnimations final : Ydrin::IAnimationManager
{
    // Records the names exactly as they arrive, which lets the test see what the environment did
    // to them before asking.
    std::vector<std::string> asked;
    float GetAnimationLength(const YDBase::YDString& animation) override
    {
        asked.push_back(Narrow(animation));
        // Answers -1 for a name it does not know, so the test can check that the environment turns
        // this into 0 before a caller uses it as a length.
        return Narrow(animation) == "transition_1_2.ani" ? 2.5f : -1.0f;
    }
};

struct RunningAudio final : Ydrin::IAudioDirector
{
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override { return std::make_unique<Emitter>(); }
};

struct RunningEffects final : Areas::IFrameBufferEffects
{
    std::vector<bool> switches;
    bool SetCutsceneSwitch(bool on) override
    {
        switches.push_back(on);
        return true;
    }
};

TEST_F(CutsceneTest, TheRunningGameAnswersLengthsEmittersAndTheEffectSwitch)
{
    // The registered services are global and would point at locals of this test. The test
    // therefore works on a copy with two entries replaced and registers the saved set again at the
    // end.
    const Ydrin::AppServices saved = Ydrin::GetAppServices();
    RunningAnimations animations;
    RunningAudio audio;
    Ydrin::AppServices services = saved;
    services.animation = &animations;
    services.audio = &audio;
    Ydrin::RegisterAppServices(services);
    Cutscene::Environment game;

    // A name without an extension gets ".ani" before the manager is asked, and one that has it
    // goes through unchanged, as the recorded names show. The animation set is not part of the
    // question.
    EXPECT_FLOAT_EQ(game.GetAnimationLength(W(u"cs_poses.anb"), W(u"transition_1_2")), 2.5f);
    EXPECT_EQ(game.GetAnimationLength(W(u"cs_poses.anb"), W(u"missing.ani")), 0.0f) << "unknown is 0, never -1";
    EXPECT_EQ(animations.asked, (std::vector<std::string>{"transition_1_2.ani", "missing.ani"}));
    EXPECT_NE(game.CreateSoundEmitter(), nullptr);
    EXPECT_EQ(game.FindRoom(Math::Vector3f(0.0f, 0.0f, 0.0f)), -1) << "no area, no room";

    EXPECT_FALSE(game.SetFrameBufferEffectSwitch(false)) << "no effects, no set to switch";
    RunningEffects effects;
    // Install returns the effects that were in place before. They are installed again below, since
    // `effects` dies with this scope.
    Areas::IFrameBufferEffects* previous = Areas::IFrameBufferEffects::Install(&effects);
    EXPECT_TRUE(game.SetFrameBufferEffectSwitch(false));
    EXPECT_EQ(effects.switches, (std::vector<bool>{false}));
    Areas::IFrameBufferEffects::Install(previous);
    Ydrin::RegisterAppServices(saved);
}

TEST_F(CutsceneTest, PuttingBackPlacesRestoresOrLeavesEachObject)
{
    // Each actor stands for one way to end: the walker goes to the end position in the file,
    // "moved" stays where a script put it, and the chest and "kept" return to where they stood
    // before.
    CutsceneFileSpec spec;
    spec.stage = "inn.stg";
    Fixtures::CutsceneActorSpec walker = Actor("walker", 1);
    walker.endPosition[0] = 1.0f;
    walker.endPosition[1] = 2.0f;
    spec.actors = {walker, Actor("moved", 2), Actor("chest", 3), Actor("kept", 4)};
    auto cutscene = LoadSpec(world, spec);
    cutscene->SetBaseTransform(Math::Vector3f(10.0f, 0.0f, 0.0f), Math::Quaternion());
    // The false in the first two bindings means that the object is not returned to its old place.
    // The true in the other two means that it is.
    ASSERT_TRUE(cutscene->BindActorById(1, Guard, false));
    ASSERT_TRUE(cutscene->BindActorById(2, Morra, false));
    ASSERT_TRUE(cutscene->BindActorById(3, Chest, true));
    ASSERT_TRUE(cutscene->BindActorById(4, Alistan, true));
    const Math::Vector3f chestAt = world.objects[Chest].position;
    const Math::Vector3f alistanAt = world.objects[Alistan].position;
    // During the cutscene a script moves Morra, and the actors move the chest and Alistan.
    world.objects[Morra].position = Math::Vector3f(50.0f, 50.0f, 0.0f);
    world.objects[Chest].position = Math::Vector3f(0.0f, 0.0f, 9.0f);
    world.objects[Alistan].position = Math::Vector3f(7.0f, 7.0f, 0.0f);
    // Emptied so that the counts below cover the calls made while putting objects back and none
    // from the binding.
    world.log.clear();
    cutscene->PutBackObjects();
    // The end position belongs to the cutscene's own space, so the base position is added: (1, 2,
    // 0) + (10, 0, 0) = (11, 2, 0).
    EXPECT_EQ(world.objects[Guard].position, Math::Vector3f(11.0f, 2.0f, 0.0f));
    EXPECT_EQ(world.objects[Guard].facing, Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(world.objects[Morra].position, Math::Vector3f(50.0f, 50.0f, 0.0f));
    EXPECT_EQ(world.objects[Chest].position, chestAt);
    EXPECT_EQ(world.objects[Alistan].position, alistanAt);
    const auto has = [&](const std::string& line) { return std::count(world.log.begin(), world.log.end(), line); };
    EXPECT_EQ(has("place in area 20"), 1);
    EXPECT_EQ(has("place in area 3"), 0);
    // The animation kept at binding is started again, so the chest does not stay in whatever the
    // cutscene last played on it.
    EXPECT_EQ(has("restart 40 lid_open.anb"), 1);
    EXPECT_EQ(has("auto enable 20"), 1);
    EXPECT_EQ(has("give back 20"), 1);
}

TEST_F(CutsceneTest, APartMaskLastsOnlyUntilTheCutsceneGivesTheCreatureBack)
{
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec masked = Actor("masked", 1);
    // 0x05 has bits 0 and 2 set, so two parts stay and the others come off. The second actor's
    // 0xFF keeps all eight.
    masked.partMask = 0x05;
    Fixtures::CutsceneActorSpec whole = Actor("whole", 2);
    whole.partMask = 0xFF;
    spec.actors = {masked, whole};
    auto cutscene = LoadSpec(world, spec);
    // A number set by the test, so that the log line "own look 1 7" can come only from this
    // creature's own appearance.
    world.objects[Hero].appearance = 7;
    ASSERT_TRUE(cutscene->BindActorById(1, Hero, true));
    ASSERT_TRUE(cutscene->BindActorById(2, Guard, true));
    // Prepared twice, as a line cutscene that is restarted is: the look kept is the creature's own.
    for (int pass = 0; pass < 2; ++pass)
        for (Cutscene::Actor* actor : cutscene->GetActors())
            actor->Prepare();
    EXPECT_EQ(world.objects[Hero].maskOn, 0x05);
    // Saving the look again on the second pass would store the masked one and lose the creature's
    // own for good.
    ASSERT_NE(cutscene->GetBindings()[0]->ownAppearance, nullptr);
    EXPECT_EQ(cutscene->GetBindings()[1]->ownAppearance, nullptr) << "a mask that keeps every part keeps no look";

    world.log.clear();
    cutscene->PutBackObjects();
    EXPECT_EQ(world.objects[Hero].maskOn, 0xFF);
    const auto has = [&](const std::string& line) { return std::count(world.log.begin(), world.log.end(), line); };
    EXPECT_EQ(has("own look 1 7"), 1);
    EXPECT_EQ(has("own look 20 65535"), 0);
    // The look comes back before the creature is given back, so nothing sees it masked after.
    const auto look = std::find(world.log.begin(), world.log.end(), "own look 1 7");
    const auto given = std::find(world.log.begin(), world.log.end(), "give back 1");
    EXPECT_LT(look, given);
}

// The bytes a save holds of the look (its part heraldry among them).
std::vector<uint8_t> SavedLook(const CAppearance& look)
{
    // Returns no bytes when the structure can't be set up. Callers have to check for that, since
    // two failed saves would compare as equal.
    GFF4Document document;
    std::vector<uint8_t> bytes;
    if (document.SetRootStructDefinition(CAppearance::DefineGffStruct(CAppearance::CreatureStructType)) != 0 ||
        !document.ApplySchema())
        return bytes;
    GFF4Struct data = document.GetRootStruct();
    look.SaveToGff(data);
    document.Serialize(bytes);
    return bytes;
}

TEST_F(CutsceneTest, TheRunningGameMasksACreaturesOwnLookAndPutsItBackWhole)
{
    CCCreature creature(InvalidObjectId);
    creature.CreateAnimatedModel(std::make_unique<QmTest::StubAnimatedModel>());
    CAppearance* look = creature.GetAppearance();
    ASSERT_NE(look, nullptr);
    // Parts 0, 1 and 4 get different values, base items 10, 11 and 14 and heraldry 30, 31 and 34,
    // so a part restored to the wrong slot shows up.
    for (const int32_t slot : {0, 1, 4})
    {
        AppearancePart* part = look->GetPart(slot);
        part->hasItem = true;
        part->baseItem = 10 + slot;
        part->variation = 1;
        part->heraldry = static_cast<uint8_t>(30 + slot);
    }
    const std::vector<uint8_t> before = SavedLook(*look);
    // Without this check a failed save would make the later comparisons say nothing.
    ASSERT_FALSE(before.empty());

    // Bit 0 keeps the body (part 0); the cleared bits take parts 1, 2 and 4 to 7 off.
    const std::shared_ptr<const CAppearance> own = Cutscene::Environment::MaskCreatureAppearance(creature, 0x01);
    // The returned pointer is the creature's look from before the mask. Null means that the mask
    // took nothing off, so there is nothing to restore, and a caller has to keep the first pointer
    // and not overwrite it with a later null.
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(creature.GetAppearance()->GetItemSlotBase(0), 10);
    EXPECT_EQ(creature.GetAppearance()->GetItemSlotBase(4), AppearancePart::NoBaseItem);
    EXPECT_NE(SavedLook(*creature.GetAppearance()), before) << "the mask shows in a save made during the cutscene";
    EXPECT_EQ(Cutscene::Environment::MaskCreatureAppearance(creature, 0x01), nullptr) << "nothing left to take off";
    EXPECT_EQ(Cutscene::Environment::MaskCreatureAppearance(creature, 0xFF), nullptr);

    Cutscene::Environment::RestoreCreatureAppearance(creature, *own);
    EXPECT_EQ(creature.GetAppearance()->GetItemSlotBase(1), 11);
    EXPECT_EQ(creature.GetAppearance()->GetItemSlotBase(4), 14);
    // Two checks of the same thing: Differs compares the looks in memory, and the saved bytes also
    // cover what ends up in a save.
    EXPECT_FALSE(creature.GetAppearance()->Differs(*own));
    EXPECT_EQ(SavedLook(*creature.GetAppearance()), before) << "a save after the cutscene holds the creature's own look";
}

TEST_F(CutsceneTest, SceneAddsAndRemovesBalance)
{
    CutsceneFileSpec spec;
    spec.animationSet = "cs.anb";
    Fixtures::CutsceneActorSpec prop = Actor("prop", 1);
    prop.model = "p_lamp";
    Fixtures::CutsceneActorSpec other = Actor("other", 2);
    other.model = "p_cup";
    other.attachTo = 1;
    spec.actors = {prop, other, Actor("hero", 3), Actor("chest", 4)};
    {
        // The cutscene lives in its own block so that its destructor has run before the removals
        // are counted.
        auto cutscene = LoadSpec(world, spec);
        cutscene->BindActorById(3, Hero, true);
        cutscene->BindActorById(4, Chest, true);
        for (Cutscene::Actor* actor : cutscene->GetActors())
        {
            actor->Prepare();
            actor->UpdateActions(0.1f, 0.0f, true);
        }
        // The two props bring models of their own and are added to the scene, the attached one
        // included. Hero and the chest are already in the game, so binding them adds nothing.
        EXPECT_EQ(world.sceneAdds, 2);
    }
    EXPECT_EQ(world.sceneRemoves, world.sceneAdds);
    // The bound creature's model drops the cutscene's set again; the chest's model is not destroyed.
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "model1 drops set cs.anb"), 1);
    EXPECT_NE(world.objects[Chest].model, nullptr);
}

// --- the cutscene service ---

TEST_F(CutsceneTest, TheServiceLoadsBindsAndHandsTheCutsceneToThePayload)
{
    CutsceneFileSpec spec;
    spec.script = "cs_instead";
    spec.actors = {Actor("hero", 1)};
    world.files["intro.cut"] = Fixtures::WriteCutsceneFile(spec);
    // The service takes no environment argument and reaches the game through this global, so it
    // has to be set before the first Load.
    Cutscene::SetRunningGame(&world);
    {
        CutscenePlayerServices service;
        YDBase::YDString skip;
        EXPECT_FALSE(service.Load(W(u"missing.cut"), skip));
        EXPECT_EQ(service.CreateModeData(W(u"missing.cut")), nullptr);
        // The file is stored as "intro.cut", so Load has to find it without the extension too. The
        // script named in the header comes back through the second argument.
        ASSERT_TRUE(service.Load(W(u"intro"), skip));
        EXPECT_EQ(Narrow(skip), "cs_instead");
        std::unique_ptr<GameModeCutsceneData> data = service.CreateModeData(W(u"intro.cut"));
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->GetCutscene(), nullptr);
        EXPECT_TRUE(service.ReplaceActor(W(u"hero"), Hero, 1));
        EXPECT_FALSE(service.ReplaceActor(W(u"villain"), Hero, 1));
        EXPECT_TRUE(data->GetCutscene()->IsObjectBound(Hero));
        // The mode takes the cutscene; once it is gone nothing binds on it.
        GameModeCutsceneData::HeldCutscene taken = data->TakeCutscene();
        // Ownership has moved to `taken`, so destroying the data must not destroy the cutscene.
        // The service's current cutscene is a plain pointer to the same object and stays valid
        // until `taken` is reset, after which it has to read null.
        data.reset();
        EXPECT_EQ(CutscenePlayerServices::GetCurrentCutscene(), taken.get());
        taken.reset();
        EXPECT_EQ(CutscenePlayerServices::GetCurrentCutscene(), nullptr);
        EXPECT_FALSE(service.ReplaceActor(W(u"hero"), Hero, 1));
    }
    // `world` goes away with the fixture, so the global must not keep pointing at it.
    Cutscene::SetRunningGame(nullptr);
}
}

namespace CutsceneTests
{
// A plain TEST, because files are only written here and no world is needed. Without the
// environment variable it is skipped, so a normal run leaves nothing on disk.
TEST(CutsceneSeeds, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_CUTSCENE_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_CUTSCENE_SEEDS not set";
    // Binary mode keeps the bytes as they are on systems that would otherwise change line ends.
    // The folder has to exist, since opening a file does not create it.
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // This seed puts as many parts of the format as it can into one file: a stage, an anchor,
    // preloads, curves of three segment kinds, and actors that depend on or hang under each other.
    CutsceneFileSpec spec;
    spec.duration = 2.5f;
    spec.animationSet = "cs_poses.anb";
    spec.stage = "inn.stg";
    spec.anchorTag = "guard";
    spec.preloads = {"a.mdl"};
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 4.0f}};
    curve.segments.resize(3);
    curve.segments[0].first = {0.3f, 3.0f};
    curve.segments[0].second = {0.6f, 7.0f};
    curve.segments[1].kind = 1;
    curve.segments[2].kind = 2;
    spec.streamingCurves = {curve, curve, curve};
    Fixtures::CutsceneActorSpec hero = Actor("hero", 1, "HENCHMAN 1");
    hero.model = "c_body";
    hero.pose = 2;
    hero.previousPose = 1;
    hero.poseStart = 0.5f;
    hero.dependency = 2;
    Fixtures::CutsceneActionSpec play = PlayAnimation("wave.ani");
    play.curves = {curve};
    Fixtures::CutsceneActionSpec track = Action(28);
    track.target = Cutscene::AnchorTargetId;
    track.enabled = true;
    Fixtures::CutsceneActionSpec place = Action(25);
    place.place = "door";
    // Besides the valid actions, the list holds a record with nothing but a type and an action of
    // the unknown type 5, so the seed also reaches the paths that use defaults or drop a record.
    Fixtures::CutsceneActionSpec marker;
    marker.type = 47;
    marker.typeOnly = true;
    hero.actions = {play, track, place, marker, Action(5)};
    Fixtures::CutsceneActorSpec guard = Actor("guard", 2, "guard");
    guard.appearance = "app";
    guard.attachTo = 1;
    guard.actions = {PlayAnimation("run.ani"), track};
    Fixtures::CutsceneActorSpec chest = Actor("chest", 3);
    // The chest is attached to its own id, 3, which takes a reader into the code that refuses
    // loops.
    chest.attachTo = 3;
    chest.model = "p";
    spec.actors = {hero, guard, chest, Actor("drop", -1)};
    spec.anchorActions = {Action(13)};
    const std::vector<uint8_t> staged = Fixtures::WriteCutsceneFile(spec);
    save("staged.cut", staged);
    // Keeps the first 300 bytes, so the document begins correctly and ends in the middle. The full
    // file has to be at least that long.
    save("truncated.cut", std::vector<uint8_t>(staged.begin(), staged.begin() + 300));
    // The opposite extreme: the lowest accepted rate, no area needed, no distance and no actors.
    CutsceneFileSpec bare;
    bare.frameRate = 1;
    bare.needsArea = 0;
    bare.distance = 0.0f;
    save("bare.cut", Fixtures::WriteCutsceneFile(bare));
    // The animation, visibility, gore and movie kinds, whole and with a key list whose count runs
    // past the document.
    CutsceneFileSpec kinds;
    kinds.duration = 3.0f;
    kinds.animationSet = "cs_body.anb";
    Fixtures::CutsceneActorSpec body = Actor("body", 1);
    body.model = "c_body";
    Fixtures::CutsceneActionSpec moving = PlayAnimation("step.ani");
    moving.curves = {curve};
    moving.rootMotion = true;
    // The last value, 1234.5, occurs nowhere else in the spec and serves as a mark for finding
    // this list in the written bytes. It has to stay the ninth and last value, because the offset
    // used below counts on it.
    moving.translationKeys = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1234.5f};
    moving.rotationKeys = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    Fixtures::CutsceneActionSpec curved = PlayAnimation("walk.ani");
    curved.timeCurveScale = 2.0f;
    curved.timeCurve = {0.0f, 0.5f, 1.0f};
    Fixtures::CutsceneActionSpec gore = Action(45);
    gore.gore = 1.7f;
    Fixtures::CutsceneActionSpec hide = Action(32);
    Fixtures::CutsceneActionSpec movie = Action(42, 0.0f, 2.0f);
    movie.movie = "intro";
    Fixtures::CutsceneActionSpec refused = Action(42, 0.0f, 2.0f);
    refused.movie = "C:x.bik";
    body.actions = {moving, curved, gore, hide, movie, refused};
    kinds.actors = {body};
    std::vector<uint8_t> kindBytes = Fixtures::WriteCutsceneFile(kinds);
    // The whole file is saved first, because the same buffer is damaged in place afterwards.
    save("action-kinds.cut", kindBytes);
    const float keyMarker = 1234.5f;
    uint8_t pattern[4];
    std::memcpy(pattern, &keyMarker, 4);
    const auto at = std::search(kindBytes.begin(), kindBytes.end(), pattern, pattern + 4);
    // If the mark were not found, the write below would hit a wrong place, so the test stops here.
    ASSERT_NE(at, kindBytes.end());
    const uint32_t count = 0x7FFFFFFFu;
    // The mark is the ninth float, so the list starts 8 * 4 = 32 bytes before it, and the 4-byte
    // count stands right in front of the list: 32 + 4 = 36. The count becomes 0x7FFFFFFF while the
    // list still holds nine values, and a reader that believes it would run past the document.
    std::memcpy(&*(at - 36), &count, 4);
    save("action-kinds-damaged.cut", kindBytes);
    Fixtures::StagePlaceSpec door{"door", {2.0f, 0.0f, 0.0f}, "the door"};
    Fixtures::StageCameraSpec wide{"wide", {0.0f, -10.0f, 3.0f}, 50.0f, "door hall", 0, "", ""};
    const std::vector<uint8_t> stage = Fixtures::WriteStageFile({door}, {wide});
    save("inn.stg", stage);
    // Cut in the middle like the cutscene above, here after 200 bytes. With the whole and the
    // empty stage this makes three stage seeds.
    save("truncated.stg", std::vector<uint8_t>(stage.begin(), stage.begin() + 200));
    save("empty.stg", Fixtures::WriteStageFile({}, {}));
}
}
