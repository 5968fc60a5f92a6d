// The world map: loading and merging the module's maps, registering them, the maps it shows, the
// travel protocol with the module's scripts and the screens, the interface's messages and the
// "WRLD" save.
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "base/math/CrtRandom.h"
#include "tests/story/worldmap/WorldMapTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace WorldMapModelTestLocal
{
using namespace WorldMapTest;

// The set sorts the tags and drops repeats, so a comparison does not depend on the order in which
// locations were merged, and two locations with one tag show up as one.
std::set<std::string> Tags(const MapObject& map)
{
    std::set<std::string> out;
    for (int32_t i = 0; i < map.GetLocationCount(); ++i)
        out.insert(Narrow(map.GetLocation(i)->GetTag()));
    return out;
}

// The maps as "tag: location tags", in list order.
std::vector<std::string> Describe(const WorldMap& worldMap)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < worldMap.GetMapCount(); ++i)
    {
        // A map without locations gives just its tag and the colon. One tagged A with pins b1 and
        // a1 gives "A: a1 b1".
        std::string line = Narrow(worldMap.GetMap(i)->GetTag()) + ":";
        for (const std::string& tag : Tags(*worldMap.GetMap(i)))
            line += " " + tag;
        out.push_back(line);
    }
    return out;
}

// Type and trails keep their defaults here; a test that needs them sets them on the returned
// entry.
Fixtures::MapFileEntry Map(const std::string& tag, const std::string& parent, std::vector<std::string> pins)
{
    Fixtures::MapFileEntry map;
    map.tag = tag;
    map.parent = parent;
    for (const std::string& pin : pins)
        map.locations.push_back(Pin(pin));
    return map;
}

struct WorldMapModel : ::testing::Test
{
    // This runs once, before the first test of the suite, so that Send can turn message texts into
    // messages.
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }

    // The towns of the world map and the city, loaded and registered; the world map shown.
    void LoadTowns()
    {
        Fixtures::MapFileEntry towns;
        towns.tag = "world";
        towns.type = 1;
        // The pins get indices 0, 1 and 2, which the tests use as destinations and in token paths.
        // Pin b keeps the default travel event and waypoint, so a request towards it shows the
        // empty values.
        Fixtures::MapLocationEntry a = Pin("a", 0, 0), b = Pin("b", 10, 0), c = Pin("c", 20, 4);
        a.travelEvent = 4;
        c.travelEvent = 6;
        c.waypoint = "wp_c";
        towns.locations = {a, b, c};
        // The trail between b and c is listed from c, so going from a to c by way of b runs it
        // backwards. That route takes 3 + 2 points against 9 on the direct trail.
        towns.trails = {Trail("a", "b", 3, 100), Trail("c", "b", 2, 200), Trail("a", "c", 9, 300)};
        world.AddFile("world.map", towns);
        world.AddFile("city.map", Map("city", "", {"gate", "market"}));
        worldMap.LoadMaps();
        worldMap.RegisterMaps();
        // The shown map is named by its id, so this comes after loading and registering.
        worldMap.SetPrimaryMap(worldMap.FindMapByTag(W("world"))->GetId());
    }
    // The map is looked up again on every call and dereferenced without a check, so both helpers
    // need LoadTowns first and a world map that still exists.
    MapObject& Towns() { return *worldMap.FindMapByTag(W("world")); }
    MapObject& City() { return *worldMap.FindMapByTag(W("city")); }
    // The result is false both when the text yields no message and when the send itself reports
    // false. The message is freed on return, so nothing may keep a pointer to it.
    bool Send(const std::string& text)
    {
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(W(text)));
        return message && Messages::Send(*message, &worldMap);
    }

    Registry registry;
    RecordingEnvironment world;
    // Members are destroyed in reverse order, so the world map goes before the environment and the
    // registry declared above it. It is held by pointer so that a test can destroy it early; from
    // then on the reference below, and the helpers using it, must not be touched.
    std::unique_ptr<WorldMap> owned = std::make_unique<WorldMap>(&world);
    WorldMap& worldMap = *owned;
};

