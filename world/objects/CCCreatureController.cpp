// The creature's capsule character controller: its sizes, growing it to full size without ever
// overlapping anything, putting it at a free spot and following it after a physics move.

#include "world/objects/CCCreature.h"

#include "base/math/GroundDistance.h"
#include "world/areas/IPlacementArea.h"
#include "world/IPhysicsScene.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float ShapeEpsilon = 1e-6f;
// The capsule starts this small and grows in steps of GrowStep.
constexpr float InitialSize = 1e-6f;
constexpr float GrowStep = 0.1f;
// A target this far off needs at most this many steps; the bound keeps a bad target from
// looping forever.
constexpr int32_t MaxGrowSteps = 1024;
constexpr float ShrunkSize = 0.01f;
constexpr float RadiusFactor = 0.6f;
constexpr float MinRadius = 0.1f;
constexpr float HeightClearance = 0.2f;
constexpr float OffsetClearance = 0.1f;
constexpr float SkinWidth = 0.1f;
constexpr float StepOffset = 0.5f;
// cos(60 degrees) plus a hair, so that a 60-degree slope is still walkable.
const float SlopeLimit = std::cos(1.0471967f) + 1e-6f;
constexpr uint32_t TriggerReportFlags = 7;
constexpr uint16_t ControllerGroup = 4;
constexpr uint32_t ControllerGroupsMask = 16;
constexpr uint32_t GrowOverlapMask = 0x11024;
constexpr uint32_t PlaceOverlapMask = 0x2011134;
constexpr float FreeSpotRange = 10.0f;
constexpr int32_t LoadingGameMode = 9;
constexpr uint32_t ControllerOffVariable = 11;
// The capsule follows the creature's position once they are this far apart.
constexpr float ControllerFollowDistance = 0.05f;

// A table's size that is not a finite positive number counts as no target.
float SaneTarget(float target)
{
    return std::isfinite(target) && target > 0.0f ? target : -1.0f;
}

float StepToward(float accepted, float target)
{
    if (target == -1.0f || accepted == target)
        return accepted;
    return target > accepted ? std::min(target, accepted + GrowStep) : std::max(target, accepted - GrowStep);
}

Math::Vector3f Raised(const Math::Vector3f& point, float height)
{
    return Math::Vector3f(point.x, point.y, point.z + height);
}
}

void CCCreature::CreateCharacterController()
{
    if (!IsEffectsActive() || IsDead())
        return;
    if (GetIndexedIntVariable(ControllerOffVariable) != 0)
        return;
    IPlacementArea* area = GetArea();
    Physics::IPhysicsScene* scene = area ? area->GetPhysicsScene() : nullptr;
    if (!scene)
        return;
    ReleaseCharacterController();
    if (m_ghost)
        return;

    float height = GetControllerHeight();
    float radius = GetRadius();
    if (CreatureServices::Get().IsInPlayerParty(GetId()))
    {
        height = std::max(height, PartyMinHeight);
        radius = std::max(radius, PartyMinRadius);
    }
    const float capsuleRadius = std::max(radius * RadiusFactor, MinRadius);
    const float capsuleHeight = std::max(height - 2.0f * (radius * RadiusFactor) - HeightClearance,
                                         capsuleRadius + OffsetClearance);
    m_targetRadius = SaneTarget(capsuleRadius);
    m_targetHeight = SaneTarget(capsuleHeight);
    m_capsuleOffset = radius * RadiusFactor + capsuleHeight / 2.0f + OffsetClearance;

    Physics::SCtrlCapsuleDesc desc;
    desc.position = Raised(GetPositionValue(), m_capsuleOffset);
    desc.upAxis = 2;
    desc.slopeLimit = SlopeLimit;
    desc.skinWidth = SkinWidth;
    desc.stepOffset = StepOffset;
    desc.radius = InitialSize;
    desc.height = InitialSize;
    m_controller = scene->CreateCapsuleController(desc);
    if (!m_controller)
        return;
    m_controller->SetTriggerReportFlags(TriggerReportFlags);
    // The physics scene hands the game object back to the trigger report as it was given.
    m_controller->SetUserData(static_cast<CGameObject*>(this));
    m_controller->SetActorGroup(ControllerGroup);
    m_controller->SetShapeGroup(ControllerGroup);
    m_controller->SetGroupsMask(ControllerGroupsMask);

    // While loading everything is being placed at once: the saved spots are trusted.
    if (WorldObjectServices::Get().GetGameMode() != LoadingGameMode)
        PlaceCharacterController(true);
    else
        m_controller->Move(Raised(GetPositionValue(), m_capsuleOffset));
    GrowCharacterController();
}

