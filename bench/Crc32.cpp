// Crc32 and Crc32Wide against zlib's crc32 over the same 4 KiB buffer, and a short wide name
// against zlib's crc32 over the same name's bytes (its length found first, as the engine's call
// must), each baseline measured in the same run. The engine's functions hand the bytes to zlib, so
// the ratios show the cost of the wrapper. The table after the run gives each pair's ratio.
#include "base/hash/Crc32.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace
{
constexpr size_t BufferBytes = 4096;

const std::vector<unsigned char>& Buffer()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(BufferBytes);
        std::mt19937 rng(42);
        for (auto& x : b)
            x = static_cast<unsigned char>(rng());
        return b;
    }();
    return bytes;
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const auto& b = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BufferBytes);
}

void BM_Crc32(benchmark::State& state)
{
    const auto& b = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32(b.data(), b.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BufferBytes);
}

void BM_Crc32Wide(benchmark::State& state)
{
    const auto& b = Buffer();
    const auto* text = reinterpret_cast<const char16_t*>(b.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Wide(text, BufferBytes / 2));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BufferBytes);
}

// A short name, the common case for message, attribute and column names.
void BM_Crc32WideName(benchmark::State& state)
{
    const char16_t* name = u"AMBIENT_SYSTEM_STATE";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(Crc32Wide(name));
    }
}

void BM_ZlibCrc32OfTheName(benchmark::State& state)
{
    const char16_t* name = u"AMBIENT_SYSTEM_STATE";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        size_t length = 0;
        while (name[length] != 0)
            ++length;
        benchmark::DoNotOptimize(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name),
                                       static_cast<uInt>(length * sizeof(char16_t))));
    }
}
}

BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_Crc32);
BENCHMARK(BM_Crc32Wide);
BENCHMARK(BM_Crc32WideName);
BENCHMARK(BM_ZlibCrc32OfTheName);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_Crc32", "BM_ZlibCrc32"},
                                         {"BM_Crc32Wide", "BM_ZlibCrc32"},
                                         {"BM_Crc32WideName", "BM_ZlibCrc32OfTheName"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
