// The AI masters on their per-frame paths: posting 1,000 timed events with random delays and
// dispatching them all, against a std::multimap keyed by (day, millisecond) holding the same
// events; and the per-frame walk over 2,000 objects (lookup by id, fade step, update), against the
// same lookups in a std::unordered_map and the same calls, and against the floor of the calls alone
// over a std::vector of the same objects. The table after the run gives each figure against its
// baselines.

#include "FigureReporter.h"

#include "base/time/WorldTimer.h"
#include "script/ai/EmptyAIWorld.h"
#include "script/ai/CPerFrameAIMaster.h"
#include "script/ai/CServerAIMaster.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
struct BenchObject final : AI::IAIObject
{
    explicit BenchObject(ObjectId id_) : id(id_) {}
    ObjectId GetAIObjectId() const override { return id; }
    void HandleAIEvent(int32_t eventId, ObjectId, void*, uint32_t, uint32_t) override { handled += eventId; }
    void AIUpdate(float seconds) override { elapsed += seconds; }
    void AITick() override {}
    void AfterAITick() override {}
    void SetAILevel(int32_t) override {}
    int32_t GetAILevel() const override { return -1; }
    bool IsAILevelSet() const override { return false; }
    bool IsActive() const override { return true; }
    void UpdateFade() override { ++fades; }

    ObjectId id;
    int64_t handled = 0;
    float elapsed = 0.0f;
    int64_t fades = 0;
};

// Objects by id in a hash table, as the object registry finds them.
struct BenchWorld final : AI::EmptyAIWorld
{
    AI::IAIObject* GetAIObject(ObjectId id) override
    {
        const auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second.get();
    }
    // Nothing is removed during the run, so the count stands, as the object registry's does
    // between removals.
    const uint64_t* GetObjectChangeCounter() override { return &changes; }
    std::unordered_map<ObjectId, std::unique_ptr<BenchObject>> objects;
    uint64_t changes = 0;
};

constexpr int EventCount = 1000;
constexpr int ObjectCount = 2000;

std::vector<std::pair<int32_t, int32_t>> RandomDelays()
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> days(0, 2);
    std::uniform_int_distribution<int32_t> ms(0, 60000);
    std::vector<std::pair<int32_t, int32_t>> delays(EventCount);
    for (auto& delay : delays)
        delay = {days(random), ms(random)};
    return delays;
}

void BM_AIMasterPostAndDispatch(benchmark::State& state)
{
    BenchWorld world;
    world.objects[1] = std::make_unique<BenchObject>(1);
    world.clock.SetDate(10, 0, false);
    AI::CServerAIMaster master(world);
    const auto delays = RandomDelays();
    for (auto _ : state)
    {
        world.clock.SetDate(10, 0, false);
        for (const auto& [days, ms] : delays)
            master.AddEventDelayed(days, ms, 1, 1, 6, nullptr);
        world.clock.SetDate(20, 0, false);
        master.ProcessDueEvents(false);
    }
    benchmark::DoNotOptimize(world.objects[1]->handled);
    state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_AIMasterPostAndDispatch);

void BM_MultimapPostAndDispatch(benchmark::State& state)
{
    BenchObject target(1);
    const auto delays = RandomDelays();
    struct Entry
    {
        ObjectId caller;
        ObjectId target;
        int32_t id;
        void* payload;
    };
    std::multimap<std::pair<int32_t, int32_t>, Entry> queue;
    const int32_t day = 5 * 1440000;
    for (auto _ : state)
    {
        for (const auto& [days, ms] : delays)
            queue.emplace(std::make_pair(10 + days, ms % day), Entry{1, 1, 6, nullptr});
        while (!queue.empty())
        {
            const auto head = queue.begin();
            target.HandleAIEvent(head->second.id, head->second.caller, head->second.payload, 0, 0);
            queue.erase(head);
        }
    }
    benchmark::DoNotOptimize(target.handled);
    state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_MultimapPostAndDispatch);

void BM_PerFrameWalk(benchmark::State& state)
{
    BenchWorld world;
    AI::CPerFrameAIMaster master(world);
    for (ObjectId id = 1; id <= ObjectCount; ++id)
    {
        world.objects[id] = std::make_unique<BenchObject>(id);
        master.AddObject(id);
    }
    for (auto _ : state)
        master.Update();
    benchmark::DoNotOptimize(world.objects[1]->fades);
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_PerFrameWalk);

// The same walk the plain way: the ids in a std::vector, each object found in the same kind of
// hash table as the world's, then its fade step and update.
void BM_HashLookupAndVirtualCalls(benchmark::State& state)
{
    std::unordered_map<ObjectId, std::unique_ptr<BenchObject>> objects;
    std::vector<ObjectId> ids;
    for (ObjectId id = 1; id <= ObjectCount; ++id)
    {
        objects[id] = std::make_unique<BenchObject>(id);
        ids.push_back(id);
    }
    for (auto _ : state)
    {
        for (const ObjectId id : ids)
        {
            const auto found = objects.find(id);
            if (found == objects.end())
                continue;
            AI::IAIObject* object = found->second.get();
            benchmark::DoNotOptimize(object);
            object->UpdateFade();
            object->AIUpdate(0.016f);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_HashLookupAndVirtualCalls);

// Kept as the floor: the same two calls over a std::vector of the objects, no lookup.
void BM_VectorVirtualCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<BenchObject>> owned;
    std::vector<AI::IAIObject*> objects;
    for (ObjectId id = 1; id <= ObjectCount; ++id)
    {
        owned.push_back(std::make_unique<BenchObject>(id));
        objects.push_back(owned.back().get());
    }
    for (auto _ : state)
    {
        for (AI::IAIObject* object : objects)
        {
            object->UpdateFade();
            object->AIUpdate(0.016f);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_VectorVirtualCalls);

}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_AIMasterPostAndDispatch", "BM_MultimapPostAndDispatch"},
        {"BM_PerFrameWalk", "BM_HashLookupAndVirtualCalls"},
        {"BM_PerFrameWalk", "BM_VectorVirtualCalls"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
