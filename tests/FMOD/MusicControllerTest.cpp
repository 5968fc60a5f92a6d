// The music controller and the director's ducking and volumes over the headless sound kit: the
// track for each game mode through the director's frame, the combat delay, the mode and music
// ducking events, a category's ducking sound following its count, temporary themes, the menu and
// credits music, the intensity delay, sound cues, and the player's volume options.
#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/MusicController.h"
#include "FMOD/MusicTheme_FMOD.h"
#include "FMOD/SoundInstance.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundFixtureSet.h"
#include "world/areas/AreaMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace MusicControllerTestLocal
{
namespace Control = FmodStandIn::Control;
using Theme = YdrinPrivate::CMusicThemeContent_FMOD;
using YDBase::YDString;

constexpr float kStep = 0.05f;
constexpr const char* kForest = "qm_test_music/forest";
constexpr const char* kFanfare = "qm_test_music/fanfare";

YDString W(const std::string& text)
{
    YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

std::string N(const YDString& text)
{
    // The std::string is built before the temporary from ToNarrow ends, so no pointer into it gets
    // out.
    return text.ToNarrow().c_str();
}

std::string Ducking(const char* name)
{
    return std::string("audio_categories/ducking/") + name;
}

// Two themes: the campaign's full one, and a fanfare whose one track plays once and ends.
Fixtures::SoundProject TestMusicProject()
{
    Fixtures::SoundProject project;
    project.name = "qm_test_music";
    Fixtures::AddCampaignTheme(project, "forest");
    Fixtures::SoundEvent& fanfare = project.AddEvent("fanfare/main");
    fanfare.category = "music";
    fanfare.entries = {{1000, false, {}}};
    return project;
}

// A conversation line that ends, and sounds carrying music cues.
Fixtures::SoundProject TestSoundsProject()
{
    Fixtures::SoundProject project;
    project.name = "qm_test_fx";
    Fixtures::SoundEvent& line = project.AddEvent("vo/line");
    line.category = "voice/VOconversation";
    line.entries = {{1000, false, {}}};
    Fixtures::SoundEvent& cue = project.AddEvent("cue/combat");
    cue.category = "sfx/combat";
    // The cue travels in the parameter's name: playing this event makes the theme change to its
    // "combat" track. The next event names a track that the theme lacks.
    cue.parameters = {{"#music:combat,1"}};
    Fixtures::SoundEvent& unknown = project.AddEvent("cue/unknown");
    unknown.category = "sfx/combat";
    unknown.parameters = {{"#music:nosuchtrack,1"}};
    return project;
}

// Members are destroyed in reverse order: the director first, then the working folder guard, and
// the scratch folder last, after nothing works inside it.
class MusicControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        folder.Write(Fixtures::CategoriesProjectFile, Fixtures::CampaignCategoriesProject().Text());
        folder.Write("qm_test_music.fev", TestMusicProject().Text());
        folder.Write("music.fev", Fixtures::CampaignMusicProject().Text());
        folder.Write("qm_test_fx.fev", TestSoundsProject().Text());
        // The project files are written and the folder entered before Initialize, because the
        // renderer opens its category project relative to the working folder.
        here = std::make_unique<KitFolderTest::WorkingFolder>(folder.Path());
        ASSERT_TRUE(director.Initialize(false, nullptr));
        music = director.GetMusicController();
        ASSERT_NE(music, nullptr);
    }
    void TearDown() override
    {
        // Some tests have already shut the director down, so a second Shutdown must do no harm.
        // Allocations are counted after it and before the reset, which makes the count show what
        // the director left behind.
        director.Shutdown();
        EXPECT_EQ(Areas::IMusicController::Get(), nullptr);
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
        here.reset();
    }

    void Frame(int32_t mode, float dt = kStep) { director.Update(mode, dt); }
    // Runs whole steps until their sum reaches the time asked, so half a second is about ten
    // frames. Checks close to a limit need a margin of a step or more.
    void Seconds(int32_t mode, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kStep)
            Frame(mode);
    }
    // The cast is unchecked and relies on the controller's theme content being the FMOD one. The
    // result can be null, which SettleIn and Intensity test for; other callers start a theme
    // first.
    Theme* ThemeObject() { return static_cast<Theme*>(music->Theme().Get()); }
    std::string Track()
    {
        YDString name;
        return music->Theme().GetTrackName(name) ? N(name) : "";
    }
    // Runs frames in the mode until the theme plays its track and no cue waits; the track then.
    std::string SettleIn(int32_t mode, int32_t frames = 600)
    {
        // One frame runs before the state is looked at. Without it, a theme still playing the old
        // mode's track would end the loop at once and the old name would be returned.
        Frame(mode);
        // A negative pending delay means that no cue waits. The limit of 600 frames is 30 seconds
        // of game time; after it the current track is returned anyway, so a stuck theme fails on
        // its name and does not hang the test.
        for (int32_t i = 0; i < frames && ThemeObject() &&
                            (ThemeObject()->GetState() != Theme::Playing || music->GetPendingDelay() >= 0.0f);
             ++i)
            Frame(mode);
        return Track();
    }
    void StartForest(int32_t mode = 0)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(director.SetMusicTheme(W(kForest), false));
        ASSERT_FALSE(SettleIn(mode).empty());
    }
    // Instances of the event path that play now.
    int32_t Playing(const std::string& path)
    {
        int32_t count = 0;
        // The state is a set of flags, so playing is tested with a mask and not by equality.
        for (const FmodStandIn::InstanceRecord& record : Control::Instances())
            if (record.path == path && (record.state & FMOD::kStatePlaying))
                ++count;
        return count;
    }
    // Adds up the starts of every recorded instance of the path, playing or not, so a stop
    // followed by a new start is seen even when Playing gives 1 both times.
    int32_t Starts(const std::string& path)
    {
        int32_t starts = 0;
        for (const FmodStandIn::InstanceRecord& record : Control::Instances())
            if (record.path == path)
                starts += record.starts;
        return starts;
    }
    YdrinPrivate::CContentRenderer_FMOD& Renderer()
    {
        return static_cast<YdrinPrivate::CContentRenderer_FMOD&>(*director.GetRenderer());
    }
    float UserVolume(const char* category)
    {
        const YdrinPrivate::CategoryLevels* levels = Renderer().FindCategory(W(category));
        // ASSERT cannot be used in a function that returns a value, so a missing category is
        // recorded as a failure and answered with -1, which no expected gain equals.
        EXPECT_NE(levels, nullptr) << category;
        return levels ? levels->userVolume : -1.0f;
    }
    // Reads the value that "music_state" is heading for on the current track's instance, so a test
    // need not wait for the parameter to arrive there. Without a theme, an instance or that
    // parameter the answer is -1, below every level the tests set.
    float Intensity()
    {
        FmodStandIn::InstanceRecord record;
        if (!ThemeObject() || !Control::Instance(ThemeObject()->GetCurrentTrack(), record))
            return -1.0f;
        for (const FmodStandIn::ParameterRecord& parameter : record.parameters)
            if (parameter.name == "music_state")
                return parameter.target;
        return -1.0f;
    }

    QmTest::ScratchFolder folder;
    std::unique_ptr<KitFolderTest::WorkingFolder> here;
    AudioDirector director;
    MusicController* music = nullptr;
};