// The maps A, B and C form a chain, and its three files are listed in three orders, including
// child before parent. The parent names are lower case, like the file names without their
// extension, while the tags are upper case.
TEST_F(WorldMapModel, ChildMapsMergeIntoTheirMainMapWhateverTheListingOrder)
{
    using Files = std::vector<std::pair<std::string, Fixtures::MapFileEntry>>;
    Fixtures::MapFileEntry childOfChild = Map("C", "b", {"c1"});
    // The trail leads from the grandchild's pin to one in the main map, so it can connect only
    // after both merges have brought the two pins together.
    childOfChild.trails = {Trail("c1", "a1", 2)};
    const std::pair<std::string, Fixtures::MapFileEntry> a{"a.map", Map("A", "", {"a1"})},
        b{"b.map", Map("B", "a", {"b1", "b2"})}, c{"c.map", childOfChild};
    for (const Files& order : {Files{a, b, c}, Files{a, c, b}, Files{c, b, a}})
    {
        // A new environment for each order keeps the listing free of files from the previous pass.
        RecordingEnvironment files;
        for (const auto& [name, map] : order)
            files.AddFile(name, map);
        // A map naming itself, a map whose parent is missing, and two maps naming each other
        // all stay maps of their own.
        files.AddFile("self.map", Map("S", "self", {"s1"}));
        files.AddFile("orphan.map", Map("O", "gone", {"o1"}));
        files.AddFile("x.map", Map("X", "y", {"x1"}));
        files.AddFile("y.map", Map("Y", "x", {"y1"}));
        files.AddFile("fade_map.map", Map("F", "", {"f1"}));
        WorldMap merged(&files);
        merged.LoadMaps();
        std::vector<std::string> maps = Describe(merged);
        // List order may differ with the listing, so the descriptions are sorted before comparing.
        // Eight files leave six maps, since B and C end up inside A.
        std::sort(maps.begin(), maps.end());
        EXPECT_EQ(maps, (std::vector<std::string>{"A: a1 b1 b2 c1", "F: f1", "O: o1", "S: s1", "X: x1", "Y: y1"}));
        const MapObject* main = merged.FindMapByTag(W("A"));
        ASSERT_NE(main, nullptr);
        // C's trail came along and connects its end in the main map.
        int32_t c1 = -1;
        // The assertion stops the test before an index still at -1 could reach GetLocation.
        ASSERT_TRUE(main->FindLocationIndexByTag(W("c1"), c1));
        EXPECT_EQ(main->GetLocation(c1)->GetConnections().size(), 1u);
        EXPECT_EQ(merged.GetFadeMap(), merged.FindMapByTag(W("F")));
        EXPECT_EQ(merged.FindMapByResourceName(W("a.map")), main);
        // A merged child can no longer be found by its file name, while the main map can.
        EXPECT_EQ(merged.FindMapByResourceName(W("b.map")), nullptr);
        // Loading again keeps the maps it has.
        merged.LoadMaps();
        EXPECT_EQ(merged.GetMapCount(), 6);
    }
}

TEST_F(WorldMapModel, RegisteredMapsAreFoundByIdAndTag)
{
    LoadTowns();
    const ObjectId id = Towns().GetId();
    ASSERT_NE(id, InvalidObjectId);
    EXPECT_EQ(world.FindMapObject(id), &Towns());
    const MapLocation* b = Towns().GetLocation(1);
    EXPECT_EQ(world.FindMapLocation(b->GetId()), b);
    EXPECT_EQ(b->GetOwnerMap(), id);
    // Exactly one entry has to match, so a tag entered twice for the same object fails as a
    // missing one does.
    const auto entered = [&](const std::string& tag, ObjectId object) {
        return std::count(world.tags.begin(), world.tags.end(), std::make_pair(tag, object)) == 1;
    };
    EXPECT_TRUE(entered("world", id));
    EXPECT_TRUE(entered("b", b->GetId()));
    // Two maps, three pins in the world map and two in the city make 7.
    EXPECT_EQ(world.tags.size(), 7u);
    // A second registration enters nothing twice.
    worldMap.RegisterMaps();
    EXPECT_EQ(world.tags.size(), 7u);

    // The interface reaches the shown map's pins through the token root.
    SmartData::IAttribute* state = SmartData::TokenManager::GetInstance().Resolve(W("WorldMap.PrimaryMap.Locations.2.Tag"));
    ASSERT_FALSE(SmartData::IsMissing(state));
    EXPECT_EQ(Narrow(state->ToString()), "c");
}

