#pragma once
// CameraControllerBase: what every camera controller shares. It turns the player's camera input
// (read by action number from the action map) into rate inputs for the rig, keeps the followed
// creature, the zoom value with its bounds and its run to a bound, and the look height that eases
// to the followed creature's head. The snap request turns the view behind the followed creature
// at the next update (asked for when a cutscene, a movie or a load hands the view back to the
// player); the zoom steps that arrive between two updates (single wheel clicks; a held zoom action
// zooms continuously instead) are the zoom command of the next update; the rig raises the blocked
// flag when its position overlaps the world. The yaw and the follow swing that the player's direct
// steering reads and sets are the rig's: the controller only passes them on.
//
// World up is +Z; the rig's yaw and pitch are radians (GameCamera.h).
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "world/objects/DirectMovementController.h"

#include <cstdint>
#include <set>

class CCCreature;
class GameCamera;

// The options the camera input reads every frame: the player's control options and the debug
// options of the mouse-look start and the screen-edge band.
struct CameraInputOptions
{
    float mouseSensitivity = 1.0f;
    float mouseZoomSensitivity = 2.0f;
    bool invertX = false;
    bool invertY = false;
    bool screenEdgePanning = true;
    float delayLookSeconds = 0.0f;
    int32_t delayLookPixels = 30;
    int32_t screenEdgePixels = 1;

    // The live options; the defaults above without them.
    static CameraInputOptions FromLiveOptions();
};

// One step of the cameras' easing toward a target: min(d dt / tau, d) of the distance d, landing
// on the target once closer than 1e-6 (an exponential approach with the time constant tau).
float CameraApproach(float value, float target, float frameSeconds, float timeConstant);

class CameraControllerBase : public IDirectMovementCamera
{
public:
    // The game's camera actions.
    static constexpr int32_t LookAndRunForwardAction = 6;
    static constexpr int32_t YawAxisAction = 7;
    static constexpr int32_t ZoomAxisAction = 8;
    static constexpr int32_t IncreasePitchAction = 9;
    static constexpr int32_t DecreasePitchAction = 10;
    static constexpr int32_t ModeYawAction = 11;
    static constexpr int32_t ModePitchAction = 12;
    static constexpr int32_t ModeZoomAction = 13;
    static constexpr int32_t ControlModeAction = 14;
    static constexpr int32_t SuppressZoomAction = 15;
    static constexpr int32_t PanModeAction = 16;
    static constexpr int32_t PanHorizontalAction = 17;
    static constexpr int32_t PanVerticalAction = 18;
    static constexpr int32_t PanUpAction = 19;
    static constexpr int32_t PanDownAction = 20;
    static constexpr int32_t PanLeftAction = 21;
    static constexpr int32_t PanRightAction = 22;
    static constexpr int32_t ZoomInAction = 23;
    static constexpr int32_t ZoomOutAction = 24;
    static constexpr int32_t TurnLeftAction = 26;
    static constexpr int32_t TurnRightAction = 27;
    static constexpr int32_t CursorPositionAction = 43;

    static constexpr float NoZoomTarget = -9999.0f;
    // The tutorial's step for "the player zoomed".
    static constexpr int32_t ZoomTrainingStep = 1065;
    // The look height eases with this time constant.
    static constexpr float LookHeightSeconds = 0.15f;
    // Mouse-look rates are capped so that one jerk of the mouse cannot spin the view.
    static constexpr float MaxDragRate = 20.0f;
    static constexpr float PitchKeyStep = 0.4f;
    static constexpr float TurnRampPerSecond = 3.0f;
    static constexpr float TurnRampStart = 0.1f;
    static constexpr float DegreesToRadians = 0.01745328f;

    explicit CameraControllerBase(GameCamera& rig);
    ~CameraControllerBase() override;
    CameraControllerBase(const CameraControllerBase&) = delete;
    CameraControllerBase& operator=(const CameraControllerBase&) = delete;

    // --- the controller's operations (a concrete controller overrides what it needs) ------------
    // Either creature may be null.
    virtual void OnFollowTargetChanged(CCCreature* newCreature, CCCreature* oldCreature) = 0;
    // Keeps the zoom value within its bounds; tells the tutorial that the player zoomed in or is
    // at the innermost zoom; the blocked flag is used up.
    virtual void ClampZoom(float delta);
    virtual bool SuppressesYawFollow() const { return false; }
    // A vertical mouse-look drag zooms instead of tilting.
    virtual bool VerticalDragZooms() const { return false; }
    // The rig's zoom takes the controller's.
    virtual void Activate();
    virtual void Deactivate() {}
    // The camera's frame: snap, look height, input, zoom, then the rig's inputs.
    virtual void Update(float frameSeconds);
    virtual void Resync() {}
    virtual void SnapBehindFollowed();
    // A controller event with two values; none of the game's controllers uses it.
    virtual void OnControllerEvent(int32_t /*first*/, int32_t /*second*/) {}
    virtual const char16_t* GetName() const = 0;
    virtual Math::Vector3f GetFocusPoint() const = 0;
    virtual Math::Vector3f GetLookOffset() const;
    virtual bool IsAboveHeightLimit() const { return false; }
    virtual bool IsTacticalView() const { return false; }
    virtual bool AllowsDragSelect() const { return true; }
    virtual bool ShowsPanCursor() const { return false; }
    virtual bool IsDragPanning() const { return false; }
    virtual void SendStatistics() {}

