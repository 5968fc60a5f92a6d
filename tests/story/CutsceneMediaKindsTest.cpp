// The cutscene kinds that reach past the actor: animation events, spoken lines with their voices
// and subtitles, faces, sound events, weapons, links between actors, lights, physics and
// frame-buffer effects. Voices and sounds are fakes that play for as long as the test says;
// effects record what they were given.

#include "story/cutscene/CutsceneAction.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/story/CutsceneActionWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace CutsceneMediaKindsTests
{
using namespace CutsceneTestWorld;
using Fixtures::CutsceneActionSpec;
using Fixtures::CutsceneCurveSpec;
using Fixtures::CutsceneFileSpec;
using YD::Cutscene;

// The number selects the action class that the loader builds. Type 4 is later cast to
// ActionPlayAnimation with an unchecked static_cast, so number and class must stay in step.
constexpr uint8_t PlayAnimationType = 4;
constexpr uint8_t FrameBufferEffectType = 19;
constexpr uint8_t SpeakLineType = 23;
constexpr uint8_t LinkToActorType = 27;
constexpr uint8_t SoundType = 31;
constexpr uint8_t LightRadiusType = 33;
constexpr uint8_t LightColorType = 35;
constexpr uint8_t TogglePhysicsType = 36;
constexpr uint8_t DrawWeaponType = 41;
constexpr uint8_t AnimateFaceType = 44;
constexpr uint8_t SkipMarkerType = 47;
constexpr uint32_t Line = VoicedLine;

// One key is enough for a steady value: the tests sample these curves well after time zero and
// expect the same number.
CutsceneCurveSpec Constant(float value)
{
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, value}};
    return curve;
}

// Loads a cutscene around two standard actors and then either runs single actions by hand or plays
// the whole scene step by step. The world's log and journal are the evidence, so most tests clear
// them right before the call they want to observe.
class CutsceneMediaKinds : public ::testing::Test
{
protected:
    // Actor 1 with its own model "body" and the given actions; actor 2 with its own model
    // "post", whose skeleton has a root and a hand node.
    Cutscene::Actor& Load(const std::vector<CutsceneActionSpec>& actions, CutsceneFileSpec spec = {})
    {
        // Animation names are resolved against this set: "wave" becomes cs_wave.ani, with its
        // events in cs_wave.evt.
        spec.animationSet = "cs_body.anb";
        Fixtures::CutsceneActorSpec body = Actor("body", 1);
        body.model = "body";
        body.actions = actions;
        Fixtures::CutsceneActorSpec post = Actor("post", 2);
        post.model = "post";
        // The two standard actors go in front of those the caller put in the spec, so a test's own
        // actors need ids other than 1 and 2.
        spec.actors.insert(spec.actors.begin(), {body, post});
        // The old cutscene must go first, so that what its destruction records does not mix with
        // what the new one records. Any actor or action reference from an earlier Load dangles
        // from here on.
        cutscene.reset();
        cutscene = LoadSpec(world, spec);
        EXPECT_NE(cutscene, nullptr);
        for (Cutscene::Actor* actor : cutscene->GetActors())
            actor->Prepare();
        Model& post2 = ModelOf(*cutscene->FindActorById(2));
        post2.AddNode("root");
        post2.AddNode("hand");
        // Indexes into this table are what a link with nodeFromModel uses: 0 is the root, 1 the
        // hand.
        post2.attachmentEntries = {"root", "hand"};
        return *cutscene->FindActorById(1);
    }
    // The cast is unchecked and the pointer is dereferenced at once, so the actor must already
    // have a model, and that model must be the test's own type.
    static Model& ModelOf(Cutscene::Actor& actor) { return static_cast<Model&>(*actor.GetAnimatedModel()); }
    Cutscene::Actor::Action& ActionOf(Cutscene::Actor& actor, size_t i) { return *actor.GetActions().at(i); }
    // Whole lines are compared, not prefixes: "body event " does not match "body event footstep".
    size_t LogCount(const std::string& line) const { return static_cast<size_t>(std::count(world.log.begin(), world.log.end(), line)); }
    // Steps the playing cutscene and the sounds' clock together.
    void Step(float seconds)
    {
        // The clock moves before the update, so a voice that runs out during this step is already
        // over when the cutscene looks at it.
        world.clock += seconds;
        cutscene->Update(seconds);
    }
    // Takes the cutscene from loaded to playing with zero-length updates, so the first Step still
    // begins at the start of the scene. The loop is bounded, so a cutscene that never reaches
    // Starting fails its test and does not hang it.
    void StartPlaying()
    {
        for (int i = 0; i < 10 && cutscene->GetState() != Cutscene::Starting; ++i)
            cutscene->Update(0.0f);
        cutscene->Play();
        cutscene->Update(0.0f);
        cutscene->Update(0.0f);
    }

