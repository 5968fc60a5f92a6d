// The path grid read from a layout file: cells and their bytes, positions, heights, tags and
// zones, the faults of a damaged grid struct, the world's point queries, the path-finding
// system's registry and its stamps.
#include "tests/support/PathGridFixture.h"
#include "base/app/services/ISceneInstance.h"
#include "world/IPhysicsScene.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PathGridTestLocal
{
using PathGridFixture::GridSpec;

struct Loaded
{
    std::vector<uint8_t> bytes;
    PathGrid grid;
    explicit Loaded(const GridSpec& spec, bool withAbstraction = false) : bytes(PathGridFixture::WriteLayout(spec))
    {
        grid.LoadFromLayout(PathGridFixture::LayoutPathStruct(bytes), withAbstraction, u"test");
    }
};

GridSpec TenByTen()
{
    return PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 10, 10);
}

TEST(PathGrid, CellsPositionsAndNeutralAnswersOutside)
{
    GridSpec spec;
    spec.map = {"..G#X.", ".3....", "......", "...1.."};
    spec.origin = {-2.0f, 4.0f, 0.5f};
    spec.cellSize = 0.5f;
    spec.tags = std::vector<int8_t>(24, 0);
    spec.tags[7] = -3;
    Loaded loaded(spec);
    PathGrid& grid = loaded.grid;
    ASSERT_TRUE(grid.IsPresent());
    EXPECT_EQ(grid.GetColumnCount(), 6);
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_FLOAT_EQ(grid.GetOffset(), 0.25f) << "a missing offset is half a cell";
    EXPECT_FLOAT_EQ(grid.GetUp().z, 1.0f) << "up is normalised";
    EXPECT_EQ(PathGrid::NodeId(3, 2), (2u << 16) | 3u);

    // Types, the step rules and heights.
    EXPECT_EQ(grid.GetCellType(0, 2), 7);
    EXPECT_TRUE(grid.IsWalkable(0, 2));
    EXPECT_FALSE(grid.IsWalkable(0, 3));
    EXPECT_TRUE(grid.IsOnGrid(0, 3));
    EXPECT_FALSE(grid.IsOnGrid(0, 4));
    EXPECT_FLOAT_EQ(grid.GetHeight(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(grid.GetHeightDifference(3, 3, 3, 2), 1.0f);
    EXPECT_EQ(grid.GetCellTag(1, 1), -3);
    struct Step
    {
        int32_t fromRow, fromColumn, toRow, toColumn;
        bool step, loose;
    };
    const Step steps[] = {
        {0, 1, 0, 2, true, true},   // into a gate
        {0, 2, 0, 3, false, true},  // into type 8: loose only
        {0, 3, 0, 2, true, true},   // out of type 8
        {0, 3, 0, 4, false, false}, // into type 9
        {0, 4, 0, 5, false, false}, // out of type 9
        {0, 1, 1, 1, false, false}, // a rise of 3
        {3, 3, 3, 4, false, false}, // a fall of 1
        {0, 0, -1, 0, false, false},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(grid.CanStep(s.fromRow, s.fromColumn, s.toRow, s.toColumn), s.step) << s.fromColumn << "->" << s.toColumn;
        EXPECT_EQ(grid.CanStepLoose(s.fromRow, s.fromColumn, s.toRow, s.toColumn), s.loose)
            << s.fromColumn << "->" << s.toColumn;
    }

    // Counts saturate without touching the type or each other; crowded is 1, never the count.
    for (int i = 0; i < 5; ++i)
    {
        grid.AddAvoidance(2, 2);
        grid.AddCrowd(2, 2);
    }
    grid.SetCellType(2, 2, 0x17);
    EXPECT_EQ(grid.GetAvoidanceCount(2, 2), 3);
    EXPECT_EQ(grid.IsCrowded(2, 2), true);
    EXPECT_EQ(grid.GetCellType(2, 2), 7);
    EXPECT_EQ(grid.GetCellByte(2, 2), 0xF7);
    for (int i = 0; i < 5; ++i)
    {
        grid.RemoveAvoidance(2, 2);
        grid.RemoveCrowd(2, 2);
    }
    EXPECT_EQ(grid.GetCellByte(2, 2), 0x07);

    // Outside: neutral answers, setters ignored.
    struct Outside
    {
        int32_t row;
        int32_t column;
    };
    for (const Outside& cell : {Outside{-1, 0}, Outside{0, -1}, Outside{4, 0}, Outside{0, 6}})
    {
        grid.SetCellType(cell.row, cell.column, 2);
        grid.AddAvoidance(cell.row, cell.column);
        grid.AddCrowd(cell.row, cell.column);
        EXPECT_EQ(grid.GetCellType(cell.row, cell.column), 9);
        EXPECT_EQ(grid.GetAvoidanceCount(cell.row, cell.column), 0);
        EXPECT_FALSE(grid.IsCrowded(cell.row, cell.column));
        EXPECT_EQ(grid.GetHeight(cell.row, cell.column), 0.0f);
        EXPECT_TRUE(std::isinf(grid.GetHeightDifference(cell.row, cell.column, 0, 0)));
        EXPECT_EQ(grid.GetCellTag(cell.row, cell.column), 0);
        EXPECT_EQ(grid.GetZoneId(cell.row, cell.column), -1);
        EXPECT_EQ(grid.GetCellPoint(cell.row, cell.column), spec.origin);
    }

    // Positions to cells: before the corner is 0, past the far side is not clamped, and a position
    // that is not finite or beyond any index is -1.
    struct Position
    {
        float x;
        float y;
        int32_t column;
        int32_t row;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Position positions[] = {
        {-2.0f, 4.0f, 0, 0},  {-1.51f, 4.49f, 0, 0}, {-1.5f, 4.5f, 1, 1}, {-3.0f, 1.0f, 0, 0},
        {2.0f, 9.0f, 8, 10},  {nan, 4.2f, -1, 0},    {inf, -inf, -1, -1},  {3e38f, 4.2f, -1, 0},
    };
    for (const Position& p : positions)
    {
        EXPECT_EQ(grid.GetColumn({p.x, p.y, 0.0f}), p.column) << p.x;
        EXPECT_EQ(grid.GetRow({p.x, p.y, 0.0f}), p.row) << p.y;
    }
    EXPECT_EQ(grid.GetCellCentre(1, 1), Math::Vector3f(-1.25f, 4.75f, 0.0f));
    EXPECT_EQ(grid.GetCellPoint(1, 1), Math::Vector3f(-1.25f, 4.75f, 3.0f));

    // Height band: a walkable cell whose height lies within the box's band.
    EXPECT_TRUE(grid.HasStandingCell({-1.3f, 4.7f, 2.5f}, {-1.2f, 4.8f, 3.5f}, 0.0f, 0.0f));
    EXPECT_FALSE(grid.HasStandingCell({-1.3f, 4.7f, 5.0f}, {-1.2f, 4.8f, 6.0f}, 0.0f, 0.5f));
    EXPECT_TRUE(grid.HasStandingCell({-1.3f, 4.7f, 5.0f}, {-1.2f, 4.8f, 6.0f}, 0.0f, 2.0f));
}

TEST(PathGrid, LoadRulesAndDamagedGridStructs)
{
    struct Case
    {
        const char* name;
        GridSpec spec;
        bool present;
        uint8_t type;      // of cell (0, 0)
        float height;      // of cell (1, 1)
        int32_t zoneShift; // -1: no zone map
    };
    const auto make = [](auto change) {
        GridSpec spec = TenByTen();
        spec.map[1][1] = '2';
        change(spec);
        return spec;
    };
    std::vector<Case> cases = {
        {"whole", make([](GridSpec&) {}), true, 0, 2.0f, -1},
        {"short cell list", make([](GridSpec& s) { s.cells = std::vector<uint8_t>(99, 0); }), true, 9, 2.0f, -1},
        {"short height list", make([](GridSpec& s) { s.rawHeights = std::vector<int16_t>(50, 32); }), true, 0, 0.0f, -1},
        {"sides larger than the lists", make([](GridSpec& s) { s.width = 11; }), true, 9, 0.0f, -1},
        {"no width", make([](GridSpec& s) { s.width = 0; }), false, 9, 0.0f, -1},
        {"negative sides", make([](GridSpec& s) { s.width = -4; s.height = -4; s.zones8 = {1}; }), false, 9, 0.0f, -1},
        {"sides past node ids", make([](GridSpec& s) { s.width = 65536; s.height = 1; }), false, 9, 0.0f, -1},
        {"sides whose product overflows", make([](GridSpec& s) { s.width = 65535; s.height = 65535; }), true, 9, 0.0f, -1},
        {"zones of shift 2", make([](GridSpec& s) { s.zones8 = std::vector<uint8_t>(4, 3); }), true, 0, 2.0f, 2},
        {"zones of no shift", make([](GridSpec& s) { s.zones8 = std::vector<uint8_t>(7, 3); }), true, 0, 2.0f, -1},
        {"16-bit zones", make([](GridSpec& s) { s.zones16 = std::vector<uint16_t>(100, 300); }), true, 0, 2.0f, 0},
    };
    for (Case& c : cases)
    {
        Loaded loaded(c.spec);
        const PathGrid& grid = loaded.grid;
        EXPECT_EQ(grid.IsPresent(), c.present) << c.name;
        EXPECT_EQ(grid.GetCellType(0, 0), c.type) << c.name;
        EXPECT_EQ(grid.GetHeight(1, 1), c.height) << c.name;
        EXPECT_EQ(grid.HasZoneMap() ? grid.GetZoneShift() : -1, c.zoneShift) << c.name;
    }

    // A zone list of 12 on 16 x 12 cells fails shifts 0 and 1 and fits shift 2.
    GridSpec zoned = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 16, 12);
    zoned.zones8 = std::vector<uint8_t>(12, 255);
    zoned.zones8[5] = 4;
    Loaded twelve(zoned);
    EXPECT_EQ(twelve.grid.GetZoneShift(), 2);
    EXPECT_EQ(twelve.grid.GetZoneWidth(), 4);
    EXPECT_EQ(twelve.grid.GetZoneId(5, 5), 4);
    EXPECT_EQ(twelve.grid.GetZoneId(0, 0), -1) << "255 is no zone";
    // Two entries fit shift 3 (1 x 2 zones of 8 cells): rows 8 to 11 lie beyond the map.
    zoned.zones8 = {3, 4};
    Loaded coarse(zoned);
    EXPECT_EQ(coarse.grid.GetZoneShift(), 3);
    EXPECT_EQ(coarse.grid.GetZoneId(7, 15), 4);
    EXPECT_EQ(coarse.grid.GetZoneId(11, 15), -1);

    // Cell size 0 is 0.01; an explicit offset is kept.
    GridSpec small = TenByTen();
    small.cellSize = 0.0f;
    small.offset = 0.0f;
    Loaded tiny(small);
    EXPECT_FLOAT_EQ(tiny.grid.GetCellSize(), 0.01f);
    EXPECT_FLOAT_EQ(tiny.grid.GetOffset(), 0.0f);
}

TEST(PathGrid, PointQueriesOfTheWorld)
{
    GridSpec spec = TenByTen();
    spec.map[5][5] = '#';
    spec.map[3][2] = '4';
    Loaded loaded(spec);
    const PathGrid& grid = loaded.grid;
    struct Case
    {
        Math::Vector3f a;
        Math::Vector3f b;
        bool connected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.0f}, {9.5f, 0.5f, 0.0f}, true},
        {{0.5f, 5.5f, 0.0f}, {9.5f, 5.5f, 0.0f}, false},
        {{0.5f, 0.5f, 0.0f}, {9.5f, 9.5f, 0.0f}, false},
        {{0.5f, 0.5f, 0.0f}, {12.0f, 0.5f, 0.0f}, false},
        {{2.5f, 2.5f, 0.0f}, {2.5f, 2.5f, 0.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.AreConnected(c.a, c.b), c.connected) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    float height = -1.0f;
    EXPECT_TRUE(grid.GetHeight({2.5f, 3.5f, 0.0f}, height));
    EXPECT_EQ(height, 4.0f);
    height = -1.0f;
    EXPECT_FALSE(grid.GetHeight({-3.0f, 0.5f, 0.0f}, height));
    EXPECT_EQ(height, -1.0f);
    EXPECT_TRUE(grid.IsBlocked({5.5f, 5.5f, 0.0f}));
    EXPECT_TRUE(grid.IsBlocked({10.0f, 0.5f, 0.0f}));
    EXPECT_EQ(grid.GetRegion({5.5f, 5.5f, 0.0f}), -1);
    EXPECT_EQ(grid.GetRegion({0.5f, 0.5f, 0.0f}), grid.GetRegion({9.5f, 9.5f, 0.0f}));
    EXPECT_FALSE(grid.CanStand({4.9f, 5.5f, 0.0f}, 0.3f));
    EXPECT_TRUE(grid.CanStand({3.5f, 5.5f, 0.0f}, 0.3f));
}

TEST(PathGrid, RegistryKeepsOneGridPerAreaAndOpenGroundElsewhere)
{
    PathfindingSystem* paths = PathfindingSystem::GetInstance();
    GridSpec spec = TenByTen();
    // Blocked outright: no region holds it (a type-8 cell may be stepped out of and keeps one).
    spec.map[0][0] = 'X';
    spec.map[2][3] = '3';
    {
        PathGridFixture::AreaGrid five(5, spec);
        PathGridFixture::AreaGrid seven(7, TenByTen());
        const Math::Vector3f corner(0.5f, 0.5f, 0.0f);
        EXPECT_EQ(paths->CanReach(5, corner), -1);
        EXPECT_TRUE(paths->IsBlocked(5, corner));
        EXPECT_FALSE(paths->IsBlocked(7, corner));
        EXPECT_FALSE(paths->TestStraightLineInArea(5, corner, {3.0f, 3.0f, 0.0f}, false, false));
        EXPECT_FLOAT_EQ(paths->GetGroundHeight(5, {3.5f, 2.5f, 0.0f}), 3.0f);
        EXPECT_FLOAT_EQ(paths->GetStepHeight(5), 1.0f);
        EXPECT_NE(paths->FindGrid(5)->GetAbstraction(), nullptr) << "registered grids have their regions";

        // A second registration of the id keeps the grid as it is.
        paths->FindGrid(5)->SetCellType(4, 4, 8);
        std::vector<uint8_t> other = PathGridFixture::WriteLayout(TenByTen());
        EXPECT_TRUE(paths->AddAreaGrid(5, 5, PathGridFixture::LayoutPathStruct(other), u"other"));
        EXPECT_EQ(paths->FindGrid(5)->GetCellType(4, 4), 8);

        // Another area has no grid: open ground, one region, no height of its own.
        EXPECT_EQ(paths->CanReach(6, corner), PathfindingSystem::OpenRegion);
        EXPECT_FALSE(paths->IsBlocked(6, corner));
        EXPECT_TRUE(paths->TestStraightLineInArea(6, corner, {300.0f, 3.0f, 0.0f}, false, false));
        EXPECT_EQ(paths->GetGroundHeight(6, corner), 0.0f);
        EXPECT_EQ(paths->GetCellSize(6), 0.5f);
        EXPECT_EQ(paths->GetFootprintMaskBytes(6, 1.0f), -1);
        EXPECT_FALSE(paths->GetCellInfo(6, corner, nullptr, nullptr));

        // A layout without a grid struct, or with an empty one, is open ground too.
        std::vector<uint8_t> empty = PathGridFixture::WriteLayout(GridSpec{});
        paths->AddAreaGrid(8, 8, PathGridFixture::LayoutPathStruct(empty), u"empty");
        EXPECT_EQ(paths->FindGrid(8), nullptr);
        EXPECT_NE(paths->FindEntry(8), nullptr);
        paths->RemoveAreaGrid(8);
    }
    EXPECT_EQ(paths->FindEntry(5), nullptr);
    EXPECT_EQ(paths->CanReach(5, {0.5f, 0.5f, 0.0f}), PathfindingSystem::OpenRegion);
    PathfindingSystem::DestroyInstance();
    EXPECT_EQ(PathfindingSystem::GetExisting(), nullptr);
}

// The bytes of every cell, to compare before and after stamps.
std::vector<uint8_t> CellBytes(const PathGrid& grid)
{
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < grid.GetRowCount(); ++row)
        for (int32_t column = 0; column < grid.GetColumnCount(); ++column)
            bytes.push_back(grid.GetCellByte(row, column));
    return bytes;
}

TEST(PathGrid, FootprintStampsAreUndoneExactly)
{
    PathfindingSystem* paths = PathfindingSystem::GetInstance();
    GridSpec spec = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, 24, 24);
    spec.map[11][12] = 'G';
    spec.map[12][10] = '#';
    PathGridFixture::AreaGrid grid(3, spec);
    // Walkable cells as the content tools leave them: type 1, what a cleared stamp writes back.
    for (int32_t row = 0; row < 24; ++row)
        for (int32_t column = 0; column < 24; ++column)
            if (grid->GetCellType(row, column) == 0)
                grid->SetCellType(row, column, 1);
    grid->SetCellType(12, 13, 6);
    grid->SetCellType(10, 12, 5);
    grid->AddCrowd(13, 11);
    const std::vector<uint8_t> before = CellBytes(grid.Get());

    struct Stamp
    {
        Math::Vector3f at;
        float radius;
        bool group;
        bool occupancy;
    };
    const Stamp stamps[] = {
        {{6.1f, 6.0f, 0.0f}, 0.4f, false, false}, {{6.0f, 5.8f, 0.0f}, 1.2f, true, false},
        {{5.5f, 6.3f, 0.0f}, 0.8f, false, true},  {{6.2f, 6.2f, 0.0f}, 0.0f, true, true},
        {{0.1f, 0.1f, 0.0f}, 1.5f, false, false},
    };
    std::vector<std::vector<uint8_t>> masks;
    for (const Stamp& s : stamps)
    {
        const int32_t bytes = paths->GetFootprintMaskBytes(3, s.radius + 1.0f);
        ASSERT_GT(bytes, 0);
        masks.emplace_back(static_cast<size_t>(bytes), 0xAA);
        paths->StampFootprint(false, 3, s.at, s.radius, s.group, s.occupancy, masks.back().data(), masks.back().size());
    }
    EXPECT_NE(CellBytes(grid.Get()), before);
    EXPECT_EQ(grid->GetCellType(11, 12), 7) << "a gate is never stamped";
    EXPECT_EQ(grid->GetCellType(12, 13), 6) << "nor a cell another agent stamped";
    EXPECT_EQ(grid->GetCellType(12, 12), 6) << "the first agent's own cell";
    for (size_t i = std::size(stamps); i-- > 0;)
    {
        const Stamp& s = stamps[i];
        paths->StampFootprint(true, 3, s.at, s.radius, s.group, s.occupancy, masks[i].data(), masks[i].size());
    }
    std::vector<uint8_t> after = CellBytes(grid.Get());
    // The type-5 cell under a group-0 stamp is given back as 1, as every cleared stamp is.
    EXPECT_EQ(after[10 * 24 + 12], 1);
    after[10 * 24 + 12] = 5;
    EXPECT_EQ(after, before);

    // A mask too short for the footprint stops the stamp at its end.
    std::vector<uint8_t> shortMask(1, 0);
    paths->StampFootprint(false, 3, {6.0f, 6.0f, 0.0f}, 2.0f, false, false, shortMask.data(), shortMask.size());
    int32_t stamped = 0;
    for (const uint8_t byte : CellBytes(grid.Get()))
        stamped += (byte & 0x0F) == 6 || (byte >> 6) != 0 ? 1 : 0;
    EXPECT_LE(stamped, 8 + 2);
    // Positions no cell can hold stamp nothing.
    const std::vector<uint8_t> now = CellBytes(grid.Get());
    std::vector<uint8_t> mask(64, 0);
    paths->StampFootprint(false, 3, {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f}, 1.0f, false, false,
                          mask.data(), mask.size());
    paths->StampFootprint(false, 3, {1e30f, 1.0f, 0.0f}, 1.0f, false, false, mask.data(), mask.size());
    EXPECT_EQ(CellBytes(grid.Get()), now);
    PathfindingSystem::DestroyInstance();
}

