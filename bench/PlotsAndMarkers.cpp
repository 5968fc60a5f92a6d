// The plot manager's flag reads over 2,000 plot files, by GUID and by plot name (both hash tables),
// each beside a std::unordered_map lookup of the same strings; and the journal's two marker
// rebuilds with 200 destination tags of 5 objects each (and 1,000 quest givers) beside one pass
// doing only the lookups the rebuilds make. Both sides of each pair run in the same program so
// that the ratios printed at the end hold on a busy machine.
#include "base/objects/CGameObjectArray.h"
#include "story/journal/Journal.h"
#include "story/plot/PlotManager.h"
#include "tools/fixtures/PlotFileWriter.h"
#include "world/objects/CCObject.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Times plot flag reads and journal marker rebuilds, each against the bare lookups behind it. One
// shared set of plots holds the manager and, under the same index, the strings and maps of the
// plain lookups, so both sides walk the same shuffled order. A second shared set builds a journal
// on top of that plot manager, with stub environments that answer from small tables or do nothing.
// Both sets are built on first use, outside the timed loops, and are kept until the program ends.
constexpr uint32_t PlotCount = 2000;
constexpr uint32_t TagCount = 200;
constexpr uint32_t ObjectsPerTag = 5;

YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

// Stands in for the game around the plot manager: no journal, no tutorials, and scripts and table
// reads that succeed at once. What is timed is then the manager's own work.
struct QuietPlots final : PlotManager::Environment
{
    Journal* GetJournal() override { return nullptr; }
    bool RunPlotScript(const PlotManager::ScriptCall&) override { return true; }
    bool ShowTutorials() override { return false; }
    void AddTutorial(const YDBase::YDString&, int32_t) override {}
    void AddQuestUberAlert(const YDBase::YDString&, const YDBase::YDString&, int32_t) override {}
    void SetQuestAlert(const YDBase::YDString&, const YDBase::YDString&, bool, bool) override {}
    bool GetTableInt(int32_t, int32_t, uint32_t, int32_t& out) override
    {
        out = 0;
        return true;
    }
    bool IsCodexException(const YDBase::YDString&, int32_t) override { return false; }
};

// Entry i of guids, names, guidTexts and nameTexts, and the value i in both maps, all mean the
// same plot. The order list holds these indices shuffled.
struct Plots
{
    // Declared before the manager, which is given its address on construction.
    QuietPlots world;
    PlotManager manager{&world};
    std::vector<YDBase::YDString> guids, names;
    std::vector<std::u16string> guidTexts, nameTexts;
    std::unordered_map<std::u16string, uint32_t> byGuid;
    std::unordered_map<std::u16string, uint32_t> byName;
    std::vector<uint32_t> order;

    Plots()
    {
        // A fixed seed gives the same plot names in every run.
        std::mt19937 random(4242);
        for (uint32_t i = 0; i < PlotCount; ++i)
        {
            Fixtures::PlotEntry plot;
            // The area number repeats across plots, so the index at the end is what keeps names
            // unique: plots 7 and 8 may share an area but end in _7 and _8.
            plot.name = "plt_area" + std::to_string(random() % 60) + "_quest_" + std::to_string(i);
            // Both numbers keep their width over all 2,000 plots (100000 to 101999 and 900000000
            // to 900013993), so the GUIDs are equally long, share a long prefix and differ only in
            // some digits.
            plot.guid = "7F3A" + std::to_string(100000 + i) + "-C0DE-4E11-9A77-" + std::to_string(900000000 + i * 7);
            plot.type = 1;
            plot.title = "Quest " + std::to_string(i);
            plot.words[0] = i;
            // Indices 0 to 7, which include the flag 3 that the timed reads ask for.
            for (int32_t f = 0; f < 8; ++f)
            {
                Fixtures::PlotFlagEntry flag;
                flag.index = f;
                flag.name = "FLAG_" + std::to_string(f);
                plot.flags.push_back(flag);
            }
            manager.AddPlotFile(Wide(plot.name + ".plo"), Fixtures::WritePlotFile({plot}));
            guids.push_back(Wide(plot.guid));
            names.push_back(Wide(plot.name));
            // Widens char by char, which is correct because these texts are plain ASCII.
            guidTexts.emplace_back(plot.guid.begin(), plot.guid.end());
            nameTexts.emplace_back(plot.name.begin(), plot.name.end());
            byGuid.emplace(guidTexts.back(), i);
            byName.emplace(nameTexts.back(), i);
            order.push_back(i);
        }
        // Shuffled so that the reads do not follow the order in which the plots were added. Both
        // sides of a pair use this one order.
        std::shuffle(order.begin(), order.end(), random);
    }
};

