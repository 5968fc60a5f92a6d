// The world map's map objects: the ".map" file, the "MAPO"/"MAPL" structs and what a load keeps
// of them, the travel graph that the trails make, the routes over it and the travel paths with
// their random-encounter split.
#include "base/math/CrtRandom.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/story/worldmap/WorldMapTestWorld.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

namespace MapObjectTestLocal
{
using namespace WorldMapTest;

// Field label of the map struct inside the test document's root. The tests that walk a reloaded
// document by hand use it too, so the declaration and those lookups have to agree.
constexpr uint32_t MapLabel = 1;

// A map of locations tagged as given, each told apart by its state.
std::unique_ptr<MapObject> MakeMap(std::initializer_list<const char16_t*> tags)
{
    auto map = std::make_unique<MapObject>(InvalidObjectId);
    // States count up from 3 in list order. For the tags keep, ford, camp the states are 3, 4 and
    // 5, and the save test below depends on these numbers.
    int32_t state = 3;
    for (const char16_t* tag : tags)
    {
        // The map takes ownership of the new location, and the returned reference is used to
        // finish setting it up.
        MapLocation& location = map->AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
        location.SetTag(YDBase::YDString(tag));
        location.SetStateFromScript(state++, true);
    }
    return map;
}

// A document whose root holds the map's "MAPO" in field 1.
struct MapDocument
{
    // The map's struct has to be declared first, because the root's field type is the struct flag
    // combined with the index that the declaration returns. The schema is applied last, once the
    // root definition is set, and after that the accessors below can reach the root struct.
    MapDocument()
    {
        GFF4StructDefinition root;
        root.AddField(MapLabel, GFF4::StructFlag | static_cast<uint32_t>(MapObject::DeclareSaveStruct(doc)));
        // Google Test's ASSERT macros cannot be used in a constructor, so a schema that fails is
        // reported here and the test still runs on.
        EXPECT_GE(doc.SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc.ApplySchema());
    }
    GFF4Struct Map() { return doc.GetRootStruct().GetStruct(MapLabel); }
    // Needs a map already saved into the document, since the list elements come from that save. A
    // field set on the returned struct changes the document itself, which the load test uses to
    // plant unusual bytes.
    GFF4Struct Location(uint32_t i) { return Map().GetList(MapObject::LocationsField).GetStructElement(i); }
    // The document written and read back.
    std::unique_ptr<GFF4Document> Reloaded()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(doc.Serialize(bytes));
        auto reloaded = std::make_unique<GFF4Document>();
        EXPECT_TRUE(reloaded->Load(bytes.data(), bytes.size()));
        return reloaded;
    }
    GFF4Document doc;
};

TEST(MapObject, LocationStructHoldsSevenFieldsInOrder)
{
    // Pairs of field label and type value, in declaration order. Both are part of the save layout,
    // so a changed number or a swapped pair fails here.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{23, 5},    {16798, 17}, {16787, 14}, {16788, 1},
                                                                 {16793, 1}, {16789, 1},  {16792, 1}};
    const GFF4StructDefinition built = MapLocation::BuildSaveStruct();
    EXPECT_EQ(built.GetStructType(), MapLocation::StructType);
    std::vector<std::pair<uint32_t, uint32_t>> declared;
    for (const GFF4FieldEntry& field : built.GetFields())
        declared.emplace_back(field.label, field.typeAndFlags);
    // Comparing whole vectors checks the order and the number of the fields as well as their
    // values.
    EXPECT_EQ(declared, expected);

    // A written map holds its locations with those fields and no others.
    MapDocument file;
    auto map = MakeMap({u"camp"});
    GFF4Struct data = file.Map();
    map->SaveToGff(data);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(file.doc.Serialize(bytes));
    GFF4Document reloaded;
    ASSERT_TRUE(reloaded.Load(bytes.data(), bytes.size()));
    const GFF4Struct location =
        reloaded.GetRootStruct().GetStruct(MapLabel).GetList(MapObject::LocationsField).GetStructElement(0);
    ASSERT_FALSE(location.IsEmpty());
    EXPECT_EQ(location.GetStructType(), MapLocation::StructType);
    // Finding the expected labels proves that they are present, but an extra field would go
    // unnoticed. The search over the stored definitions below covers that by checking the field
    // count.
    for (const auto& [label, type] : expected)
    {
        const GFF4FieldEntry* field = location.FindField(label);
        ASSERT_NE(field, nullptr) << label;
        EXPECT_EQ(field->typeAndFlags, type) << label;
    }
    bool found = false;
    // The index of the location's definition within the written file is not assumed: the first
    // eight are searched by struct type. The flag makes the test fail if none matches, where the
    // loop alone would pass without checking a count.
    for (uint32_t index = 0; index < 8; ++index)
    {
        const GFF4StructDef stored = GFF4StructDef::FromBuffer(bytes.data(), bytes.size(), index);
        if (stored.IsEmpty() || stored.GetStructType() != MapLocation::StructType)
            continue;
        found = true;
        EXPECT_EQ(stored.GetFieldCount(), 7u);
    }
    EXPECT_TRUE(found);
}

