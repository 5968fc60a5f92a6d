#pragma once
// Where a party follower stands: behind the leader in rows of two, the first row closest, each
// place taken by the follower's order in the party (1 for the first follower). With the
// reachability check a place that the grid does not join to the leader's region, or that is
// blocked, gives way to the nearest free spot around it, and failing that the leader's own
// position (the follower then waits on the leader's heels rather than walking into a wall).
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class IPlacementArea;
class PathAgent;

struct FormationQuery
{
    Math::Vector3f leaderPosition{0.0f, 0.0f, 0.0f};
    // Need not be of unit length; a direction without length faces +y.
    Math::Vector3f leaderDirection{0.0f, 1.0f, 0.0f};
    int32_t order = 1;
    bool checkReach = true;
    // The area's id names its grid; the placement answers the free-spot search (null: none).
    ObjectId areaId = InvalidObjectId;
    IPlacementArea* area = nullptr;
    const PathAgent* agent = nullptr;
    float radius = 0.5f;
};

// The place behind the leader for the order, before any check.
Math::Vector3f FormationOffsetPoint(const FormationQuery& query);
// The follower's place; always writes a point.
void ComputeFormationPosition(const FormationQuery& query, Math::Vector3f& out);
