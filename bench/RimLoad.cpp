// Loading a large module archive (its whole data region in one read, every entry pointed into
// the block) against the same file read whole with every entry's name put in a hash map pointing
// into the block, and against the floor of the plain read alone, in the same run. The ratios show
// what the archive's own work (table, assignment, task hand-offs) costs over the plain form and
// over the read itself. Both reads come from the page cache after the first round.
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/threads/Thread.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/ErfWriter.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kEntries = 4000;
constexpr size_t kEntryBytes = 16 * 1024; // about 64 MiB of data

struct Fixture
{
    std::string folder;
    std::string file;
    YDBase::YDString category;

    Fixture()
    {
        folder = (fs::temp_directory_path() / ("qmrimbench_" + std::to_string(::getpid()))).string();
        fs::create_directories(folder);
        std::vector<QmTest::ErfWriterEntry> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back({"entry" + std::to_string(i) + ".gda", std::string(kEntryBytes, static_cast<char>(i))});
        const std::vector<uint8_t> bytes = QmTest::WriteErf(entries);
        file = folder + "/bench.rim";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        std::ofstream(folder + "/keep.txt") << "x";

        YDBase::CoreServices::Create();
        category.AssignNarrow("RIMBENCH");
        YDBase::YDString path;
        path.AssignNarrow((folder + "/").c_str());
        YDBase::GetPathCategories()->Add(category, path);
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDResMan::RegisterArchiveSourceFactories(manager);
        manager.AddSource(category + u":", YDResMan::SourceKindFolderTree, 100007);
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

std::vector<char> ReadWholeRim(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<size_t>(in.tellg());
    in.seekg(0);
    std::vector<char> bytes(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        const std::vector<char> bytes = ReadWholeRim(fixture.file);
        const size_t size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(size));
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The same file read whole, then every entry's name put in a std::unordered_map with a pointer
// into the block: the plain form of an archive that points its entries into one read. The entries'
// data fills the end of the file in order, so their places are known without reading the table.
void BM_PlainReadAndNameIndex(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i)
        names.push_back("entry" + std::to_string(i) + ".gda");
    for (auto _ : state)
    {
        const std::vector<char> bytes = ReadWholeRim(fixture.file);
        const size_t size = bytes.size();
        std::unordered_map<std::string, const char*> index;
        index.reserve(names.size());
        const char* data = bytes.data() + (size - size_t{kEntries} * kEntryBytes);
        for (size_t i = 0; i < names.size(); ++i)
            index.emplace(names[i], data + i * kEntryBytes);
        benchmark::DoNotOptimize(index.size());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(size));
    }
}
BENCHMARK(BM_PlainReadAndNameIndex)->Unit(benchmark::kMillisecond);

void BM_LoadRIM(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    const size_t size = static_cast<size_t>(fs::file_size(fixture.file));
    for (auto _ : state)
    {
        // Without a thread manager every step runs here, so the time is the load's own.
        if (!manager.LoadRIM(u"bench.rim", false, nullptr, nullptr, -1, -1, -1))
        {
            state.SkipWithError("the archive did not load");
            break;
        }
        state.PauseTiming();
        manager.UnloadRIM(u"bench.rim");
        manager.Update(0);
        state.ResumeTiming();
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(size));
    }
}
BENCHMARK(BM_LoadRIM)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_LoadRIM", "BM_PlainReadAndNameIndex"}, {"BM_LoadRIM", "BM_PlainRead"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
