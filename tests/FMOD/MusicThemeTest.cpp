// Music themes over the headless sound kit on its simulated clock: loading a theme, the track
// switches with their stingers and sync points, return to main, delayed theme changes, reloads,
// dumps, the bounds on every wait, and names and projects that are not the theme's to use.
#include "FMOD/ContentBank.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/MusicTheme_FMOD.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace MusicThemeTestLocal
{
namespace Control = FmodStandIn::Control;
using Theme = YdrinPrivate::CMusicThemeContent_FMOD;
using YdrinPrivate::CContentRenderer_FMOD;
using YDBase::YDString;

// At this step one second of simulated time takes 20 steps, so the 12 s bound on a wait shows up
// below as 240 steps and the 2000 steps StepUntil allows by default come to 100 s.
constexpr float kStep = 0.05f;

// The theme and the kit take wide names, so the tests spell theirs as plain literals and widen
// them here.
YDString W(const char* text)
{
    YDString wide;
    wide.AssignNarrow(text);
    return wide;
}

// The events of ThemeProject refer to the category "music" by name only; it is defined here, in a
// project of its own that SetUp writes beside the themes.
Fixtures::SoundProject ThemeCategories()
{
    Fixtures::SoundProject project;
    project.name = "audio_categories";
    project.categories = {{"music", 1.0f}};
    return project;
}

// "main" and "combat" loop with sync points at known places; a "stingers" group; "death" and a
// custom one-shot track. Each track carries "music_state" and "volume".
Fixtures::SoundProject ThemeProject(const std::string& name, const std::string& group)
{
    // The project name and the group together make a theme's name: project "music_forest" with
    // group "forest" is loaded as "music_forest/forest", and its main track is then
    // "music_forest/forest/main". Each returned event reference is last used before the next
    // AddEvent, so nothing here relies on events keeping their place as the project grows.
    Fixtures::SoundProject project;
    project.name = name;
    const std::vector<Fixtures::SoundParameter> parameters = {{"music_state", 0.0f, 10.0f, 0.0f, 0.0f, 0.0f},
                                                              {"volume", 0.0f, 1.0f, 0.0f, 0.0f, 0.5f}};
    Fixtures::SoundEvent& main = project.AddEvent(group + "/main");
    main.category = "music";
    // Length in ms, looping, then the sync points. Every point of main is a multiple of 4000 and
    // none of combat's is, which lets a test tell from a sync position alone whose points were
    // searched.
    main.entries = {{20000, true, {4000, 8000, 12000, 16000}}};
    main.parameters = parameters;
    main.Property(FMOD::kPropFadeIn, 2000).Property(FMOD::kPropPitch, 0.25);
    Fixtures::SoundEvent& combat = project.AddEvent(group + "/combat");
    combat.category = "music";
    combat.entries = {{30000, true, {3000, 6000, 9000, 25000}}};
    combat.parameters = parameters;
    combat.Property(FMOD::kPropFadeIn, 1000);
    Fixtures::SoundEvent& death = project.AddEvent(group + "/death");
    death.category = "music";
    death.entries = {{3000, false, {}}};
    death.parameters = parameters;
    project.AddEvent(group + "/fanfare").entries = {{1500, false, {}}};
    for (const char* stinger : {"from_main", "to_main", "to_death"})
        project.AddEvent(group + "/stingers/" + stinger).entries = {{1000, false, {}}};
    project.AddEvent("_stingerprecache/tick");
    return project;
}

// Holds one renderer and one theme over a scratch folder of project files. The tests drive both by
// hand through Step, so no real time passes and the step counts are exact.
class MusicTheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kit's state is global and would otherwise carry over from an earlier test. The
        // project files are written next, and the working folder is set before the renderer
        // starts, because themes are named without a path.
        Control::ResetAll();
        folder.Write("audio_categories.fev", ThemeCategories().Text());
        folder.Write("music_forest.fev", ThemeProject("music_forest", "forest").Text());
        folder.Write("music_cave.fev", ThemeProject("music_cave", "cave").Text());
        here = std::make_unique<KitFolderTest::WorkingFolder>(folder.Path());
        renderer = std::make_unique<CContentRenderer_FMOD>();
        ASSERT_TRUE(renderer->Init(AudioInitSettings(), false, nullptr));
        // CreateMusicTheme hands over an owned pointer to the interface; the cast gives the tests
        // the states and getters that only the concrete class has.
        theme.reset(static_cast<Theme*>(renderer->CreateMusicTheme()));
        ASSERT_NE(theme, nullptr);
    }
    // The theme goes before the renderer that made it, and both before the allocation count, which
    // would otherwise include what they still hold. GoogleTest also runs this after a failed
    // ASSERT in SetUp, where resetting an empty pointer does no harm.
    void TearDown() override
    {
        theme.reset();
        renderer.reset();
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
        here.reset();
    }
    // The theme runs first, so what it asks for in a step is seen by the renderer in the same
    // step. EveryWaitEndsAfterTwelveSeconds calls the two updates separately in order to act
    // between them.
    void Step(bool quiet = false, float dt = kStep)
    {
        theme->Update(dt, quiet);
        renderer->Update(dt);
    }
    // Steps until the theme is in `state`; false when it is not within `steps`.
    bool StepUntil(int32_t state, int32_t steps = 2000, bool quiet = false)
    {
        for (int32_t i = 0; i < steps && theme->GetState() != state; ++i)
            Step(quiet);
        return theme->GetState() == state;
    }
    // A snapshot by value: it does not follow the event, so it has to be taken again after a step.
    // An unknown event fails the test but still returns a default record.
    FmodStandIn::InstanceRecord Record(FMOD::Event* event)
    {
        FmodStandIn::InstanceRecord record;
        EXPECT_TRUE(Control::Instance(event, record));
        return record;
    }
    // No event gives an empty path, so comparing a missing track with an expected one fails the
    // check and leaves the test running.
    std::string TrackOf(FMOD::Event* event) { return event ? Record(event).path : ""; }
    // The method shares its name with the kit's record type, which is why the type is written with
    // its namespace in here.
    FmodStandIn::ProjectRecord ProjectRecord(const std::string& name)
    {
        for (const FmodStandIn::ProjectRecord& record : Control::Projects())
            if (record.name == name)
                return record;
        ADD_FAILURE() << "no project " << name;
        return {};
    }
    // Asks for a track from a theme that plays and steps until it plays in turn.
    bool SwitchTo(const char* track, bool returnToMain = false, bool quiet = false)
    {
        theme->SetTrack(W(track), returnToMain, false);
        // Right after SetTrack the theme may still be in Playing with the old track, and StepUntil
        // would return at once. One step first lets the switch begin.
        Step(quiet);
        return StepUntil(Theme::Playing, 2000, quiet);
    }
    // The forest theme loaded and "main" playing.
    void PlayMain()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(theme->SetTheme(W("music_forest/forest"), 0));
        ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
        ASSERT_TRUE(theme->SetTrack(W("main"), false, false));
        ASSERT_TRUE(StepUntil(Theme::Playing));
        ASSERT_EQ(TrackOf(theme->GetCurrentTrack()), "music_forest/forest/main");
    }
    void PlayUntilMs(FMOD::Event* event, double ms)
    {
        // One step moves 50 ms, so the event may stand up to a step past `ms` on return. The count
        // ends the loop after 200 s for an event that never gets there.
        for (int i = 0; i < 4000 && Record(event).positionMs < ms; ++i)
            Step();
    }

    QmTest::LogCapture log;
    QmTest::ScratchFolder folder;
    std::unique_ptr<KitFolderTest::WorkingFolder> here;
    std::unique_ptr<CContentRenderer_FMOD> renderer;
    std::unique_ptr<Theme> theme;
};

