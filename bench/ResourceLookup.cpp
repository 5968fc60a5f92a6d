// GetResource over a source list shaped like the game's (override, patch, locale, environment,
// texture, data and audio folders, trees with many sub-folders, 110k+ names) against a plain
// hash-map lookup of the same names, on 1, 4 and 8 threads. Each lookup takes a reference and drops
// it again; the files are empty so that no read is started and the figure is the lookup alone.
// Each thread count runs the map and then the lookup, so that both see the same load of the
// machine; the end of the output gives the ratio and the lookups per second for each count.
#include "base/containers/YDHashMap.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/text/YDString.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct FolderSpec
{
    const char* category;
    int32_t kind;
    uint32_t priority;
    int subFolders; // 0: every file at the top
    int files;
    std::vector<const char*> extensions;
};

YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString s;
    s.AssignNarrow(text.c_str());
    return s;
}

// The folders, their sources and the names, made once for the whole run.
class Fixture
{
public:
    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    const std::vector<YDBase::YDString>& Names() const { return m_names; }
    const YDBase::YDHashMap<YDBase::YDString, int>& Plain() const { return m_plain; }

    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

private:
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "qmlookupXXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;

        const std::vector<FolderSpec> folders = {
            {"WRITE_OVERRIDE", YDResMan::SourceKindFolderTree, 0, 0, 200, {"gda", "dds", "xml"}},
            {"OVERRIDE", YDResMan::SourceKindFolderTree, 1, 4, 2000, {"dds", "mmh", "msh", "gda"}},
            {"PATCH", YDResMan::SourceKindFolderTree, 100000, 6, 5000, {"gda", "ncs", "gff", "dds", "tlk"}},
            {"LOCALE", YDResMan::SourceKindFolderTree, 100001, 3, 3000, {"tlk", "fsb", "lip"}},
            {"ENV", YDResMan::SourceKindFolder, 100002, 0, 1000, {"gda", "xml", "mat"}},
            {"TEXTURES", YDResMan::SourceKindFolderTree, 100003, 20, 40000, {"dds"}},
            {"DATA", YDResMan::SourceKindFolderTree, 100005, 30, 50000,
             {"gda", "gff", "mmh", "msh", "mao", "ncs", "utc", "uti", "dlg", "xml"}},
            {"AUDIO_SOUND", YDResMan::SourceKindFolderTree, 100008, 8, 10000, {"fsb", "fev"}},
        };

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        int serial = 0;
        for (const FolderSpec& spec : folders)
        {
            const std::string folder = m_root + "/" + spec.category;
            fs::create_directories(folder);
            for (int s = 0; s < spec.subFolders; ++s)
                fs::create_directories(folder + "/sub" + std::to_string(s));
            for (int f = 0; f < spec.files; ++f)
            {
                const std::string ext = spec.extensions[static_cast<size_t>(f) % spec.extensions.size()];
                // Some names recur in several folders, as overrides of the data do.
                const bool shared = f % 10 == 0;
                const std::string name =
                    (shared ? "common_" + std::to_string(f) : std::string(spec.category) + "_" + std::to_string(serial++)) +
                    "." + ext;
                const std::string sub = spec.subFolders ? "/sub" + std::to_string(f % spec.subFolders) : "";
                std::ofstream(folder + sub + "/" + name);
                m_names.push_back(Wide(name));
            }
            YDBase::GetPathCategories()->Add(Wide(spec.category), Wide(folder + "/"));
            manager.AddSource(Wide(std::string(spec.category) + ":"), spec.kind, spec.priority, nullptr, nullptr,
                              false);
        }
        std::sort(m_names.begin(), m_names.end());
        m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
        std::shuffle(m_names.begin(), m_names.end(), std::mt19937(7));
        for (size_t i = 0; i < m_names.size(); ++i)
            m_plain.Insert(m_names[i], static_cast<int>(i));
    }

    std::string m_root;
    std::vector<YDBase::YDString> m_names;
    YDBase::YDHashMap<YDBase::YDString, int> m_plain;
};

void BM_PlainHashMapLookup(benchmark::State& state)
{
    const Fixture& fixture = Fixture::Get();
    const auto& names = fixture.Names();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.Plain().Find(names[i % names.size()]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (state.thread_index() == 0)
        state.counters["names"] = static_cast<double>(names.size());
}

void BM_GetResource(benchmark::State& state)
{
    const Fixture& fixture = Fixture::Get();
    const auto& names = fixture.Names();
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    int64_t missing = 0;
    for (auto _ : state)
    {
        YDResMan::Resource* entry = manager.GetResource(names[i % names.size()], 3, nullptr, false);
        if (!entry)
            ++missing;
        manager.ReleaseResource(entry);
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (missing != 0)
        state.SkipWithError("a listed name was not found");
    if (state.thread_index() == 0)
        state.counters["sources"] = static_cast<double>(manager.GetSources().size());
}

// Set up before the timed runs, so that no thread pays for the folders.
void Prepare(const benchmark::State&)
{
    Fixture::Get();
}

// With --benchmark_repetitions the table takes each side's fastest repetition: on a machine that
// others share, the fastest run is the one least disturbed.
double Fastest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_PlainHashMapLookup)->Setup(Prepare)->Threads(1)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_GetResource)->Setup(Prepare)->Threads(1)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainHashMapLookup)->Setup(Prepare)->Threads(4)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_GetResource)->Setup(Prepare)->Threads(4)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PlainHashMapLookup)->Setup(Prepare)->Threads(8)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_GetResource)->Setup(Prepare)->Threads(8)->UseRealTime()->ComputeStatistics("min", Fastest);

// The console output, then one line per thread count: the lookup beside the map.
// The fastest of the repetitions stands for each case: lookups on a loaded machine only ever get
// slower than they can be.
class LookupTable : public BenchSupport::FigureReporter
{
public:
    LookupTable() : FigureReporter("min") {}

    void PrintTable() const override
    {
        std::printf("\n%8s %14s %14s %8s %16s\n", "threads", "GetResource ns", "map ns", "ratio", "lookups/s");
        for (const auto& [threads, figures] : m_byThreads)
        {
            if (figures.lookupNs <= 0 || figures.mapNs <= 0)
                continue;
            // The time is wall time per lookup over all threads together.
            std::printf("%8d %14.1f %14.1f %8.2f %16.0f\n", static_cast<int>(threads), figures.lookupNs,
                        figures.mapNs, figures.lookupNs / figures.mapNs, 1e9 / figures.lookupNs);
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        Figures& figures = m_byThreads[run.threads];
        const bool lookup = run.run_name.function_name == "BM_GetResource";
        (lookup ? figures.lookupNs : figures.mapNs) = run.GetAdjustedRealTime();
    }

private:
    struct Figures
    {
        double lookupNs = 0;
        double mapNs = 0;
    };
    std::map<int64_t, Figures> m_byThreads;
};
}

int main(int argc, char** argv)
{
    LookupTable reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
