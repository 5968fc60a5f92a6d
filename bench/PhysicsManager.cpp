// The physics manager's debug lines: 400,000 lines, half of them within the range, filtered into
// the manager's buffers, beside a memcpy of the same bytes. And a memory stream taking 1 MiB as
// 4-byte stores and read back, beside a std::vector taking the same stores with push_back and a
// memcpy out. Both pairs run in the same run; the table after the run gives each pair's ratio.
// After the first call neither the manager's buffers nor the stream's buffer may be reallocated:
// a run that sees it reports an error.
#include "bench/FigureReporter.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsManager.h"
#include "platform/physx/PhysxTestAccess.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kLines = 400000;
constexpr uint32_t kStreamBytes = 1u << 20;

std::vector<NxDebugLine> BenchLines()
{
    std::vector<NxDebugLine> lines(kLines);
    for (uint32_t i = 0; i < kLines; ++i)
    {
        // Every other line starts beyond the range of 50 around the origin.
        const float x = (i % 2) ? 100.0f + float(i % 7) : float(i % 40);
        lines[i].p0 = NxVec3{x, float(i % 30), 1.0f};
        lines[i].p1 = NxVec3{x + 1.0f, 2.0f, 3.0f};
        lines[i].color = i;
    }
    return lines;
}

void BM_DebugLines(benchmark::State& state)
{
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (!manager.Initialize(0, 0))
    {
        state.SkipWithError("the physics SDK did not start");
        return;
    }
    NxScene* scene = manager.GetSDK()->getNbScenes() ? manager.GetSDK()->getScene(0) : manager.GetSDK()->createScene();
    const std::vector<NxDebugLine> lines = BenchLines();
    PhysxTestAccess::SetInjectedLines(*scene, lines.data(), kLines);
    manager.EnableDebugRendering(50.0f);
    uint32_t count = 0;
    const Math::Vector4f* points = nullptr;
    const uint32_t* colours = nullptr;
    manager.GetDebugLines(0, count, points, colours);
    const Math::Vector4f* first = points;
    for (auto _ : state)
    {
        manager.GetDebugLines(0, count, points, colours);
        benchmark::DoNotOptimize(points);
        benchmark::ClobberMemory();
    }
    if (points != first || count != kLines / 2)
        state.SkipWithError("the debug buffers moved or the filter took the wrong lines");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_MemcpyOfTheLines(benchmark::State& state)
{
    const std::vector<NxDebugLine> lines = BenchLines();
    std::vector<NxDebugLine> copy(kLines);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), lines.data(), kLines * sizeof(NxDebugLine));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_MemoryStream(benchmark::State& state)
{
    Physics::MemoryStream stream;
    std::vector<uint8_t> out(kStreamBytes);
    const uint8_t* buffer = nullptr;
    for (auto _ : state)
    {
        stream.GetWriteStream().Clear();
        for (uint32_t i = 0; i < kStreamBytes / 4; ++i)
            stream.StoreDword(i);
        Physics::MemoryReadStream read;
        stream.CreateReadStream(read);
        read.readBuffer(out.data(), kStreamBytes);
        benchmark::DoNotOptimize(out.data());
        if (buffer && buffer != stream.GetWriteStream().GetBuffer())
            state.SkipWithError("the stream reallocated after its first fill");
        buffer = stream.GetWriteStream().GetBuffer();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBytes);
}

void BM_VectorPushBack(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> out(kStreamBytes);
    for (auto _ : state)
    {
        bytes.clear();
        for (uint32_t i = 0; i < kStreamBytes / 4; ++i)
        {
            uint8_t word[4];
            std::memcpy(word, &i, 4);
            bytes.insert(bytes.end(), word, word + 4);
        }
        std::memcpy(out.data(), bytes.data(), kStreamBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBytes);
}
}

BENCHMARK(BM_DebugLines);
BENCHMARK(BM_MemcpyOfTheLines);
BENCHMARK(BM_MemoryStream);
BENCHMARK(BM_VectorPushBack);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_DebugLines", "BM_MemcpyOfTheLines"},
                                         {"BM_MemoryStream", "BM_VectorPushBack"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
