// The engine's operator new and delete against the C library's malloc and free, in two patterns:
//
// - one size: blocks of 16 to 1024 bytes on 1 and 4 threads. Each thread keeps a window of 64 live
//   blocks and replaces the oldest one per step, so that the allocators see interleaved frees
//   rather than one block going back and forth.
// - mixed: 100 to 100,000 live blocks of random sizes from 16 to 512 bytes; each step frees a
//   randomly chosen one and allocates a block of the next random size in its place. Both heaps
//   replay the same seeded sequence. This is what a growing world asks of the allocator: its cost
//   must not grow with the number of blocks alive.
//
// After the runs a table prints each engine figure beside the malloc figure of the same case,
// measured in the same run, with their ratio (the medians, when the run has repetitions), in real
// and in processor time.

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kWindow = 64;

struct EngineHeap
{
    static void* Get(size_t size) { return ::operator new(size); }
    static void Put(void* p, size_t size) { ::operator delete(p, size); }
};

struct CHeap
{
    static void* Get(size_t size) { return std::malloc(size); }
    static void Put(void* p, size_t) { std::free(p); }
};

template <class Heap>
void ReplaceOldest(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    void* window[kWindow];
    for (void*& p : window)
        p = Heap::Get(size);
    int oldest = 0;
    for (auto _ : state)
    {
        Heap::Put(window[oldest], size);
        window[oldest] = Heap::Get(size);
        benchmark::DoNotOptimize(window[oldest]);
        static_cast<char*>(window[oldest])[0] = 1;
        oldest = (oldest + 1) % kWindow;
    }
    for (void* p : window)
        Heap::Put(p, size);
    state.SetItemsProcessed(state.iterations());
}

void EngineNew(benchmark::State& state)
{
    ReplaceOldest<EngineHeap>(state);
}

void Malloc(benchmark::State& state)
{
    ReplaceOldest<CHeap>(state);
}

BENCHMARK(EngineNew)->RangeMultiplier(4)->Range(16, 1024)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Malloc)->RangeMultiplier(4)->Range(16, 1024)->Threads(1)->Threads(4)->UseRealTime();

// The mixed pattern's steps, replayed round and round: a size and a random word that picks the
// block to replace. A power of two long, so that the step index wraps with a mask.
constexpr size_t kMixedSteps = size_t(1) << 16;
constexpr size_t kMixedSmallest = 16;
constexpr size_t kMixedLargest = 512;

struct MixedStep
{
    uint32_t size;
    uint32_t pick;
};

const std::vector<MixedStep>& MixedSequence()
{
    static const std::vector<MixedStep> steps = [] {
        std::vector<MixedStep> out(kMixedSteps);
        std::mt19937 random(0x5eed145u);
        std::uniform_int_distribution<uint32_t> size(kMixedSmallest, kMixedLargest);
        for (MixedStep& step : out)
            step = MixedStep{size(random), static_cast<uint32_t>(random())};
        return out;
    }();
    return steps;
}

template <class Heap>
void ReplaceRandom(benchmark::State& state)
{
    const size_t live = static_cast<size_t>(state.range(0));
    const std::vector<MixedStep>& steps = MixedSequence();
    std::vector<void*> blocks(live);
    std::vector<uint32_t> sizes(live);
    size_t next = 0;
    for (size_t i = 0; i < live; ++i, ++next)
    {
        sizes[i] = steps[next % kMixedSteps].size;
        blocks[i] = Heap::Get(sizes[i]);
    }
    for (auto _ : state)
    {
        const MixedStep& step = steps[next++ & (kMixedSteps - 1)];
        const size_t slot = step.pick % live;
        Heap::Put(blocks[slot], sizes[slot]);
        blocks[slot] = Heap::Get(step.size);
        sizes[slot] = step.size;
        benchmark::DoNotOptimize(blocks[slot]);
        static_cast<char*>(blocks[slot])[0] = 1;
    }
    for (size_t i = 0; i < live; ++i)
        Heap::Put(blocks[i], sizes[i]);
    state.SetItemsProcessed(state.iterations());
}

void EngineMixed(benchmark::State& state)
{
    ReplaceRandom<EngineHeap>(state);
}

void MallocMixed(benchmark::State& state)
{
    ReplaceRandom<CHeap>(state);
}

BENCHMARK(EngineMixed)->RangeMultiplier(10)->Range(100, 100000)->UseRealTime();
BENCHMARK(MallocMixed)->RangeMultiplier(10)->Range(100, 100000)->UseRealTime();

// Keeps the normal console output and remembers each run's time per step by its name.
class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        // The processor time beside the real time: on a busy machine the real time also counts the
        // time the benchmark waited for a processor.
        std::printf("\n%-32s %12s %12s %7s %12s %12s %7s\n", "case", "engine ns", "malloc ns", "ratio", "engine cpu",
                    "malloc cpu", "ratio");
        for (const auto& [key, engine] : m_engine)
        {
            const auto found = m_malloc.find(key);
            if (found == m_malloc.end())
                continue;
            const Figure& malloc = found->second;
            std::printf("%-32s %12.2f %12.2f %7.2f %12.2f %12.2f %7.2f\n", key.c_str(), engine.real, malloc.real,
                        engine.real / malloc.real, engine.cpu, malloc.cpu, engine.cpu / malloc.cpu);
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        // "EngineNew/64/real_time/threads:4" -> ("one size/64/real_time/threads:4", engine),
        // "MallocMixed/1000/real_time" -> ("mixed/1000/real_time", malloc)
        const std::string name = run.run_name.str();
        const size_t slash = name.find('/');
        if (slash == std::string::npos)
            return;
        const std::string heapAndCase = name.substr(0, slash);
        const bool engine = heapAndCase.rfind("Engine", 0) == 0;
        const bool mixed = heapAndCase.size() > 5 && heapAndCase.compare(heapAndCase.size() - 5, 5, "Mixed") == 0;
        (engine ? m_engine : m_malloc)[(mixed ? "mixed" : "one size") + name.substr(slash)] =
            Figure{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }

private:
    struct Figure
    {
        double real;
        double cpu;
    };
    std::map<std::string, Figure> m_engine;
    std::map<std::string, Figure> m_malloc;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
