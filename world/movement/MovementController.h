#pragma once
// MovementController: moves one creature. It turns the creature toward a desired direction,
// ramps its speed toward the speed its appearance row of rules table 2 gives, walks it along the
// waypoints of its path agent or along a direction given directly, slows a run uphill, starts the
// stop in time for the stop animation, and hands every frame's motion to the movement animation
// controller. It does not place the creature: the creature fills a MovementFrame, calls Update and
// applies the position and facing it gets back.
//
// The creature's frame step walks the path that the movement step planned through Update; the
// movement step's own paces (WalkSpeed, RunSpeed) only measure how far it looks ahead and steps
// under direct control.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "world/areas/PathAgent.h"

#include <cstdint>
#include <memory>

class CCObject;
class IPlacementArea;
class IAnimatedModel;
class MovementAnimController;
struct AnimationEvent;

// 0 idle, 1 walk, 2 run, 3 stopping, 4 turn in place.
enum LocomotionMode : int32_t
{
    LocomotionIdle = 0,
    LocomotionWalk = 1,
    LocomotionRun = 2,
    LocomotionStopping = 3,
    LocomotionTurnInPlace = 4,
};

// A copy of the controller's locomotion mode and motion flag, kept where its owner wants them (a
// creature keeps it beside the fields its frame steps read, so that the incline need not reach
// into the controller). The mode is saturated to a byte: its readers tell only the small modes
// apart.
struct LocomotionCopy
{
    int8_t mode = LocomotionIdle;
    bool inMotion = false;
};

// What the creature hands the controller each frame; position and facing come back changed.
struct MovementFrame
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    // Horizontal, normalised.
    Math::Vector3f facing{0.0f, 1.0f, 0.0f};
    Math::Vector3f groundNormal{0.0f, 0.0f, 1.0f};
    int32_t milliseconds = 0;
    // No update happens without an area: the creature's, as it places objects (a CCArea in the
    // game).
    IPlacementArea* area = nullptr;
    // The object the current move faces or follows, looked up from its id this frame.
    CCObject* target = nullptr;
};

class MovementController
{
public:
    MovementController();
    virtual ~MovementController();
    MovementController(const MovementController&) = delete;
    MovementController& operator=(const MovementController&) = delete;

    // --- the locomotion mode (LocomotionMode) ---
    int32_t GetLocomotionMode() const { return m_locomotionMode; }
    // Nothing when unchanged; else tells the animation controller, and idle drops the speed, the
    // direct move and the target.
    void SetLocomotionMode(int32_t mode);
    // From now on every change of the mode or the motion flag is written to `copy` too (which
    // must outlive the controller's use of it); the copy is written at once.
    void CopyLocomotionInto(LocomotionCopy& copy);
    void StartMoving(bool run) { SetLocomotionMode(run ? LocomotionRun : LocomotionWalk); }
    // Walking or running begins its stop; a turn in place simply ends.
    void RequestStop();
    // The walk along the path ends, the mode becomes idle and the animation stops.
    void Stop();
    // The horizontal direction to face, or zero; a standing creature that must turn for it turns
    // in place.
    void SetDesiredDirection(const Math::Vector3f& direction);
    const Math::Vector3f& GetDesiredDirection() const { return m_wantedDirection; }
    const Math::Vector3f& GetWantedDirection() const { return m_wantedDirection; }
    // The creature's current agent on its area's path grid: the main one, or the secondary one
    // while a second plan is made beside the path being walked.
    const void* GetPathAgent() const { return m_currentAgent; }
    PathAgent& GetAgent() { return *m_currentAgent; }
    const PathAgent& GetAgent() const { return *m_currentAgent; }
    PathAgent& GetMainAgent() { return *m_mainAgent; }
    PathAgent* GetSecondaryAgent() { return m_secondaryAgent.get(); }
    PathAgentBody& GetBody() { return m_body; }
    void UseSecondaryAgent();
    void UseMainAgent() { m_currentAgent = m_mainAgent.get(); }
    bool IsUsingSecondaryAgent() const { return m_usingSecondary; }
    // The secondary agent's plan becomes the main one; the old main agent, with a new path object,
    // stands by as the secondary.
    void PromoteSecondaryAgent();
    // The path-finding service for the main agent (and a secondary made later).
    void SetPathService(PathfindingSystem* service) { m_mainAgent->SetService(service); }
    // Set while the creature holds a combat stance that lets it reach a little further.
    bool GetStanceFlag() const { return m_stanceFlag; }
    void SetStanceFlag(bool flag) { m_stanceFlag = flag; }
    // Ends a move towards a target: the walk stops and the target object and point are
    // forgotten. Answers false, so that a sub-action can return it as "not arrived".
    bool ClearTarget()
    {
        Stop();
        m_targetId = InvalidObjectId;
        m_targetPoint = Math::Vector3f(0.0f, 0.0f, 0.0f);
        m_moving = false;
        return false;
    }
    void SetMovementAnimationFlag(bool flag) { m_movementAnimationFlag = flag; }
    bool GetMovementAnimationFlag() const { return m_movementAnimationFlag; }
    void SetInWorld(bool inWorld) { m_inWorld = inWorld; }
    bool HasModel() const { return m_hasModel; }
    void SetHasModel(bool hasModel) { m_hasModel = hasModel; }
    // Drops what the controller holds for the model.
    void ReleaseModel() { m_hasModel = false; }
    bool IsInCombat() const { return m_inCombat; }
    void SetInCombat(bool inCombat) { m_inCombat = inCombat; }

