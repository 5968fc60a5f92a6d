// The achievement catalogue's look-ups: 1000 title achievements in 50 groups, then 10,000 look-ups
// by group and name (bisection over the groups, then within the group) and by name alone (the
// first group that holds it, as replies without a group are matched), beside a
// std::map<std::string, ...> of the same entries keyed by the name, in the same run.
#include "bench/FigureReporter.h"
#include "online/sdk/framework/AchievementManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// With 50 groups, each group holds 1000 / 50 = 20 entries. The numbers in the names stay unique up
// to 10,000 definitions.
constexpr int32_t AchievementBenchDefinitions = 1000;
constexpr int32_t AchievementBenchGroups = 50;
constexpr int32_t AchievementBenchLookups = 10000;

struct AchievementBenchData
{
    // The title parameters are given a raw pointer into this vector, so it must not grow or move
    // once the manager has been made.
    std::vector<Vosk::OfflineAward> awards;
    std::vector<int32_t> order; // the definition asked for by each look-up
    std::map<std::string, Vosk::AchievementRecord> baseline;
};

const AchievementBenchData& AchievementBenchEntries()
{
    static const AchievementBenchData data = [] {
        AchievementBenchData d;
        d.awards.resize(AchievementBenchDefinitions);
        for (int32_t i = 0; i < AchievementBenchDefinitions; ++i)
        {
            // 7919 shares no factor with 10,000, so no name repeats, and the names come out
            // unsorted: i = 1 gives 7919, i = 2 gives 15838 % 10000 = 5838.
            std::snprintf(d.awards[i].id, sizeof d.awards[i].id, "achievement-%04d", (i * 7919) % 10000);
            std::snprintf(d.awards[i].group, sizeof d.awards[i].group, "group-%02d", i % AchievementBenchGroups);
            d.awards[i].xboxId = i;
            Vosk::AchievementRecord record;
            record.xboxId = i;
            // The map is keyed by name alone and emplace drops a repeated key, so it holds all
            // 1000 entries only because the names are unique.
            d.baseline.emplace(d.awards[i].id, record);
        }
        // The fixed seed gives the same look-ups in every run. Each index falls in 0 to 999, so
        // every look-up asks for an existing entry and no misses are timed.
        std::mt19937 rng(7);
        for (int32_t i = 0; i < AchievementBenchLookups; ++i)
            d.order.push_back(static_cast<int32_t>(rng() % AchievementBenchDefinitions));
        return d;
    }();
    return data;
}

Vosk::AchievementManager& AchievementBenchManager()
{
    // Built on first use and kept until the process ends, so both manager benchmarks share one
    // instance. The award table is set before the manager is constructed and initialised.
    static Vosk::AchievementManager* manager = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        parameters->achievements.awards = AchievementBenchEntries().awards.data();
        parameters->achievements.count = AchievementBenchDefinitions;
        auto* made = new Vosk::AchievementManager(nullptr);
        made->Initialise();
        return made;
    }();
    return *manager;
}

void BM_AchievementFindByGroupAndName(benchmark::State& state)
{
    // Both references are taken before the timed loop, which keeps building the data and the
    // manager out of the figure.
    const AchievementBenchData& data = AchievementBenchEntries();
    Vosk::AchievementManager& manager = AchievementBenchManager();
    for (auto _ : state)
        for (const int32_t i : data.order)
            benchmark::DoNotOptimize(manager.FindAchievement(data.awards[i].group, data.awards[i].id));
    // One iteration runs the whole order, so the time shown is for 10,000 look-ups, while the item
    // rate counts single ones.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AchievementBenchLookups);
}

void BM_AchievementFindByName(benchmark::State& state)
{
    const AchievementBenchData& data = AchievementBenchEntries();
    Vosk::AchievementManager& manager = AchievementBenchManager();
    for (auto _ : state)
        for (const int32_t i : data.order)
            benchmark::DoNotOptimize(manager.FindAchievementAnyGroup(data.awards[i].id));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AchievementBenchLookups);
}

// The map's find takes a std::string, so each look-up also builds a temporary one from the char
// array, and the baseline includes that cost.
void BM_StdMapFind(benchmark::State& state)
{
    const AchievementBenchData& data = AchievementBenchEntries();
    for (auto _ : state)
        for (const int32_t i : data.order)
            benchmark::DoNotOptimize(data.baseline.find(data.awards[i].id));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AchievementBenchLookups);
}
}

BENCHMARK(BM_StdMapFind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AchievementFindByGroupAndName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AchievementFindByName)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its baseline second. The strings repeat the
    // registered function names, so a renamed benchmark must be renamed here too.
    BenchSupport::PairReporter reporter(
        {{"BM_AchievementFindByGroupAndName", "BM_StdMapFind"}, {"BM_AchievementFindByName", "BM_StdMapFind"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
