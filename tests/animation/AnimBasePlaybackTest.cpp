// Playing animations on a model through its banks' trees: the calls a change of animation makes in
// order (with a transition, across banks without one, a refused replay, a restart), lengths, the
// marker before the way back, sounds stopped with their animation, root motion followed and the
// transition table shared, with its damaged elements left out.

#include "tests/animation/AnimBankFixture.h"

#include "animation/TransitionTable.h"

#include <span>

namespace AnimBankTest
{
namespace
{
// Plays, fades and stops animations on a model that starts with two banks, humanoid in front of
// extra, and compares what reaches the trees. The trees, like the audio, write down what they are
// asked, and CallsOf cuts that log to the calls of one action, so a test can demand exact calls in
// exact order. The transition file is put in the folder but not set on the model; a test that
// wants curves names it first, and without it changes use plain weight rates. The last test reads
// a transition file directly, without a model.
struct Playback : BankFixture
{
    Playback()
    {
        // Two one-way transitions: idle to walk takes 0.4 s, and wave back to idle takes 0.5 s.
        // The tests below take their curve times and the marker time from these.
        folder.Add("moves.gda", QmTest::AsText(QmTest::MakeTransitionTable(
                                     {{u"h_idle.ani", u"h_walk.ani", QmTest::TransitionCurveBlock(0.4f)},
                                      {u"h_wave.ani", u"h_idle.ani", QmTest::TransitionCurveBlock(0.5f)}})));
        model = MakeModel();
        // Load order decides which bank answers for an animation that both hold: the idle comes
        // from humanoid because it was loaded first.
        EXPECT_TRUE(model->LoadAnimationBank(u"humanoid.anb", 15));
        model->LoadAnimationBank(u"extra.anb", 15);
    }
    // The calls that `action` makes, without those before it.
    template <class Action>
    std::vector<std::string> CallsOf(Action action)
    {
        // Emptying the log first drops the calls of the set-up, such as the first idle. The return
        // gives a copy, so later calls on the model do not alter a result already taken.
        trees.log.clear();
        action();
        return trees.log;
    }

