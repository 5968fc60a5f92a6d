#include "gamemodes/GameMode.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/SaveLoadProxy.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"

QM_DEFINE_RECEIVER_TYPE(GameMode, Messages::MessageObserver)

void GameMode::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameMode, NextPageMessage>(&GameMode::HandleMessage);
    Messages::RegisterMemberHandler<GameMode, PrevPageMessage>(&GameMode::HandleMessage);
}

GameMode::GameMode(int32_t number, bool disablesSaving, bool enablesSaving, bool runsWorld)
    : m_number(number), m_disablesSaving(disablesSaving), m_enablesSaving(enablesSaving), m_runsWorld(runsWorld)
{
}

void GameMode::OnEnter(GameModeData*)
{
    InitClass();
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr;
    if (!saveLoad)
        return;
    if (!m_disablesSaving && !m_enablesSaving)
        return;
    saveLoad->SetSavingAllowedByMode(!m_disablesSaving);
    saveLoad->UpdateSavingEnabled();
}

GameModePregame::GameModePregame() : GameMode(GameModeNumber::Pregame, true, false, false)
{
}

void GameModePregame::OnEnter(GameModeData* data)
{
    GameMode::OnEnter(data);
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr)
        saveLoad->ResetForMainMenu();
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    options.SetBool(u"FirstRun", false);
    options.Save();
}