TEST_F(MusicTheme, LoadingTakesTheProjectTheTracksAndThePreparedStingers)
{
    // Backslashes count as "/".
    ASSERT_TRUE(theme->SetTheme(W("music_forest\\forest"), 0));
    // Even a first theme passes through this state; with nothing to fade out, a single step
    // completes the load.
    EXPECT_EQ(theme->GetState(), Theme::EndingOldTheme);
    Step();
    EXPECT_EQ(theme->GetState(), Theme::ThemeLoaded);
    EXPECT_EQ(theme->GetCurrentTheme(), u"music_forest/forest");
    EXPECT_FALSE(theme->IsPlaying(false));
    bool stingers = false;
    for (const FmodStandIn::InstanceRecord& record : Control::Instances())
    {
        if (record.path == "music_forest/forest/main")
        {
            EXPECT_FLOAT_EQ(record.properties[FMOD::kPropReverbWetLevel], -60.0f);
            // The project authors 2000 ms for main, so reading 0 here shows that the theme cleared
            // the property on the instance. Left in place, the kit's fade would come on top of the
            // theme's own.
            EXPECT_EQ(record.properties[FMOD::kPropFadeIn], 0.0) << "the theme fades its tracks itself";
        }
        if (record.path == "music_forest/forest/stingers/from_main")
        {
            stingers = true;
            // Prepared means started once and held paused, so that at the seam the stinger only
            // has to be released.
            EXPECT_TRUE(record.paused);
            EXPECT_EQ(record.starts, 1);
        }
    }
    // Without this flag the loop would pass silently if no such stinger instance existed.
    EXPECT_TRUE(stingers);
    // The same theme again changes nothing while it is loaded.
    EXPECT_TRUE(theme->SetTheme(W("music_forest/forest"), 0));

    // Names the machine cannot use, refused before any file is opened.
    Control::ClearCalls();
    // In turn: no separator, an empty theme part, a parent folder with either slash, a leading
    // dot, and a drive colon.
    for (const char* refused : {"no_slash", "music_forest/", "../forest", "..\\forest", ".hidden/forest", "c:x/forest"})
        EXPECT_FALSE(theme->SetTheme(W(refused), 0)) << refused;
    EXPECT_TRUE(Control::FileCalls().empty());
    EXPECT_EQ(theme->GetCurrentTheme(), u"music_forest/forest");
}

