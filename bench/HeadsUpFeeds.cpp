// The heads-up display's two per-frame feeds into real kit movies, each beside a floor in the same
// run:
// - the floaty manager's flush of 300 floaties (150 stats plates, 100 lasting messages, 50 icons)
//   of which 100 plates change their health every frame, into the "FloatyLayer" movie, beside
//   walking an id-ordered std::map of 300 entries and a memcpy of as many batch bytes as the
//   flush sends;
// - one minimap batch of 200 creatures into the "Minimap" movie, beside the same sqrt and atan2
//   per creature and a memcpy of the values.
// The table after the run gives the ratios.
#include "FigureReporter.h"
#include "FloatyBenchWorld.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "gui/framework/MapCreatureBatch.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "gui/screens/FloatyManager.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t HudBenchStats = 150;
constexpr int32_t HudBenchMessages = 100;
constexpr int32_t HudBenchIcons = 50;
constexpr int32_t HudBenchFloaties = HudBenchStats + HudBenchMessages + HudBenchIcons;
constexpr int32_t HudBenchChanging = 100;
constexpr int32_t HudBenchCreatures = 200;
// What one flush sends: per floaty its id and position record (id, x, y, depth, scale, alpha),
// per changing plate its id and seven values.
constexpr size_t HudBenchFlushBytes =
    size_t(HudBenchFloaties) * (4 + 6 * 4) + size_t(HudBenchChanging) * (4 + 7 * 4);

// The two movies in a resource folder of their own, loaded once.
GUI::ScaleformManager& HudBenchMovies()
{
    static std::unique_ptr<GUI::ScaleformManager> movies;
    if (movies)
        return *movies;
    std::string folder = (std::filesystem::temp_directory_path() / "qmbenchhudXXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    const std::string bytes = Fixtures::InterfaceMovie().Bytes();
    for (const char* name : {"FloatyLayer", "Minimap"})
        std::ofstream(folder + "/" + name + ".gfx", std::ios::binary) << bytes;
    YDBase::CoreServices::Create();
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterDirectorySourceFactories(manager);
    YDBase::YDString path;
    path.AssignNarrow((folder + "/").c_str());
    YDBase::GetPathCategories()->Add(YDBase::YDString(u"BENCHHUD"), path);
    manager.AddSource(YDBase::YDString(u"BENCHHUD:"), YDResMan::SourceKindFolder, 1);
    YDResMan::SetSynchronousRequestCheck([] { return true; });
    movies = std::make_unique<GUI::ScaleformManager>();
    // The movies go when the run ends, while the graphics services their unload calls stand.
    BenchSupport::RunTeardowns().push_back([] { movies.reset(); });
    int32_t order = 0;
    for (const char16_t* name : {u"FloatyLayer", u"Minimap"})
        if (!movies->LoadMovie(GUI::MovieLoadRequest{-1, YDBase::YDString(name), order++, 0}))
            std::abort();
    return *movies;
}

void BM_FloatyManagerFlush(benchmark::State& state)
{
    HudBenchMovies();
    FloatyBenchWorld world;
    world.changingBelow = ObjectId(HudBenchChanging);
    FloatyManager& manager = FloatyManager::GetInstance();
    manager.SetWorld(&world);
    for (int32_t i = 0; i < HudBenchStats; ++i)
        manager.CreateObjectFloaty(ObjectId(i), int32_t(FloatyKind::Stats));
    // Lasting texts, so the set stays the same through the run.
    for (int32_t i = 0; i < HudBenchMessages; ++i)
        manager.CreateFloaty(ObjectId(i), YDBase::YDString(u"-12"), int32_t(MessageFloaty::LastingStyle), 0xFF0000, 0.0f);
    for (int32_t i = 0; i < HudBenchIcons; ++i)
        manager.SetIconFloaty(ObjectId(HudBenchStats + i), YDBase::YDString(u"PlotGiver"));
    if (manager.GetFloatyCount() != size_t(HudBenchFloaties))
        std::abort();
    // The first frame sends the creates; the run measures the frames after it.
    manager.Flush(0.016f);
    for (auto _ : state)
    {
        ++world.frame;
        manager.Flush(0.016f);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * HudBenchFloaties);
    for (int32_t i = 0; i < HudBenchFloaties; ++i)
        manager.DestroyObjectFloaties(ObjectId(i));
    manager.Flush(0.0f);
    manager.SetWorld(nullptr);
}

// The floor: the table walk and the bytes, nothing else.
void BM_MapWalkAndBatchCopy(benchmark::State& state)
{
    std::map<uint32_t, float> table;
    for (int32_t i = 0; i < HudBenchFloaties; ++i)
        table[uint32_t(i + 1)] = float(i);
    std::vector<uint8_t> source(HudBenchFlushBytes, 1);
    std::vector<uint8_t> target(HudBenchFlushBytes);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& [id, value] : table)
            sum += value + float(id);
        benchmark::DoNotOptimize(sum);
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * HudBenchFloaties);
}

