/*
 * Drives whole cutscenes through their states, one Update call per frame, and checks the state,
 * the clock and the calls that reached a recording world. Small helpers build file specs, LoadSpec
 * turns a spec into a cutscene, and RunToStart or StartPlaying carries it past preparation where a
 * test is about playback. The world is declared before the cutscene in each test, because
 * destroying a cutscene still calls into it. Tests that set the static running game clear it again
 * before their world goes away.
 */
#include "story/cutscene/CutsceneCurve.h"
#include "story/cutscene/CutsceneLine.h"
#include "story/cutscene/CutscenePlayerServices.h"
#include "tests/story/CutscenePlaybackWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace CutscenePlaybackTests
{
using namespace CutsceneTestWorld;
using ConversationTestWorld::Hero;
using Fixtures::CutsceneCurveSpec;
using Fixtures::CutsceneFileSpec;
using YD::Cutscene;

// Action type numbers as the specs carry them into the loaded cutscene, where they decide what
// kind of action comes out.
constexpr uint8_t SkipMarkerType = 47;
constexpr uint8_t MoveSplineType = 17;

// One key and no segment: the curve has the same value at whatever time it is evaluated.
CutsceneCurveSpec Constant(float value)
{
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, value}};
    return curve;
}

// Two keys need one segment between them to say how to interpolate. Line(40, 60, 2) evaluated at 1
// s gives 50.
CutsceneCurveSpec Line(float from, float to, float duration)
{
    constexpr uint8_t LinearSegment = 1;
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, from}, {duration, to}};
    Fixtures::CutsceneSegmentSpec segment;
    segment.kind = LinearSegment;
    curve.segments = {segment};
    return curve;
}

// Frames of length 0 move the state on without moving the clock. The limit of 10 keeps a cutscene
// that never reaches Starting from hanging the test; the loop then ends silently and the caller's
// checks have to catch it.
void RunToStart(Cutscene& cutscene)
{
    for (int i = 0; i < 10 && cutscene.GetState() != Cutscene::Starting; ++i)
        cutscene.Update(0.0f);
}

// Up to the third Playing call, the first that advances the running time.
void StartPlaying(Cutscene& cutscene)
{
    RunToStart(cutscene);
    cutscene.Play();
    // These two frames use up the Playing calls that advance by 0, so the time passed to the
    // caller's next Update counts in full.
    cutscene.Update(0.0f);
    cutscene.Update(0.0f);
}

// At 30 frames per second the two seconds make 60 frames. The crate is bound to no object, so
// preparation has one actor to deal with.
CutsceneFileSpec TwoSeconds()
{
    CutsceneFileSpec spec;
    spec.duration = 2.0f;
    Fixtures::CutsceneActorSpec crate = Actor("crate", 1);
    crate.model = "crate";
    spec.actors = {crate};
    return spec;
}

