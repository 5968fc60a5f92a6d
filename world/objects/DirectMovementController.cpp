/*
 * Turns held keys or the analog stick into movement orders for one creature. Each Update reads the
 * input, normalises it, limits small turns and adds the camera heading to get a course. An order
 * goes out only when something changed or the creature is not yet under direct control; with no
 * input, direct control is stopped. Clicked points take a separate path, through the party's
 * selection.
 */
#include "world/objects/DirectMovementController.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "client/GameLayerServices.h"
#include "world/areas/PartyServices.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"

#include <cmath>

namespace
{
constexpr float DirectMovementRadiansPerDegree = 0.01745328f;
constexpr float DirectMovementNormaliseLength = 0.000001f;

bool ActionActive(int32_t action)
{
    return Ydrin::GetInput().IsActionActive(action);
}

// The player's creature: mostly the steered one itself.
CCCreature* SteeringCreature(CCCreature& steered, ObjectId id)
{
    if (id == steered.GetId() && id != InvalidObjectId)
        return &steered;
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCreature() : nullptr;
}

// An exact test: the slightest analog value counts as input, and opposite keys cancel to a true
// zero.
bool IsZero(const Math::Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float Wrap360(float degrees)
{
    return Math::WrapAngleDegrees(degrees, 0.0f, 360.0f);
}
}

bool DirectMovementController::IsDirectControl() const
{
    return m_creature.GetMovementController().IsDirectControl();
}

void DirectMovementController::Reset()
{
    if (IsDirectControl())
        Stop();
}

void DirectMovementController::StopIfIdle()
{
    if (IsDirectControl() && IsZero(m_direction))
        Stop();
}

void DirectMovementController::Stop()
{
    MovementController& controller = m_creature.GetMovementController();
    const int32_t mode = controller.GetLocomotionMode();
    // Already idle or stopped: the order is released once, not on each idle update.
    if (mode == 0 || mode == StoppedLocomotion)
        return;
    controller.SetLocomotionMode(StoppedLocomotion);
    m_creature.ReleaseMovementOrder();
}

Math::Vector3f DirectMovementController::ReadKeyboardInput() const
{
    PartyServices& party = PartyServices::Get();
    if (CCCreature* player = SteeringCreature(m_creature, party.GetPlayerCreature()))
        if ((player->CollectEffectFlags() & NoWalkingFlags) != 0)
            return {};
    if (!party.GetPlayerParty())
        return {};
    // Walking halves the step. A diagonal gives a length of about 1.41 when running and 0.71 when
    // walking, and that length is later compared with RunMagnitude.
    const float step = party.IsPartyRunning() ? 1.0f : 0.5f;
    const bool forward = ActionActive(MoveForwardAction) || ActionActive(LookAndRunForwardAction);
    const bool back = ActionActive(MoveBackwardAction);
    const bool cameraControl = ActionActive(CameraControlAction);
    const bool right = ActionActive(MoveRightAction) || (ActionActive(CameraRightAction) && cameraControl);
    const bool left = ActionActive(MoveLeftAction) || (ActionActive(CameraLeftAction) && cameraControl);
    return {(right ? step : 0.0f) - (left ? step : 0.0f), (forward ? step : 0.0f) - (back ? step : 0.0f), 0.0f};
}

Math::Vector3f DirectMovementController::ReadAnalogInput() const
{
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    if (input.IsActionActive(DisableMovementAction))
        return {};
    return {input.GetActionValue(AccelerateLateralAction), input.GetActionValue(AccelerateForwardAction), 0.0f};
}

// Smooths small course changes only. It expects unit vectors, so Update normalises the input
// first.
void DirectMovementController::LimitTurn(Math::Vector3f& direction, float seconds) const
{
    if (IsZero(direction) || IsZero(m_direction))
        return;
    const float dot = direction.x * m_direction.x + direction.y * m_direction.y + direction.z * m_direction.z;
    // A turn of the threshold angle or more passes through at once, and an unchanged direction
    // needs no work.
    if (dot <= std::cos(TurnThresholdDegrees * DirectMovementRadiansPerDegree) || dot >= 1.0f)
        return;
    const float heading = Math::HeadingDegrees(m_direction);
    // Wrapping picks the short way round: from 350 to 10 degrees is +20, not -340. With a limit of
    // 5 the new heading is 355.
    const float change = Math::WrapAngleDegrees(Math::HeadingDegrees(direction) - heading, -180.0f, 180.0f);
    const float limit = TurnRateDegrees * seconds;
    const float turned = heading + (std::fabs(change) <= limit ? change : std::copysign(limit, change));
    // Negated because headings grow counter-clockwise from +Y, so x is minus the sine.
    const float radians = -turned * DirectMovementRadiansPerDegree;
    direction = {std::sin(radians), std::cos(radians), 0.0f};
}

void DirectMovementController::Update(float seconds, IDirectMovementCamera* camera, bool cameraHandled)
{
    // A dead creature gets no orders, and its input is not even read.
    if (m_creature.IsDead())
    {
        m_dirty = false;
        return;
    }

    Math::Vector3f input = ReadKeyboardInput();
    if (!IsZero(input))
    {
        // Keys take the camera off its swing behind the creature.
        if (camera)
        {
            camera->SetFollowTimer(-1.0f);
            camera->SetFollowing(false);
        }
    }
    else
    {
        input = ReadAnalogInput();
        if (!IsZero(input) && camera && camera->GetFollowTimer() < 0.0f && !camera->IsFollowing())
            camera->SetFollowTimer(0.5f);
    }
    const float length = std::sqrt(input.x * input.x + input.y * input.y + input.z * input.z);
    // The direction becomes a unit vector while the raw length is kept in m_magnitude, so going
    // from walk to run on the same course still counts as a change.
    if (length > DirectMovementNormaliseLength)
        input = input * (1.0f / length);
    LimitTurn(input, seconds);
    if (input.x != m_direction.x || input.y != m_direction.y || input.z != m_direction.z || length != m_magnitude ||
        m_backwards)
        m_dirty = true;
    m_direction = input;
    m_magnitude = length;
    m_backwards = false;

    // Forgetting the steering here means no turn is triggered later by a swing that was handled
    // elsewhere.
    if (cameraHandled)
        m_cameraSteering = false;
    else
    {
        Ydrin::IInputSystem& actions = Ydrin::GetInput();
        const bool steering = (actions.IsActionActive(CameraControlAction) && !actions.IsActionActive(FreeLookAction) &&
                               actions.GetActionDelta(CameraYawAction) != 0.0f) ||
                              actions.IsActionActive(CameraLeftAction) || actions.IsActionActive(CameraRightAction);
        // The turn below happens once, on the first update after steering ends, not while the
        // camera is still moving.
        if (steering)
            m_cameraSteering = true;
        else if (m_cameraSteering)
        {
            m_cameraSteering = false;
            // The camera was swung round an idle player: the player turns to look where it looks.
            CCCreature* player = SteeringCreature(m_creature, PartyServices::Get().GetPlayerCreature());
            if (player && camera && player->GetMovementController().GetLocomotionMode() == 0 && !player->IsDead())
            {
                const Math::Vector4f& facing = player->GetFacing();
                const float heading = Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, facing.z));
                // Only a camera more than 90 degrees off turns the player. With yaw 10 and heading
                // 300 the difference wraps to 70, so nothing happens.
                if (std::fabs(Math::WrapAngleDegrees(camera->GetYaw() - heading, -180.0f, 180.0f)) > 90.0f)
                    player->TurnToDirection(Math::DirectionFromHeadingDegrees(camera->GetYaw()));
            }
        }
    }

    if (!IsZero(m_direction))
    {
        ApplyHeadings(camera);
        m_dirty = false;
        return;
    }
    if (IsDirectControl())
        Stop();
    m_dirty = false;
}