    // --- movement glue: whether the creature is moving along a path right now ---
    bool IsInMotion() const { return m_inMotion; }
    void SetInMotion(bool moving)
    {
        m_inMotion = moving;
        m_copy->inMotion = moving;
    }
    // Every animation event of the creature passes here too; the locomotion animation takes its
    // cues from them while it is active.
    bool HandleAnimationEvent(const AnimationEvent& event);
    int32_t GetAnimationEventCount() const { return m_animationEvents; }

    // --- the controller's frame ---
    // True when the frame's position or facing may have changed (any mode but idle).
    bool Update(MovementFrame& frame);
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Moving, or the locomotion animation still blending out.
    bool IsMoving() const;
    float GetStepLength(int32_t milliseconds) const { return m_speed * static_cast<float>(milliseconds) * 0.001f; }
    float GetCurrentSpeed() const { return m_speed; }
    void SetCurrentSpeed(float speed) { m_speed = speed; }
    float GetTargetSpeed() const { return m_targetSpeed; }
    float GetSlopeFactor() const { return m_slopeFactor; }
    float GetRemainingDistance() const { return m_remainingDistance; }
    const Math::Vector3f& GetMoveDirection() const { return m_moveDirection; }
    void SetMoveDirection(const Math::Vector3f& direction) { m_moveDirection = direction; }
    const Math::Vector3f& GetLastFacing() const { return m_lastFacing; }
    void SetSpeedScale(float scale) { m_speedScale = scale; }
    // Added to the table speed: a follower far behind the one it follows catches up.
    void SetExtraSpeed(float extra) { m_extraSpeed = extra; }
    float GetExtraSpeed() const { return m_extraSpeed; }
    void SetDirectMove(bool direct) { m_directMove = direct; }
    bool IsDirectMove() const { return m_directMove; }
    void SetFaceTarget(bool face) { m_faceTarget = face; }
    bool GetFaceTarget() const { return m_faceTarget; }
    void SetUseTargetAimPoint(bool aim) { m_useTargetAimPoint = aim; }
    void SetTargetPoint(const Math::Vector3f& point) { m_targetPoint = point; }
    void SetTargetId(ObjectId id) { m_targetId = id; }
    ObjectId GetTargetId() const { return m_targetId; }
    uint16_t GetAppearanceRow() const { return m_appearanceRow; }
    void SetAppearanceRow(uint16_t row) { m_appearanceRow = row; }
    bool IsAlternateSpeedSet() const { return m_alternateSpeedSet; }
    void SetAlternateSpeedSet(bool alternate);
    int32_t GetWaypointCount() const { return GetAgent().GetWaypointCount(); }
    Math::Vector3f GetWaypoint(int32_t index) const { return GetAgent().GetWaypoint(index); }
    Math::Vector3f GetCurrentWaypoint() const { return GetAgent().GetWaypoint(GetAgent().GetWaypointIndex()); }