TEST(PathGrid, PlaceableFootprintsTurnWithTheirFacingAndAReloadStartsUnstamped)
{
    PathfindingSystem* paths = PathfindingSystem::GetInstance();
    GridSpec spec = TenByTen();
    spec.map[5][7] = '#';
    const std::vector<uint8_t> layout = PathGridFixture::WriteLayout(spec);
    paths->AddAreaGrid(4, 4, PathGridFixture::LayoutPathStruct(layout), u"shared");
    PathGrid& grid = *paths->FindGrid(4);

    // A footprint of 3 x 1 cells of type 8 along its +x, turned to face +x: it lies along -y.
    GridSpec footprintSpec;
    footprintSpec.map = {"###"};
    footprintSpec.origin = {-1.5f, -0.5f, 0.0f};
    const std::vector<uint8_t> footprintBytes = PathGridFixture::WriteLayout(footprintSpec);
    const std::unique_ptr<PathGrid> footprint =
        PathfindingSystem::ReadFootprintGrid(PathGridFixture::GridStruct(footprintBytes), u"footprint");
    ASSERT_NE(footprint, nullptr);
    paths->StampPlaceableFootprint(4, {5.5f, 5.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, *footprint, 0);
    for (int32_t row = 4; row <= 6; ++row)
        EXPECT_EQ(grid.GetCellType(row, 5), 8) << row;
    EXPECT_EQ(grid.GetCellType(5, 4), 0);
    EXPECT_EQ(grid.GetCellType(5, 6), 0);
    paths->StampPlaceableAvoidance(4, {5.5f, 5.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, *footprint, 0);
    EXPECT_EQ(grid.GetAvoidanceCount(4, 5), 1);

    // A second holder of the same layout bytes reads them unstamped.
    PathGrid second;
    second.LoadFromLayout(PathGridFixture::LayoutPathStruct(layout), false, u"shared");
    EXPECT_EQ(second.GetCellType(4, 5), 0);
    EXPECT_EQ(second.GetAvoidanceCount(4, 5), 0);

    // Removal gives 1 back to every covered cell of type 7 or 8, and lowers the counts.
    paths->StampPlaceableFootprint(4, {5.5f, 5.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, *footprint, 1);
    paths->StampPlaceableAvoidance(4, {5.5f, 5.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, *footprint, 1);
    for (int32_t row = 4; row <= 6; ++row)
    {
        EXPECT_EQ(grid.GetCellType(row, 5), 1) << row;
        EXPECT_EQ(grid.GetAvoidanceCount(row, 5), 0) << row;
    }
    // Facing +y lays it along x, over the static wall cell at column 7, which removal opens.
    paths->StampPlaceableFootprint(4, {6.5f, 5.5f, 0.0f}, {0.0f, 1.0f, 0.0f}, *footprint, 1);
    EXPECT_EQ(grid.GetCellType(5, 7), 1);

    // Re-registering after removal starts again from the file.
    paths->RemoveAreaGrid(4);
    paths->AddAreaGrid(4, 4, PathGridFixture::LayoutPathStruct(layout), u"shared");
    EXPECT_EQ(paths->FindGrid(4)->GetCellType(5, 7), 8);
    PathfindingSystem::DestroyInstance();
}

// A physics scene whose every ray meets the same hits.
struct GroundPhysics final : Physics::IPhysicsScene
{
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t mask,
                    std::vector<Physics::RayHit>& out) override
    {
        starts.push_back(start);
        directions.push_back(direction);
        masks.push_back(mask);
        out.insert(out.end(), hits.begin(), hits.end());
    }
    std::vector<Physics::RayHit> hits;
    std::vector<Math::Vector3f> starts;
    std::vector<Math::Vector3f> directions;
    std::vector<uint32_t> masks;
};

struct GroundScene final : Graphics::ISceneInstance
{
    Physics::IPhysicsScene* GetPhysicsScene() override { return physics; }
    Physics::IPhysicsScene* physics = nullptr;
};

TEST(PathGrid, CellPointsProjectedToTheHighestGroundHit)
{
    GridSpec spec = TenByTen();
    spec.origin = {0.0f, 0.0f, 7.0f};
    spec.map[2][3] = '4';
    Loaded loaded(spec);
    GroundPhysics physics;
    GroundScene scene;
    scene.physics = &physics;
    // Hits below and above; one farther than the ray reaches is not used.
    physics.hits = {{{3.5f, 2.5f, 1.0f}, -1, 0}, {{3.5f, 2.5f, 2.5f}, -1, 0x2000000}, {{3.5f, 2.5f, -2e6f}, -1, 0}};
    const Math::Vector3f projected = loaded.grid.GetCellPoint(2, 3, true, &scene);
    EXPECT_EQ(projected, Math::Vector3f(3.5f, 2.5f, 2.5f));
    ASSERT_EQ(physics.starts.size(), 1u);
    EXPECT_EQ(physics.starts[0], Math::Vector3f(3.5f, 2.5f, 8.0f)) << "one unit above the origin's height";
    EXPECT_EQ(physics.directions[0], Math::Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(physics.masks[0], PathGrid::GroundRayFlags);
    EXPECT_EQ(loaded.grid.GetCellPoint(2, 3).z, 4.0f) << "without projection the cell's height";

    // Nothing hit keeps the origin's height; a scene without physics fails the query.
    physics.hits.clear();
    EXPECT_EQ(loaded.grid.GetCellPoint(2, 3, true, &scene).z, 7.0f);
    Math::Vector3f point(1.0f, 1.0f, 3.0f);
    EXPECT_FALSE(loaded.grid.ProjectToGround(point, &scene));
    scene.physics = nullptr;
    EXPECT_FALSE(loaded.grid.ProjectToGround(point, &scene));
    EXPECT_EQ(point.z, 3.0f);
}
}