// Follows one switch through its states: PreparingSwitch while the track and stinger load,
// AwaitingSync until the old track reaches the chosen position, AwaitingAdvance after the seam,
// then Playing once the stinger is done.
TEST_F(MusicTheme, CombatComesInOnTheNextSyncPointWithItsStingerAndMainReturnsWithTheOther)
{
    PlayMain();
    FMOD::Event* main = theme->GetCurrentTrack();
    // From here the earliest allowed seam is about 5600 ms. Combat's point at 3000 is already
    // behind, and main's own next point at 8000 plays no part, since the points of the incoming
    // track decide.
    PlayUntilMs(main, 5200);
    ASSERT_TRUE(theme->SetTrack(W("combat"), false, false));
    Step();
    ASSERT_EQ(TrackOf(theme->GetCurrentStinger()), "music_forest/forest/stingers/from_main");
    ASSERT_TRUE(StepUntil(Theme::AwaitingSync));
    // Main stood a little past 5200 ms: combat's first sync point beyond that and 400 ms is 6000.
    EXPECT_EQ(theme->GetSyncPosition(), 6000u);
    FMOD::Event* combat = theme->GetCurrentTrack();
    // The new track waits paused at the very position where it will take over, so both tracks
    // stand at the same place in the music when it is released.
    EXPECT_TRUE(Record(combat).paused);
    EXPECT_DOUBLE_EQ(Record(combat).positionMs, 6000.0);
    ASSERT_TRUE(StepUntil(Theme::AwaitingAdvance));
    // The new track starts when the old one reaches the seam.
    EXPECT_GE(Record(main).positionMs, 5950.0);
    EXPECT_FALSE(Record(combat).paused);
    EXPECT_FALSE(Record(theme->GetCurrentStinger()).paused);
    EXPECT_EQ(theme->GetStartPosition(), 6000u);
    ASSERT_TRUE(StepUntil(Theme::Playing));
    EXPECT_EQ(theme->GetCurrentStinger(), nullptr);
    EXPECT_EQ(Record(main).state & FMOD::kStatePlaying, 0u) << "the old track faded out";
    // The new track fades in over combat's authored second.
    EXPECT_GT(theme->GetFadeProgress(), 0.0f);
    // 25 steps are 1.25 s, enough to outlast combat's fade-in of 1000 ms.
    for (int i = 0; i < 25; ++i)
        Step();
    EXPECT_FLOAT_EQ(theme->GetFadeProgress(), 1.0f);

    // Back to main: "to_main" over the seam; main's next sync point lies within 15 s.
    const double combatAt = Record(combat).positionMs;
    ASSERT_TRUE(theme->SetTrack(W("main"), false, false));
    Step();
    EXPECT_EQ(TrackOf(theme->GetCurrentStinger()), "music_forest/forest/stingers/to_main");
    ASSERT_TRUE(StepUntil(Theme::AwaitingSync));
    EXPECT_GT(theme->GetSyncPosition(), combatAt + 400.0);
    EXPECT_LT(theme->GetSyncPosition(), combatAt + 15000.0);
    // Only main's points divide by 4000. A start from 0 would pass this line as well, but the
    // bound above combatAt rules it out.
    EXPECT_EQ(theme->GetSyncPosition() % 4000, 0u);
    ASSERT_TRUE(StepUntil(Theme::Playing));

    // Main again does nothing.
    theme->SetTrack(W("main"), false, false);
    Step();
    EXPECT_EQ(theme->GetState(), Theme::Playing);
    // Had the repeated request counted as a switch, the previous track would now read "main".
    EXPECT_EQ(theme->GetPreviousTrackName(), u"combat");
}