    // --- the frame's parts, each on its own for the creature and for tests ---
    float ComputeTargetSpeed() const;
    void UpdateSpeed(int32_t milliseconds);
    float ApplySlopeFactor(float step, const Math::Vector3f& direction);
    void TurnTowards(MovementFrame& frame);
    Math::Vector3f GetDirectionToTarget(const MovementFrame& frame) const;
    // One step of `step` along the waypoints from the position; true once the path is walked.
    bool StepAlongPath(float step, Math::Vector3f& position, Math::Vector3f& direction);
    void PathFollowUpdate(MovementFrame& frame);
    void DirectMoveUpdate(MovementFrame& frame);
    // The root-motion length of the stop animation the animation controller has chosen (or of
    // the one-off playing while stopping); 0 when there is none.
    float GetStoppingDistance() const;

    // --- the locomotion animation ---
    // Made for the model when missing; loads the appearance row's set for the gender (2 female).
    void CreateAnimationController(MovementFrame& frame, IAnimatedModel& model, int32_t gender);
    void ReleaseAnimationController();
    MovementAnimController* GetAnimationController() { return m_animation.get(); }
    // The creature's in-world switch: while inactive the animation controller is neither fed nor
    // asked.
    void SetAnimationActive(bool active) { m_animationActive = active; }
    bool IsAnimationActive() const { return m_animationActive; }
    // A new appearance row stops the creature and loads the row's set.
    void SetMovementAnimationSet(uint16_t row, int32_t gender);
    void PushAnimationInput(const MovementFrame& frame);

    // --- walking along the path agent's points (the movement step) ---
    // Walking and running speeds of the movement step, in units per second; a catch-up value adds
    // to them in proportion.
    static constexpr float WalkSpeed = 1.6f;
    static constexpr float RunSpeed = 4.0f;
    // Gives back the last `distance` of a frame's walk that ended at `reached`: the path points
    // passed within it count as not reached again, and the walk goes on towards them.
    void Rewind(float distance, const Math::Vector3f& reached);
    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    bool IsDirectControl() const { return m_directControl; }
    void SetDirectControl(bool direct) { m_directControl = direct; }
    bool IsSuspended() const { return m_suspended; }
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    // Walking forbidden to run (an encumbered or wounded gait): the move commands never choose a
    // run while it is set.
    bool IsRunForbidden() const { return m_runForbidden; }
    void SetRunForbidden(bool forbidden) { m_runForbidden = forbidden; }
    bool IsWalkOnly() const { return m_runForbidden; }
    // The object kept faced while walking; -1 releases it.
    ObjectId GetFacingTargetId() const { return m_facingTarget; }
    void SetFacingTargetId(ObjectId id) { m_facingTarget = id; }
    // Direct control (the player's input): the move and facing directions.
    void SetDirectInput(const Math::Vector3f& move, const Math::Vector3f& facing)
    {
        m_wantedDirection = move;
        m_wantedFacing = facing;
    }
    const Math::Vector3f& GetWantedFacing() const { return m_wantedFacing; }
    // A follower left behind walks faster by this share of its speed; 0 at its own pace.
    float GetCatchUp() const { return m_catchUp; }
    void SetCatchUp(float value) { m_catchUp = value; }
    float GetSpeed() const { return (m_running ? RunSpeed : WalkSpeed) * (1.0f + m_catchUp); }
    // The length still to walk along the path.
    float GetRemainingPathLength(const Math::Vector3f& from) const { return GetAgent().RemainingLength(from); }

