// Writing and reading a large save. Writing: the save storage builds the metadata, serialises both
// documents, writes them into a staging folder with every write count checked and flushed, and
// swaps the folder in for the slot's. Its fair baseline does the same work the plain way: the same
// metadata built, the same two documents serialised, and each written with WriteFileSafely
// (temporary file, flush, rename). The older floor, the save's bytes already serialised and
// written once through WriteFileSafely, is kept beside it. Reading: LoadFromFile with its size
// cap, header and version checks and its bookkeeping, against a plain read of the same file into
// memory. The closing lines give each as a ratio to its baseline.
//
// The writes run twice: as the game writes, every file and folder flushed to the disk, and with
// the flushes skipped, so that the table shows what keeping a save whole through a crash costs.
// The program's own fsync stands in for the C library's while it runs (the platform layer links
// against it) and counts the calls.
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> g_flushesSkipped{false};
std::atomic<int64_t> g_flushes{0};
}

extern "C" int fsync(int fd)
{
    g_flushes.fetch_add(1, std::memory_order_relaxed);
    if (g_flushesSkipped.load(std::memory_order_relaxed))
        return 0;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace
{
// Skips the flushes for one benchmark and counts those its writes asked for.
class FlushMode
{
public:
    FlushMode(benchmark::State& state, bool skipped) : m_state(state), m_start(g_flushes.load())
    {
        g_flushesSkipped = skipped;
    }
    ~FlushMode()
    {
        g_flushesSkipped = false;
        if (m_state.iterations() > 0)
            m_state.counters["flushes"] =
                static_cast<double>(g_flushes.load() - m_start) / static_cast<double>(m_state.iterations());
    }

private:
    benchmark::State& m_state;
    int64_t m_start;
};

// Visited areas in the large save; each entry holds its name and id.
constexpr uint32_t kAreaCount = 100000;

struct World
{
    World()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmbenchXXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        YDBase::CoreServices::Create();
        YDBase::YDString players;
        players.AssignNarrow((folder + "/Characters/").c_str());
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"PLAYERS"), players);
        GetSaveParticipants().describePlayer = [](SaveMetadataFacts& facts) {
            facts.hasCreature = true;
            facts.creatureName = u"Alda";
            return true;
        };
        storage.NewSaveDocument();
        storage.GetModuleStruct().SetStringField(SaveGameGff::kModuleNameLabel, YDBase::YDString(u"mod_a"));
        GFF4List areas = storage.GetRootStruct().GetGenericList(SaveGameGff::kAreasLabel);
        areas.Resize(kAreaCount);
        const uint32_t entryIndex = static_cast<uint32_t>(storage.GetStructIndex(YDBase::FourCC("ARE1")));
        for (uint32_t i = 0; i < kAreaCount; ++i)
        {
            GFF4Struct entry = areas.GetElement(i).CreateStruct(entryIndex);
            entry.SetStringField(1, YDBase::YDString::Formatted(u"area_%05d", static_cast<int32_t>(i)));
            entry.SetInt32Field(23, static_cast<int32_t>(i));
        }
        storage.SetHeroFolderName(YDBase::YDString(u"Alda"));
        storage.BuildMetadata(YDBase::YDString(u"bench"));
        storage.WriteSaveFiles(1, SaveGameGff::Manual, YDBase::YDString(u"bench"), YDBase::YDString());
        savePath = SaveGameGff::GetSlotFolder(YDBase::YDString(u"Alda"), 1, SaveGameGff::Manual) + u"\\bench.das";
        storage.GetDocument()->Serialize(saveBytes);
    }
    ~World()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    SaveGameGff storage;
    YDBase::YDString savePath;
    std::vector<uint8_t> saveBytes;
};

World& TheWorld()
{
    static World world;
    return world;
}