TEST(MapObject, LocationsSaveAndLoadByTag)
{
    // Declared before the maps, so it is destroyed after them. The test needs it because loading
    // gives a location its saved id and the registry is then asked for that id.
    Registry registry;
    MapDocument file;
    auto saved = MakeMap({u"camp", u"keep"});
    MapLocation& keep = *saved->GetLocation(1);
    // The keep had state 4 from MakeMap, so this call makes 4 its last state. It also leaves the
    // location highlighted and marked as activated, as the checks after the load show.
    keep.SetStateFromScript(MapLocation::ActiveState, false);
    keep.SetName(TlkString(77u));
    GFF4Struct data = file.Map();
    saved->SaveToGff(data);
    // A byte other than 1 is no highlight; any non-zero byte is an activation.
    GFF4Struct camp = file.Location(0);
    // Both bytes are set to 2 after the save and before the document is written out. The two flags
    // then come back different, because one is compared with 1 and the other with zero.
    camp.SetInt8Field(MapLocation::RecentlyActivatedField, 2);
    camp.SetInt8Field(MapLocation::ActivatedField, 2);

    // The stored locations find theirs by tag, whatever the order; a tag the map lacks is skipped.
    auto reloaded = file.Reloaded();
    auto loaded = MakeMap({u"keep", u"ford", u"camp"});
    const ObjectId keepId = saved->GetLocation(1)->GetId();
    // The id is copied while the saved map still exists. The map is then destroyed before the
    // load, so the old holder of the id is gone when the new location takes it over.
    saved.reset();
    loaded->LoadState(reloaded->GetRootStruct().GetStruct(MapLabel));
    const MapLocation& loadedKeep = *loaded->GetLocation(0);
    const MapLocation& loadedFord = *loaded->GetLocation(1);
    const MapLocation& loadedCamp = *loaded->GetLocation(2);
    EXPECT_FALSE(loadedCamp.IsRecentlyActivated());
    EXPECT_TRUE(loadedCamp.WasActivated());
    EXPECT_EQ(loadedKeep.GetState(), MapLocation::ActiveState);
    // This 4 comes from the save. The loaded map's own keep started at 3, so a load that kept or
    // shifted the local state would give a different value.
    EXPECT_EQ(loadedKeep.GetLastState(), 4);
    EXPECT_TRUE(loadedKeep.IsRecentlyActivated());
    EXPECT_TRUE(loadedKeep.WasActivated());
    EXPECT_EQ(loadedKeep.GetName().GetStringId(), 77u);
    EXPECT_EQ(loadedKeep.GetId(), keepId) << "the saved id comes back";
    EXPECT_EQ(ObjectRegistry::Find(keepId), &loadedKeep);
    // The ford is second in the loaded map's list, so MakeMap gave it 4, and the load leaves that
    // untouched.
    EXPECT_EQ(loadedFord.GetState(), 4) << "no stored location has its tag";
}

