// Room visibility of an interior area: on random room graphs with doors on their portals, some
// blocking, the rooms the area shows from the occupied rooms are those a breadth-first walk finds
// under the same rules; rooms seen before stay half shown.

#include "base/objects/CGameObjectArray.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/PlaceableStateTable.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "world/areas/CCArea.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/items/CCPlaceable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace CCAreaRoomsTestLocal
{
using namespace GdaTest;
using LayoutTest::GffNode;

// State 0 blocks the view, state 1 does not.
PlaceableStateTable& DoorStates()
{
    // Doors are handed this table's address, so it is static and outlives them. Each call decodes
    // the same rows into it again.
    static PlaceableStateTable states(u"room_door_states");
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"Label"), Kind::Int}, {PlaceableStateTable::FlagColumnHash, Kind::Int}};
    // The cells are id, label and flag. A door given this table and left alone blocks, so it
    // starts in state 0; changing it to state 1 opens the view.
    table.rows = {{I(0), I(0), I(1)}, {I(1), I(0), I(0)}};
    const std::vector<uint8_t> bytes = Write(table);
    G2DA gda(u"room_door_states.gda");
    EXPECT_TRUE(gda.LoadFromBuffer(bytes.data(), bytes.size()));
    states.Decode(gda);
    return states;
}

// A room graph drawn or written by hand, from which both the area's files and the expected answer
// are made. Rooms are named by id throughout, not by their number k.
struct Graph
{
    int32_t rooms = 0;
    // Room k (1..rooms) has the id k * idStep.
    int32_t idStep = 1;
    // With a step of 100003, room 3 has the id 300009.
    int32_t Id(int32_t k) const { return k * idStep; }
    // Sight goes one way: room 1 may list room 2 without being listed by it.
    std::map<int32_t, std::vector<int32_t>> visible;
    std::map<int32_t, std::vector<int32_t>> portals;
    // Per unordered pair, whether each of its doors blocks.
    std::map<std::pair<int32_t, int32_t>, std::vector<bool>> doors;
};

// Ids one step apart or far apart (a layout's ids need not lie close together); some lists also
// name a room the layout does not have.
Graph RandomGraph(std::mt19937& random, int32_t idStep = 1)
{
    Graph graph;
    graph.idStep = idStep;
    graph.rooms = std::uniform_int_distribution<int32_t>(4, 14)(random);
    std::bernoulli_distribution dangling(0.1);
    // Five past the last room, so it matches no real id: with 14 rooms and a step of 1 it is 19.
    const int32_t missing = graph.Id(graph.rooms + 5);
    std::bernoulli_distribution seen(0.45);
    std::bernoulli_distribution linked(0.3);
    std::uniform_int_distribution<int32_t> doorCount(0, 2);
    std::bernoulli_distribution blocks(0.5);
    for (int32_t a = 1; a <= graph.rooms; ++a)
    {
        for (int32_t b = 1; b <= graph.rooms; ++b)
        {
            if (a != b && seen(random))
                graph.visible[graph.Id(a)].push_back(graph.Id(b));
        }
        if (dangling(random))
            graph.visible[graph.Id(a)].push_back(missing);
        if (dangling(random))
            graph.portals[graph.Id(a)].push_back(missing);
    }
    for (int32_t a = 1; a <= graph.rooms; ++a)
    {
        // Starting at a + 1 draws each pair once and puts the smaller id first in the key, the
        // order in which Open looks it up. The portal itself is entered on both sides.
        for (int32_t b = a + 1; b <= graph.rooms; ++b)
        {
            if (!linked(random))
                continue;
            graph.portals[graph.Id(a)].push_back(graph.Id(b));
            graph.portals[graph.Id(b)].push_back(graph.Id(a));
            // The count is drawn once, from 0 to 2. With 0 the pair gets a portal but no entry in
            // the door map, which Open reads as open.
            for (int32_t d = doorCount(random); d > 0; --d)
                graph.doors[{graph.Id(a), graph.Id(b)}].push_back(blocks(random));
        }
    }
    return graph;
}