    // Must be declared before the cutscene. Members are destroyed in reverse order, and the
    // cutscene still records into the world while it goes, for example when it unloads a face or
    // hands over a voice.
    ActionWorld world;
    std::unique_ptr<Cutscene> cutscene;
};

// --- animation events ---

TEST_F(CutsceneMediaKinds, AnimationEventsFireOnceInTheStepThatCrossesThem)
{
    // The second event has no name. It is still loaded, which is why two event times are expected
    // below.
    world.files["cs_wave.evt"] = EventsDocument({{1.0f, "footstep"}, {2.0f, ""}});
    CutsceneActionSpec wave = Action(PlayAnimationType, 0.0f, 5.0f);
    wave.animation = "wave";
    wave.rate = 1.0f;
    wave.curves = {Constant(100.0f)};
    Cutscene::Actor& a = Load({wave});
    auto& action = static_cast<Cutscene::Actor::ActionPlayAnimation&>(ActionOf(a, 0));
    EXPECT_EQ(Narrow(action.resourceName), "cs_wave.ani");
    ASSERT_EQ(action.eventTimes.size(), 2u);
    // An event fires when it lies between the time less the step and the time. For the one at 1.0,
    // the run at 0.95 ends too early, the run at 1.01 covers 0.977 to 1.01 and fires it, and the
    // run at 1.043 begins at about 1.01 and is past it.
    action.Run(0.033f, 0.95f);
    action.Run(0.033f, 1.01f);
    action.Run(0.033f, 1.043f);
    EXPECT_EQ(LogCount("body event footstep"), 1u);
    // An event without a name fires nothing.
    action.Run(0.033f, 2.0f);
    EXPECT_EQ(LogCount("body event "), 0u);
}

// A document with the wrong fields, cut short or with a foreign signature must leave the animation
// playable and merely without events.
TEST_F(CutsceneMediaKinds, DamagedEventsDocumentsGiveNoEvents)
{
    std::vector<uint8_t> truncated = EventsDocument({{1.0f, "footstep"}});
    // Forty bytes keep the beginning of the document but not the whole of it.
    truncated.resize(40);
    std::vector<uint8_t> foreign = EventsDocument({{1.0f, "footstep"}});
    // Only the first four bytes change, so the signature alone has to be enough to refuse the
    // document.
    std::memcpy(foreign.data(), "XML ", 4);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"three fields", EventsDocument({{1.0f, "a"}}, {GFF4::Float, GFF4::Int32, GFF4::Int32})},
        {"a text first", EventsDocument({{1.0f, "a"}}, {GFF4::String, GFF4::Int32, GFF4::Int32, GFF4::String})},
        {"truncated", truncated},
        {"no GFF", foreign},
    };
    for (const auto& [what, bytes] : cases)
    {
        // The same file name is replaced on each pass, and Load builds a new cutscene that reads
        // the new bytes.
        world.files["cs_wave.evt"] = bytes;
        CutsceneActionSpec wave = Action(PlayAnimationType, 0.0f, 5.0f);
        wave.animation = "wave";
        wave.rate = 1.0f;
        Cutscene::Actor& a = Load({wave});
        auto& action = static_cast<Cutscene::Actor::ActionPlayAnimation&>(ActionOf(a, 0));
        EXPECT_TRUE(action.eventTimes.empty()) << what;
        // The run passes 1.0, where the event would have fired, to show that an action with no
        // events still runs through.
        action.Run(0.033f, 1.01f);
    }
}