TEST_F(WorldMapModel, TheShownMapsFollowTheirSetters)
{
    LoadTowns();
    // The area is set before the setter runs, because the player's pin is looked up during that
    // call. Setting the secondary map places the player on the primary one too, as b_area belongs
    // to a pin there.
    world.area = "b_area";
    worldMap.SetSecondaryMap(City().GetId());
    EXPECT_EQ(worldMap.GetSecondaryMap(), &City());
    EXPECT_EQ(Towns().GetPlayerLocation(), Towns().GetLocation(1)) << "the player's area finds its pin";
    EXPECT_EQ(City().GetPlayerLocation(), nullptr);

    EXPECT_TRUE(Send("WorldMapSwapMapsMessage"));
    EXPECT_EQ(worldMap.GetPrimaryMap(), &City());
    EXPECT_EQ(worldMap.GetSecondaryMap(), &Towns());

    // A location's id names no map; -1 clears.
    worldMap.SetSecondaryMap(Towns().GetLocation(0)->GetId());
    EXPECT_EQ(worldMap.GetSecondaryMap(), nullptr);
    worldMap.SetSecondaryMap(Towns().GetId());
    worldMap.SetSecondaryMap(InvalidObjectId);
    EXPECT_EQ(worldMap.GetSecondaryMap(), nullptr);
    worldMap.SwapMaps();
    EXPECT_EQ(worldMap.GetPrimaryMap(), &City()) << "one map alone is not swapped";

    // The player's location is one of the map's own.
    EXPECT_FALSE(City().SetPlayerLocation(Towns().GetLocation(0)->GetId()));
    EXPECT_TRUE(City().SetPlayerLocation(City().GetLocation(1)->GetId()));
    EXPECT_EQ(City().GetPlayerLocation(), City().GetLocation(1));

    // A clone shares the maps and frees none of them.
    std::unique_ptr<WorldMap> clone(worldMap.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPrimaryMap(), &City());
    // Destroying the clone and then reading the tag through the original would touch freed memory
    // if the clone owned the maps.
    clone.reset();
    EXPECT_EQ(Narrow(worldMap.GetPrimaryMap()->GetTag()), "city");
}