// 200 creatures on a 1:1 map around the camera; a third lie beyond the minimap's edge.
struct HudBenchMapWorld final : GUI::MapBatchWorld
{
    bool GetPlayerMinimap(Minimap& out) override
    {
        out = Minimap{0.0f, 1000.0f, 0.0f, 1000.0f, 1000.0f, 1000.0f, 1.0f};
        return true;
    }
    void GetCamera(float& x, float& y, float& orientation) override
    {
        x = 500.0f;
        y = 500.0f;
        orientation = 0.5f;
    }
    bool GetCreature(ObjectId id, float, Creature& out) override
    {
        const float angle = float(id) * 0.37f;
        const float distance = float(id % 3) * 50.0f + 10.0f;
        out = Creature{uint32_t(id), 500.0f + std::cos(angle) * distance, 500.0f + std::sin(angle) * distance,
                       uint32_t(id & 3)};
        return true;
    }
};

void BM_MinimapBatch(benchmark::State& state)
{
    GUI::ScaleformMovie* movie = HudBenchMovies().FindMovie(YDBase::YDString(u"Minimap"));
    if (!movie)
        std::abort();
    HudBenchMapWorld world;
    GUI::MapCreatureBatch batch;
    batch.SetWorld(&world);
    std::vector<ObjectId> ids;
    for (int32_t i = 1; i <= HudBenchCreatures; ++i)
        ids.push_back(ObjectId(i));
    for (auto _ : state)
    {
        // Past the interval, so every call sends its batch.
        if (!batch.Update(GUI::MapCreatureBatch::MinimapScreen, ids, 0.07f, *movie))
            std::abort();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * HudBenchCreatures);
}

// The floor: the distance and angle of every creature and the copy of the values.
void BM_SqrtAtan2AndCopy(benchmark::State& state)
{
    HudBenchMapWorld world;
    std::vector<float> xs;
    std::vector<float> ys;
    for (int32_t i = 1; i <= HudBenchCreatures; ++i)
    {
        GUI::MapBatchWorld::Creature creature;
        world.GetCreature(ObjectId(i), 0.0f, creature);
        xs.push_back(creature.x);
        ys.push_back(creature.y);
    }
    std::vector<float> values(size_t(HudBenchCreatures + 1) * 5);
    std::vector<float> sent(values.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < xs.size(); ++i)
        {
            const float dx = xs[i] - 500.0f;
            const float dy = ys[i] - 500.0f;
            values[i * 5] = std::sqrt(dx * dx + dy * dy);
            values[i * 5 + 1] = float(std::atan2(dy, dx) * 57.29577791868205 + 90.0);
        }
        std::memcpy(sent.data(), values.data(), values.size() * sizeof(float));
        benchmark::DoNotOptimize(sent.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * HudBenchCreatures);
}
}

BENCHMARK(BM_MapWalkAndBatchCopy);
BENCHMARK(BM_FloatyManagerFlush);
BENCHMARK(BM_SqrtAtan2AndCopy);
BENCHMARK(BM_MinimapBatch);
int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_FloatyManagerFlush", "BM_MapWalkAndBatchCopy"},
        {"BM_MinimapBatch", "BM_SqrtAtan2AndCopy"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