TEST_F(MusicTheme, DeathMainAndCustomTracksTakeTheirOwnWays)
{
    PlayMain();
    // Death has a stinger; main after death has none.
    theme->SetTrack(W("death"), false, false);
    Step();
    EXPECT_EQ(TrackOf(theme->GetCurrentStinger()), "music_forest/forest/stingers/to_death");
    ASSERT_TRUE(StepUntil(Theme::Playing));
    theme->SetTrack(W("main"), false, false);
    Step();
    EXPECT_EQ(theme->GetCurrentStinger(), nullptr);
    ASSERT_TRUE(StepUntil(Theme::Playing));

    // A custom track with return-to-main switches back when it ends.
    ASSERT_TRUE(SwitchTo("fanfare", true));
    EXPECT_EQ(TrackOf(theme->GetCurrentTrack()), "music_forest/forest/fanfare");
    EXPECT_TRUE(theme->IsReturnToMainArmed());
    // StepUntil(Playing) is no help here, as the theme is already in Playing with the fanfare. The
    // loop watches for the track itself and allows 10 s for a one-shot of 1.5 s and the switch
    // after it.
    for (int i = 0; i < 200 && TrackOf(theme->GetCurrentTrack()) != "music_forest/forest/main"; ++i)
        Step();
    EXPECT_EQ(TrackOf(theme->GetCurrentTrack()), "music_forest/forest/main");
    EXPECT_FALSE(theme->IsReturnToMainArmed());
    YDString name;
    ASSERT_TRUE(theme->GetTrackName(name));
    EXPECT_EQ(name, u"main");
}

// A switch without quiet from 9500 ms would look past 9900 and pick main's point at 12000. With
// quiet passed to each update the sync points are not used, and main stands at 0.
TEST_F(MusicTheme, QuietSwitchAfterCombatStartsFromTheBeginning)
{
    PlayMain();
    ASSERT_TRUE(SwitchTo("combat"));
    PlayUntilMs(theme->GetCurrentTrack(), 9500);
    theme->SetTrack(W("main"), false, false);
    ASSERT_TRUE(StepUntil(Theme::AwaitingSync, 2000, true));
    EXPECT_EQ(theme->GetSyncPosition(), 0u);
    EXPECT_DOUBLE_EQ(Record(theme->GetCurrentTrack()).positionMs, 0.0);
}