    std::unique_ptr<AnimBase> model;
};

using Calls = std::vector<std::string>;

TEST_F(Playback, AChangeWithATransitionHasBothAnimationsFollowItsCurve)
{
    // The table has to be set before the change, since the pair idle to walk is looked up when the
    // walk is played.
    model->SetTransitionTable(u"moves.gda");
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    const Calls calls = CallsOf([&] { EXPECT_TRUE(model->PlayAnimation(Walk, 1.5f, 2.0f, 0.25f, {}, {}, false)); });
    // The walk first gets the rate asked for, 2, and then the table's curve is laid over both
    // sides: the idle runs to 0 and the walk to 1, both over 0.4 s.
    EXPECT_EQ(calls, (Calls{"play humanoid walk 1.5 0.25", "weight humanoid walk 1 2", "curve humanoid idle 0 0.4",
                            "curve humanoid walk 1 0.4"}));
    EXPECT_EQ(model->GetPreviousAnimation(), static_cast<uint32_t>(Idle));
    EXPECT_EQ(Narrow(model->GetCurrentBank()), "humanoid");
}

TEST_F(Playback, ABankChangeWithoutATransitionCrossFadesTheAnimationsAndTheBanks)
{
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    const Calls calls = CallsOf([&] { EXPECT_TRUE(model->PlayAnimation(Cheer, 1.0f, 4.0f, 0.0f, {}, {}, false)); });
    // A weight line that names the bank twice is about the bank itself. The rate 4 is used for all
    // four weights, so the animations and their banks cross at the same pace.
    EXPECT_EQ(calls, (Calls{"play extra cheer 1 0", "weight extra cheer 1 4", "weight humanoid idle 0 4",
                            "weight extra extra 1 4", "weight humanoid humanoid 0 4"}));
    EXPECT_EQ(Narrow(model->GetPreviousBank()), "humanoid");
}

TEST_F(Playback, ALoopingAnimationAlreadyCurrentIsNotPlayedAgain)
{
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    // The new rate 3 differs from the first play's -1, yet that does not make it a new request:
    // the call returns false and reaches no tree.
    const Calls calls = CallsOf([&] { EXPECT_FALSE(model->PlayAnimation(Idle, 1.0f, 3.0f, 0.0f, {}, {}, false)); });
    // The message is built only when the check fails, that is when the log has an entry, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(calls.empty()) << calls.front();
    // Asked for in another bank, it plays there.
    EXPECT_TRUE(model->PlayAnimation(Idle, 1.0f, 3.0f, 0.0f, {}, u"extra", false));
    EXPECT_EQ(Narrow(model->GetCurrentBank()), "extra");
}

TEST_F(Playback, ARestartFadesTheCurrentOutAndPlaysItAgainAtOnce)
{
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    // RestartAnimation takes no arguments, so the values of the second play must come from what
    // the model remembers of the first.
    const Calls calls = CallsOf([&] { model->RestartAnimation(); });
    // Nothing is played first: the idle and its bank fade out, then come back at once.
    EXPECT_EQ(calls, (Calls{"weight humanoid idle 0 2.5", "weight humanoid humanoid 0 2.5", "play humanoid idle 1 0",
                            "weight humanoid idle 1 -1", "weight humanoid humanoid 1 -1"}));
    EXPECT_EQ(model->GetCurrentAnimation(), static_cast<uint32_t>(Idle));
    // The fade out ran at 2.5, but the rate remembered afterwards is the -1 of the original play.
    EXPECT_EQ(model->GetWeightRate(), -1.0f);
}

TEST_F(Playback, AOneShotWithAWayBackSetsItsMarkerThatLongBeforeItsEnd)
{
    model->SetTransitionTable(u"moves.gda");
    // The idle must play first: it becomes the base animation, and the wave's way back is looked
    // up against it.
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    const Calls calls = CallsOf([&] { EXPECT_TRUE(model->PlayAnimation(Wave, 1.0f, -1.0f, 0.0f, {}, {}, false)); });
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "marker humanoid wave 1") << "1.5 s long, 0.5 s back to the idle";
    EXPECT_EQ(model->GetBaseAnimation(), static_cast<uint32_t>(Idle));
}

TEST_F(Playback, LengthsComeFromTheRootMotionElseTheTreesAndUnknownAnimationsHaveNone)
{
    // Id 0 has length 0, while an animation without a length and an id outside the rules both
    // answer -1000, so a caller can tell the cases apart by the sign.
    const struct
    {
        uint32_t id;
        int32_t ms;
    } rows[] = {{Idle, 2000}, {Walk, 1000}, {Cheer, 750}, {0, 0}, {Nothing, -1000}, {99, -1000}};
    for (const auto& row : rows)
        EXPECT_EQ(model->GetAnimationLengthMs(row.id), row.ms) << row.id;
    EXPECT_EQ(model->GetAnimationLength(Nothing), 0) << "the world's call knows no negative length";
    EXPECT_TRUE(model->IsLooping(Idle));
    EXPECT_FALSE(model->IsLooping(Wave));
    // Without a length an animation can be neither played nor faded by id; both calls report this
    // with false.
    EXPECT_FALSE(model->PlayAnimationById(Nothing, 1.0f, 0.0f, 1.0f, -1.0f, {}, false));
    EXPECT_FALSE(model->FadeAnimationById(99, 0.0f, -1.0f, {}));

    // The motion agrees with the length table: 1.0 s here is the 1000 ms of the walk above, with
    // 1.5 units covered along y.
    IAnimatedModel::AnimationMotion motion;
    ASSERT_TRUE(model->FindAnimationMotion(Walk, motion));
    EXPECT_FLOAT_EQ(motion.durationSeconds, 1.0f);
    EXPECT_FLOAT_EQ(motion.rootTranslation.y, 1.5f);
    EXPECT_FALSE(model->FindAnimationMotion(Nothing, motion));
}

TEST_F(Playback, SoundsStopWithTheirAnimationWhetherOrNotItsLengthIsKnown)
{
    ASSERT_TRUE(model->PlayAnimation(Walk, 1.0f, -1.0f, 0.0f, {}, {}, false));
    // Three calls leave one sound: the second "step" is a duplicate and the empty name is not
    // stored.
    model->AddAnimationSound(u"walk", u"step");
    model->AddAnimationSound(u"walk", u"step");
    model->AddAnimationSound(u"walk", {});
    EXPECT_EQ(model->GetAnimationSoundCount(u"walk"), 1u);
    model->AddAnimationSound(u"idle", u"breath");

    // Only the walk was played, so fading the idle succeeds but must not stop the "breath" stored
    // for it.
    EXPECT_TRUE(model->FadeAnimation(u"idle", 0.0f, 2.0f, {})) << "silent: its sounds play on";
    EXPECT_TRUE(audio.stopped.empty());
    EXPECT_TRUE(model->FadeAnimation(u"walk", 0.0f, 2.0f, {}));
    // Exactly one stop is expected, which also shows that the doubled "step" was not stored twice.
    EXPECT_EQ(audio.stopped, (std::vector<std::string>{"step"}));
    EXPECT_EQ(model->GetAnimationSoundCount(u"walk"), 0u);

    model->AddAnimationSound(u"nothing", u"loop");
    model->StopAnimationSounds(u"nothing");
    EXPECT_EQ(audio.stopped.back(), "loop") << "a looping event of an animation of no length is stopped too";
    EXPECT_EQ(model->GetAnimationSoundCount(u"nothing"), 0u);
}

TEST_F(Playback, AnAnchoredPlayFollowsTheRootMotionUntilTheAnimationStops)
{
    // The last argument asks for the root motion to be followed. The idle plays with it as well,
    // but leaves the alignment empty.
    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, true));
    EXPECT_EQ(model->GetAlignment().GetAnimation(), nullptr) << "the idle does not move the model";
    ASSERT_TRUE(model->PlayAnimation(Walk, 1.0f, -1.0f, 0.0f, {}, {}, true));
    // Guards the next line, which reads through the pointer.
    ASSERT_NE(model->GetAlignment().GetAnimation(), nullptr);
    EXPECT_EQ(model->GetAlignment().GetAnimation()->GetLengthMs(), 1000);
    model->StopAnimationById(Walk);
    EXPECT_EQ(model->GetAlignment().GetAnimation(), nullptr);
}

