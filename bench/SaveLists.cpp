// Rebuilding the save/load screens' lists over 50 heroes with 20 saves each (16 ordinary, 4
// automatic, every one with its ".met"): the hero list, then the save list of every hero in turn,
// against a plain walk that lists the same folders and reads the same metadata files whole. The
// closing line gives the rebuild as a ratio to the walk.
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/SaveLoadProxy.h"
#include "tools/fixtures/SaveLoadFixture.h"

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
namespace fs = std::filesystem;

// These three counts fix the size of the tree: 50 heroes with 16 + 4 saves each make 1,000 saves.
// The completeness check in the rebuild benchmark is computed from them too, so a change here
// carries through.
constexpr int kHeroes = 50;
constexpr int kOrdinarySlots = 16;
constexpr int kAutomaticSlots = 4;

// Owns the temporary folder tree that both benchmarks read: the constructor writes it and points
// the PLAYERS category at it, and the destructor deletes it.
struct World
{
    World()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; the name
        // is kept only when the folder was made.
        std::string pattern = (fs::temp_directory_path() / "qmbenchXXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        YDBase::CoreServices::Create();
        YDBase::YDString players;
        players.AssignNarrow((folder + "/Characters/").c_str());
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"PLAYERS"), players);
        // Raised before each use, so no two saves are given the same time: the first gets
        // 1,700,000,001 and the last 1,700,001,000. Within a hero the times rise with the slot
        // number, which gives AutoSave_4 the latest.
        int64_t time = 1'700'000'000;
        for (int hero = 0; hero < kHeroes; ++hero)
        {
            const std::string name = "Hero" + std::to_string(hero);
            SaveLoadFixture::Metadata metadata;
            // Widening character by character is enough because the names are plain ASCII, such as
            // "Hero7".
            metadata.heroName = std::u16string(name.begin(), name.end());
            metadata.area = u"Old Mill";
            metadata.secondsPlayed = 3600 + hero;
            metadata.level = hero % 20;
            metadata.moduleNames = u"testmod;";
            // Built once per hero, outside the slot loop, so a hero's 20 saves all carry identical
            // metadata bytes.
            const std::vector<uint8_t> met = SaveLoadFixture::WriteMetadata(metadata);
            for (int slot = 1; slot <= kOrdinarySlots + kAutomaticSlots; ++slot)
            {
                // Slots 1 to 16 become Slot_1 to Slot_16; after them the number starts again, so
                // 17 becomes AutoSave_1 and 20 becomes AutoSave_4.
                const std::string slotFolder = slot <= kOrdinarySlots ? "Slot_" + std::to_string(slot)
                                                                      : "AutoSave_" + std::to_string(slot - kOrdinarySlots);
                SaveLoadFixture::WriteSave(fs::path(folder) / "Characters",
                                           {name, slotFolder, "savegame.das", ++time, {'d', 'a', 's'}, met});
            }
        }
    }
    ~World()
    {
        // The overload taking an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::string folder;
};

World& TheWorld()
{
    // Built on the first call and destroyed at exit, so both benchmarks share one tree, whichever
    // of them runs first.
    static World world;
    return world;
}

void BM_RebuildHeroAndSaveLists(benchmark::State& state)
{
    // Called only for its effect: the files and the PLAYERS category must exist before the proxy
    // builds its lists, and writing 1,000 saves must stay out of the timing.
    TheWorld();
    SaveLoadProxy proxy;
    proxy.SetMode(SaveLoadProxy::LoadScreen);
    for (auto _ : state)
    {
        proxy.RebuildHeroList(false);
        const YDBase::YDDynArray<HeroInfo*>& heroes = proxy.GetHeroList();
        int32_t saves = 0;
        for (int32_t i = 0; i < heroes.Size(); ++i)
        {
            // The hero has to be chosen before the rebuild, since RebuildSaveList takes no
            // argument and works for the current hero.
            proxy.SetCurrentHero(heroes[i]->name.Value(), heroes[i]->heroFolder);
            proxy.RebuildSaveList();
            saves += proxy.GetSaveFileList().Size();
        }
        // Guards against a good time earned by listing too little: 50 heroes and 50 * 20 = 1,000
        // saves must be found in every iteration.
        if (heroes.Size() != kHeroes || saves != kHeroes * (kOrdinarySlots + kAutomaticSlots))
            state.SkipWithError("the lists are not complete");
    }
}
BENCHMARK(BM_RebuildHeroAndSaveLists)->Unit(benchmark::kMillisecond);

std::vector<char> ReadWhole(const fs::path& path)
{
    // Stream buffer iterators copy raw bytes without skipping white space. A file that cannot be
    // opened yields an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same folders listed and the same files read: each hero's slot folders with their saves, the
// newest save's metadata once for the hero list and every metadata file once for the save lists.
void BM_PlainWalk(benchmark::State& state)
{
    const fs::path players = fs::path(TheWorld().folder) / "Characters";
    for (auto _ : state)
    {
        size_t bytes = 0;
        // Pass 0 stands for the hero list and pass 1 for the save lists, so the folders are walked
        // twice, as the two kinds of rebuild list them separately.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const fs::directory_entry& hero : fs::directory_iterator(players))
            {
                fs::path newest;
                fs::file_time_type newestTime{};
                for (const fs::directory_entry& slot : fs::directory_iterator(hero.path() / "Saves"))
                {
                    for (const fs::directory_entry& file : fs::directory_iterator(slot.path()))
                    {
                        // The metadata files lie in the same folders, but the extension of
                        // "savegame.das.met" is ".met", so they are passed over here and reached
                        // only through their save.
                        if (file.path().extension() != ".das")
                            continue;
                        // The suffix is appended to the whole name, not put in place of the
                        // extension: "savegame.das" gives "savegame.das.met".
                        const fs::path met = file.path().string() + ".met";
                        if (pass == 1)
                            bytes += ReadWhole(met).size();
                        else if (file.last_write_time() > newestTime)
                        {
                            newestTime = file.last_write_time();
                            newest = met;
                        }
                    }
                }
                if (pass == 0)
                    bytes += ReadWhole(newest).size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        const auto found = m_times.find("BM_RebuildHeroAndSaveLists");
        const auto base = m_times.find("BM_PlainWalk");
        // Either time can be absent, for instance when a filter on the command line picks one
        // benchmark; then no ratio is printed. With 6 ms against 4 ms the line reads 1.50x.
        if (found != m_times.end() && base != m_times.end())
            std::printf("BM_RebuildHeroAndSaveLists against BM_PlainWalk: %.2fx\n", found->second / base->second);
    }

protected:
    // Times are kept under the bare function name, which is what PrintTable looks up. A later run
    // with the same name replaces the earlier time.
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