TEST_F(MusicControl, TheDirectorMakesTheControllerAndInstallsItForTheAreas)
{
    EXPECT_EQ(Areas::IMusicController::Get(), music);
    EXPECT_TRUE(music->IsEnabled());
    // An area arriving plays its theme through the slot.
    EXPECT_TRUE(Areas::IMusicController::Get()->PlayTheme(W(kForest), false));
    EXPECT_EQ(SettleIn(0), "main");
    EXPECT_EQ(N(music->GetSavedTheme()), kForest);
    director.Shutdown();
    EXPECT_EQ(director.GetMusicController(), nullptr);
    EXPECT_EQ(Areas::IMusicController::Get(), nullptr);
}

TEST_F(MusicControl, EachGameModeAsksForItsTrack)
{
    struct Case
    {
        int32_t from;
        int32_t to;
        const char* track;
    };
    // Rows that expect "main" start from combat or death, so a mode that asked for nothing would
    // be caught still playing the old track. Modes 3, 9 and 12 leave combat playing.
    const Case cases[] = {{0, 1, "combat"},  {0, 2, "death"},  {0, 11, "chargen"}, {1, 0, "main"},
                          {1, 8, "main"},    {1, 4, "main"},   {1, 5, "main"},     {2, 0, "main"},
                          {1, 3, "combat"},  {1, 9, "combat"}, {1, 12, "combat"}};
    for (const Case& c : cases)
    {
        StartForest(c.from);
        EXPECT_EQ(SettleIn(c.to), c.track) << c.from << " to " << c.to;
        // Dropping the theme makes the next row start from silence and not from this row's track.
        director.SetMusicTheme(YDString(), false);
    }
}

