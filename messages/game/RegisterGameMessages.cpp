/*
 * Enters the game messages into the interface and input catalogues and gives each one its type id.
 * A single macro list holds the names; RegisterGameMessages expands it into one
 * RegisterGameMessage call per name, so the list alone fixes the order. A name has to match its
 * class exactly, and its class has to come from one of the included headers, or the expansion does
 * not compile. Declaring a message in a header does not register it: HideAlertMessage, for one, is
 * absent from the list and gets nothing from this code.
 */
#include "messages/MessageCatalogue.h"

#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"

// The game messages in the order they are entered, which is the order their type ids follow.
#define QM_GAME_MESSAGE_REGISTRATION_ORDER(X) \
    X(PerformAbilityMessage) \
    X(GiftItemMessage) \
    X(RequestTargetMessage) \
    X(SkipDialogMessage) \
    X(SelectResponseMessage) \
    X(SelectCharacterMessage) \
    X(SelectNextCharacterMessage) \
    X(SelectPreviousCharacterMessage) \
    X(SelectPartyMemberIndexMessage) \
    X(ToggleFullPartySelectMessage) \
    X(ToggleHoldPartyMessage) \
    X(SelectPartyMemberUnderCursorMessage) \
    X(SelectHostileUnderCursorMessage) \
    X(ShowPartyPickerMessage) \
    X(CenterOnMainPartyMemberMessage) \
    X(CenterOnObjectUnderCursorMessage) \
    X(CenterOnObjectMessage) \
    X(SetGameModeMessage) \
    X(AcceptChantersQuestMessage) \
    X(ClearChanterBoardMessage) \
    X(ApplyPartyPickerChangesMessage) \
    X(WorldMapClosedMessage) \
    X(WorldMapPreTransitionMessage) \
    X(WorldMapSwapMapsMessage) \
    X(MakeDonationMessage) \
    X(MarkCodexAsReadMessage) \
    X(MarkAllCodexAsReadMessage) \
    X(SetActiveQuestMessage) \
    X(PerformDefaultActionOnTargetMessage) \
    X(PerformSecondaryActionOnTargetMessage) \
    X(PreMoveCharacterToLocationMessage) \
    X(MoveCharacterToLocationMessage) \
    X(ToggleRunWalkMessage) \
    X(ToggleTacticalCameraMessage) \
    X(FocusCameraOnObject) \
    X(CursorMovedMessage) \
    X(GUICursorLeftButtonDownMessage) \
    X(GUICursorLeftButtonUpMessage) \
    X(GUICursorLeftButtonDblClickMessage) \
    X(GUICursorMiddleButtonDownMessage) \
    X(GUICursorMiddleButtonUpMessage) \
    X(GUICursorMiddleButtonDblClickMessage) \
    X(GUICursorRightButtonDownMessage) \
    X(GUICursorRightButtonUpMessage) \
    X(GUICursorRightButtonDblClickMessage) \
    X(GUICursorMovedMessage) \
    X(GUICursorScrollUpMessage) \
    X(GUICursorScrollDownMessage) \
    X(ActivateLinearTargetModeMessage) \
    X(ActivateAnalogTargetModeMessage) \
    X(SelectNextHostileTargetMessage) \
    X(SelectPreviousHostileTargetMessage) \
    X(SelectNextUsableObjectMessage) \
    X(SelectPreviousUsableObjectMessage) \
    X(SelectNextCreatureTargetMessage) \
    X(SelectPreviousCreatureTargetMessage) \
    X(IsValidTargetMessage) \
    X(SetFullScreenGUIMessage) \
    X(ToggleFullScreenGUIMessage) \
    X(DisplayLastFullScreenGUIMessage) \
    X(HideFullScreenGUIMessage) \
    X(ToggleMainInterfaceMessage) \
    X(HideGUIScreenMessage) \
    X(PushGUIScreenMessage) \
    X(PopGUIScreenMessage) \
    X(ConsumeTutorialMessage) \
    X(CycleFullScreenGUILeftMessage) \
    X(CycleFullScreenGUIRightMessage) \
    X(SetSaveLoadModeMessage) \
    X(SaveGameMessage) \
    X(LoadGameMessage) \
    X(ResumeGameMessage) \
    X(LoadExternalSaveMessage) \
    X(DeleteSaveGameMessage) \
    X(SaveKeyFrameMessage) \
    X(RefreshHeroesMessage) \
    X(RefreshHeroesForImportMessage) \
    X(SelectHeroMessage) \
    X(DeleteHeroMessage) \
    X(UpdateHeroAppearanceMessage) \
    X(ImportHeroMessage) \
    X(CharGenUpdateBeardMessage) \
    X(UsePlotActionMessage) \
    X(CameraZoomInMessage) \
    X(CameraZoomOutMessage) \
    X(PerformAbilityOnTargetUnderCursorMessage) \
    X(CancelAbilityTargetingMessage) \
    X(PerformAbilityOnSelectedTargetMessage) \
    X(PerformAbilityOnPlayerMessage) \
    X(PerformPrimaryActionOnTargetUnderCursorMessage) \
    X(PerformSecondaryActionOnTargetUnderCursorMessage) \
    X(DisplayContextMenuMessage) \
    X(HideContextMenuMessage) \
    X(PerformUseObjectMessage) \
    X(InventoryClosedMessage) \
    X(PauseMessage) \
    X(UnpauseMessage) \
    X(UserTogglePauseMessage) \
    X(RefreshCreditEntriesMessage) \
    X(ShowCreditsMessage) \
    X(AcquireItemMessage) \
    X(AcquireAllItemsMessage) \
    X(DropItemMessage) \
    X(EquipItemMessage) \
    X(UnequipItemMessage) \
    X(SwitchWeaponSetMessage) \
    X(SwitchWeaponSetNowMessage) \
    X(DisplayFloatyMessage) \
    X(ShowFloatyMessage) \
    X(HideFloatyMessage) \
    X(ShowAllFloatiesMessage) \
    X(HideAllFloatiesMessage) \
    X(SkipCutsceneMessage) \
    X(SkipMovieMessage) \
    X(RimLoadedMessage) \
    X(RimUnloadedMessage) \
    X(ShutDownToStartMenuMessage) \
    X(LeftThumbstickMessage) \
    X(RightThumbstickMessage) \
    X(TeleportPlayerMessage) \
    X(DeathResurrectPartyMessage) \
    X(ExitToStartMenuMessage) \
    X(CharGenGoBackMessage) \
    X(SetClientOptionMessage) \
    X(CommitOptionsMessage) \
    X(RestoreDefaultsMessage) \
    X(NextPageMessage) \
    X(PrevPageMessage) \
    X(TakeScreenshotMessage) \
    X(EnableObjectGlowMessage) \
    X(DisableObjectGlowMessage) \
    X(ShowAllGuiLabelsMessage) \
    X(RawInputMessage) \
    X(EnableKeyRemappingMessage) \
    X(DisableKeyRemappingMessage) \
    X(SubmitPartyChangesMessage) \
    X(ExitPartyPickerMessage) \
    X(UnselectPartyMemberMessage) \
    X(ClearPartyPickerMessage) \
    X(HideAbilityHeaderMessage) \
    X(ShowAbilityHeaderMessage) \
    X(OpenConsoleMessage) \
    X(PanCameraLeftMessage) \
    X(PanCameraRightMessage) \
    X(StopDragSelectMessage)

