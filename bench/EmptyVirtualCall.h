#pragma once
// The baseline of the per-creature benchmarks: a walk over `count` objects with one empty virtual
// call each, the least that a per-object step through a virtual table can cost.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace BenchSupport
{
// The pointer, which the optimiser can no longer see through (so a virtual call on it stays a
// virtual call). benchmark::DoNotOptimize gives g++ a choice of memory or register for the value,
// and under the address sanitizer g++ then read the pointer back from the wrong stack slot.
template <class T>
T* Opaque(T* pointer)
{
    asm volatile("" : "+r"(pointer));
    return pointer;
}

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
            Opaque(step.get())->Run();
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
}
