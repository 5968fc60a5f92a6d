// Exterior level-of-detail selection: one frame of tile steps over 64 chunks of 64 tiles with a
// focus that moves a little every frame (with the few level switches that brings, built headless
// on this thread), against a plain loop of squared distances over a structure-of-arrays copy of the
// same tiles' centres and switch distances, the plain form of the selection (it builds no level;
// the frame's few switches are the difference). The table after the run gives the frame against
// its baseline.

#include "FigureReporter.h"

#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/ExteriorChunk.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kChunks = 64;
constexpr int kTilesPerChunk = 64;
constexpr float kWorld = 1024.0f;

struct Field
{
    Field()
    {
        std::mt19937 random(82);
        std::uniform_real_distribution<float> position(0.0f, kWorld);
        std::uniform_real_distribution<float> radius(5.0f, 120.0f);
        for (int c = 0; c < kChunks; ++c)
        {
            chunks.push_back(std::make_unique<YD::CExteriorChunk>(&layout, c, c, u"bench"));
            for (int t = 0; t < kTilesPerChunk; ++t)
            {
                auto tile = std::make_unique<YD::ChunkTile>(chunks.back().get());
                tile->GetDescription(0).request.modelName = u"detailed";
                tile->GetDescription(1).request.modelName = u"coarse";
                tile->SetRadius(Math::Vector4f(position(random), position(random), 0.0f, 0.0f), radius(random));
                tiles.push_back(std::move(tile));
            }
        }
    }
    ~Field()
    {
        // Tiles go before the chunks they point at.
        tiles.clear();
        chunks.clear();
    }

    YD::ChunkManager layout;
    std::vector<std::unique_ptr<YD::CExteriorChunk>> chunks;
    std::vector<std::unique_ptr<YD::ChunkTile>> tiles;
};

// The focus walks a circle through the field, two units a frame.
Math::Vector4f FocusAt(int64_t frame)
{
    const float angle = static_cast<float>(frame) * (2.0f / 300.0f);
    return Math::Vector4f(kWorld / 2 + 300.0f * std::cos(angle), kWorld / 2 + 300.0f * std::sin(angle), 0.0f, 1.0f);
}

void BM_TileSelection(benchmark::State& state)
{
    Field field;
    int64_t frame = 0;
    for (auto _ : state)
    {
        const Math::Vector4f focus = FocusAt(frame++);
        for (std::unique_ptr<YD::ChunkTile>& tile : field.tiles)
            tile->UpdateStreaming(0.016f, focus, field.layout);
    }
    int64_t detailed = 0;
    for (const std::unique_ptr<YD::ChunkTile>& tile : field.tiles)
        detailed += tile->GetCurrentLevel() == 0;
    state.counters["detailed"] = static_cast<double>(detailed);
    state.SetItemsProcessed(state.iterations() * kChunks * kTilesPerChunk);
}
BENCHMARK(BM_TileSelection);

void BM_SquaredDistanceLoop(benchmark::State& state)
{
    Field field;
    std::vector<float> x, y, z, limit;
    for (const std::unique_ptr<YD::ChunkTile>& tile : field.tiles)
    {
        x.push_back(tile->GetCentre().x);
        y.push_back(tile->GetCentre().y);
        z.push_back(tile->GetCentre().z);
        limit.push_back(tile->GetSwitchDistance() * tile->GetSwitchDistance());
    }
    std::vector<uint8_t> level(x.size(), 1);
    int64_t frame = 0;
    for (auto _ : state)
    {
        const Math::Vector4f focus = FocusAt(frame++);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float dx = focus.x - x[i];
            const float dy = focus.y - y[i];
            const float dz = focus.z - z[i];
            level[i] = dx * dx + dy * dy + dz * dz < limit[i] ? 0 : 1;
        }
        benchmark::DoNotOptimize(level.data());
    }
    state.SetItemsProcessed(state.iterations() * kChunks * kTilesPerChunk);
}
BENCHMARK(BM_SquaredDistanceLoop);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_TileSelection", "BM_SquaredDistanceLoop"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
