#pragma once
// A console reporter that also keeps one figure per benchmark for a table printed after the run, so
// that a figure and its baseline from the same run stand side by side. A single run stands for
// itself; with repetitions the chosen aggregate (the median unless told otherwise) replaces it,
// because the machine may be busy with other work during any one repetition.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace BenchSupport
{
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    explicit FigureReporter(std::string aggregate = "median") : m_aggregate(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == m_aggregate)
                m_aggregated.insert(name);
            else if (run.run_type != Run::RT_Iteration || run.iterations == 0 || m_aggregated.count(name) != 0)
                continue;
            OnFigure(run);
        }
    }

    // Prints the table of figures once every benchmark has run.
    virtual void PrintTable() const = 0;

protected:
    // The run that stands for its benchmark; a later one replaces an earlier.
    virtual void OnFigure(const Run& run) = 0;

private:
    std::string m_aggregate;
    std::set<std::string> m_aggregated;
};

// The common table: each benchmark beside the baseline it is measured against, with the ratio of
// their times (in the benchmarks' own time unit).
class PairReporter : public FigureReporter
{
public:
    struct Pair
    {
        const char* name;
        const char* baseline;
    };
    PairReporter(std::initializer_list<Pair> pairs) : m_pairs(pairs) {}

    void PrintTable() const override
    {
        for (const Pair& pair : m_pairs)
        {
            const auto found = m_times.find(pair.name);
            const auto base = m_times.find(pair.baseline);
            if (found == m_times.end() || base == m_times.end())
                continue;
            std::printf("%s %.1f %s against %s %.1f %s: %.2fx\n", pair.name, found->second.time,
                        found->second.unit.c_str(), pair.baseline, base->second.time, base->second.unit.c_str(),
                        found->second.time / base->second.time);
        }
    }

protected:
    // Known by its function's name and, for a benchmark with arguments, also by that name with them
    // ("BM_Walk/800"), so that each size can be set beside its own baseline.
    void OnFigure(const Run& run) override
    {
        // A benchmark timed in real time (its work runs on other threads, or waits for them) is
        // set beside its baseline by that time: the calling thread's processor time says nothing.
        const bool realTime = run.run_name.time_type == "real_time";
        const Figure figure{realTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime(),
                            benchmark::GetTimeUnitString(run.time_unit)};
        m_times[run.run_name.function_name] = figure;
        if (!run.run_name.args.empty())
            m_times[run.run_name.function_name + "/" + run.run_name.args] = figure;
        // And by its whole name, so that one benchmark on several thread counts has a figure each.
        m_times[run.run_name.str()] = figure;
    }

private:
    struct Figure
    {
        double time = 0.0;
        std::string unit;
    };
    std::vector<Pair> m_pairs;
    std::map<std::string, Figure> m_times;
};

// What the shared worlds leave to do once the run is over, newest first.
inline std::vector<std::function<void()>>& RunTeardowns()
{
    static std::vector<std::function<void()>> teardowns;
    return teardowns;
}

inline void TearDownSharedWorlds()
{
    std::vector<std::function<void()>>& teardowns = RunTeardowns();
    while (!teardowns.empty())
    {
        std::function<void()> last = std::move(teardowns.back());
        teardowns.pop_back();
        last();
    }
}

// A world several benchmarks share, built by the first that asks for it and let go when the run
// ends. A plain static of the benchmark would be built after the engine's singletons it uses and
// so be destroyed after them at exit, with its objects calling into destroyed singletons.
template <class World>
World& SharedWorld()
{
    static std::unique_ptr<World> world;
    if (!world)
    {
        world = std::make_unique<World>();
        RunTeardowns().push_back([] { world.reset(); });
    }
    return *world;
}

// The benchmark program's main: runs what the command line selects, prints the table, then lets
// the shared worlds go while everything they use still stands.
inline int RunWithTable(int argc, char** argv, FigureReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    TearDownSharedWorlds();
    benchmark::Shutdown();
    return 0;
}
}