TEST(CutscenePlayback, PreparesWaitsForStreamingThenPlaysFromTheThirdCall)
{
    PlaybackWorld world;
    world.busyPumps = 2;
    auto cutscene = LoadSpec(world, TwoSeconds());
    ASSERT_EQ(cutscene->GetState(), Cutscene::Prepare);

    // One unbound actor is prepared, and that frame ends there.
    EXPECT_TRUE(cutscene->Update(0.1f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::WaitForActors);
    EXPECT_TRUE(cutscene->GetActors()[0]->IsPrepared());
    EXPECT_EQ(world.journal.back(), "show 33");
    // The streamer is busy for two pumps: one pass per frame.
    EXPECT_TRUE(cutscene->Update(0.1f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::WaitForActors);
    EXPECT_TRUE(world.Has("focus switches 01"));
    EXPECT_TRUE(cutscene->Update(0.1f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::Starting);
    // Without the play request it waits, behind the preparation screen.
    EXPECT_TRUE(cutscene->Update(0.1f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::Starting);
    EXPECT_EQ(world.journal.back(), "show 33");

    EXPECT_TRUE(cutscene->Play());
    world.journal.clear();
    // The half second here and the one after it are dropped rather than saved up: the running time
    // is still 0 after both.
    EXPECT_TRUE(cutscene->Update(0.5f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::Playing);
    EXPECT_TRUE(world.Has("hide 33"));
    EXPECT_FALSE(world.Has("show 33"));
    EXPECT_TRUE(cutscene->Update(0.5f));
    EXPECT_EQ(cutscene->GetRunningTime(), 0.0f) << "the first two Playing calls advance by 0";

    // The current time is the running time rounded to the nearest thirtieth of a second. 0.0166 s
    // is 0.498 of a frame and stays at frame 0; another 0.0001 s makes 0.501 and rounds up to
    // frame 1.
    EXPECT_TRUE(cutscene->Update(0.0166f));
    EXPECT_EQ(cutscene->GetCurrentTime(), 0.0f);
    EXPECT_TRUE(cutscene->Update(0.0001f));
    EXPECT_FLOAT_EQ(cutscene->GetCurrentTime(), 1.0f / 30.0f);
}

TEST(CutscenePlayback, TheEndFrameIsReachedHalfAFrameEarly)
{
    PlaybackWorld world;
    auto cutscene = LoadSpec(world, TwoSeconds());
    StartPlaying(*cutscene);
    // 1.983 s times 30 is 59.49, which rounds down to frame 59; the extra 0.0005 s below makes
    // 59.505 and rounds up to 60.
    EXPECT_TRUE(cutscene->Update(1.983f));
    EXPECT_FLOAT_EQ(cutscene->GetCurrentTime(), 59.0f / 30.0f);
    EXPECT_FALSE(cutscene->Update(0.0005f)) << "1.9835 s rounds to frame 60, the last";
    EXPECT_EQ(cutscene->GetState(), Cutscene::Ended);
    EXPECT_EQ(cutscene->GetCurrentTime(), 2.0f);
    EXPECT_TRUE(cutscene->EndedAtEnd());
    EXPECT_TRUE(cutscene->IsFinished());
    // Once ended, further updates keep returning false, so a caller may call again without
    // restarting anything.
    EXPECT_FALSE(cutscene->Update(0.1f));
}

TEST(CutscenePlayback, ALineCutsceneRunsOnAtItsEndUntilItsSpokenLinesAreDone)
{
    PlaybackWorld world;
    CutsceneFileSpec spec = TwoSeconds();
    spec.pendingWork = 1;
    auto cutscene = LoadSpec(world, spec);
    cutscene->SetLineCutscene(true);
    StartPlaying(*cutscene);
    cutscene->AddPendingWork(1);
    // Three seconds run past the duration of 2, yet a line cutscene goes on returning true and
    // stays in Playing, where an ordinary one would end. Its current time is held at 2.
    EXPECT_TRUE(cutscene->Update(3.0f));
    EXPECT_TRUE(cutscene->Update(1.0f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::Playing);
    EXPECT_EQ(cutscene->GetCurrentTime(), 2.0f);
    // Reaching the end concerns the clock alone, while being finished also waits for the pending
    // work.
    EXPECT_TRUE(cutscene->HasReachedEnd());
    EXPECT_FALSE(cutscene->IsFinished()) << "a line still being spoken";
    cutscene->AddPendingWork(-1);
    EXPECT_TRUE(cutscene->IsFinished());
}

TEST(CutscenePlayback, SkippingJumpsToTheNextMarkerStoppingEveryActionWithoutMedia)
{
    PlaybackWorld world;
    CutsceneFileSpec spec;
    spec.duration = 5.0f;
    Fixtures::CutsceneActorSpec marks = Actor("marks", 1);
    marks.actions = {Action(SkipMarkerType, 1.0f, 1.0f), Action(SkipMarkerType, 3.0f, 3.0f)};
    spec.actors = {marks};
    auto cutscene = LoadSpec(world, spec);
    ASSERT_EQ(cutscene->GetSkipMarkers(), (std::vector<float>{1.0f, 3.0f}));
    Cutscene::Actor& actor = *cutscene->GetActors()[0];
    std::vector<std::string> media;
    std::vector<std::string> plain;
    // Both actions span the whole cutscene, so any difference between their logs during the jump
    // comes from the media flag alone.
    actor.AddAction(new RecordingAction(&actor, 0.0f, 5.0f, &media, true));
    actor.AddAction(new RecordingAction(&actor, 0.0f, 5.0f, &plain));
    StartPlaying(*cutscene);
    cutscene->Update(1.0f);
    ASSERT_EQ(cutscene->GetRunningTime(), 1.0f);
    // Raised so that the jump has something to reset; the count must be 0 afterwards.
    cutscene->AddPendingWork(1);
    // Emptied after the normal playback so that the logs hold only what the jump does.
    media.clear();
    plain.clear();

    // The call only records the target. With the clock at 1.0 the marker at 1.0 does not count, so
    // the target is 3.0.
    EXPECT_TRUE(cutscene->SkipToNextMarker());
    EXPECT_EQ(cutscene->GetSkipTarget(), 3.0f) << "strictly after the running time";
    // A frame of length 0 carries out the jump, so the move from 1.0 to 3.0 comes from the target
    // and not from elapsed time.
    EXPECT_TRUE(cutscene->Update(0.0f));
    EXPECT_EQ(cutscene->GetRunningTime(), 3.0f);
    EXPECT_EQ(cutscene->GetCurrentTime(), 3.0f);
    EXPECT_EQ(cutscene->GetPendingWork(), 0);
    EXPECT_EQ(cutscene->GetSkipTarget(), 0.0f);
    EXPECT_EQ(media, (std::vector<std::string>{"stop"})) << "media sits out the jump";
    // Calling front or back on an empty vector is undefined, so the test has to stop here if
    // nothing was logged.
    ASSERT_FALSE(plain.empty());
    // The plain action is stopped first and then run at the new time, so it picks up its state at
    // 3.0 within the same frame.
    EXPECT_EQ(plain.front(), "stop");
    EXPECT_EQ(plain.back(), "run 3.000000");

    // The clock stands on the last marker and none lies after it, so there is nothing to skip to.
    EXPECT_FALSE(cutscene->SkipToNextMarker());
    EXPECT_TRUE(world.Has("music main"));
    cutscene->Update(0.1f);
    EXPECT_NE(media.back(), "stop") << "media runs again after the jump";
}

TEST(CutscenePlayback, ActionsStartingTogetherShareOneEventTime)
{
    PlaybackWorld world;
    auto cutscene = LoadSpec(world, TwoSeconds());
    Cutscene::Actor& actor = *cutscene->GetActors()[0];
    std::vector<std::string> log;
    actor.AddAction(new RecordingAction(&actor, 0.5f, 1.5f, &log));
    actor.AddAction(new RecordingAction(&actor, 0.5f, 1.5f, &log));
    StartPlaying(*cutscene);
    cutscene->Update(0.4f);
    ASSERT_TRUE(log.empty());
    // This frame goes from 0.4 to 0.6 and is split at 0.5, where both actions start. Each runs at
    // 0.5 and again at 0.6; a separate step for each start would log extra runs at 0.5.
    cutscene->Update(0.2f);
    EXPECT_EQ(log, (std::vector<std::string>{"run 0.500000", "run 0.500000", "run 0.600000", "run 0.600000"}));
}

TEST(CutscenePlayback, PreloadsThatFailEndTheCutscene)
{
    for (const bool blocking : {false, true})
    {
        SCOPED_TRACE(blocking ? "blocking" : "not blocking");
        PlaybackWorld world;
        world.files["sky.xml"] = {1};
        CutsceneFileSpec spec = TwoSeconds();
        spec.preloads = {"sky.xml"};
        auto cutscene = LoadSpec(world, spec);
        ASSERT_EQ(cutscene->GetPreloads().size(), 1u);
        cutscene->SetBlockingLoad(blocking);
        // Matters only to the blocking case, since the other one never calls the wait.
        world.waitSucceeds = false;
        if (!blocking)
        {
            // Each query takes one state off the queue and an empty queue reports loaded, so the
            // failure has to be queued separately for the second frame.
            world.preloadStates = {1};
            EXPECT_TRUE(cutscene->Update(0.1f)) << "still loading";
            EXPECT_EQ(cutscene->GetState(), Cutscene::Prepare);
            world.preloadStates = {3};
        }
        else
        {
            // The preload is still loading when a blocking cutscene asks, so it waits at once; the
            // refused wait makes the very first Update fail.
            world.preloadStates = {1};
        }
        EXPECT_FALSE(cutscene->Update(0.1f));
        EXPECT_EQ(cutscene->GetState(), Cutscene::Failed);
        EXPECT_EQ(world.Has("wait preload"), blocking);
        EXPECT_TRUE(cutscene->IsFinished());
        // A failed cutscene must take the preparation screen down too, or it would stay up with
        // nothing left to hide it.
        EXPECT_EQ(world.journal.back(), "hide 33");
    }
}

TEST(CutscenePlayback, AStreamerThatNeverRestsCostsBoundedPasses)
{
    struct Case
    {
        const char* name;
        bool capture;
        bool line;
        uint32_t state;
        int32_t pumps;
    };
    // One pump before the loop, then one per pass: a frame-waiting cutscene makes one pass,
    // the others up to 10002.
    for (const Case& c : {Case{"frame by frame", false, false, Cutscene::WaitForActors, 2},
                          Case{"line", false, true, Cutscene::WaitForActors, 10003},
                          Case{"capture", true, false, Cutscene::Starting, 10003}})
    {
        SCOPED_TRACE(c.name);
        PlaybackWorld world;
        world.busyForever = true;
        world.capture = c.capture;
        auto cutscene = LoadSpec(world, TwoSeconds());
        cutscene->SetLineCutscene(c.line);
        cutscene->Update(0.1f);
        // The first frame of a frame-waiting cutscene ends after preparing the actor, so pumps are
        // counted from the second. The other two cases prepare and wait within a single Update.
        if (!c.capture && !c.line)
        {
            world.pumps = 0;
            cutscene->Update(0.1f);
        }
        // When the passes run out, capture moves on to Starting with the streamer still busy,
        // while a line cutscene stays in WaitForActors.
        EXPECT_EQ(cutscene->GetState(), c.state);
        EXPECT_EQ(world.pumps, c.pumps);
    }
}

TEST(CutscenePlayback, ActorOrderPutsHenchmenAndAttachmentsLastAndSurvivesCycles)
{
    PlaybackWorld world;
    CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec second = Actor("second", 1, "HENCHMAN 2");
    Fixtures::CutsceneActorSpec hanger = Actor("hanger", 2);
    // Refers to the actor with id 4, not to a position in the list.
    hanger.attachTo = 4;
    Fixtures::CutsceneActorSpec first = Actor("first", 3, "HENCHMAN 1");
    Fixtures::CutsceneActorSpec plain = Actor("plain", 4);
    spec.actors = {second, hanger, first, plain};
    auto cutscene = LoadSpec(world, spec);
    auto ids = [&] {
        std::vector<int32_t> out;
        for (const Cutscene::Actor* actor : cutscene->GetActors())
            out.push_back(actor->GetId());
        return out;
    };
    // From 1, 2, 3, 4 the two ordinary actors keep their order, and the henchmen follow by their
    // number: id 3 is HENCHMAN 1 and id 1 is HENCHMAN 2.
    cutscene->SortHenchmanActors();
    EXPECT_EQ(ids(), (std::vector<int32_t>{2, 4, 3, 1}));
    // Only the attached actor 2 moves, to the very end; the order of the others is kept.
    cutscene->MoveAttachedActorsLast();
    EXPECT_EQ(ids(), (std::vector<int32_t>{4, 3, 1, 2}));

    // 1 and 2 wait for each other, 3 waits for 1, 4 is the camera.
    CutsceneFileSpec loop;
    Fixtures::CutsceneActorSpec a = Actor("a", 1);
    a.dependency = 2;
    Fixtures::CutsceneActorSpec b = Actor("b", 2);
    b.dependency = 1;
    Fixtures::CutsceneActorSpec c = Actor("c", 3);
    c.dependency = 1;
    Fixtures::CutsceneActorSpec camera = Actor("camera", 4);
    camera.camera = 1;
    loop.actors = {c, b, a, camera};
    // The ids lambda captures the pointer by reference, so from here on it reads the new cutscene.
    cutscene = LoadSpec(world, loop);
    // The camera comes first and 3 follows the 1 it waits for. The cycle between 1 and 2 must
    // neither hang the ordering nor drop or repeat either of them.
    cutscene->OrderActors();
    EXPECT_EQ(ids(), (std::vector<int32_t>{4, 1, 2, 3}));
}

TEST(CutscenePlayback, ActorsWalkingLevelAcrossARoomBorderAreReattached)
{
    PlaybackWorld world;
    CutsceneFileSpec spec = TwoSeconds();
    Fixtures::CutsceneActionSpec walk = Action(MoveSplineType, 0.0f, 2.0f);
    // x goes from 9 to 11 in two seconds at constant height, so the walker crosses the room border
    // at x = 10 after one second.
    walk.curves = {Line(9.0f, 11.0f, 2.0f), Constant(5.0f), Constant(0.0f)};
    Fixtures::CutsceneActorSpec walker = Actor("walker", 2);
    walker.model = "walker";
    walker.actions = {walk};
    spec.actors.push_back(walker);
    auto cutscene = LoadSpec(world, spec);
    StartPlaying(*cutscene);
    EXPECT_EQ(world.Count("room 1"), 2u) << "both actors attached once when they first stand";
    // At 0.4 s the walker is at x = 9.4, still in room 1, so being attached again does not depend
    // on a change of room.
    cutscene->Update(0.4f);
    EXPECT_EQ(world.Count("room 1"), 3u) << "the walker re-attached, the crate left alone";
    // At 1.2 s the walker is at x = 10.2, past the border. The count of one also shows that the
    // crate was not moved.
    cutscene->Update(0.8f);
    EXPECT_EQ(world.Count("room 2"), 1u);
    EXPECT_EQ(cutscene->GetActors()[1]->GetRoomId(), 2);
}

TEST(CutscenePlayback, StreamingFocusFollowsThreeCurvesElseTheBase)
{
    PlaybackWorld world;
    CutsceneFileSpec spec;
    spec.duration = 4.0f;
    spec.stage = "stage";
    // Two curves do not make a path, so the base position is returned and the curve values are
    // ignored.
    spec.streamingCurves = {Line(0.0f, 4.0f, 4.0f), Constant(1.0f)};
    auto cutscene = LoadSpec(world, spec);
    const Math::Quaternion quarter = Math::QuaternionFromEulerDegrees(90.0f, 0.0f, 0.0f);
    cutscene->SetBaseTransform(Math::Vector3f(10.0f, 0.0f, 0.0f), quarter);
    EXPECT_EQ(cutscene->EvaluateStreamingPath(2.0f), Math::Vector3f(10.0f, 0.0f, 0.0f));

    spec.streamingCurves.push_back(Constant(3.0f));
    cutscene = LoadSpec(world, spec);
    cutscene->SetBaseTransform(Math::Vector3f(10.0f, 0.0f, 0.0f), quarter);
    // At 2 s the curves give (2, 1, 3). The quarter turn makes that (-1, 2, 3), and adding the
    // base position gives (9, 2, 3).
    const Math::Vector3f at = cutscene->EvaluateStreamingPath(2.0f);
    EXPECT_NEAR(at.x, 9.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    // The streamer must receive exactly the evaluated point, hence the comparison without a
    // tolerance.
    cutscene->UpdateStreamingFocus(2.0f);
    EXPECT_EQ(world.focus, at);
}

TEST(CutscenePlayback, TheStartAndTheCleanUpPutTheWorldBack)
{
    PlaybackWorld world;
    const float distanceBefore = world.rendererDistance;
    CutsceneFileSpec spec = TwoSeconds();
    spec.actors.push_back(Actor("hero", 2));
    auto cutscene = LoadSpec(world, spec);
    ASSERT_TRUE(cutscene->BindActorByName(W(u"hero"), Hero, true));
    EXPECT_TRUE(cutscene->LoadEventGroup(W(u"cut_sounds")));
    EXPECT_FALSE(cutscene->LoadEventGroup(W(u"")));
    StartPlaying(*cutscene);
    for (const char* line : {"area cutscene mode", "front end flag set", "projectiles removed", "emitters stop"})
        EXPECT_TRUE(world.Has(line)) << line;
    EXPECT_TRUE(world.Has("enable " + std::to_string(Hero)));
    EXPECT_TRUE(cutscene->GetActors()[1]->IsPrepared()) << "the bound actor is prepared at the start";
    // Emptied so that the order checked below comes from the clean-up alone.
    world.journal.clear();
    // Destroying the cutscene is what triggers the clean-up; no separate call is needed.
    cutscene.reset();
    const std::vector<std::string> expected = {"unload cut_sounds", "emitters run",    "area leaves cutscene mode",
                                               "focus switches 10", "hide 33",         "effects on",
                                               "fog override cleared", "front end flag cleared"};
    // Other journal entries are passed over, but an expected call made twice or in another order
    // still fails the comparison.
    std::vector<std::string> seen;
    for (const std::string& line : world.journal)
        if (std::find(expected.begin(), expected.end(), line) != expected.end())
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(world.rendererDistance, distanceBefore);
    // The return of the bound object is written to the log of the base world, not to the journal,
    // so its place in the order is not checked.
    EXPECT_NE(std::find(world.log.begin(), world.log.end(), "give back " + std::to_string(Hero)), world.log.end());

    // A cutscene that never started leaves the area's objects, the front end and the streamer alone.
    world.journal.clear();
    // The temporary is destroyed in the same statement, before any Update. Switching the effects
    // back on is the part of the clean-up that does not depend on a start.
    LoadSpec(world, TwoSeconds()).reset();
    EXPECT_FALSE(world.Has("area leaves cutscene mode"));
    EXPECT_FALSE(world.Has("front end flag cleared"));
    EXPECT_FALSE(world.Has("focus switches 10"));
    EXPECT_TRUE(world.Has("effects on"));
}

TEST(CutscenePlayback, AMovieIsHandedToTheMovieMode)
{
    PlaybackWorld world;
    CutsceneFileSpec spec = TwoSeconds();
    // The name carries no extension; the movie is queued as intro.bik.
    spec.movie = "intro";
    auto cutscene = LoadSpec(world, spec);
    RunToStart(*cutscene);
    cutscene->Play();
    // The frame that would begin playback queues the movie and ends the cutscene at once, so
    // Update returns false without the two seconds being played.
    EXPECT_FALSE(cutscene->Update(0.1f));
    EXPECT_EQ(cutscene->GetState(), Cutscene::Ended);
    EXPECT_TRUE(world.Has("movie intro.bik"));
    EXPECT_EQ(world.journal.back(), "hide 33");
}

TEST(CutscenePlayback, TheCameraRecordFollowsTheCameraActor)
{
    PlaybackWorld world;
    CutsceneFileSpec spec = TwoSeconds();
    Fixtures::CutsceneActionSpec choose = Action(11, 0.0f, 2.0f);
    // The action belongs to the camera actor and names that same actor by its id.
    choose.cameraActor = 3;
    Fixtures::CutsceneActionSpec lens = Action(13, 0.0f, 2.0f);
    lens.curves = {Line(40.0f, 60.0f, 2.0f)};
    Fixtures::CutsceneActionSpec path = Action(MoveSplineType, 0.0f, 2.0f);
    path.curves = {Constant(1.0f), Constant(2.0f), Constant(3.0f)};
    Fixtures::CutsceneActorSpec camera = Actor("camera", 3);
    // The first action is cast to ActionMakeActiveCamera further down without a check, so choose
    // must stay at the front of this list.
    camera.actions = {choose, lens, path};
    spec.actors.push_back(camera);
    auto cutscene = LoadSpec(world, spec);
    StartPlaying(*cutscene);
    ASSERT_NE(cutscene->GetCameraActor(), nullptr);
    // The cut to the camera relit the scene at once, and choosing the same camera again does not.
    EXPECT_EQ(world.ground.relights, 1);
    cutscene->SetCameraActor(cutscene->GetCameraActor());
    EXPECT_EQ(world.ground.relights, 1);
    // One second in, the lens curve from 40 to 60 is halfway, which gives the field of view of 50.
    cutscene->Update(1.0f);
    Math::Vector3f position;
    Math::Quaternion rotation;
    float fieldOfView = 0.0f;
    cutscene->GetCamera(position, rotation, fieldOfView);
    EXPECT_EQ(position, Math::Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(fieldOfView, 50.0f);
    EXPECT_EQ(world.listener, position);

    // An id no actor has leaves the cutscene without a camera actor.
    Cutscene::Actor::ActionMakeActiveCamera* chooser =
        static_cast<Cutscene::Actor::ActionMakeActiveCamera*>(cutscene->GetActors()[1]->GetActions()[0]);
    chooser->cameraActorId = 99;
    // Run directly instead of through a frame, so only this action can have changed the camera
    // actor.
    chooser->Run(0.0f, 0.0f);
    EXPECT_EQ(cutscene->GetCameraActor(), nullptr);
}

// A conversation line that names a cutscene file gets a real cutscene, bound to the conversation,
// which runs on at its end until the dialogue mode lets it go.
TEST(CutscenePlayback, AConversationLineLoadsItsCutscene)
{
    PlaybackWorld world;
    Cutscene::SetRunningGame(&world);
    // Stored under the full file name, while the conversation line gives the name without its
    // extension.
    world.files["cut_talk.cut"] = Fixtures::WriteCutsceneFile(TwoSeconds());
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    spec.lines = {ConversationTestWorld::Npc("Look"), ConversationTestWorld::Npc("Nothing here")};
    spec.lines[0].cutscene = "CUTR";
    spec.lines[0].cutsceneFile = "cut_talk";
    auto conversation = ConversationTestWorld::OpenTalk(world.people, spec);
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->StartLineCutscene(1), nullptr);
    std::unique_ptr<GameModeDialogData::LineCutscene> line = conversation->StartLineCutscene(0);
    ASSERT_NE(line, nullptr);
    const Cutscene& cutscene = static_cast<YD::CutsceneLine&>(*line).GetCutscene();
    EXPECT_EQ(cutscene.GetConversation(), conversation.get());
    EXPECT_TRUE(cutscene.IsLineCutscene());
    EXPECT_EQ(line->GetDuration(), 2.0f);

    line->PlaceOnStage(YDBase::YDString());
    // The request comes before the first Update, so the cutscene does not stop in Starting to wait
    // for it.
    line->Play();
    // A line's cutscene waits for no frame: one call prepares it and another starts it.
    EXPECT_TRUE(line->Update(0.0f));
    EXPECT_TRUE(line->Update(0.0f));
    EXPECT_TRUE(line->IsPlaying());
    EXPECT_FALSE(line->SkipToNextMarker());
    // This is the second Playing call and still advances by 0. The next one counts its 5 s in full
    // and runs past the end at 2 s.
    EXPECT_TRUE(line->Update(0.0f));
    EXPECT_TRUE(line->Update(5.0f));
    EXPECT_TRUE(line->IsFinished());
    EXPECT_TRUE(line->IsPlaying());
    // The clean-up reports to the world, so the line is let go while the running game is still
    // set.
    line.reset();
    EXPECT_TRUE(world.Has("front end flag cleared"));
    Cutscene::SetRunningGame(nullptr);
}

// The cutscene mode's calls on the payload's cutscene.
TEST(CutscenePlayback, ThePlayerServiceDrivesThePayloadsCutscene)
{
    PlaybackWorld world;
    Cutscene::SetRunningGame(&world);
    CutsceneFileSpec spec = TwoSeconds();
    spec.script = "after_scene";
    world.files["scene.cut"] = Fixtures::WriteCutsceneFile(spec);
    {
        // The inner scope destroys the payload and its cutscene before the running game is
        // cleared.
        CutscenePlayerServices player;
        std::unique_ptr<GameModeCutsceneData> data = player.CreateModeData(W(u"scene"));
        ASSERT_NE(data, nullptr);
        Cutscene& cutscene = *data->GetCutscene();
        Math::Vector3f position;
        Math::Quaternion orientation;
        float fov = 0.0f;
        // The start placement is answered although no actor is a camera, with a field of view of
        // 45. Once playing, the same cutscene refuses a camera placement.
        EXPECT_TRUE(player.GetStartCameraPlacement(cutscene, position, orientation, fov));
        EXPECT_EQ(fov, 45.0f);
        player.StartCutscene(cutscene);
        // Five frames of length 0 are enough to prepare, start and use up the Playing calls that
        // do not advance, so the half second below is counted in full.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(player.UpdateCutscene(cutscene, 0.0f));
        EXPECT_EQ(player.GetCameraState(cutscene), 3);
        EXPECT_FALSE(player.GetCameraPlacement(cutscene, position, orientation, fov)) << "no camera actor";
        EXPECT_TRUE(player.UpdateCutscene(cutscene, 0.5f));
        EXPECT_FLOAT_EQ(player.GetCurrentTime(cutscene), 0.5f);
        EXPECT_FALSE(player.SkipToNextMarker(cutscene));
        EXPECT_EQ(Narrow(player.GetExitScript(cutscene)), "after_scene");
        // Ends the cutscene at 0.5 s of 2. The next update returns false and leaves the same Ended
        // state as playing to the end does.
        player.EndCutscene(cutscene);
        EXPECT_FALSE(player.UpdateCutscene(cutscene, 0.1f));
        EXPECT_EQ(cutscene.GetState(), Cutscene::Ended);
    }
    Cutscene::SetRunningGame(nullptr);
}
}
