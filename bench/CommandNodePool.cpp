// The command node pool against its fair baseline, the same nodes made with new (a fresh node's
// state) and destroyed with delete, and against the floor of the C library's malloc and free of a
// node's size without building a node: one step takes 10,000 nodes and gives them back in a
// shuffled order (the same order for all three). The pool keeps its blocks between steps, as it
// does in the game. After the run a table prints the time per node of each, with the pool's
// ratio to each (the medians, when the run has repetitions).

#include "FigureReporter.h"

#include "world/actions/CSCommandHandler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kNodes = 10000;

// The order in which the taken nodes go back.
const std::vector<int>& ReleaseOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> o(kNodes);
        for (int i = 0; i < kNodes; ++i)
            o[static_cast<size_t>(i)] = i;
        std::shuffle(o.begin(), o.end(), std::mt19937(29));
        return o;
    }();
    return order;
}

void Pool(benchmark::State& state)
{
    CommandNodePool pool(CSCommandHandler::FirstBlockNodes);
    std::vector<CommandNode*> nodes(kNodes);
    const std::vector<int>& order = ReleaseOrder();
    for (auto _ : state)
    {
        for (CommandNode*& node : nodes)
            node = pool.Allocate();
        benchmark::DoNotOptimize(nodes.data());
        for (int i : order)
            pool.Release(nodes[static_cast<size_t>(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void Malloc(benchmark::State& state)
{
    std::vector<void*> nodes(kNodes);
    const std::vector<int>& order = ReleaseOrder();
    for (auto _ : state)
    {
        for (void*& node : nodes)
        {
            node = std::malloc(sizeof(CommandNode));
            static_cast<char*>(node)[0] = 0;
        }
        benchmark::DoNotOptimize(nodes.data());
        for (int i : order)
            std::free(nodes[static_cast<size_t>(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void NewAndDelete(benchmark::State& state)
{
    std::vector<CommandNode*> nodes(kNodes);
    const std::vector<int>& order = ReleaseOrder();
    for (auto _ : state)
    {
        for (CommandNode*& node : nodes)
            node = new CommandNode();
        benchmark::DoNotOptimize(nodes.data());
        for (int i : order)
            delete nodes[static_cast<size_t>(i)];
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(Pool);
BENCHMARK(NewAndDelete);
BENCHMARK(Malloc);

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        const auto pool = m_times.find("Pool");
        if (pool == m_times.end())
            return;
        std::printf("\n%-40s %12s %8s\n", "10,000 nodes, shuffled release", "ns per node", "pool /");
        for (const auto& [name, time] : m_times)
            std::printf("%-40s %12.2f %8.2f\n", name.c_str(), time / kNodes, pool->second / time);
    }

protected:
    void OnFigure(const Run& run) override { m_times[run.run_name.function_name] = run.GetAdjustedCPUTime(); }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
