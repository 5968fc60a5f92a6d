// One frame of 500 placeables standing in an area: each runs its per-frame update (animation
// events, room state and light, enabled flag, turning) and its command step (time, effects,
// command queue), against the same walk with one empty virtual call each, the floor of any
// per-object step (not a fair baseline). Half of them turn, so the turning step is paid too.
//
// The turning step alone, 500 placeables each turning toward a new facing whenever it arrives,
// stands beside its fair baseline: the same headings stepped on plain data (heading, target and
// rate in degrees) and turned into a facing by sine and cosine.
//
// The table after the run gives each against its baseline.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/items/CCPlaceable.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
    return BenchSupport::SharedWorld<PlaceableWorld>();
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

struct TurningWorld
{
    TurningWorld()
    {
        for (int i = 0; i < PlaceableCount; ++i)
        {
            auto placeable = std::make_unique<CCPlaceable>(InvalidObjectId);
            placeable->SetTurnRate(45.0f);
            placeable->AddToArea(&World().area, {static_cast<float>(i % 50), static_cast<float>(i / 50), 5.0f}, false);
            placeables.push_back(std::move(placeable));
        }
    }
    std::vector<std::unique_ptr<CCPlaceable>> placeables;
};

// The next facing asked of a placeable that has arrived: a third of a turn on, either way.
float NextTurningTarget(int i, int frame)
{
    return static_cast<float>((i * 37 + frame * 120) % 360) - 180.0f;
}

void BM_PlaceableTurning(benchmark::State& state)
{
    TurningWorld& world = BenchSupport::SharedWorld<TurningWorld>();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < PlaceableCount; ++i)
        {
            CCPlaceable& placeable = *world.placeables[i];
            if (!placeable.IsTurning())
                placeable.SetFacingDegrees(NextTurningTarget(i, frame));
            placeable.UpdateTurning(FrameSeconds);
        }
    }
    state.SetItemsProcessed(state.iterations() * PlaceableCount);
}
BENCHMARK(BM_PlaceableTurning);

struct PlainTurn
{
    float heading = 0.0f;
    float target = 0.0f;
    float rate = 45.0f;
    bool turning = false;
    float facingX = 0.0f;
    float facingY = 1.0f;
};

void BM_PlainHeadingStepBaseline(benchmark::State& state)
{
    std::vector<PlainTurn> turns(PlaceableCount);
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < PlaceableCount; ++i)
        {
            PlainTurn& turn = turns[i];
            if (!turn.turning)
            {
                turn.target = NextTurningTarget(i, frame);
                turn.turning = true;
            }
            float difference = std::fmod(turn.target - turn.heading, 360.0f);
            if (difference > 180.0f)
                difference -= 360.0f;
            else if (difference < -180.0f)
                difference += 360.0f;
            const float step = std::fmin(std::fabs(difference), turn.rate * FrameSeconds);
            turn.heading += difference < 0.0f ? -step : step;
            turn.turning = std::fabs(difference) > step;
            const float angle = turn.heading * 0.01745328f;
            turn.facingX = std::sin(-angle);
            turn.facingY = std::cos(-angle);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(turns.front().facingX);
    state.SetItemsProcessed(state.iterations() * PlaceableCount);
}
BENCHMARK(BM_PlainHeadingStepBaseline);

// The floor of any per-object step, not a fair baseline.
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
        std::printf("\nns per frame of %d placeables\n", PlaceableCount);
        PrintPair("BM_PlaceableFrame", "BM_EmptyVirtualCall");
        PrintPair("BM_PlaceableTurning", "BM_PlainHeadingStepBaseline");
    }

private:
    void PrintPair(const char* name, const char* baseline) const
    {
        const auto found = m_times.find(name);
        const auto base = m_times.find(baseline);
        if (found == m_times.end() || base == m_times.end())
            return;
        std::printf("%-24s %10.1f  (%.1f ns per placeable, %.2fx of %s %.1f)\n", name, found->second,
                    found->second / PlaceableCount, found->second / base->second, baseline, base->second);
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
