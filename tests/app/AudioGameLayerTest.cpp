// The game layer over the working audio director: pausing, a conversation, a cutscene and their
// ends give the ducking events in order, through the director's frame that the game layer runs
// with its game mode, and the areas' music controller lives as long as the director.
#include "tests/client/GameLayerFixture.h"

#include "FMOD/AudioDirector.h"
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

int32_t& AudioGameLayerMode()
{
    static int32_t mode = 0;
    return mode;
}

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
        AudioGameLayerMode() = 0;
        Control::ResetAll();
        folder.Write(Fixtures::CategoriesProjectFile, Fixtures::CampaignCategoriesProject().Text());
        here = std::make_unique<KitFolderTest::WorkingFolder>(folder.Path());
        GameLayer::SetUp();
        ASSERT_TRUE(director.Initialize(false, nullptr));
        useDirector = std::make_unique<QmTest::ScopedAppService<Ydrin::IAudioDirector>>(&Ydrin::AppServices::audio,
                                                                                         &director);
    }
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
        for (const FmodStandIn::InstanceRecord& record : Control::Instances())
            if (record.path.rfind(prefix, 0) == 0 && (record.state & FMOD::kStatePlaying) &&
                record.path != prefix + "OnExploreMusic")
                playing.push_back(record.path.substr(prefix.size()));
        std::sort(playing.begin(), playing.end());
        return playing;
    }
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
    director.Shutdown();
    EXPECT_EQ(Areas::IMusicController::Get(), nullptr);
    ASSERT_TRUE(director.Initialize(false, nullptr));
    EXPECT_EQ(Areas::IMusicController::Get(), director.GetMusicController());
}
}
