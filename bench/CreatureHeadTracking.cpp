// Head tracking for 200 creatures per frame: each creature's controller refreshes its combat slot,
// counts down its player re-roll, finds its neighbour ahead and turns the model's three look-at
// parts toward it. Measured against the same walk over the creatures with one empty virtual call
// each; the table after the run gives the ratio.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "animation/PartLookAtController.h"
#include "tests/world/objects/CreatureEventFixture.h"
#include "world/objects/HeadTrackingController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int CreatureCount = 200;
constexpr float FrameSeconds = 1.0f / 60.0f;

struct Scene
{
    Scene()
    {
        previousFactory = InstallPartLookAtFactory(&Animation::CreatePartLookAtController);
        const float rows[][2] = {{0, 1000}, {1, 3000}, {2, 40}, {3, 2}, {4, 6}, {5, 1}, {6, 3}, {9, 10}, {10, 20}};
        for (const auto& [row, value] : rows)
            tables.floats[{HeadTrackingController::TuningTable, static_cast<int32_t>(row),
                                                     Crc32Wide(u"value")}] = value;
        HeadTrackingController::LoadLimits();
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 20) * 2.0f, static_cast<float>(i / 20) * 2.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            healths.push_back(std::make_unique<CreatureWorld::Health>(*creatures.back()));
        }
        world.game.player = creatures.front()->GetId();
        for (int i = 0; i < CreatureCount; ++i)
        {
            // Everyone faces +y; the creature one row further on is ahead of it.
            CCCreature& creature = *creatures[i];
            creature.SetLookAtTarget(creatures[(i + 20) % CreatureCount]->GetId(), 1);
            creature.GetHeadTrackingController().Start();
        }
    }
    ~Scene()
    {
        healths.clear();
        creatures.clear();
        InstallPartLookAtFactory(previousFactory);
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Tables tables;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
    PartLookAtFactory previousFactory = nullptr;
};

void BM_HeadTracking(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (auto& creature : scene.creatures)
            creature->UpdateHeadTracking(FrameSeconds);
    }
    benchmark::DoNotOptimize(scene.creatures.front()->GetHeadTrackingController().HasTarget());
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_HeadTracking);

void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_HeadTracking", "BM_EmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