// --- speech ---

TEST_F(CutsceneMediaKinds, ASpokenLineIsPendingWorkWhileItsVoicePlays)
{
    // The voice starts at 0.5 and lasts 2.0, so it plays until 2.5. Pending work is therefore
    // expected at 1.0 and at 2.4 and has to be gone by 3.0.
    world.soundLengths["vo/123_m"] = 2.0f;
    CutsceneActionSpec speak = Action(SpeakLineType, 0.5f, 0.5f);
    speak.lineId = Line;
    CutsceneFileSpec spec;
    spec.duration = 6.0f;
    // The file itself names one piece of pending work, yet the count must be back at zero once the
    // voice has ended.
    spec.pendingWork = 1;
    Load({speak}, spec);
    StartPlaying();
    // Starting from -1 makes the test fail if no step ever lands on the sampled time.
    int32_t pendingAt1 = -1;
    int32_t pendingAt24 = -1;
    for (int i = 0; i < 30; ++i)
    {
        Step(0.1f);
        const float t = cutscene->GetCurrentTime();
        // Thirty additions of 0.1 do not hit round numbers exactly. The tolerance of 0.01 is far
        // below the step, so at most one step matches.
        if (std::abs(t - 1.0f) < 0.01f)
            pendingAt1 = cutscene->GetPendingWork();
        if (std::abs(t - 2.4f) < 0.01f)
            pendingAt24 = cutscene->GetPendingWork();
    }
    EXPECT_EQ(pendingAt1, 1);
    EXPECT_EQ(pendingAt24, 1);
    EXPECT_EQ(cutscene->GetPendingWork(), 0);
    EXPECT_EQ(world.Count("start vo/123_m"), 1u);
    EXPECT_EQ(world.Count("show line spoken"), 1u);
    EXPECT_EQ(world.Count("line finished"), 1u);
    // Destruction is what triggers the handover: the cutscene gives the voice away and does not
    // stop it.
    cutscene.reset();
    EXPECT_TRUE(world.Has("hand over vo/123_m")) << "a line that was not skipped plays out";
}

// Covers both sides of a skip: the line already speaking is cut off, and the line that the jump
// lands in does not start late.
TEST_F(CutsceneMediaKinds, ASkipStopsTheVoiceAndLeavesLinesInsideTheJumpSilent)
{
    world.soundLengths["vo/123_m"] = 2.0f;
    CutsceneActionSpec speak = Action(SpeakLineType, 0.5f, 0.5f);
    speak.lineId = Line;
    // With a voice of 2.0 this line would speak from 2.0 to 4.0, so the marker at 3.0 falls in the
    // middle of it.
    CutsceneActionSpec late = Action(SpeakLineType, 2.0f, 2.0f);
    late.lineId = Line;
    CutsceneFileSpec spec;
    spec.duration = 6.0f;
    Load({speak, late, Action(SkipMarkerType, 3.0f, 3.0f)}, spec);
    StartPlaying();
    // Eight steps reach 0.8, where the first voice, due to play until 2.5, is still running.
    // Without that the skip would have nothing to stop.
    for (int i = 0; i < 8; ++i)
        Step(0.1f);
    ASSERT_EQ(cutscene->GetPendingWork(), 1);
    ASSERT_TRUE(cutscene->SkipToNextMarker());
    // A step of zero length lets the cutscene act on the skip without moving the clock, so the
    // voice cannot have ended by itself.
    Step(0.0f);
    EXPECT_EQ(cutscene->GetPendingWork(), 0);
    EXPECT_TRUE(world.Has("stop vo/123_m"));
    // Another second goes by, to 4.0, so that a line starting late would be noticed.
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    EXPECT_EQ(world.Count("start vo/123_m"), 1u) << "the line whose window holds the skip target stays silent";
    // The handover on destruction depends on this flag too: a skipped cutscene lets no voice play
    // on.
    cutscene->SetSkipped(true);
    cutscene.reset();
    EXPECT_FALSE(world.Has("hand over vo/123_m"));
}

