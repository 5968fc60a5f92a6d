// The game layer's typed object lookups beside the registry's own lookup, over the same objects in
// the same run: the typed form adds one type-byte test and one virtual cast. The table after the
// run gives each lookup against the registry's.
#include "base/core/CoreServices.h"
#include "world/core/CGameObject.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Builds one shared set of registered objects and times three lookups over it: the registry's own,
// the creature lookup and the general object lookup. Each benchmark fetches the world before its
// timed loop, so the setup cost stays outside the figures, then walks the same ids in the same
// order. The pairs given to the reporter in main set both game layer lookups against the
// registry's.
struct Creature final : CGameObject
{
    Creature() : CGameObject(GameObjectType::Creature, InvalidObjectId) {}
    // The cast only supplies a non-null address for the timing; the benchmarks never read through
    // it.
    CCCreature* AsCreature() override { return reinterpret_cast<CCCreature*>(this); }
};

struct Item final : CGameObject
{
    Item() : CGameObject(GameObjectType::Item, InvalidObjectId) {}
};

// Must stay a power of two, because the loops wrap their index with kObjects - 1 as a mask: 4095 &
// 4095 is 4095, then 4096 & 4095 is 0.
constexpr int kObjects = 4096;

// A registry of creatures and items, half each, and a game layer to ask.
struct World
{
    World()
    {
        YDBase::CoreServices::Create();
        CGameObjectArray::Create();
        CClientExoApp::CreateInstance();
        CClientExoApp::GetInstance()->Initialize();
        for (int i = 0; i < kObjects; ++i)
        {
            std::unique_ptr<CGameObject> object;
            if (i % 2 == 0)
                object = std::make_unique<Creature>();
            else
                object = std::make_unique<Item>();
            const ObjectId id = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, object.get());
            // The id exists only after registration, so the object starts with InvalidObjectId and
            // gets its real one here.
            object->SetId(id);
            ids.push_back(id);
            objects.push_back(std::move(object));
        }
    }
    ~World()
    {
        // Teardown reverses the order of construction. The members are destroyed after this body,
        // so the objects outlive the registry that was given their raw pointers.
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        CGameObjectArray::Destroy();
        YDBase::CoreServices::Destroy();
    }

    std::vector<std::unique_ptr<CGameObject>> objects;
    std::vector<ObjectId> ids;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_RegistryLookup(benchmark::State& state)
{
    World& world = TheWorld();
    const CGameObjectArray& registry = *CGameObjectArray::Instance();
    size_t i = 0;
    for (auto _ : state)
    {
        CGameObject* object = nullptr;
        registry.Lookup(world.ids[i++ & (kObjects - 1)], object);
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_RegistryLookup);

void BM_GetCreatureByObjectId(benchmark::State& state)
{
    World& world = TheWorld();
    const CClientExoApp& app = *CClientExoApp::GetInstance();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.GetCreatureByObjectId(world.ids[i++ & (kObjects - 1)]));
}
BENCHMARK(BM_GetCreatureByObjectId);

void BM_GetGameObject(benchmark::State& state)
{
    World& world = TheWorld();
    const CClientExoApp& app = *CClientExoApp::GetInstance();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.GetGameObject(world.ids[i++ & (kObjects - 1)]));
}
BENCHMARK(BM_GetGameObject);
}

int main(int argc, char** argv)
{
    // These strings must match the benchmark function names.
    BenchSupport::PairReporter reporter(
        {{"BM_GetCreatureByObjectId", "BM_RegistryLookup"}, {"BM_GetGameObject", "BM_RegistryLookup"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