TEST_F(MusicControl, CombatAfterAConversationWaitsSixSecondsAndAConversationIntoACutsceneKeepsItsTrack)
{
    StartForest(4);
    // A sound's cue changes the conversation's music; the cutscene it leads into keeps it.
    ASSERT_TRUE(music->QueueCue(W("combat"), false, 0.0f));
    ASSERT_EQ(SettleIn(4), "combat");
    // Combat is not the track that mode 4 or 5 would choose, so hearing it in both shows that the
    // change between them asks for nothing.
    EXPECT_EQ(SettleIn(5), "combat");
    EXPECT_EQ(SettleIn(4), "combat");
    ASSERT_EQ(SettleIn(0), "main");
    SettleIn(4);
    Frame(1);
    EXPECT_EQ(N(music->GetPendingTrack()), "combat");
    // With the frame above, 5.55 seconds have passed, still short of the six-second wait.
    Seconds(1, 5.5f);
    EXPECT_EQ(Track(), "main") << "combat came before its delay";
    EXPECT_EQ(SettleIn(1), "combat");
    EXPECT_LT(music->GetPendingDelay(), 0.0f);
    // A mode change drops a waiting cue.
    StartForest(0);
    SettleIn(3);
    Frame(1);
    Frame(0);
    EXPECT_TRUE(music->GetPendingTrack().IsEmpty());
    // Seven seconds are longer than the wait, so a cue that had survived the mode change would
    // have played by now.
    Seconds(0, 7.0f);
    EXPECT_EQ(Track(), "main");
}

TEST_F(MusicControl, DeathThenMainPlaysNoStinger)
{
    StartForest(0);
    ASSERT_EQ(SettleIn(2), "death");
    Frame(0);
    bool stinger = false;
    for (int32_t i = 0; i < 600 && ThemeObject()->GetState() != Theme::Playing; ++i)
    {
        Frame(0);
        // Looked at after each frame of the loop, because a stinger could start and end before the
        // track settles.
        stinger = stinger || ThemeObject()->GetCurrentStinger();
    }
    EXPECT_EQ(Track(), "main");
    EXPECT_FALSE(stinger);
}

TEST_F(MusicControl, LeavingLoadingReloadsAThemeWhoseProjectCameLate)
{
    Frame(9);
    // The theme is accepted although its project is not on disk yet, and the name is kept for a
    // later attempt.
    ASSERT_TRUE(director.SetMusicTheme(W("qm_late/forest"), false));
    Seconds(9, 1.0f);
    EXPECT_NE(ThemeObject()->GetState(), Theme::Playing);
    // The area's files arrive while loading runs.
    Fixtures::SoundProject late = TestMusicProject();
    late.name = "qm_late";
    folder.Write("qm_late.fev", late.Text());
    // Going from mode 9 to 0 is what triggers the new attempt; the second in mode 9 ran without
    // the file.
    EXPECT_EQ(SettleIn(0), "main");
    EXPECT_EQ(N(ThemeObject()->GetCurrentTheme()), "qm_late/forest");
}

