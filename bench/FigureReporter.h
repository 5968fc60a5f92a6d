#pragma once
// A console reporter that also keeps one figure per benchmark for a table printed after the run, so
// that a figure and its baseline from the same run stand side by side. A single run stands for
// itself; with repetitions the chosen aggregate (the median unless told otherwise) replaces it,
// because the machine may be busy with other work during any one repetition.

#include <benchmark/benchmark.h>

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

// The benchmark program's main: runs what the command line selects, then prints the table.
inline int RunWithTable(int argc, char** argv, FigureReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
}
