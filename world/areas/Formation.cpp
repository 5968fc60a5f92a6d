#include "world/areas/Formation.h"

#include "base/math/GroundDistance.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RowSpacing = 1.5f;
constexpr float SideSpacing = 1.0f;
// The free-spot search around a place that cannot be reached spans this many follower radii.
constexpr float SearchRadii = 4.0f;
constexpr float Epsilon = 1e-6f;
}

Math::Vector3f FormationOffsetPoint(const FormationQuery& query)
{
    Math::Vector3f forward(query.leaderDirection.x, query.leaderDirection.y, 0.0f);
    const float length = Math::HorizontalLength(forward);
    forward = length < Epsilon ? Math::Vector3f(0.0f, 1.0f, 0.0f)
                               : Math::Vector3f(forward.x / length, forward.y / length, 0.0f);
    // Right of a creature facing +y is +x.
    const Math::Vector3f right(forward.y, -forward.x, 0.0f);
    const int32_t index = std::max(query.order, 1) - 1;
    const float back = RowSpacing * static_cast<float>(index / 2 + 1);
    const float side = (index % 2 == 0 ? -SideSpacing : SideSpacing);
    const Math::Vector3f& leader = query.leaderPosition;
    return Math::Vector3f(leader.x - forward.x * back + right.x * side, leader.y - forward.y * back + right.y * side,
                          leader.z);
}

void ComputeFormationPosition(const FormationQuery& query, Math::Vector3f& out)
{
    const Math::Vector3f place = FormationOffsetPoint(query);
    if (!query.checkReach)
    {
        out = place;
        return;
    }
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    const bool reachable = !paths || (!paths->IsBlocked(query.areaId, place) &&
                                      paths->CanReach(query.areaId, place) ==
                                          paths->CanReach(query.areaId, query.leaderPosition));
    if (reachable)
    {
        out = place;
        return;
    }
    Math::Vector3f found;
    if (query.area &&
        query.area->FindFreePosition(place, query.radius * SearchRadii, query.agent, false, &found, true, true, 0.0f) ==
            1 &&
        (!paths || paths->CanReach(query.areaId, found) == paths->CanReach(query.areaId, query.leaderPosition)))
    {
        out = found;
        return;
    }
    out = query.leaderPosition;
}
