// Tutorial popups queued from tutorial plots (their order across plots, the pause of a pausing
// plot, dismissing one or all) and the training modes (refused and finished modes, what starting
// and ending one does, steps with filters).

#include "story/guidance/TutorialControl.h"

#include "client/IGameModeController.h"
#include "tests/story/StoryTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TutorialControlTestLocal
{
using namespace StoryTest;
using YDBase::YDString;

struct RecordingTutorialWorld final : TutorialControl::Environment
{
    PlotManager* plots = nullptr;
    bool showTutorials = true;
    int32_t completed = 0;
    int32_t gameMode = GameModeNumber::Explore;
    std::vector<std::string> calls;

    PlotManager* GetPlotManager() override { return plots; }
    bool ShowTutorials() override { return showTutorials; }
    int32_t GetCompletedTraining() override { return completed; }
    void SaveCompletedTraining(int32_t mask) override
    {
        completed = mask;
        calls.push_back("options " + std::to_string(mask));
    }
    int32_t GetGameMode() override { return gameMode; }
    void SetPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void ShowPopupLayer() override { calls.push_back("popup"); }
    void ClearHighlights() override { calls.push_back("highlights"); }
    void CallPopupLayer(const YDString& function) override { calls.push_back("call " + Narrow(function)); }
    void SetTrainingInputContext(bool active) override { calls.push_back(active ? "context on" : "context off"); }
    void RunTutorialEvent(int32_t type, int32_t mode) override
    {
        calls.push_back("event " + std::to_string(type) + " mode " + std::to_string(mode));
    }
    void ForgetPausedOnEntry() override { calls.push_back("forget"); }
    void OnTrainingChanged() override { calls.push_back("changed"); }
};

struct Tutorials : testing::Test
{
    Tutorials()
    {
        Fixtures::PlotEntry a = Plot("tut_a", "G-A", TutorialType, "Plot A", {Flag(0, "A one"), Flag(1, "A two")});
        a.pausesGame = true;
        AddPlots(plots, {a, Plot("tut_b", "G-B", TutorialType, "Plot B", {Flag(0, "B one")})});
        world.plots = &plots;
    }

    std::vector<std::string> Queue() const
    {
        std::vector<std::string> texts;
        for (const Tutorial* tutorial : tutorials.GetTutorials())
            texts.push_back(Narrow(tutorial->codexResRef.Value()) + ":" + Narrow(tutorial->text.Value().GetText()));
        return texts;
    }

    Registry registry;
    RecordingPlotWorld plotWorld;
    PlotManager plots{&plotWorld};
    RecordingTutorialWorld world;
    TutorialControl tutorials{&world};
};

TEST_F(Tutorials, ANewPlotGoesFirstAndOnePlotKeepsItsOrder)
{
    tutorials.AddTutorial(W(u"G-A"), 0);
    tutorials.AddTutorial(W(u"G-A"), 1);
    tutorials.AddTutorial(W(u"G-B"), 0);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"tut_b:B one", "tut_a:A one", "tut_a:A two"}));
    EXPECT_EQ(Narrow(tutorials.GetTutorials()[0]->title.Value().GetText()), "Plot B");
    // The pausing plot paused the game (explore mode) once for each of its tutorials.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"popup", "pause", "popup", "pause", "popup"}));
    EXPECT_TRUE(tutorials.IsTutorialPaused());

    // Without the player's plot manager nothing is queued.
    world.plots = nullptr;
    tutorials.AddTutorial(W(u"G-B"), 0);
    EXPECT_EQ(tutorials.GetTutorials().Size(), 3);
}

TEST_F(Tutorials, DismissingOneOrAllEndsTheTutorialPause)
{
    tutorials.AddTutorial(W(u"G-A"), 0);
    tutorials.AddTutorial(W(u"G-B"), 0);
    tutorials.AddTutorial(W(u"G-A"), 1);
    world.calls.clear();
    CountingObserver list;
    list.Watch(SmartData::TokenManager::GetInstance().Resolve(W(u"Tutorials.TutorialList"))->GetObservable());

    // A's second tutorial went before the first queued one of another plot: B's.
    EXPECT_EQ(Queue(), (std::vector<std::string>{"tut_a:A two", "tut_b:B one", "tut_a:A one"}));
    tutorials.OnConsumeTutorial(false);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"tut_b:B one", "tut_a:A one"}));
    EXPECT_TRUE(world.calls.empty());
    tutorials.OnConsumeTutorial(true);
    EXPECT_TRUE(tutorials.GetTutorials().IsEmpty());
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"resume"}));
    EXPECT_FALSE(tutorials.IsTutorialPaused());

    // An empty queue is left alone.
    tutorials.OnConsumeTutorial(true);
    EXPECT_EQ(list.count, 3);

    // Outside the explore and combat modes a pausing plot does not pause.
    world.gameMode = GameModeNumber::GUI;
    world.calls.clear();
    tutorials.AddTutorial(W(u"G-A"), 0);
    tutorials.OnConsumeTutorial(false);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"popup"}));
}

