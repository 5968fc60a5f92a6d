// Sound instances over the headless sound kit: the cue markers and their duck envelopes followed
// frame by frame, the music and pause cues, the voice-over fallback, the fade-in rule of limited
// 3D sounds, refusals, the category counts, and what an instance leaves behind when it goes.

#include "FMOD/Content.h"
#include "tests/FMOD/SoundFrameFixture.h"

#include <cmath>

namespace SoundFrameTest
{
namespace
{
TEST_F(SoundFrame, ADuckCueWithSpacesDucksItsCategoryThroughAttackHoldAndRelease)
{
    std::unique_ptr<SoundInstance> cue = Make("fx/duck/cue");
    ASSERT_EQ(cue->GetDucks().size(), 1u);
    // Held by reference, so the state checks below follow the live envelope as the frames move it.
    const DuckEnvelope& duck = cue->GetDucks()[0];
    EXPECT_EQ(duck.category, W("music")) << "the spaces around the category go";
    EXPECT_NEAR(duck.gain, 0.251f, 0.001f);
    EXPECT_FLOAT_EQ(duck.attack, 0.1f);
    EXPECT_FLOAT_EQ(duck.hold, 2.0f);
    EXPECT_FLOAT_EQ(duck.release, 0.5f);
    ASSERT_TRUE(cue->Start(false, false));

    // Attack: down to the gain within 0.1 s, in steps of 0.05 s.
    Frame(0.05f);
    // One frame of 0.05 s is half of the 0.1 s attack, so half of the drop is done: 1 - 0.5 * (1 -
    // 0.251) is about 0.626.
    EXPECT_NEAR(Levels("music").duckVolume, 1.0f - 0.5f * (1.0f - duck.gain), 1e-4f);
    // Brings the total to 0.15 s, clearly past the attack, so rounding in the summed steps cannot
    // decide the state.
    Frames(2, 0.05f);
    EXPECT_EQ(duck.state, DuckEnvelope::Hold);
    EXPECT_NEAR(Levels("music").duckVolume, duck.gain, 1e-4f);
    // Held while the sound plays (1 s) and 2 s after it stops.
    Frames(20, 0.05f);
    // 1.15 s have passed, more than the sound's length of 1 s, so it has ended by itself without a
    // Stop.
    EXPECT_FALSE(cue->IsPlaying());
    EXPECT_EQ(duck.state, DuckEnvelope::Hold);
    // 1.8 s more make 2.95 s in all. A hold counted from the end of the attack would be over at
    // about 2.1 s; still being in Hold shows that the 2 s run from the end of the sound.
    Frames(36, 0.05f);
    EXPECT_EQ(duck.state, DuckEnvelope::Hold);
    EXPECT_NEAR(Levels("music").duckVolume, duck.gain, 1e-4f);
    // Reaches 3.15 s, past the 3 s at which the sound's 1 s and the hold's 2 s are used up.
    Frames(4, 0.05f);
    EXPECT_EQ(duck.state, DuckEnvelope::Release);
    // Release over 0.5 s back to 1.
    Frames(5, 0.05f);
    // About half of the 0.5 s release has passed, so the level must lie strictly between the gain
    // and 1. The next six frames take it past the end.
    EXPECT_GT(Levels("music").duckVolume, duck.gain);
    EXPECT_LT(Levels("music").duckVolume, 1.0f);
    Frames(6, 0.05f);
    EXPECT_EQ(duck.state, DuckEnvelope::Finished);
    EXPECT_FLOAT_EQ(Levels("music").duckVolume, 1.0f);
    EXPECT_FLOAT_EQ(Levels("sfx").duckVolume, 1.0f) << "only the named category ducks";
}

TEST_F(SoundFrame, ADuckPitchRisesOverTheAttackAndReturnsToZeroOverTheRelease)
{
    std::unique_ptr<SoundInstance> cue = Make("fx/duck/pitched");
    ASSERT_EQ(cue->GetDucks().size(), 1u);
    const DuckEnvelope& duck = cue->GetDucks()[0];
    ASSERT_TRUE(cue->Start(false, false));
    Frame(0.05f);
    // Half of the 0.1 s attack gives half of the pitch: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(Levels("music").duckPitch, 0.25f, 1e-4f);
    Frames(2, 0.05f);
    EXPECT_NEAR(Levels("music").duckPitch, 0.5f, 1e-4f);
    cue->Stop(false);
    Frame(0.05f);
    EXPECT_EQ(duck.state, DuckEnvelope::Release) << "no hold time: the release follows the stop";
    Frame(0.25f);
    // Only the 0.25 s frame counts towards the release. The 0.05 s frame that entered the state
    // used up none of its 0.5 s, so exactly half of the pitch is left.
    EXPECT_NEAR(Levels("music").duckPitch, 0.5f * (1.0f - 0.25f / 0.5f), 1e-4f);
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(Levels("music").duckPitch, 0.0f);
}

TEST_F(SoundFrame, DuckCuesWithBadValuesAreDroppedAndZeroTimesPassAtOnce)
{
    std::unique_ptr<SoundInstance> cue = Make("fx/duck/odd");
    // Negative time, too few values and a word in place of a number make no envelope; a level
    // above 0 dB is gain 1; a marker inside a name is read after the marker.
    ASSERT_EQ(cue->GetDucks().size(), 2u);
    // Surviving envelopes keep the order of their cues, so ambient comes before voice. Its +6 dB
    // would be a gain of about 2 without the cap.
    EXPECT_EQ(cue->GetDucks()[0].category, W("ambient"));
    EXPECT_FLOAT_EQ(cue->GetDucks()[0].gain, 1.0f);
    const DuckEnvelope& zero = cue->GetDucks()[1];
    EXPECT_EQ(zero.category, W("voice"));
    EXPECT_NEAR(zero.gain, 0.1f, 1e-4f);
    ASSERT_TRUE(cue->Start(false, false));
    // A paused frame (dt 0) with zero times reaches the kit as numbers, not NaN.
    Frame(0.0f);
    // One frame has to pass the whole attack although neither time nor duration is above zero; a
    // plain elapsed-by-attack quotient would be 0 / 0 here.
    EXPECT_EQ(zero.state, DuckEnvelope::Hold);
    EXPECT_TRUE(std::isfinite(Levels("voice").duckVolume));
    EXPECT_NEAR(Levels("voice").duckVolume, 0.1f, 1e-4f);
    cue->Stop(false);
    // Two frames are run because the first one after a stop may do no more than enter the release,
    // as in the pitched cue's test; the second then finishes it.
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(zero.state, DuckEnvelope::Finished);
    EXPECT_FLOAT_EQ(Levels("voice").duckVolume, 1.0f);
    EXPECT_FLOAT_EQ(Levels("voice").duckPitch, 0.0f);
}

TEST_F(SoundFrame, MusicCuesAreTemporaryOnlyForOtherTracksAndPauseCuesAreListedOnce)
{
    std::unique_ptr<SoundInstance> combat = Make("fx/cue/combat");
    EXPECT_EQ(combat->GetMusicTrack(), W("combat"));
    // The cue carries the same 1 as the explore cue, yet for the combat track the answer is 0.
    EXPECT_EQ(combat->GetMusicTemporary(), 0);
    std::unique_ptr<SoundInstance> other = Make("fx/cue/temporary");
    EXPECT_EQ(other->GetMusicTrack(), W("explore"));
    EXPECT_EQ(other->GetMusicTemporary(), 1);
    EXPECT_FLOAT_EQ(other->GetMusicDelay(), 2.5f);
    // Two pause markers name ambient, one of them with spaces and an extra value. They count as
    // one category, so it is paused and resumed once.
    ASSERT_EQ(other->GetPausedCategories().size(), 1u);
    EXPECT_EQ(other->GetPausedCategories()[0], W("ambient"));

    // The paused category is paused while the sound plays and resumed when it stops.
    ASSERT_TRUE(other->Start(false, false));
    // The kit lists categories by full path under "master". A path that is not found also answers
    // false, so the EXPECT_TRUE after the start is what proves the name is right.
    auto paused = [] {
        for (const FmodStandIn::CategoryRecord& category : Control::Categories())
            if (category.path == "master/ambient")
                return category.paused;
        return false;
    };
    EXPECT_TRUE(paused());
    other->Stop(false);
    EXPECT_FALSE(paused());
    // The stop empties the list, which is why its contents are checked before the start.
    EXPECT_TRUE(other->GetPausedCategories().empty());
}

TEST_F(SoundFrame, AVoiceLineWithoutAnEventPlaysAsItsEntryOfTheFoldersCategoryEvent)
{
    // No event has this path. The line is found through "vo/VOconversation", whose list of lines
    // contains line_b.
    std::unique_ptr<SoundInstance> line = Make("fx/VO/line_b");
    YDString path;
    ASSERT_TRUE(line->GetEventPath(path));
    EXPECT_EQ(path, W("fx/vo/line_b")) << "the category event's folder with the line's own leaf";
    // Starts at -1 so that a call that writes nothing cannot pass for an entry.
    int32_t entry = -1;
    YDString name;
    line->GetContent()->GetVoiceEntry(entry, name);
    EXPECT_EQ(entry, 1);
    EXPECT_FALSE(line->IsOccludable()) << "conversation lines are not occluded";
    ASSERT_TRUE(line->Start(false, false));
    FmodStandIn::InstanceRecord record;
    // Asks the kit itself, by event handle, so the check covers what was really started and not
    // just what the content object reports.
    ASSERT_TRUE(Control::Instance(line->GetContent()->GetEvent(), record));
    EXPECT_EQ(record.entry, 1);
    // StopSoundsByName finds the line by its own path.
    director.StopSoundsByName(W("fx/vo/line_b"));
    EXPECT_TRUE(line->IsHeld());

    // A leaf longer than the list's 15-character tokens never matches, nor a folder without "/vo/".
    SoundInstance longer(&director);
    EXPECT_FALSE(longer.Init(W("fx/vo/abcdefghijklmnop"), false, false, false));
    // line_b is in the list, so the folder alone causes this refusal. The name before it has 16
    // characters and shares its first 15 with the list's 17-character token; cutting both to 15
    // would have made them match.
    EXPECT_FALSE(longer.Init(W("fx/talk/line_b"), false, false, false));
}

TEST_F(SoundFrame, ALimited3DSoundGetsA100MsFadeInAndRefusalsAnswerFalse)
{
    std::unique_ptr<SoundInstance> step = Make("fx/limited/step");
    EXPECT_TRUE(step->IsPlaybackLimited());
    EXPECT_EQ(step->GetMaxPlaybacks(), 2);
    YdrinPrivate::SoundProperties properties;
    ASSERT_TRUE(step->GetContent()->GetProperties(properties, true));
    // The project file says 20 ms, so the 100 must come from the instance's setup.
    EXPECT_EQ(properties.fadeInMs, 100);
    // The group is there after Init alone; nothing has been started yet.
    ASSERT_NE(director.FindLimitedGroup(W("fx/limited/step")), nullptr);

    // One instance takes all four calls, which also shows that a refused Init leaves it able to
    // accept a good path.
    SoundInstance refused(&director);
    EXPECT_FALSE(refused.Init(YDString(), false, false, false));
    EXPECT_FALSE(refused.Init(W("fx/nothing/here"), false, false, false));
    EXPECT_FALSE(refused.Init(W("fx/music/theme"), false, false, false)) << "music outside a cutscene";
    EXPECT_TRUE(refused.Init(W("fx/cutscene/theme"), false, false, false));
}

TEST_F(SoundFrame, CategoryCountsRiseOnceAndFallOnceWhateverTheRestartsAndStops)
{
    // Counting begins with this entry. "music" is never entered, so it answers -1 at the end,
    // which is distinct from a counted category with nothing playing.
    director.AddCountedCategory(W("sfx"), nullptr);
    std::unique_ptr<SoundInstance> hum = Make("fx/loop/hum");
    ASSERT_TRUE(hum->Start(false, false));
    ASSERT_TRUE(hum->Start(false, false));
    // The second start restarts an instance that is already counted, so the count stays at 1. The
    // second stop below likewise must not take it to -1.
    EXPECT_EQ(director.GetCategoryCount(W("sfx")), 1);
    hum->Stop(false);
    hum->Stop(false);
    EXPECT_EQ(director.GetCategoryCount(W("sfx")), 0);
    ASSERT_TRUE(hum->Start(false, false));
    // A second instance of the same event counts separately: the count is per instance, not per
    // event.
    std::unique_ptr<SoundInstance> other = Make("fx/loop/hum");
    ASSERT_TRUE(other->Start(false, false));
    EXPECT_EQ(director.GetCategoryCount(W("sfx")), 2);
    // Neither instance is stopped first; Release on one and deletion of the other must each give
    // back its own count.
    hum->Release();
    other.reset();
    EXPECT_EQ(director.GetCategoryCount(W("sfx")), 0);
    EXPECT_EQ(director.GetCategoryCount(W("music")), -1) << "a category nobody entered is not counted";
}

TEST_F(SoundFrame, DeletingAnUnreleasedLimitedStartedInstanceLeavesNothingBehind)
{
    // Declared before the instance, so it outlives it even if an ASSERT leaves the test early.
    SoundEmitter emitter(&director);
    auto step = std::make_unique<SoundInstance>(emitter);
    ASSERT_TRUE(step->Init(W("fx/limited/step"), true, false, false));
    ASSERT_TRUE(step->Start(false, false));
    EXPECT_EQ(director.GetActiveCount(), 1u);
    EXPECT_EQ(emitter.GetInstances().size(), 1u);
    // Deleted while playing, without Stop or Release, so the destructor alone has to leave the
    // active list, the emitter, the limited group and the project.
    step.reset();
    EXPECT_EQ(director.GetActiveCount(), 0u);
    EXPECT_TRUE(emitter.GetInstances().empty());
    EXPECT_EQ(director.FindLimitedGroup(W("fx/limited/step")), nullptr);
    EXPECT_EQ(director.GetEventGroupUsers(W("fx")), 1) << "the project the instance acquired is released";
    // Nothing is checked after these calls: they walk the director's lists once more, where a
    // pointer left to the deleted instance would be used.
    Frames(3);
    director.RunPlaybackLimiter();
}

TEST_F(SoundFrame, AReleasedInstanceAnswersFalseAndReleasesOnce)
{
    std::unique_ptr<SoundInstance> click = Make("fx/once/click");
    ASSERT_TRUE(click->Start(false, false));
    click->Release();
    click->Release();
    EXPECT_TRUE(click->IsReleased());
    EXPECT_FALSE(click->Start(false, false));
    EXPECT_FALSE(click->Stop(false));
    EXPECT_FALSE(click->Bind(W("fx/once/click")));
    EXPECT_TRUE(click->GetPlayingResource().IsEmpty());
    EXPECT_EQ(director.GetActiveCount(), 0u);
}

TEST(SoundInstanceLevels, LevelsBecomeGainsCappedAtOneAndSilentBelowAThousandth)
{
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {6.0f, 1.0f}, {-12.0f, 0.2512f}, {-60.0f, 0.0f},
                                             {-59.0f, 0.00112f}};
    // The tolerance is a tenth of the cut-off. -60 dB is 0.001 by the formula, so the row
    // expecting 0 fails unless it is really silenced, while -59 dB must stay at 0.00112.
    for (const auto& [decibels, gain] : cases)
        EXPECT_NEAR(SoundLevelToGain(decibels), gain, 1e-4f) << decibels;
}
}
}