bool Has(const std::vector<int32_t>& list, int32_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// One door that does not block is enough: {true, false} is open, {true, true} is shut, and a pair
// with no entry is open.
bool Open(const Graph& graph, int32_t a, int32_t b)
{
    const auto found = graph.doors.find({std::min(a, b), std::max(a, b)});
    if (found == graph.doors.end())
        return true;
    return std::find(found->second.begin(), found->second.end(), false) != found->second.end() ||
           found->second.empty();
}

// The rooms shown from the occupied ones: a room's own, those it sees without portals of their
// own, and those it sees that a breadth-first walk reaches through open portals, walking only
// rooms the occupied room sees.
std::set<int32_t> ShownByWalk(const Graph& graph, const std::vector<int32_t>& occupied)
{
    std::set<int32_t> shown;
    for (const int32_t start : occupied)
    {
        // An occupied room is shown even if it sees nothing and has no portals.
        shown.insert(start);
        const auto seenFrom = graph.visible.find(start);
        const std::vector<int32_t> none;
        // Both branches name a vector that outlives the reference, so no list is copied.
        const std::vector<int32_t>& seesList = seenFrom == graph.visible.end() ? none : seenFrom->second;
        auto sees = [&](int32_t id) { return id == start || Has(seesList, id); };
        // Each target gets a walk of its own, which is slow but keeps the rule plain enough to
        // check the area against.
        for (const int32_t target : seesList)
        {
            const auto targetPortals = graph.portals.find(target);
            // The id of a room the layout lacks also ends up here, since it has no portals, and is
            // put in the result. Callers must therefore look up real rooms only.
            if (targetPortals == graph.portals.end() || targetPortals->second.empty())
            {
                shown.insert(target);
                continue;
            }
            std::set<int32_t> reached = {start};
            std::deque<int32_t> queue = {start};
            bool found = false;
            while (!queue.empty() && !found)
            {
                const int32_t room = queue.front();
                queue.pop_front();
                const auto next = graph.portals.find(room);
                if (next == graph.portals.end())
                    continue;
                for (const int32_t n : next->second)
                {
                    // A room already reached is not entered again, so the walk ends on graphs with
                    // loops.
                    if (reached.count(n) || !Open(graph, room, n))
                        continue;
                    if (n == target)
                    {
                        found = true;
                        break;
                    }
                    reached.insert(n);
                    // A room the start does not see is marked as reached but not walked through.
                    // If 1 sees 3 but not 2 and the only way is 1-2-3, then 3 is not shown.
                    if (sees(n))
                        queue.push_back(n);
                }
            }
            if (found)
                shown.insert(target);
        }
    }
    return shown;
}

// Builds an area from a graph and owns the doors by raw pointer. The doors are deleted before the
// area and the object array go, both here and when the next graph is built.
class AreaRooms : public ::testing::Test
{
protected:
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override
    {
        for (CCPlaceable* door : doors)
            delete door;
        area.reset();
        CGameObjectArray::Destroy();
    }

    void Build(const Graph& graph)
    {
        for (CCPlaceable* door : doors)
            delete door;
        // The deleted pointers are dropped, or the next Build or TearDown would delete them a
        // second time.
        doors.clear();
        area.reset();
        GffNode layout;
        std::vector<GffNode> rows;
        for (int32_t k = 1; k <= graph.rooms; ++k)
        {
            const int32_t id = graph.Id(k);
            // Room 1 is "roomb" and room 14, the most a graph has, is "roomo", so the names stay
            // plain letters. Later graphs write over the same files.
            const std::u16string name = u"room" + std::u16string(1, char16_t(u'a' + k));
            GffNode row;
            row.Add(3031, id).Add(3033, name).Add(3140, Math::Vector3f(0, 0, 0)).Add(3141, Math::Vector3f(1, 1, 1));
            rows.push_back(row);
            GffNode room;
            const auto visible = graph.visible.find(id);
            const auto portals = graph.portals.find(id);
            // Field 3047 lists the rooms seen and 3099 the rooms behind portals. A room without
            // either gets an empty list, not a missing field.
            room.Add(3047, visible == graph.visible.end() ? std::vector<int32_t>{} : visible->second);
            room.Add(3099, portals == graph.portals.end() ? std::vector<int32_t>{} : portals->second);
            std::string file(name.begin(), name.end());
            folder.Add(file + ".rml", LayoutTest::GffBytes(room));
        }
        layout.Add(3122, uint8_t(0)).Add(3016, rows);
        folder.Add("rooms.arl", LayoutTest::GffBytes(layout));
        Gff32Test::Builder file;
        file.String(0, "Layout", "rooms");
        const std::vector<uint8_t> bytes = file.Write("ARE ");
        folder.Add("house.are", std::string(bytes.begin(), bytes.end()));
        area = std::make_unique<CCArea>(u"house", InvalidObjectId);
        // A failed ASSERT leaves only this function, which is why callers check HasFatalFailure
        // before using the area.
        ASSERT_TRUE(area->Load());
        ASSERT_EQ(area->GetLayout()->GetRoomCount(), graph.rooms);
        for (const auto& [pair, blocking] : graph.doors)
        {
            for (const bool blocks : blocking)
            {
                auto* door = new CCPlaceable(InvalidObjectId);
                // A door that should not block gets no state table at all, so the area must take a
                // door without one as open.
                if (blocks)
                    door->SetStateTable(&DoorStates());
                doors.push_back(door);
                // The map's key has the smaller id first and the door is registered larger first,
                // as with the 2, 1 of the hand-made case.
                area->RegisterPortalPlaceable(door->GetId(), pair.second, pair.first);
            }
        }
    }

    // Gives 1 for a room shown now, 2 for one shown earlier and 0 for one not shown yet; -1 stands
    // for a room not found, so the test reports a mismatch instead of reading through null.
    int32_t FadeOf(int32_t id) const
    {
        const IRoomLayout* room = area->GetLayout()->FindRoomById(id);
        EXPECT_NE(room, nullptr) << "room " << id;
        return room ? room->GetFadeClass() : -1;
    }

    QmTest::ScriptFolder folder;
    std::unique_ptr<CCArea> area;
    std::vector<CCPlaceable*> doors;
};

TEST_F(AreaRooms, ShownRoomsAgreeWithABreadthFirstWalkOnRandomGraphs)
{
    // A fixed seed repeats the same graphs on each run with one standard library; the
    // distributions may draw differently under another.
    std::mt19937 random(72);
    for (int round = 0; round < 80; ++round)
    {
        // Odd rounds spread the ids far apart, up to 1400042 for 14 rooms, so code that takes an
        // id for a small index fails there.
        const Graph graph = RandomGraph(random, round % 2 == 0 ? 1 : 100003);
        Build(graph);
        ASSERT_FALSE(HasFatalFailure());
        // Rooms are drawn independently, so the occupied list can name one room twice.
        auto someRoom = [&] { return graph.Id(std::uniform_int_distribution<int32_t>(1, graph.rooms)(random)); };
        std::vector<int32_t> occupied;
        for (int32_t n = std::uniform_int_distribution<int32_t>(1, 3)(random); n > 0; --n)
            occupied.push_back(someRoom());
        const std::set<int32_t> first = ShownByWalk(graph, occupied);
        // The pair question answers as the pass does, one search per pair (for rooms that exist).
        IRoomLayout* from = area->GetLayout()->FindRoomById(occupied[0]);
        // A room that sees nothing has no entry in the map, and at() would throw for it, so an
        // empty list takes its place.
        for (const int32_t id : graph.visible.count(occupied[0]) ? graph.visible.at(occupied[0]) : std::vector<int32_t>{})
        {
            // The walk counts a missing room as shown, so those ids are left out of the
            // comparison.
            if (!area->GetLayout()->FindRoomById(id))
                continue;
            // The pair question starts from one room, so the walk is run from that room alone and
            // not from the whole occupied list.
            EXPECT_EQ(area->IsRoomVisibleFrom(from, id), ShownByWalk(graph, {occupied[0]}).count(id) != 0)
                << "round " << round << " from " << occupied[0] << " to " << id;
        }
        area->UpdateRoomVisibility(occupied);
        EXPECT_FALSE(area->AreRoomsDirty());
        // This is the first pass on a newly built area, so no room can be half shown yet.
        for (int32_t k = 1; k <= graph.rooms; ++k)
            EXPECT_EQ(FadeOf(graph.Id(k)), first.count(graph.Id(k)) ? 1 : 0) << "round " << round << " room " << k;

        // The party moves on: what was shown before stays half shown.
        const std::vector<int32_t> later = {someRoom()};
        const std::set<int32_t> second = ShownByWalk(graph, later);
        area->UpdateRoomVisibility(later);
        for (int32_t k = 1; k <= graph.rooms; ++k)
        {
            const int32_t id = graph.Id(k);
            // Being shown now wins over having been shown: a room in both sets is 1, one in the
            // first alone is 2, one in neither is 0.
            EXPECT_EQ(FadeOf(id), second.count(id) ? 1 : first.count(id) ? 2 : 0) << "round " << round << " room " << k;
        }
    }
}

TEST_F(AreaRooms, APortalWithoutDoorsIsOpenAndOneWhoseEveryDoorBlocksIsShut)
{
    // 1 sees 2 and 3; 2 and 3 have portals; 1-2 has no door, 1-3 one blocking door.
    Graph graph;
    graph.rooms = 3;
    graph.visible = {{1, {2, 3}}};
    graph.portals = {{1, {2, 3}}, {2, {1}}, {3, {1}}};
    // The key is {1, 3}, smaller id first; {3, 1} would not be found by Open.
    graph.doors = {{{1, 3}, {true}}};
    Build(graph);
    ASSERT_FALSE(HasFatalFailure());
    area->UpdateRoomVisibility({1});
    EXPECT_EQ(FadeOf(2), 1);
    // Room 3 is 0 and not 2, because no earlier pass has shown it.
    EXPECT_EQ(FadeOf(3), 0);
    // The door opens: the rooms must be worked out again, and the room shows.
    doors[0]->ChangeState(1, true);
    // The test reports the change itself after switching the door, then checks that the area knows
    // its rooms are out of date.
    area->MarkRoomLinksChanged();
    EXPECT_TRUE(area->AreRoomsDirty());
    area->UpdateRoomVisibility({1});
    EXPECT_EQ(FadeOf(3), 1);
    // A door registered after a pass stands in the portal for the next one: 2 is only seen before.
    doors.push_back(new CCPlaceable(InvalidObjectId));
    // Pushed into the fixture's list, the door is deleted with the others. Its table puts it in
    // the blocking state from the start.
    doors.back()->SetStateTable(&DoorStates());
    area->RegisterPortalPlaceable(doors.back()->GetId(), 2, 1);
    // Nothing is marked as changed here, so registering the door must be enough for this pass to
    // see it.
    area->UpdateRoomVisibility({1});
    EXPECT_EQ(FadeOf(2), 2);
    // Room 3 still shows, as its own door was opened above and the new door stands between 1 and
    // 2.
    EXPECT_EQ(FadeOf(3), 1);
}
}