TEST_F(Tutorials, TheModesSwitchThePopupsOnlyOnChangeAndAnUnpauseTakesOverTheTutorialPause)
{
    Client::ITrainingState& training = tutorials;
    CountingObserver enabled;
    enabled.Watch(SmartData::TokenManager::GetInstance().Resolve(W(u"Tutorials.Enabled"))->GetObservable());

    // The explore family's flag is the popups' switch; the interface mode turns it off.
    training.SetExploreFlag(true);
    training.SetExploreFlag(true);
    EXPECT_TRUE(tutorials.IsEnabled());
    training.SetEnabled(false);
    training.SetEnabled(false);
    training.SetExploreFlag(false);
    EXPECT_FALSE(tutorials.IsEnabled());
    EXPECT_EQ(enabled.count, 2) << "an unchanged value notifies nobody";

    // Once the player has unpaused, dismissing the last popup does not resume the game again.
    tutorials.AddTutorial(W(u"G-A"), 0);
    ASSERT_TRUE(tutorials.IsTutorialPaused());
    training.ClearTutorialPause();
    world.calls.clear();
    tutorials.OnConsumeTutorial(true);
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(Tutorials, RefusedModesEndTheRunningOne)
{
    world.completed = 1 << 2; // mode 3 was finished in an earlier game
    struct Case
    {
        int32_t mode;
        bool showTutorials;
        int32_t result;
    } cases[] = {{4, true, 4}, {3, true, 0}, {33, true, 0}, {-1, true, 0}, {-2147483647 - 1, true, 0},
                 {32, true, 32}, {5, false, 0}, {0, true, 0}};
    for (const Case& c : cases)
    {
        TutorialControl fresh(&world);
        fresh.SetTrainingMode(7);
        world.showTutorials = c.showTutorials;
        fresh.SetTrainingMode(c.mode);
        world.showTutorials = true;
        EXPECT_EQ(fresh.GetTrainingMode(), c.result) << c.mode;
        world.completed = 1 << 2;
    }
}

TEST_F(Tutorials, SwitchingModesRecordsTheFinishedOne)
{
    tutorials.SetTrainingMode(3);
    EXPECT_TRUE(tutorials.IsTrainingMode());
    EXPECT_EQ(world.calls, (std::vector<std::string>{"pause", "context on", "event 1059 mode 3", "changed"}));
    tutorials.BeginTrainingStep(4, 1073, 0);
    EXPECT_EQ(tutorials.GetStepNumber(), 4);
    EXPECT_EQ(tutorials.GetTrainingStep(), 1073);

    // The running mode again changes nothing, not even the step.
    world.calls.clear();
    tutorials.SetTrainingMode(3);
    EXPECT_EQ(tutorials.GetStepNumber(), 4);
    EXPECT_TRUE(world.calls.empty());

    tutorials.SetTrainingMode(5);
    EXPECT_EQ(tutorials.GetStepNumber(), 0);
    EXPECT_EQ(tutorials.GetTrainingStep(), 0);
    EXPECT_EQ(world.calls,
              (std::vector<std::string>{"options 4", "pause", "context on", "event 1059 mode 5", "changed"}));

    // A finished mode never starts again; a negative one ends the lesson like mode 0.
    world.calls.clear();
    tutorials.SetTrainingMode(-1);
    EXPECT_FALSE(tutorials.IsTrainingMode());
    EXPECT_EQ(world.completed, 4 | 16);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"options 20", "highlights", "context off", "resume", "changed"}));
    world.calls.clear();
    tutorials.SetTrainingMode(5);
    EXPECT_TRUE(world.calls.empty());

    // Ended in a menu mode, the mode forgets that it found the game paused.
    world.gameMode = GameModeNumber::CharGen;
    tutorials.SetTrainingMode(1);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"event 1059 mode 1", "changed"}));
    world.calls.clear();
    tutorials.SetTrainingMode(0);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"options 21", "highlights", "context off", "forget", "changed"}));
}

TEST_F(Tutorials, StepsReportOnlyTheAwaitedActionAndFilter)
{
    tutorials.SignalTrainingStep(1064, 0);
    tutorials.SetTrainingMode(2);
    tutorials.BeginTrainingStep(1, 1064, 77);
    world.calls.clear();
    const std::pair<int32_t, int32_t> reports[] = {{1064, 0}, {1064, 77}, {1064, 78}, {1065, 0}, {1065, 77}};
    for (const auto& [type, filter] : reports)
        tutorials.SignalTrainingStep(type, filter);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"event 1064 mode 2", "event 1064 mode 2"}));

    world.calls.clear();
    tutorials.RefreshTrainingTutorial();
    EXPECT_EQ(world.calls, (std::vector<std::string>{"call PopupLayer.RefreshTrainingTutorial"}));
}
}
