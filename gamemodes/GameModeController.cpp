#include "gamemodes/GameModeController.h"

#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/SaveLoadProxy.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeLoading.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/TokenManager.h"

#include <algorithm>

namespace
{
constexpr const char16_t* kRootName = u"GameModeController";

// A mode's saving flags and whether the world runs under it, until each mode brings its own class.
struct ModeTraits
{
    bool disablesSaving;
    bool enablesSaving;
    bool runsWorld;
};

constexpr ModeTraits kTraits[GameModeNumber::Count] = {
    {false, true, true},  // 0 Explore
    {false, true, true},  // 1 Combat
    {true, false, true},  // 2 Dead
    {false, false, false}, // 3 GUI
    {true, false, true},  // 4 Dialog
    {true, false, true},  // 5 Cutscene
    {false, false, true}, // 6 FlyCam
    {true, false, true},  // 7 Conversation
    {true, false, false}, // 8 Pregame
    {true, false, false}, // 9 Loading
    {true, false, false}, // 10 Movie
    {true, false, false}, // 11 CharGen
    {true, false, false}, // 12 PartyPicker
};
}

QM_DEFINE_RECEIVER_TYPE(GameModeController, SmartData::SmartObject)

void GameModeController::RegisterMessageHandlers()
{
    using Self = GameModeController;
    Messages::RegisterMemberHandler<Self, Messages::GameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SaveGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetGameModeMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PauseMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UnpauseMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UserTogglePauseMessage>(&Self::HandleMessage);
}

GameModeController::GameModeController() = default;

GameModeController::~GameModeController()
{
    Shutdown();
}

void GameModeController::Initialize(int32_t startMode)
{
    MessageCatalogue::RegisterGameMessages();
    for (int32_t i = 0; i < GameModeNumber::Count; ++i)
    {
        if (m_modes[i])
            continue;
        if (i == GameModeNumber::Loading)
            m_modes[i] = std::make_unique<GameModeLoading>();
        else if (i == GameModeNumber::Pregame)
            m_modes[i] = std::make_unique<GameModePregame>();
        else
            m_modes[i] = std::make_unique<GameMode>(i, kTraits[i].disablesSaving, kTraits[i].enablesSaving,
                                                    kTraits[i].runsWorld);
    }
    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(kRootName, this);
    m_registered = true;
    SetGameMode(startMode, 0, nullptr);
}

void GameModeController::SetGameMode(int32_t mode, int32_t value, GameModeData* data)
{
    std::unique_ptr<GameModeData> owned(data);
    if (mode < GameModeNumber::None || mode >= GameModeNumber::Count)
    {
        QM_LOG(General, u"GameModeController: no game mode %d", mode);
        return;
    }
    // Saving stops at once when the mode asked for forbids it, not only once it is entered.
    if (GameMode* target = GetMode(mode); target && target->DisablesSaving())
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr)
        {
            saveLoad->SetSavingAllowedByMode(false);
            saveLoad->UpdateSavingEnabled();
        }
    }
    m_pending.push_back(Request{mode, value, std::move(owned)});
}

void GameModeController::Switch(Request& request)
{
    if (GameMode* old = GetCurrentMode())
        old->OnExit();
    const int32_t previous = m_current;
    m_currentData = std::move(request.data);
    m_current = request.mode;
    if (GameMode* mode = GetCurrentMode())
    {
        if (m_current == GameModeNumber::Loading)
            static_cast<GameModeLoading*>(mode)->SetReturnMode(previous == GameModeNumber::Loading ? -1 : previous);
        mode->OnEnter(m_currentData.get());
    }
}

void GameModeController::Update(float frameSeconds)
{
    if (!m_pending.empty())
    {
        Request request = std::move(m_pending.front());
        m_pending.pop_front();
        Switch(request);
    }
    GameMode* mode = GetCurrentMode();
    if (!mode)
        return;
    mode->Update(frameSeconds);
    if (mode->RunsWorld())
    {
        if (CClientExoApp* app = CClientExoApp::GetInstance())
        {
            if (Client::IPerFrameAI* perFrame = app->GetPerFrameAI())
                perFrame->Update();
            if (Client::IAIMaster* master = app->GetAIMaster())
                master->Update();
        }
    }
}

void GameModeController::NotifyPause(bool paused)
{
    if (GameMode* mode = GetCurrentMode())
        mode->OnPause(paused);
}

const GameCamera* GameModeController::GetActiveCamera() const
{
    const GameMode* mode = GetCurrentMode();
    return mode ? mode->GetCamera() : nullptr;
}

bool GameModeController::IsLoadingFinished() const
{
    const auto* loading = static_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return !loading || loading->IsFinished();
}

int32_t GameModeController::GetLoadingErrorCode() const
{
    const auto* loading = static_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return loading ? loading->GetErrorCode() : 0;
}

bool GameModeController::HasPendingSwitchTo(int32_t mode) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [mode](const Request& request) { return request.mode == mode; });
}

int32_t GameModeController::GetLoadingOperationKind() const
{
    const auto* loading = static_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    if (!loading)
        return -1;
    // Work that has ended is no current operation, though the mode has not handed back yet.
    return loading->IsFinished() ? 0 : loading->GetOperationKind();
}

GameModeLoadingData* GameModeController::GetLoadingData() const
{
    const auto* loading = static_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return loading && m_current == GameModeNumber::Loading ? loading->GetCurrentData() : nullptr;
}

void GameModeController::LeaveCurrentMode()
{
    Request leave{GameModeNumber::None, 0, nullptr};
    Switch(leave);
}

void GameModeController::Shutdown()
{
    if (m_registered)
    {
        if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
            tokens->RemoveRoot(SmartData::MemberIdOf(kRootName));
        m_registered = false;
    }
    if (GameMode* mode = GetCurrentMode())
        mode->OnExit();
    m_current = GameModeNumber::None;
    m_pending.clear();
    m_currentData.reset();
    for (std::unique_ptr<GameMode>& mode : m_modes)
        mode.reset();
}

GameMode* GameModeController::GetMode(int32_t number) const
{
    return number >= 0 && number < GameModeNumber::Count ? m_modes[number].get() : nullptr;
}

bool GameModeController::HandleMessage(const Messages::GameMessage& message)
{
    bool handled = false;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        handled = gui->OfferMessage(message);
    if (!handled)
    {
        if (GameMode* mode = GetCurrentMode())
            handled = Messages::Send(message, mode);
    }
    return handled;
}

bool GameModeController::OfferToSaveLoad(const Messages::GameMessage& message)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr;
    return saveLoad && Messages::Send(message, saveLoad);
}

bool GameModeController::HandleMessage(const SaveGameMessage& message)
{
    return OfferToSaveLoad(message);
}

bool GameModeController::HandleMessage(const LoadGameMessage& message)
{
    return OfferToSaveLoad(message);
}

bool GameModeController::HandleMessage(const SetGameModeMessage& message)
{
    SetGameMode(message.mode, 0, nullptr);
    return true;
}

bool GameModeController::HandleMessage(const PauseMessage&)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(true, false);
    return true;
}

bool GameModeController::HandleMessage(const UnpauseMessage&)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(false, false);
    return true;
}

bool GameModeController::HandleMessage(const UserTogglePauseMessage&)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(!app->IsPaused(), true);
    return true;
}
