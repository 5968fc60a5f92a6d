#pragma once
// The baseline of the per-creature benchmarks: a walk over `count` objects with one empty virtual
// call each, the least that a per-object step through a virtual table can cost.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace BenchSupport
{
struct EmptyStep
{
    virtual ~EmptyStep() = default;
    virtual void Run() {}
};

inline void RunEmptyVirtualCalls(benchmark::State& state, int count)
{
    std::vector<std::unique_ptr<EmptyStep>> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back(std::make_unique<EmptyStep>());
    for (auto _ : state)
    {
        for (auto& step : steps)
        {
            EmptyStep* called = step.get();
            benchmark::DoNotOptimize(called);
            called->Run();
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
}
