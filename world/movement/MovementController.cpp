/*
 * Moves a creature one frame at a time by rewriting the position and facing in the MovementFrame
 * that Update receives. The locomotion mode picks the branch: walking and running follow the
 * current path agent's waypoints or a direct direction, while stopping and turning in place just
 * rotate. Each walking branch sets the speed, scales the step for the slope, moves, then turns.
 * The resulting motion goes to the animation controller last, and the state that controller
 * reports back decides when a stop is over. SetLocomotionMode is the gateway for mode changes, as
 * it keeps the owner's copy, the animation and the speed fields in step.
 */
#include "world/movement/MovementController.h"

#include "base/math/Angles.h"
#include "base/math/FastMath.h"
#include "world/items/ItemRules.h"
#include "world/movement/LocomotionColumns.h"
#include "world/movement/MovementAnimController.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Clamps before narrowing, so that 300 becomes 127 instead of wrapping round to 44, which could
// pass for a real mode.
int8_t SaturatedMode(int32_t mode)
{
    return static_cast<int8_t>(std::clamp<int32_t>(mode, INT8_MIN, INT8_MAX));
}

// A speed cell that cannot be read.
constexpr float MissingSpeedCell = 5.0f;
// Units per second gained or lost per second.
constexpr float SpeedRamp = 8.0f;
// Share of the run step lost per unit of slope, where the slope is the negated dot product of
// ground normal and direction.
constexpr float UphillSlowing = 0.65f;
// Facings closer than this count as the same (degrees).
constexpr float AlignedDegrees = 0.9999990f;
// Serves both as a squared length and as a plain distance or angle, so its meaning depends on the
// comparison.
constexpr float MovementTinyValue = 1e-6f;
// The step that one share of the turn blend stands for (units).
constexpr float BlendStepLength = 0.075f;
// Share of the old direction kept per blend step: two steps keep 0.81 of it.
constexpr float BlendKeep = 0.9f;
// Near a waypoint the walker already heads for the one after it.
constexpr float LookAheadDistance = 0.5f;

Math::Vector3f FlatNormalized(const Math::Vector3f& v)
{
    return Math::Vector3f::Normalize(Math::Vector3f(v.x, v.y, 0.0f));
}

Math::Vector3f FlatDifference(const Math::Vector3f& to, const Math::Vector3f& from)
{
    return Math::Vector3f(to.x - from.x, to.y - from.y, 0.0f);
}

float FlatDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::sqrt(Math::DistanceSquared2D(a, b));
}

// The exact comparison works because "no direction" is stored as literal zeros, not as a computed
// value.
bool IsZeroVector(const Math::Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Math::Vector3f FramePosition(const MovementFrame& frame)
{
    return Math::Vector3f(frame.position.x, frame.position.y, frame.position.z);
}
}

// The body is declared before the agents and the main agent before the current pointer, so both
// initialisers use members that already exist.
MovementController::MovementController()
    : m_mainAgent(std::make_unique<PathAgent>(nullptr, &m_body)), m_currentAgent(m_mainAgent.get())
{
}

// Defined here because the header merely forward-declares MovementAnimController, and the
// unique_ptr needs the complete type to delete it.
MovementController::~MovementController() = default;

void MovementController::CopyLocomotionInto(LocomotionCopy& copy)
{
    m_copy = &copy;
    copy.mode = SaturatedMode(m_locomotionMode);
    copy.inMotion = m_inMotion;
}

void MovementController::SetLocomotionMode(int32_t mode)
{
    // Setting the mode it already has skips the side effects below, so a second idle does not
    // clear the target or speed again.
    if (mode == m_locomotionMode)
        return;
    m_locomotionMode = mode;
    m_copy->mode = SaturatedMode(mode);
    if (m_animation)
        m_animation->SetMode(mode);
    // True while stopping and turning in place as well, not just while walking or running.
    m_moving = mode != LocomotionIdle;
    switch (mode)
    {
    case LocomotionIdle:
        m_targetId = InvalidObjectId;
        m_running = false;
        m_speed = 0.0f;
        m_directMove = false;
        m_targetSpeed = 0.0f;
        break;
    case LocomotionRun:
        m_running = true;
        break;
    // The current speed is left alone, so the animation still sees it in the frame where the stop
    // begins; the next Update sets it to zero.
    case LocomotionStopping:
        m_running = false;
        m_targetSpeed = 0.0f;
        break;
    default:
        m_running = false;
        break;
    }
}

