// The path grid's regions, blocked cells, straight connections and heights; the path-finding
// system's answers with and without an area grid; the places of a formation.
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// 10 x 10 cells of 1 unit from the origin.
CellGrid MakeGrid()
{
    return CellGrid({0.0f, 0.0f, 0.0f}, 1.0f, 10, 10);
}

TEST(PathGrid, RegionsAreTheOpenGroupsAndFollowChanges)
{
    CellGrid grid = MakeGrid();
    EXPECT_EQ(grid.GetRegion({0.5f, 0.5f, 0.0f}), grid.GetRegion({9.5f, 9.5f, 0.0f}));
    // A wall along column 5 with one gap at row 9.
    for (int32_t row = 0; row < 9; ++row)
        grid.SetBlocked(5, row, true);
    EXPECT_EQ(grid.GetRegion({0.5f, 0.5f, 0.0f}), grid.GetRegion({9.5f, 0.5f, 0.0f}));
    grid.SetBlocked(5, 9, true);
    EXPECT_NE(grid.GetRegion({0.5f, 0.5f, 0.0f}), grid.GetRegion({9.5f, 0.5f, 0.0f}));
    EXPECT_GE(grid.GetRegion({9.5f, 0.5f, 0.0f}), 0);

    struct Case
    {
        Math::Vector3f point;
        bool blocked;
        int32_t region;
    };
    // Off the grid and blocked cells belong to no region; the far edge is outside.
    const Case cases[] = {
        {{5.5f, 3.0f, 0.0f}, true, -1},
        {{-0.1f, 3.0f, 0.0f}, true, -1},
        {{10.0f, 3.0f, 0.0f}, true, -1},
        {{3.0f, 10.5f, 0.0f}, true, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(grid.IsBlocked(c.point), c.blocked) << c.point.x << "," << c.point.y;
        EXPECT_EQ(grid.GetRegion(c.point), c.region) << c.point.x << "," << c.point.y;
    }
    grid.SetBlocked(5, 4, false);
    EXPECT_EQ(grid.GetRegion({0.5f, 0.5f, 0.0f}), grid.GetRegion({9.5f, 0.5f, 0.0f}));
    // Cells outside the grid cannot be changed.
    grid.SetBlocked(-1, 0, true);
    grid.SetBlocked(0, 10, true);
    EXPECT_FALSE(grid.IsBlocked({0.5f, 9.5f, 0.0f}));
}

TEST(PathGrid, CellBytesKeepTypeAndBothCountsApart)
{
    CellGrid grid({-2.0f, 4.0f, 0.0f}, 0.5f, 6, 4);
    // Counts saturate at 3 and 0 without touching the type or each other.
    for (int i = 0; i < 5; ++i)
        grid.AddAvoidance(1, 2);
    grid.AddCrowd(1, 2);
    grid.SetCellType(1, 2, 7);
    EXPECT_EQ(grid.GetAvoidanceCount(1, 2), 3);
    EXPECT_TRUE(grid.IsCrowded(1, 2));
    EXPECT_EQ(grid.GetCellType(1, 2), 7);
    EXPECT_TRUE(grid.IsWalkable(1, 2));
    for (int i = 0; i < 5; ++i)
        grid.RemoveAvoidance(1, 2);
    grid.RemoveCrowd(1, 2);
    EXPECT_EQ(grid.GetAvoidanceCount(1, 2), 0);
    EXPECT_FALSE(grid.IsCrowded(1, 2));
    EXPECT_EQ(grid.GetCellType(1, 2), 7);

    // Type 8 blocks and splits regions; a stamp cleared back to 1 opens the cell again.
    const Math::Vector3f centre = grid.GetCellCentre(1, 2);
    EXPECT_FLOAT_EQ(centre.x, -0.75f);
    EXPECT_FLOAT_EQ(centre.y, 4.75f);
    grid.SetCellType(1, 2, 8);
    EXPECT_TRUE(grid.IsBlocked(centre));
    EXPECT_EQ(grid.GetRegion(centre), -1);
    grid.SetCellType(1, 2, 1);
    EXPECT_FALSE(grid.IsBlocked(centre));
    EXPECT_GE(grid.GetRegion(centre), 0);

    // Outside the grid: neutral answers, setters ignored.
    struct Outside
    {
        int32_t row;
        int32_t column;
    };
    for (const Outside& cell : {Outside{-1, 0}, Outside{0, -1}, Outside{4, 0}, Outside{0, 6}})
    {
        grid.SetCellType(cell.row, cell.column, 2);
        grid.AddAvoidance(cell.row, cell.column);
        EXPECT_EQ(grid.GetCellType(cell.row, cell.column), 9);
        EXPECT_FALSE(grid.IsWalkable(cell.row, cell.column));
        EXPECT_EQ(grid.GetAvoidanceCount(cell.row, cell.column), 0);
        EXPECT_EQ(grid.GetCellPoint(cell.row, cell.column), Math::Vector3f(-2.0f, 4.0f, 0.0f));
    }

    // Positions to cells: before the corner is row or column 0, past the far side is not clamped,
    // and a position that is not finite finds no cell.
    struct Position
    {
        float x;
        float y;
        int32_t column;
        int32_t row;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Position positions[] = {
        {-2.0f, 4.0f, 0, 0}, {-1.51f, 4.49f, 0, 0}, {-1.5f, 4.5f, 1, 1}, {-3.0f, 1.0f, 0, 0},
        {2.0f, 9.0f, 8, 10}, {nan, 4.2f, -1, 0},
    };
    for (const Position& p : positions)
    {
        EXPECT_EQ(grid.GetColumn({p.x, p.y, 0.0f}), p.column) << p.x;
        EXPECT_EQ(grid.GetRow({p.x, p.y, 0.0f}), p.row) << p.y;
    }
    grid.SetCellHeight(2, 3, 1.25f);
    EXPECT_FLOAT_EQ(grid.GetCellPoint(3, 2).z, 1.25f);
    EXPECT_FLOAT_EQ(grid.GetCellCentre(3, 2).z, 0.0f);
}

TEST(PathGrid, StraightConnectionsAndHeights)
{
    CellGrid grid = MakeGrid();
    grid.SetBlocked(5, 5, true);
    struct Case
    {
        Math::Vector3f a;
        Math::Vector3f b;
        bool connected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.0f}, {9.5f, 0.5f, 0.0f}, true},
        {{0.5f, 5.5f, 0.0f}, {9.5f, 5.5f, 0.0f}, false},
        // The diagonal passes through the blocked cell.
        {{0.5f, 0.5f, 0.0f}, {9.5f, 9.5f, 0.0f}, false},
        // Leaving the grid breaks the line.
        {{0.5f, 0.5f, 0.0f}, {12.0f, 0.5f, 0.0f}, false},
        {{2.5f, 2.5f, 0.0f}, {2.5f, 2.5f, 0.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.AreConnected(c.a, c.b), c.connected) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;

    grid.SetCellHeight(2, 3, 4.5f);
    float height = -1.0f;
    EXPECT_TRUE(grid.GetHeight({2.5f, 3.5f, 0.0f}, height));
    EXPECT_EQ(height, 4.5f);
    EXPECT_TRUE(grid.GetHeight({0.5f, 0.5f, 9.0f}, height));
    EXPECT_EQ(height, 0.0f);
    height = -1.0f;
    EXPECT_FALSE(grid.GetHeight({-3.0f, 0.5f, 0.0f}, height));
    EXPECT_EQ(height, -1.0f);
}

TEST(PathGrid, SystemAnswersFromTheAreasGridOrAsOpenGround)
{
    PathfindingSystem* paths = PathfindingSystem::GetInstance();
    CellGrid grid = MakeGrid();
    grid.SetBlocked(0, 0, true);
    paths->SetGrid(5, &grid);
    const Math::Vector3f corner(0.5f, 0.5f, 0.0f);
    EXPECT_EQ(paths->CanReach(5, corner), -1);
    EXPECT_TRUE(paths->IsBlocked(5, corner));
    EXPECT_FALSE(paths->AreConnected(5, corner, {3.0f, 3.0f, 0.0f}));
    float height = 2.0f;
    EXPECT_TRUE(paths->GetHeight(5, {3.0f, 3.0f, 0.0f}, height));
    EXPECT_EQ(height, 0.0f);

    // Another area has no grid: open ground, one region, no height of its own.
    EXPECT_EQ(paths->CanReach(6, corner), PathfindingSystem::OpenRegion);
    EXPECT_FALSE(paths->IsBlocked(6, corner));
    EXPECT_TRUE(paths->AreConnected(6, corner, {300.0f, 3.0f, 0.0f}));
    height = 2.0f;
    EXPECT_FALSE(paths->GetHeight(6, corner, height));
    EXPECT_EQ(height, 2.0f);

    paths->SetGrid(5, nullptr);
    EXPECT_EQ(paths->CanReach(5, corner), PathfindingSystem::OpenRegion);
    paths->Release();
    EXPECT_EQ(PathfindingSystem::GetExisting(), nullptr);
}

}