TEST_F(MusicControl, RefusedThemesStopTheMusicAndTheSameNameStartsAgainLater)
{
    StartForest(0);
    EXPECT_FALSE(director.SetMusicTheme(YDString(), false));
    Frame(0);
    EXPECT_FALSE(ThemeObject()->IsPlaying(false));
    // The refused empty name must also have cleared the current one; otherwise this request could
    // pass for a theme that already plays, and the music would stay silent.
    EXPECT_TRUE(director.SetMusicTheme(W(kForest), false));
    EXPECT_EQ(SettleIn(0), "main");

    director.SetMusicSystemDisabled(true);
    EXPECT_FALSE(director.SetMusicTheme(W(kFanfare), false));
    Frame(0);
    EXPECT_FALSE(ThemeObject()->IsPlaying(false));
}

TEST_F(MusicControl, ModeDuckingEventsStartAndStopWithTheMode)
{
    const std::string death = Ducking("OnDeath");
    const std::string cutscene = Ducking("OnCutscene");
    const std::string loading = Ducking("OnGameLoading");
    Frame(0);
    Frame(2);
    EXPECT_EQ(Playing(death), 1);
    Frame(0);
    // A stopped ducking event is given half a second to end before it is counted.
    Seconds(0, 0.5f);
    EXPECT_EQ(Playing(death), 0);
    Frame(4);
    EXPECT_EQ(Playing(cutscene), 1);
    // Between a conversation and a cutscene the ducking neither stops nor starts again.
    Frame(5);
    Frame(4);
    Frame(5);
    EXPECT_EQ(Playing(cutscene), 1);
    // The start count proves the point: a ducking event stopped and started again would also show
    // one playing instance.
    EXPECT_EQ(Starts(cutscene), 1);
    Frame(9);
    Seconds(9, 0.5f);
    EXPECT_EQ(Playing(cutscene), 0);
    EXPECT_EQ(Playing(loading), 1);
    Frame(0);
    Seconds(0, 0.5f);
    EXPECT_EQ(Playing(loading), 0);
}

TEST_F(MusicControl, MusicDuckingFollowsThePlayingTrack)
{
    const std::string explore = Ducking("OnExploreMusic");
    const std::string combat = Ducking("OnCombatMusic");
    StartForest(0);
    Frame(0);
    EXPECT_EQ(Playing(explore), 1);
    EXPECT_EQ(Playing(combat), 0);
    SettleIn(1);
    Seconds(1, 0.5f);
    EXPECT_EQ(Playing(explore), 0);
    EXPECT_EQ(Playing(combat), 1);
    // The death track has no ducking event among these two, so both must be silent.
    SettleIn(2);
    Seconds(2, 0.5f);
    EXPECT_EQ(Playing(explore), 0);
    EXPECT_EQ(Playing(combat), 0);
}

TEST_F(MusicControl, ACategorysDuckingSoundPlaysWhileOneOfItsSoundsPlays)
{
    const std::string ducking = "audio_categories/CategoryDucking/VOconversation";
    // A count of 0 means a known category with no sound playing, and -1 means that the director
    // keeps no count for that name.
    ASSERT_EQ(director.GetCategoryCount(W("VOconversation")), 0);
    EXPECT_EQ(director.GetCategoryCount(W("music")), -1) << "no ducking event names music";
    ASSERT_TRUE(director.AcquireProject(W("qm_test_fx"), false));
    ASSERT_TRUE(director.PlaySound(W("qm_test_fx/vo/line"), nullptr, false, nullptr));
    EXPECT_EQ(director.GetCategoryCount(W("VOconversation")), 1);
    Seconds(0, 0.5f);
    EXPECT_EQ(director.GetCategoryCount(W("VOconversation")), 1) << "one count per sound, not per frame";
    EXPECT_EQ(Playing(ducking), 1);
    EXPECT_LT(Renderer().FindCategory(W("music"))->duckVolume, 1.0f);
    // The line lasts one second: it still counts after the first half second and no longer after
    // two seconds in all.
    Seconds(0, 1.5f);
    EXPECT_EQ(director.GetCategoryCount(W("VOconversation")), 0);
    Seconds(0, 0.5f);
    EXPECT_EQ(Playing(ducking), 0);
}

