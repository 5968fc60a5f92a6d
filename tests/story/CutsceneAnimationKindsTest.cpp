/*
 * Runs cutscene actions step by step against a recording world and checks what they leave behind:
 * animation weights, times, layers and root motion, then gore, visibility, movies and fog. Each
 * test describes the actions of one actor, and the fixture writes them to a file, loads it and
 * prepares the actor. Run takes the step's length and a time counted from the start of the
 * action's own window, not the scene's. Results are read from the model, the actor or the world's
 * journal. Loading again destroys the previous cutscene, so references to its actors and actions
 * end there.
 */
#include "story/cutscene/CutsceneAction.h"
#include "tests/story/CutscenePlaybackWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace CutsceneAnimationKindsTests
{
using namespace CutsceneTestWorld;
using Fixtures::CutsceneCurveSpec;
using Fixtures::CutsceneFileSpec;
using YD::Cutscene;
using PlayAnimation = Cutscene::Actor::ActionPlayAnimation;

constexpr uint8_t PlayAnimationType = 4;

CutsceneCurveSpec Constant(float value)
{
    CutsceneCurveSpec curve;
    curve.keys = {{0.0f, value}};
    return curve;
}

// The weight is in percent and goes in as the action's only curve, so the default of 100 means
// full weight.
Fixtures::CutsceneActionSpec Animation(const std::string& name, float start, float end, float weight = 100.0f)
{
    Fixtures::CutsceneActionSpec action = Action(PlayAnimationType, start, end);
    action.animation = name;
    action.curves = {Constant(weight)};
    return action;
}

class CutsceneAnimationKinds : public ::testing::Test
{
protected:
    // One actor with its own model and the given actions, prepared.
    Cutscene::Actor& Load(const std::vector<Fixtures::CutsceneActionSpec>& actions,
                          const std::function<void(std::vector<uint8_t>&)>& damage = {})
    {
        CutsceneFileSpec spec;
        spec.animationSet = "cs_body.anb";
        Fixtures::CutsceneActorSpec actor = Actor("a", 1);
        actor.model = "c_body";
        actor.actions = actions;
        spec.actors = {actor};
        // The old cutscene goes first, so whatever it undoes in the world on its way out happens
        // before the new one loads.
        cutscene.reset();
        world.files["scene.cut"] = Fixtures::WriteCutsceneFile(spec);
        // Changes the stored bytes in place, before Load reads them.
        if (damage)
            damage(world.files["scene.cut"]);
        cutscene.reset(Cutscene::Load(W(u"scene.cut"), &world));
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a reference.
        EXPECT_NE(cutscene, nullptr);
        Cutscene::Actor& a = *cutscene->GetActors().at(0);
        EXPECT_TRUE(a.Prepare());
        return a;
    }
    // The cast is unchecked and holds only for actions of PlayAnimationType; the gore, visibility,
    // movie and fog tests go through GetActions instead.
    PlayAnimation& ActionOf(Cutscene::Actor& actor, size_t i) { return static_cast<PlayAnimation&>(*actor.GetActions().at(i)); }
    Model& ModelOf(Cutscene::Actor& actor) { return static_cast<Model&>(*actor.GetAnimatedModel()); }
    float Time(Cutscene::Actor& actor, const char16_t* name) { return ModelOf(actor).times[world.GetAnimationId(W(name))]; }

    // Declared before the cutscene so that it is destroyed after it: a cutscene still calls the
    // world while going away, for instance to show hidden objects again.
    PlaybackWorld world;
    std::unique_ptr<Cutscene> cutscene;
};

TEST_F(CutsceneAnimationKinds, WeightCurveIsAPercentageClampedToOne)
{
    // 40 percent is 0.4; 150 would be 1.5 and is cut to 1, and -20 is raised to 0.
    const std::vector<std::pair<float, float>> cases = {{150.0f, 1.0f}, {-20.0f, 0.0f}, {40.0f, 0.4f}};
    for (const auto& [percent, weight] : cases)
    {
        Cutscene::Actor& a = Load({Animation("wave", 0.0f, 3.0f, percent)});
        ActionOf(a, 0).Run(0.033f, 0.5f);
        EXPECT_FLOAT_EQ(world.Weight(ModelOf(a), u"wave"), weight) << percent;
    }
}

TEST_F(CutsceneAnimationKinds, RateAndOffsetStopAtTheWindowsLastMillisecond)
{
    // No rate is set for this one, so its time stays at the offset of 2 for the whole window.
    Fixtures::CutsceneActionSpec held = Animation("hold", 0.0f, 3.0f);
    held.timeOffset = 2.0f;
    Fixtures::CutsceneActionSpec paced = Animation("pace", 0.0f, 3.0f);
    paced.rate = 1.5f;
    paced.timeOffset = 0.25f;
    Cutscene::Actor& a = Load({held, paced});
    for (float t : {0.0f, 1.0f, 2.9f})
    {
        ActionOf(a, 0).Run(0.033f, t);
        EXPECT_FLOAT_EQ(Time(a, u"hold"), 2.0f) << t;
    }
    // A time of 3 is the window's end and is held at 2.999, giving 1.5 * 2.999 + 0.25 = 4.7485.
    // Without the limit it would be 4.75, a difference well above the tolerance.
    ActionOf(a, 1).Run(0.033f, 3.0f);
    EXPECT_NEAR(Time(a, u"pace"), 1.5f * 2.999f + 0.25f, 1e-5f);
}

TEST_F(CutsceneAnimationKinds, TimeCurveBlendsNeighbouringSamples)
{
    Fixtures::CutsceneActionSpec curved = Animation("walk", 0.0f, 3.0f);
    curved.timeCurveScale = 1.0f;
    curved.timeOffset = 0.5f;
    curved.timeCurve = {0.0f, 1.0f, 3.0f};
    Cutscene::Actor& a = Load({curved});
    PlayAnimation& action = ActionOf(a, 0);
    // The curve has 30 samples a second, so 0.5 / 30 lies halfway between samples 0 and 1 and
    // gives 0.5. The next time, 1.5 / 30, lies halfway between 1 and 3 and gives 2. The offset of
    // 0.5 is added to both.
    EXPECT_NEAR(action.AnimationTime(0.5f / 30.0f), 0.5f + 0.5f, 1e-3f);
    EXPECT_NEAR(action.AnimationTime(1.5f / 30.0f), 2.0f + 0.5f, 1e-3f);
    // Beyond the last sample both neighbours are the last one.
    EXPECT_NEAR(action.AnimationTime(2.0f), 3.0f + 0.5f, 1e-5f);
}

TEST_F(CutsceneAnimationKinds, ASecondActionOfTheSameNameMovesTheFirstsLayer)
{
    // The windows overlap from 1 to 5. Local time 1 of the first action and local time 0 of the
    // second are the same moment of the scene, so the two runs below act as one step.
    Cutscene::Actor& a = Load({Animation("wave", 0.0f, 5.0f, 100.0f), Animation("wave", 1.0f, 6.0f, 30.0f)});
    ActionOf(a, 0).Run(0.033f, 1.0f);
    ActionOf(a, 1).Run(0.033f, 0.0f);
    ASSERT_EQ(a.GetAnimationEntries().size(), 1u);
    // The first action still owns the layer although the second one's 30 percent is now its
    // weight.
    EXPECT_EQ(a.GetAnimationEntries()[0].owner, &ActionOf(a, 0));
    EXPECT_FLOAT_EQ(world.Weight(ModelOf(a), u"wave"), 0.3f);
    // Past the first window the layer stops; the second action starts it again as its own.
    ActionOf(a, 1).Run(0.033f, 4.5f);
    // Local time 4.5 in a window that starts at 1 is 5.5 in the scene, after the first window's
    // end at 5. There is still one layer, now with the other owner.
    ASSERT_EQ(a.GetAnimationEntries().size(), 1u);
    EXPECT_EQ(a.GetAnimationEntries()[0].owner, &ActionOf(a, 1));
}

TEST_F(CutsceneAnimationKinds, DirectRootMotionMovesTheActorAndIsTakenBackWhenItsWindowEnds)
{
    Fixtures::CutsceneActionSpec step = Animation("step", 0.0f, 1.0f);
    step.rootMotion = true;
    // Four floats make a key, a time followed by x, y and z: the origin at time 0 and x = 2 at
    // time 1. Halfway through, the actor has moved by 1.
    step.translationKeys = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f};
    Cutscene::Actor& a = Load({step});
    // Differences are compared, so the test does not depend on where the actor starts.
    const Math::Vector3f before = a.GetLocalPosition();
    ActionOf(a, 0).Run(0.033f, 0.5f);
    EXPECT_NEAR(a.GetLocalPosition().x - before.x, 1.0f, 1e-4f);
    // Time 2 is past the window's end at 1. Dropping the layer must also subtract the movement it
    // added, or the actor would stay displaced.
    a.DropFinishedAnimations(2.0f);
    EXPECT_NEAR(a.GetLocalPosition().x - before.x, 0.0f, 1e-4f);
    EXPECT_TRUE(a.GetAnimationEntries().empty());
}