TEST_F(MusicTheme, ADelayedThemeChangeKeepsTheOldThemeForItsUpdatesAndAReloadResumesTheTrack)
{
    PlayMain();
    ASSERT_TRUE(theme->SetTheme(W("music_cave/cave"), 5));
    EXPECT_EQ(theme->GetState(), Theme::CountingDown);
    // The delay counts updates, not seconds: with 5, four steps leave the old theme playing and
    // the fifth begins to end it.
    for (int i = 0; i < 4; ++i)
    {
        Step();
        EXPECT_EQ(theme->GetState(), Theme::CountingDown) << i;
        EXPECT_TRUE(Record(theme->GetCurrentTrack()).state & FMOD::kStatePlaying);
    }
    Step();
    EXPECT_EQ(theme->GetState(), Theme::EndingOldTheme);
    ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
    EXPECT_EQ(theme->GetCurrentTheme(), u"music_cave/cave");
    // The forest project went with its theme.
    EXPECT_EQ(ProjectRecord("music_forest").releases, 1);

    // A theme of another project set for later: the reload takes it now and resumes the track.
    ASSERT_TRUE(SwitchTo("combat"));
    // 1000 updates would be 50 s of countdown, and combat is playing in the cave theme when the
    // reload cuts in. The track is resumed by name, so it comes back as the forest theme's own
    // combat.
    ASSERT_TRUE(theme->SetTheme(W("music_forest/forest"), 1000));
    EXPECT_TRUE(theme->ReloadTheme());
    ASSERT_TRUE(StepUntil(Theme::Playing));
    EXPECT_EQ(theme->GetCurrentTheme(), u"music_forest/forest");
    EXPECT_EQ(TrackOf(theme->GetCurrentTrack()), "music_forest/forest/combat");

    // Stopping the theme stops every one of its events.
    ASSERT_TRUE(theme->StopTheme());
    for (int i = 0; i < 40; ++i)
        Step();
    for (const FmodStandIn::InstanceRecord& record : Control::Instances())
    {
        // rfind with position 0 is a test for the prefix, which covers the tracks and the stingers
        // of the forest project alike.
        if (record.path.rfind("music_forest/", 0) == 0)
        {
            EXPECT_EQ(record.state & FMOD::kStatePlaying, 0u) << record.path;
        }
    }
    EXPECT_FALSE(theme->IsPlaying(false));
    // Stopping silences the theme but does not unload it; a new SetTrack could follow without
    // another SetTheme.
    EXPECT_EQ(theme->GetState(), Theme::ThemeLoaded);
}

TEST_F(MusicTheme, IntensityVolumePitchAndDumps)
{
    PlayMain();
    FMOD::Event* main = theme->GetCurrentTrack();
    ASSERT_TRUE(theme->SetIntensity(3.0f));
    float value = 0.0f;
    FMOD::EventParameter* parameter = nullptr;
    ASSERT_EQ(main->getParameter("music_state", &parameter), FMOD::kOk);
    parameter->getValue(&value);
    EXPECT_FLOAT_EQ(value, 3.0f);
    // 60 steps are 3 s, past main's fade-in of 2 s, so the fade no longer scales the volumes read
    // below.
    for (int i = 0; i < 60; ++i)
        Step();
    theme->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(Record(main).volume, 0.5f);
    EXPECT_FLOAT_EQ(Record(main).pitch, 0.25f) << "the authored pitch plus the category's duck pitch of 0";
    float duck = 0.5f;
    float duckPitch = -0.125f;
    ASSERT_TRUE(renderer->SetCategoryLevels(W("music"), &duck, nullptr, &duckPitch));
    // SetVolume reaches the track at once, but the category's levels arrive with the next update.
    // The volumes multiply, 0.5 * 0.5 = 0.25, while the pitches add, 0.25 - 0.125 = 0.125.
    Step();
    EXPECT_FLOAT_EQ(Record(main).volume, 0.25f);
    EXPECT_FLOAT_EQ(Record(main).pitch, 0.125f);

    YDString text;
    ASSERT_TRUE(theme->Dump(text));
    // The dump prints whole milliseconds with the fraction cut off, so the expected position is
    // cut the same way. No step may come between the dump and this reading.
    const uint32_t position = static_cast<uint32_t>(Record(main).positionMs);
    EXPECT_EQ(text, W(("Music theme= 'music_forest/forest', track= 'main' (int = 8) main fdin=0.50  : music state= 3.0, "
                       "pPlaying = 1 active = 1  pos = " + std::to_string(position)).c_str()));
    theme->SetPaused(true);
    text.clear();
    theme->Dump(text);
    EXPECT_NE(text.Find(u" main fdin=0.50  (paused) "), -1);
    Control::SetEventStarving(main, true);
    text.clear();
    theme->Dump(text);
    EXPECT_NE(text.Find(u" : STARVING! : music state= 3.0"), -1);
}

