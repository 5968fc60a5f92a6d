// Walking: 100 creatures each running a walk to a point (sub-action 14: plans, steering, creatures
// in the way, arrival and stall checks) over a 200 x 200 grid of cells of 0.5 with 10 % of the
// cells blocked, for 600 frames of 33 ms; a creature that arrives is sent to the next point of its
// list. Against the same creatures moved by a plain position add each frame. One iteration is the
// whole 600 frames; the table after the run gives the walk against its baseline.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float CellSize = 0.5f;
constexpr int32_t Cells = 200;
constexpr int32_t WalkerCount = 100;
constexpr int32_t Frames = 600;
constexpr uint32_t FrameMs = 33;
constexpr int32_t PointsPerWalker = 16;

struct BenchWalker final : CCCreature
{
    BenchWalker() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return false; }
    int32_t GetCurrentHealth() override { return 10; }
    float GetRadius() override { return 0.4f; }
};

struct Registry
{
    Registry() { CGameObjectArray::Create(); }
};

struct WalkWorld
{
    WalkWorld()
    {
        subActions.Initialize();
        std::mt19937 random(60);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int32_t row = 0; row < Cells; ++row)
            for (int32_t column = 0; column < Cells; ++column)
                grid.SetBlocked(column, row, percent(random) < 10);
        std::uniform_real_distribution<float> coordinate(1.0f, Cells * CellSize - 1.0f);
        const auto openPoint = [&] {
            for (;;)
            {
                const Math::Vector3f point(coordinate(random), coordinate(random), 0.0f);
                if (grid->CanStand(point, 0.3f))
                    return point;
            }
        };
        for (int32_t i = 0; i < WalkerCount; ++i)
        {
            walkers.push_back(std::make_unique<BenchWalker>());
            starts.push_back(openPoint());
            std::vector<Math::Vector3f> points;
            for (int32_t k = 0; k < PointsPerWalker; ++k)
                points.push_back(openPoint());
            destinations.push_back(points);
            BenchWalker& walker = *walkers.back();
            walker.AddToArea(&area, starts.back(), false);
            walker.SetInWorld(true);
            walker.GetTimeDelta()->elapsed = FrameMs;
        }
    }
    void Restart()
    {
        nodes.clear();
        next.assign(WalkerCount, 0);
        for (int32_t i = 0; i < WalkerCount; ++i)
        {
            BenchWalker& walker = *walkers[static_cast<size_t>(i)];
            walker.SetPosition(starts[static_cast<size_t>(i)], true);
            walker.GetAgent().Reset();
            walker.GetAgent().SetState(PathAgent::StateFree);
            walker.GetMovementController().Stop();
            nodes.push_back(NewWalk(i));
        }
    }
    std::unique_ptr<SubActionNode> NewWalk(int32_t i)
    {
        auto node = std::make_unique<SubActionNode>();
        node->id = 14;
        node->parameters = std::make_unique<CDataArrays>();
        const std::vector<Math::Vector3f>& points = destinations[static_cast<size_t>(i)];
        node->parameters->SetVector(0, points[static_cast<size_t>(next[static_cast<size_t>(i)]++ % PointsPerWalker)]);
        node->parameters->SetBool(1, 1);
        return node;
    }

    Registry registry;
    CSSubActionHandler subActions;
    CCArea area{YDBase::YDString(u"bench"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, CellSize, Cells, Cells)};
    std::vector<std::unique_ptr<BenchWalker>> walkers;
    std::vector<Math::Vector3f> starts;
    std::vector<std::vector<Math::Vector3f>> destinations;
    std::vector<std::unique_ptr<SubActionNode>> nodes;
    std::vector<int32_t> next;
};

WalkWorld& World()
{
    static WalkWorld world;
    return world;
}

void BM_WalkToPoints(benchmark::State& state)
{
    WalkWorld& world = World();
    int64_t arrivals = 0;
    for (auto _ : state)
    {
        world.Restart();
        for (int32_t frame = 0; frame < Frames; ++frame)
        {
            for (int32_t i = 0; i < WalkerCount; ++i)
            {
                std::unique_ptr<SubActionNode>& node = world.nodes[static_cast<size_t>(i)];
                const int32_t result = world.subActions.Dispatch(world.walkers[static_cast<size_t>(i)].get(), node.get());
                if (result != 0)
                {
                    arrivals += result == 1 ? 1 : 0;
                    node = world.NewWalk(i);
                }
            }
        }
    }
    state.counters["arrivals per run"] =
        benchmark::Counter(static_cast<double>(arrivals), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WalkToPoints)->Unit(benchmark::kMillisecond);

void BM_PlainPositionAdd(benchmark::State& state)
{
    WalkWorld& world = World();
    const Math::Vector3f step(0.05f, 0.03f, 0.0f);
    for (auto _ : state)
    {
        world.Restart();
        for (int32_t frame = 0; frame < Frames; ++frame)
        {
            for (const std::unique_ptr<BenchWalker>& walker : world.walkers)
                walker->SetPosition(walker->GetPositionValue() + step, false);
        }
        benchmark::DoNotOptimize(world.walkers.front()->GetPositionValue());
    }
}
BENCHMARK(BM_PlainPositionAdd)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_WalkToPoints", "BM_PlainPositionAdd"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