TEST_F(CutsceneMediaKinds, ALineWithoutVoiceShowsItsSubtitleUntilReplaced)
{
    // The voice exists on purpose: if noVoice were ignored it would start and show up in the
    // checks below.
    world.soundLengths["vo/123_m"] = 2.0f;
    CutsceneActionSpec quiet = Action(SpeakLineType, 0.5f, 0.5f);
    quiet.lineId = Line;
    quiet.noVoice = true;
    CutsceneFileSpec spec;
    spec.duration = 3.0f;
    Load({quiet}, spec);
    StartPlaying();
    // The steps end at 2.5, short of the duration of 3.0, so the end of the scene plays no part in
    // whether the subtitle is cleared.
    for (int i = 0; i < 25; ++i)
    {
        Step(0.1f);
        EXPECT_EQ(cutscene->GetPendingWork(), 0);
    }
    EXPECT_EQ(world.Count("show line silent"), 1u);
    EXPECT_FALSE(world.Has("line finished"));
    EXPECT_FALSE(world.Has("subtitle cleared"));
    EXPECT_FALSE(world.Has("start vo/123_m"));
}

TEST_F(CutsceneMediaKinds, AFaceAnimatesWithoutVoiceAndStopsWithTheSkip)
{
    // The face set is fetched while the cutscene loads, before any run, and given back when the
    // cutscene is destroyed.
    world.faceSets = {"123_m"};
    CutsceneActionSpec face = Action(AnimateFaceType, 0.0f, 0.0f);
    face.lineId = Line;
    Cutscene::Actor& a = Load({face});
    EXPECT_TRUE(world.Has("load face 123_m"));
    Cutscene::Actor::Action& action = ActionOf(a, 0);
    // Starting takes a step that reaches the action's start. This one covers 0.467 to 0.5 and so
    // lies wholly past the start at 0.0; the run at 0.0 further down does reach it.
    action.Run(0.033f, 0.5f);
    EXPECT_EQ(LogCount("body face 123_m"), 0u) << "a step inside the window starts nothing";
    action.Run(0.033f, 0.0f);
    EXPECT_EQ(LogCount("body face 123_m"), 1u);
    action.Stop();
    EXPECT_EQ(LogCount("body face stops"), 1u);
    cutscene.reset();
    EXPECT_TRUE(world.Has("unload face 123_m"));
}

// --- sound events ---

TEST_F(CutsceneMediaKinds, SoundParametersFollowTheirCurvesWithinTheirRange)
{
    world.soundLengths["amb/wind"] = 10.0f;
    // The parameter is 1 plus a hundredth of the curve, held between 0.5 and 1.5. A curve of 20
    // gives 1.2, 80 would give 1.8 and is held at 1.5, and -90 would give 0.1 and is held at 0.5.
    const std::vector<std::pair<float, float>> cases = {{0.0f, 1.0f}, {80.0f, 1.5f}, {-90.0f, 0.5f}, {20.0f, 1.2f}};
    for (const auto& [curveValue, expected] : cases)
    {
        // Values from the previous pass would otherwise spoil the count of exactly one parameter
        // for each run.
        world.parameters.clear();
        CutsceneActionSpec sound = Action(SoundType, 0.0f, 5.0f);
        sound.soundEvent = "amb/wind";
        sound.curves = {Constant(curveValue)};
        Cutscene::Actor& a = Load({sound});
        ActionOf(a, 0).Run(0.033f, 0.0f);
        ASSERT_EQ(world.parameters.size(), 1u);
        EXPECT_FLOAT_EQ(world.parameters[0], expected) << curveValue;
    }
}

