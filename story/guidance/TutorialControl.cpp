/*
 * Queues tutorial popups and runs one training lesson at a time, either of which may pause the
 * game. AddTutorial puts an entry into the list that the popup layer shows, and OnConsumeTutorial
 * takes entries off its front. For a lesson, SetTrainingMode sends the start event to the player's
 * script, BeginTrainingStep records the event to wait for, and SignalTrainingStep runs the script
 * again when that event arrives. Popups remember their own pause in a flag, while a lesson's pause
 * follows from the training mode.
 */
#include "story/guidance/TutorialControl.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/SaveLoadProxy.h"
#include "client/module/CCModule.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "script/data/CScriptEvent.h"
#include "story/guidance/ArmyControl.h"
#include "story/plot/PlotManager.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"

namespace
{
using YDBase::YDString;

constexpr const char16_t* TutorialsToken = u"Tutorials";
constexpr const char16_t* TrainingContext = u"TrainingTutorialMode";
constexpr const char16_t* TutorialScript = u"genev_tutorial";

CClientExoApp* TutorialGame()
{
    return CClientExoApp::GetInstance();
}

bool IsTutorialPlayMode(int32_t mode)
{
    return mode == GameModeNumber::Explore || mode == GameModeNumber::Combat;
}
}

// --- the running game's answers ----------------------------------------------------------------

PlotManager* TutorialControl::Environment::GetPlotManager()
{
    CClientExoApp* app = TutorialGame();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? dynamic_cast<PlotManager*>(party->GetPlotManager()) : nullptr;
}

bool TutorialControl::Environment::ShowTutorials()
{
    return Ydrin::GetOptions().GetBool(u"ShowTutorials");
}

int32_t TutorialControl::Environment::GetCompletedTraining()
{
    return Ydrin::GetOptions().GetInt(u"CompletedTraining");
}

void TutorialControl::Environment::SaveCompletedTraining(int32_t mask)
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    options.SetInt(u"CompletedTraining", mask);
    // Written out at once, so a finished lesson stays finished even if nothing else saves the
    // options afterwards.
    options.Save();
}

int32_t TutorialControl::Environment::GetGameMode()
{
    CClientExoApp* app = TutorialGame();
    return app ? app->GetGameMode() : GameModeNumber::None;
}

void TutorialControl::Environment::SetPaused(bool paused)
{
    if (CClientExoApp* app = TutorialGame())
        app->SetPaused(paused, false);
}

void TutorialControl::Environment::ShowPopupLayer()
{
    IGUISystem* gui = TutorialGame() ? TutorialGame()->GetGUISystem() : nullptr;
    if (gui && gui->HasScreen(PopupLayerScreen) && !gui->IsScreenShown(PopupLayerScreen))
        gui->ShowScreen(PopupLayerScreen);
}

void TutorialControl::Environment::ClearHighlights()
{
    if (IGUISystem* gui = TutorialGame() ? TutorialGame()->GetGUISystem() : nullptr)
        gui->ClearHighlights();
}

void TutorialControl::Environment::CallPopupLayer(const YDString& function)
{
    if (IGUISystem* gui = TutorialGame() ? TutorialGame()->GetGUISystem() : nullptr)
        gui->InvokeScreenMethod(PopupLayerScreen, function);
}

void TutorialControl::Environment::SetTrainingInputContext(bool active)
{
    // Removal is also requested when nothing was added, as by the destructor or after a lesson
    // that began in a menu, so it has to cope with an absent context.
    if (active)
        Ydrin::GetInput().AddInputContext(YDString(TrainingContext));
    else
        Ydrin::GetInput().RemovePendingInputContext(YDString(TrainingContext));
}

void TutorialControl::Environment::RunTutorialEvent(int32_t eventType, int32_t mode)
{
    CCCreature* player = TutorialGame() ? TutorialGame()->GetPlayerCreature() : nullptr;
    if (!player)
        return;
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    event->SetCreator(player->GetId());
    event->SetInt(0, mode);
    player->RunEventScript(event.release(), YDString(TutorialScript));
}

void TutorialControl::Environment::ForgetPausedOnEntry()
{
    if (IGameModeController* modes = TutorialGame() ? TutorialGame()->GetGameModeController() : nullptr)
        modes->ForgetPausedOnEntry();
}