TEST_F(MusicControl, ACategoryDuckingEventNamingNoCategoryIsSkipped)
{
    // The category project is read during Initialize, so the director is shut down, the file
    // replaced and the director started again. The old controller goes with the shutdown, and the
    // pointer must be fetched anew.
    director.Shutdown();
    Fixtures::SoundProject categories = Fixtures::CampaignCategoriesProject();
    categories.AddEvent("CategoryDucking/nosuchcategory").entries = {{1000, true, {}}};
    folder.Write(Fixtures::CategoriesProjectFile, categories.Text());
    ASSERT_TRUE(director.Initialize(false, nullptr));
    music = director.GetMusicController();
    EXPECT_EQ(director.GetCategoryCount(W("nosuchcategory")), -1);
    // The bad event is passed over alone; the valid ones beside it are still registered.
    EXPECT_EQ(director.GetCategoryCount(W("VOconversation")), 0);
}

TEST_F(MusicControl, ATemporaryThemeGivesWayToTheSavedOneOnceSilent)
{
    StartForest(0);
    // The temporary flag leaves the saved theme at the forest, and that saved name is what the
    // controller returns to.
    ASSERT_TRUE(director.SetMusicTheme(W(kFanfare), true));
    EXPECT_TRUE(music->IsTemporaryActive());
    EXPECT_EQ(N(music->GetSavedTheme()), kForest);
    // The fanfare's track ends by itself, so only time has to pass. The limit is 2000 frames, or
    // 100 seconds.
    for (int32_t i = 0; i < 2000 && music->IsTemporaryActive(); ++i)
        Frame(0);
    EXPECT_FALSE(music->IsTemporaryActive());
    EXPECT_EQ(N(music->GetCurrentTheme()), kForest);
    EXPECT_EQ(SettleIn(0), "main");
    EXPECT_EQ(N(ThemeObject()->GetCurrentTheme()), kForest);
}

TEST_F(MusicControl, CreditsAndMenuMusic)
{
    StartForest(8);
    director.PlayCreditsMusic();
    EXPECT_EQ(SettleIn(8), "chargen");
    // The choice picks the credits track: "chargen" as the director starts, "credits_df" once it
    // is set to false.
    director.SetCreditsChoice(false);
    director.PlayCreditsMusic();
    EXPECT_EQ(SettleIn(8), "credits_df");
    director.PlayMenuMusic();
    EXPECT_EQ(SettleIn(8), "main");

    // After the end of the game the credits have a theme of their own, so the theme's name is
    // checked and not just its track. The menu call then loads the menu theme and clears the flag.
    director.SetEndOfGame(true);
    director.PlayCreditsMusic();
    SettleIn(8);
    EXPECT_EQ(N(ThemeObject()->GetCurrentTheme()), "music/_EndOfGameCredits");
    director.PlayMenuMusic();
    EXPECT_EQ(SettleIn(8), "main");
    EXPECT_EQ(N(ThemeObject()->GetCurrentTheme()), "music/_menu");
    EXPECT_FALSE(music->IsAfterEndOfGame());
    // The next hide only asks for the menu theme's main track again.
    director.PlayCreditsMusic();
    EXPECT_EQ(SettleIn(8), "credits_df");
    director.PlayMenuMusic();
    EXPECT_EQ(SettleIn(8), "main");
    EXPECT_EQ(N(ThemeObject()->GetCurrentTheme()), "music/_menu");
}