TEST(MapObject, TrailsConnectTheirEndsInTrailOrder)
{
    auto map = MakeMap({u"camp", u"keep", u"ford"});
    // A trail's cost is its number of points, so the last argument sets the cost that the
    // connections below report.
    const auto trail = [](const char16_t* from, const char16_t* to, size_t points) {
        MapTrail made;
        made.startTag = YDBase::YDString(from);
        made.endTag = YDBase::YDString(to);
        made.points.resize(points);
        return made;
    };
    map->AddTrail(trail(u"camp", u"keep", 3));
    // Both ends of this trail are the same location, so it is entered there twice, once for each
    // end.
    map->AddTrail(trail(u"keep", u"keep", 2));
    map->AddTrail(trail(u"camp", u"ford", 4));
    // The unknown end means that no connection is made, not even at the camp. The trail still
    // occupies index 3 in the map's list.
    map->AddTrail(trail(u"camp", u"nowhere", 5));
    map->BuildConnections();

    using Connection = std::tuple<int32_t, int32_t, int32_t>;
    MapLocationConnection second;
    ASSERT_TRUE(map->GetLocation(0)->GetConnection(1, second));
    // The camp's second connection uses trail 2, since trail 1 does not touch the camp. Connection
    // indices and trail indices are therefore different numbers.
    EXPECT_EQ(second.GetTrail(), 2);
    EXPECT_FALSE(map->GetLocation(0)->GetConnection(2, second));
    EXPECT_FALSE(map->GetLocation(0)->GetConnection(-1, second));
    const auto connections = [&](int32_t location) {
        std::vector<Connection> out;
        for (const MapLocationConnection& c : map->GetLocation(location)->GetConnections())
            out.emplace_back(c.GetOtherLocation(), c.GetTrail(), static_cast<int32_t>(c.GetCost()));
        return out;
    };
    // Each tuple is the other location, the trail and the cost. Trail 2 from camp to ford has 4
    // points, which gives {2, 2, 4} here and {0, 2, 4} at the ford.
    EXPECT_EQ(connections(0), (std::vector<Connection>{{1, 0, 3}, {2, 2, 4}}));
    EXPECT_EQ(connections(1), (std::vector<Connection>{{0, 0, 3}, {1, 1, 2}, {1, 1, 2}}));
    EXPECT_EQ(connections(2), (std::vector<Connection>{{0, 2, 4}}));
    // Building again starts over.
    map->BuildConnections();
    // If the rebuild added to the old list, the ford would now have two connections.
    EXPECT_EQ(connections(2).size(), 1u);

    // Connections are kept as given; following one that names nothing of the map finds nothing.
    MapLocation& camp = *map->GetLocation(0);
    // The map has locations 0 to 2 and trails 0 to 3. These three calls name a location too high,
    // a trail too high and a negative location; all are stored, which makes five with the two
    // built ones.
    camp.AddConnection(7, 0, 3);
    camp.AddConnection(1, 9, 3);
    camp.AddConnection(-1, 0, 3);
    const std::vector<MapLocationConnection>& all = camp.GetConnections();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(map->GetConnectedLocation(all[0]), map->GetLocation(1));
    // Starts at 2 to skip the two connections that came from trails and lead to real locations.
    for (size_t i = 2; i < all.size(); ++i)
        EXPECT_EQ(map->GetConnectedLocation(all[i]), nullptr) << i;
}

// A map of three towns: the main road through the ford is cheaper than the direct one.
Fixtures::MapFileEntry Towns()
{
    Fixtures::MapFileEntry map;
    map.tag = "world";
    map.locations = {Pin("a", 0, 0), Pin("b", 10, 0), Pin("c", 20, 4)};
    // The last argument is the x of a trail's first point, and x grows by one per point. Trail 0
    // runs from 100 to 102 and trail 1 from 200 to 201, so a path's coordinates tell which trail
    // was walked and in which direction. From a to c costs 3 + 2 = 5 through b, against 9
    // directly.
    map.trails = {Trail("a", "b", 3, 100), Trail("c", "b", 2, 200), Trail("a", "c", 9, 300)};
    return map;
}

