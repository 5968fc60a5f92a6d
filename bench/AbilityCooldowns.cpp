// The cooldown clock of a frame: 200 creatures with 20 running cooldowns each, ticked once (each
// entry's remaining time and fraction written through its two attributes), against a loop that
// decrements 4,000 plain floats. The table after the run gives the figure against its baseline.

#include "FigureReporter.h"

#include "world/objects/AbilityCooldowns.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int32_t Creatures = 200;
constexpr int32_t CooldownsPerCreature = 20;
constexpr float FrameSeconds = 0.016f;
// Long enough that no cooldown runs out during a run, so every frame ticks all 4,000.
constexpr float LongCooldown = 1.0e9f;

void BM_TickCooldowns(benchmark::State& state)
{
    std::vector<std::unique_ptr<AbilityCooldowns>> creatures;
    for (int32_t c = 0; c < Creatures; ++c)
    {
        auto cooldowns = std::make_unique<AbilityCooldowns>();
        for (int32_t a = 0; a < CooldownsPerCreature; ++a)
        {
            cooldowns->GetOrCreate(a, YDBase::YDString());
            cooldowns->Start(a, LongCooldown, YDBase::YDString());
        }
        creatures.push_back(std::move(cooldowns));
    }
    for (auto _ : state)
    {
        for (const auto& cooldowns : creatures)
            cooldowns->Tick(FrameSeconds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Creatures * CooldownsPerCreature);
}
BENCHMARK(BM_TickCooldowns);

[[gnu::noinline]] void DecrementAll(std::vector<float>& values)
{
    for (float& value : values)
        value = value - FrameSeconds > 0.0f ? value - FrameSeconds : 0.0f;
}

void BM_DecrementFloats(benchmark::State& state)
{
    std::vector<float> values(static_cast<size_t>(Creatures * CooldownsPerCreature), LongCooldown);
    for (auto _ : state)
    {
        DecrementAll(values);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Creatures * CooldownsPerCreature);
}
BENCHMARK(BM_DecrementFloats);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TickCooldowns", "BM_DecrementFloats"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