// The action has to remember that its sound ran out. Otherwise each run in the rest of the window
// would start it again.
TEST_F(CutsceneMediaKinds, ASoundThatEndsInItsWindowStaysEndedUntilASkipStopsIt)
{
    world.soundLengths["amb/bell"] = 1.0f;
    CutsceneActionSpec sound = Action(SoundType, 0.0f, 5.0f);
    sound.soundEvent = "amb/bell";
    Cutscene::Actor& a = Load({sound});
    Cutscene::Actor::Action& action = ActionOf(a, 0);
    for (float t : {0.0f, 0.5f, 1.5f, 2.5f})
    {
        // These runs bypass Step, so the sounds' clock has to be set by hand. The bell lasts 1.0
        // and is over by the runs at 1.5 and 2.5.
        world.clock = t;
        action.Run(0.033f, t);
    }
    EXPECT_EQ(world.Count("start amb/bell"), 1u);
    // After a skip jump the next step inside the window starts it again.
    action.Stop();
    world.clock = 3.0f;
    action.Run(0.033f, 3.0f);
    EXPECT_EQ(world.Count("start amb/bell"), 2u);
}

// --- weapons ---

TEST_F(CutsceneMediaKinds, DrawnAndSheathedWeaponsHangAtTheirTablesAttachments)
{
    using namespace GdaTest;
    // Each attachment number is unique in the table, so a number in the journal tells both which
    // item and which column it was read from.
    Table items;
    items.columns = {{H(u"ID"), Kind::Int},
                     {Cutscene::Actor::ActionDrawWeapon::MainDrawnColumn, Kind::Int},
                     {Cutscene::Actor::ActionDrawWeapon::MainSheathedColumn, Kind::Int},
                     {Cutscene::Actor::ActionDrawWeapon::OffDrawnColumn, Kind::Int},
                     {Cutscene::Actor::ActionDrawWeapon::OffSheathedColumn, Kind::Int}};
    items.rows = {{I(7), I(11), I(12), I(13), I(14)}, {I(8), I(21), I(22), I(23), I(24)}};
    world.AddTable(Cutscene::Actor::ActionDrawWeapon::ItemTable, items);
    // Only the creature's model can hold weapons. The same action is run before and after binding
    // to show that it uses whichever model the actor drives at that moment.
    world.objects[ConversationTestWorld::Morra].model->holdsWeapons = true;
    CutsceneActionSpec draw = Action(DrawWeaponType, 0.0f, 1.0f);
    draw.firstWeaponDrawn = true;
    Cutscene::Actor& a = Load({draw});
    world.journal.clear();
    ActionOf(a, 0).Run(0.033f, 0.0f);
    EXPECT_TRUE(world.journal.empty()) << "the actor's own model holds no weapons";
    cutscene->BindActorById(1, ConversationTestWorld::Morra, true);
    ActionOf(a, 0).Run(0.033f, 0.0f);
    // The first weapon is drawn and takes 11 from the main drawn column of item 7. The second was
    // not asked for, so it hangs sheathed at 24, from the off-hand sheathed column of item 8.
    EXPECT_EQ(world.journal, (std::vector<std::string>{"weapon 3 at 11", "weapon 4 at 24"}));
    world.journal.clear();
    ActionOf(a, 0).Reset();
    // A reset puts the first weapon back in its sheath, 12 instead of 11, and leaves the second
    // where it was.
    EXPECT_EQ(world.journal, (std::vector<std::string>{"weapon 3 at 12", "weapon 4 at 24"}));
}

// --- links, lights and physics ---

