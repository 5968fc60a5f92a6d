// The engine's operator new and delete against the C library's malloc and free, for blocks of 16
// to 1024 bytes on 1 and 4 threads. Each thread keeps a window of 64 live blocks and replaces the
// oldest one per step, so that the allocators see interleaved frees rather than one block going
// back and forth. After the runs a table prints each engine figure beside the malloc figure of the
// same size and thread count, measured in the same run, with their ratio (the medians, when the
// run has repetitions).

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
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

// Keeps the normal console output and remembers each run's time per step by its name.
class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        std::printf("\n%-32s %14s %14s %8s\n", "case", "engine ns", "malloc ns", "ratio");
        for (const auto& [key, engine] : m_engine)
        {
            const auto found = m_malloc.find(key);
            if (found == m_malloc.end())
                continue;
            std::printf("%-32s %14.2f %14.2f %8.2f\n", key.c_str(), engine, found->second, engine / found->second);
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        // "EngineNew/64/real_time/threads:4" -> ("/64/real_time/threads:4", engine?)
        const std::string name = run.run_name.str();
        const size_t slash = name.find('/');
        if (slash == std::string::npos)
            return;
        (name.compare(0, slash, "EngineNew") == 0 ? m_engine : m_malloc)[name.substr(slash)] = run.GetAdjustedRealTime();
    }

private:
    std::map<std::string, double> m_engine;
    std::map<std::string, double> m_malloc;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