TEST_F(WorldMapModel, TravelRequestTellsTheScriptsWhereFromAndWhereTo)
{
    LoadTowns();
    worldMap.TravelTo(W("a_area"), 2);
    ASSERT_EQ(world.events.size(), 1u);
    const RecordedEvent& request = world.events[0];
    EXPECT_TRUE(request.queued);
    EXPECT_EQ(request.type, WorldMap::TravelRequestEvent);
    EXPECT_EQ(request.target, world.module);
    // The strings are the starting area, the destination's area and its waypoint. The integers
    // below are the travel events of start and destination, 4 for a and 6 for c, and then the type
    // of the map, 1.
    EXPECT_EQ(request.strings, (std::vector<std::string>{"a_area", "c_area", "wp_c"}));
    EXPECT_EQ(request.ints, (std::vector<int32_t>{4, 6, 1}));
    EXPECT_EQ(request.object, Towns().GetLocation(0)->GetId());

    // From an area no pin stands for, an empty location stands in.
    worldMap.TravelTo(W("nowhere"), 1);
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[1].strings, (std::vector<std::string>{"", "b_area", ""}));
    EXPECT_EQ(world.events[1].ints, (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(world.events[1].object, InvalidObjectId);

    // No pin at the index, or no map shown: nothing.
    worldMap.TravelTo(W("a_area"), 3);
    worldMap.TravelTo(W("a_area"), 0xFFFFFFFFu);
    worldMap.SetPrimaryMap(InvalidObjectId);
    worldMap.TravelTo(W("a_area"), 1);
    EXPECT_EQ(world.events.size(), 2u);
}

// One world map goes through the whole protocol, so the steps depend on each other: later checks
// count on the screens, events and status left by earlier ones.
TEST_F(WorldMapModel, TravelRunsFromTheStartToTheArrivalAndTheClose)
{
    LoadTowns();
    CountingObserver status;
    status.Watch(SmartData::TokenManager::GetInstance().Resolve(W("WorldMap.GUITravelStatus"))->GetObservable());
    // StartTravelling is given only the start, so the destination, pin c, comes from the last
    // clicked index.
    worldMap.SetLastClickedPinIndex(2);

    // An encounter needs both tags; one alone is a plain travel.
    worldMap.StartTravelling(W("ar_camp"), YDBase::YDString(), Towns().GetLocation(0));
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::TravellingToDestination);
    // Five points are the 3 from a to b and the 2 from b to c, so the path goes by way of b. With
    // no encounter the whole path lies in the second part.
    EXPECT_EQ(Towns().GetPathAfterEncounter().Size(), 5);
    EXPECT_EQ(world.screens, (std::vector<std::string>{"show WorldMap"}));

    // Travel to an encounter whose area the module does not know: the travel goes on.
    world.worldMapShown = true;
    worldMap.StartTravelling(W("ar_camp"), W("wp_camp"), Towns().GetLocation(0));
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::TravellingToEncounter);
    EXPECT_FALSE(Towns().GetPathBeforeEncounter().IsEmpty());
    EXPECT_EQ(world.screens.size(), 1u) << "the screen is shown already";
    EXPECT_FALSE(worldMap.IsInPreTransition());
    // The screens send this message when an animation ends. What follows depends on the status: on
    // the way to an encounter it tries the transition, and with the area unknown it falls through
    // to the second part of the path, showing the screen again.
    EXPECT_TRUE(Send("WorldMapPreTransitionMessage"));
    EXPECT_TRUE(worldMap.IsInPreTransition());
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::TravellingToDestination);
    EXPECT_EQ(world.screens, (std::vector<std::string>{"show WorldMap", "show WorldMap"}));
    EXPECT_TRUE(world.transitions.empty());

    // A known one: the module loads it.
    world.moduleAreas = {"ar_camp"};
    // The start may be null. The status then stays on the encounter after the transition, until
    // CompleteRandomEncounter moves it on.
    worldMap.StartTravelling(W("ar_camp"), W("wp_camp"), nullptr);
    EXPECT_TRUE(Send("WorldMapPreTransitionMessage"));
    EXPECT_EQ(world.transitions, (std::vector<std::string>{"ar_camp@wp_camp"}));
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::TravellingToEncounter);
    // The encounter over, the second part of the path; its end asks for the arrival (92).
    worldMap.CompleteRandomEncounter();
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::TravellingToDestination);
    // No event has been sent up to here: the starts and the encounter's transition leave the
    // scripts alone, and the first event is the arrival.
    EXPECT_TRUE(world.events.empty());
    EXPECT_TRUE(Send("WorldMapPreTransitionMessage"));
    EXPECT_EQ(world.EventTypes(), (std::vector<int32_t>{WorldMap::TravelArrivedEvent}));
    EXPECT_TRUE(world.events[0].queued);
    worldMap.SignalAreaLoadedAfterTravel();
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[1].type, WorldMap::AreaLoadedAfterTravelEvent);
    EXPECT_FALSE(world.events[1].queued) << "the area's arrival runs at once";

    // Closing ends the travel and tells the scripts, with the screen's value; so does a close with
    // no travel under way.
    const int32_t before = status.count;
    EXPECT_TRUE(Send("WorldMapClosedMessage 5"));
    EXPECT_FALSE(worldMap.IsInPreTransition());
    EXPECT_EQ(worldMap.GetGUITravelStatus(), WorldMap::NotTravelling);
    EXPECT_TRUE(Send("WorldMapClosedMessage 0"));
    EXPECT_EQ(status.count, before + 2) << "told even when already 0";
    ASSERT_EQ(world.events.size(), 4u);
    // Events 0 and 1 were the arrival and the loaded area, so the two closes are at 2 and 3. The 5
    // in the first message's text comes back as the first integer of event 2.
    for (size_t i : {2u, 3u})
    {
        EXPECT_EQ(world.events[i].type, WorldMap::MapClosedEvent);
        EXPECT_TRUE(world.events[i].queued);
        EXPECT_EQ(world.events[i].creator, world.module);
    }
    EXPECT_EQ(world.events[2].ints[0], 5);

    // Without a status, the end of an animation only marks the pre-transition.
    EXPECT_TRUE(Send("WorldMapPreTransitionMessage"));
    EXPECT_EQ(world.events.size(), 4u);
    EXPECT_TRUE(worldMap.IsInPreTransition());
}

