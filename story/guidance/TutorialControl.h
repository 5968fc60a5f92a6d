#pragma once
// TutorialControl: the two kinds of player guidance of the running module.
// - Tutorial popups: a flag of a tutorial plot queues a Tutorial (title, text, the plot's name as
//   reference) that the popup layer shows; the player dismisses it with ConsumeTutorialMessage. A
//   plot may ask for the game to pause while its tutorial is up.
// - Training modes (1 to 32): scripted lessons. A script starts one, announces the player action
//   it waits for (a training event, optionally with a filter), and hears through the script
//   "genev_tutorial" on the player's creature when the player did it. A lesson started in the
//   explore or combat mode pauses the game; while it runs the game is unpaused only as the awaited
//   action, saving is off and the input context "TrainingTutorialMode" is active. A finished mode
//   is remembered in the option "CompletedTraining" and never starts again.
//
// The module owns one (through the guidance factory); it is the module's training state
// (Client::ITrainingState). The interface reads it under the token "Tutorials".
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameLayerServices.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <memory>

class ConsumeTutorialMessage;
class PlotManager;

class Tutorial final : public SmartData::SmartObject
{
public:
    Tutorial();

    SmartData::TlkStringAttribute title;
    SmartData::TlkStringAttribute text;
    // The plot's resource name; tutorials of one plot share it.
    SmartData::StringAttribute codexResRef;
};

class TutorialControl final : public SmartData::SmartObject, public Client::ITrainingState
{
    QM_DECLARE_RECEIVER_TYPE(TutorialControl)

public:
    // What the tutorials reach outside themselves. The defaults answer from the running game;
    // tests hand in their own.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The player party's plot manager, null without one.
        virtual PlotManager* GetPlotManager();
        virtual bool ShowTutorials();
        // The option "CompletedTraining"; the save writes the options file.
        virtual int32_t GetCompletedTraining();
        virtual void SaveCompletedTraining(int32_t mask);
        // The current game mode, -1 without a game-mode controller.
        virtual int32_t GetGameMode();
        virtual void SetPaused(bool paused);
        // Shows the popup layer (screen 30) when the interface has it and it is not up.
        virtual void ShowPopupLayer();
        virtual void ClearHighlights();
        // Calls a function of the popup layer's movie with no argument.
        virtual void CallPopupLayer(const YDBase::YDString& function);
        // Adds or removes the input context "TrainingTutorialMode".
        virtual void SetTrainingInputContext(bool active);
        // Runs "genev_tutorial" at once on the player's creature with the event type and the
        // training mode as integer 0; nothing without a player creature.
        virtual void RunTutorialEvent(int32_t eventType, int32_t mode);
        // The current menu mode or party picker no longer remembers that it found the game paused.
        virtual void ForgetPausedOnEntry();
        // A lesson began or ended: saving and the heads-up screens follow.
        virtual void OnTrainingChanged();
    };

    static constexpr int32_t MaxTrainingMode = 32;
    static constexpr int32_t TrainingStartedEvent = 1059;
    static constexpr int32_t PopupLayerScreen = 30;

    // Null: the running game's answers. The environment outlives the model.
    explicit TutorialControl(Environment* environment = nullptr);
    ~TutorialControl() override;
    TutorialControl(const TutorialControl&) = delete;
    TutorialControl& operator=(const TutorialControl&) = delete;

    // The game modes switch the popups on and off (explore and combat on, leaving them off).
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const { return m_enabled.Value(); }

    // --- popups ---
    // Queues the plot flag's tutorial: before the first queued one of another plot, after those
    // of its own plot. Nothing without the player's plot manager.
    void AddTutorial(const YDBase::YDString& plot, int32_t flag);
    // Dismisses the first tutorial, or all; the tutorial pause ends with the last one.
    void OnConsumeTutorial(bool all);
    bool HandleMessage(const ConsumeTutorialMessage& message);
    const YDBase::YDDynArray<Tutorial*>& GetTutorials() const { return m_tutorials.Value(); }
    bool IsTutorialPaused() const { return m_tutorialPause; }

    // --- training ---
    // 0 ends the running mode. A mode that is finished already, out of 1..32, or asked for while
    // tutorials are off ends the running one as well.
    void SetTrainingMode(int32_t mode);
    void BeginTrainingStep(int32_t step, int32_t awaitedEvent, int32_t filter);
    bool IsTrainingActive() const { return m_trainingMode != 0; }
    int32_t GetTrainingMode() const { return m_trainingMode; }
    int32_t GetStepNumber() const { return m_step.Value(); }
    int32_t GetAwaitedFilter() const { return m_awaitedFilter; }
    // The lesson's popup shows again (an unpause was refused).
    void RefreshTrainingTutorial();

    // --- Client::ITrainingState ---
    bool IsTrainingMode() const override { return IsTrainingActive(); }
    int32_t GetTrainingStep() const override { return m_awaitedEvent; }
    void SignalTrainingStep(int32_t eventType, int32_t filter = 0) override;
    // The explore family's flag is the popups' switch: on while it runs.
    void SetExploreFlag(bool exploring) override { SetEnabled(exploring); }
    void ClearTutorialPause() override { m_tutorialPause = false; }
    // The class set-up the module runs once it has loaded: the message handlers.
    void InitTutorialReceiverClass() override { InitClass(); }

private:
    Environment* m_environment;
    std::unique_ptr<Environment> m_ownEnvironment;
    SmartData::ObjectArrayAttribute<Tutorial> m_tutorials;
    SmartData::BoolAttribute m_enabled{false};
    SmartData::IntAttribute m_step{0};
    bool m_tutorialPause = false;
    int32_t m_trainingMode = 0;
    int32_t m_awaitedEvent = 0;
    int32_t m_awaitedFilter = 0;
};

// The module's factory slot: army control and tutorial control of the running game.
void RegisterGuidanceFactory();