void CCCreature::ReleaseCharacterController()
{
    ReleaseAttachedController();
}

void CCCreature::GrowTowardTargets()
{
    if (!m_controller || m_controller->GetKind() != Physics::IPhysicsController::CapsuleKind)
        return;
    IPlacementArea* area = GetArea();
    Physics::IPhysicsScene* scene = area ? area->GetPhysicsScene() : nullptr;
    m_targetRadius = SaneTarget(m_targetRadius);
    m_targetHeight = SaneTarget(m_targetHeight);
    float radius = m_controller->GetRadius();
    float height = m_controller->GetHeight();
    const std::vector<ObjectId> ignored{GetId()};
    const Math::Vector3f centre = m_controller->GetPosition();
    for (int32_t step = 0; scene && step < MaxGrowSteps; ++step)
    {
        const float nextRadius = StepToward(radius, m_targetRadius);
        const float nextHeight = StepToward(height, m_targetHeight);
        if (nextRadius == radius && nextHeight == height)
            break;
        if (scene->OverlapCapsule(Raised(centre, -nextHeight / 2.0f), Raised(centre, nextHeight / 2.0f), nextRadius,
                                  GrowOverlapMask, ignored))
            break;
        radius = nextRadius;
        height = nextHeight;
    }
    if (radius != m_controller->GetRadius())
        m_controller->SetRadius(radius);
    if (m_targetRadius != -1.0f && std::fabs(radius - m_targetRadius) <= ShapeEpsilon)
        m_targetRadius = -1.0f;
    if (height != m_controller->GetHeight())
        m_controller->SetHeight(height);
    if (m_targetHeight != -1.0f && std::fabs(height - m_targetHeight) <= ShapeEpsilon)
        m_targetHeight = -1.0f;
}

bool CCCreature::ControllerOverlapsAt(const Math::Vector3f* point)
{
    IPlacementArea* area = GetArea();
    Physics::IPhysicsScene* scene = area ? area->GetPhysicsScene() : nullptr;
    if (!m_controller || !scene)
        return false;
    const float radius = m_controller->GetRadius();
    const float height = m_controller->GetHeight();
    const Math::Vector3f centre = point ? Raised(*point, m_capsuleOffset) : m_controller->GetPosition();
    return scene->OverlapCapsule(Raised(centre, -height / 2.0f), Raised(centre, height / 2.0f), radius,
                                 PlaceOverlapMask, std::vector<ObjectId>{GetId()});
}

bool CCCreature::PlaceCharacterController(bool forced)
{
    if (!m_controller)
        return false;
    UpdateGroundCache();
    Math::Vector3f point = GetPositionValue();
    if (IsGroundCacheValid())
        point.z = GetGroundHeight();
    IPlacementArea* area = GetArea();
    if ((forced || ControllerOverlapsAt(&point)) && area)
    {
        Math::Vector3f found;
        PathAgent& agent = GetAgent();
        agent.SetOwnerId(GetId());
        if (area->FindFreePosition(point, FreeSpotRange, &agent, false, &found, true, true, 0.0f) == 1)
        {
            m_placing = true;
            SetPosition(found, false);
            m_placing = false;
            point = found;
            // Shrunk to almost nothing at the new spot, the capsule grows back as room allows.
            if (m_targetRadius == -1.0f)
                m_targetRadius = m_controller->GetRadius();
            m_controller->SetRadius(ShrunkSize);
            if (m_targetHeight == -1.0f)
                m_targetHeight = m_controller->GetHeight();
            m_controller->SetHeight(ShrunkSize);
        }
    }
    return m_controller->Move(Raised(point, m_capsuleOffset));
}