void DirectMovementController::ApplyHeadings(const IDirectMovementCamera* camera)
{
    // During free look the course keeps the camera heading it had.
    if (camera && !ActionActive(FreeLookAction))
    {
        const float cameraHeading = Wrap360(camera->GetYaw());
        m_dirty = m_dirty || cameraHeading != m_cameraHeading;
        m_cameraHeading = cameraHeading;
    }
    // The input heading is relative to the camera: left is 90, and with the camera at 350 the sum
    // 440 wraps to 80.
    const float movement = Wrap360(Math::HeadingDegrees(m_direction) + m_cameraHeading);
    m_dirty = m_dirty || movement != m_movementHeading;
    m_movementHeading = movement;
    const float facing = m_backwards ? Wrap360(movement + 180.0f) : movement;
    m_dirty = m_dirty || facing != m_facingHeading;
    m_facingHeading = facing;
    // If something else has taken over the movement, the order is sent again even though no
    // heading changed.
    if (!m_dirty && IsDirectControl())
        return;
    m_creature.TakeMovementOrder(m_movementHeading, m_facingHeading, m_cameraHeading,
                                 m_magnitude > RunMagnitude && !m_backwards);
}

bool DirectMovementController::MoveToClickedPoint(const Math::Vector3f& point)
{
    const uint32_t now = Client::GetTickCount();
    if (m_hasClicked)
    {
        // Height is ignored when comparing clicks. A repeat does not update the stored click, so
        // the time window runs from the last accepted one and a held button gives a new order each
        // time it expires.
        const float dx = point.x - m_lastClick.x;
        const float dy = point.y - m_lastClick.y;
        // Unsigned difference: the tick count wraps.
        if (now - m_lastClickTick < RepeatClickMilliseconds && dx * dx + dy * dy < SameClickSquared)
            return true;
    }
    // A click too close to the creature, or one made while it is outside the party, gives no order
    // but is still remembered and reported as handled.
    if (Math::Vector3f::Distance(m_creature.GetPositionValue(), point) >= ArrivedDistance && m_creature.IsInParty())
        PartyServices::Get().MoveSelectionTo(point, 1);
    m_hasClicked = true;
    m_lastClick = point;
    m_lastClickTick = now;
    return true;
}