TEST_F(MusicTheme, EveryWaitEndsAfterTwelveSeconds)
{
    // A track that never ends holds the change of theme.
    PlayMain();
    FMOD::Event* main = theme->GetCurrentTrack();
    // A fade-out of the largest int in milliseconds lasts for weeks, so only the bound on the wait
    // can end it.
    const int32_t endless = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(main->setPropertyByIndex(FMOD::kPropFadeOut, &endless, true), FMOD::kOk);
    ASSERT_TRUE(theme->SetTheme(W("music_cave/cave"), 0));
    // 200 steps are 10 s, still inside the bound; the 45 that follow bring it to 12.25 s, just
    // beyond.
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_EQ(theme->GetState(), Theme::EndingOldTheme);
    for (int i = 0; i < 45; ++i)
        Step();
    EXPECT_EQ(theme->GetState(), Theme::ThemeLoaded);

    // A stinger that never loads: the switch waits for it 12 s, then goes on without it.
    ASSERT_TRUE(SwitchTo("main"));
    theme->SetTrack(W("death"), false, false);
    // Only the theme is updated, so the stinger has been requested but the renderer has not yet
    // had the chance to load it. The hold must be set in this gap; the renderer's half of the step
    // follows after it.
    theme->Update(kStep, false);
    ASSERT_EQ(theme->GetState(), Theme::PreparingSwitch);
    ASSERT_TRUE(Control::SetEventHoldLoading(theme->GetCurrentStinger(), true));
    renderer->Update(kStep);
    int32_t steps = 0;
    for (; steps < 400 && theme->GetState() == Theme::PreparingSwitch; ++steps)
        Step();
    // 240 steps of 0.05 s are the 12 s; the limit of 400 only keeps a wait without end from
    // hanging the test.
    EXPECT_EQ(steps, 240);
    EXPECT_EQ(theme->GetCurrentStinger(), nullptr);
    EXPECT_TRUE(StepUntil(Theme::Playing));
}

TEST_F(MusicTheme, ALoopingStingerIsCutAfterTwelveSeconds)
{
    Fixtures::SoundProject project = ThemeProject("music_loop", "loop");
    // Turns the one-shot stinger into a loop, so it never ends by itself and AwaitingStinger can
    // be left only through the bound.
    for (Fixtures::SoundEvent& event : project.events)
        if (event.path == "loop/stingers/from_main")
            event.entries = {{1000, true, {}}};
    folder.Write("music_loop.fev", project.Text());
    ASSERT_TRUE(theme->SetTheme(W("music_loop/loop"), 0));
    ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
    theme->SetTrack(W("main"), false, false);
    ASSERT_TRUE(StepUntil(Theme::Playing));
    theme->SetTrack(W("combat"), false, false);
    ASSERT_TRUE(StepUntil(Theme::AwaitingStinger));
    // Kept now, because the theme gives null for its stinger once it is back in Playing and the
    // record is still needed at the end.
    FMOD::Event* stinger = theme->GetCurrentStinger();
    int32_t steps = 0;
    for (; steps < 400 && theme->GetState() == Theme::AwaitingStinger; ++steps)
        Step();
    EXPECT_EQ(theme->GetState(), Theme::Playing);
    EXPECT_EQ(steps, 240);
    EXPECT_EQ(Record(stinger).state & FMOD::kStatePlaying, 0u);
}