void CCCreature::SyncPositionFromController()
{
    if (!m_controller || IsRootMotionSet())
        return;
    Math::Vector3f point = Raised(m_controller->GetPosition(), -m_capsuleOffset);
    if (m_targetHeight != -1.0f)
        point.z += (m_targetHeight - m_controller->GetHeight()) / 2.0f;
    // The controller is where the position comes from here: it must not be sent after itself.
    const bool wasPlacing = m_placing;
    m_placing = true;
    if (!m_controller->CollidedBelow())
    {
        SetPosition(Math::Vector3f(point.x, point.y, GetPositionValue().z), false);
        m_placing = wasPlacing;
        PlaceCharacterController(false);
    }
    else if (point != GetPositionValue())
    {
        SetPosition(point, false);
    }
    m_placing = wasPlacing;
}

void CCCreature::OnPositionChanged(const Math::Vector3f& previous, bool forced)
{
    // A creature put somewhere by a script, a load or a jump takes its capsule along; small
    // differences are the capsule's own settling and are left alone.
    if (m_controller && !m_placing)
    {
        const Math::Vector3f at = Raised(m_controller->GetPosition(), -m_capsuleOffset);
        const Math::Vector3f& position = GetPositionValue();
        const float dx = at.x - position.x;
        const float dy = at.y - position.y;
        const float dz = at.z - position.z;
        if (forced || dx * dx + dy * dy + dz * dz > ControllerFollowDistance * ControllerFollowDistance)
        {
            // While loading everything is being placed at once: the saved spots are trusted.
            if (WorldObjectServices::Get().GetGameMode() != LoadingGameMode)
            {
                m_placing = true;
                PlaceCharacterController(false);
                m_placing = false;
            }
            else
            {
                // Set, not moved: a sweep from where the capsule was made (a creature is made at
                // a location and put elsewhere at once) would stop at whatever stands between.
                m_controller->SetPosition(Raised(position, m_capsuleOffset));
            }
        }
    }
    CCObject::OnPositionChanged(previous, forced);
    UpdateRoom();
    // The triggers and areas of effect the creature stands in follow its steps: each zone walked
    // into or out of hears it once. While loading the saved lists are trusted as they stand.
    if (GetAreaId() != InvalidObjectId && WorldObjectServices::Get().GetGameMode() != LoadingGameMode)
        UpdateOverlapsInArea(GetPositionValue(), GetAreaId());
    WorldObjectServices& world = WorldObjectServices::Get();
    if (GetId() == world.GetPlayerCreatureId())
        world.OnPlayerMoved(GetPositionValue());
    // A creature put somewhere leaves no trail behind it.
    if (!forced)
        world.ExtendMapTrail(GetId(), previous, GetPositionValue());
}

void CCCreature::MoveTo(float seconds, const Math::Vector3f& position, const Math::Vector3f& previous)
{
    MoveWithCharacterController(seconds, position);
    // The movement controller walked its points as far as the step allowed; a body that the
    // physics held short of that has not passed the points behind the shortfall, and the walk
    // hands them back rather than cutting the corner on the next frame.
    const float planned = Distance2D(previous, position);
    const float walked = Distance2D(previous, GetPositionValue());
    if (planned - walked > ControllerFollowDistance)
        m_movement.Rewind(planned - walked, position);
}

void CCCreature::StopForEffects()
{
    m_movement.SetInMotion(false);
    ReleaseCharacterController();
    UpdateAILevel();
}

void CCCreature::RestartForEffects()
{
    CreateCharacterController();
    UpdateAILevel();
}