TEST_F(MusicControl, TheIntensityWaitsOutItsDelayButNotDuringLoading)
{
    StartForest(0);
    EXPECT_FALSE(director.SetMusicIntensityDelayed(1.0f, 7.0f)) << "the answer stays false";
    Seconds(9, 3.0f);
    // Three seconds in mode 9 have taken nothing from the one-second delay.
    EXPECT_FLOAT_EQ(music->GetIntensityDelay(), 1.0f);
    SettleIn(0);
    // 1.2 seconds in mode 0 use up the delay; it then turns negative, which means that nothing
    // waits, and the level reaches the track.
    Seconds(0, 1.2f);
    EXPECT_LT(music->GetIntensityDelay(), 0.0f);
    EXPECT_FLOAT_EQ(Intensity(), 7.0f);

    // A music zone's state: the delay comes second.
    Ydrin::IAudioDirector& audio = director;
    // The level is 3 and the delay 0.5 seconds, the reverse of SetMusicIntensityDelayed's order.
    // After 0.3 seconds the old level still holds, and after 0.6 the new one is there.
    audio.SetMusicState(3, 0.5f);
    Seconds(0, 0.3f);
    EXPECT_FLOAT_EQ(Intensity(), 7.0f);
    Seconds(0, 0.3f);
    EXPECT_FLOAT_EQ(Intensity(), 3.0f);
    audio.SetMusicIntensity(5.0f, 0.0f);
    Frame(0);
    EXPECT_FLOAT_EQ(Intensity(), 5.0f);
    // An area leaving sets both levels to 0.
    Areas::IMusicController::Get()->SetLevels(0.0f, 0.0f);
    Frame(0);
    EXPECT_FLOAT_EQ(Intensity(), 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A delay or a level that is no number is dropped. If the second call were taken, its delay of
    // 0 would bring the bad level to the track on the next frame.
    music->SetIntensityDelayed(nan, 4.0f);
    music->SetIntensityDelayed(0.0f, nan);
    Seconds(0, 0.5f);
    EXPECT_FLOAT_EQ(Intensity(), 0.0f);
    EXPECT_LT(music->GetIntensityDelay(), 0.0f);
}

TEST_F(MusicControl, ASoundsMusicCueReachesTheTheme)
{
    ASSERT_TRUE(director.AcquireProject(W("qm_test_fx"), false));
    // Without a theme a cue is dropped.
    EXPECT_FALSE(music->QueueCue(W("combat"), false, 0.0f));
    StartForest(0);
    // The sound itself plays; only its cue finds no track to change to.
    ASSERT_TRUE(director.PlaySound(W("qm_test_fx/cue/unknown"), nullptr, false, nullptr));
    EXPECT_EQ(SettleIn(0), "main") << "an unknown track changes nothing";
    Seconds(0, 1.0f);
    EXPECT_EQ(Track(), "main");
    ASSERT_TRUE(director.PlaySound(W("qm_test_fx/cue/combat"), nullptr, false, nullptr));
    EXPECT_EQ(SettleIn(0), "combat");
    // A delayed cue waits in the mode it was given in.
    ASSERT_TRUE(music->QueueCue(W("main"), false, 1.0f));
    // 0.8 seconds are short of the one-second delay. SettleIn then keeps running frames while the
    // cue waits, so it returns the track that follows.
    Seconds(0, 0.8f);
    EXPECT_EQ(Track(), "combat");
    EXPECT_EQ(SettleIn(0), "main");
}

TEST_F(MusicControl, VolumeOptionsReachTheirCategories)
{
    struct Case
    {
        float volume;
        bool muted;
        float gain;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each step below 10 takes off 3 dB: 9 gives 10^(-3/20), about 0.708, and 1 gives 10^(-27/20),
    // about 0.0447. 0 is full silence and not -30 dB. Values outside the range are held to its
    // ends, a value that is no number gives silence, and the mute flag wins over any volume.
    const Case cases[] = {{10.0f, false, 1.0f}, {9.0f, false, 0.70794576f}, {1.0f, false, 0.044668358f},
                          {0.0f, false, 0.0f},  {10.0f, true, 0.0f},        {11.0f, false, 1.0f},
                          {-1.0f, false, 0.0f}, {nan, false, 0.0f},         {5.0f, true, 0.0f}};
    for (const Case& c : cases)
    {
        // A different value first, so that each case is a change.
        Ydrin::AudioVolumeSettings other;
        // 7.5 appears in no row. It stands 2.5 steps below 10, which is the 7.5 dB that the
        // untouched effects categories are compared with below.
        other.dialogVolume = other.effectsVolume = other.musicVolume = 7.5f;
        director.SetVolumeSettings(other);
        Ydrin::AudioVolumeSettings dialogue = other;
        dialogue.dialogVolume = c.volume;
        dialogue.dialogOff = c.muted;
        director.SetVolumeSettings(dialogue);
        EXPECT_NEAR(UserVolume("VOconversation"), c.gain, 1e-5f) << c.volume << (c.muted ? " muted" : "");
        EXPECT_NEAR(UserVolume("tamsel_duck"), c.gain, 1e-5f);
        EXPECT_NEAR(UserVolume("footsteps"), std::pow(10.0f, -7.5f / 20.0f), 1e-5f) << "dialogue leaves effects alone";
        Ydrin::AudioVolumeSettings effects = other;
        effects.effectsVolume = c.volume;
        effects.effectsOff = c.muted;
        director.SetVolumeSettings(effects);
        EXPECT_NEAR(UserVolume("footsteps"), c.gain, 1e-5f);
        EXPECT_NEAR(UserVolume("dog_main"), c.gain, 1e-5f);
        Ydrin::AudioVolumeSettings musicOnly = other;
        musicOnly.musicVolume = c.volume;
        musicOnly.musicOff = c.muted;
        director.SetVolumeSettings(musicOnly);
        EXPECT_NEAR(music->GetOptionGain(), c.gain, 1e-5f);
    }
    // Options given before start-up are applied when given again after it.
    director.Shutdown();
    Ydrin::AudioVolumeSettings early;
    early.dialogVolume = early.effectsVolume = early.musicVolume = 10.0f;
    early.dialogVolume = 9.0f;
    // Given while the director is shut down, when there is no category to set. The same values
    // given after Initialize must still be applied, although they equal the last ones received.
    director.SetVolumeSettings(early);
    ASSERT_TRUE(director.Initialize(false, nullptr));
    music = director.GetMusicController();
    director.SetVolumeSettings(early);
    EXPECT_NEAR(UserVolume("VOconversation"), 0.70794576f, 1e-5f);

    // The same options again change nothing, also when a value is no number.
    Ydrin::AudioVolumeSettings odd;
    odd.dialogVolume = nan;
    director.SetVolumeSettings(odd);
    const float half = 0.5f;
    // Puts a mark into the category behind the director's back. A NaN differs from itself under
    // ==, so a plain comparison would see a change each time, apply the options again and replace
    // the 0.5 with 0.
    Renderer().SetCategoryLevels(W("VOconversation"), nullptr, &half, nullptr);
    director.SetVolumeSettings(odd);
    EXPECT_EQ(UserVolume("VOconversation"), 0.5f);
}

TEST_F(MusicControl, MutingTheMusicSilencesTheThemeAndStopsTheMusicDucking)
{
    StartForest(0);
    Frame(0);
    ASSERT_EQ(Playing(Ducking("OnExploreMusic")), 1);
    Ydrin::AudioVolumeSettings muted;
    // The volume stays at full, so the silence can come only from the mute flag.
    muted.dialogVolume = muted.effectsVolume = muted.musicVolume = 10.0f;
    muted.musicOff = true;
    director.SetVolumeSettings(muted);
    Seconds(0, 0.5f);
    EXPECT_EQ(Playing(Ducking("OnExploreMusic")), 0);
    EXPECT_EQ(music->GetOptionGain(), 0.0f);
    FmodStandIn::InstanceRecord record;
    // The track's instance must still exist: muting sets its volume to 0 and does not end it,
    // while the ducking event does stop.
    ASSERT_TRUE(Control::Instance(ThemeObject()->GetCurrentTrack(), record));
    EXPECT_EQ(record.volume, 0.0f);
    // Combat with the music muted ducks nothing either.
    SettleIn(1);
    Seconds(1, 0.5f);
    EXPECT_EQ(Playing(Ducking("OnCombatMusic")), 0);
}
}
