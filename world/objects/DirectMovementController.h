#pragma once
// DirectMovementController: the player's direct steering of the creature under control. The
// explore mode runs it every frame: it turns the movement keys and the analog stick into a
// direction relative to the camera, lets that direction turn only so fast, and hands the creature
// a movement heading, a facing heading and whether to run; it turns an idle player toward the
// camera after the camera was swung round, and stops the creature when the input ends. A clicked
// ground point sends the party there instead.
//
// Every creature owns one. Input comes from the input system's numbered actions, the time of a
// click from the game layer's tick clock.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>

class CCCreature;

// What the steering reads and writes of the camera the player looks through.
class IDirectMovementCamera
{
public:
    virtual ~IDirectMovementCamera() = default;
    // Degrees, the world's heading convention.
    virtual float GetYaw() const = 0;
    // Seconds until the camera swings behind the creature again; negative: off.
    virtual float GetFollowTimer() const = 0;
    virtual void SetFollowTimer(float seconds) = 0;
    virtual bool IsFollowing() const = 0;
    virtual void SetFollowing(bool following) = 0;
};

class DirectMovementController
{
public:
    // The game's input actions that steer.
    static constexpr int32_t AccelerateLateralAction = 0;
    static constexpr int32_t AccelerateForwardAction = 1;
    static constexpr int32_t MoveForwardAction = 2;
    static constexpr int32_t MoveBackwardAction = 3;
    static constexpr int32_t MoveLeftAction = 4;
    static constexpr int32_t MoveRightAction = 5;
    static constexpr int32_t LookAndRunForwardAction = 6;
    static constexpr int32_t CameraYawAction = 11;
    static constexpr int32_t CameraControlAction = 14;
    static constexpr int32_t FreeLookAction = 25;
    static constexpr int32_t CameraLeftAction = 26;
    static constexpr int32_t CameraRightAction = 27;
    static constexpr int32_t DisableMovementAction = 57;

    // The direction turns at most this fast; a change of this many degrees or more is taken at
    // once (a reversal must not swing round through the side).
    static constexpr float TurnRateDegrees = 360.0f;
    static constexpr float TurnThresholdDegrees = 100.0f;
    // Input at least this strong runs.
    static constexpr float RunMagnitude = 0.95f;
    // Effects that take walking away (no walking, and the paralysing kind).
    static constexpr uint32_t NoWalkingFlags = 0x81;
    // The locomotion mode that ends direct movement.
    static constexpr int32_t StoppedLocomotion = 3;
    // A second click at nearly the same point within a second sends nobody again.
    static constexpr uint32_t RepeatClickMilliseconds = 1000;
    static constexpr float SameClickSquared = 0.01f;
    static constexpr float ArrivedDistance = 0.1f;

    explicit DirectMovementController(CCCreature& creature) : m_creature(creature) {}
    DirectMovementController(const DirectMovementController&) = delete;
    DirectMovementController& operator=(const DirectMovementController&) = delete;

    // One frame of steering. `camera` may be null (no turn toward it, no follow changes);
    // `cameraHandled`: the explore mode turns the camera itself, so the idle player is not turned
    // toward it.
    void Update(float seconds, IDirectMovementCamera* camera, bool cameraHandled);
    // Stops the creature when it is under direct control.
    void Reset();
    // The same when no input steers it.
    void StopIfIdle();
    void Stop();
    // Sends the party to the clicked point unless it repeats the last click or the creature
    // stands there already. Always true.
    bool MoveToClickedPoint(const Math::Vector3f& point);

    // The input as a camera-space vector (x right, y forward), before normalising.
    Math::Vector3f ReadKeyboardInput() const;
    Math::Vector3f ReadAnalogInput() const;
    // Lets `direction` turn away from the current one by the turn rate only.
    void LimitTurn(Math::Vector3f& direction, float seconds) const;
    // Derives the headings from the direction and the camera and orders the creature when they
    // changed.
    void ApplyHeadings(const IDirectMovementCamera* camera);

    const Math::Vector3f& GetDirection() const { return m_direction; }
    float GetMagnitude() const { return m_magnitude; }
    bool IsBackwards() const { return m_backwards; }
    float GetCameraHeading() const { return m_cameraHeading; }
    float GetMovementHeading() const { return m_movementHeading; }
    float GetFacingHeading() const { return m_facingHeading; }
    bool IsCameraSteering() const { return m_cameraSteering; }

private:
    bool IsDirectControl() const;

    CCCreature& m_creature;
    Math::Vector3f m_direction{0.0f, 0.0f, 0.0f};
    float m_magnitude = 0.0f;
    bool m_backwards = false;
    bool m_dirty = false;
    float m_cameraHeading = 0.0f;
    float m_movementHeading = 0.0f;
    float m_facingHeading = 0.0f;
    bool m_cameraSteering = false;
    Math::Vector3f m_lastClick{0.0f, 0.0f, 0.0f};
    uint32_t m_lastClickTick = 0;
    // No click yet: the first one is never a repeat, whatever the tick count says.
    bool m_hasClicked = false;
};
