#pragma once
// LookAtSettings: how far and how fast a look-at part may turn, one record per part (the neck, the
// head, the eyes), read from rows 0 to 2 of rules table 229 on first use and kept for the program.
// The table gives angles and angular speeds in degrees; the records hold radians, and the speed
// blend's two angles as the cosines of their halves, which is what a quaternion dot product
// compares with.
//
// A tuning view may edit a degree mirror of each record's six speeds and turn limits; while the
// mirror is marked edited, the controllers' updates put its values back into the records.
//
// Update thread only.

#include <cstdint>

namespace Animation
{
struct LookAtSettings
{
    static constexpr int32_t Table = 229;
    static constexpr int32_t RecordCount = 3;

    // Columns of table 229, known by their hashes.
    static constexpr uint32_t LevelAnimationColumn = 0xE7E6A1ACu;
    static constexpr uint32_t UpAnimationColumn = 0xBDCC8DB6u;
    static constexpr uint32_t DownAnimationColumn = 0x0351A7C8u;
    static constexpr uint32_t YawMinColumn = 0x926B199Eu;
    static constexpr uint32_t YawMaxColumn = 0x0A4877BFu;
    static constexpr uint32_t PitchMinColumn = 0xDAF76AE3u;
    static constexpr uint32_t PitchMaxColumn = 0xC04D2885u;
    static constexpr uint32_t MaxYawTurnColumn = 0x7E06FD39u;
    static constexpr uint32_t MaxPitchTurnColumn = 0xDD4F889Au;
    static constexpr uint32_t MinSpeedColumn = 0xDB26D384u;
    static constexpr uint32_t MaxSpeedColumn = 0x0B5A85AEu;
    static constexpr uint32_t NearAngleColumn = 0xD7C2BEF0u;
    static constexpr uint32_t FarAngleColumn = 0x2F08BEE7u;

    // The sweeps: level, looking up, looking down.
    int32_t levelAnimation = 0;
    int32_t upAnimation = 0;
    int32_t downAnimation = 0;
    // Radians; pitch down is negative.
    float yawMin = 0.0f;
    float yawMax = 0.0f;
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    // The largest turn toward a target whose turn axis is vertical (yaw) or horizontal (pitch);
    // never beyond the ranges above.
    float maxYawTurn = 0.0f;
    float maxPitchTurn = 0.0f;
    // Radians per second.
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    // A remaining turn whose half-angle cosine is at least `nearCos` runs at `minSpeed`; one at or
    // below `farCos` at `maxSpeed`.
    float nearCos = 1.0f;
    float farCos = 1.0f;
};

// The record's speeds and turn limits in degrees: the two speeds, the near and far angles (whole
// angles, not halves) and the two turn limits.
struct LookAtDegrees
{
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    float nearAngle = 0.0f;
    float farAngle = 0.0f;
    float maxYawTurn = 0.0f;
    float maxPitchTurn = 0.0f;
};

// Record 0 to 2, loaded from the rules on first use; any other index answers an all-zero record.
const LookAtSettings& GetLookAtSettings(int32_t index);
// Reads the table again (a changed module's rules, tests).
void ReloadLookAtSettings();

// The degree mirror of record 0 to 2 (null for any other index), filled at every load.
LookAtDegrees* GetLookAtDegrees(int32_t index);
void SetLookAtDegreesEdited(bool edited);
bool IsLookAtDegreesEdited();
// While the mirror is marked edited, converts it back into the records.
void ApplyLookAtDegrees();
}
