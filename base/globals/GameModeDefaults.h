#pragma once
// Values the game modes start from: the class-level attributes that the explore mode publishes
// (shared by every instance, read and changed by the mode and the GUI framework) and the
// party-picker mode's record.

#include <cstdint>

namespace Globals
{
// Attribute names of the explore mode, with their values at entry.
inline constexpr char16_t GUITargetedPlayerName[] = u"GUITargetedPlayer";
inline constexpr char16_t InTargetingModeName[] = u"InTargetingMode";
inline constexpr char16_t TargetRadiusName[] = u"TargetRadius";
inline constexpr char16_t CrossHairPosXName[] = u"CrossHairPosX";
inline constexpr char16_t CrossHairPosYName[] = u"CrossHairPosY";
inline constexpr char16_t PendingTargetIDName[] = u"PendingTargetID";
inline constexpr char16_t CameraPositionXName[] = u"CameraPositionX";
inline constexpr char16_t CameraPositionYName[] = u"CameraPositionY";
inline constexpr char16_t CameraOrientationYName[] = u"CameraOrientationY";
inline constexpr char16_t CameraPivotPositionXName[] = u"CameraPivotPositionX";
inline constexpr char16_t CameraPivotPositionYName[] = u"CameraPivotPositionY";

struct ExploreModeAttributes
{
    uint32_t guiTargetedPlayer = 0;
    // The targeting state starts cleared.
    int32_t inTargetingMode = 0;
    float targetRadius = 40.0f;
    int32_t crossHairPosX = -90;
    int32_t crossHairPosY = -90;
    // No object.
    uint32_t pendingTargetId = 0xFFFFFFFFu;
    float cameraPositionX = 0.0f;
    float cameraPositionY = 0.0f;
    float cameraOrientationY = 0.0f;
    float cameraPivotPositionX = 0.0f;
    float cameraPivotPositionY = 0.0f;
};

inline constexpr ExploreModeAttributes ExploreModeAttributesAtEntry{};

// The party-picker mode's record at entry, in its field order; the fourth field is a flag (false).
// What each field means belongs to the mode.
inline constexpr int32_t PartyPickerRecordAtEntry[10] = {0, 0, 0, 0, 1, 1, -1, 1, 0, -1};
}
