// The command node pool against the C library's malloc and free of a node's size: one step takes
// 10,000 nodes and gives them back in a shuffled order (the same order for both). The pool keeps
// its blocks between steps, as it does in the game. After the run a table prints the pool's time
// per node beside malloc's, with their ratio (the medians, when the run has repetitions).

#include "FigureReporter.h"

#include "world/actions/CSCommandHandler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

BENCHMARK(Pool)->UseRealTime();
BENCHMARK(Malloc)->UseRealTime();

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        if (m_pool <= 0.0 || m_malloc <= 0.0)
            return;
        std::printf("\n%-40s %12s %12s %8s\n", "10,000 nodes, shuffled release", "pool ns", "malloc ns", "ratio");
        std::printf("%-40s %12.2f %12.2f %8.2f\n", "per node (take + release)", m_pool / kNodes, m_malloc / kNodes,
                    m_pool / m_malloc);
    }

protected:
    void OnFigure(const Run& run) override
    {
        const std::string name = run.run_name.str();
        (name.rfind("Pool", 0) == 0 ? m_pool : m_malloc) = run.GetAdjustedRealTime();
    }

private:
    double m_pool = 0.0;
    double m_malloc = 0.0;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