// No maps are loaded here, so opening and closing the screens must not rely on a primary or fade
// map being present.
TEST_F(WorldMapModel, ScreensOpenAndCloseThroughTheirMessages)
{
    worldMap.OpenPrimaryWorldMap();
    worldMap.OpenFadeMap();
    worldMap.ClosePrimaryWorldMap();
    EXPECT_EQ(world.screens, (std::vector<std::string>{"show WorldMap", "show FadeMap", "hide WorldMap"}));
}

TEST_F(WorldMapModel, ScriptsChangeALocationsStatusOnce)
{
    LoadTowns();
    MapLocation& pin = *Towns().GetLocation(0);
    // Three separate observers show which attributes notify, not just which values change.
    CountingObserver state, lastState, highlight;
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    state.Watch(tokens.Resolve(W("WorldMap.PrimaryMap.Locations.0.State"))->GetObservable());
    lastState.Watch(tokens.Resolve(W("WorldMap.PrimaryMap.Locations.0.LastState"))->GetObservable());
    highlight.Watch(tokens.Resolve(W("WorldMap.PrimaryMap.Locations.0.RecentlyActivated"))->GetObservable());

    pin.SetStateFromScript(MapLocation::ActiveState, false);
    EXPECT_TRUE(pin.IsRecentlyActivated());
    EXPECT_EQ(highlight.count, 1);
    EXPECT_EQ(state.count, 1);
    EXPECT_EQ(lastState.count, 0) << "the last state changes silently";
    EXPECT_EQ(pin.GetLastState(), 0);
    // The same state again changes nothing.
    pin.SetStateFromScript(MapLocation::ActiveState, false);
    EXPECT_EQ(state.count, 1);
    // A second activation is no first one.
    pin.SetStateFromScript(1, false);
    EXPECT_EQ(pin.GetLastState(), MapLocation::ActiveState);
    pin.SetStateFromScript(MapLocation::ActiveState, false);
    EXPECT_EQ(highlight.count, 1);
}

