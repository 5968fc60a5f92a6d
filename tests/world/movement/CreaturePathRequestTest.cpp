// The area's path request for a creature on fixture grids: the straight way as two waypoints, the
// footprints of the walker and of the creature it walks to lifted while it plans and put back
// byte for byte, and the corridor walk test deciding where the search gives up on level ground.
#include "base/objects/CGameObjectArray.h"
#include "tests/support/PathGridFixture.h"
#include "tests/support/PhysicsStandIn.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace CreaturePathRequestTestLocal
{
// Sends path requests through a real area, grid and pathfinding system, and checks the returned
// code, the waypoints and the cells. Place builds a walker, puts it in the area and gives its
// agent the pathfinding system and a radius. A test then stamps footprints or scripts a plan
// result before it calls RequestCreaturePath. Walls, boxes and stamps have to be in place before
// the request, since the request plans against them.
struct Walker final : CCCreature
{
    Walker() : CCCreature(InvalidObjectId) {}
    float GetRadius() override { return 0.4f; }
};

// Time never advances on this clock, so a search cannot use up a time budget measured with it and
// results do not depend on the machine.
int64_t StoppedClock(void*)
{
    return 0;
}

constexpr int32_t Side = 40;

struct CreaturePaths : testing::Test
{
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    // Declared after registry, so the object array exists before the area is built and outlives
    // it.
    CCArea area{YDBase::YDString(u"paths"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, Side, Side)};
    std::vector<std::unique_ptr<Walker>> walkers;

    CreaturePaths() { PathfindingSystem::GetInstance()->SetClock(&StoppedClock, nullptr); }
    ~CreaturePaths() override
    {
        // Walkers hold the pathfinding system as their path service, so they go before it is
        // released, while area and grid still exist.
        walkers.clear();
        PathfindingSystem::GetInstance()->Release();
    }
    Walker& Place(const Math::Vector3f& at)
    {
        // Held by pointer, so a Walker& from an earlier Place stays valid when the vector grows.
        walkers.push_back(std::make_unique<Walker>());
        Walker& walker = *walkers.back();
        walker.GetMovementController().SetPathService(PathfindingSystem::GetInstance());
        walker.AddToArea(&area, at, false);
        walker.SetPosition(at, true);
        walker.SetInWorld(true);
        walker.GetAgent().SetRadius(0.4f, area.GetId());
        return walker;
    }
    std::vector<int32_t> Cells() const
    {
        std::vector<int32_t> cells;
        // Packs a cell into one number, type times two plus the crowded bit: type 6 and crowded
        // gives 13. A change in either shows up in a comparison.
        for (int32_t row = 0; row < Side; ++row)
            for (int32_t column = 0; column < Side; ++column)
                cells.push_back(grid->GetCellType(row, column) * 2 + (grid->IsCrowded(row, column) ? 1 : 0));
        return cells;
    }
};

TEST_F(CreaturePaths, AClearLineIsTwoWaypointsEvenFromInsideTheWalkersOwnFootprint)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    PathAgent& agent = walker.GetAgent();
    agent.StampAt(walker.GetPositionValue(), area.GetId(), false, false);
    // Proves the request starts on a stamped cell; without it the test could pass on open ground.
    ASSERT_EQ(grid->GetCellType(grid->GetRow({0.0f, 0.0f, 0.0f}), grid->GetColumn({0.0f, 0.0f, 0.0f})), 6);
    EXPECT_EQ(area.RequestCreaturePath(&walker, {4.0f, 0.0f, 0.0f}, nullptr), 1);
    ASSERT_EQ(agent.GetWaypointCount(), 2);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(0).x, 0.0f);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(1).x, 4.0f);
    EXPECT_TRUE(agent.IsPathFound());
    EXPECT_TRUE(agent.IsStamped());
}

TEST_F(CreaturePaths, BothFootprintsAreLiftedForThePlanAndPutBackAsTheyWere)
{
    Walker& walker = Place({-3.0f, 0.0f, 0.0f});
    Walker& target = Place({3.0f, 2.0f, 0.0f});
    walker.GetAgent().StampAt(walker.GetPositionValue(), area.GetId(), false, false);
    target.GetAgent().StampAt(target.GetPositionValue(), area.GetId(), true, true);
    walker.GetAgent().SetIgnoredId(target.GetId());
    const std::vector<int32_t> before = Cells();
    // A wall between them: the search runs, over calls, with both footprints off the grid.
    for (float y = -4.0f; y <= 4.0f; y += 0.5f)
        grid.SetBlocked(grid->GetColumn({0.25f, 0.0f, 0.0f}), grid->GetRow({0.0f, y + 0.25f, 0.0f}), true);
    const std::vector<int32_t> walled = Cells();
    // Shows that the snapshot notices changed cells, so the equality checks below mean something.
    ASSERT_NE(walled, before);
    // 3 is one of the codes that keep the loop going, so the first request is made.
    int32_t code = 3;
    for (int32_t call = 0; call < 100 && (code == 2 || code == 3 || code == 4 || code == 7); ++call)
    {
        code = area.RequestCreaturePath(&walker, {3.0f, 0.0f, 0.0f}, nullptr);
        // Compared after each call, so a footprint left lifted by an unfinished search is caught
        // too.
        EXPECT_EQ(Cells(), walled) << "call " << call;
    }
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(walker.GetAgent().IsStamped());
    EXPECT_TRUE(target.GetAgent().IsStamped());
    EXPECT_GT(walker.GetAgent().GetWaypointCount(), 2);
}

TEST_F(CreaturePaths, ACorridorThatIsClearStandsInForAFailedSearchOnLevelGround)
{
    PhysicsStandIn::Scene scene;
    area.SetPhysicsScene(&scene);
    struct Case
    {
        bool boxInTheWay;
        int32_t code;
        int32_t waypoints;
    };
    // The clear case has to come first: a box added to the scene stays there. It spans x 2 to 2.2
    // across the line from 0 to 4, so the scripted 5 stands.
    for (const Case& c : {Case{false, 1, 2}, Case{true, 5, 0}})
    {
        Walker& walker = Place({0.0f, 0.0f, 0.0f});
        if (c.boxInTheWay)
            scene.AddBox({2.0f, -0.1f, 0.0f}, {2.2f, 0.1f, 2.0f}, 0x4);
        PathfindingSystem::GetInstance()->ScriptPlanResults(area.GetId(), {5});
        EXPECT_EQ(area.RequestCreaturePath(&walker, {4.0f, 0.0f, 0.0f}, nullptr), c.code);
        EXPECT_EQ(walker.GetAgent().GetWaypointCount(), c.waypoints);
        EXPECT_EQ(walker.GetAgent().IsUnreachable(), c.code == 5);
    }
    // The scene is local and dies before the fixture's area, which must not keep its address.
    area.SetPhysicsScene(nullptr);
}
}
