// The game layer over the working audio director: pausing, a conversation, a cutscene and their
// ends give the ducking events in order, through the director's frame that the game layer runs
// with its game mode, and the areas' music controller lives as long as the director. The player's
// volume options reach the director's categories through CClientOptions.
#include "tests/client/GameLayerFixture.h"
#include "tests/client/OptionsTestSupport.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/MusicController.h"
#include "tests/FMOD/KitFolder.h"

#include "platform/fmod/StandIn.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SoundFixtureSet.h"
#include "world/areas/AreaMusic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace AudioGameLayerTestLocal
{
using namespace GameLayerTest;
namespace Control = FmodStandIn::Control;

// The mode lives in a function static because the controller is built inside a factory, where a
// test has no handle on it. Tests write through the returned reference and the controller reads
// the same integer.
int32_t& AudioGameLayerMode()
{
    static int32_t mode = 0;
    return mode;
}

// Reads the shared mode afresh at each call, so a write takes effect at the next query without
// replacing the controller.
struct AudioGameLayerModes final : QmTest::IdleGameModeController
{
    int32_t GetCurrentGameMode() const override { return AudioGameLayerMode(); }
};

class AudioGameLayer : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<AudioGameLayerModes>(); };
        return factories;
    }
    void SetUp() override
    {
        // The static mode outlives a test: the ducking test ends in mode 2, which the next test
        // must not inherit.
        AudioGameLayerMode() = 0;
        Control::ResetAll();
        folder.Write(Fixtures::CategoriesProjectFile, Fixtures::CampaignCategoriesProject().Text());
        here = std::make_unique<KitFolderTest::WorkingFolder>(folder.Path());
        GameLayer::SetUp();
        ASSERT_TRUE(director.Initialize(false, nullptr));
        // The director is published as the audio service only once it has initialised. If that
        // assertion fails, this pointer stays null and the reset in TearDown does nothing.
        useDirector = std::make_unique<QmTest::ScopedAppService<Ydrin::IAudioDirector>>(&Ydrin::AppServices::audio,
                                                                                         &director);
    }
    // Undoes SetUp backwards: the service is withdrawn while the director still exists, and the
    // game layer goes down before the director. Live allocations are counted after the shutdown
    // but before ResetAll, so the count reflects what the director gave back.
    void TearDown() override
    {
        useDirector.reset();
        GameLayer::TearDown();
        director.Shutdown();
        here.reset();
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
    }
    // The ducking events playing now, by their names in alphabetical order.
    std::vector<std::string> Ducking()
    {
        std::vector<std::string> playing;
        const std::string prefix = "audio_categories/ducking/";
        // The state is a set of bits, hence the mask instead of a comparison. An event with two
        // playing instances is listed twice, so the exact comparisons in the tests also notice a
        // double start. "audio_categories/ducking/OnDeath" comes out as "OnDeath".
        for (const FmodStandIn::InstanceRecord& record : Control::Instances())
            if (record.path.rfind(prefix, 0) == 0 && (record.state & FMOD::kStatePlaying) &&
                record.path != prefix + "OnExploreMusic")
                playing.push_back(record.path.substr(prefix.size()));
        std::sort(playing.begin(), playing.end());
        return playing;
    }
    // Sets the mode, then runs ten frames of 0.05, 0.5 in all, so that events can start and stop
    // before the test looks. Passing the current mode again just runs those frames, as after each
    // unpausing.
    void InMode(int32_t mode)
    {
        AudioGameLayerMode() = mode;
        for (int32_t i = 0; i < 10; ++i)
            Frame(0.05f);
    }

    QmTest::ScratchFolder folder;
    std::unique_ptr<KitFolderTest::WorkingFolder> here;
    AudioDirector director;
    std::unique_ptr<QmTest::ScopedAppService<Ydrin::IAudioDirector>> useDirector;
};