TEST_F(WorldMapModel, SaveRestoresMapsByTagAndTheirLocations)
{
    LoadTowns();
    world.area = "b_area";
    // The city is primary on purpose, since its file is removed before loading. The save then has
    // one shown map that can be found again and one that cannot.
    worldMap.SetPrimaryMap(City().GetId());
    worldMap.SetSecondaryMap(Towns().GetId());
    worldMap.SetGUIStatus(1);
    worldMap.SetLastClickedPinIndex(2);
    MapLocation& c = *Towns().GetLocation(2);
    // Two changes leave state 3 and an active last state. As the values differ, a save that mixed
    // up the two fields would fail below.
    c.SetStateFromScript(MapLocation::ActiveState, true);
    c.SetStateFromScript(3, false);
    YDBase::CrtRandom::Seed(7);
    Towns().ComputeTravelPath(2, true, Towns().GetLocation(0));
    // Ids are copied as plain values, because the objects they come from are destroyed before the
    // comparison.
    const ObjectId townsId = Towns().GetId();
    const ObjectId cId = c.GetId();

    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(WorldMap::DeclareSaveStructs(document)));
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct wrld = document.GetRootStruct().GetStruct(1);
    worldMap.SaveState(wrld);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));

    // The coordinates are copied out for the same reason: the points belong to the old world map.
    // Keeping two lists also checks that the path is split at the same place after loading.
    std::vector<float> pathBefore, pathAfter;
    for (const MapTravelPoint* point : Towns().GetPathBeforeEncounter())
        pathBefore.push_back(point->GetX());
    for (const MapTravelPoint* point : Towns().GetPathAfterEncounter())
        pathAfter.push_back(point->GetX());

    // A new game of the same module: the maps come from the files again, their states from the
    // save; a map the module no longer has is skipped.
    RecordingEnvironment files;
    files.files = world.files;
    // LoadTowns adds world.map first and city.map second, so the entry removed is the city.
    files.files.erase(files.files.begin() + 1);
    files.AddFile("extra.map", Map("extra", "", {"x"}));
    world.files.clear();
    // The save's ids are free again once the old world map is gone.
    owned.reset();
    WorldMap restored(&files);
    restored.LoadMaps();
    GFF4Document reloaded;
    ASSERT_TRUE(reloaded.Load(bytes.data(), bytes.size()));
    // The order matters: loading from the files creates the maps, the save is then matched to them
    // by tag and gives them their old ids, and registration enters them under those ids.
    restored.LoadState(reloaded.GetRootStruct().GetStruct(1));
    restored.RegisterMaps();

    MapObject* towns = restored.FindMapByTag(W("world"));
    ASSERT_NE(towns, nullptr);
    EXPECT_EQ(restored.GetPrimaryMap(), nullptr) << "the city is gone";
    EXPECT_EQ(restored.GetSecondaryMap(), towns);
    EXPECT_EQ(restored.GetGUIStatus(), 1u);
    EXPECT_EQ(restored.GetLastClickedPinIndex(), 2u);
    // The old world map never started travelling, having only computed a path, so the status is 0
    // even though both parts of that path come back.
    EXPECT_EQ(restored.GetGUITravelStatus(), 0u);
    EXPECT_EQ(towns->GetId(), townsId);
    const MapLocation& restoredC = *towns->GetLocation(2);
    EXPECT_EQ(restoredC.GetId(), cId);
    EXPECT_EQ(restoredC.GetState(), 3);
    EXPECT_EQ(restoredC.GetLastState(), MapLocation::ActiveState);
    // The two flags are separate: having been activated survives the save, while the highlight is
    // off.
    EXPECT_FALSE(restoredC.IsRecentlyActivated());
    EXPECT_TRUE(restoredC.WasActivated());
    EXPECT_EQ(towns->GetLocation(0)->GetState(), 0);
    // This environment was given no player area, so pin b comes from the save and not from a new
    // lookup.
    EXPECT_EQ(towns->GetPlayerLocation(), towns->GetLocation(1));
    std::vector<float> restoredBefore, restoredAfter;
    for (const MapTravelPoint* point : towns->GetPathBeforeEncounter())
        restoredBefore.push_back(point->GetX());
    for (const MapTravelPoint* point : towns->GetPathAfterEncounter())
        restoredAfter.push_back(point->GetX());
    EXPECT_EQ(restoredBefore, pathBefore);
    EXPECT_EQ(restoredAfter, pathAfter);
    // The save knows no map with this tag, so its location keeps the state it had from the file.
    EXPECT_EQ(restored.FindMapByTag(W("extra"))->GetLocation(0)->GetState(), 0);
}
}