// A list of k floats holds floor(k / 4) translation keys; a count that runs past the document's
// end makes the list absent instead of reading outside it.
TEST_F(CutsceneAnimationKinds, DamagedKeyListsGiveNoKeys)
{
    Fixtures::CutsceneActionSpec partial = Animation("step", 0.0f, 1.0f);
    partial.rootMotion = true;
    // Seven floats give 7 / 4 = 1 whole key; the last three belong to no key.
    partial.translationKeys = {0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 6.0f, 0.0f};
    Cutscene::Actor& a = Load({partial});
    EXPECT_EQ(ActionOf(a, 0).GetTranslationKeyCount(), 1u);
    // Nothing is asserted on this run; it takes the root motion code through a list with a single
    // key.
    ActionOf(a, 0).Run(0.033f, 0.5f);

    Fixtures::CutsceneActionSpec marked = Animation("walk", 0.0f, 1.0f);
    marked.rootMotion = true;
    // The markers 4321.5 and 1234.5 are exact as floats and appear once each in the spec, so their
    // bytes can be searched for in the written file.
    marked.timeCurve = {4321.5f, 1.0f};
    marked.translationKeys = {0.0f, 1234.5f, 0.0f, 0.0f};
    // Finds the marker's bytes and overwrites the count of the list it belongs to. The ASSERT ends
    // only this lambda, not the whole test.
    const auto patchCountBefore = [](std::vector<uint8_t>& bytes, float marker, uint32_t count) {
        uint8_t pattern[4];
        std::memcpy(pattern, &marker, 4);
        const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
        ASSERT_NE(at, bytes.end());
        // The marker is the first float of the time curve, the second of the key list.
        const size_t word = static_cast<size_t>(at - bytes.begin()) - (marker == 4321.5f ? 4 : 8);
        // The count is the 32-bit word right before a list's first float, so it lies 4 bytes
        // before a first float and 8 before a second.
        std::memcpy(&bytes[word], &count, 4);
    };
    Cutscene::Actor& b = Load({marked}, [&](std::vector<uint8_t>& bytes) {
        // The two counts go wrong in different ways. 0x7FFFFFFF is the largest positive 32-bit
        // signed number, while 0xFFFFFFF0 is -16 when read as signed and would pass a signed
        // comparison with the end. Multiplied by four bytes in 32 bits, both wrap around.
        patchCountBefore(bytes, 1234.5f, 0x7FFFFFFFu);
        patchCountBefore(bytes, 4321.5f, 0xFFFFFFF0u);
    });
    PlayAnimation& action = ActionOf(b, 0);
    EXPECT_EQ(action.GetTranslationKeyCount(), 0u);
    EXPECT_EQ(action.GetTimeCurveCount(), 0u);
    // Root motion is switched on but has no keys left, so a step must leave the actor where it
    // stands.
    const Math::Vector3f before = b.GetLocalPosition();
    action.Run(0.033f, 0.5f);
    EXPECT_NEAR(b.GetLocalPosition().x, before.x, 1e-6f);
}
}