    // --- followed creature ----------------------------------------------------------------------
    // Nothing for the id already followed; otherwise the controller hears of the change.
    void SetFollowedCreature(ObjectId creature);
    CCCreature* GetFollowedCreature() const;

    // --- zoom -------------------------------------------------------------------------------------
    float GetZoomRange() const;
    float ZoomFractionOf(float value) const;
    float GetZoomFraction() const { return ZoomFractionOf(zoomValue); }
    // The zoom value that the rig's spring-animated zoom stands for now.
    float GetRigZoomValue() const;
    void ApplyZoomInput(float delta);
    // A zoom value for the controller, kept within the bounds (a script's zoom command).
    void SetZoomValue(float value);

    // --- placement --------------------------------------------------------------------------------
    // The rig turns to look along the creature's facing; nothing for no creature.
    void SetYawBehindCreature(ObjectId creature);
    Math::Vector3f GetOrbitOffset() const;
    Math::Vector3f GetDesiredCameraPosition() const;
    void UpdateLookHeight(float frameSeconds);

    // Reads the frame's camera input. The pan outputs are optional (null: not read); `panActive`
    // is in and out: set, it keeps the screen-edge test from running.
    void ReadCameraInput(float& yaw, float& pitch, float& zoom, float frameSeconds, float* panX = nullptr,
                         float* panY = nullptr, bool* panActive = nullptr);

    // --- zoom steps ---------------------------------------------------------------------------
    // The frame's zoom is the steps gathered since the last update, unless a zoom action is held;
    // the steps are used up either way.
    void UpdateZoomSteps();
    void ClearZoomCommand() { zoomCommand = 0; }
    // A step is skipped while the continuous zoom of the same direction is held.
    void AddZoomInStep();
    void AddZoomOutStep();
    int32_t GetPendingZoomSteps() const { return zoomCommand; }
    // The zoom that the last UpdateZoomSteps took from the steps (positive in).
    int32_t GetFrameZoomSteps() const { return m_frameZoomSteps; }

    void RequestSnap() { snapPending = true; }
    bool IsSnapPending() const { return snapPending; }
    GameCamera& GetRig() const { return m_rig; }

    // The rig's heading, its yaw-follow delay and its follow flag.
    float GetYaw() const override;
    float GetFollowTimer() const override;
    void SetFollowTimer(float seconds) override;
    bool IsFollowing() const override;
    void SetFollowing(bool following) override;

    // Raised by the rig when collision mode 3 finds its position taken.
    void SetBlocked(bool blocked) { blockedFlag = blocked; }
    bool IsBlocked() const { return blockedFlag; }

    // The options the input reads; null (the default): the live options each frame.
    void SetInputOptions(const CameraInputOptions* options) { m_optionsOverride = options; }
    CameraInputOptions GetInputOptions() const;

    ObjectId followedCreatureId = InvalidObjectId;
    float zoom0Distance = 0.0f;
    int32_t dragging = 0;
    float dragSeconds = 0.0f;
    int32_t dragTravel = 0;
    float zoom1Distance = 1.0f;
    float zoom1Pitch = 0.0f;
    bool snapPending = false;
    bool blockedFlag = false;
    float lookHeight = 0.0f;
    // Creatures whose head height is measured from the head bone every time.
    std::set<ObjectId> liveHeightSet;
    int32_t zoomCommand = 0;
    float zoomValue = 0.0f;
    float zoomStep = 0.4f;
    float zoomTarget = NoZoomTarget;
    int32_t rigZoomMode = 1;
    bool inputActive = false;
    float zoomMin = -1.0f;
    float zoomMax = 1.0f;
    float turnRamp = 0.0f;

protected:
    // The base frame, for controllers that run it among steps of their own.
    void UpdateBase(float frameSeconds);
    // The creature's head height (live when its id is in liveHeightSet).
    float HeadHeightOf(CCCreature& creature) const;

private:
    GameCamera& m_rig;
    int32_t m_frameZoomSteps = 0;
    // +1 or -1 while the zoom runs to a bound; 0 otherwise.
    int32_t m_zoomRunDirection = 0;
    const CameraInputOptions* m_optionsOverride = nullptr;
};