TEST_F(CutsceneMediaKinds, ALinkHangsTheModelOnItsNodeAndLetsGoAtTheWindowsEnd)
{
    // Loads one link, runs it once in the middle of its window and returns how many actors the
    // action depends on. The cutscene stays in the fixture, so the caller can go on using it after
    // the call.
    const auto linked = [this](int32_t target, int32_t index, bool fromModel) {
        CutsceneActionSpec link = Action(LinkToActorType, 0.0f, 2.0f);
        link.linkTarget = target;
        link.nodeIndex = index;
        link.nodeFromModel = fromModel;
        world.log.clear();
        Cutscene::Actor& a = Load({link});
        // Drops whatever loading recorded, so that only the run remains in the log.
        world.log.clear();
        ActionOf(a, 0).Run(0.033f, 1.0f);
        std::vector<Cutscene::Actor*> dependencies;
        ActionOf(a, 0).CollectDependencies(dependencies);
        return dependencies.size();
    };
    // An index of -1 names no node, so the model hangs on the root.
    EXPECT_EQ(linked(2, -1, false), 1u);
    EXPECT_EQ(world.log, (std::vector<std::string>{"body on root at 0.000000"}));
    world.log.clear();
    // At 2.0 the window ends: the model is placed one last time and then let go. The actor is
    // looked up again because the lambda's reference does not leave it.
    ActionOf(*cutscene->FindActorById(1), 0).Run(0.033f, 2.0f);
    EXPECT_EQ(world.log, (std::vector<std::string>{"body on root at 0.000000", "body detached"}));

    // With nodeFromModel set, index 1 goes through the target's attachment table and finds the
    // hand.
    EXPECT_EQ(linked(2, 1, true), 1u);
    EXPECT_EQ(world.log, (std::vector<std::string>{"body on hand at 0.000000"}));
    // An entry the table does not have names no node: the root takes the model.
    linked(2, 9, true);
    EXPECT_EQ(world.log, (std::vector<std::string>{"body on root at 0.000000"}));
    // A model is never hung under its own skeleton.
    EXPECT_EQ(linked(1, -1, false), 0u);
    EXPECT_TRUE(world.log.empty());
}

TEST_F(CutsceneMediaKinds, LightsChangeOnlyTheActorsOwnModel)
{
    CutsceneActionSpec colour = Action(LightColorType, 0.0f, 1.0f);
    colour.curves = {Constant(0.25f), Constant(0.5f), Constant(0.75f)};
    CutsceneActionSpec radius = Action(LightRadiusType, 0.0f, 1.0f);
    radius.curves = {Constant(4.0f)};
    Cutscene::Actor& a = Load({colour, radius});
    world.log.clear();
    ActionOf(a, 0).Run(0.033f, 0.5f);
    ActionOf(a, 1).Run(0.033f, 0.5f);
    // Three curves give red, green and blue; the fourth component has no curve and is 1.
    EXPECT_EQ(world.log, (std::vector<std::string>{"body light colour 0.250000 0.500000 0.750000 1.000000",
                                                   "body light radius 4.000000"}));
    // Bound to a creature the actor drives the creature's model and has none of its own.
    CutsceneActionSpec bare = Action(LightColorType, 0.0f, 1.0f);
    bare.curves = colour.curves;
    Fixtures::CutsceneFileSpec spec;
    // This actor names no model, so the creature bound to it further down supplies the only one it
    // drives.
    Fixtures::CutsceneActorSpec held = Actor("held", 3);
    held.actions = {bare};
    spec.actors = {held};
    Load({}, spec);
    cutscene->BindActorById(3, ConversationTestWorld::Morra, true);
    world.log.clear();
    ActionOf(*cutscene->FindActorById(3), 0).Run(0.033f, 0.5f);
    EXPECT_TRUE(world.log.empty());
}

// The switch is repeated on each run, not only on the first, so two runs of the same action leave
// two entries.
TEST_F(CutsceneMediaKinds, PhysicsIsSwitchedOnEveryRun)
{
    CutsceneActionSpec on = Action(TogglePhysicsType, 0.0f, 1.0f);
    on.physics = true;
    Cutscene::Actor& a = Load({on, Action(TogglePhysicsType, 1.0f, 2.0f)});
    world.log.clear();
    ActionOf(a, 0).Run(0.033f, 0.0f);
    ActionOf(a, 0).Run(0.033f, 0.5f);
    // Time 0.0 lies before this action's window of 1.0 to 2.0, and the switch still happens: Run
    // itself does not wait for the start.
    ActionOf(a, 1).Run(0.033f, 0.0f);
    EXPECT_EQ(world.log, (std::vector<std::string>{"body physics on", "body physics on", "body physics off"}));
}

// --- frame-buffer effects ---