void MovementController::RequestStop()
{
    if (m_locomotionMode == LocomotionWalk || m_locomotionMode == LocomotionRun)
        SetLocomotionMode(LocomotionStopping);
    else if (m_locomotionMode == LocomotionTurnInPlace)
        SetLocomotionMode(LocomotionIdle);
}

// The animation is told to stop even if the mode was idle already, since it may still be blending
// out.
void MovementController::Stop()
{
    SetInMotion(false);
    if (m_locomotionMode != LocomotionIdle)
        SetLocomotionMode(LocomotionIdle);
    if (m_animation)
        m_animation->Stop();
}

// Asks the model itself, so a one-off that the movement animation did not start counts too.
bool MovementController::IsPlayingOneOff() const
{
    const IAnimatedModel* model = m_animation ? m_animation->GetModel() : nullptr;
    return model && model->IsPlayingOneOff();
}

void MovementController::SetDesiredDirection(const Math::Vector3f& direction)
{
    // This compares the squared length, so vectors up to 0.001 long count as no direction.
    if (direction.LengthSquared() <= MovementTinyValue)
    {
        m_wantedDirection = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    m_wantedDirection = FlatNormalized(direction);
    // The facing compared is the one from the start of the last Update, and is zero before the
    // first. A turn waits for a running one-off to end, and a walking creature never enters this
    // mode because its frame update turns it anyway.
    if (m_locomotionMode == LocomotionIdle &&
        (IsZeroVector(m_lastFacing) || Math::AngleBetweenDegrees(m_wantedDirection, m_lastFacing) > AlignedDegrees) &&
        !IsPlayingOneOff())
        SetLocomotionMode(LocomotionTurnInPlace);
}

// The secondary agent is made on first use with the main agent's service at that moment and the
// same body, then kept for later plans.
void MovementController::UseSecondaryAgent()
{
    if (!m_secondaryAgent)
        m_secondaryAgent = std::make_unique<PathAgent>(m_mainAgent->GetServicePointer(), &m_body);
    m_currentAgent = m_secondaryAgent.get();
    m_usingSecondary = true;
}

void MovementController::PromoteSecondaryAgent()
{
    if (!m_secondaryAgent)
        return;
    // The outgoing agent gets its new path before the swap, while m_mainAgent still names it.
    m_mainAgent->RecreatePath();
    std::swap(m_mainAgent, m_secondaryAgent);
    // Swapping exchanges the owners, not the agents, so the current pointer must be set again or
    // it could keep naming the demoted agent.
    m_currentAgent = m_mainAgent.get();
    m_usingSecondary = false;
}

bool MovementController::HandleAnimationEvent(const AnimationEvent& event)
{
    // Counted even when the animation is inactive or missing and the event goes unused.
    ++m_animationEvents;
    return m_animationActive && m_animation && m_animation->HandleEvent(event);
}

bool MovementController::IsMoving() const
{
    if (!m_enabled)
        return false;
    return m_moving || (m_animationActive && m_animation && m_animation->IsStillPlaying());
}

// The mask may combine several states, as each is a separate bit; without an active animation the
// answer is false.
bool MovementController::IsAnimationInState(int32_t mask) const
{
    return m_animationActive && m_animation && (m_animation->GetState() & mask) != 0;
}

// The flag is kept even without an animation controller; CreateAnimationController passes it on
// later.
void MovementController::SetAlternateSpeedSet(bool alternate)
{
    m_alternateSpeedSet = alternate;
    if (m_animation)
        m_animation->SetAlternateSet(alternate);
}

float MovementController::ComputeTargetSpeed() const
{
    if (m_locomotionMode != LocomotionWalk && m_locomotionMode != LocomotionRun)
        return 0.0f;
    // The alternate set takes precedence over the gait, so walking and running then share one
    // speed.
    uint32_t column = LocomotionColumns::RunSpeed;
    if (m_alternateSpeedSet)
        column = m_faceTarget ? LocomotionColumns::AlternateFacingSpeed : LocomotionColumns::AlternateSpeed;
    else if (m_locomotionMode == LocomotionWalk)
        column = LocomotionColumns::WalkSpeed;
    const float value = ItemRules::Get().FloatOr(LocomotionColumns::Table, m_appearanceRow, column, MissingSpeedCell);
    // The extra speed is scaled as well: a cell of 4, an extra of 1 and a scale of 1.5 give 7.5.
    return m_speedScale * (value + m_extraSpeed);
}

void MovementController::UpdateSpeed(int32_t milliseconds)
{
    const float seconds = static_cast<float>(milliseconds) * 0.001f;
    m_targetSpeed = ComputeTargetSpeed();
    // During the start animation the speed jumps straight to the target. Otherwise it ramps: 50 ms
    // changes it by 0.4, so 3.0 on the way to 5.0 becomes 3.4. The min and max stop it from
    // passing the target. When the wanted direction points against the movement, a higher speed
    // drops at once instead of ramping down.
    if (IsAnimationInState(MovementAnimController::StateStarting))
        m_speed = m_targetSpeed;
    else if (m_speed < m_targetSpeed)
        m_speed = std::min(m_speed + SpeedRamp * seconds, m_targetSpeed);
    else if (Math::Dot(m_wantedDirection, m_moveDirection) < 0.0f)
        m_speed = m_targetSpeed;
    else
        m_speed = std::max(m_speed - SpeedRamp * seconds, m_targetSpeed);
}

float MovementController::ApplySlopeFactor(float step, const Math::Vector3f& direction)
{
    float factor = 1.0f;
    if (m_locomotionMode == LocomotionRun && !m_alternateSpeedSet)
    {
        // On a 30 degree climb the dot product is -0.5, so slowing is 0.325 and the step keeps
        // 0.675 of its length. Downhill the value is negative and the factor stays 1.
        const float slowing = -UphillSlowing * Math::Dot(m_groundNormal, direction);
        if (slowing > 0.0f)
            factor = std::max(1.0f - slowing, 0.0f);
    }
    // Stored on every call, so a walk resets it to 1, and used again to scale the speed reported
    // to the animation.
    m_slopeFactor = factor;
    return step * factor;
}

Math::Vector3f MovementController::GetDirectionToTarget(const MovementFrame& frame) const
{
    Math::Vector3f target = m_targetPoint;
    // An object looked up this frame takes precedence over the stored point.
    if (frame.target)
        target = m_useTargetAimPoint ? frame.target->GetPosition(InvalidObjectId) : frame.target->GetPositionValue();
    const Math::Vector3f difference = target - FramePosition(frame);
    // Too close for a meaningful direction, so a fixed unit vector replaces the normalisation of a
    // near-zero one.
    if (difference.Length() < 0.001f)
        return Math::Vector3f(1.0f, 0.0f, 0.0f);
    return Math::Vector3f::Normalize(difference);
}

void MovementController::TurnTowards(MovementFrame& frame)
{
    const Math::Vector3f wanted = m_faceTarget ? GetDirectionToTarget(frame) : m_wantedDirection;
    if (IsZeroVector(wanted) || m_locomotionMode == LocomotionIdle)
        return;
    // Wrapping picks the shorter way round: from heading 350 to 10 the raw difference is -340,
    // which becomes 20.
    const float delta =
        Math::WrapAngleDegrees(Math::HeadingDegrees(wanted) - Math::HeadingDegrees(frame.facing), -180.0f, 180.0f);
    if (std::fabs(delta) <= MovementTinyValue)
        return;
    // Small turns go at 450 degrees a second, a half turn at up to 1500.
    const float k = 0.4f - 0.28f * std::fabs(delta) / 180.0f;
    // For a 90 degree turn k is 0.26, about 692 degrees a second, so a 100 ms frame may turn up to
    // 69 degrees. The clamp below keeps a smaller remaining turn from overshooting.
    const float largest = 180.0f * (static_cast<float>(frame.milliseconds) * 0.001f) / k;
    const float turn = std::clamp(delta, -largest, largest);
    frame.facing =
        FlatNormalized(Math::DirectionFromHeadingDegrees(Math::HeadingDegrees(frame.facing) + turn));
}

// The index stays on the last waypoint when there is no further one, so it remains valid to read
// after a false answer.
bool MovementController::AdvanceWaypoint()
{
    PathAgent& agent = GetAgent();
    const int32_t index = agent.GetWaypointIndex();
    if (index + 1 < agent.GetWaypointCount())
    {
        agent.SetWaypointIndex(index + 1);
        return true;
    }
    return false;
}

bool MovementController::StepAlongPath(float step, Math::Vector3f& position, Math::Vector3f& direction)
{
    PathAgent& agent = GetAgent();
    const int32_t count = agent.GetWaypointCount();
    // An empty path counts as walked, which also keeps the waypoint reads below in range.
    if (count <= 0)
        return true;
    bool done = agent.GetWaypointIndex() == count;
    Math::Vector3f newPosition = position;
    Math::Vector3f v = m_moveDirection;
    // Longer steps turn the direction further: a step of 0.1 covers two blend steps, so the new
    // direction gets a share of 1 - 0.81 = 0.19.
    float blend = 1.0f - Math::PowInt(BlendKeep, static_cast<int32_t>(std::ceil(step / BlendStepLength)));
    if (agent.GetWaypointIndex() < count && !done)
    {
        // Waypoint 0 is where the walk began, unless the start was moved off a blocked spot.
        if (!agent.IsDisplaced() && agent.GetWaypointIndex() == 0)
        {
            // Setting off replaces the old direction completely, because blending it in would
            // start the walk along a stale heading.
            AdvanceWaypoint();
            v = FlatNormalized(agent.GetWaypoint(agent.GetWaypointIndex()) - position);
            blend = 1.0f;
        }
        const int32_t index = agent.GetWaypointIndex();
        const Math::Vector3f waypoint = agent.GetWaypoint(index);
        const float distance = FlatDistance(newPosition, waypoint);
        const float travel = std::min(step, distance);
        // Within the arrival radius of the last waypoint the position snaps onto it, even if the
        // step is shorter than the distance.
        if (index == count - 1 && distance < agent.GetArrivalRadius())
        {
            newPosition = waypoint;
            done = true;
        }
        else if (step < distance)
        {
            if (distance > 0.0f)
            {
                // The difference is flat, so the height stays unchanged between waypoints;
                // reaching one takes over its height.
                const Math::Vector3f way = FlatDifference(waypoint, newPosition);
                newPosition = newPosition + way * (travel / distance);
                if (distance < LookAheadDistance && index + 1 < count)
                    v = FlatNormalized(agent.GetWaypoint(index + 1) - position);
                else
                    v = FlatNormalized(waypoint - position);
            }
        }
        else
        {
            // The rest of the step is not carried into the next segment.
            newPosition = waypoint;
            done = !AdvanceWaypoint();
            // Measured from the position before the step. On the last waypoint the index has not
            // moved, so this points at that waypoint itself.
            const Math::Vector3f next = FlatDifference(agent.GetWaypoint(agent.GetWaypointIndex()), position);
            if (next.LengthSquared() > 0.0f)
                v = Math::Vector3f::Normalize(next);
        }
    }
    // Written back this late because the directions above are all taken from the position at the
    // start of the step.
    position = newPosition;
    // With a share of 0.19, a right-angle corner bends the direction by about 13 degrees in one
    // step.
    direction = Math::Vector3f::Normalize(m_moveDirection * (1.0f - blend) + v * blend);
    return done;
}

float MovementController::GetStoppingDistance() const
{
    if (!m_animation || m_speed == 0.0f)
        return 0.0f;
    const IAnimatedModel* model = m_animation->GetModel();
    if (!model)
        return 0.0f;
    uint32_t animation = static_cast<uint32_t>(m_animation->GetStopAnimationId(false));
    // Without a stop animation from the controller, the one-off already playing gives the length,
    // provided the creature is stopping.
    if (animation == 0)
        animation = m_locomotionMode == LocomotionStopping ? model->GetOneOffAnimation() : 0;
    IAnimatedModel::AnimationMotion motion;
    if (animation == 0 || !model->FindAnimationMotion(animation, motion))
        return 0.0f;
    return motion.rootTranslation.Length();
}

void MovementController::PathFollowUpdate(MovementFrame& frame)
{
    PathAgent& agent = GetAgent();
    const Math::Vector3f position = FramePosition(frame);
    // The straight flat distance to the last waypoint, not the length along the path. The path
    // must have a waypoint, which Update checks before calling.
    m_remainingDistance = FlatDistance(position, agent.GetWaypoint(agent.GetWaypointCount() - 1));
    float stopping = 0.0f;
    // Very near the end the stop length is left at 0, so the creature walks on to the waypoint
    // instead of starting a stop animation too long for the space.
    if (m_animationActive && m_animation && m_animation->GetStopThreshold() < m_remainingDistance)
        stopping = GetStoppingDistance();
    UpdateSpeed(frame.milliseconds);
    float step = GetStepLength(frame.milliseconds);
    // With a stop animation of 0.8 units, the stop begins once 0.8 or less remains. This frame's
    // step is already computed and is still taken; later frames only turn.
    if (stopping + MovementTinyValue > m_remainingDistance)
        SetLocomotionMode(LocomotionStopping);
    if (m_remainingDistance > 0.0f)
    {
        m_groundNormal = frame.groundNormal;
        step = ApplySlopeFactor(step, frame.facing);
        Math::Vector3f moved = position;
        Math::Vector3f direction = m_moveDirection;
        const bool done = StepAlongPath(step, moved, direction);
        frame.position = Math::Vector4f(moved.x, moved.y, moved.z, frame.position.w);
        m_moveDirection = Math::Vector3f::Normalize(direction);
        // Facing a target separates the facing from the travel direction, so the creature can move
        // sideways or backward.
        SetDesiredDirection(m_faceTarget ? GetDirectionToTarget(frame) : direction);
        if (done)
            SetLocomotionMode(LocomotionStopping);
    }
    TurnTowards(frame);
}

// Nothing here ends the move: there is no path end to reach, so the caller has to request the
// stop.
void MovementController::DirectMoveUpdate(MovementFrame& frame)
{
    UpdateSpeed(frame.milliseconds);
    m_groundNormal = frame.groundNormal;
    const float step = ApplySlopeFactor(GetStepLength(frame.milliseconds), m_moveDirection);
    // The full direction is used, height included, so a direction with a vertical part also raises
    // or lowers the creature.
    frame.position.x += m_moveDirection.x * step;
    frame.position.y += m_moveDirection.y * step;
    frame.position.z += m_moveDirection.z * step;
    if (m_faceTarget)
        SetDesiredDirection(GetDirectionToTarget(frame));
    TurnTowards(frame);
}

bool MovementController::Update(MovementFrame& frame)
{
    if (!m_enabled || !frame.area)
        return false;
    // Saved before any turning, so the animation compares the wanted direction with the facing the
    // frame began with.
    m_lastFacing = frame.facing;
    // Negative means no known distance; path following alone fills it in.
    m_remainingDistance = -1.0f;
    bool changed = false;
    switch (m_locomotionMode)
    {
    case LocomotionStopping:
    case LocomotionTurnInPlace:
        TurnTowards(frame);
        m_speed = 0.0f;
        changed = true;
        break;
    case LocomotionWalk:
    case LocomotionRun:
        if (m_directMove)
            DirectMoveUpdate(frame);
        else if (GetAgent().GetWaypointCount() > 0)
            PathFollowUpdate(frame);
        changed = true;
        break;
    default:
        break;
    }
    // Runs after the movement so the animation sees this frame's result, and before the checks
    // below, which read the state it leaves.
    UpdateAnimation(frame);
    // Without an active animation no state matches, so a stop ends in the same frame.
    if (m_locomotionMode == LocomotionStopping &&
        !IsAnimationInState(MovementAnimController::StateStarting | MovementAnimController::StateStopping |
                            MovementAnimController::StateTurning))
    {
        // Idle has to come first, as SetDesiredDirection starts a turn in place from idle alone. A
        // creature that stopped facing the wrong way thus turns next.
        SetLocomotionMode(LocomotionIdle);
        SetDesiredDirection(m_wantedDirection);
    }
    // Also checks a turn begun just above, and ends it at once if the facing already fits.
    if (m_locomotionMode == LocomotionTurnInPlace &&
        (IsZeroVector(m_wantedDirection) || Math::AngleBetweenDegrees(m_wantedDirection, frame.facing) <= AlignedDegrees) &&
        !IsPlayingOneOff())
        SetLocomotionMode(LocomotionIdle);
    return changed;
}

void MovementController::UpdateAnimation(const MovementFrame& frame)
{
    PushAnimationInput(frame);
    if (m_animationActive && m_animation)
        m_animation->Update(frame.milliseconds);
}

void MovementController::PushAnimationInput(const MovementFrame& frame)
{
    if (!m_animationActive || !m_animation)
        return;
    MovementAnimController::Input input;
    input.position = FramePosition(frame);
    input.moveDirection = m_moveDirection;
    input.desiredDirection = m_wantedDirection;
    input.facing = m_lastFacing;
    input.groundNormal = m_groundNormal;
    input.remainingDistance = m_remainingDistance;
    // Scaled by the slope so the clips match the ground really covered: speed 4 at a factor of
    // 0.675 is reported as 2.7.
    input.speed = m_speed * m_slopeFactor;
    input.targetSpeed = m_targetSpeed;
    m_animation->SetMovementInput(input);
    const IAnimatedModel* model = m_animation->GetModel();
    m_animation->SetStrafing(m_faceTarget && model && model->SupportsStrafing());
}

void MovementController::CreateAnimationController(MovementFrame& frame, IAnimatedModel& model, int32_t gender)
{
    // An existing controller keeps the model it was made for; to bind another model, release it
    // first.
    if (!m_animation)
        m_animation = std::make_unique<MovementAnimController>(&model);
    // Without a rules row the controller exists but gets no set. With one, the mode and speed set
    // are passed on because they may have changed before it existed.
    if (ItemRules::Get().HasRow(LocomotionColumns::Table, m_appearanceRow))
    {
        m_animation->SetAppearance(m_appearanceRow, gender);
        m_animation->SetMode(m_locomotionMode);
        m_animation->SetAlternateSet(m_alternateSpeedSet);
    }
    PushAnimationInput(frame);
}

// Also clears the active switch, so a controller created later stays unfed until
// SetAnimationActive is called again.
void MovementController::ReleaseAnimationController()
{
    m_animation.reset();
    m_animationActive = false;
}

void MovementController::SetMovementAnimationSet(uint16_t row, int32_t gender)
{
    // Compares the row alone, so a different gender with the same row loads nothing.
    if (row == m_appearanceRow)
        return;
    // Takes effect for the table speed even when no animation is active.
    m_appearanceRow = row;
    Stop();
    if (m_animationActive && m_animation)
        m_animation->SetAppearance(row, gender);
}
