/*
 * Reports where the player died, shows the death screen and takes the input context on entry, then
 * undoes the screen and context on exit. While the mode runs, Update gives the interface a chance
 * each frame to show a waiting dialog box. A resurrect message is turned into a script event
 * queued on the module, so the outcome is left to the script. The mode keeps no data of its own:
 * the systems reached through the client app are looked up at each use and skipped when absent.
 */
#include "gamemodes/GameModeDead.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "client/SaveLoadProxy.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCCreature.h"

#include <memory>

namespace
{
constexpr const char16_t* kDeadModeName = u"GameModeDead";
constexpr int32_t kDeadContextSlot = 0;

IGUISystem* DeadGUISystem()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGUISystem() : nullptr;
}

CCCreature* DeadPlayer()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreature() : nullptr;
}

// Where the player died: the area's resource name and the creature's position. The name is an
// argument, never part of the format, whatever a module calls its areas.
void SendDeathTelemetry()
{
    CCCreature* player = DeadPlayer();
    if (!player)
        return;
    const CCArea* area = player->GetAreaObject();
    // A player without an area still gets a report, with an empty name before the first slash.
    // Area "inn" at (1.5, 2, 0) gives "inn/1.50/2.00/0.00".
    const YDBase::YDString areaName = area ? area->GetResourceName() : YDBase::YDString();
    const Math::Vector3f& at = player->GetPositionValue();
    YDBase::YDString text;
    text.Format(u"%ls/%.2f/%.2f/%.2f", areaName.c_str(), at.x, at.y, at.z);
    Ydrin::GetOnline().SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("CPTD"), text,
                                     0);
}
}

QM_DEFINE_RECEIVER_TYPE(GameModeDead, GameMode)

void GameModeDead::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModeDead, DeathResurrectPartyMessage>(&GameModeDead::HandleMessage);
}

GameModeDead::GameModeDead(GameCamera* rig) : GameMode(GameModeNumber::Dead, rig, true, false)
{
}

void GameModeDead::OnEnter()
{
    SendDeathTelemetry();
    GameMode::OnEnter();
    if (GameCamera* rig = GetRig())
        rig->SetCollisionMode(0, true);
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr)
        saveLoad->Refresh();
    if (IGUISystem* gui = DeadGUISystem())
        gui->ShowScreen(DeathScreen);
    // OnExit must clear the same slot with the same name.
    Ydrin::GetInput().SetActiveContext(kDeadContextSlot, YDBase::YDString(kDeadModeName));
}

void GameModeDead::OnExit(int32_t next)
{
    if (IGUISystem* gui = DeadGUISystem())
    {
        gui->HideScreen(DeathScreen);
        // Closes whatever else was opened over the death screen, so nothing of it stays up in the
        // next mode.
        gui->CloseAllScreens();
    }
    Ydrin::GetInput().ClearActiveContext(kDeadContextSlot, YDBase::YDString(kDeadModeName));
    GameMode::OnExit(next);
}

void GameModeDead::Update(float frameSeconds)
{
    GameMode::Update(frameSeconds);
    if (IGUISystem* gui = DeadGUISystem())
        gui->ShowPendingDialogBox();
}

bool GameModeDead::HandleMessage(const DeathResurrectPartyMessage&)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = DeadPlayer();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // With no player or no AI master nothing is queued, yet the message still counts as handled.
    if (player && master)
    {
        const ObjectId module = app->GetModuleId();
        auto event = std::make_unique<CScriptEvent>();
        event->SetEventType(ResurrectPartyEvent);
        event->SetCreator(module);
        // The module is both creator and target of the event; the dead player travels as object
        // parameter 0.
        event->SetObjectId(0, player->GetId());
        master->QueueScriptEventNow(std::move(event), module, module);
    }
    return true;
}