void WriteSave(benchmark::State& state, bool flushesSkipped)
{
    World& world = TheWorld();
    const FlushMode mode(state, flushesSkipped);
    for (auto _ : state)
    {
        world.storage.BuildMetadata(YDBase::YDString(u"bench"));
        if (!world.storage.WriteSaveFiles(1, SaveGameGff::Manual, YDBase::YDString(u"bench"), YDBase::YDString()))
            state.SkipWithError("the save was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.saveBytes.size()));
}

void BM_WriteSave(benchmark::State& state)
{
    WriteSave(state, false);
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMillisecond);

void BM_WriteSaveUnflushed(benchmark::State& state)
{
    WriteSave(state, true);
}
BENCHMARK(BM_WriteSaveUnflushed)->Unit(benchmark::kMillisecond);

void WriteFileSafely(benchmark::State& state, bool flushesSkipped)
{
    World& world = TheWorld();
    YDBase::YDString path;
    path.AssignNarrow((world.folder + "/plain.das").c_str());
    const FlushMode mode(state, flushesSkipped);
    for (auto _ : state)
    {
        if (!YDFileAccess::WriteFileSafely(path, world.saveBytes.data(), world.saveBytes.size()))
            state.SkipWithError("the file was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.saveBytes.size()));
}

void BM_WriteFileSafely(benchmark::State& state)
{
    WriteFileSafely(state, false);
}
BENCHMARK(BM_WriteFileSafely)->Unit(benchmark::kMillisecond);

void BM_WriteFileSafelyUnflushed(benchmark::State& state)
{
    WriteFileSafely(state, true);
}
BENCHMARK(BM_WriteFileSafelyUnflushed)->Unit(benchmark::kMillisecond);

void SerializeAndWriteSafely(benchmark::State& state, bool flushesSkipped)
{
    World& world = TheWorld();
    YDBase::YDString savePath;
    savePath.AssignNarrow((world.folder + "/plain.das").c_str());
    const YDBase::YDString metadataPath = savePath + u".met";
    const FlushMode mode(state, flushesSkipped);
    for (auto _ : state)
    {
        world.storage.BuildMetadata(YDBase::YDString(u"bench"));
        std::vector<uint8_t> saveBytes;
        std::vector<uint8_t> metadataBytes;
        GFF4Document* metadata = world.storage.GetMetadataRoot().GetBlock()->GetDocument();
        if (!world.storage.GetDocument()->Serialize(saveBytes) || !metadata->Serialize(metadataBytes) ||
            !YDFileAccess::WriteFileSafely(savePath, saveBytes.data(), saveBytes.size()) ||
            !YDFileAccess::WriteFileSafely(metadataPath, metadataBytes.data(), metadataBytes.size()))
            state.SkipWithError("the files were not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.saveBytes.size()));
}

void BM_SerializeAndWriteSafely(benchmark::State& state)
{
    SerializeAndWriteSafely(state, false);
}
BENCHMARK(BM_SerializeAndWriteSafely)->Unit(benchmark::kMillisecond);

void BM_SerializeAndWriteSafelyUnflushed(benchmark::State& state)
{
    SerializeAndWriteSafely(state, true);
}
BENCHMARK(BM_SerializeAndWriteSafelyUnflushed)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        SaveGameGff loaded;
        if (!loaded.LoadFromFile(world.savePath))
            state.SkipWithError("the save was not read");
        benchmark::DoNotOptimize(loaded.GetFileBytesLength());
    }
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        YDFileAccess::FileAccess file(world.savePath, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
        if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size())
            state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        std::printf("save size: %zu bytes\n", TheWorld().saveBytes.size());
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_WriteSave", "BM_SerializeAndWriteSafely"},
            {"BM_WriteSaveUnflushed", "BM_SerializeAndWriteSafelyUnflushed"},
            {"BM_WriteSave", "BM_WriteFileSafely"},
            {"BM_WriteSaveUnflushed", "BM_WriteFileSafelyUnflushed"},
            {"BM_WriteSave", "BM_WriteSaveUnflushed"},
            {"BM_WriteFileSafely", "BM_WriteFileSafelyUnflushed"},
            {"BM_LoadFromFile", "BM_PlainRead"},
        };
        // Real time, since a flush is mostly waiting for the disk; CPU time beside it.
        for (const auto& [name, baseline] : pairs)
        {
            const auto found = m_times.find(name);
            const auto base = m_times.find(baseline);
            if (found != m_times.end() && base != m_times.end())
                std::printf("%s against %s: %.2fx real, %.2fx CPU\n", name, baseline,
                            found->second.first / base->second.first, found->second.second / base->second.second);
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        m_times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }

private:
    std::map<std::string, std::pair<double, double>> m_times;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
