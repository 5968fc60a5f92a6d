// The area's collision questions: its physics scene, ground height, sweeps and lines of sight,
// and the walk tests creatures and the free-position search ask before they move straight.
#include "world/areas/CCArea.h"

#include "base/app/services/ISceneInstance.h"
#include "world/IPhysicsScene.h"
#include "world/areas/CWalkHitInfo.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

#include <cmath>
#include <vector>

namespace
{
// How far above the point the ground casts start: the first just over a body's knee, the second
// over a whole storey, for an exterior whose first hit was on something one cannot stand on.
constexpr float GroundFirstLift = 3.0f;
constexpr float GroundSecondLift = 100.0f;
// A hit farther than this from the asked height never counts as the ground there.
constexpr float GroundSearchLimit = 65505.0f;
// Where a creature's eyes are for a sight test to a point.
constexpr float CreatureEyeHeight = 1.8f;
// A sight test counts as clear when what it hit lies this close to the target.
constexpr float SightTargetTolerance = 0.1f;
// How far the object sweep is lifted off the ground, so that the floor itself does not block.
constexpr float SweepObjectLift = 0.500001f;
// Placeable base types whose object shapes block the area's sweeps.
constexpr uint8_t SweepBlockingPlaceableTypes[] = {1, 8};
}

Physics::IPhysicsScene* CCArea::GetPhysicsScene()
{
    if (m_physicsScene)
        return m_physicsScene;
    if (Physics::IPhysicsScene* own = m_scene ? m_scene->GetPhysicsScene() : nullptr)
        return own;
    const IAreaLayout* layout = GetLayout();
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    return scene ? scene->GetPhysicsScene() : nullptr;
}

float CCArea::GetPathGridScale() const
{
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    return paths ? paths->GetStepHeight(GetId()) : 1.0f;
}

float CCArea::GetGroundHeightAt(const Math::Vector3f& point, bool& found, Math::Vector3f& normal)
{
    found = false;
    Physics::IPhysicsScene* physics = GetPhysicsScene();
    if (!physics)
        return point.z;
    const bool exterior = GetLayoutKind() == IAreaLayout::KindExterior;
    const Math::Vector3f down(0.0f, 0.0f, -1.0f);
    Math::CollisionOutputParameter hit;
    bool have = physics->RayClosest(Math::Vector3f(point.x, point.y, point.z + GroundFirstLift), down,
                                    exterior ? SightMask : InteriorGroundMask, hit);
    if (!have || (exterior && (hit.tagBits & NotGroundTag) != 0))
    {
        // Look again from high above and take the floor nearest the asked height, so that a
        // roof or a bridge above the point does not hide the ground it stands on.
        std::vector<Math::CollisionOutputParameter> hits;
        physics->RayAll(Math::Vector3f(point.x, point.y, point.z + GroundSecondLift), down, SightMask, hits);
        have = false;
        float best = GroundSearchLimit;
        for (const Math::CollisionOutputParameter& candidate : hits)
        {
            if ((candidate.tagBits & NotGroundTag) != 0)
                continue;
            if (candidate.ignorable && (candidate.tagBits & InteriorGroundMask) == 0)
                continue;
            const float difference = std::fabs(candidate.point.z - point.z);
            if (difference < best)
            {
                best = difference;
                hit = candidate;
                have = true;
            }
        }
        if (!have)
            return point.z;
    }
    found = true;
    normal = hit.normal;
    return hit.point.z;
}

bool CCArea::GetGroundHeight(const Math::Vector3f& point, float& height, Math::Vector4f& normal)
{
    if (!GetPhysicsScene())
    {
        // Open flat ground until the area has a collision scene.
        height = 0.0f;
        normal = Math::Vector4f{0.0f, 0.0f, 1.0f, 0.0f};
        return true;
    }
    bool found = false;
    Math::Vector3f n;
    const float z = GetGroundHeightAt(point, found, n);
    if (!found)
        return false;
    height = z;
    normal = Math::Vector4f{n.x, n.y, n.z, 0.0f};
    return true;
}

bool CCArea::SweepTest(const Math::Vector3f& from, const Math::Vector3f& to, Math::Vector3f* hitPoint,
                       ObjectId ignored, uint32_t mask)
{
    Physics::IPhysicsScene* physics = GetPhysicsScene();
    Math::CollisionOutputParameter hit;
    if (!physics || !physics->SegmentClosest(from, to, mask, hit))
        return true;
    if (static_cast<ObjectId>(hit.objectId) == ignored && ignored != InvalidObjectId)
        return true;
    if ((hit.tagBits & ObjectShapeTag) != 0)
    {
        // Only doors and the like stand in the way of a sweep; other placeables' shapes do not.
        CCObject* object = ResolveListed(static_cast<ObjectId>(hit.objectId));
        CCPlaceable* placeable = object ? object->AsPlaceable() : nullptr;
        if (placeable && placeable->GetBaseType() != SweepBlockingPlaceableTypes[0] &&
            placeable->GetBaseType() != SweepBlockingPlaceableTypes[1])
            return true;
    }
    if (hitPoint)
        *hitPoint = hit.point;
    return false;
}

bool CCArea::LineOfSight(const Math::Vector3f& from, const Math::Vector3f& to)
{
    Physics::IPhysicsScene* physics = GetPhysicsScene();
    if (!physics)
        return false;
    Math::CollisionOutputParameter hit;
    return !physics->SegmentClosest(from, to, SightMask, hit);
}