TEST_F(Playback, TheTransitionTableIsSharedByNameAndGoesWithItsLastUser)
{
    std::unique_ptr<AnimBase> other = MakeModel();
    model->SetTransitionTable(u"moves.gda");
    other->SetTransitionTable(u"moves.gda");
    // The raw pointer serves to compare identity: both models must hold the same table, not two
    // equal ones.
    const Animation::TransitionTable* table = model->GetTransitionTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(other->GetTransitionTable(), table);
    EXPECT_EQ(table->GetUserCount(), 2);
    // Setting the name already held must leave the count at 2; a second count for the same model
    // would keep the table alive after its release.
    model->SetTransitionTable(u"moves.gda");
    EXPECT_EQ(model->GetTransitionTable(), table) << "the same name again loads nothing";
    EXPECT_EQ(table->GetUserCount(), 2);
    EXPECT_EQ(table->GetTransitionCount(), 2u);

    other->SetTransitionTable(u"absent.gda");
    ASSERT_NE(other->GetTransitionTable(), nullptr) << "a missing table is an empty one";
    EXPECT_EQ(other->GetTransitionTable()->GetTransitionCount(), 0u);
    // The two models let go by different routes, one by an explicit release and the other by
    // unloading its banks. Both must give up their use for the shared count to reach 0.
    other->ReleaseTransitionTable();
    model->UnloadAllAnimationBanks();
    EXPECT_EQ(model->GetTransitionTable(), nullptr);
    EXPECT_EQ(Animation::TransitionTable::GetSharedCount(), 0u);
}

