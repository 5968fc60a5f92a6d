// The threat lists of 1,000 creatures on their per-frame path: each list of 5 enemies updates (a
// decay, one creature lookup and one ground distance per entry, a sort) and then takes a new
// amount of threat, against the same frame over plain lists with the enemies' positions in a
// std::unordered_map, and against the floor of std::sort over 5 floats and 5 std::sqrt per list. The
// lists' storage is fixed, so nothing is allocated: the engine pools' bytes in use are compared
// before and after the frames and reported as "pool_bytes_grown" (0 expected). The table after
// the run gives the figure against both.

#include "FigureReporter.h"

#include "base/memory/Allocation.h"
#include "world/actions/ThreatList.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int ListCount = 1000;
constexpr int EnemyCount = 64;

// Summed over every pool with memory.
int64_t PoolBytesInUse()
{
    uint32_t used = 0;
    uint32_t size = 0;
    return YDPrivate::GetPoolStatistics(&used, &size, nullptr, -1) ? int64_t(used) : 0;
}

struct Scene
{
    Scene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        for (int i = 0; i < EnemyCount; ++i)
        {
            enemies.push_back(std::make_unique<CCCreature>(InvalidObjectId));
            enemies.back()->SetPosition(Math::Vector3f(coordinate(random), coordinate(random), 0.0f), true);
        }
        lists.resize(ListCount);
        owners.resize(ListCount);
        for (int i = 0; i < ListCount; ++i)
        {
            owners[i] = Math::Vector3f(coordinate(random), coordinate(random), 0.0f);
            for (int k = 0; k < ThreatList::Capacity; ++k)
                lists[i].AddThreat(enemies[(i * 7 + k * 13) % EnemyCount]->GetId(), 50.0f + static_cast<float>(k));
        }
    }
    std::vector<std::unique_ptr<CCCreature>> enemies;
    std::vector<ThreatList> lists;
    std::vector<Math::Vector3f> owners;
};

void BM_ThreatListFrame(benchmark::State& state)
{
    Scene scene;
    uint32_t frame = 0;
    const int64_t before = PoolBytesInUse();
    for (auto _ : state)
    {
        for (int i = 0; i < ListCount; ++i)
        {
            ThreatList& list = scene.lists[i];
            list.Update(-0.5f, scene.owners[i]);
            list.AddThreat(scene.enemies[(frame + static_cast<uint32_t>(i)) % EnemyCount]->GetId(), 1.0f);
        }
        ++frame;
        benchmark::DoNotOptimize(scene.lists.data());
    }
    state.counters["pool_bytes_grown"] = static_cast<double>(PoolBytesInUse() - before);
}
BENCHMARK(BM_ThreatListFrame);

// The same frame the plain way: each list five plain entries in a std::array, the enemies'
// positions found by id in a std::unordered_map, a decay, a ground distance and a proximity bonus
// per entry, a std::sort by total; then the new threat added to its entry (or put in place of the
// last when it beats it) and the list sorted again.
struct PlainThreat
{
    ObjectId id;
    float threat;
    float bonus;
    float Total() const { return threat + bonus; }
};

struct PlainThreatList
{
    std::array<PlainThreat, 6> entries{};
    int32_t count = 0;

    void Sort()
    {
        std::sort(entries.begin(), entries.begin() + count,
                  [](const PlainThreat& a, const PlainThreat& b) { return a.Total() > b.Total(); });
    }
    void Add(ObjectId id, float amount)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            PlainThreat& entry = entries[static_cast<size_t>(i)];
            if (entry.id == id)
            {
                entry.threat = std::max(0.0f, entry.threat + amount);
                Sort();
                return;
            }
        }
        if (count == 5 && entries[4].Total() > amount)
            return;
        entries[static_cast<size_t>(count++)] = {id, std::max(0.0f, amount), 0.0f};
        Sort();
        count = std::min(count, 5);
    }
    void Update(float delta, const Math::Vector3f& at, const std::unordered_map<ObjectId, Math::Vector3f>& positions)
    {
        constexpr float range = 10.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            PlainThreat& entry = entries[static_cast<size_t>(i)];
            entry.threat = std::max(0.0f, entry.threat + delta);
            entry.bonus = 0.0f;
            const auto found = positions.find(entry.id);
            if (found == positions.end())
                continue;
            const float dx = found->second.x - at.x;
            const float dy = found->second.y - at.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance < range)
                entry.bonus = (range - distance) / range;
        }
        Sort();
    }
};

void BM_PlainThreatListFrame(benchmark::State& state)
{
    Scene scene;
    std::unordered_map<ObjectId, Math::Vector3f> positions;
    for (const auto& enemy : scene.enemies)
        positions[enemy->GetId()] = enemy->GetPositionValue();
    std::vector<PlainThreatList> lists(ListCount);
    for (int i = 0; i < ListCount; ++i)
        for (int k = 0; k < ThreatList::Capacity; ++k)
            lists[static_cast<size_t>(i)].Add(scene.enemies[(i * 7 + k * 13) % EnemyCount]->GetId(),
                                              50.0f + static_cast<float>(k));
    uint32_t frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < ListCount; ++i)
        {
            PlainThreatList& list = lists[static_cast<size_t>(i)];
            list.Update(-0.5f, scene.owners[static_cast<size_t>(i)], positions);
            list.Add(scene.enemies[(frame + static_cast<uint32_t>(i)) % EnemyCount]->GetId(), 1.0f);
        }
        ++frame;
        benchmark::DoNotOptimize(lists.data());
    }
}
BENCHMARK(BM_PlainThreatListFrame);

// Kept as the floor: a sort of five floats and five square roots per list.
void BM_SortAndSqrtBaseline(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 100.0f);
    std::vector<std::array<float, 5>> values(ListCount);
    for (auto& five : values)
        for (float& v : five)
            v = value(random);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (auto& five : values)
        {
            for (float& v : five)
            {
                sum += std::sqrt(v);
                v = 100.0f - v;
            }
            std::sort(five.begin(), five.end(), [](float a, float b) { return a > b; });
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SortAndSqrtBaseline);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_ThreatListFrame", "BM_PlainThreatListFrame"}, {"BM_ThreatListFrame", "BM_SortAndSqrtBaseline"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
