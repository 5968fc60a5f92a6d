// Interior areas of 100, 200 and 800 rooms with three portals a room, a third of them with a door
// and half of those doors shut, each room seeing the rooms up to three portals away, and the party
// in 4 rooms: the area's room visibility pass against one breadth-first walk over the same graph
// per occupied room, which answers reachability for every room at once. The table after the run
// gives the pass against its baseline at each size: the pass should grow as the walk does.

#include "FigureReporter.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/objects/CGameObjectArray.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/PlaceableStateTable.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/world/areas/LayoutFixture.h"
#include "world/areas/CCArea.h"
#include "world/areas/IAreaLayout.h"
#include "world/items/CCPlaceable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Each portal joins two rooms, so three portals a room means a room lists six neighbours on
// average. A size needs at least 7 rooms, since 6 rooms have only 15 distinct pairs for the 18
// portals asked for and the filling loop would never end.
constexpr int32_t PortalsPerRoom = 3;
constexpr int32_t Occupied = 4;

YDBase::YDString RoomBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// Builds a one-row table in memory, row 0 with its flag column set to 1, and decodes it into a
// static object. The object is static because doors are handed its address and outlive the call. A
// table that does not load aborts the run.
PlaceableStateTable& ShutDoors()
{
    static PlaceableStateTable states(u"bench_door_states");
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"Label"), Kind::Int}, {PlaceableStateTable::FlagColumnHash, Kind::Int}};
    table.rows = {{I(0), I(0), I(1)}};
    const std::vector<uint8_t> bytes = Write(table);
    G2DA gda(u"bench_door_states.gda");
    if (!gda.LoadFromBuffer(bytes.data(), bytes.size()))
        std::abort();
    states.Decode(gda);
    return states;
}

struct RoomGraph
{
    // Room id to the rooms up to three portals away, without the room itself.
    std::map<int32_t, std::vector<int32_t>> visible;
    // Room id to its direct neighbours; each portal is listed under both of its rooms.
    std::map<int32_t, std::vector<int32_t>> portals;
    // Portals with a shut door, stored as (smaller id, larger id), so a lookup must order its pair
    // the same way.
    std::set<std::pair<int32_t, int32_t>> shut;
    std::vector<int32_t> occupied;
};

struct RoomRig
{
    RoomGraph graph;
    CCArea* area = nullptr;
};

