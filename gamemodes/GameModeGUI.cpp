/*
 * Runs the game while a full-screen panel covers it, and turns panel messages into calls on the
 * party, the script event queue and other modes. SetFullScreenPanel stores the screen number, and
 * OnEnter opens it after pausing the application. Update replaces the base update with a smaller
 * set of steps, and OnExit undoes the pause only if this mode caused it. The message handlers look
 * up the application on each call and cope with its absence, so no pointer to it is kept between
 * frames.
 */
#include "gamemodes/GameModeGUI.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/ILodRecycler.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gamemodes/WorldMapTravel.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/GameModeMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

namespace
{
using YDBase::YDString;

constexpr const char16_t* kGuiInputContext = u"GameModeGUI";

CClientExoApp* GuiApp()
{
    return CClientExoApp::GetInstance();
}

CCParty* GuiParty()
{
    CClientExoApp* app = GuiApp();
    return app ? app->GetPlayerParty() : nullptr;
}
}

// --- shared handlers ---

namespace PanelMessages
{
// The chains are rebuilt whenever the creature has stats, whatever `needsStats` says. The flag
// only decides the result for a creature without stats: false when it is set, true when it is not.
bool FindAbilityChains(const FindAbilityChainsMessage& message, bool needsStats)
{
    CClientExoApp* app = GuiApp();
    CCCreature* creature = app ? app->GetCreatureByObjectId(message.creature) : nullptr;
    if (!creature)
        return false;
    CCCreatureStats* stats = creature->GetStats();
    if (stats)
        stats->RebuildAbilityChains(static_cast<int32_t>(message.first), message.second);
    return stats != nullptr || !needsStats;
}

bool ExitToStartMenu()
{
    if (CClientExoApp* app = GuiApp())
        app->StartMainMenuOrNewGame(false);
    return true;
}
}

// --- the GUI mode ---

QM_DEFINE_RECEIVER_TYPE(GameModeGUI, GameMode)

void GameModeGUI::RegisterMessageHandlers()
{
    using Self = GameModeGUI;
    // The message type given to each registration selects the matching HandleMessage overload. A
    // newly handled message needs both an overload and a line here.
    Messages::RegisterMemberHandler<Self, FindAbilityChainsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AreaTransitionMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ExitToStartMenuMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PerformAbilityMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GiftItemMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowAllGuiLabelsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowPartyPickerMessage>(&Self::HandleMessage);
}

GameModeGUI::GameModeGUI(GameCamera* rig) : GameMode(GameModeNumber::GUI, rig, false, false)
{
    // Ties the member to a name the interface can set. IsFinished and YieldsToQueuedMode read the
    // same value, so setting it ends the mode and stops it yielding to a queued one.
    DeclareAttribute(u"CloseSceneCompletely", m_closeSceneCompletely);
    // Panels create these by name.
    MessageCatalogue::GetInterfaceCatalogue().Register<FindAbilityChainsMessage>();
    MessageCatalogue::GetInterfaceCatalogue().Register<AreaTransitionMessage>();
}

void GameModeGUI::SetFullScreenPanel(int32_t screen)
{
    m_screenId = screen;
    CClientExoApp* app = GuiApp();
    GameModeController* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    // When another mode is current, the stored number is enough, because OnEnter pushes it later.
    // A null app gives a null controller, so the test returns before app is dereferenced.
    if (!controller || controller->GetCurrentMode() != this || !app->GetGUISystem())
        return;
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    // Closing down to the base first makes the new panel replace the old one instead of stacking
    // on it.
    frontEnd.CloseScreensToBase();
    frontEnd.PushScreen(screen);
}

void GameModeGUI::OnEnter()
{
    // The same mode object can be entered again. A value left true by the last visit would make
    // IsFinished report the end at once, and a KeepScreensOnExit call holds for one visit because
    // the flag is set back here. The screen number is kept.
    m_closeSceneCompletely.SetValue(false);
    m_closeScreensOnExit = true;
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(0, YDString(kGuiInputContext));
    CClientExoApp* app = GuiApp();
    // Must be read before the SetPaused call below, or OnExit would take this mode's own pause for
    // an earlier one and leave the game paused.
    m_wasPaused = app && app->IsPaused();
    if (app)
        app->SetPaused(true, false);
    if (app && app->GetGUISystem())
    {
        ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
        frontEnd.ChooseShownCharacter();
        frontEnd.CloseScreensToBase();
        // The initial -1 means no panel has been chosen, and then only the base screens remain.
        if (m_screenId >= 0)
            frontEnd.PushScreen(m_screenId);
    }
}