bool CCArea::LineOfSightBetween(const Math::Vector3f& from, const Math::Vector3f& to, ObjectId ignored,
                                float fromHeight, float toHeight, uint32_t mask)
{
    const Math::Vector3f raisedFrom(from.x, from.y, from.z + fromHeight);
    const Math::Vector3f raisedTo(to.x, to.y, to.z + toHeight);
    Math::Vector3f hitPoint = raisedTo;
    if (SweepTest(raisedFrom, raisedTo, &hitPoint, ignored, mask))
        return true;
    return (hitPoint - to).Length() <= SightTargetTolerance;
}

bool CCArea::CreatureCanSeePoint(CCCreature& creature, const Math::Vector3f& point, ObjectId ignored)
{
    return LineOfSightBetween(creature.GetPositionValue(), point, ignored, CreatureEyeHeight, CreatureEyeHeight,
                              SightMask);
}

bool CCArea::CreatureCanSeePlaceable(CCCreature& creature, CCObject& target, ObjectId ignored,
                                     const Math::Vector3f* overridePoint)
{
    const Math::Vector3f source = overridePoint ? *overridePoint : creature.GetPositionValue();
    const float fromHeight = creature.GetHeadHeight();
    if (CCCreature* other = target.AsCreature())
        return LineOfSightBetween(source, other->GetPositionValue(), ignored, fromHeight, other->GetHeadHeight(),
                                  SightMask);
    CCPlaceable* placeable = target.AsPlaceable();
    const uint32_t mask = placeable && placeable->IsStateBlockingVisibility() ? SightMask : ObjectShapeTag;
    return LineOfSightBetween(source, target.GetPositionValue(), ignored, fromHeight, 0.0f, mask);
}

bool CCArea::SweepObject(const Math::Vector3f& from, const Math::Vector3f& to, const PathAgent* agent, bool wide)
{
    Physics::IPhysicsScene* physics = GetPhysicsScene();
    if (!physics)
        return true;
    const Math::Vector3f start(to.x, to.y, to.z + SweepObjectLift);
    const Math::Vector3f end(from.x, from.y, from.z + SweepObjectLift);
    Math::CollisionOutputParameter hit;
    if (!physics->SegmentClosest(start, end, wide ? WideWalkObjectMask : WalkObjectMask, hit))
        return true;
    return (hit.tagBits & BodyTag) != 0 && agent && static_cast<ObjectId>(hit.objectId) == agent->GetOwnerId();
}

// --- walk tests -----------------------------------------------------------------------------------

bool CCArea::TestWalkLine(const Math::Vector3f& start, const Math::Vector3f& end, Math::Vector3f* first,
                          Math::Vector3f* last, CWalkHitInfo* info)
{
    if (first)
        *first = start;
    if (last)
        *last = end;
    Physics::IPhysicsScene* physics = GetPhysicsScene();
    if (!physics)
        return true;
    std::vector<Math::CollisionOutputParameter> hits;
    physics->SegmentAll(start, end, SightMask, 0, hits);
    if (hits.empty())
        return true;
    if (first)
        *first = hits.front().point;
    if (last)
        *last = hits.back().point;
    if (info)
    {
        const Math::CollisionOutputParameter& hit = hits.front();
        info->point = hit.point;
        info->normal = hit.normal;
        info->flags = hit.flags;
        info->value = hit.value;
        info->validity = Math::CollisionOutputParameter::HasPoint | Math::CollisionOutputParameter::HasNormal |
                         CWalkHitInfo::HasFlags | CWalkHitInfo::HasValue;
        info->hitCount = 1;
        info->recordCount = 1;
    }
    return false;
}

int32_t CCArea::TestWalkStep(const Math::Vector3f& start, const Math::Vector3f& end, float stepHeight,
                             CWalkHitInfo* info)
{
    const Math::Vector3f from(start.x, start.y, start.z + stepHeight);
    bool found = false;
    Math::Vector3f normal;
    const float ground =
        GetGroundHeightAt(Math::Vector3f(end.x, end.y, end.z + 2.0f * stepHeight), found, normal);
    Math::Vector3f to(end.x, end.y, (found ? ground : end.z) + stepHeight);
    // A body climbs no more than the grid's step in one stride: a higher end is tested at the
    // height it could reach.
    const float climb = GetPathGridScale();
    if (to.z - from.z > climb)
        to.z = from.z + climb;
    return TestWalkLine(from, to, nullptr, nullptr, info) ? 1 : -1;
}

int32_t CCArea::TestWalkCorridor(const Math::Vector3f& start, const Math::Vector3f& end, float halfWidth,
                                 float stepHeight, CWalkHitInfo* info)
{
    Math::Vector3f direction(end.x - start.x, end.y - start.y, 0.0f);
    const float length = direction.Length();
    direction = length > 0.0f ? direction * (1.0f / length) : Math::Vector3f(0.0f, 0.0f, 0.0f);
    const Math::Vector3f offset(-direction.y * halfWidth, direction.x * halfWidth, 0.0f);
    const int32_t centre = TestWalkStep(start, end, stepHeight, info);
    if (centre != 1)
        return centre;
    const int32_t left = TestWalkStep(start + offset, end + offset, stepHeight, info);
    if (left != 1)
        return left;
    return TestWalkStep(start - offset, end - offset, stepHeight, info);
}