// Draws the graph, writes it out as layout, room and area files, loads the area from them and then
// registers the doors. The area and the baseline walk thus work on the same rooms, portals and
// shut doors. The caller owns the result.
RoomRig* MakeRoomRig(int32_t rooms)
{
    const int32_t portals = rooms * PortalsPerRoom;
    auto* made = new RoomRig();
    RoomGraph& graph = made->graph;
    // The seed depends only on the size (100 rooms give 100300), so repeated runs of one build
    // measure the same graph. Adding or moving a draw changes everything drawn after it.
    std::mt19937 random(static_cast<uint32_t>(rooms * 1000 + portals));
    std::uniform_int_distribution<int32_t> room(1, rooms);
    // A chain keeps every room connected; the rest of the portals join random pairs.
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (int32_t id = 1; id < rooms; ++id)
        pairs.insert({id, id + 1});
    // The set drops duplicates, so the loop counts distinct portals. With 100 rooms the chain
    // gives 99 and this adds 201 to reach 300.
    while (static_cast<int32_t>(pairs.size()) < portals)
    {
        const int32_t a = room(random);
        const int32_t b = room(random);
        if (a != b)
            pairs.insert({std::min(a, b), std::max(a, b)});
    }
    for (const auto& [a, b] : pairs)
    {
        graph.portals[a].push_back(b);
        graph.portals[b].push_back(a);
    }
    // Each room sees its neighbours up to three portals away.
    for (int32_t id = 1; id <= rooms; ++id)
    {
        // The room starts as seen so that a walk back to it does not queue it again. On a bare
        // chain, room 1 finds 2, then 3, then 4, and stops before 5.
        std::set<int32_t> seen = {id};
        std::vector<int32_t> frontier = {id};
        for (int depth = 0; depth < 3; ++depth)
        {
            std::vector<int32_t> next;
            for (const int32_t r : frontier)
                for (const int32_t n : graph.portals[r])
                    if (seen.insert(n).second)
                        next.push_back(n);
            frontier = next;
        }
        seen.erase(id);
        graph.visible[id].assign(seen.begin(), seen.end());
    }
    // Rooms are drawn independently, so one may appear twice; both sides receive the same list,
    // repeats included.
    for (int i = 0; i < Occupied; ++i)
        graph.occupied.push_back(room(random));

    std::string folder = (std::filesystem::temp_directory_path() / "qmbenchroomsXXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    // All sizes share one resource manager, so the prefix keeps their file names apart, as in
    // r100_broom7 and r200_broom7.
    const std::string prefix = "r" + std::to_string(rooms) + "_";
    LayoutTest::GffNode layout;
    std::vector<LayoutTest::GffNode> rows;
    for (int32_t id = 1; id <= rooms; ++id)
    {
        const std::string name = prefix + "broom" + std::to_string(id);
        LayoutTest::GffNode row;
        row.Add(3031, id).Add(3033, std::u16string(name.begin(), name.end()))
            .Add(3140, Math::Vector3f(0, 0, 0)).Add(3141, Math::Vector3f(1, 1, 1));
        rows.push_back(row);
        LayoutTest::GffNode description;
        description.Add(3047, graph.visible[id]).Add(3099, graph.portals[id]);
        std::ofstream(folder + "/" + name + ".rml", std::ios::binary) << LayoutTest::GffBytes(description);
    }
    layout.Add(3122, uint8_t(0)).Add(3016, rows);
    std::ofstream(folder + "/" + prefix + "benchrooms.arl", std::ios::binary) << LayoutTest::GffBytes(layout);
    Gff32Test::Builder file;
    file.String(0, "Layout", prefix + "benchrooms");
    const std::vector<uint8_t> are = file.Write("ARE ");
    std::ofstream(folder + "/" + prefix + "benchhouse.are", std::ios::binary) << std::string(are.begin(), are.end());

    // The static initializer runs this setup once per process, before the first source is added,
    // however many sizes are built.
    static const bool services = [] {
        YDBase::CoreServices::Create();
        CGameObjectArray::Create();
        YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
        YDResMan::SetSynchronousRequestCheck([] { return true; });
        return true;
    }();
    (void)services;
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    const std::string category = "BENCHROOMS" + std::to_string(rooms);
    YDBase::GetPathCategories()->Add(RoomBenchWide(category), RoomBenchWide(folder + "/"));
    manager.AddSource(RoomBenchWide(category + ":"), YDResMan::SourceKindFolder, 1);
    const std::string areaName = prefix + "benchhouse";
    made->area = new CCArea(std::u16string(areaName.begin(), areaName.end()).c_str(), InvalidObjectId);
    // The room count is checked too, so that an area that loaded with rooms missing cannot be
    // timed against the full graph.
    if (!made->area->Load() || made->area->GetLayout()->GetRoomCount() != rooms)
        std::abort();
    std::bernoulli_distribution withDoor(1.0 / 3.0);
    std::bernoulli_distribution isShut(0.5);
    for (const auto& [a, b] : pairs)
    {
        if (!withDoor(random))
            continue;
        // Only a shut door gets the state table and an entry in the shut set; the walk passes
        // through the others. With 800 rooms, about 800 of the 2400 portals have a door and about
        // 400 are shut.
        auto* door = new CCPlaceable(InvalidObjectId);
        if (isShut(random))
        {
            door->SetStateTable(&ShutDoors());
            graph.shut.insert({a, b});
        }
        made->area->RegisterPortalPlaceable(door->GetId(), a, b);
    }
    // The files must stay until the area has loaded from them.
    std::filesystem::remove_all(folder);
    return made;
}

// One rig per size, made on first use and kept for the run.
RoomRig& GetRoomRig(int32_t rooms)
{
    static std::map<int32_t, RoomRig*> rigs;
    RoomRig*& rig = rigs[rooms];
    if (!rig)
    {
        rig = MakeRoomRig(rooms);
        // The teardown captures the size and looks the rig up again in the static map. Clearing
        // the pointer lets a later call build a new rig instead of returning a deleted one.
        BenchSupport::RunTeardowns().push_back([rooms] {
            delete rigs[rooms];
            rigs[rooms] = nullptr;
        });
    }
    return *rig;
}

void BM_RoomVisibilityPass(benchmark::State& state)
{
    RoomRig& rig = GetRoomRig(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        rig.area->UpdateRoomVisibility(rig.graph.occupied);
        // Makes the compiler treat the pass's writes to memory as observed, so they cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoomVisibilityPass)->Arg(100)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_BreadthFirstWalks(benchmark::State& state)
{
    const int32_t rooms = static_cast<int32_t>(state.range(0));
    RoomRig& rig = GetRoomRig(rooms);
    const RoomGraph& graph = rig.graph;
    // Room ids start at 1, so the extra slot lets an id index directly.
    std::vector<uint8_t> reached(static_cast<size_t>(rooms) + 1);
    std::deque<int32_t> queue;
    for (auto _ : state)
    {
        for (const int32_t start : graph.occupied)
        {
            // Each occupied room gets its own answer, so the marks of the previous walk must go.
            std::fill(reached.begin(), reached.end(), 0);
            reached[static_cast<size_t>(start)] = 1;
            queue.assign(1, start);
            while (!queue.empty())
            {
                const int32_t r = queue.front();
                queue.pop_front();
                // The chain gives every room at least one portal, so at() finds an entry for each
                // id.
                for (const int32_t n : graph.portals.at(r))
                {
                    // A step from room 7 to room 3 looks up {3, 7}, the order in which shut
                    // portals are stored. Testing the mark first saves the set lookup for rooms
                    // already reached.
                    if (reached[static_cast<size_t>(n)] || graph.shut.count({std::min(r, n), std::max(r, n)}))
                        continue;
                    // Marking on queueing, not on removal, puts each room in the queue at most
                    // once.
                    reached[static_cast<size_t>(n)] = 1;
                    queue.push_back(n);
                }
            }
            benchmark::DoNotOptimize(reached.data());
        }
    }
}
BENCHMARK(BM_BreadthFirstWalks)->Arg(100)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // The names must match the registered ones, including the suffix that Arg adds, so a new size
    // needs an Arg on both benchmarks and a pair here.
    BenchSupport::PairReporter reporter({{"BM_RoomVisibilityPass/100", "BM_BreadthFirstWalks/100"},
                                         {"BM_RoomVisibilityPass/200", "BM_BreadthFirstWalks/200"},
                                         {"BM_RoomVisibilityPass/800", "BM_BreadthFirstWalks/800"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
