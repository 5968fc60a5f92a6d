#include "input/GameInputContexts.h"

#include "base/text/YDString.h"
#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"

#include <iterator>
#include <string>

namespace QMInput
{
namespace GameInputContextsLocal
{
constexpr uint32_t kExclusiveMessages = 1;
constexpr uint32_t kExclusiveActions = 2;
constexpr uint32_t kAllMessages = 4;

struct ContextRow
{
    const char16_t* name;
    uint32_t flags;
};

// In the order of creation (which carries no meaning: contexts are found by name). An exclusive
// context blocks everything it does not allow itself, whatever another active context allows.
constexpr ContextRow kContexts[] = {
    {u"DisableAll", kExclusiveMessages | kExclusiveActions},
    {u"GameModeCombat", 0},
    {u"GameModeCutscene", 0},
    {u"GameModeDead", 0},
    {u"GameModeDialog", 0},
    {u"GameModeExplore", 0},
    {u"GameModeFixed", 0},
    {u"GameModeFlyCam", 0},
    {u"GameModeGUI", 0},
    {u"GameModeMovie", 0},
    {u"GameModePregame", 0},
    {u"GameModeCharGen", 0},
    {u"GameModeCharGen_LevelUp", 0},
    {u"GameModePartyPicker", 0},
    {u"MapInputs", kAllMessages},
    {u"CursorLookMode", 0},
    {u"CursorOverFriendlyNPC", 0},
    {u"CursorOverGUI", 0},
    {u"CursorOverPortrait", 0},
    {u"CursorOverHostileNPC", 0},
    {u"CursorOverPartyMember", 0},
    {u"CursorOverStaticGeometry", 0},
    {u"CursorOverNull", 0},
    {u"CursorOverUsableObject", 0},
    {u"DragSelectMode", 0},
    {u"TargetingModeOverValidTarget", 0},
    {u"TargetingModeOverInvalidTarget", 0},
    {u"TargetingModeOverGUI", 0},
    {u"Effect_DisableInput", 0},
    {u"Effect_DisableMovement", 0},
    {u"PostCutsceneInputFilter", 0},
    {u"ResGraph", 0},
    {u"Console", kExclusiveMessages | kExclusiveActions},
    {u"TutorialActive", 0},
    {u"TrainingTutorialMode", 0},
    {u"GUIContextCutscene", 0},
    {u"GUITextInput", kExclusiveMessages},
    {u"GUIPopup", kExclusiveMessages},
};

enum EntryKind : uint8_t
{
    kAllowText,
    kAllowAction,
    kBlockText,
    kBlockAction,
};

// What each context allows and blocks of its own; actions by their registered names.
struct ContextEntry
{
    const char16_t* context;
    EntryKind kind;
    const char16_t* value;
};

constexpr ContextEntry kEntries[] = {
    {u"GameModeCutscene", kAllowText, u"SkipCutsceneMessage"},
    {u"GameModeDead", kAllowText, u"PopGUIScreenMessage"},
    {u"GameModeDialog", kAllowText, u"SkipDialogMessage"},
    {u"GameModeExplore", kAllowText, u"ToggleTacticalCameraMessage"},
    {u"GameModeExplore", kAllowText, u"SaveGameMessage -1 2"},
    {u"GameModeFlyCam", kAllowAction, u"MoveCameraLeft"},
    {u"GameModeFlyCam", kAllowAction, u"MoveCameraRight"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_Yaw"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_Pitch"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveLeft"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveRight"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveForward"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveBackward"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveFast"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_MoveSlow"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_DollyMode"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_LookMode"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_YawRatio"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_PitchRatio"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_PanRatio"},
    {u"GameModeFlyCam", kAllowAction, u"FlyCam_ElevateRatio"},
    {u"GameModeGUI", kAllowText, u"HideFullScreenGUIMessage"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage CharacterRecord"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Journal"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Inventory"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Skills"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage SpellsTalents"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Options"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Map"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage WorldMap"},
    {u"GameModeGUI", kAllowText, u"ToggleFullScreenGUIMessage Tactics"},
    {u"GameModeGUI", kAllowText, u"PopGUIScreenMessage"},
    {u"GameModeGUI", kAllowText, u"CycleFullScreenGUIRightMessage"},
    {u"GameModeGUI", kAllowText, u"CycleFullScreenGUILeftMessage"},
    {u"GameModeGUI", kAllowText, u"ShowAllGuiLabelsMessage 0"},
    {u"GameModeGUI", kAllowText, u"ShowAllGuiLabelsMessage 1"},
    {u"GameModeMovie", kAllowText, u"SkipMovieMessage"},
    {u"GameModePregame", kAllowText, u"PopGUIScreenMessage"},
    {u"GameModeCharGen", kAllowText, u"CharGenGoBackMessage"},
    {u"GameModeCharGen_LevelUp", kAllowText, u"CharGenGoBackMessage"},
    {u"GameModeCharGen_LevelUp", kAllowText, u"PopGUIScreenMessage"},
    {u"GameModePartyPicker", kAllowText, u"SelectPartyMemberUnderCursorMessage 0"},
    {u"GameModePartyPicker", kAllowText, u"SelectPartyMemberUnderCursorMessage 1"},
    {u"GameModePartyPicker", kAllowAction, u"Pre_Selection"},
    {u"CursorOverFriendlyNPC", kAllowText, u"PerformPrimaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverFriendlyNPC", kAllowText, u"PerformSecondaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverFriendlyNPC", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverFriendlyNPC", kAllowAction, u"DragSelect"},
    {u"CursorOverFriendlyNPC", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverFriendlyNPC", kAllowAction, u"Pre_Selection"},
    {u"CursorOverFriendlyNPC", kAllowAction, u"Pre_PerformAction"},
    {u"CursorOverFriendlyNPC", kAllowAction, u"ShowSecondaryInteraction"},
    {u"CursorOverPortrait", kAllowText, u"SelectPartyMemberUnderCursorMessage 0"},
    {u"CursorOverPortrait", kAllowText, u"SelectPartyMemberUnderCursorMessage 1"},
    {u"CursorOverPortrait", kAllowText, u"CenterOnObjectUnderCursorMessage"},
    {u"CursorOverPortrait", kAllowText, u"PerformPrimaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverPortrait", kAllowText, u"PerformSecondaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverPortrait", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverPortrait", kAllowAction, u"Pre_Selection"},
    {u"CursorOverPortrait", kAllowAction, u"Pre_PerformAction"},
    {u"CursorOverPortrait", kAllowAction, u"ShowSecondaryInteraction"},
    {u"CursorOverHostileNPC", kAllowText, u"SelectHostileUnderCursorMessage"},
    {u"CursorOverHostileNPC", kAllowText, u"PerformPrimaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverHostileNPC", kAllowText, u"PerformSecondaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverHostileNPC", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverHostileNPC", kAllowAction, u"DragSelect"},
    {u"CursorOverHostileNPC", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverHostileNPC", kAllowAction, u"Pre_Selection"},
    {u"CursorOverHostileNPC", kAllowAction, u"Pre_PerformAction"},
    {u"CursorOverHostileNPC", kAllowAction, u"ShowSecondaryInteraction"},
    {u"CursorOverPartyMember", kAllowText, u"SelectPartyMemberUnderCursorMessage 0"},
    {u"CursorOverPartyMember", kAllowText, u"SelectPartyMemberUnderCursorMessage 1"},
    {u"CursorOverPartyMember", kAllowText, u"CenterOnObjectUnderCursorMessage"},
    {u"CursorOverPartyMember", kAllowText, u"PerformPrimaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverPartyMember", kAllowText, u"PerformSecondaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverPartyMember", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverPartyMember", kAllowAction, u"DragSelect"},
    {u"CursorOverPartyMember", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverPartyMember", kAllowAction, u"Pre_Selection"},
    {u"CursorOverPartyMember", kAllowAction, u"Pre_PerformAction"},
    {u"CursorOverPartyMember", kAllowAction, u"ShowSecondaryInteraction"},
    {u"CursorOverStaticGeometry", kAllowText, u"PreMoveCharacterToLocationMessage"},
    {u"CursorOverStaticGeometry", kAllowText, u"MoveCharacterToLocationMessage"},
    {u"CursorOverStaticGeometry", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverStaticGeometry", kAllowAction, u"DragSelect"},
    {u"CursorOverStaticGeometry", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverStaticGeometry", kAllowAction, u"Pre_Selection"},
    {u"CursorOverNull", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverNull", kAllowText, u"PreMoveCharacterToLocationMessage"},
    {u"CursorOverNull", kAllowText, u"MoveCharacterToLocationMessage"},
    {u"CursorOverNull", kAllowAction, u"DragSelect"},
    {u"CursorOverNull", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverNull", kAllowAction, u"Pre_Selection"},
    {u"CursorOverUsableObject", kAllowText, u"PerformPrimaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverUsableObject", kAllowText, u"PerformSecondaryActionOnTargetUnderCursorMessage"},
    {u"CursorOverUsableObject", kAllowText, u"CenterOnMainPartyMemberMessage"},
    {u"CursorOverUsableObject", kAllowAction, u"DragSelect"},
    {u"CursorOverUsableObject", kAllowAction, u"InclusiveDragSelect"},
    {u"CursorOverUsableObject", kAllowAction, u"Pre_Selection"},
    {u"CursorOverUsableObject", kAllowAction, u"Pre_PerformAction"},
    {u"CursorOverUsableObject", kAllowAction, u"ShowSecondaryInteraction"},
    {u"DragSelectMode", kAllowAction, u"DragSelect"},
    {u"DragSelectMode", kAllowAction, u"InclusiveDragSelect"},
    {u"DragSelectMode", kAllowAction, u"Pre_Selection"},
    {u"TargetingModeOverValidTarget", kAllowText, u"PerformAbilityOnTargetUnderCursorMessage"},
    {u"TargetingModeOverValidTarget", kAllowText, u"PerformAbilityOnSelectedTargetMessage"},
    {u"TargetingModeOverValidTarget", kAllowText, u"CancelAbilityTargetingMessage"},
    {u"TargetingModeOverValidTarget", kAllowAction, u"Pre_PerformAbility"},
    {u"TargetingModeOverValidTarget", kBlockText, u"ToggleFullScreenGUIMessage MainMenu"},
    {u"TargetingModeOverInvalidTarget", kAllowText, u"CancelAbilityTargetingMessage"},
    {u"TargetingModeOverInvalidTarget", kBlockText, u"ToggleFullScreenGUIMessage MainMenu"},
    {u"TargetingModeOverGUI", kAllowText, u"CancelAbilityTargetingMessage"},
    {u"TargetingModeOverGUI", kBlockText, u"ToggleFullScreenGUIMessage MainMenu"},
    {u"Effect_DisableInput", kBlockText, u"DropItemMessage"},
    {u"Effect_DisableInput", kBlockText, u"EquipItemMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformAbilityMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformAbilityOnPlayerMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformAbilityOnSelectedTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformAbilityOnTargetUnderCursorMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformDefaultActionOnTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"PerformSecondaryActionOnTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"RequestTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectNextCreatureTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectNextHostileTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectNextUsableObjectMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectPreviousCreatureTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectPreviousHostileTargetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SelectPreviousUsableObjectMessage"},
    {u"Effect_DisableInput", kBlockText, u"SwitchWeaponSetMessage"},
    {u"Effect_DisableInput", kBlockText, u"SwitchWeaponSetNowMessage"},
    {u"Effect_DisableInput", kBlockText, u"UnequipItemMessage"},
    {u"Effect_DisableInput", kBlockAction, u"Pre_PerformAbility"},
    {u"Effect_DisableInput", kBlockAction, u"ShowSecondaryInteraction"},
    {u"Effect_DisableInput", kBlockAction, u"AccelerateCharacterLateral"},
    {u"Effect_DisableInput", kBlockAction, u"AccelerateCharacterForward"},
    {u"Effect_DisableInput", kBlockAction, u"LookAndRunForward"},
    {u"Effect_DisableInput", kBlockAction, u"MoveCharacterForward"},
    {u"Effect_DisableInput", kBlockAction, u"MoveCharacterBackward"},
    {u"Effect_DisableInput", kBlockAction, u"MoveCharacterLeft"},
    {u"Effect_DisableInput", kBlockAction, u"MoveCharacterRight"},
    {u"Effect_DisableMovement", kBlockAction, u"AccelerateCharacterLateral"},
    {u"Effect_DisableMovement", kBlockAction, u"AccelerateCharacterForward"},
    {u"Effect_DisableMovement", kBlockAction, u"LookAndRunForward"},
    {u"Effect_DisableMovement", kBlockAction, u"MoveCharacterForward"},
    {u"Effect_DisableMovement", kBlockAction, u"MoveCharacterBackward"},
    {u"Effect_DisableMovement", kBlockAction, u"MoveCharacterLeft"},
    {u"Effect_DisableMovement", kBlockAction, u"MoveCharacterRight"},
    {u"PostCutsceneInputFilter", kBlockText, u"ToggleFullScreenGUIMessage MainMenu"},
    {u"ResGraph", kAllowText, u"NextPageMessage"},
    {u"ResGraph", kAllowText, u"PrevPageMessage"},
    {u"Console", kAllowAction, u"CursorPosition"},
    {u"TrainingTutorialMode", kBlockText, u"SaveGameMessage -1 2"},
};

// The interface basics: what every mode and the exclusive interface contexts let through.
constexpr const char16_t* kInterfaceBasicsTexts[] = {
    u"CursorMovedMessage",
    u"TakeScreenshotMessage",
    u"OpenConsoleMessage",
    u"GUICursorLeftButtonDownMessage",
    u"GUICursorLeftButtonUpMessage",
    u"GUICursorLeftButtonDblClickMessage",
    u"GUICursorMiddleButtonDownMessage",
    u"GUICursorMiddleButtonUpMessage",
    u"GUICursorMiddleButtonDblClickMessage",
    u"GUICursorRightButtonDownMessage",
    u"GUICursorRightButtonUpMessage",
    u"GUICursorRightButtonDblClickMessage",
    u"GUICursorScrollDownMessage",
    u"GUICursorScrollUpMessage",
};
constexpr const char16_t* kInterfaceBasicsActions[] = {
    u"CursorPosition",
    u"GUILeftCursorButton",
    u"GUIMiddleCursorButton",
    u"GUIRightCursorButton",
};
constexpr const char16_t* kInterfaceBasicsContexts[] = {
    u"GameModeCombat", u"GameModeCutscene", u"GameModeDead", u"GameModeDialog", u"GameModeExplore",
    u"GameModeFixed", u"GameModeFlyCam", u"GameModeGUI", u"GameModeMovie", u"GameModePregame",
    u"GameModeCharGen", u"GameModeCharGen_LevelUp", u"GameModePartyPicker", u"GUITextInput", u"GUIPopup",
};

// World play: what exploring and fighting share (the quick slots are added by number).
constexpr const char16_t* kWorldPlayTexts[] = {
    u"UnpauseMessage",
    u"ActivateLinearTargetModeMessage",
    u"ActivateAnalogTargetModeMessage",
    u"DisplayLastFullScreenGUIMessage",
    u"SelectNextCharacterMessage",
    u"SelectPreviousCharacterMessage",
    u"PerformDefaultActionOnTargetMessage",
    u"PerformSecondaryActionOnTargetMessage",
    u"TeleportPlayerMessage",
    u"SelectPartyMemberIndexMessage 0 0",
    u"SelectPartyMemberIndexMessage 1 0",
    u"SelectPartyMemberIndexMessage 2 0",
    u"SelectPartyMemberIndexMessage 3 0",
    u"SelectPartyMemberIndexMessage 0 1",
    u"SelectPartyMemberIndexMessage 1 1",
    u"SelectPartyMemberIndexMessage 2 1",
    u"SelectPartyMemberIndexMessage 3 1",
    u"ToggleFullPartySelectMessage",
    u"ToggleHoldPartyMessage",
    u"CameraZoomInMessage",
    u"CameraZoomOutMessage",
    u"UserTogglePauseMessage",
    u"ToggleFullScreenGUIMessage CharacterRecord",
    u"ToggleFullScreenGUIMessage Journal",
    u"ToggleFullScreenGUIMessage Inventory",
    u"ToggleFullScreenGUIMessage Skills",
    u"ToggleFullScreenGUIMessage SpellsTalents",
    u"ToggleFullScreenGUIMessage Options",
    u"ToggleFullScreenGUIMessage Map",
    u"ToggleFullScreenGUIMessage WorldMap",
    u"ToggleFullScreenGUIMessage MainMenu",
    u"ToggleFullScreenGUIMessage Tactics",
    u"ToggleMainInterfaceMessage",
    u"ToggleRunWalkMessage",
    u"EnableObjectGlowMessage",
    u"DisableObjectGlowMessage",
    u"LoadGameMessage -1 2",
    u"InvokeCallbackMessage Quickbar Quickbar.SwitchWeaponSet",
};
constexpr const char16_t* kQuickslotText = u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot ";
constexpr int32_t kQuickslotCount = 11;
constexpr const char16_t* kWorldPlayActions[] = {
    u"DisableMovement",
    u"RadialTargetingXAxis",
    u"RadialTargetingYAxis",
    u"RadialTargetMode",
    u"SelectionFilterParty",
    u"SelectionFilterPlayer",
    u"SelectionFilterHostile",
    u"SelectionFilterNeutral",
    u"SelectionFilterObjects",
    u"LinearAnalogTargetX",
    u"LinearAnalogTargetY",
    u"LinearAnalogTargetMode",
    u"ControlCameraZoomIn",
    u"ControlCameraZoomOut",
    u"ControlCameraYaw",
    u"ControlCameraZoom",
    u"CameraControlMode_Yaw",
    u"CameraControlMode_Pitch",
    u"CameraControlMode_Zoom",
    u"ControlCameraIncreasePitch",
    u"ControlCameraDecreasePitch",
    u"CameraControlMode",
    u"CameraControlMode_SuppressZoom",
    u"CameraPanMode",
    u"CameraPanMode_Horizontal",
    u"CameraPanMode_Vertical",
    u"MoveCameraLeft",
    u"MoveCameraRight",
    u"AccelerateCharacterLateral",
    u"AccelerateCharacterForward",
    u"LookAndRunForward",
    u"MoveCharacterForward",
    u"MoveCharacterBackward",
    u"MoveCharacterLeft",
    u"MoveCharacterRight",
    u"ControlCameraUp",
    u"ControlCameraDown",
    u"ControlCameraLeft",
    u"ControlCameraRight",
    u"ObjectGlowEnabled",
    u"DisplayHealthBarFloaties",
    u"SelectionModifier",
    u"ForceSelfTarget",
};
constexpr const char16_t* kWorldPlayContexts[] = {u"GameModeExplore", u"GameModeCombat"};

int32_t ActionId(const char16_t* name)
{
    return static_cast<int32_t>(YDInput::GetActionNameRegistry().NumberOf(YDBase::YDString(name)));
}

template <size_t N>
void AllowShared(const char16_t* const (&texts)[N], const char16_t* const* contexts, size_t count)
{
    for (const char16_t* text : texts)
        AllowMessageInContexts(YDBase::YDString(text), contexts, count);
}
}

using namespace GameInputContextsLocal;

void AllowMessageInContexts(const YDBase::YDString& text, const char16_t* const* contexts, size_t count)
{
    YDInput::InputContextManager& manager = YDInput::InputContextManager::Get();
    for (size_t i = 0; i < count; ++i)
        manager.GetContext(YDBase::YDString(contexts[i])).EnableGameMessage(text);
}

void AllowActionInContexts(int32_t actionId, const char16_t* const* contexts, size_t count)
{
    YDInput::InputContextManager& manager = YDInput::InputContextManager::Get();
    for (size_t i = 0; i < count; ++i)
        manager.GetContext(YDBase::YDString(contexts[i])).EnableGameState(actionId);
}

void BuildInputContexts()
{
    // The actions are named; their numbers are the registry's.
    RegisterActionNames();
    YDInput::InputContextManager& manager = YDInput::InputContextManager::Get();
    for (const ContextRow& row : kContexts)
    {
        YDInput::InputContext& context = manager.GetContext(YDBase::YDString(row.name));
        if (row.flags & kExclusiveMessages)
            context.blockGameMessagesByDefault = true;
        if (row.flags & kExclusiveActions)
            context.blockGameStatesByDefault = true;
        if (row.flags & kAllMessages)
            context.SetAllGameMessagesEnabled(true);
    }
    for (const ContextEntry& entry : kEntries)
    {
        YDInput::InputContext& context = manager.GetContext(YDBase::YDString(entry.context));
        switch (entry.kind)
        {
        case kAllowText:
            context.EnableGameMessage(YDBase::YDString(entry.value));
            break;
        case kAllowAction:
            context.EnableGameState(ActionId(entry.value));
            break;
        case kBlockText:
            context.BlockGameMessage(YDBase::YDString(entry.value));
            break;
        case kBlockAction:
            context.BlockGameState(ActionId(entry.value));
            break;
        }
    }

    AllowShared(kInterfaceBasicsTexts, kInterfaceBasicsContexts, std::size(kInterfaceBasicsContexts));
    for (const char16_t* action : kInterfaceBasicsActions)
        AllowActionInContexts(ActionId(action), kInterfaceBasicsContexts, std::size(kInterfaceBasicsContexts));
    AllowShared(kWorldPlayTexts, kWorldPlayContexts, std::size(kWorldPlayContexts));
    for (int32_t slot = 0; slot < kQuickslotCount; ++slot)
    {
        const std::u16string text = kQuickslotText + std::u16string(slot >= 10 ? u"1" : u"") +
                                    static_cast<char16_t>(u'0' + slot % 10);
        AllowMessageInContexts(YDBase::YDString(text.c_str()), kWorldPlayContexts, std::size(kWorldPlayContexts));
    }
    for (const char16_t* action : kWorldPlayActions)
        AllowActionInContexts(ActionId(action), kWorldPlayContexts, std::size(kWorldPlayContexts));
}
}