TEST_F(Playback, TheDisplayCallsNameAnimationsMoveTheirBankToTheFrontKeepTheirTimeAndDropEveryBank)
{
    IAnimatedModel& view = *model;
    YDBase::YDString name, bank;
    ASSERT_TRUE(view.GetAnimationName(Cheer, name));
    EXPECT_EQ(Narrow(name), "cheer");
    EXPECT_FALSE(view.GetAnimationName(0, name));
    EXPECT_FALSE(view.GetAnimationName(99, name)) << "an id the rules do not name";

    // The idle of the bank in front is the one that plays.
    ASSERT_TRUE(view.FindBankOfAnimationId(Idle, bank));
    EXPECT_EQ(Narrow(bank), "humanoid");
    ASSERT_TRUE(view.FindBankOfAnimationId(Cheer, bank));
    // The name still holds the answer for the cheer, "extra", so this puts extra ahead of humanoid
    // and changes which idle is found.
    view.MoveAnimationBank(bank, 0);
    ASSERT_TRUE(view.FindBankOfAnimationId(Idle, bank));
    EXPECT_EQ(Narrow(bank), "extra");
    EXPECT_FALSE(view.FindBankOfAnimationId(Nothing, bank));

    ASSERT_TRUE(model->PlayAnimation(Idle, 1.0f, -1.0f, 0.0f, {}, {}, false));
    // The time goes to extra's idle, as that bank is now in front. 1.25 s is read back as 1250 ms,
    // give or take one for rounding.
    const Calls calls = CallsOf([&] { EXPECT_TRUE(view.SetAnimationTimeById(Idle, 1.25f)); });
    EXPECT_EQ(calls, (Calls{"time extra idle 1.25"}));
    EXPECT_NEAR(view.GetAnimationTimeMsById(Idle), 1250, 1) << "whole milliseconds";
    EXPECT_EQ(view.GetAnimationTimeMsById(Nothing), 0);
    EXPECT_FALSE(view.SetAnimationTimeById(Nothing, 1.0f));

    model->SetTransitionTable(u"moves.gda");
    ASSERT_TRUE(view.RemoveAllAnimationBanks());
    EXPECT_EQ(ObjectOf(*model)->FindAnimationTree(u"humanoid"), nullptr);
    EXPECT_EQ(ObjectOf(*model)->FindAnimationTree(u"extra"), nullptr);
    // Of the 15 given at load, 2 and 8 remain, so the bank still answers 10 although its tree is
    // gone.
    EXPECT_EQ(model->GetBankKinds(u"humanoid"), 2u | 8u) << "the events stay for the next load";
    EXPECT_EQ(model->GetTransitionTable(), nullptr);
    EXPECT_FALSE(view.FindBankOfAnimationId(Idle, bank));
    EXPECT_EQ(view.GetAnimationTimeMsById(Idle), 0);

    // Without an object nothing answers.
    std::unique_ptr<AnimBase> bare = MakeModel(false);
    IAnimatedModel& none = *bare;
    EXPECT_FALSE(none.FindBankOfAnimationId(Idle, bank));
    EXPECT_FALSE(none.SetAnimationTimeById(Idle, 1.0f));
    EXPECT_EQ(none.GetAnimationTimeMsById(Idle), 0);
    // Dropping the banks counts as done when there is no object, unlike the calls above, which
    // report that they found nothing.
    EXPECT_TRUE(none.RemoveAllAnimationBanks());
}

TEST(TransitionTableFile, ElementsWhoseCurveIsNotEightWholeFloatsAreSkipped)
{
    std::vector<uint8_t> curve = QmTest::TransitionCurveBlock(0.3f);
    std::vector<uint8_t> miscounted = curve;
    // Changes the stored count from 8 to 7 and leaves the eight floats in place, so count and data
    // disagree.
    miscounted[0] = 7;
    // Eight floats counted, three stored: the block ends the file.
    std::vector<uint8_t> cut = QmTest::FloatBlock({0.0f, 0.0f, 1.0f}, 8);
    const std::vector<uint8_t> file = QmTest::MakeTransitionTable(
        {{u"A.ani", u"b.ani", curve}, {u"c.ani", u"d.ani", miscounted}, {u"e.ani", u"f.ani", cut}});
    Animation::TransitionTable::Map map;
    // The returned number is that of the elements left out: 2 of 3, with one entry in the map. The
    // cut block is reached only if the miscounted one before it was passed over correctly.
    EXPECT_EQ(Animation::TransitionTable::Read(file, map), 2u);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_FLOAT_EQ(map.begin()->second.GetDuration(), 0.3f);
    EXPECT_EQ(map.begin()->first.first, u"a.ani") << "names compare without case";

    // Cuts the file to nothing, to 20 bytes, to half and to one byte short. Where the cut falls
    // decides whether the good first element survives, so the check allows none or one.
    for (size_t size : {size_t{0}, size_t{20}, file.size() / 2, file.size() - 1})
    {
        Animation::TransitionTable::Map partial;
        Animation::TransitionTable::Read(std::span<const uint8_t>(file.data(), size), partial);
        EXPECT_LE(partial.size(), 1u) << size;
    }
}
}
}
