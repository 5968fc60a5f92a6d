// The audio director's frame over the headless sound kit: the ambient voice budget, the playback
// limiter with the listener moving, auto-release sounds, the cutscene distance scale, occlusion
// through a scripted scene and its cache, emitters handing over once per frame, and instances that
// go while the director walks its lists.

#include "FMOD/Content.h"
#include "FMOD/SoundEmitter.h"
#include "FMOD/SoundOcclusionCalculator.h"
#include "tests/FMOD/SoundFrameFixture.h"

#include "tests/support/PhysicsStandIn.h"
#include "world/areas/WorldQuery.h"

#include <vector>

namespace SoundFrameTest
{
namespace
{
// A wall across the x axis at x = `at`: its tag bits say what it is.
PhysicsStandIn::Shape FrameWall(float at, uint32_t tags, float value)
{
    // The wall is 0.1 thick and reaches 50 to each side in y and z, so every cast in these tests
    // that runs from the origin to x = 10 crosses it, even the one that ends at y = 8.
    PhysicsStandIn::Shape wall;
    wall.low = {at, -50.0f, -50.0f};
    wall.high = {at + 0.1f, 50.0f, 50.0f};
    wall.tags = tags;
    wall.value = value;
    return wall;
}

std::unique_ptr<WorldQuery> FrameQuery(PhysicsStandIn::Scene& scene)
{
    // The scene is captured by reference and handed out at each call. A test can thus change the
    // shapes after making the query, but the scene must be alive whenever the query is used.
    return std::make_unique<WorldQuery>([&scene]() -> Physics::IPhysicsScene* { return &scene; });
}

TEST_F(SoundFrame, ASeventhAmbientVoiceLineIsRefusedWhileSixPlay)
{
    std::vector<std::unique_ptr<SoundInstance>> lines;
    for (int32_t i = 0; i < 6; ++i)
    {
        lines.push_back(Make("fx/VO/chatter"));
        ASSERT_TRUE(lines.back()->Start(false, false));
    }
    Frame();
    EXPECT_EQ(director.GetAmbientVoiceCount(), 6);
    // The refusal comes at Init, before any Start, and the refused object stays usable: the same
    // instance is accepted below once a voice is free.
    SoundInstance seventh(&director);
    EXPECT_FALSE(seventh.Init(W("fx/VO/chatter"), false, false, false));
    // The count is checked after a frame has run, since it is the frame that brings the budget up
    // to date.
    lines.back()->Stop(true);
    Frame();
    EXPECT_EQ(director.GetAmbientVoiceCount(), 5);
    EXPECT_TRUE(seventh.Init(W("fx/VO/chatter"), false, false, false));
}

TEST_F(SoundFrame, TheLimiterKeepsTheNearestCopiesAndBringsThemBackAsTheListenerMoves)
{
    // Five copies stand at x = 0, 3, 6, 9 and 12, so moving the listener from one end to the other
    // reverses their order of distance.
    std::vector<std::unique_ptr<SoundInstance>> steps;
    for (int32_t i = 0; i < 5; ++i)
    {
        steps.push_back(Make("fx/limited/step"));
        steps.back()->Set3DPosition(Math::Vector3f(float(i) * 3.0f, 0.0f, 0.0f));
        ASSERT_TRUE(steps.back()->Start(false, false));
    }
    Listener(0.0f, 0.0f, 0.0f);
    // A stop fades out over the event's fade-out (at least 34 ms).
    Frames(4);
    // Copies at 0 and 3 are nearest; 6 lies 3 beyond the second nearest, more than 0.5.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(steps[i]->IsPlaying(false), i < 2) << i;
    EXPECT_FALSE(steps[4]->IsHeld()) << "a copy the limiter stopped may come back";

    // At the far end the two nearest are the last two, within 1.1 x 10 + 2 of the listener.
    Listener(12.0f, 0.0f, 0.0f);
    // Copies 4 and 3 are now 0 and 3 away, and copy 2 is 6 away, again 3 beyond the second
    // nearest. Nothing calls Start here, so the copies heard at this end were brought back by the
    // director itself.
    Frames(4);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(steps[i]->IsPlaying(false), i >= 3) << i;

    // A copy the game stopped stays stopped.
    steps[4]->Stop(false);
    // Copy 4 is still the nearest, at distance 0, so the limiter has no reason to silence it; only
    // the game's own stop can keep it quiet.
    Frames(4);
    EXPECT_FALSE(steps[4]->IsPlaying(false));
}

TEST_F(SoundFrame, AGroupWithoutAMaximumIsLeftAlone)
{
    // The copies are 5 apart, wider than the gap of 3 that silenced copies in the limited group,
    // so distance alone must not stop them.
    std::vector<std::unique_ptr<SoundInstance>> copies;
    for (int32_t i = 0; i < 4; ++i)
    {
        copies.push_back(Make("fx/limited/free"));
        copies.back()->Set3DPosition(Math::Vector3f(float(i) * 5.0f, 0.0f, 0.0f));
        ASSERT_TRUE(copies.back()->Start(false, false));
    }
    Frames(3);
    for (const auto& copy : copies)
        EXPECT_TRUE(copy->IsPlaying(false));
}

TEST_F(SoundFrame, AnAutoReleaseSoundWithATimeRangeStopsThreeSecondsAfterItAndGoes)
{
    std::unique_ptr<Ydrin::ISoundInstance> sting = director.CreateSoundInstance();
    // The raw pointer is kept because the owning pointer moves into the director below. It is
    // valid only as long as the director keeps the sound.
    auto* own = static_cast<SoundInstance*>(sting.get());
    ASSERT_TRUE(own->Init(W("fx/timed/sting"), false, false, false));
    ASSERT_TRUE(own->Start(false, false));
    director.ReleaseWhenDone(std::move(sting));
    EXPECT_EQ(director.GetActiveCount(), 1u);
    Frames(27, 0.25f);
    EXPECT_TRUE(own->IsPlaying(true)) << "6.75 s: still below the range maximum plus 3 s";
    // The first of these frames brings the time to 28 x 0.25 = 7 s and the second leaves room for
    // the removal. After it the raw pointer must not be used, which is why only the count is
    // checked.
    Frames(2, 0.25f);
    EXPECT_EQ(director.GetActiveCount(), 0u) << "stopped at 7 s, gone once it no longer plays";

    // One that never started is not kept at all.
    std::unique_ptr<Ydrin::ISoundInstance> idle = director.CreateSoundInstance();
    // The count is read without a frame in between, so the sound has to be turned away in the call
    // itself.
    director.ReleaseWhenDone(std::move(idle));
    EXPECT_EQ(director.GetActiveCount(), 0u);
}

TEST_F(SoundFrame, AutoReleaseSoundsEndingInOneFrameAreAllDestroyedWithoutSkippingAny)
{
    // Five neighbours in the list end together. A walk that removed an entry and then stepped on
    // would pass over the next one and leave some behind.
    for (int32_t i = 0; i < 5; ++i)
    {
        std::unique_ptr<Ydrin::ISoundInstance> click = director.CreateSoundInstance();
        ASSERT_TRUE(static_cast<SoundInstance&>(*click).Init(W("fx/once/click"), false, false, false));
        ASSERT_TRUE(click->Start());
        director.ReleaseWhenDone(std::move(click));
    }
    // This loop belongs to the test and was not handed over for release, so it must survive the
    // frame that removes the five clicks: 6 active before, 1 after.
    std::unique_ptr<SoundInstance> kept = Make("fx/loop/hum");
    ASSERT_TRUE(kept->Start(false, false));
    EXPECT_EQ(director.GetActiveCount(), 6u);
    Frames(3, 0.1f);
    EXPECT_EQ(director.GetActiveCount(), 1u);
    EXPECT_TRUE(director.IsActive(kept.get()));
}

TEST_F(SoundFrame, DialogueAndCutsceneModesKeepTheCutsceneDistanceScaleAndOtherModesDropIt)
{
    std::unique_ptr<SoundInstance> hum = Make("fx/loop/hum");
    // The frame in mode 5 runs before the start, so the sound begins with the cutscene scale
    // already in force.
    Frame(1.0f / 60.0f, 5);
    // The second argument is true here, unlike in the other tests, and the scale of 1.8 is
    // expected right after the call, before another frame.
    ASSERT_TRUE(hum->Start(false, true));
    EXPECT_FLOAT_EQ(hum->GetDistanceScale(), 1.8f);
    FmodStandIn::InstanceRecord started;
    ASSERT_TRUE(Control::Instance(hum->GetContent()->GetEvent(), started));
    ASSERT_FALSE(started.parameters.empty());
    EXPECT_FLOAT_EQ(started.parameters[0].target, 1.0f) << "the cutscene parameter while the scale holds";
    // Going from mode 5 to 4 and back must not drop the scale; only the frame in mode 0 further
    // down does.
    Frames(2, 1.0f / 60.0f, 4);
    Frames(2, 1.0f / 60.0f, 5);
    EXPECT_FLOAT_EQ(hum->GetDistanceScale(), 1.8f);
    Frame(1.0f / 60.0f, 0);
    EXPECT_FLOAT_EQ(hum->GetDistanceScale(), 1.0f);
    // The record is read again because the earlier one shows the instance as it was at its start.
    FmodStandIn::InstanceRecord record;
    ASSERT_TRUE(Control::Instance(hum->GetContent()->GetEvent(), record));
    ASSERT_FALSE(record.parameters.empty());
    EXPECT_FLOAT_EQ(record.parameters[0].target, 0.0f) << "the cutscene parameter is set back";
}

TEST_F(SoundFrame, OcclusionJumpsWhilePendingThenMovesAtItsRateAndVoicesAreNotQueried)
{
    PhysicsStandIn::Scene scene;
    scene.shapes.push_back(FrameWall(5.0f, SoundOcclusionCalculator::WallHit, 22.5f));
    // The query has to be in place before the sound starts, because the first occlusion is read
    // straight after Start with no frame between. The wall's 22.5 gives the 0.5 expected there.
    director.GetOcclusionCalculator().SetQuery(FrameQuery(scene));
    Listener(0.0f, 0.0f, 0.0f);
    std::unique_ptr<SoundInstance> hum = Make("fx/loop/hum");
    hum->Set3DPosition(Math::Vector3f(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(hum->Start(false, false));
    float direct = 0.0f;
    float reverb = 0.0f;
    hum->GetOcclusion(direct, reverb);
    EXPECT_FLOAT_EQ(direct, 0.5f) << "a pending instance takes its target at once";

    // The wall goes: the direct occlusion falls at 1.2 per second.
    scene.shapes.clear();
    // Two frames run but only one step shows: 1.2 x 0.1 = 0.12, which takes 0.5 to 0.38.
    Frame(0.1f);
    Frame(0.1f);
    hum->GetOcclusion(direct, reverb);
    EXPECT_NEAR(direct, 0.5f - 0.12f, 1e-4f);
    // Five more steps could take off 0.6 while only 0.38 is left, so this reaches the lower end
    // and checks that the value stops at 0.
    Frames(5, 0.1f);
    hum->GetOcclusion(direct, reverb);
    EXPECT_FLOAT_EQ(direct, 0.0f) << "never past its target";

    // The count is taken before the voice line is made, so a cast during its Init or Start would
    // show up as well as one during the frame.
    const int32_t casts = director.GetOcclusionCalculator().GetCastCount();
    std::unique_ptr<SoundInstance> line = Make("fx/VO/line_a");
    line->Set3DPosition(Math::Vector3f(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(line->Start(false, false));
    Frame();
    EXPECT_EQ(director.GetOcclusionCalculator().GetCastCount(), casts + 1) << "only the hum is queried";
}

TEST_F(SoundFrame, EmittersHandTheirChangesToTheirInstancesOncePerFrame)
{
    SoundEmitter emitter(&director);
    std::unique_ptr<Ydrin::ISoundInstance> hum = director.CreateInstance(emitter);
    auto& own = static_cast<SoundInstance&>(*hum);
    ASSERT_TRUE(own.Init(W("fx/loop/hum"), false, false, false));
    ASSERT_TRUE(own.Start(false, false));
    EXPECT_EQ(director.GetEmitterCount(), 1u);
    // Two moves fall in the same frame; only the last, (4, 5, 6), may reach the instance.
    emitter.MoveTo(Math::Vector3f(1.0f, 2.0f, 3.0f));
    emitter.MoveTo(Math::Vector3f(4.0f, 5.0f, 6.0f));
    // A quarter turn about z. It carries a forward direction of +y to -x, hence the forward x of
    // -1 expected after the frame.
    emitter.TurnTo(Math::Vector4f(0.0f, 0.0f, 0.7071068f, 0.7071068f));
    Math::Vector3f at;
    own.GetPosition(at);
    EXPECT_EQ(at.x, 0.0f) << "nothing before the frame";
    const int32_t sets = [&] {
        FmodStandIn::InstanceRecord record;
        Control::Instance(own.GetContent()->GetEvent(), record);
        return record.propertySets;
    }();
    Frame();
    own.GetPosition(at);
    EXPECT_EQ(at.y, 5.0f);
    EXPECT_NEAR(own.GetContent()->GetForward().x, -1.0f, 1e-5f);
    // The frame clears the mark once the changes are handed over, so the next frame has nothing
    // new to pass on from this emitter.
    EXPECT_FALSE(emitter.IsChanged());
    Frame();
    FmodStandIn::InstanceRecord record;
    ASSERT_TRUE(Control::Instance(own.GetContent()->GetEvent(), record));
    EXPECT_EQ(record.position.y, 5.0f);
    EXPECT_GE(record.propertySets, sets);

    // The zone reaches every attached instance; stopping all stops them.
    emitter.SetEnvironment(W("cave"));
    EXPECT_EQ(own.GetReverbZone(), W("cave"));
    // A stop through the director counts as the game's own and leaves the instance held, unlike a
    // stop by the limiter, which leaves it free to come back.
    director.StopAllEmitterSounds();
    EXPECT_TRUE(own.IsHeld());
}

TEST_F(SoundFrame, AnEmitterThatGoesFirstLeavesItsInstancesAndTheDirectorSound)
{
    // The emitter is on the heap so that it can be destroyed before the instance attached to it,
    // the reverse of the usual order of locals.
    auto emitter = std::make_unique<SoundEmitter>(&director);
    std::unique_ptr<Ydrin::ISoundInstance> hum = director.CreateInstance(*emitter);
    ASSERT_TRUE(hum->Bind(W("fx/loop/hum")));
    ASSERT_TRUE(hum->Start());
    emitter.reset();
    EXPECT_EQ(director.GetEmitterCount(), 0u);
    // These frames walk the director's lists with the emitter gone; the instance must play on
    // without reaching for it.
    Frames(2);
    EXPECT_TRUE(hum->IsPlaying());
    // Destroying the instance takes it off the active list at once, with no frame needed.
    hum.reset();
    EXPECT_EQ(director.GetActiveCount(), 0u);
}

TEST_F(SoundFrame, CategoryPausesReachTheActiveInstancesOfVoiceAndAmbientCategoriesOnly)
{
    std::unique_ptr<SoundInstance> chatter = Make("fx/VO/chatter");
    std::unique_ptr<SoundInstance> hum = Make("fx/loop/hum");
    ASSERT_TRUE(chatter->Start(false, false));
    ASSERT_TRUE(hum->Start(false, false));
    EXPECT_TRUE(director.PauseCategory(W("VOambient"), true));
    EXPECT_TRUE(chatter->IsHeld());
    // The call succeeds because the kit knows the category, yet the playing instance is not marked
    // as held.
    EXPECT_TRUE(director.PauseCategory(W("sfx"), true));
    EXPECT_FALSE(hum->IsHeld()) << "other categories are paused in the kit only";
    EXPECT_TRUE(director.PauseCategory(W("VOambient"), false));
    EXPECT_FALSE(chatter->IsHeld());
    // False tells that no such category was found, which differs from a known category that has no
    // instance to pause.
    EXPECT_FALSE(director.PauseCategory(W("no_such_category"), true));
}

struct ObstructionCase
{
    // Printed with each failed check, since all the cases run in one loop.
    const char* name;
    std::vector<PhysicsStandIn::Shape> shapes;
    // The direct occlusion for a cast along the x axis from 0 to 10; the reverb part is 0 in every
    // case.
    float expected;
};

TEST(SoundOcclusion, HitsAddTheirSharesUntilNothingIsLeft)
{
    using Calc = SoundOcclusionCalculator;
    // The wall and single-face rows fit a share of value / 45 taken from what is still left. One
    // wall of 22.5 gives 0.5; a second takes half of the remaining 0.5, which makes 0.75; a face
    // of 9 gives 0.2. Two faces 0.3 apart give 1 and not the 0.36 that two separate shares would
    // make. The wall of 90 is capped at 1, and the last row would also give 1 if its tag were
    // collected.
    const ObstructionCase cases[] = {
        {"nothing", {}, 0.0f},
        {"one wall", {FrameWall(2.0f, Calc::WallHit, 22.5f)}, 0.5f},
        {"two walls", {FrameWall(2.0f, Calc::WallHit, 22.5f), FrameWall(4.0f, Calc::WallHit, 22.5f)}, 0.75f},
        {"an object", {FrameWall(2.0f, Calc::ObjectHit, 40.0f)}, 0.0f},
        {"one material face", {FrameWall(2.0f, Calc::MaterialHit, 9.0f)}, 0.2f},
        {"both faces of a thin surface",
         {FrameWall(2.0f, Calc::MaterialHit, 9.0f), FrameWall(2.3f, Calc::MaterialHit, 9.0f)},
         1.0f},
        {"a full wall ends the walk", {FrameWall(2.0f, Calc::WallHit, 90.0f), FrameWall(4.0f, Calc::WallHit, 9.0f)},
         1.0f},
        {"shapes the cast does not collect", {FrameWall(2.0f, 0x2u, 45.0f)}, 0.0f},
    };
    for (const ObstructionCase& c : cases)
    {
        PhysicsStandIn::Scene scene;
        scene.shapes = c.shapes;
        // Every case casts between the same two points, so each needs a calculator of its own; a
        // shared one would answer from the slot of the case before.
        Calc calculator(FrameQuery(scene));
        // Starting from -1, which is no valid result, shows that Compute writes both values even
        // when nothing is hit.
        float direct = -1.0f;
        float reverb = -1.0f;
        EXPECT_TRUE(calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, direct, reverb)) << c.name;
        EXPECT_NEAR(direct, c.expected, 1e-5f) << c.name;
        EXPECT_EQ(reverb, 0.0f) << c.name;
    }
}

TEST(SoundOcclusion, APairSeenThisFrameAnswersFromItsSlotUntilForgotten)
{
    PhysicsStandIn::Scene scene;
    scene.shapes.push_back(FrameWall(2.0f, SoundOcclusionCalculator::WallHit, 22.5f));
    SoundOcclusionCalculator calculator(FrameQuery(scene));
    float direct = 0.0f;
    float reverb = 0.0f;
    ASSERT_TRUE(calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, direct, reverb));
    scene.shapes.clear();
    // False here means that no new cast was made, not that there is no answer: the stored 0.5 is
    // returned although the wall is already gone.
    EXPECT_FALSE(calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, direct, reverb));
    EXPECT_FLOAT_EQ(direct, 0.5f);
    EXPECT_EQ(calculator.GetCastCount(), 1);
    // Nine different pairs: the ninth finds no free slot and is cast again each time.
    for (int32_t i = 1; i <= 8; ++i)
        calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, float(i), 0.0f}, direct, reverb);
    // The first pair and those with y = 1 to 7 fill the eight slots, so y = 8 is the ninth. It was
    // cast in the loop and is cast again here, hence true.
    EXPECT_TRUE(calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 8.0f, 0.0f}, direct, reverb));
    // Emptying the slots makes the first pair be cast anew; it now sees the scene without the wall
    // and gives 0 in place of the stored 0.5.
    calculator.Invalidate();
    EXPECT_TRUE(calculator.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, direct, reverb));
    EXPECT_FLOAT_EQ(direct, 0.0f);

    // Without a scene there is nothing to cast through.
    SoundOcclusionCalculator none(std::make_unique<WorldQuery>([]() -> Physics::IPhysicsScene* { return nullptr; }));
    // The 0.7 is there to be overwritten: even when it returns false for want of a scene, Compute
    // sets the direct occlusion to 0, so no old value stays behind.
    direct = 0.7f;
    EXPECT_FALSE(none.Compute({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, direct, reverb));
    EXPECT_EQ(direct, 0.0f);
}
}
}