Plots& AllPlots()
{
    // Never deleted, so the markers can keep a pointer to its manager and nothing is torn down at
    // exit.
    static Plots* plots = new Plots();
    return *plots;
}

// Reads one flag of every plot in shuffled order, each named through `names`.
void ReadFlags(benchmark::State& state, const std::vector<YDBase::YDString> Plots::*names)
{
    Plots& plots = AllPlots();
    uint32_t next = 0;
    for (auto _ : state)
    {
        // The member pointer selects GUIDs or names; GetPlotFlag takes either through the same
        // parameter.
        benchmark::DoNotOptimize(plots.manager.GetPlotFlag((plots.*names)[plots.order[next]], 3, false, InvalidObjectId));
        // Wraps from 1999 to 0 with a comparison, which spares the timed loop a division. The
        // baseline steps in the same way, so this cost is equal on both sides.
        next = next + 1 == PlotCount ? 0 : next + 1;
    }
}

void BM_GetPlotFlagByGuid(benchmark::State& state)
{
    ReadFlags(state, &Plots::guids);
}
BENCHMARK(BM_GetPlotFlagByGuid);

// Looks every plot up in shuffled order in a std::unordered_map keyed by `texts`.
void LookUpPlain(benchmark::State& state, const std::unordered_map<std::u16string, uint32_t> Plots::*map,
                 const std::vector<std::u16string> Plots::*texts)
{
    Plots& plots = AllPlots();
    uint32_t next = 0;
    for (auto _ : state)
    {
        // The result of find is dereferenced unchecked: each text was put into its map by the
        // constructor, so the lookup cannot miss.
        benchmark::DoNotOptimize((plots.*map).find((plots.*texts)[plots.order[next]])->second);
        next = next + 1 == PlotCount ? 0 : next + 1;
    }
}

