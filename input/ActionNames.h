#pragma once
// The game's numbered actions by name, as QMInput::RegisterActionNames puts them into the
// action-name registry and interface movies address them. Ids follow the list's order except for
// the four interface mouse actions (54-56) and "DisableMovement" (57), which sit before
// "RadialPartySelectMode" (58) in the list but keep their own numbers. Game code below input/ asks
// for actions by these numbers through Ydrin::IInputSystem.

#include <cstdint>

namespace QMInput
{
struct ActionName
{
    const char16_t* name;
    int32_t id;
};

inline constexpr ActionName kActionNames[] = {
    {u"AccelerateCharacterLateral", 0},
    {u"AccelerateCharacterForward", 1},
    {u"MoveCharacterForward", 2},
    {u"MoveCharacterBackward", 3},
    {u"MoveCharacterLeft", 4},
    {u"MoveCharacterRight", 5},
    {u"LookAndRunForward", 6},
    {u"ControlCameraYaw", 7},
    {u"ControlCameraZoom", 8},
    {u"ControlCameraIncreasePitch", 9},
    {u"ControlCameraDecreasePitch", 10},
    {u"CameraControlMode_Yaw", 11},
    {u"CameraControlMode_Pitch", 12},
    {u"CameraControlMode_Zoom", 13},
    {u"CameraControlMode", 14},
    {u"CameraControlMode_SuppressZoom", 15},
    {u"CameraPanMode", 16},
    {u"CameraPanMode_Horizontal", 17},
    {u"CameraPanMode_Vertical", 18},
    {u"ControlCameraUp", 19},
    {u"ControlCameraDown", 20},
    {u"ControlCameraLeft", 21},
    {u"ControlCameraRight", 22},
    {u"ControlCameraZoomIn", 23},
    {u"ControlCameraZoomOut", 24},
    {u"FreeLookMode", 25},
    {u"MoveCameraLeft", 26},
    {u"MoveCameraRight", 27},
    {u"FlyCam_Yaw", 28},
    {u"FlyCam_Pitch", 29},
    {u"FlyCam_MoveLeft", 30},
    {u"FlyCam_MoveRight", 31},
    {u"FlyCam_MoveForward", 32},
    {u"FlyCam_MoveBackward", 33},
    {u"FlyCam_MoveFast", 34},
    {u"FlyCam_MoveSlow", 35},
    {u"FlyCam_PanMode", 36},
    {u"FlyCam_DollyMode", 37},
    {u"FlyCam_LookMode", 38},
    {u"FlyCam_YawRatio", 39},
    {u"FlyCam_PitchRatio", 40},
    {u"FlyCam_PanRatio", 41},
    {u"FlyCam_ElevateRatio", 42},
    {u"CursorPosition", 43},
    {u"ObjectGlowEnabled", 44},
    {u"DisplayHealthBarFloaties", 45},
    {u"SelectionModifier", 46},
    {u"ForceSelfTarget", 47},
    {u"DragSelect", 48},
    {u"InclusiveDragSelect", 49},
    {u"ShowSecondaryInteraction", 50},
    {u"AnalogScrollValue", 51},
    {u"ConversationRadialSelectX", 52},
    {u"ConversationRadialSelectY", 53},
    {u"DisableMovement", 57},
    {u"GUILeftCursorButton", 54},
    {u"GUIMiddleCursorButton", 55},
    {u"GUIRightCursorButton", 56},
    {u"RadialPartySelectMode", 58},
    {u"RadialPartySelectX", 59},
    {u"RadialPartySelectY", 60},
    {u"RadialTargetMode", 61},
    {u"RadialTargetingXAxis", 62},
    {u"RadialTargetingYAxis", 63},
    {u"SelectionFilterNeutral", 64},
    {u"SelectionFilterPlayer", 65},
    {u"SelectionFilterParty", 66},
    {u"SelectionFilterHostile", 67},
    {u"SelectionFilterObjects", 68},
    {u"EnableAutoTarget", 69},
    {u"LinearAnalogTargetMode", 70},
    {u"LinearAnalogTargetX", 71},
    {u"LinearAnalogTargetY", 72},
    {u"Pre_PerformAction", 73},
    {u"Pre_PerformAbility", 74},
    {u"Pre_Selection", 75},
};

inline constexpr int32_t kActionCount = static_cast<int32_t>(sizeof(kActionNames) / sizeof(kActionNames[0]));

// Fills the action-name registry (YDInput::GetActionNameRegistry); a second call changes nothing.
void RegisterActionNames();
}