namespace CutsceneAnimationKindsTests
{
constexpr uint8_t ChangeVisibilityType = 32;
constexpr uint8_t SetGoreType = 45;

TEST_F(CutsceneAnimationKinds, GoreIsClampedOntoTheBoundCreatureAndClearedByReset)
{
    // The world is kept over the three rounds, and each ends with a reset, so the next starts from
    // gore 0.
    const std::vector<std::pair<float, float>> cases = {{1.7f, 1.0f}, {-0.5f, 0.0f}, {0.4f, 0.4f}};
    for (const auto& [level, applied] : cases)
    {
        Fixtures::CutsceneActionSpec gore = Action(SetGoreType, 0.0f, 1.0f);
        gore.gore = level;
        Cutscene::Actor& a = Load({gore});
        // The id 1 is the one Load gives its single actor. Binding comes before Run because the
        // level is looked up on the bound creature.
        cutscene->BindActorById(1, ConversationTestWorld::Morra, true);
        a.GetActions()[0]->Run(0.033f, 0.0f);
        EXPECT_FLOAT_EQ(world.gore[ConversationTestWorld::Morra], applied) << level;
        a.GetActions()[0]->Reset();
        EXPECT_FLOAT_EQ(world.gore[ConversationTestWorld::Morra], 0.0f);
    }
}

TEST_F(CutsceneAnimationKinds, HiddenActorsAreShownAgainWhenTheCutsceneGoes)
{
    Fixtures::CutsceneActionSpec hide = Action(ChangeVisibilityType, 0.0f, 1.0f);
    Cutscene::Actor& own = Load({hide});
    // The counts are taken after Load, so scene changes made while loading and preparing do not
    // matter.
    const int32_t removes = world.sceneRemoves;
    const int32_t adds = world.sceneAdds;
    own.GetActions()[0]->Run(0.033f, 0.0f);
    // A second step in the same window must not remove the model again, hence exactly one removal
    // below.
    own.GetActions()[0]->Run(0.033f, 0.5f);
    EXPECT_EQ(world.sceneRemoves, removes + 1);
    own.GetActions()[0]->Reset();
    EXPECT_EQ(world.sceneAdds, adds + 1);

    // From here the actor is bound to a creature, and hiding shows up as a journal entry for that
    // object.
    Cutscene::Actor& bound = Load({hide});
    cutscene->BindActorById(1, ConversationTestWorld::Morra, true);
    bound.GetActions()[0]->Run(0.033f, 0.0f);
    EXPECT_TRUE(world.Has("hide object " + std::to_string(ConversationTestWorld::Morra)));
    EXPECT_FALSE(world.Has("show object " + std::to_string(ConversationTestWorld::Morra)));
    // No Reset comes before this, so destroying the cutscene has to show the creature again by
    // itself. The journal belongs to the world and can still be read afterwards.
    cutscene.reset();
    EXPECT_TRUE(world.Has("show object " + std::to_string(ConversationTestWorld::Morra)));
}
}