TEST(MapObject, MapFileGivesLocationsTrailsAndPicture)
{
    Registry registry;
    RecordingEnvironment world;
    Fixtures::MapFileEntry file;
    file.tag = "world";
    file.type = 0;
    file.parent = "main";
    Fixtures::MapLocationEntry keep = Pin("keep", 12, -7, "ar_keep");
    keep.waypoint = "wp_gate";
    keep.name = "The Keep";
    keep.tooltip = "A keep";
    keep.state = 3;
    keep.type = 4;
    keep.travelEvent = 9;
    // The second location is left at its defaults and still counts, so an entry without a tag is
    // not dropped on loading.
    file.locations = {keep, Fixtures::MapLocationEntry{}};
    // Each trail has one known end, once as the start and once as the end, so both lookups are
    // tested with a missing tag.
    file.trails = {Trail("keep", "nowhere", 2), Trail("elsewhere", "keep", 1)};

    // The localised picture where there is one; else the English one.
    for (const auto& [locale, picture] : {std::pair<std::string, std::string>{"fr-fr", "m_world_fr-fr.dds"},
                                          {"de-de", "m_world_en-us.dds"}})
    {
        world.locale = locale;
        auto map = LoadMap(world, file, "region.map");
        EXPECT_EQ(Narrow(map->GetResourceName()), picture) << locale;
        EXPECT_EQ(Narrow(map->GetTag()), "world");
        EXPECT_EQ(Narrow(map->GetParentName()), "main.map");
        EXPECT_EQ(Narrow(map->GetFileName()), "region.map");
        ASSERT_EQ(map->GetLocationCount(), 2);
        const MapLocation& read = *map->GetLocation(0);
        EXPECT_EQ(read.GetId(), InvalidObjectId) << "registered only with the map";
        EXPECT_EQ(read.GetOwnerMap(), map->GetId());
        EXPECT_EQ(Narrow(read.GetTag()), "keep");
        EXPECT_EQ(Narrow(read.GetAreaTag()), "ar_keep");
        EXPECT_EQ(Narrow(read.GetWaypointOverride()), "wp_gate");
        EXPECT_EQ(Narrow(read.GetName().GetText()), "The Keep");
        EXPECT_EQ(Narrow(read.GetTooltip().GetText()), "A keep");
        EXPECT_EQ(read.GetState(), 3);
        // Reading the file sets the last state equal to the state, so a freshly loaded location
        // does not look as if it had changed.
        EXPECT_EQ(read.GetLastState(), 3);
        EXPECT_EQ(read.GetType(), 4);
        EXPECT_EQ(read.GetTravelEventValue(), 9);
        EXPECT_EQ(read.GetX(), 12.0f);
        EXPECT_EQ(read.GetY(), -7.0f);
        EXPECT_FALSE(read.IsRecentlyActivated());
        // A trail whose end names no location stays, connecting nothing.
        MapTrail trail;
        ASSERT_TRUE(map->GetTrail(0, trail));
        ASSERT_EQ(trail.points.size(), 2u);
        EXPECT_EQ(trail.points[1].x, 1.0f);
        EXPECT_TRUE(map->GetTrail(1, trail));
        EXPECT_FALSE(map->GetTrail(2, trail));
        EXPECT_TRUE(read.GetConnections().empty());
    }

    // A map type that table 171 does not name has no picture; bytes that are no document give an
    // empty map.
    file.type = 7;
    EXPECT_TRUE(LoadMap(world, file)->GetResourceName().IsEmpty());
    // Built directly, so that the result of LoadFromMemory itself can be checked.
    MapObject broken(W("broken.map"), &world);
    const uint8_t junk[] = {'G', 'F', 'F', ' ', 1, 2};
    EXPECT_FALSE(broken.LoadFromMemory(junk, sizeof(junk)));
    EXPECT_EQ(broken.GetLocationCount(), 0);
}

// The points of a travel path as "x,y" texts.
std::vector<std::string> Points(const YDBase::YDDynArray<MapTravelPoint*>& path)
{
    std::vector<std::string> out;
    for (const MapTravelPoint* point : path)
        out.push_back(std::to_string(static_cast<int>(point->GetX())) + "," + std::to_string(static_cast<int>(point->GetY())));
    return out;
}

TEST(MapObject, TravelFollowsTheCheapestRouteInTravelOrder)
{
    Registry registry;
    RecordingEnvironment world;
    auto map = LoadMap(world, Towns());
    // a-b costs 3 and b-c 2: cheaper than a-c at 9. The second trail runs from c to b, so it is
    // walked backwards.
    EXPECT_EQ(map->FindRoute(0, 2), (std::vector<int32_t>{0, 1}));
    map->ComputeTravelPath(2, false, map->GetLocation(0));
    // With no encounter the whole path is in the second list and the first stays empty. Trail 1 is
    // stored from c to b, so its points 200 and 201 appear in reverse.
    EXPECT_EQ(Points(map->GetPathAfterEncounter()),
              (std::vector<std::string>{"100,0", "101,0", "102,0", "201,0", "200,0"}));
    EXPECT_TRUE(map->GetPathBeforeEncounter().IsEmpty());
    // Without a start given, the player's location is the start.
    ASSERT_TRUE(map->SetPlayerLocationByAreaTag(W("c_area")));
    map->ComputeTravelPath(0, false, nullptr);
    EXPECT_EQ(Points(map->GetPathAfterEncounter()), (std::vector<std::string>{"200,0", "201,0", "102,0", "101,0", "100,0"}))
        << "c-b forwards, then a-b backwards";

    // Out of the list, unreachable, or no start at all: both paths stay empty.
    Fixtures::MapFileEntry island = Towns();
    // The new location has index 3 and no trail leads to it, so it is a valid destination that
    // cannot be reached.
    island.locations.push_back(Pin("d"));
    auto withIsland = LoadMap(world, island);
    withIsland->ComputeTravelPath(3, false, withIsland->GetLocation(0));
    EXPECT_TRUE(withIsland->GetPathAfterEncounter().IsEmpty());
    EXPECT_TRUE(withIsland->FindRoute(0, 3).empty());
    // The first value is one past the last of the four locations. The second is what -1 becomes as
    // an unsigned index. Both are tried with an encounter, which must not produce a point either.
    for (const uint32_t outside : {4u, 0xFFFFFFFFu})
    {
        withIsland->ComputeTravelPath(outside, true, withIsland->GetLocation(0));
        EXPECT_TRUE(withIsland->GetPathAfterEncounter().IsEmpty()) << outside;
        EXPECT_TRUE(withIsland->GetPathBeforeEncounter().IsEmpty()) << outside;
    }
    EXPECT_TRUE(withIsland->FindRoute(-1, 0).empty());
    // No player location was set on this map, so a null start has nothing to fall back on.
    withIsland->ComputeTravelPath(2, false, nullptr);
    EXPECT_TRUE(withIsland->GetPathAfterEncounter().IsEmpty()) << "no player location";
    MapLocation stranger(MapLocation::Unregistered{}, InvalidObjectId);
    stranger.SetTag(W("elsewhere"));
    withIsland->ComputeTravelPath(2, false, &stranger);
    EXPECT_TRUE(withIsland->GetPathAfterEncounter().IsEmpty()) << "a start the map does not hold";
}

