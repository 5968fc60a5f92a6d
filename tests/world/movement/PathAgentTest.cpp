// Path agents on fixture grids: the permissive answers without a service, the wide-agent flag, the
// shared wait generator, holds and path re-ending, the long-path test, and footprints that leave
// the grid as they found it, also when the radius grows while stamped and with masks of more than
// 255 bytes.
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace PathAgentTestLocal
{
constexpr ObjectId Area = 0x7000;

// Cell types and crowd marks of every cell, to compare the grid before and after. A removed stamp
// leaves its cells type 1, which is as open as type 0.
std::vector<int32_t> Snapshot(const PathGrid& grid, int32_t columns, int32_t rows)
{
    std::vector<int32_t> cells;
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            const int32_t type = grid.GetCellType(row, column);
            cells.push_back((type == 1 ? 0 : type) * 2 + (grid.IsCrowded(row, column) ? 1 : 0));
        }
    }
    return cells;
}

struct Agents : testing::Test
{
    Agents() { PathfindingSystem::GetInstance(); }
    ~Agents() override { PathfindingSystem::DestroyInstance(); }
};

TEST_F(Agents, WithoutAServiceEveryQueryAnswersPermissively)
{
    PathAgentBody body;
    body.radius = 0.5f;
    PathAgent agent(nullptr, &body);
    agent.AppendWaypoint({1.0f, 2.0f, 0.0f});
    agent.SetStart(Area, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    agent.SetGoal(Area, {5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(agent.RequestPath(0.003f), 5);
    ASSERT_EQ(agent.GetWaypointCount(), 1);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(0).y, 2.0f);
    EXPECT_FALSE(agent.TestDirectPath(false, false));
    EXPECT_TRUE(agent.IsSpotFree({0.0f, 0.0f, 0.0f}, Area, true, true));
    agent.StampAt({0.0f, 0.0f, 0.0f}, Area, false, false);
    EXPECT_FALSE(agent.IsStamped());
    // Out of range reads the zero point.
    EXPECT_FLOAT_EQ(agent.GetWaypoint(1).y, 0.0f);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(-1).x, 0.0f);

    // A service made again after the one handed over was destroyed counts as none.
    PathfindingSystem* old = PathfindingSystem::GetInstance();
    PathAgent stale(old, &body);
    PathfindingSystem::DestroyInstance();
    EXPECT_EQ(stale.GetService(), nullptr);
    EXPECT_EQ(stale.RequestPath(0.003f), 5);
}

TEST_F(Agents, AWideBodyKeepsTheWideAgentFlagUntilThePathIsRecreated)
{
    PathGridFixture::AreaGrid grid(Area, PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, 20, 20));
    PathAgentBody body;
    PathAgent agent(PathfindingSystem::GetInstance(), &body);
    agent.SetRadius(0.4f, Area);
    agent.SetStart(Area, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    agent.SetGoal(Area, {8.0f, 8.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    agent.RequestPath(0.01f);
    EXPECT_FALSE(agent.GetPathObject().wideAgent);

    agent.SetRadius(0.8f, Area);
    agent.RequestPath(0.01f);
    EXPECT_TRUE(agent.GetPathObject().wideAgent);
    agent.SetRadius(0.4f, Area);
    agent.Reset();
    agent.RequestPath(0.01f);
    EXPECT_TRUE(agent.GetPathObject().wideAgent);
    agent.RecreatePath();
    EXPECT_FALSE(agent.GetPathObject().wideAgent);
}

TEST_F(Agents, TheWaitsAfterAResetAreTheGeneratorsFirstThree)
{
    PathAgent::ResetRandomWait();
    EXPECT_EQ(PathAgent::RandomWaitMs(), 238);
    EXPECT_EQ(PathAgent::RandomWaitMs(), 319);
    EXPECT_EQ(PathAgent::RandomWaitMs(), 238);
    for (int32_t i = 0; i < 1000; ++i)
    {
        const int32_t wait = PathAgent::RandomWaitMs();
        ASSERT_GE(wait, 200);
        ASSERT_LT(wait, 400);
    }
}

TEST_F(Agents, AHeldWaypointStandsInForThePathUntilTheNewPlanRefines)
{
    PathGridFixture::AreaGrid grid(Area, PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 20, 20));
    PathAgent agent(PathfindingSystem::GetInstance(), nullptr);
    agent.SetStart(Area, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // Without waypoints nothing is held.
    agent.BeginHold();
    EXPECT_EQ(agent.GetHoldState(), 0);
    for (const float x : {1.0f, 4.0f, 8.0f})
        agent.AppendWaypoint({x, 1.0f, 0.0f});
    agent.SetWaypointIndex(1);
    // Releasing outside state 2 does nothing.
    agent.ReleaseHold();
    EXPECT_EQ(agent.GetWaypointCount(), 3);

    agent.BeginHold();
    EXPECT_EQ(agent.GetHoldState(), 1);
    agent.ApplyHold();
    EXPECT_EQ(agent.GetHoldState(), 2);
    ASSERT_EQ(agent.GetWaypointCount(), 2);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(0).x, 4.0f);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(1).x, 4.0f);
    EXPECT_EQ(agent.GetWaypointIndex(), 1);
    // While held the path's end is not moved, and it is not released before the plan refines.
    EXPECT_FALSE(agent.RetargetPathEnd({2.0f, 1.0f, 0.0f}, {9.0f, 9.0f, 0.0f}, 1.0f));
    EXPECT_EQ(agent.GetWaypointCount(), 2);
    agent.ReleaseHold();
    EXPECT_EQ(agent.GetHoldState(), 2);
    agent.GetPathObject().refining = true;
    agent.AppendWaypoint({6.0f, 1.0f, 0.0f});
    agent.ReleaseHold();
    EXPECT_EQ(agent.GetHoldState(), 0);
    ASSERT_EQ(agent.GetWaypointCount(), 1);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(0).x, 6.0f);
    EXPECT_EQ(agent.GetWaypointIndex(), 0);
}

