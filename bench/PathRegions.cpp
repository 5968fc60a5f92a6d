// The path grid's region builder on a 1024 x 1024 grid with 20 % of its cells blocked, against one
// whole-grid labelling of the same cells by a plain flood; and 200 agents' footprint stamps applied
// and removed per frame, against clearing and setting the same boxes with memset.
#include "FigureReporter.h"

#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t RegionBenchSide = 1024;
constexpr int32_t StampAgents = 200;
constexpr float StampRadius = 0.5f;
// The grid is created under this id and each stamp and mask query names it, so they must all use
// the same one.
constexpr ObjectId StampArea = 9;

struct RegionBenchGrid
{
    RegionBenchGrid()
    {
        PathGridFixture::GridSpec spec = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, RegionBenchSide, RegionBenchSide);
        // A fixed seed gives the same blocked cells on every run with the same standard library,
        // so figures from separate runs can be compared.
        std::mt19937 random(71);
        std::uniform_int_distribution<int> percent(0, 99);
        // percent draws 0 to 99 and the 20 values below 20 block the cell: about 210,000 of the
        // 1,048,576 cells.
        for (std::string& line : spec.map)
            for (char& c : line)
                c = percent(random) < 20 ? '#' : '.';
        bytes = PathGridFixture::WriteLayout(spec);
        grid.LoadFromLayout(PathGridFixture::LayoutPathStruct(bytes), false, u"bench");
    }
    // Kept beside the grid and declared before it, so the layout bytes outlive the grid that was
    // loaded from them.
    std::vector<uint8_t> bytes;
    PathGrid grid;
};

RegionBenchGrid& TheRegionGrid()
{
    // Built on the first call, ahead of the timed loop, and shared, so the builder and the plain
    // flood label the same cells.
    static RegionBenchGrid grid;
    return grid;
}

void BM_RegionBuild(benchmark::State& state)
{
    const PathGrid& grid = TheRegionGrid().grid;
    for (auto _ : state)
    {
        // The result is destroyed at the end of each pass, so the time includes freeing it.
        std::unique_ptr<PathRegionAbstraction> built = PathRegionAbstractionBuilder(grid, -1).Build();
        benchmark::DoNotOptimize(built.get());
    }
}
BENCHMARK(BM_RegionBuild)->Unit(benchmark::kMillisecond);

// One flood over the whole grid by the same step rule: the least any labelling costs.
void BM_WholeGridLabelling(benchmark::State& state)
{
    const PathGrid& grid = TheRegionGrid().grid;
    const int32_t side = RegionBenchSide;
    std::vector<int32_t> labels;
    std::vector<int32_t> stack;
    for (auto _ : state)
    {
        // 0 means not yet labelled, and regions count from 1. After the first pass the memory is
        // reused and only the fill is paid for.
        labels.assign(static_cast<size_t>(side) * side, 0);
        int32_t next = 0;
        for (int32_t start = 0; start < side * side; ++start)
        {
            // A cell's index is row * side + column, so 2050 is row 2, column 2. Blocked cells
            // keep label 0.
            if (labels[static_cast<size_t>(start)] != 0 || !grid.IsWalkable(start / side, start % side))
                continue;
            labels[static_cast<size_t>(start)] = ++next;
            // An explicit stack instead of recursion, since one region can hold hundreds of
            // thousands of cells.
            stack.assign(1, start);
            while (!stack.empty())
            {
                const int32_t at = stack.back();
                stack.pop_back();
                const int32_t r = at / side;
                const int32_t c = at % side;
                const int32_t steps[4][2] = {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}};
                for (const auto& [nr, nc] : steps)
                {
                    // IsInside has to come first. Column -1 of row 5 would give index 5119, which
                    // is the last cell of row 4, and row -1 would give a negative index.
                    if (!grid.IsInside(nr, nc) || labels[static_cast<size_t>(nr * side + nc)] != 0 ||
                        !grid.CanStep(r, c, nr, nc))
                        continue;
                    // Labelled when pushed, not when popped, so a cell with several labelled
                    // neighbours goes on the stack only once.
                    labels[static_cast<size_t>(nr * side + nc)] = next;
                    stack.push_back(nr * side + nc);
                }
            }
        }
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_WholeGridLabelling)->Unit(benchmark::kMillisecond);

