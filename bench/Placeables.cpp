// One frame of 500 placeables standing in an area: each runs its per-frame update (animation
// events, room state and light, enabled flag, turning) and its command step (time, effects,
// command queue), against the same walk with one empty virtual call each. Half of them turn, so
// the turning step is paid too. The table after the run gives the frame against its baseline.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/items/CCPlaceable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PlaceableCount = 500;
constexpr float FrameSeconds = 1.0f / 30.0f;

struct PlaceableRegistry
{
    PlaceableRegistry() { CGameObjectArray::Create(); }
};

struct PlaceableWorld
{
    PlaceableWorld()
    {
        for (int i = 0; i < PlaceableCount; ++i)
        {
            auto placeable = std::make_unique<CCPlaceable>(InvalidObjectId);
            placeable->SetTurnRate(i % 2 == 0 ? 45.0f : 0.0f);
            placeable->AddToArea(&area, {static_cast<float>(i % 50), static_cast<float>(i / 50), 0.0f}, false);
            placeables.push_back(std::move(placeable));
        }
    }
    PlaceableRegistry registry;
    CCArea area{YDBase::YDString(u"bench"), InvalidObjectId};
    std::vector<std::unique_ptr<CCPlaceable>> placeables;
};

PlaceableWorld& World()
{
    static PlaceableWorld world;
    return world;
}

void BM_PlaceableFrame(benchmark::State& state)
{
    PlaceableWorld& world = World();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (auto& placeable : world.placeables)
        {
            if (frame % 64 == 0 && placeable->GetTurnRate() > 0.0f)
                placeable->SetFacingDegrees(static_cast<float>(frame % 360));
            placeable->AIUpdate(FrameSeconds);
            placeable->UpdateCommands();
        }
    }
    state.SetItemsProcessed(state.iterations() * PlaceableCount);
}
BENCHMARK(BM_PlaceableFrame);

void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, PlaceableCount);
}
BENCHMARK(BM_EmptyVirtualCall);

class PlaceableRatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        const auto base = m_times.find("BM_EmptyVirtualCall");
        const auto frame = m_times.find("BM_PlaceableFrame");
        if (base == m_times.end() || frame == m_times.end())
            return;
        std::printf("\nns per frame of %d placeables\n", PlaceableCount);
        std::printf("%-24s %10.1f  (%.1f ns per placeable, %.1fx of %.1f)\n", "BM_PlaceableFrame", frame->second,
                    frame->second / PlaceableCount, frame->second / base->second, base->second);
    }

protected:
    void OnFigure(const Run& run) override { m_times[run.run_name.function_name] = run.GetAdjustedCPUTime(); }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    PlaceableRatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