namespace
{
// Handles one message class completely before the next one starts. The class is a template
// argument and not a function argument, because the catalogues take it as a type and the type
// record is reached through a static function; no message object is needed here.
template <class MessageClass>
void RegisterGameMessage()
{
    // The two catalogues are separate objects, so a message entered in one is not thereby in the
    // other. Both calls are needed for a name to be registered for interface text and for input
    // alike.
    MessageCatalogue::GetInterfaceCatalogue().Register<MessageClass>();
    MessageCatalogue::GetInputCatalogue().Register<MessageClass>();
    // The id belongs to the message's type record and not to a catalogue entry, so it is assigned
    // once per message although the message is entered twice. The calls arrive in list order,
    // which is what ties the ids to the list.
    Messages::MessageManager::GetInstance().AssignMessageTypeId(MessageClass::StaticTypeRecord());
}
}

// Works through the catalogue accessors and the message manager instance, so it fills both shared
// catalogues in one call. Moving a name in the list, or putting a new one in the middle, changes
// the place at which the later names reach the manager; a name added at the end leaves the
// existing sequence as it was.
void MessageCatalogue::RegisterGameMessages()
{
// The semicolon is part of this macro because the list puts nothing between its entries. The first
// entry becomes RegisterGameMessage<PerformAbilityMessage>(); and the second
// RegisterGameMessage<GiftItemMessage>();
#define QM_REGISTER_GAME_MESSAGE(Name) RegisterGameMessage<Name>();
    QM_GAME_MESSAGE_REGISTRATION_ORDER(QM_REGISTER_GAME_MESSAGE)
#undef QM_REGISTER_GAME_MESSAGE
}