TEST_F(Agents, RetargetingEndsThePathFromTheFurthestWaypointThatSeesTheNewGoal)
{
    // A wall in column 10 from row 0 to row 8: the new goal beyond it is seen from the third point on.
    std::vector<std::string> map = PathGridFixture::OpenMap(20, 20);
    for (int32_t row = 0; row < 9; ++row)
        map[static_cast<size_t>(row)][10] = '#';
    PathGridFixture::GridSpec spec;
    spec.map = map;
    PathGridFixture::AreaGrid grid(Area, spec);
    PathAgent agent(PathfindingSystem::GetInstance(), nullptr);
    agent.SetStart(Area, {1.5f, 1.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    for (const Math::Vector3f& p : {Math::Vector3f{1.5f, 1.5f, 0.0f}, Math::Vector3f{5.5f, 1.5f, 0.0f},
                                    Math::Vector3f{5.5f, 12.5f, 0.0f}, Math::Vector3f{15.5f, 12.5f, 0.0f}})
        agent.AppendWaypoint(p);
    agent.SetWaypointIndex(1);
    ASSERT_TRUE(agent.RetargetPathEnd({3.0f, 1.5f, 0.0f}, {15.5f, 11.5f, 0.0f}, 1.0f));
    ASSERT_EQ(agent.GetWaypointCount(), 4);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(3).y, 11.5f);

    // When the current waypoint and the walker both see the new goal it replaces that waypoint.
    agent.SetWaypointIndex(3);
    ASSERT_TRUE(agent.RetargetPathEnd({15.5f, 10.5f, 0.0f}, {18.5f, 10.5f, 0.0f}, 1.0f));
    ASSERT_EQ(agent.GetWaypointCount(), 4);
    EXPECT_FLOAT_EQ(agent.GetWaypoint(3).x, 18.5f);
    // No waypoint sees a goal behind the wall.
    agent.SetWaypointIndex(0);
    PathAgent blocked(PathfindingSystem::GetInstance(), nullptr);
    blocked.SetStart(Area, {1.5f, 1.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    blocked.AppendWaypoint({5.5f, 1.5f, 0.0f});
    EXPECT_FALSE(blocked.RetargetPathEnd({5.5f, 1.5f, 0.0f}, {15.5f, 1.5f, 0.0f}, 1.0f));
}

TEST_F(Agents, APathIsLongByItsPointCountTheStraightDistanceOrItsSquaredSegments)
{
    struct Case
    {
        std::vector<float> xs;
        float goalX;
        float distance;
        bool longer;
    };
    const Case cases[] = {
        {{0.0f}, 0.0f, 2.0f, false},
        {{0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, 0.4f, 2.0f, true},
        {{0.0f, 3.0f}, 3.0f, 2.0f, true},
        {{0.0f, 1.0f}, 1.0f, 2.0f, false},
        // Three segments of 1.5: 4.5 in length but 6.75 squared, which passes 2.5 squared.
        {{0.0f, 1.5f, 3.0f, 4.5f}, 0.0f, 2.5f, true},
        {{0.0f, 1.0f, 2.0f, 3.0f}, 0.0f, 2.5f, false},
    };
    for (const Case& c : cases)
    {
        PathAgent agent;
        agent.SetStart(Area, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        agent.SetGoal(Area, {c.goalX, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        for (const float x : c.xs)
            agent.AppendWaypoint({x, 0.0f, 0.0f});
        EXPECT_EQ(agent.IsPathLongerThan(c.distance), c.longer) << c.xs.size() << " points";
    }
}

TEST_F(Agents, GrowingTheRadiusWhileStampedLeavesTheNeighboursCellsAlone)
{
    constexpr int32_t Side = 24;
    PathGridFixture::AreaGrid grid(Area, PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, Side, Side));
    const std::vector<int32_t> open = Snapshot(grid.Get(), Side, Side);
    PathfindingSystem* service = PathfindingSystem::GetInstance();

    PathAgentBody neighbourBody;
    PathAgent neighbour(service, &neighbourBody);
    neighbour.SetRadius(0.5f, Area);
    neighbour.StampAt({4.5f, 5.0f, 0.0f}, Area, false, false);
    const std::vector<int32_t> withNeighbour = Snapshot(grid.Get(), Side, Side);
    ASSERT_NE(withNeighbour, open);

    PathAgentBody body;
    PathAgent agent(service, &body);
    agent.SetRadius(0.5f, Area);
    agent.StampAt({4.0f, 5.0f, 0.0f}, Area, false, false);
    const size_t before = body.mask.size();
    agent.SetRadius(2.0f, Area);
    ASSERT_GT(body.mask.size(), before);
    agent.Unstamp();
    EXPECT_EQ(Snapshot(grid.Get(), Side, Side), withNeighbour);
    // The next stamp is a full one of the new radius, and goes as it came.
    agent.StampAt({4.0f, 5.0f, 0.0f}, Area, true, true);
    agent.Unstamp();
    EXPECT_EQ(Snapshot(grid.Get(), Side, Side), withNeighbour);
    neighbour.Unstamp();
    EXPECT_EQ(Snapshot(grid.Get(), Side, Side), open);
}

TEST_F(Agents, AFootprintOnSmallCellsNeedsAMaskOfMoreThan255BytesAndUndoesItself)
{
    constexpr int32_t Side = 80;
    PathGridFixture::AreaGrid grid(Area, PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.1f, Side, Side));
    const std::vector<int32_t> open = Snapshot(grid.Get(), Side, Side);
    PathAgentBody body;
    PathAgent agent(PathfindingSystem::GetInstance(), &body);
    agent.SetRadius(1.5f, Area);
    EXPECT_GT(body.mask.size(), 255u);
    agent.StampAt({4.0f, 4.0f, 0.0f}, Area, false, false);
    EXPECT_NE(Snapshot(grid.Get(), Side, Side), open);
    EXPECT_EQ(grid->GetCellType(40, 40), 6);
    agent.Unstamp();
    EXPECT_EQ(Snapshot(grid.Get(), Side, Side), open);
}
}