void BM_UnorderedMapLookup(benchmark::State& state)
{
    LookUpPlain(state, &Plots::byGuid, &Plots::guidTexts);
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_GetPlotFlagByName(benchmark::State& state)
{
    ReadFlags(state, &Plots::names);
}
BENCHMARK(BM_GetPlotFlagByName);

void BM_UnorderedMapLookupByName(benchmark::State& state)
{
    LookUpPlain(state, &Plots::byName, &Plots::nameTexts);
}
BENCHMARK(BM_UnorderedMapLookupByName);

// --- markers ---

struct Marker final : CCObject
{
    Marker() : CCObject(GameObjectType::Waypoint, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    void SetPlotDestination(bool value) override { SetPlotDestinationFlag(value); }
};

// Answers the journal from two containers: objects by id, and ids by tag. The Markers constructor
// must fill these and set plots and player.
struct MarkerWorld final : Journal::Environment
{
    PlotManager* plots = nullptr;
    CCObject* player = nullptr;
    std::unordered_map<ObjectId, CCObject*> objects;
    std::map<YDBase::YDString, std::vector<ObjectId>> tags;

    bool IsPlotAssistOn() override { return true; }
    CCObject* GetPlayerObject() override { return player; }
    CCObject* FindPlacedObject(ObjectId id) override
    {
        const auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    // The index n counts from zero, and InvalidObjectId marks the end of a tag's list or an
    // unknown tag. With five objects, n = 0 to 4 give ids and n = 5 ends the walk.
    ObjectId GetObjectByTag(const YDBase::YDString& tag, int32_t n) override
    {
        const auto found = tags.find(tag);
        if (found == tags.end() || n >= static_cast<int32_t>(found->second.size()))
            return InvalidObjectId;
        return found->second[static_cast<size_t>(n)];
    }
    PlotManager* GetPlotManager() override { return plots; }
    void PostQuestCompleted(const YDBase::YDString&) override {}
};

// Holds 1,001 objects: the player, and 200 tags with 5 markers each. The 1,000 markers serve both
// as destinations, through their tags, and as quest givers.
struct Markers
{
    MarkerWorld world;
    std::unique_ptr<Journal> journal;
    std::vector<std::unique_ptr<Marker>> objects;
    std::vector<YDBase::YDString> tagNames;

    Markers()
    {
        // Comes before the first Marker is built, since the ids the markers get serve as keys
        // below.
        CGameObjectArray::Create();
        Plots& plots = AllPlots();
        world.plots = &plots.manager;
        journal = std::make_unique<Journal>(&world);
        // The player is owned here but not entered in world.objects, so FindPlacedObject returns
        // null for its id.
        objects.push_back(std::make_unique<Marker>());
        world.player = objects.back().get();
        for (uint32_t t = 0; t < TagCount; ++t)
        {
            const YDBase::YDString tag = Wide("dest_tag_" + std::to_string(t));
            tagNames.push_back(tag);
            for (uint32_t k = 0; k < ObjectsPerTag; ++k)
            {
                objects.push_back(std::make_unique<Marker>());
                Marker& m = *objects.back();
                // The baselines count only active objects, so without this their totals would stay
                // at zero.
                m.SetActive(true);
                world.objects[m.GetId()] = &m;
                world.tags[tag].push_back(m.GetId());
                journal->AddPlotGiver(m.GetId());
            }
            // Tag t is tied to plot t, so the destinations use the first 200 plots. The giver
            // benchmark runs on this same journal.
            journal->AddPlotDestination(tag, plots.guids[t], false);
        }
    }
};

Markers& AllMarkers()
{
    static Markers* markers = new Markers();
    return *markers;
}

void BM_UpdatePlotDestinations(benchmark::State& state)
{
    Journal& journal = *AllMarkers().journal;
    for (auto _ : state)
    {
        journal.UpdatePlotDestinations();
        // Reading the count gives the rebuild a result that the compiler must keep.
        benchmark::DoNotOptimize(journal.GetPlotDestinationCount());
    }
}
BENCHMARK(BM_UpdatePlotDestinations);

void BM_UpdatePlotGivers(benchmark::State& state)
{
    Journal& journal = *AllMarkers().journal;
    for (auto _ : state)
    {
        journal.UpdatePlotGivers();
        benchmark::DoNotOptimize(journal.GetPlotGiverCount());
    }
}
BENCHMARK(BM_UpdatePlotGivers);

// The lookups of the destination rebuild and nothing else: each tag's root plot and objects.
void BM_DestinationLookupsOnly(benchmark::State& state)
{
    Markers& markers = AllMarkers();
    Plots& plots = AllPlots();
    for (auto _ : state)
    {
        int32_t found = 0;
        for (uint32_t t = 0; t < TagCount; ++t)
        {
            benchmark::DoNotOptimize(plots.manager.GetRootPlotResRef(plots.guids[t]));
            benchmark::DoNotOptimize(plots.manager.GetRootPlotName(plots.guids[t]));
            // Has no bound of its own: it stops at the first InvalidObjectId, so each tag costs
            // six tag lookups for its five objects, or 1,200 in a pass.
            for (int32_t n = 0;; ++n)
            {
                const ObjectId id = markers.world.GetObjectByTag(markers.tagNames[t], n);
                if (id == InvalidObjectId)
                    break;
                const CCObject* object = markers.world.FindPlacedObject(id);
                // Adds 0 or 1: the whole condition is evaluated before the addition.
                found += object && object->IsActive();
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DestinationLookupsOnly);

// The lookups of the giver rebuild: each giver's object and its test.
void BM_GiverLookupsOnly(benchmark::State& state)
{
    Markers& markers = AllMarkers();
    for (auto _ : state)
    {
        int32_t found = 0;
        // Walks the player too, which makes 1,001 lookups. The player's finds nothing and adds 0.
        for (const auto& owned : markers.objects)
        {
            const CCObject* object = markers.world.FindPlacedObject(owned->GetId());
            // No object here is placed in an area, so the comparison runs on the area ids the
            // objects were constructed with.
            found += object && object->IsActive() && object->GetAreaId() == markers.world.player->GetAreaId();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GiverLookupsOnly);
}

int main(int argc, char** argv)
{
    // The strings must match the names of the registered functions, so renaming a benchmark means
    // changing its entry here as well.
    BenchSupport::PairReporter reporter({
        {"BM_GetPlotFlagByGuid", "BM_UnorderedMapLookup"},
        {"BM_GetPlotFlagByName", "BM_UnorderedMapLookupByName"},
        {"BM_UpdatePlotDestinations", "BM_DestinationLookupsOnly"},
        {"BM_UpdatePlotGivers", "BM_GiverLookupsOnly"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