TEST_F(CutsceneMediaKinds, EffectParametersFollowTheirCurvesOrKeepTheirValues)
{
    using Parameter = CutsceneActionSpec::EffectParameter;
    CutsceneActionSpec effect = Action(FrameBufferEffectType, 0.0f, 2.0f);
    effect.effect = "fx_tint";
    effect.curves = {Constant(0.5f), Constant(0.25f)};
    effect.effectParameters = {
        Parameter{"Strength", 0.3f, 255, 0},
        // 200 would turn negative as a signed index, 7 names no curve: both keep their value.
        Parameter{"Gain", 0.6f, 200, 0},
        Parameter{"Amount", 0.9f, 7, 0},
        Parameter{"Missing", 1.0f, 0, 0},
        // Component 2 from curve 1; the others have no record and follow curve 0.
        Parameter{"Tint", 0.8f, 1, 2},
    };
    Fixtures::CutsceneFileSpec spec;
    Fixtures::CutsceneActorSpec camera = Actor("camera", 5);
    // Being a camera is what lets the actor's effect be switched on; the test after this one shows
    // the same effect on an ordinary actor.
    camera.camera = 1;
    camera.actions = {effect};
    spec.actors = {camera};
    world.journal.clear();
    Load({}, spec);
    EXPECT_EQ(world.Count("hold Time"), 1u);
    EXPECT_EQ(world.Count("effect on"), 1u) << "switched on when built";
    Cutscene::Actor::Action& action = ActionOf(*cutscene->FindActorById(5), 0);
    world.journal.clear();
    action.Run(0.033f, 1.0f);
    // Tint gets 0.25 from curve 1 in component 2 and 0.5 from curve 0 in the others, so its stored
    // 0.8 is not used. The comparison also fixes the order: the effect joins the set first, then
    // its parameters follow, with the time last.
    EXPECT_EQ(world.journal, (std::vector<std::string>{"effect in set", "effect on", "Strength 0.300000",
                                                       "Gain 0.600000", "Amount 0.900000",
                                                       "Tint 0.500000 0.500000 0.250000 0.500000", "Time 1.000000"}));
    world.journal.clear();
    action.Run(0.033f, 2.0f);
    EXPECT_EQ(world.journal.back(), "effect out of set") << "the window's end takes it out";
    world.journal.clear();
    action.Reset();
    action.Run(0.033f, 0.5f);
    EXPECT_EQ(world.Count("effect in set"), 1u) << "a reset lets the next run add it again";
    world.journal.clear();
    // An effect still in the set has to be taken out before it is deleted, or the set would go on
    // naming it. The run after the reset put it back, so destruction has both to do.
    cutscene.reset();
    EXPECT_TRUE(world.Has("effect out of set"));
    EXPECT_TRUE(world.Has("effect deleted"));
}

TEST_F(CutsceneMediaKinds, AnEffectOfAnActorThatIsNoCameraIsSwitchedOff)
{
    CutsceneActionSpec effect = Action(FrameBufferEffectType, 0.0f, 2.0f);
    effect.effect = "fx_tint";
    Cutscene::Actor& a = Load({effect});
    world.journal.clear();
    ActionOf(a, 0).Run(0.033f, 0.5f);
    // Entry 1 is where a camera's effect records that it was switched on, so here the same step
    // must record the opposite.
    EXPECT_EQ(world.journal.at(1), "effect off");
    // An effect that does not load leaves the action inert.
    effect.effect = "fx_missing";
    Cutscene::Actor& b = Load({effect});
    world.journal.clear();
    ActionOf(b, 0).Run(0.033f, 0.5f);
    // Both calls must cope with an effect that was never created, and neither may record anything.
    ActionOf(b, 0).Reset();
    EXPECT_TRUE(world.journal.empty());
}
}

