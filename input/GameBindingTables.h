#pragma once
// The game's key-binding groups and fixed bindings as data, read once by
// QMInput::RegisterInputBindings and QMInput::SetDefaultKeyMappings (input/GameBindings.h). Inputs
// are written as the names of the input-name table and parsed when they are registered; actions
// are named as in input/ActionNames.h. Gamepad inputs have no device behind them, so their
// bindings never fire, but they are registered like the others.

#include "input/InputCode.h"

#include <cstdint>

namespace QMInput::BindingTables
{
namespace Kind = YDInput::InputEventKind;
using Code = YDInput::InputCode;

inline constexpr uint32_t kNoDescription = 0xFFFFFFFFu;

struct BindingGroupRow
{
    const char16_t* name;
    // A talk-table string id, or kNoDescription.
    uint32_t description;
    // An input may go to the group when one of its bindings can carry it, rather than all of them.
    bool anyBindingDecides;
    // Kept out of the key-bindings file.
    bool notStored;
};

struct GroupBindingRow
{
    const char16_t* group;
    // The message's trigger code (device and kind); 0 for an action.
    uint32_t trigger;
    const char16_t* message;
    const char16_t* action;
};

struct FixedMessageRow
{
    const char16_t* input;
    uint32_t modifiers;
    // The event kind without its device, which is the input's.
    uint32_t kind;
    const char16_t* message;
    bool ignoresModifiers;
};

struct FixedActionRow
{
    const char16_t* input;
    // Both inputs must be held; null for a one-input binding.
    const char16_t* secondInput;
    uint32_t modifiers;
    const char16_t* action;
    // Bound under each of the eight combinations of Shift, Alt and Control, so that the action
    // answers whatever modifiers are held.
    bool anyModifiers;
};

struct DefaultMappingRow
{
    const char16_t* group;
    int32_t slot;
    uint32_t modifiers;
    const char16_t* input;
};

// The key-binding groups in registration order, which is the order of the remapping list and of
// the key-bindings file.
inline constexpr BindingGroupRow kBindingGroups[] = {
    {u"SelectPartyMember1", 373290, false, false},
    {u"SelectPartyMember2", 373291, false, false},
    {u"SelectPartyMember3", 373292, false, false},
    {u"SelectPartyMember4", 373293, false, false},
    {u"SelectPartyMember1Inclusive", 374368, false, false},
    {u"SelectPartyMember2Inclusive", 374369, false, false},
    {u"SelectPartyMember3Inclusive", 374370, false, false},
    {u"SelectPartyMember4Inclusive", 374371, false, false},
    {u"ToggleFullPartySelect", 373294, false, false},
    {u"SwapWeaponSets", 373295, false, false},
    {u"ToggleCharacterRecord", 373296, false, false},
    {u"ToggleJournal", 373297, false, false},
    {u"ToggleInventory", 373298, false, false},
    {u"ToggleSkills", 373299, false, false},
    {u"ToggleSpellsTalents", 373300, false, false},
    {u"ToggleMap", 373302, false, false},
    {u"ToggleWorldMap", 373303, false, false},
    {u"ToggleMainMenu", 373304, false, false},
    {u"ToggleTactics", 373305, false, false},
    {u"TogglePause", 373306, false, false},
    {u"QuickSave", 373307, false, false},
    {u"QuickLoad", 373308, false, false},
    {u"HighlightObjects", 373309, false, false},
    {u"ActivateQuickslot1", 373310, false, false},
    {u"ActivateQuickslot2", 373311, false, false},
    {u"ActivateQuickslot3", 373312, false, false},
    {u"ActivateQuickslot4", 373313, false, false},
    {u"ActivateQuickslot5", 373314, false, false},
    {u"ActivateQuickslot6", 373315, false, false},
    {u"ActivateQuickslot7", 373316, false, false},
    {u"ActivateQuickslot8", 373317, false, false},
    {u"ActivateQuickslot9", 373318, false, false},
    {u"ActivateQuickslot10", 373319, false, false},
    {u"Screenshot", 373320, false, false},
    {u"OpenConsole", kNoDescription, false, false},
    {u"HideMainInterface", 373321, false, false},
    {u"PanCameraUp", 373322, false, false},
    {u"PanCameraDown", 373323, false, false},
    {u"PanCameraLeft", 373324, false, false},
    {u"PanCameraRight", 373325, false, false},
    {u"RunCharacterForward", 373326, false, false},
    {u"RunCharacterBackward", 373327, false, false},
    {u"RunCharacterLeft", 373328, false, false},
    {u"RunCharacterRight", 373329, false, false},
    {u"ToggleRunWalk", 390806, false, false},
    {u"MoveCameraLeft", 373330, false, false},
    {u"MoveCameraRight", 373331, false, false},
    {u"PanCamera", 373332, false, false},
    {u"ZoomIn", 376594, true, false},
    {u"ZoomOut", 376595, true, false},
    {u"PerformPrimaryAction", kNoDescription, false, true},
    {u"PerformSecondaryAction", kNoDescription, false, true},
    {u"ToggleHoldParty", 383016, false, false},
};

// What stands behind each group, in the groups' order: a message (its kind for a keyboard input, or a
// mouse input for the zoom and primary-action groups; a move to another device adapts it) or an
// action. Both start unbound and follow the input later mapped to the group's slot.
inline constexpr GroupBindingRow kGroupBindings[] = {
    {u"SelectPartyMember1", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 0 0", nullptr},
    {u"SelectPartyMember2", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 1 0", nullptr},
    {u"SelectPartyMember3", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 2 0", nullptr},
    {u"SelectPartyMember4", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 3 0", nullptr},
    {u"SelectPartyMember1Inclusive", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 0 1", nullptr},
    {u"SelectPartyMember2Inclusive", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 1 1", nullptr},
    {u"SelectPartyMember3Inclusive", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 2 1", nullptr},
    {u"SelectPartyMember4Inclusive", Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 3 1", nullptr},
    {u"ToggleFullPartySelect", Kind::KeyboardPressed, u"ToggleFullPartySelectMessage", nullptr},
    {u"SwapWeaponSets", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.SwitchWeaponSet", nullptr},
    {u"ToggleCharacterRecord", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage CharacterRecord", nullptr},
    {u"ToggleJournal", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Journal", nullptr},
    {u"ToggleInventory", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Inventory", nullptr},
    {u"ToggleSkills", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Skills", nullptr},
    {u"ToggleSpellsTalents", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage SpellsTalents", nullptr},
    {u"ToggleMap", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Map", nullptr},
    {u"ToggleWorldMap", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage WorldMap", nullptr},
    {u"ToggleMainMenu", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage MainMenu", nullptr},
    {u"ToggleTactics", Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Tactics", nullptr},
    {u"TogglePause", Kind::KeyboardPressed, u"UserTogglePauseMessage", nullptr},
    {u"QuickSave", Kind::KeyboardPressed, u"SaveGameMessage -1 2", nullptr},
    {u"QuickLoad", Kind::KeyboardPressed, u"LoadGameMessage -1 2", nullptr},
    {u"HighlightObjects", Kind::KeyboardPressed, u"EnableObjectGlowMessage", nullptr},
    {u"HighlightObjects", Kind::KeyboardReleased, u"DisableObjectGlowMessage", nullptr},
    {u"HighlightObjects", Kind::KeyboardPressed, u"ShowAllGuiLabelsMessage 1", nullptr},
    {u"HighlightObjects", Kind::KeyboardReleased, u"ShowAllGuiLabelsMessage 0", nullptr},
    {u"HighlightObjects", 0, nullptr, u"ObjectGlowEnabled"},
    {u"HighlightObjects", 0, nullptr, u"DisplayHealthBarFloaties"},
    {u"ActivateQuickslot1", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 1", nullptr},
    {u"ActivateQuickslot2", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 2", nullptr},
    {u"ActivateQuickslot3", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 3", nullptr},
    {u"ActivateQuickslot4", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 4", nullptr},
    {u"ActivateQuickslot5", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 5", nullptr},
    {u"ActivateQuickslot6", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 6", nullptr},
    {u"ActivateQuickslot7", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 7", nullptr},
    {u"ActivateQuickslot8", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 8", nullptr},
    {u"ActivateQuickslot9", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 9", nullptr},
    {u"ActivateQuickslot10", Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 10", nullptr},
    {u"Screenshot", Kind::KeyboardPressed, u"TakeScreenshotMessage", nullptr},
    {u"OpenConsole", Kind::KeyboardPressed, u"OpenConsoleMessage", nullptr},
    {u"HideMainInterface", Kind::KeyboardPressed, u"ToggleMainInterfaceMessage", nullptr},
    {u"PanCameraUp", 0, nullptr, u"ControlCameraUp"},
    {u"PanCameraDown", 0, nullptr, u"ControlCameraDown"},
    {u"PanCameraLeft", 0, nullptr, u"ControlCameraLeft"},
    {u"PanCameraRight", 0, nullptr, u"ControlCameraRight"},
    {u"RunCharacterForward", 0, nullptr, u"MoveCharacterForward"},
    {u"RunCharacterBackward", 0, nullptr, u"MoveCharacterBackward"},
    {u"RunCharacterLeft", 0, nullptr, u"MoveCharacterLeft"},
    {u"RunCharacterRight", 0, nullptr, u"MoveCharacterRight"},
    {u"ToggleRunWalk", Kind::KeyboardPressed, u"ToggleRunWalkMessage", nullptr},
    {u"MoveCameraLeft", 0, nullptr, u"MoveCameraLeft"},
    {u"MoveCameraRight", 0, nullptr, u"MoveCameraRight"},
    {u"PanCamera", 0, nullptr, u"CameraPanMode"},
    {u"ZoomIn", Kind::MouseWheelStep, u"CameraZoomInMessage", nullptr},
    {u"ZoomIn", 0, nullptr, u"ControlCameraZoomIn"},
    {u"ZoomOut", Kind::MouseWheelStep, u"CameraZoomOutMessage", nullptr},
    {u"ZoomOut", 0, nullptr, u"ControlCameraZoomOut"},
    {u"PerformPrimaryAction", Kind::MouseReleased, u"PerformPrimaryActionOnTargetUnderCursorMessage", nullptr},
    {u"PerformSecondaryAction", Kind::MouseReleased, u"PerformSecondaryActionOnTargetUnderCursorMessage", nullptr},
    {u"ToggleHoldParty", Kind::KeyboardPressed, u"ToggleHoldPartyMessage", nullptr},
};

// The message bindings the player cannot change, in registration order: bindings of one input and
// kind send their messages in this order.
inline constexpr FixedMessageRow kFixedMessageBindings[] = {
    {u"Mouse::XAxisDelta", 0, Kind::kAxisMoved, u"CursorMovedMessage", false},
    {u"Mouse::YAxisDelta", 0, Kind::kAxisMoved, u"CursorMovedMessage", false},
    {u"Mouse::WheelUp", 0, Kind::kWheelStep, u"CursorScrollUpMessage", false},
    {u"Mouse::WheelDown", 0, Kind::kWheelStep, u"CursorScrollDownMessage", false},
    {u"Keyboard::Button_Next", 0, Kind::kPressed, u"NextPageMessage", false},
    {u"Keyboard::Button_Prior", 0, Kind::kPressed, u"PrevPageMessage", false},
    {u"Mouse::WheelUp", 0, Kind::kWheelStep, u"GUICursorScrollUpMessage", true},
    {u"Mouse::WheelDown", 0, Kind::kWheelStep, u"GUICursorScrollDownMessage", true},
    {u"Mouse::LeftClick", 0, Kind::kPressed, u"GUICursorLeftButtonDownMessage", true},
    {u"Mouse::LeftClick", 0, Kind::kReleased, u"GUICursorLeftButtonUpMessage", true},
    {u"Mouse::LeftClick", 0, Kind::kDoubleClicked, u"GUICursorLeftButtonDblClickMessage", true},
    {u"Mouse::MiddleClick", 0, Kind::kPressed, u"GUICursorMiddleButtonDownMessage", true},
    {u"Mouse::MiddleClick", 0, Kind::kReleased, u"GUICursorMiddleButtonUpMessage", true},
    {u"Mouse::MiddleClick", 0, Kind::kDoubleClicked, u"GUICursorMiddleButtonDblClickMessage", true},
    {u"Mouse::RightClick", 0, Kind::kPressed, u"GUICursorRightButtonDownMessage", true},
    {u"Mouse::RightClick", 0, Kind::kReleased, u"GUICursorRightButtonUpMessage", true},
    {u"Mouse::RightClick", 0, Kind::kDoubleClicked, u"GUICursorRightButtonDblClickMessage", true},
    {u"Gamepad::Start", 0, Kind::kReleased, u"DisplayLastFullScreenGUIMessage", false},
    {u"Gamepad::DPadUp", 0, Kind::kReleased, u"SelectNextCharacterMessage", false},
    {u"Gamepad::DPadDown", 0, Kind::kReleased, u"SelectPreviousCharacterMessage", false},
    {u"Gamepad::BottomAction", 0, Kind::kReleased, u"PerformDefaultActionOnTargetMessage", false},
    {u"Gamepad::RightAction", 0, Kind::kReleased, u"PerformSecondaryActionOnTargetMessage", false},
    {u"Gamepad::RightShoulder", 0, Kind::kPressed, u"UnpauseMessage", false},
    {u"Gamepad::LeftShoulder", 0, Kind::kPressed, u"UnpauseMessage", false},
    {u"Gamepad::LeftShoulder", 0, Kind::kReleased, u"ActivateLinearTargetModeMessage", false},
    {u"Gamepad::RightShoulder", 0, Kind::kReleased, u"ActivateAnalogTargetModeMessage", false},
    {u"Gamepad::Back", 0, Kind::kReleased, u"UserTogglePauseMessage", false},
    {u"Mouse::LeftClick", 0, Kind::kReleased, u"SelectPartyMemberUnderCursorMessage 0", false},
    {u"Mouse::LeftClick", Code::kShift, Kind::kReleased, u"SelectPartyMemberUnderCursorMessage 1", false},
    {u"Mouse::LeftClick", 0, Kind::kReleased, u"SelectHostileUnderCursorMessage", false},
    {u"Mouse::LeftClick", 0, Kind::kDoubleClicked, u"CenterOnObjectUnderCursorMessage", false},
    {u"Mouse::LeftClick", 0, Kind::kReleased, u"StopDragSelectMessage", false},
    {u"Mouse::LeftClick", Code::kShift, Kind::kReleased, u"StopDragSelectMessage", false},
    {u"Mouse::LeftClick", 0, Kind::kReleased, u"PerformAbilityOnTargetUnderCursorMessage", false},
    {u"Keyboard::Button_Escape", 0, Kind::kPressed, u"CancelAbilityTargetingMessage", false},
    {u"Mouse::RightClick", 0, Kind::kReleased, u"CancelAbilityTargetingMessage", true},
    {u"Gamepad::RightAction", 0, Kind::kReleased, u"CancelAbilityTargetingMessage", false},
    {u"Gamepad::LeftAction", 0, Kind::kReleased, u"PerformAbilityOnSelectedTargetMessage", false},
    {u"Mouse::RightClick", 0, Kind::kPressed, u"PreMoveCharacterToLocationMessage", true},
    {u"Mouse::RightClick", 0, Kind::kDoubleClicked, u"PreMoveCharacterToLocationMessage", true},
    {u"Mouse::RightClick", 0, Kind::kReleased, u"MoveCharacterToLocationMessage", true},
    {u"Keyboard::Button_Escape", 0, Kind::kPressed, u"SkipCutsceneMessage", false},
    {u"Gamepad::LeftAction", 0, Kind::kReleased, u"SkipCutsceneMessage", false},
    {u"Keyboard::Button_Escape", 0, Kind::kPressed, u"SkipDialogMessage", false},
    {u"Keyboard::Button_1", 0, Kind::kPressed, u"SelectResponseMessage 0", false},
    {u"Keyboard::Button_2", 0, Kind::kPressed, u"SelectResponseMessage 1", false},
    {u"Keyboard::Button_3", 0, Kind::kPressed, u"SelectResponseMessage 2", false},
    {u"Keyboard::Button_4", 0, Kind::kPressed, u"SelectResponseMessage 3", false},
    {u"Keyboard::Button_5", 0, Kind::kPressed, u"SelectResponseMessage 4", false},
    {u"Keyboard::Button_6", 0, Kind::kPressed, u"SelectResponseMessage 5", false},
    {u"Gamepad::Start", 0, Kind::kReleased, u"HideFullScreenGUIMessage", false},
    {u"Keyboard::Button_Escape", 0, Kind::kPressed, u"PopGUIScreenMessage", false},
    {u"Gamepad::RightTrigger", 0, Kind::kReleased, u"CycleFullScreenGUIRightMessage", false},
    {u"Gamepad::LeftTrigger", 0, Kind::kReleased, u"CycleFullScreenGUILeftMessage", false},
    {u"Keyboard::Button_Escape", 0, Kind::kPressed, u"SkipMovieMessage", false},
    {u"Keyboard::Button_Space", 0, Kind::kPressed, u"SkipMovieMessage", false},
    {u"Gamepad::RightAction", 0, Kind::kReleased, u"SkipMovieMessage", false},
    {u"Gamepad::LeftAction", 0, Kind::kReleased, u"SkipMovieMessage", false},
    {u"Gamepad::TopAction", 0, Kind::kReleased, u"SkipMovieMessage", false},
    {u"Gamepad::BottomAction", 0, Kind::kReleased, u"SkipMovieMessage", false},
};

// The action bindings the player cannot change. "Keyboard::BUTTON_NONE" with a modifier means that
// modifier held alone.
inline constexpr FixedActionRow kFixedActionBindings[] = {
    {u"Mouse::LeftClick", nullptr, 0, u"GUILeftCursorButton", false},
    {u"Mouse::MiddleClick", nullptr, 0, u"GUIMiddleCursorButton", false},
    {u"Mouse::RightClick", nullptr, 0, u"GUIRightCursorButton", false},
    {u"Mouse::LeftClick", nullptr, 0, u"Pre_Selection", false},
    {u"Mouse::LeftClick", nullptr, Code::kShift, u"Pre_Selection", false},
    {u"Mouse::LeftClick", nullptr, 0, u"DragSelect", false},
    {u"Mouse::LeftClick", nullptr, Code::kShift, u"InclusiveDragSelect", false},
    {u"Mouse::LeftClick", nullptr, 0, u"Pre_PerformAbility", false},
    {u"Mouse::RightClick", nullptr, 0, u"Pre_PerformAction", false},
    {u"Mouse::RightClick", nullptr, Code::kShift, u"Pre_PerformAction", false},
    {u"Keyboard::BUTTON_NONE", nullptr, Code::kShift, u"ShowSecondaryInteraction", false},
    {u"Gamepad::ThumbLX", nullptr, 0, u"AccelerateCharacterLateral", false},
    {u"Gamepad::ThumbLY", nullptr, 0, u"AccelerateCharacterForward", false},
    {u"Mouse::LeftClick", u"Mouse::RightClick", 0, u"LookAndRunForward", true},
    {u"Gamepad::ThumbRX", nullptr, 0, u"ControlCameraYaw", false},
    {u"Gamepad::ThumbRY", nullptr, 0, u"ControlCameraZoom", false},
    {u"Mouse::XAxisDelta", nullptr, 0, u"CameraControlMode_Yaw", false},
    {u"Mouse::YAxisDelta", nullptr, 0, u"CameraControlMode_Pitch", false},
    {u"Mouse::YAxisDelta", nullptr, 0, u"CameraControlMode_Zoom", false},
    {u"Keyboard::Button_Home", nullptr, 0, u"ControlCameraIncreasePitch", false},
    {u"Keyboard::Button_End", nullptr, 0, u"ControlCameraDecreasePitch", false},
    {u"Mouse::RightClick", nullptr, 0, u"CameraControlMode", true},
    {u"Mouse::RightClick", nullptr, 0, u"CameraControlMode_SuppressZoom", true},
    {u"Mouse::XAxisDelta", nullptr, 0, u"CameraPanMode_Horizontal", false},
    {u"Mouse::YAxisDelta", nullptr, 0, u"CameraPanMode_Vertical", false},
    {u"Mouse::XAxisDelta", nullptr, 0, u"FlyCam_Yaw", false},
    {u"Mouse::YAxisDelta", nullptr, 0, u"FlyCam_Pitch", false},
    {u"Keyboard::Button_A", nullptr, 0, u"FlyCam_MoveLeft", true},
    {u"Keyboard::Button_D", nullptr, 0, u"FlyCam_MoveRight", true},
    {u"Keyboard::Button_W", nullptr, 0, u"FlyCam_MoveForward", true},
    {u"Keyboard::Button_S", nullptr, 0, u"FlyCam_MoveBackward", true},
    {u"Mouse::LeftClick", u"Mouse::RightClick", 0, u"FlyCam_MoveForward", true},
    {u"Mouse::MiddleClick", nullptr, 0, u"FlyCam_DollyMode", true},
    {u"Mouse::RightClick", nullptr, 0, u"FlyCam_LookMode", true},
    {u"Keyboard::BUTTON_NONE", nullptr, Code::kShift, u"FlyCam_MoveSlow", false},
    {u"Keyboard::BUTTON_NONE", nullptr, Code::kAlt, u"FlyCam_MoveFast", false},
    {u"Gamepad::DPadRight", nullptr, 0, u"FlyCam_MoveRight", false},
    {u"Gamepad::DPadUp", nullptr, 0, u"FlyCam_MoveForward", false},
    {u"Gamepad::DPadDown", nullptr, 0, u"FlyCam_MoveBackward", false},
    {u"Gamepad::ThumbRX", nullptr, 0, u"FlyCam_YawRatio", false},
    {u"Gamepad::ThumbRY", nullptr, 0, u"FlyCam_PitchRatio", false},
    {u"Gamepad::ThumbLX", nullptr, 0, u"FlyCam_PanRatio", false},
    {u"Gamepad::ThumbLY", nullptr, 0, u"FlyCam_ElevateRatio", false},
    {u"Cursor::XAxis", u"Cursor::YAxis", 0, u"CursorPosition", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"ObjectGlowEnabled", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"ObjectGlowEnabled", false},
    {u"Keyboard::BUTTON_NONE", nullptr, Code::kShift, u"SelectionModifier", false},
    {u"Keyboard::BUTTON_NONE", nullptr, Code::kAlt, u"ForceSelfTarget", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"DisableMovement", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"DisableMovement", false},
    {u"Gamepad::ThumbLX", nullptr, 0, u"RadialTargetingXAxis", false},
    {u"Gamepad::ThumbLY", nullptr, 0, u"RadialTargetingYAxis", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"RadialTargetMode", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"SelectionFilterParty", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"SelectionFilterPlayer", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"SelectionFilterHostile", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"SelectionFilterNeutral", false},
    {u"Gamepad::RightShoulder", nullptr, 0, u"SelectionFilterObjects", false},
    {u"Gamepad::ThumbLX", nullptr, 0, u"LinearAnalogTargetX", false},
    {u"Gamepad::ThumbLY", nullptr, 0, u"LinearAnalogTargetY", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"LinearAnalogTargetMode", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"SelectionFilterParty", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"SelectionFilterPlayer", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"SelectionFilterHostile", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"SelectionFilterNeutral", false},
    {u"Gamepad::LeftShoulder", nullptr, 0, u"SelectionFilterObjects", false},
};

// The built-in mappings, in the order they are made; every slot not named stays unbound.
inline constexpr DefaultMappingRow kDefaultKeyMappings[] = {
    {u"SelectPartyMember1", 0, 0, u"Keyboard::Button_F1"},
    {u"SelectPartyMember2", 0, 0, u"Keyboard::Button_F2"},
    {u"SelectPartyMember3", 0, 0, u"Keyboard::Button_F3"},
    {u"SelectPartyMember4", 0, 0, u"Keyboard::Button_F4"},
    {u"SelectPartyMember1Inclusive", 0, Code::kShift, u"Keyboard::Button_F1"},
    {u"SelectPartyMember2Inclusive", 0, Code::kShift, u"Keyboard::Button_F2"},
    {u"SelectPartyMember3Inclusive", 0, Code::kShift, u"Keyboard::Button_F3"},
    {u"SelectPartyMember4Inclusive", 0, Code::kShift, u"Keyboard::Button_F4"},
    {u"ToggleFullPartySelect", 0, 0, u"Keyboard::Button_Equals"},
    {u"ToggleFullPartySelect", 1, Code::kControl, u"Keyboard::Button_A"},
    {u"ToggleHoldParty", 0, 0, u"Keyboard::Button_H"},
    {u"SwapWeaponSets", 0, 0, u"Keyboard::Button_Slash"},
    {u"ToggleCharacterRecord", 0, 0, u"Keyboard::Button_C"},
    {u"ToggleJournal", 0, 0, u"Keyboard::Button_J"},
    {u"ToggleInventory", 0, 0, u"Keyboard::Button_I"},
    {u"ToggleSkills", 0, 0, u"Keyboard::Button_K"},
    {u"ToggleSpellsTalents", 0, 0, u"Keyboard::Button_P"},
    {u"ToggleMap", 0, 0, u"Keyboard::Button_M"},
    {u"ToggleWorldMap", 0, 0, u"Keyboard::Button_N"},
    {u"ToggleMainMenu", 0, 0, u"Keyboard::Button_Escape"},
    {u"ToggleTactics", 0, 0, u"Keyboard::Button_Backslash"},
    {u"TogglePause", 0, 0, u"Keyboard::Button_Space"},
    {u"QuickSave", 0, 0, u"Keyboard::Button_F5"},
    {u"QuickLoad", 0, 0, u"Keyboard::Button_F9"},
    {u"HighlightObjects", 0, 0, u"Keyboard::Button_Tab"},
    {u"ActivateQuickslot1", 0, 0, u"Keyboard::Button_1"},
    {u"ActivateQuickslot2", 0, 0, u"Keyboard::Button_2"},
    {u"ActivateQuickslot3", 0, 0, u"Keyboard::Button_3"},
    {u"ActivateQuickslot4", 0, 0, u"Keyboard::Button_4"},
    {u"ActivateQuickslot5", 0, 0, u"Keyboard::Button_5"},
    {u"ActivateQuickslot6", 0, 0, u"Keyboard::Button_6"},
    {u"ActivateQuickslot7", 0, 0, u"Keyboard::Button_7"},
    {u"ActivateQuickslot8", 0, 0, u"Keyboard::Button_8"},
    {u"ActivateQuickslot9", 0, 0, u"Keyboard::Button_9"},
    {u"ActivateQuickslot10", 0, 0, u"Keyboard::Button_0"},
    {u"Screenshot", 0, 0, u"Keyboard::Button_Sysrq"},
    {u"HideMainInterface", 0, 0, u"Keyboard::Button_V"},
    {u"OpenConsole", 0, 0, u"Keyboard::Button_Grave"},
    {u"PanCameraUp", 0, 0, u"Keyboard::Button_Up"},
    {u"PanCameraDown", 0, 0, u"Keyboard::Button_Down"},
    {u"PanCameraLeft", 0, 0, u"Keyboard::Button_Left"},
    {u"PanCameraRight", 0, 0, u"Keyboard::Button_Right"},
    {u"RunCharacterForward", 0, 0, u"Keyboard::Button_W"},
    {u"RunCharacterBackward", 0, 0, u"Keyboard::Button_S"},
    {u"RunCharacterLeft", 0, 0, u"Keyboard::Button_Q"},
    {u"RunCharacterRight", 0, 0, u"Keyboard::Button_E"},
    {u"ToggleRunWalk", 0, 0, u"Keyboard::Button_Divide"},
    {u"MoveCameraLeft", 0, 0, u"Keyboard::Button_A"},
    {u"MoveCameraRight", 0, 0, u"Keyboard::Button_D"},
    {u"MoveCameraLeft", 1, Code::kShift, u"Keyboard::Button_A"},
    {u"MoveCameraRight", 1, Code::kShift, u"Keyboard::Button_D"},
    {u"PanCamera", 0, 0, u"Mouse::MiddleClick"},
    {u"ZoomIn", 0, 0, u"Mouse::WheelUp"},
    {u"ZoomOut", 0, 0, u"Mouse::WheelDown"},
    {u"ZoomIn", 1, 0, u"Keyboard::Button_Next"},
    {u"ZoomOut", 1, 0, u"Keyboard::Button_Prior"},
};
}