TEST(MapObject, DuplicateTrailsAndTagsKeepTheFirstFound)
{
    Registry registry;
    RecordingEnvironment world;
    Fixtures::MapFileEntry file;
    // Two locations tagged "b": trails and routes use the first, saved states go to the last.
    file.locations = {Pin("a"), Pin("b", 5, 5), Pin("b", 9, 9)};
    file.trails = {Trail("a", "b", 4, 10), Trail("b", "a", 2, 20), Trail("a", "b", 2, 30)};
    auto map = LoadMap(world, file);
    // Of the trails a-b the cheaper wins; of the two at cost 2 the first relaxed.
    EXPECT_EQ(map->FindRoute(0, 1), (std::vector<int32_t>{1}));
    EXPECT_TRUE(map->GetLocation(2)->GetConnections().empty());
    // The two lookups differ for a repeated tag: this one gives the last location with it, index
    // 2, while the index lookup below gives the first, index 1. Swapping one for the other would
    // change which location is found.
    EXPECT_EQ(map->FindLocationByTag(W("b")), map->GetLocation(2));
    int32_t index = -1;
    ASSERT_TRUE(map->FindLocationIndexByTag(W("b"), index));
    EXPECT_EQ(index, 1);
}

TEST(MapObject, EncounterFallsInTheMiddleThirdOfTheRoute)
{
    Registry registry;
    RecordingEnvironment world;
    // Each case pairs a number of points with the sizes the first part may have. They run from n/3
    // + 1 to n - n/3 in whole numbers: 9 points give 4 to 6, 4 points give 2 to 3. The first part
    // is never empty, but with 1 or 2 points the second part can be.
    const std::vector<std::pair<int32_t, std::set<int32_t>>> cases = {
        {1, {1}}, {2, {1, 2}}, {3, {2}}, {4, {2, 3}}, {6, {3, 4}}, {9, {4, 5, 6}}};
    for (const auto& [points, allowed] : cases)
    {
        Fixtures::MapFileEntry file;
        file.locations = {Pin("a"), Pin("b")};
        file.trails = {Trail("a", "b", points)};
        auto map = LoadMap(world, file);
        std::set<int32_t> seen;
        // The collected sizes must equal the allowed set, so it is not enough to stay inside the
        // range: every size has to turn up within these 200 seeds. Fixed seeds make the outcome
        // repeatable.
        for (uint32_t seed = 0; seed < 200; ++seed)
        {
            YDBase::CrtRandom::Seed(seed);
            map->ComputeTravelPath(1, true, map->GetLocation(0));
            const int32_t k = map->GetPathBeforeEncounter().Size();
            seen.insert(k);
            ASSERT_EQ(k + map->GetPathAfterEncounter().Size(), points) << points;
            // The split keeps the order: the part after the encounter goes on where it stopped.
            ASSERT_EQ(static_cast<int32_t>(map->GetPathBeforeEncounter()[k - 1]->GetX()), k - 1);
        }
        EXPECT_EQ(seen, allowed) << points << " points";
    }

    // The same seed gives the same split.
    Fixtures::MapFileEntry file = Towns();
    auto map = LoadMap(world, file);
    YDBase::CrtRandom::Seed(42);
    map->ComputeTravelPath(2, true, map->GetLocation(0));
    // Kept as text, because the second computation fills the map's path again.
    const std::vector<std::string> first = Points(map->GetPathBeforeEncounter());
    // The first computation has drawn from the generator, so it must be seeded again for the
    // second to start from the same place.
    YDBase::CrtRandom::Seed(42);
    map->ComputeTravelPath(2, true, map->GetLocation(0));
    EXPECT_EQ(Points(map->GetPathBeforeEncounter()), first);
}