namespace CutsceneMediaKindsTests
{
// Every kind that reaches past the actor, on an actor with its own model linked to a second one,
// a speaking actor and a camera with an effect; the events document follows the marker.
TEST(CutsceneMediaKindsSeeds, WriteTheFuzzSeedsWhenAsked)
{
    // Ordinary runs skip this test, so it writes files only when the variable is set.
    const char* folder = std::getenv("QM_CUTSCENE_ACTION_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_CUTSCENE_ACTION_SEEDS not set";
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // The folder has to exist already, because an output stream creates files but not
        // directories.
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    CutsceneFileSpec spec;
    spec.duration = 3.0f;
    spec.animationSet = "cs_body.anb";
    Fixtures::CutsceneActorSpec body = Actor("body", 1);
    body.model = "c_body";
    CutsceneActionSpec wave = Action(PlayAnimationType, 0.0f, 2.0f);
    wave.animation = "wave";
    wave.rate = 1.0f;
    wave.curves = {Constant(100.0f)};
    CutsceneActionSpec link = Action(LinkToActorType, 0.0f, 2.0f);
    // Actor 2 is the speaker below, and index 1 with nodeFromModel takes the path through the
    // attachment table.
    link.linkTarget = 2;
    link.nodeIndex = 1;
    link.nodeFromModel = true;
    CutsceneActionSpec radius = Action(LightRadiusType, 0.0f, 1.0f);
    radius.curves = {Constant(3.0f)};
    CutsceneActionSpec intensity = Action(34, 0.0f, 1.0f);
    intensity.curves = {Constant(0.5f)};
    CutsceneActionSpec colour = Action(LightColorType, 0.0f, 1.0f);
    colour.curves = {Constant(1.0f), Constant(0.5f), Constant(0.0f)};
    CutsceneActionSpec physics = Action(TogglePhysicsType, 0.0f, 1.0f);
    physics.physics = true;
    CutsceneActionSpec draw = Action(DrawWeaponType, 0.0f, 1.0f);
    draw.firstWeaponDrawn = true;
    CutsceneActionSpec sound = Action(SoundType, 0.5f, 2.5f);
    sound.soundEvent = "amb/wind";
    sound.curves = {Constant(20.0f)};
    body.actions = {wave, link, radius, intensity, colour, physics, draw, sound};
    Fixtures::CutsceneActorSpec speaker = Actor("speaker", 2);
    speaker.model = "c_post";
    CutsceneActionSpec speak = Action(SpeakLineType, 0.5f, 0.5f);
    speak.lineId = Line;
    CutsceneActionSpec face = Action(AnimateFaceType, 1.0f, 1.0f);
    face.lineId = Line;
    // The marker at 1.5 comes after both the line and the face have started, so a skip from the
    // beginning passes over each of them.
    speaker.actions = {speak, face, Action(SkipMarkerType, 1.5f, 1.5f)};
    Fixtures::CutsceneActorSpec camera = Actor("camera", 3);
    camera.camera = 1;
    CutsceneActionSpec effect = Action(FrameBufferEffectType, 0.0f, 3.0f);
    effect.effect = "fx_tint";
    effect.curves = {Constant(0.5f)};
    // One parameter follows the only curve, one names a curve that is out of range, and one has
    // 255 for no curve, so both ways of keeping a stored value are covered.
    effect.effectParameters = {{"Strength", 0.3f, 0, 0}, {"Tint", 0.8f, 200, 2}, {"Gain", 0.1f, 255, 0}};
    camera.actions = {effect};
    spec.actors = {body, speaker, camera};
    const std::vector<uint8_t> scene = Fixtures::WriteCutsceneFile(spec);
    const auto withEvents = [&scene](const std::vector<uint8_t>& events) {
        // Works on a copy, so each seed starts from the same whole scene followed by its own
        // events document.
        std::vector<uint8_t> bytes = scene;
        const std::string marker = "|EVENTS|";
        bytes.insert(bytes.end(), marker.begin(), marker.end());
        bytes.insert(bytes.end(), events.begin(), events.end());
        return bytes;
    };
    save("all-kinds.bin", withEvents(EventsDocument({{1.0f, "footstep"}, {0.5f, "clap"}})));
    save("events-three-fields.bin", withEvents(EventsDocument({{1.0f, "a"}}, {GFF4::Float, GFF4::Int32, GFF4::Int32})));
    std::vector<uint8_t> truncated = EventsDocument({{1.0f, "footstep"}});
    truncated.resize(truncated.size() / 2);
    save("events-truncated.bin", withEvents(truncated));
    // Cut from the bare scene, so this seed has neither the marker nor any events after it.
    save("scene-truncated.bin", std::vector<uint8_t>(scene.begin(), scene.begin() + static_cast<long>(scene.size() * 2 / 3)));
}
}