TEST_F(AudioGameLayer, PauseConversationAndCutsceneGiveTheDuckingEventsInOrder)
{
    using Names = std::vector<std::string>;
    InMode(0);
    EXPECT_EQ(Ducking(), Names{});
    app->SetPaused(true, true);
    Frame(0.05f);
    EXPECT_EQ(Ducking(), Names{"OnGamePause"});
    app->SetPaused(false, true);
    InMode(0);
    EXPECT_EQ(Ducking(), Names{});
    InMode(4);
    EXPECT_EQ(Ducking(), Names{"OnCutscene"});
    // The conversation's cutscene keeps the one ducking event.
    InMode(5);
    EXPECT_EQ(Ducking(), Names{"OnCutscene"});
    app->SetPaused(true, true);
    Frame(0.05f);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(Ducking(), (Names{"OnCutscene", "OnGamePause"}));
    app->SetPaused(false, true);
    InMode(5);
    InMode(0);
    EXPECT_EQ(Ducking(), Names{});
    InMode(2);
    EXPECT_EQ(Ducking(), Names{"OnDeath"});
}

TEST_F(AudioGameLayer, TheAreasMusicControllerLivesAsLongAsTheDirector)
{
    EXPECT_NE(Areas::IMusicController::Get(), nullptr);
    // The service pointer still names the director here, so no frame is run until it is
    // initialised again.
    director.Shutdown();
    EXPECT_EQ(Areas::IMusicController::Get(), nullptr);
    ASSERT_TRUE(director.Initialize(false, nullptr));
    EXPECT_EQ(Areas::IMusicController::Get(), director.GetMusicController());
}

TEST(AudioOptions, TheVolumeOptionsReachTheCategoriesThroughTheClientOptions)
{
    Control::ResetAll();
    QmTest::ScratchFolder folder;
    folder.Write(Fixtures::CategoriesProjectFile, Fixtures::CampaignCategoriesProject().Text());
    KitFolderTest::WorkingFolder here(folder.Path());
    OptionsTest::World world;
    AudioDirector director;
    ASSERT_TRUE(director.Initialize(false, nullptr));
    QmTest::ScopedAppService<Ydrin::IAudioDirector> useDirector(&Ydrin::AppServices::audio, &director);
    CreateClientOptions();
    CClientOptions& options = *GetLiveClientOptions();
    auto& renderer = static_cast<YdrinPrivate::CContentRenderer_FMOD&>(*director.GetRenderer());
    auto user = [&](const char16_t* category) { return renderer.FindCategory(YDBase::YDString(category))->userVolume; };
    auto set = [&](const char16_t* name, const char16_t* text) {
        EXPECT_TRUE(options.SetText(YDBase::YDString(name), YDBase::YDString(text)));
    };
    struct Case
    {
        const char16_t* text;
        // Each step below 10 costs 3 dB: gain = 10^(-3 * (10 - value) / 20). So 9 gives -3 dB or
        // 0.708, 5 gives -15 dB or 0.178, and 1 gives -27 dB or 0.0447. Zero is true silence, not
        // -30 dB.
        float gain;
    };
    // From the file the values may be anything: above 10, below 0, no number at all.
    const Case cases[] = {{u"10", 1.0f}, {u"9", 0.70794576f}, {u"1", 0.044668358f}, {u"0", 0.0f},
                          {u"11", 1.0f}, {u"-1", 0.0f},        {u"nan", 0.0f},       {u"5", 0.17782794f}};
    for (const Case& c : cases)
    {
        set(u"DialogVolume", c.text);
        options.ApplyAudioSettings();
        EXPECT_NEAR(user(u"VOnarration"), c.gain, 1e-5f);
        EXPECT_EQ(user(u"footsteps"), 1.0f) << "dialogue leaves the effects alone";
    }
    set(u"DialogDisabled", u"1");
    set(u"SoundFXVolume", u"9");
    set(u"MusicVolume", u"0");
    options.ApplyAudioSettings();
    // DialogVolume is still "5" from the last case, a gain above zero, so this silence comes from
    // DialogDisabled.
    EXPECT_EQ(user(u"VOconversation"), 0.0f);
    EXPECT_NEAR(user(u"footsteps"), 0.70794576f, 1e-5f);
    // The music option is read from the music controller's own gain, not from a category's user
    // volume.
    EXPECT_EQ(director.GetMusicController()->GetOptionGain(), 0.0f);
    // The options go while the director is still running and published.
    DeleteClientOptions();
    director.Shutdown();
    Control::ResetAll();
}
}