void GameModeGUI::Update(float frameSeconds)
{
    // No camera, module or ambient-dialogue step: only the interface and the party run.
    if (UpdatesLevelOfDetail())
        ILodRecycler::Get().Update(frameSeconds);
    UpdateCursorOverGUIContext();
    UpdateCursor(frameSeconds);
    ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
    // Only these three screens get a per-frame update here, and only while visible.
    for (const int32_t screen : {InventoryScreen, CharGenScreen, CharacterRecordScreen})
    {
        if (frontEnd.IsScreenVisible(screen))
            frontEnd.UpdateScreen(screen, frameSeconds);
    }
    if (CCParty* party = GuiParty())
        party->Update();
    // The world map's travel is a talk with the module's scripts: the map queues the travel asked
    // for and the arrival, and the scripts answer by starting the journey and the area transition.
    // The paused world runs no events, so the map's screen has them run here, as the character
    // creator's mode does for its own.
    if (frontEnd.IsScreenVisible(WorldMapScreen))
    {
        CClientExoApp* app = GuiApp();
        if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
            master->ProcessDueEvents(true);
    }
    frontEnd.ShowNextQueuedDialog();
}

void GameModeGUI::OnExit(int32_t next)
{
    Ydrin::GetInput().ClearActiveContext(0, YDString(kGuiInputContext));
    // Skipped after KeepScreensOnExit, which leaves the open screens to whatever runs next.
    if (m_closeScreensOnExit)
        ModeFrontEnd::Get().CloseScreensToBase();
    GameMode::OnExit(next);
    if (Client::ITrainingState* training = Client::GetTrainingState())
        training->SetEnabled(false);
    CClientExoApp* app = GuiApp();
    // Lifts the pause only when the game was running on entry. ForgetPausedOnEntry clears
    // m_wasPaused, so after that call the pause is lifted here even if it predates this mode.
    if (app && app->IsPaused() && !m_wasPaused)
        app->SetPaused(false, false);
}

bool GameModeGUI::HandleMessage(const FindAbilityChainsMessage& message)
{
    return PanelMessages::FindAbilityChains(message, true);
}

bool GameModeGUI::HandleMessage(const AreaTransitionMessage& message)
{
    WorldMapTravel::Get().StartTravel(message.destination, message.value);
    return true;
}

bool GameModeGUI::HandleMessage(const ExitToStartMenuMessage&)
{
    return PanelMessages::ExitToStartMenu();
}

// Passes the ability on to the mode whose number is pending in the controller, since this mode
// does not carry it out itself. The message counts as handled even when no such mode is found.
bool GameModeGUI::HandleMessage(const PerformAbilityMessage& message)
{
    CClientExoApp* app = GuiApp();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    GameMode* base = controller && controller->GetCurrentMode() ? controller->GetMode(controller->GetPendingMode()) : nullptr;
    if (!base)
        return true;
    // Sent before the cursor mode is read below, so a change the receiver makes while handling the
    // message is seen.
    Messages::Send(message, base);
    // The ability waits for a target in the world: the panel closes so the player can pick it.
    if (base->GetCursorMode() == 1 && app->GetGUISystem())
    {
        if (CCParty* party = GuiParty())
        {
            const ObjectId shown = ModeFrontEnd::Get().GetSelectedCharacter();
            // With no character shown in the panel, the party's selection stays as it is.
            // Otherwise the shown character is selected before the panel is asked to hide.
            if (shown != InvalidObjectId)
                party->SelectCreature(shown, false);
        }
        Messages::Send(HideFullScreenGUIMessage(), controller);
    }
    return true;
}

// Reports the gift to the scripts as an event: the party's focus creature is the giver, the item
// goes in object slot 0, and the creature in the message is passed as the other party. Without an
// AI master or a party the message is consumed and no event is queued.
bool GameModeGUI::HandleMessage(const GiftItemMessage& message)
{
    CClientExoApp* app = GuiApp();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    CCParty* party = GuiParty();
    if (!master || !party)
        return true;
    const ObjectId giver = party->GetFocusCreatureId();
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(GiftEvent);
    event->SetCreator(giver);
    event->SetObjectId(0, message.item);
    // The move hands the event over, so `event` is null afterwards and must be filled in
    // completely before this call.
    master->QueueScriptEventNow(std::move(event), giver, message.creature);
    // The world is paused in this mode, so the queue is run here instead of waiting for the panel
    // to close.
    master->ProcessDueEvents(false);
    return true;
}

bool GameModeGUI::HandleMessage(const ShowAllGuiLabelsMessage& message)
{
    YDString value;
    // The interface function takes text, so the flag is passed as a decimal number, for example
    // "1".
    value.Format(u"%d", message.show);
    ModeFrontEnd::Get().CallInterfaceFunction(YDString(), MapScreen, YDString(u"Map.ShowAllLabels"), value);
    return true;
}

// Only requests the change of mode. This mode yields to a queued one as long as its close
// attribute is not set.
bool GameModeGUI::HandleMessage(const ShowPartyPickerMessage&)
{
    if (CClientExoApp* app = GuiApp())
        app->RequestGameMode(GameModeNumber::PartyPicker, 0, nullptr);
    return true;
}
