#pragma once
// SharedCharacterStage: the module's small separate area on which the party picker stands its
// figures. It is an area like any other, loaded from the module's character stage resource, but it
// is never in the module's area lists: the module makes it on first use, owns it and hands it out.
// Entering it shows its scene in place of the player's area; leaving it shows that area again.
//
// What the stage offers its users beyond an area's own operations is the list of its waypoints
// (tag, position and facing, in stage order), read from the area's waypoints when it loads; a stage
// built in code (tools, tests) adds its points itself.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "world/areas/CCArea.h"
#include "world/areas/StageWaypoint.h"

#include <vector>

class RIMTreeManager;

class SharedCharacterStage final : public CCArea
{
public:
    using Waypoint = StageWaypoint;

    explicit SharedCharacterStage(const YDBase::YDString& resourceName);
    // The stage's archives go with it.
    ~SharedCharacterStage() override;

    // The stage is wanted at once, so its archive node of the campaign's tree (when it has one
    // that is not loaded yet) is read before its area, not over later frames. A name without a
    // node reads from what is mounted already.
    static void LoadArchives(RIMTreeManager& tree, const YDBase::YDString& name);
    static void UnloadArchives(RIMTreeManager& tree, const YDBase::YDString& name);

    // The stage's archives, the area's load, then its waypoints are listed.
    bool Load() override;
    void AddWaypoint(const Waypoint& waypoint) { m_waypoints.push_back(waypoint); }
    const std::vector<Waypoint>& GetWaypoints() const { return m_waypoints; }

    // Remembers the player's area and shows the stage: its scene becomes the current one, its
    // current room the one at the origin, and every room fades toward class 1.
    void Enter();
    // The stage is no longer shown; the remembered area is current again.
    void Leave();
    bool IsEntered() const { return m_entered; }
    ObjectId GetRememberedArea() const { return m_rememberedArea; }

private:
    std::vector<Waypoint> m_waypoints;
    ObjectId m_rememberedArea = InvalidObjectId;
    bool m_entered = false;
};
