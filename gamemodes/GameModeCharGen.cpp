/*
 * Runs character creation or a level-up as an overlay over a paused game. OnEnter remembers which
 * of the two it was entered for and whether the game was already paused, then pauses it and opens
 * the matching screen; OnExit uses both memories to undo the input context and the pause. The
 * controller does not step the world meanwhile, so Update handles due events and the party itself.
 * SetFinished ends the mode and, for a creation, may queue the loading mode to go on with its
 * work.
 */
#include "gamemodes/GameModeCharGen.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeGUI.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/GameModeMessages.h"
#include "world/areas/CCParty.h"

namespace
{
using YDBase::YDString;

CClientExoApp* CharGenApp()
{
    return CClientExoApp::GetInstance();
}
}

QM_DEFINE_RECEIVER_TYPE(GameModeCharGen, GameMode)

void GameModeCharGen::RegisterMessageHandlers()
{
    using Self = GameModeCharGen;
    Messages::RegisterMemberHandler<Self, FindAbilityChainsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ExitToStartMenuMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CharGenGoBackMessage>(&Self::HandleMessage);
}

// Neither saving flag is set, so entry leaves the saving permission as it was.
GameModeCharGen::GameModeCharGen(GameCamera* rig) : GameMode(GameModeNumber::CharGen, rig, false, false)
{
}

const char16_t* GameModeCharGen::InputContext() const
{
    // Uses the value noted on entry, not m_levelUp: SetLevelUp can be called while the mode runs,
    // and OnExit must still clear the context that OnEnter made active.
    return m_enteredForLevelUp ? u"GameModeCharGen_LevelUp" : u"GameModeCharGen";
}

void GameModeCharGen::OnEnter()
{
    // Clears the result of the last run; otherwise the mode would count as finished as soon as it
    // is entered.
    m_finished = false;
    GameMode::OnEnter();
    m_enteredForLevelUp = m_levelUp;
    Ydrin::GetInput().SetActiveContext(0, YDString(InputContext()));
    CClientExoApp* app = CharGenApp();
    // Read before the pause below, which would otherwise make it true every time.
    m_wasPaused = app && app->IsPaused();
    if (app)
        app->SetPaused(true, false);
    if (app && app->GetGUISystem())
    {
        ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
        frontEnd.SetSelectedCharacter(app->GetPlayerCreatureId());
        frontEnd.CloseScreensToBase();
        frontEnd.PushScreen(m_levelUp ? LevelUpScreen : CharGenScreen);
        if (!m_levelUp)
            Ydrin::GetAnimation().SetPaused(false);
    }
    if (GameCamera* rig = GetRig())
        rig->SetCollisionMode(0, true);
}

void GameModeCharGen::Update(float frameSeconds)
{
    CClientExoApp* app = CharGenApp();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
        master->ProcessDueEvents(true);
    UpdateCursorOverGUIContext();
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    if (frontEnd.IsScreenVisible(CharGenScreen))
        frontEnd.UpdateScreen(CharGenScreen, frameSeconds);
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->Update();
    frontEnd.ShowNextQueuedDialog();
    GameMode::Update(frameSeconds);
}

void GameModeCharGen::OnExit(int32_t next)
{
    Ydrin::GetInput().ClearActiveContext(0, YDString(InputContext()));
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    frontEnd.HideScreen(CharGenScreen);
    GameMode::OnExit(next);
    CClientExoApp* app = CharGenApp();
    // Resumes only a game that was running on entry. ForgetPausedOnEntry clears m_wasPaused, so
    // that the exit resumes a game that was paused before as well.
    if (app && app->IsPaused() && !m_wasPaused)
        app->SetPaused(false, false);
    frontEnd.ReleaseCharGenCaches();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->ReleasePreloadedCreatures();
}

void GameModeCharGen::SetFinished(bool finished)
{
    // True only on the change from false to true, so repeated calls with true queue one loading
    // request.
    const bool ending = finished && !m_finished;
    m_finished = finished;
    // A level-up asks for no mode; the base mode below it comes back.
    if (!ending || m_levelUp)
        return;
    CClientExoApp* app = CharGenApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    // Without an application or a controller this is null too, which also guards the controller
    // call below. That call takes ownership of the new payload.
    const GameMode* loading = controller ? controller->GetMode(GameModeNumber::Loading) : nullptr;
    // The loading payload of kind 1 resumes the operation the loading mode still holds.
    if (loading && !loading->IsFinished())
        controller->SetGameMode(GameModeNumber::Loading, 1, new GameModeLoadingData(GameModeLoading::KindFinished));
}

bool GameModeCharGen::HandleMessage(const FindAbilityChainsMessage& message)
{
    return PanelMessages::FindAbilityChains(message, false);
}

bool GameModeCharGen::HandleMessage(const ExitToStartMenuMessage&)
{
    return PanelMessages::ExitToStartMenu();
}

bool GameModeCharGen::HandleMessage(const CharGenGoBackMessage&)
{
    ModeFrontEnd::Get().CallInterfaceFunction(YDString(u"CharGen"), -1, YDString(u"CharGen.GoBack"), YDString());
    return true;
}