namespace CutsceneAnimationKindsTests
{
constexpr uint8_t PlayMovieType = 42;
const std::string Ducking = "audio_categories/ducking/OnMovie";

TEST_F(CutsceneAnimationKinds, AMoviePlaysWithDuckingFromItsFirstStepAndStopsAtTheWindowsEnd)
{
    Fixtures::CutsceneActionSpec movie = Action(PlayMovieType, 0.0f, 2.0f);
    movie.movie = "intro";
    Cutscene::Actor& a = Load({movie});
    Cutscene::Actor::Action& action = *a.GetActions()[0];
    // The preload is there before any step has run, and the name from the file has gained its
    // ".bik".
    EXPECT_TRUE(world.Has("preload intro.bik"));
    action.Run(0.033f, 0.0f);
    action.Run(0.033f, 1.0f);
    // Two steps inside the window give one start.
    EXPECT_EQ(world.Count("play intro.bik"), 1u);
    EXPECT_TRUE(world.Has("sound " + Ducking));
    // Time 2 equals the window's end and already counts as outside, so both the movie and the
    // ducking sound stop.
    action.Run(0.033f, 2.0f);
    EXPECT_TRUE(world.Has("stop movie"));
    EXPECT_TRUE(world.Has("stop sound " + Ducking));

    // A step that starts inside the window (after a skip) does not start it.
    world.journal.clear();
    action.Stop();
    // A step of 0.033 that ends at 0.5 began at about 0.467, after the window opened. The run at
    // time 0 above began before it, and so it started the movie.
    action.Run(0.033f, 0.5f);
    EXPECT_FALSE(world.Has("play intro.bik"));
}

TEST_F(CutsceneAnimationKinds, MovieNamesThatLeaveTheSourcesAreRefused)
{
    // A drive prefix, a step to the parent folder with either kind of slash, and a plain
    // subfolder. The last shows that a slash alone is enough for a refusal, without any "..".
    for (const char* name : {"C:x.bik", "../x.bik", "..\\x.bik", "movies/x.bik"})
    {
        // Cleared before Load, so a preload made while loading is caught as well.
        world.journal.clear();
        Fixtures::CutsceneActionSpec movie = Action(PlayMovieType, 0.0f, 2.0f);
        movie.movie = name;
        Cutscene::Actor& a = Load({movie});
        a.GetActions()[0]->Run(0.033f, 0.0f);
        a.GetActions()[0]->Reset();
        // rfind with position 0 can match only at the start of the line, so these are prefix
        // tests. "stop movie" is ruled out too, since an action that started nothing must not stop
        // a movie.
        for (const std::string& line : world.journal)
            EXPECT_TRUE(line.rfind("play", 0) != 0 && line.rfind("preload", 0) != 0 && line != "stop movie")
                << name << ": " << line;
    }
}
}

namespace CutsceneAnimationKindsTests
{
constexpr uint8_t SetFogType = 46;

TEST_F(CutsceneAnimationKinds, FogIsOverriddenUntilAnActionSwitchesItOffOrAReset)
{
    Fixtures::CutsceneActionSpec on = Action(SetFogType, 0.0f, 1.0f);
    on.fog = true;
    on.fogNear = 12.0f;
    // The second action leaves the fog flag at its default, which is what switches the override
    // off.
    Cutscene::Actor& a = Load({on, Action(SetFogType, 1.0f, 2.0f)});
    a.GetActions()[0]->Run(0.033f, 0.0f);
    EXPECT_EQ(world.journal.back(), "fog override 12");
    a.GetActions()[1]->Run(0.033f, 0.0f);
    EXPECT_EQ(world.journal.back(), "fog override cleared");
    world.journal.clear();
    a.GetActions()[0]->Reset();
    // The whole journal is compared: the reset clears the override although the second action
    // already did, and it writes nothing else.
    EXPECT_EQ(world.journal, std::vector<std::string>{"fog override cleared"});
}
}
