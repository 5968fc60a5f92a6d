// Generated geometry on the headless device: a terrain tile of 65,535 vertices (32 bytes each) and
// 196,605 16-bit indices handed to its node (`SetGeometry`: the mesh, both streams made from the
// data and the batch), beside a memcpy of the same vertex and index bytes into preallocated
// buffers (the floor: the bytes must be copied at least once); and one update of a 1,200-sample
// weapon trail on a frame of 1/60 s (the history moved by two, one sample filled in, the copy into
// the dynamic stream), beside a memmove of the history's bytes (the floor of the move), in the
// same run. The device's journal is off.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/scene/ObjectNodeTerrain.h"
#include "graphics/scene/ObjectNodeWeapontrail.h"
#include "graphics/scene/ObjectServices.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kTileVertices = 65535;
constexpr uint32_t kTileVertexSize = 32;
constexpr uint32_t kTileIndices = kTileVertices * 3;
constexpr uint32_t kTrailSamples = GraphicsStructures::ObjectNodeWeapontrail::kMaxSamples;

class BenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

class BenchClock final : public GraphicsStructures::ObjectServices
{
public:
    float GetElapsedTime(int32_t) override { return 1.0f / 60.0f; }
};

struct GeometryDevice
{
    GeometryDevice()
        : driver(DriverTest::MakeHeadlessDriver(u"TerrainAndTrailsBench",
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED)),
          vertices(size_t{kTileVertices} * kTileVertexSize / sizeof(float)), indices(kTileIndices)
    {
        D3D9StandIn::Control::SetJournalEnabled(false);
        frontEnd.driver = driver.get();
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        GraphicsStructures::ObjectServices::Install(&clock);
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = static_cast<float>(i % 977);
        for (uint32_t i = 0; i < kTileIndices; ++i)
            indices[i] = static_cast<uint16_t>((i * 7) % kTileVertices);
    }
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
    BenchFrontEnd frontEnd;
    BenchClock clock;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    // Position, normal, two texture coordinates: 32 bytes.
    const Graphics::VertexElement declaration[4] = {{0, 0, 2, 0, 0, 0},
                                                    {0, 12, 2, 3, 0, 0},
                                                    {0, 24, 1, 5, 0, 0},
                                                    {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
};

GeometryDevice& GetGeometryDevice()
{
    static GeometryDevice device;
    return device;
}

void BM_TerrainSetGeometry(benchmark::State& state)
{
    GeometryDevice& device = GetGeometryDevice();
    GraphicsStructures::ObjectNodeTerrain tile(nullptr, nullptr);
    for (auto _ : state)
    {
        if (!tile.SetGeometry(device.vertices.data(), kTileVertices, device.indices.data(), kTileIndices,
                              device.declaration, 2, 0))
        {
            state.SkipWithError("the tile was refused");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t{kTileVertices} * kTileVertexSize + kTileIndices * 2));
}

void BM_MemcpyOfTheTilesBytes(benchmark::State& state)
{
    GeometryDevice& device = GetGeometryDevice();
    std::vector<uint8_t> vertexTarget(size_t{kTileVertices} * kTileVertexSize);
    std::vector<uint8_t> indexTarget(size_t{kTileIndices} * 2);
    for (auto _ : state)
    {
        std::memcpy(vertexTarget.data(), device.vertices.data(), vertexTarget.size());
        std::memcpy(indexTarget.data(), device.indices.data(), indexTarget.size());
        benchmark::DoNotOptimize(vertexTarget.data());
        benchmark::DoNotOptimize(indexTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t{kTileVertices} * kTileVertexSize + kTileIndices * 2));
}

void BM_TrailUpdate(benchmark::State& state)
{
    GeometryDevice& device = GetGeometryDevice();
    GraphicsStructures::ObjectNodeWeapontrail trail(nullptr, nullptr);
    trail.CreateResources(device.driver.get(), kTrailSamples);
    if (trail.GetSampleCount() != kTrailSamples || !trail.GetDynamicStream())
    {
        state.SkipWithError("the trail has no history");
        return;
    }
    trail.SetTrailEnabled(true, false);
    trail.UpdateTrail();
    for (auto _ : state)
    {
        trail.UpdateTrail();
        benchmark::ClobberMemory();
    }
}

void BM_MemmoveOfTheHistory(benchmark::State& state)
{
    std::vector<GraphicsStructures::ObjectNodeWeapontrail::TrailSample> history(kTrailSamples);
    for (auto _ : state)
    {
        std::memmove(history.data() + 2, history.data(), (kTrailSamples - 2) * sizeof(history[0]));
        benchmark::DoNotOptimize(history.data());
        benchmark::ClobberMemory();
    }
}
}

BENCHMARK(BM_TerrainSetGeometry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheTilesBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemmoveOfTheHistory)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TerrainSetGeometry", "BM_MemcpyOfTheTilesBytes"},
                                         {"BM_TrailUpdate", "BM_MemmoveOfTheHistory"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