void TutorialControl::Environment::OnTrainingChanged()
{
    CClientExoApp* app = TutorialGame();
    if (!app)
        return;
    if (SaveLoadProxy* saves = app->GetSaveLoadProxy())
        saves->UpdateSavingEnabled();
    if (IGUISystem* gui = app->GetGUISystem())
        gui->RefreshHeadsUpScreens(app->GetGameMode());
}

// --- the model ---------------------------------------------------------------------------------

Tutorial::Tutorial()
{
    DeclareAttribute(u"Title", title);
    DeclareAttribute(u"Text", text);
    DeclareAttribute(u"CodexResRef", codexResRef);
}

QM_DEFINE_RECEIVER_TYPE(TutorialControl, SmartData::SmartObject)

void TutorialControl::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<TutorialControl, ConsumeTutorialMessage>(&TutorialControl::HandleMessage);
}

TutorialControl::TutorialControl(Environment* environment) : m_environment(environment)
{
    if (!m_environment)
    {
        // Created only when the caller passes none. From here on m_environment is never null,
        // which is why the other methods use it unchecked.
        m_ownEnvironment = std::make_unique<Environment>();
        m_environment = m_ownEnvironment.get();
    }
    DeclareAttribute(u"TutorialList", m_tutorials);
    DeclareAttribute(u"Enabled", m_enabled);
    DeclareAttribute(u"TrainingStep", m_step);
    SmartData::TokenManager::GetInstance().RegisterRoot(TutorialsToken, this);
}

TutorialControl::~TutorialControl()
{
    // Until Clear runs, the list holds pointers to freed tutorials, so the change must not be
    // announced before that.
    for (Tutorial* tutorial : m_tutorials.Value())
        delete tutorial;
    m_tutorials.MutableValue().Clear();
    m_tutorials.NotifyChanged();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    if (const int64_t id = tokens.FindRootId(this); id >= 0)
        tokens.RemoveRoot(static_cast<uint32_t>(id));
    m_environment->SetTrainingInputContext(false);
}

void TutorialControl::SetEnabled(bool enabled)
{
    if (m_enabled.Value() != enabled)
        m_enabled.SetValue(enabled);
}

void TutorialControl::AddTutorial(const YDString& plot, int32_t flag)
{
    const PlotManager* plots = m_environment->GetPlotManager();
    if (!plots)
        return;
    // The list takes over this raw pointer; OnConsumeTutorial or the destructor deletes it.
    auto* tutorial = new Tutorial();
    tutorial->title.SetValue(plots->GetPlotName(plot));
    tutorial->text.SetValue(plots->GetPlotFlagText(plot, flag));
    tutorial->codexResRef.SetValue(plots->GetPlotResRef(plot));
    const bool pauses = plots->GetPlotPausesGame(plot);

    // A new plot's lesson goes before the queued lessons of other plots; one plot's lessons keep
    // their order.
    YDBase::YDDynArray<Tutorial*>& list = m_tutorials.MutableValue();
    // With A, A, B queued, another A goes to index 2, while the first lesson of C goes to index 0
    // and is next in line. If no entry differs, or the list is empty, the lesson is appended.
    int32_t at = list.Size();
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i]->codexResRef.Value() != tutorial->codexResRef.Value())
        {
            at = i;
            break;
        }
    }
    list.Insert(at, tutorial);
    m_tutorials.NotifyChanged();
    m_environment->ShowPopupLayer();

    // The flag records that a popup paused the game, so that dismissing the last popup does not
    // lift a pause that had another cause.
    if (pauses && IsTutorialPlayMode(m_environment->GetGameMode()))
    {
        m_tutorialPause = true;
        m_environment->SetPaused(true);
    }
}

void TutorialControl::OnConsumeTutorial(bool all)
{
    do
    {
        YDBase::YDDynArray<Tutorial*>& list = m_tutorials.MutableValue();
        if (list.IsEmpty())
            return;
        // The entry leaves the list and the change is announced before the delete, so a listener
        // never finds a freed tutorial in it.
        Tutorial* first = list[0];
        list.RemoveAt(0);
        m_tutorials.NotifyChanged();
        delete first;
        if (list.IsEmpty() && m_tutorialPause)
        {
            m_tutorialPause = false;
            if (IsTutorialPlayMode(m_environment->GetGameMode()))
                m_environment->SetPaused(false);
        }
    } while (all);
}

bool TutorialControl::HandleMessage(const ConsumeTutorialMessage& message)
{
    OnConsumeTutorial(message.all);
    return true;
}