TEST(MapObject, TravelToWhereThePartyStands)
{
    Registry registry;
    RecordingEnvironment world;
    auto map = LoadMap(world, Towns());
    ASSERT_TRUE(map->SetPlayerLocationByAreaTag(W("b_area")));
    map->ComputeTravelPath(1, false, nullptr);
    EXPECT_TRUE(map->GetPathAfterEncounter().IsEmpty());
    EXPECT_TRUE(map->GetPathBeforeEncounter().IsEmpty());
    // With an encounter, the one point halfway between the party and the destination: the
    // location itself.
    map->ComputeTravelPath(1, true, nullptr);
    // The coordinates are those of pin b, not of a trail point, which would have an x of 100 or
    // more.
    EXPECT_EQ(Points(map->GetPathBeforeEncounter()), (std::vector<std::string>{"10,0"}));
    EXPECT_TRUE(map->GetPathAfterEncounter().IsEmpty());
}

// The routes of random graphs cost what an independent search (tests/data/worldmap/make_routes.py)
// found, and walk from the start to the destination trail by trail.
TEST(MapObject, RandomGraphsAgreeWithAnIndependentSearch)
{
    Registry registry;
    RecordingEnvironment world;
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/worldmap/routes.txt");
    ASSERT_TRUE(in.is_open());
    std::unique_ptr<MapObject> map;
    Fixtures::MapFileEntry file;
    // Runs parallel to the file's trails, so a trail index from a route picks its cost here.
    std::vector<uint32_t> costs;
    int32_t routes = 0;
    std::string line;
    const auto build = [&] {
        // The map can be loaded once all trails of a graph are known. It is therefore built at the
        // first route line, and a graph's trail lines have to come before its routes.
        if (!file.locations.empty())
            map = LoadMap(world, file);
    };
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "graph")
        {
            int32_t count = 0;
            words >> count;
            file = Fixtures::MapFileEntry{};
            costs.clear();
            for (int32_t i = 0; i < count; ++i)
                file.locations.push_back(Pin("l" + std::to_string(i)));
            // Dropping the old map makes the next route line build one from the new graph.
            map.reset();
        }
        else if (kind == "trail")
        {
            int32_t a = 0, b = 0, points = 0;
            words >> a >> b >> points;
            file.trails.push_back(Trail("l" + std::to_string(a), "l" + std::to_string(b), points));
            costs.push_back(static_cast<uint32_t>(points));
        }
        else if (kind == "route")
        {
            if (!map)
                build();
            int32_t start = 0, destination = 0;
            int64_t expected = 0;
            words >> start >> destination >> expected;
            const std::vector<int32_t> route = map->FindRoute(start, destination);
            // An empty route has two meanings: already there, with cost 0, or unreachable, which
            // the data file writes as -1.
            int64_t cost = route.empty() && start != destination ? -1 : 0;
            std::string at = "l" + std::to_string(start);
            for (const int32_t trail : route)
            {
                const Fixtures::MapTrailEntry& t = file.trails[static_cast<size_t>(trail)];
                // The route must be unbroken: each trail has to touch the place reached so far,
                // and the walk then moves to its other end. From l0, a trail stored as l2 to l0
                // leads to l2.
                ASSERT_TRUE(t.from == at || t.to == at) << line;
                at = t.from == at ? t.to : t.from;
                cost += costs[static_cast<size_t>(trail)];
            }
            // The cost is compared and not the trails themselves, since several routes may be
            // equally cheap.
            EXPECT_EQ(cost, expected) << line;
            if (!route.empty())
            {
                EXPECT_EQ(at, "l" + std::to_string(destination)) << line;
            }
            ++routes;
        }
    }
    // Lines of any other kind are skipped silently, so without this check a file with no usable
    // routes would pass.
    EXPECT_GT(routes, 100);
}
}
