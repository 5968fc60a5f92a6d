// The cooldown clock of a frame: 200 creatures with 20 running cooldowns each, ticked once (each
// entry's remaining time and fraction written through its two attributes), against the same tick
// over plain records (remaining time, duration, fraction) reached through each creature's vector
// of running entries, and against the floor of a loop that decrements 4,000 plain floats. The
// table after the run gives the figure against both.

#include "FigureReporter.h"

#include "world/objects/AbilityCooldowns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The same tick the plain way: per creature a std::vector of pointers to its running entries,
// each entry's remaining time counted down and its fraction of the duration written, the entries
// that ran out gathered (none does here).
struct PlainCooldown
{
    float remaining;
    float duration;
    float fraction;
};

[[gnu::noinline]] size_t TickPlainCooldowns(std::vector<PlainCooldown*>& running, float seconds)
{
    size_t finished = 0;
    for (PlainCooldown* entry : running)
    {
        entry->remaining = std::max(entry->remaining - seconds, 0.0f);
        entry->fraction = entry->duration > 0.0f ? entry->remaining / entry->duration : 0.0f;
        finished += entry->remaining > 0.0f ? 0 : 1;
    }
    return finished;
}

void BM_TickPlainCooldownRecords(benchmark::State& state)
{
    std::vector<std::vector<std::unique_ptr<PlainCooldown>>> owned(Creatures);
    std::vector<std::vector<PlainCooldown*>> running(Creatures);
    for (int32_t c = 0; c < Creatures; ++c)
    {
        for (int32_t a = 0; a < CooldownsPerCreature; ++a)
        {
            owned[static_cast<size_t>(c)].push_back(
                std::make_unique<PlainCooldown>(PlainCooldown{LongCooldown, LongCooldown, 1.0f}));
            running[static_cast<size_t>(c)].push_back(owned[static_cast<size_t>(c)].back().get());
        }
    }
    for (auto _ : state)
    {
        size_t finished = 0;
        for (std::vector<PlainCooldown*>& entries : running)
            finished += TickPlainCooldowns(entries, FrameSeconds);
        benchmark::DoNotOptimize(finished);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Creatures * CooldownsPerCreature);
}
BENCHMARK(BM_TickPlainCooldownRecords);

// Kept as the floor: the same count of plain floats decremented in one array.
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
    BenchSupport::PairReporter reporter(
        {{"BM_TickCooldowns", "BM_TickPlainCooldownRecords"}, {"BM_TickCooldowns", "BM_DecrementFloats"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
