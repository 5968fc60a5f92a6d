// Writing and reading a large save. Writing: the save storage serialises both documents, writes
// them into a staging folder with every write count checked and flushed, and swaps the folder in
// for the slot's; the baseline writes the same save bytes once through WriteFileSafely (temporary
// file, flush, rename). Reading: LoadFromFile with its size cap, header and version checks and its
// bookkeeping, against a plain read of the same file into memory. The closing lines give each as
// a ratio to its baseline.
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"
#include "resources/gff4/GFF4Document.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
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

void BM_WriteSave(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        world.storage.BuildMetadata(YDBase::YDString(u"bench"));
        if (!world.storage.WriteSaveFiles(1, SaveGameGff::Manual, YDBase::YDString(u"bench"), YDBase::YDString()))
            state.SkipWithError("the save was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.saveBytes.size()));
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMillisecond);

void BM_WriteFileSafely(benchmark::State& state)
{
    World& world = TheWorld();
    YDBase::YDString path;
    path.AssignNarrow((world.folder + "/plain.das").c_str());
    for (auto _ : state)
    {
        if (!YDFileAccess::WriteFileSafely(path, world.saveBytes.data(), world.saveBytes.size()))
            state.SkipWithError("the file was not written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.saveBytes.size()));
}
BENCHMARK(BM_WriteFileSafely)->Unit(benchmark::kMillisecond);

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
            {"BM_WriteSave", "BM_WriteFileSafely"},
            {"BM_LoadFromFile", "BM_PlainRead"},
        };
        for (const auto& [name, baseline] : pairs)
        {
            const auto found = m_times.find(name);
            const auto base = m_times.find(baseline);
            if (found != m_times.end() && base != m_times.end())
                std::printf("%s against %s: %.2fx\n", name, baseline, found->second / base->second);
        }
    }

protected:
    void OnFigure(const Run& run) override { m_times[run.run_name.function_name] = run.GetAdjustedRealTime(); }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
