// Default-pool texture writes: one 1024 x 1024 A8R8G8B8 level written through Lock and Unlock (the
// staging texture of its size, then one UpdateSurface of the level into the headless device),
// beside the same two copies between buffers allocated beforehand (the rows into a staging buffer,
// that into the level), and beside the floor of one memcpy of the same 4 MiB, the least any upload
// can cost, in the same run. The headless device's journal is off.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/Texture.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kSide = 1024;
constexpr size_t kLevelBytes = size_t{kSide} * kSide * 4;

struct StagingDevice
{
    StagingDevice()
        : driver(DriverTest::MakeHeadlessDriver(u"TextureStagingBench",
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED))
    {
        D3D9StandIn::Control::SetJournalEnabled(false);
        texture = static_cast<Graphics::Texture2D*>(
            driver->CreateTexture2D(kSide, kSide, 1, 0, 3, Graphics::PoolDefault));
        if (!texture)
        {
            std::fprintf(stderr, "no texture\n");
            std::exit(1);
        }
    }
    ~StagingDevice()
    {
        if (texture)
            driver->DestroyTexture(texture);
    }
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
    Graphics::Texture2D* texture = nullptr;
};

StagingDevice& GetStagingDevice()
{
    return BenchSupport::SharedWorld<StagingDevice>();
}

void BM_DefaultPoolLevelThroughLockAndUnlock(benchmark::State& state)
{
    Graphics::Texture2D& texture = *GetStagingDevice().texture;
    std::vector<uint8_t> source(kLevelBytes, 0x5A);
    for (auto _ : state)
    {
        Graphics::LockedRect locked;
        texture.Lock(0, nullptr, locked, 0);
        if (!locked.bits)
        {
            state.SkipWithError("the level did not lock");
            return;
        }
        for (uint32_t row = 0; row < kSide; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch,
                        source.data() + size_t(row) * kSide * 4, kSide * 4);
        texture.Unlock(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLevelBytes));
}

// The same two copies the plain way: the rows into a staging buffer allocated beforehand, then the
// staging buffer into the level's buffer, as the lock and the surface update do.
void BM_RowsIntoStagingThenIntoTheLevel(benchmark::State& state)
{
    std::vector<uint8_t> source(kLevelBytes, 0x5A);
    std::vector<uint8_t> staging(kLevelBytes);
    std::vector<uint8_t> level(kLevelBytes);
    for (auto _ : state)
    {
        for (uint32_t row = 0; row < kSide; ++row)
            std::memcpy(staging.data() + size_t(row) * kSide * 4, source.data() + size_t(row) * kSide * 4, kSide * 4);
        std::memcpy(level.data(), staging.data(), kLevelBytes);
        benchmark::DoNotOptimize(level.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLevelBytes));
}

// Kept as the floor: one copy of the level's bytes.
void BM_MemcpyOfTheLevelBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(kLevelBytes, 0x5A);
    std::vector<uint8_t> target(kLevelBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kLevelBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLevelBytes));
}
}

BENCHMARK(BM_DefaultPoolLevelThroughLockAndUnlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowsIntoStagingThenIntoTheLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheLevelBytes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_DefaultPoolLevelThroughLockAndUnlock", "BM_RowsIntoStagingThenIntoTheLevel"},
         {"BM_DefaultPoolLevelThroughLockAndUnlock", "BM_MemcpyOfTheLevelBytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