void TutorialControl::SetTrainingMode(int32_t requested)
{
    int32_t mode = requested;
    if (mode != 0)
    {
        // A negative mode has no bit to test: it is refused like one above the last.
        const bool outOfRange = mode < 1 || mode > MaxTrainingMode;
        const auto completed = static_cast<uint32_t>(m_environment->GetCompletedTraining());
        // Mode m is kept as bit m - 1. With 5 stored, modes 1 and 3 are done: a request for 3
        // tests 5 >> 2, finds the bit set and becomes 0. The range test must precede the shift,
        // since shifting by a negative or too large amount is undefined.
        if (!m_environment->ShowTutorials() || outOfRange || ((completed >> (mode - 1)) & 1u) != 0)
            mode = 0;
    }
    if (mode == m_trainingMode)
        return;

    // These resets must come before the start event: the script may call BeginTrainingStep while
    // it runs, and a later reset would wipe what it awaits.
    m_step.SetValue(0);
    m_awaitedEvent = 0;
    m_awaitedFilter = 0;
    // A lesson counts as completed however it ends, also when another replaces it: with 1 stored,
    // leaving mode 2 saves 1 | 2 = 3. Mode 32 uses bit 31, so the saved integer is then negative.
    if (const int32_t old = m_trainingMode; old != 0)
    {
        const auto completed = static_cast<uint32_t>(m_environment->GetCompletedTraining());
        m_environment->SaveCompletedTraining(static_cast<int32_t>(completed | (1u << (old - 1))));
    }

    const int32_t gameMode = m_environment->GetGameMode();
    if (mode != 0)
    {
        if (IsTutorialPlayMode(gameMode))
        {
            m_environment->SetPaused(true);
            m_environment->SetTrainingInputContext(true);
        }
        // Set before the script runs, because SignalTrainingStep ignores every event while the
        // mode is 0.
        m_trainingMode = mode;
        m_environment->RunTutorialEvent(TrainingStartedEvent, mode);
    }
    else
    {
        m_trainingMode = 0;
        m_environment->ClearHighlights();
        m_environment->SetTrainingInputContext(false);
        // The game is unpaused only in the play modes. In the three modes below, the pause
        // remembered on entry is dropped instead.
        if (IsTutorialPlayMode(gameMode))
            m_environment->SetPaused(false);
        else if (gameMode == GameModeNumber::GUI || gameMode == GameModeNumber::CharGen ||
                 gameMode == GameModeNumber::PartyPicker)
            m_environment->ForgetPausedOnEntry();
    }
    // Comes last so that saving and the heads-up screens are updated from the new training mode.
    m_environment->OnTrainingChanged();
}

void TutorialControl::BeginTrainingStep(int32_t step, int32_t awaitedEvent, int32_t filter)
{
    // The awaited event and filter are stored before the step number changes, so code reacting to
    // the new step reads matching values. Highlights for the step have to be set after this call,
    // which clears them.
    m_awaitedEvent = awaitedEvent;
    m_awaitedFilter = filter;
    m_step.SetValue(step);
    m_environment->ClearHighlights();
}

void TutorialControl::SignalTrainingStep(int32_t eventType, int32_t filter)
{
    // A signal with filter 0 passes whatever filter is awaited, but a non-zero one must be equal:
    // 7 against an awaited 0 is ignored. A match does not clear the awaited event, so the same
    // signal runs the script again until the step or mode changes.
    if ((filter != 0 && filter != m_awaitedFilter) || m_trainingMode == 0 || eventType != m_awaitedEvent)
        return;
    m_environment->RunTutorialEvent(eventType, m_trainingMode);
}

void TutorialControl::RefreshTrainingTutorial()
{
    m_environment->CallPopupLayer(YDString(u"PopupLayer.RefreshTrainingTutorial"));
}

// --- the module's factory ----------------------------------------------------------------------

void RegisterGuidanceFactory()
{
    Client::ModuleGuidanceFactory factory;
    factory.createArmyControl = []() -> std::unique_ptr<Client::IModuleArmyControl> {
        return std::make_unique<ArmyControl>();
    };
    factory.declareArmySaveStructs = &ArmyControl::DeclareSaveStructs;
    // Built without an environment, so the control creates and owns one that asks the running
    // game.
    factory.createTutorialControl = []() -> std::unique_ptr<Client::ITrainingState> {
        return std::make_unique<TutorialControl>();
    };
    Client::SetModuleGuidanceFactory(factory);
}
