#pragma once
// GameMode: the base of the thirteen game modes. The controller enters and leaves them, hands them
// the payload of the request (SetData) and asks them, through the yes/no queries, how they may be
// entered and left: a base mode (explore, combat, dead, fly camera, fixed camera) runs until
// another is asked for; an overlay runs until it reports itself finished. The base does what every
// mode does on entry, exit and each frame: it publishes the running mode to the interface as
// "GameMode", counts the time spent in each mode, sets whether saving is possible, steps the camera
// rig, the cursor and the module.
//
// Update thread only.

#include "messages/smartdata/SmartObject.h"

#include <array>
#include <cstdint>

class GameCamera;
class GameModeData;
class NextPageMessage;
class PrevPageMessage;

namespace Math
{
class Quaternion;
class Vector3f;
}

// The milliseconds spent in each mode since the table was last reported or cleared.
struct GameModeTimeTable
{
    static constexpr int32_t Count = 13;
    std::array<uint32_t, Count> milliseconds{};
};

// The thresholds and memory budgets of levels 0 to 2 that a mode gives the level-of-detail
// manager. A level-1 threshold of 0 leaves no object at level 1.
struct LodBands
{
    static constexpr int32_t Count = 3;
    float threshold[Count];
    float budget[Count];
};
inline constexpr LodBands NormalLodBands{{10.0f, 0.0f, 29.0f}, {10.0f, 0.0f, 10.0f}};
// A cutscene frames its actors from farther away.
inline constexpr LodBands CutsceneLodBands{{19.0f, 0.0f, 39.0f}, {10.0f, 0.0f, 10.0f}};

class GameMode : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GameMode)

public:
    // The rig is lent by the controller; a mode without one (tests) skips the camera step.
    GameMode(int32_t number, GameCamera* rig, bool disablesSaving, bool enablesSaving);
    // The controller's modes are never copied.
    GameMode* Clone() const override { return nullptr; }

    int32_t GetNumber() const { return m_number; }
    bool DisablesSaving() const { return m_disablesSaving; }
    bool EnablesSaving() const { return m_enablesSaving; }
    GameCamera* GetRig() const { return m_rig; }

    // Takes what the mode needs out of the payload (whose object the controller then deletes).
    // False when the payload is of the wrong kind; the base releases it and accepts.
    virtual bool SetData(GameModeData& data);
    virtual void OnEnter();
    // `next` is the mode being entered, -1 for none.
    virtual void OnExit(int32_t next);
    virtual void Update(float frameSeconds);

    virtual bool NeedsData() const { return false; }
    virtual bool IsBaseMode() const { return false; }
    virtual bool IsFinished() const { return false; }
    virtual bool YieldsToQueuedMode() const { return false; }
    // The loading mode's load kind; 0 elsewhere.
    virtual int16_t GetSubState() const { return 0; }
    virtual bool SetSubState(int16_t /*kind*/) { return false; }
    virtual void OnPauseChanged(bool paused);
    virtual bool ShowsSelectionMarkers() const { return false; }
    virtual bool UpdatesLevelOfDetail() const { return true; }
    virtual bool WantsWorldUpdate() const { return true; }
    virtual bool IsExploreFamily() const { return false; }
    virtual bool UpdatesModule() const { return true; }
    virtual bool AllowsAmbientDialogue() const { return false; }
    // Whether party members off the screen get an indicator at its edge while the mode runs.
    virtual bool ShowsPartyOffscreenIndicators() const { return false; }
    virtual void UpdateCamera(float frameSeconds);
    virtual void GetFixedCameraPlacement(Math::Vector3f& /*position*/, Math::Quaternion& /*orientation*/) const {}
    virtual void FocusCamera() {}
    // 1: an ability waits for its target.
    virtual int32_t GetCursorMode() const { return 0; }
    // The level-of-detail bands of the mode, with distances scaled; called on entry.
    virtual void ApplyLodSettings();
    // Sets the bands, with distances scaled.
    static void ApplyLodBands(const LodBands& bands);
    virtual void UpdateCursor(float frameSeconds);
    virtual void UpdateCursorOverGUIContext();
    // Leaving the mode keeps the interface's screens open (the GUI mode, when the world map becomes
    // the loading screen).
    virtual void KeepScreensOnExit() {}
    // A finished training lets leaving the mode resume the game even though it was paused on entry.
    virtual void ForgetPausedOnEntry() {}
    // The player's reply n in the running conversation; false where no conversation takes it.
    virtual bool ChooseResponse(int32_t /*response*/) { return false; }

    // The cursor disappears once it has stood still for three seconds, and shows "standard" again
    // when it moves (dialogue, cutscene and movie modes). Entry counts as three seconds still.
    void UpdateIdleCursor(float frameSeconds);
    // The explore camera turns behind the followed creature at its next update.
    void RequestCameraSnap();

    static GameModeTimeTable& GetTimeTable();
    // Sends the time spent in explore, combat, dialogue, cutscene, character creation and the
    // party picker (whole seconds) as telemetry, then clears every counter.
    static void ReportModeTimes();

    bool HandleMessage(const NextPageMessage&) { return true; }
    bool HandleMessage(const PrevPageMessage&) { return true; }

    static constexpr float IdleCursorSeconds = 3.0f;

private:
    GameCamera* m_rig;
    int32_t m_number;
    bool m_disablesSaving;
    bool m_enablesSaving;
    uint32_t m_enterTick = 0;
    float m_idleCursorTime = 0.0f;
    int32_t m_lastCursorX = 0;
    int32_t m_lastCursorY = 0;
};