    // --- walking state the sub-actions keep on the creature ---
    // Large creatures neither check nor count as blockers.
    bool IsLarge() const { return m_large; }
    void SetLarge(bool large) { m_large = large; }
    // How often the current walk was started over in a row (the stall watch counts only from the
    // second start, the planner grants more work from the fourth).
    int32_t GetRepeatCounter() const { return m_repeatCounter; }
    void SetRepeatCounter(int32_t count) { m_repeatCounter = count; }
    // The give-up timer of a walk to an object, in milliseconds while armed.
    void ArmGiveUpTimer(int32_t ms)
    {
        m_giveUpMs = ms;
        m_giveUpArmed = true;
    }
    void DisarmGiveUpTimer() { m_giveUpArmed = false; }
    // Counts the timer down; true once it has run out.
    bool AdvanceGiveUpTimer(int32_t ms)
    {
        if (!m_giveUpArmed)
            return false;
        m_giveUpMs -= ms;
        return m_giveUpMs <= 0;
    }
    // The creature holds its position while not ordered by the player (with the party's hold).
    bool IsHoldingPosition() const { return m_hold; }
    void SetHoldingPosition(bool hold) { m_hold = hold; }

    // --- the movement state and its action countdown ---
    // States 3 and 4 are timed actions: 3 falls back to 0 and 4 to 2 once the countdown (in
    // milliseconds) has run out.
    static constexpr int32_t StateIdle = 0;
    static constexpr int32_t StateMoving = 2;
    static constexpr int32_t StateTimedAction = 3;
    static constexpr int32_t StateTimedHalt = 4;
    int32_t GetMovementState() const { return m_movementState; }
    float GetActionCountdown() const { return m_actionCountdownMs; }
    void SetMovementState(int32_t state, float countdownMs = 0.0f)
    {
        m_movementState = state;
        m_actionCountdownMs = countdownMs;
    }

private:
    int32_t m_movementState = StateIdle;
    float m_actionCountdownMs = 0.0f;
    bool m_running = false;
    bool m_directControl = false;
    bool m_suspended = false;
    bool m_runForbidden = false;
    ObjectId m_facingTarget = InvalidObjectId;
    Math::Vector3f m_wantedFacing{0.0f, 0.0f, 0.0f};
    float m_catchUp = 0.0f;
    bool m_large = false;
    int32_t m_repeatCounter = 0;
    int32_t m_giveUpMs = 0;
    bool m_giveUpArmed = false;
    bool m_hold = false;

    bool m_inCombat = false;
    int32_t m_locomotionMode = 0;
    Math::Vector3f m_wantedDirection{0.0f, 0.0f, 0.0f};
    bool m_movementAnimationFlag = false;
    bool m_inWorld = false;
    bool m_hasModel = false;
    bool m_inMotion = false;
    bool m_stanceFlag = false;
    int32_t m_animationEvents = 0;
    // Where the mode and motion flag are copied: the controller's own until an owner names one.
    LocomotionCopy m_ownCopy;
    LocomotionCopy* m_copy = &m_ownCopy;

    bool AdvanceWaypoint();
    bool IsAnimationInState(int32_t mask) const;
    bool IsPlayingOneOff() const;
    void UpdateAnimation(const MovementFrame& frame);

    // The body goes before the agents that point at it.
    PathAgentBody m_body;
    std::unique_ptr<PathAgent> m_mainAgent;
    std::unique_ptr<PathAgent> m_secondaryAgent;
    PathAgent* m_currentAgent = nullptr;
    bool m_usingSecondary = false;
    std::unique_ptr<MovementAnimController> m_animation;
    bool m_animationActive = false;
    bool m_enabled = true;
    bool m_moving = false;
    Math::Vector3f m_moveDirection{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_lastFacing{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_groundNormal{0.0f, 0.0f, 1.0f};
    Math::Vector3f m_targetPoint{0.0f, 0.0f, 0.0f};
    ObjectId m_targetId = InvalidObjectId;
    float m_speedScale = 1.0f;
    float m_slopeFactor = 1.0f;
    float m_extraSpeed = 0.0f;
    float m_speed = 0.0f;
    float m_targetSpeed = 0.0f;
    float m_remainingDistance = -1.0f;
    uint16_t m_appearanceRow = 0;
    bool m_directMove = false;
    bool m_useTargetAimPoint = false;
    bool m_faceTarget = false;
    bool m_alternateSpeedSet = false;
};