TEST_F(MusicTheme, ANegativeFadeInCountsAsNoneAndABadStepAsZero)
{
    Fixtures::SoundProject project = ThemeProject("music_odd", "odd");
    for (Fixtures::SoundEvent& event : project.events)
        if (event.path == "odd/main")
            event.Property(FMOD::kPropFadeIn, -500);
    folder.Write("music_odd.fev", project.Text());
    ASSERT_TRUE(theme->SetTheme(W("music_odd/odd"), 0));
    ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
    theme->SetTrack(W("main"), false, false);
    ASSERT_TRUE(StepUntil(Theme::Playing));
    Step();
    // With no fade-in the track is at full level after one step. Main's usual 2000 ms would have
    // needed 40.
    EXPECT_FLOAT_EQ(theme->GetFadeProgress(), 1.0f);
    EXPECT_GE(Record(theme->GetCurrentTrack()).volume, 0.0f);
    // Only the theme gets the bad steps, as its own handling of them is under test; neither may
    // move it out of Playing.
    theme->Update(-1.0f, false);
    theme->Update(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(theme->GetState(), Theme::Playing);
}

TEST_F(MusicTheme, AProjectTheRegistryHoldsIsUsedAndLeftLoaded)
{
    // The bank is a local, so it is gone before TearDown resets the renderer and counts
    // allocations.
    std::unique_ptr<YdrinPrivate::CContentBank> bank(renderer->CreateBank());
    bank->SetName(W("music_forest"));
    ASSERT_TRUE(bank->LoadProject());
    const size_t before = log.Lines("Audio").size();
    PlayMain();
    // Loading the theme and playing main over the held project adds exactly one line to the Audio
    // log.
    EXPECT_EQ(log.Lines("Audio").size(), before + 1);
    ASSERT_TRUE(theme->SetTheme(W("music_cave/cave"), 0));
    ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
    EXPECT_EQ(ProjectRecord("music_forest").loads, 1);
    // When the theme loaded the project itself, leaving it released it once, as the delayed change
    // above shows. Here the bank holds the project, so changing theme must not release it.
    EXPECT_EQ(ProjectRecord("music_forest").releases, 0);
    FMOD::EventProject* still = nullptr;
    EXPECT_EQ(renderer->GetEventSystem()->getProject("music_forest", &still), FMOD::kOk);
}

TEST_F(MusicTheme, DestroyedInAnyStateAndAfterItsRenderer)
{
    for (int32_t state : {Theme::NoTheme, Theme::EndingOldTheme, Theme::ThemeLoaded, Theme::PreparingSwitch,
                          Theme::AwaitingSync, Theme::Playing, Theme::CountingDown})
    {
        SCOPED_TRACE(state);
        theme.reset(static_cast<Theme*>(renderer->CreateMusicTheme()));
        if (state != Theme::NoTheme)
        {
            theme->SetTheme(W("music_forest/forest"), 0);
            // SetTheme alone leads to EndingOldTheme, so that case takes no step; a step would
            // carry it on to ThemeLoaded.
            if (state != Theme::EndingOldTheme)
            {
                ASSERT_TRUE(StepUntil(Theme::ThemeLoaded));
            }
            // This depends on the numeric order of the states: those that need a track must lie
            // from PreparingSwitch to Playing, and CountingDown outside that range.
            if (state >= Theme::PreparingSwitch && state <= Theme::Playing)
            {
                theme->SetTrack(W("main"), false, false);
                ASSERT_TRUE(StepUntil(state));
            }
            if (state == Theme::CountingDown)
                theme->SetTheme(W("music_cave/cave"), 10);
        }
        ASSERT_EQ(theme->GetState(), state);
        theme.reset();
    }
    theme.reset(static_cast<Theme*>(renderer->CreateMusicTheme()));
    PlayMain();
    // The usual order reversed: the theme outlives its renderer while main plays. Update then
    // reports false, StopTheme still succeeds, and TearDown finds both pointers empty but still
    // checks for leaks.
    renderer.reset();
    EXPECT_FALSE(theme->Update(kStep, false));
    EXPECT_TRUE(theme->StopTheme());
    theme.reset();
}
}