struct StampWorld
{
    StampWorld() : grid(StampArea, PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, 256, 256))
    {
        std::mt19937 random(7);
        // 256 cells of 0.5 span 128 units. With a reach of 1.5 around each agent the boxes stay
        // between 0.5 and 127.5, inside the grid, which the memset baseline relies on because it
        // does not clip.
        std::uniform_real_distribution<float> coordinate(2.0f, 126.0f);
        for (int32_t i = 0; i < StampAgents; ++i)
            positions.emplace_back(coordinate(random), coordinate(random), 0.0f);
        // Asked once the grid member exists, since the query is about its area. The size allows
        // for one unit beyond the stamp radius.
        const int32_t bytes = PathfindingSystem::GetInstance()->GetFootprintMaskBytes(StampArea, StampRadius + 1.0f);
        masks.assign(StampAgents, std::vector<uint8_t>(static_cast<size_t>(bytes), 0));
    }
    PathGridFixture::AreaGrid grid;
    std::vector<Math::Vector3f> positions;
    // One buffer for each agent, because the removal is given the same mask as the stamp it
    // undoes; a shared one would be overwritten by the next agent.
    std::vector<std::vector<uint8_t>> masks;
};

StampWorld& TheStampWorld()
{
    static StampWorld world;
    return world;
}

void BM_FootprintStampFrame(benchmark::State& state)
{
    StampWorld& world = TheStampWorld();
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < StampAgents; ++i)
        {
            std::vector<uint8_t>& mask = world.masks[static_cast<size_t>(i)];
            // The first argument is false to apply and true to remove. Position, radius and mask
            // must be the same in both calls of an agent.
            paths.StampFootprint(false, StampArea, world.positions[static_cast<size_t>(i)], StampRadius, false, false,
                                 mask.data(), mask.size());
        }
        // Removal runs from agent 199 down to 0, so where footprints overlap the latest stamp is
        // undone first. The condition tests i before lowering it, so agent 0 is included.
        for (int32_t i = StampAgents; i-- > 0;)
        {
            std::vector<uint8_t>& mask = world.masks[static_cast<size_t>(i)];
            paths.StampFootprint(true, StampArea, world.positions[static_cast<size_t>(i)], StampRadius, false, false,
                                 mask.data(), mask.size());
        }
    }
}
BENCHMARK(BM_FootprintStampFrame)->Unit(benchmark::kMicrosecond);

// The same boxes of cells set and cleared with memset, row by row: the floor of any stamp.
void BM_FootprintMemsetFrame(benchmark::State& state)
{
    StampWorld& world = TheStampWorld();
    const PathGrid& grid = world.grid.Get();
    // A separate byte array: the grid only supplies its size and the rows and columns, and its own
    // cells are not written.
    std::vector<uint8_t> cells(static_cast<size_t>(grid.GetColumnCount()) * grid.GetRowCount(), 1);
    const float reach = StampRadius + 1.0f;
    for (auto _ : state)
    {
        // One round sets all the boxes and the next puts back the initial value, so every pass
        // starts from the same array, as the stamping frame does by removing its stamps.
        for (const int value : {6, 1})
        {
            for (const Math::Vector3f& p : world.positions)
            {
                // The rows and columns of two opposite corners bound the box, both ends included.
                // Columns 10 to 13 therefore make 13 - 10 + 1 = 4 bytes in each row.
                const int32_t r0 = grid.GetRow({p.x - reach, p.y - reach, 0.0f});
                const int32_t r1 = grid.GetRow({p.x + reach, p.y + reach, 0.0f});
                const int32_t c0 = grid.GetColumn({p.x - reach, p.y - reach, 0.0f});
                const int32_t c1 = grid.GetColumn({p.x + reach, p.y + reach, 0.0f});
                for (int32_t row = r0; row <= r1; ++row)
                    std::memset(cells.data() + static_cast<size_t>(row) * grid.GetColumnCount() + c0, value,
                                static_cast<size_t>(c1 - c0 + 1));
            }
        }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_FootprintMemsetFrame)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // The measured benchmark comes first in each pair and its baseline second, under the names
    // they are registered with.
    BenchSupport::PairReporter reporter({{"BM_RegionBuild", "BM_WholeGridLabelling"},
                                         {"BM_FootprintStampFrame", "BM_FootprintMemsetFrame"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
