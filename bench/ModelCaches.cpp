// The model assets' cache look-ups: FindBlueprint and FindMesh over 2,000 entries of which every
// tenth is dead (its asset gone, not yet purged), each look-up a name in another case than the one
// stored, against the fair baseline of a std::unordered_map keyed by the lower-cased name, which
// lower-cases the name it is asked for. The table after the run gives the ratios.

#include "FigureReporter.h"

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectBlueprint.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kEntries = 2000;

YDBase::YDString CacheName(int index, bool capitals)
{
    YDBase::YDString name(capitals ? u"MODEL_" : u"model_");
    name.AppendInt(index);
    return name;
}

// The names asked for: spread over the whole cache, live and dead ones alike.
std::vector<YDBase::YDString> AskedNames()
{
    std::vector<YDBase::YDString> names;
    for (int i = 0; i < 64; ++i)
        names.push_back(CacheName((i * 613) % kEntries, true));
    return names;
}

struct FilledCaches
{
    FilledCaches() : manager([](const YDBase::YDString&, uint32_t) { return nullptr; })
    {
        for (int i = 0; i < kEntries; ++i)
        {
            auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
            blueprint->name = CacheName(i, false);
            manager.AddBlueprint(blueprint);
            auto mesh = std::make_shared<GraphicsStructures::Mesh>(nullptr);
            manager.AddMesh(blueprint->name, mesh);
            if (i % 10 != 9)
            {
                live.push_back(std::move(blueprint));
                liveMeshes.push_back(std::move(mesh));
            }
        }
    }
    GraphicsStructures::GraphicsStructuresManager manager;
    std::vector<std::shared_ptr<GraphicsStructures::ObjectBlueprint>> live;
    std::vector<std::shared_ptr<GraphicsStructures::Mesh>> liveMeshes;
};

void BM_FindBlueprint(benchmark::State& state)
{
    FilledCaches caches;
    const std::vector<YDBase::YDString> names = AskedNames();
    for (auto _ : state)
        for (const YDBase::YDString& name : names)
            benchmark::DoNotOptimize(caches.manager.FindBlueprint(name));
}
BENCHMARK(BM_FindBlueprint);

void BM_FindMesh(benchmark::State& state)
{
    FilledCaches caches;
    const std::vector<YDBase::YDString> names = AskedNames();
    for (auto _ : state)
        for (const YDBase::YDString& name : names)
            benchmark::DoNotOptimize(caches.manager.FindMesh(name));
}
BENCHMARK(BM_FindMesh);

void BM_LowerCasedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::u16string, std::weak_ptr<GraphicsStructures::ObjectBlueprint>> map;
    std::vector<std::shared_ptr<GraphicsStructures::ObjectBlueprint>> live;
    for (int i = 0; i < kEntries; ++i)
    {
        auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
        const YDBase::YDString name = CacheName(i, false);
        map[std::u16string(name.c_str(), name.Length())] = blueprint;
        if (i % 10 != 9)
            live.push_back(std::move(blueprint));
    }
    const std::vector<YDBase::YDString> names = AskedNames();
    for (auto _ : state)
        for (const YDBase::YDString& name : names)
        {
            const YDBase::YDString lower = name.ToLower();
            const auto found = map.find(std::u16string(lower.c_str(), lower.Length()));
            benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second.lock());
        }
}
BENCHMARK(BM_LowerCasedMapLookup);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_FindBlueprint", "BM_LowerCasedMapLookup"}, {"BM_FindMesh", "BM_LowerCasedMapLookup"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
