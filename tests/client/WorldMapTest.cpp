// The world map's locations: the "MAPL" struct inside a written "MAPO", what a load keeps of it,
// and the connections that the map's trails make.
#include "client/story/MapLocation.h"
#include "client/story/MapObject.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace WorldMapTestLocal
{
// The label of the map in the root struct, used both to declare the field and to find it after a
// reload.
constexpr uint32_t MapLabel = 1;

// A map of locations tagged as given, each told apart by its state.
std::unique_ptr<MapObject> MakeMap(std::initializer_list<const char16_t*> tags)
{
    auto map = std::make_unique<MapObject>(InvalidObjectId);
    // States count up from 3 in tag order: "camp" gets 3, "keep" 4 and "ford" 5. The load test
    // relies on the 4.
    int32_t state = 3;
    for (const char16_t* tag : tags)
    {
        // The map takes ownership of the location; the reference stays usable for filling it in.
        MapLocation& location = map->AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
        location.SetTag(YDBase::YDString(tag));
        location.SetStateFromScript(state++, true);
    }
    return map;
}

// A document whose root holds the map's "MAPO" in field 1.
struct MapDocument
{
    MapDocument()
    {
        GFF4StructDefinition root;
        // The map's structs are declared in the document before the root, because the index
        // returned goes into the type of the root's field.
        root.AddField(MapLabel, GFF4::StructFlag | static_cast<uint32_t>(MapObject::DeclareSaveStruct(doc)));
        // EXPECT is used because a fatal assertion returns from its function with an expression,
        // which a constructor does not allow.
        EXPECT_GE(doc.SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc.ApplySchema());
    }
    // The struct returned writes into the document, so changes made through it appear in the next
    // Serialize.
    GFF4Struct Map() { return doc.GetRootStruct().GetStruct(MapLabel); }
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

TEST(WorldMap, LocationStructHoldsSevenFieldsInOrder)
{
    // Pairs of field label and type with flags. The vectors are compared whole, so a changed order
    // fails as well as a changed type.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{23, 5},    {16798, 17}, {16787, 14}, {16788, 1},
                                                                 {16793, 1}, {16789, 1},  {16792, 1}};
    const GFF4StructDefinition built = MapLocation::BuildSaveStruct();
    EXPECT_EQ(built.GetStructType(), MapLocation::StructType);
    std::vector<std::pair<uint32_t, uint32_t>> declared;
    for (const GFF4FieldEntry& field : built.GetFields())
        declared.emplace_back(field.label, field.typeAndFlags);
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
    // Fields are looked up by label here, so this part checks presence and type in the written
    // file; the order was checked on the definition above.
    for (const auto& [label, type] : expected)
    {
        const GFF4FieldEntry* field = location.FindField(label);
        ASSERT_NE(field, nullptr) << label;
        EXPECT_EQ(field->typeAndFlags, type) << label;
    }
    bool found = false;
    // The place of the location's definition among the file's structs is not assumed. The first
    // eight indices are tried, and empty ones or other types are skipped.
    for (uint32_t index = 0; index < 8; ++index)
    {
        const GFF4StructDef stored = GFF4StructDef::FromBuffer(bytes.data(), bytes.size(), index);
        if (stored.IsEmpty() || stored.GetStructType() != MapLocation::StructType)
            continue;
        found = true;
        // The lookups above would not notice an extra field, so the count is what rules one out.
        EXPECT_EQ(stored.GetFieldCount(), 7u);
    }
    // Without this the test would pass even if no definition matched and the count was never
    // compared.
    EXPECT_TRUE(found);
}

TEST(WorldMap, LocationsSaveAndLoad)
{
    MapDocument file;
    auto saved = MakeMap({u"camp", u"keep"});
    MapLocation& keep = *saved->GetLocation(1);
    // The state was 4 from MakeMap, so after this call 4 is the last state and ActiveState the
    // current one, as the reloaded location must report.
    keep.SetStateFromScript(MapLocation::ActiveState, false);
    keep.SetExtraFlag(true);
    GFF4Struct data = file.Map();
    saved->SaveToGff(data);
    // A byte other than 1 is no activation; any non-zero byte sets the extra flag.
    GFF4Struct camp = file.Location(0);
    camp.SetInt8Field(MapLocation::RecentlyActivatedField, 2);
    camp.SetInt8Field(MapLocation::ExtraFlagField, 2);

    auto reloaded = file.Reloaded();
    // Loading fills locations that already exist, so two are made beforehand. Their tags are
    // empty, so "camp" and "keep" can only come from the file.
    auto loaded = MakeMap({u"", u""});
    loaded->LoadFromGff(reloaded->GetRootStruct().GetStruct(MapLabel));
    const MapLocation& loadedCamp = *loaded->GetLocation(0);
    const MapLocation& loadedKeep = *loaded->GetLocation(1);
    EXPECT_EQ(QmTest::Narrow(loadedCamp.GetTag()), "camp");
    EXPECT_FALSE(loadedCamp.IsRecentlyActivated());
    EXPECT_TRUE(loadedCamp.GetExtraFlag());
    EXPECT_EQ(QmTest::Narrow(loadedKeep.GetTag()), "keep");
    EXPECT_EQ(loadedKeep.GetState(), MapLocation::ActiveState);
    EXPECT_EQ(loadedKeep.GetLastState(), 4);
    EXPECT_TRUE(loadedKeep.IsRecentlyActivated());
    EXPECT_TRUE(loadedKeep.GetExtraFlag());

    // A map with fewer locations than were stored keeps the ones it has.
    auto smaller = MakeMap({u""});
    smaller->LoadFromGff(reloaded->GetRootStruct().GetStruct(MapLabel));
    EXPECT_EQ(QmTest::Narrow(smaller->GetLocation(0)->GetTag()), "camp");
}

TEST(WorldMap, TrailsConnectTheirEndsInTrailOrder)
{
    auto map = MakeMap({u"camp", u"keep", u"ford"});
    // Only the number of points matters here, so the points themselves are all zero; the different
    // counts tell the trails apart in the results.
    const auto trail = [](const char16_t* from, const char16_t* to, size_t points) {
        return MapTrail{YDBase::YDString(from), YDBase::YDString(to), std::vector<Math::Vector3f>(points)};
    };
    map->AddTrail(trail(u"camp", u"keep", 3));
    // Both ends are the same location, so "keep" receives two identical connections to itself.
    map->AddTrail(trail(u"keep", u"keep", 2));
    map->AddTrail(trail(u"camp", u"ford", 4));
    // One end names no location of the map, so this trail must leave no connection, not even at
    // "camp".
    map->AddTrail(trail(u"camp", u"nowhere", 5));
    map->BuildConnections();

    using Connection = std::tuple<int32_t, int32_t, int32_t>;
    const auto connections = [&](int32_t location) {
        std::vector<Connection> out;
        for (const MapLocationConnection& c : map->GetLocation(location)->GetConnections())
            out.emplace_back(c.GetOtherLocation(), c.GetTrail(), c.GetTrailPoints());
        return out;
    };
    // Each triple is other location, trail index, number of points. Camp reaches location 1 by
    // trail 0 with 3 points and location 2 by trail 2 with 4; the index counts trails in the order
    // they were added.
    EXPECT_EQ(connections(0), (std::vector<Connection>{{1, 0, 3}, {2, 2, 4}}));
    EXPECT_EQ(connections(1), (std::vector<Connection>{{0, 0, 3}, {1, 1, 2}, {1, 1, 2}}));
    EXPECT_EQ(connections(2), (std::vector<Connection>{{0, 2, 4}}));
    // Building again starts over.
    map->BuildConnections();
    // If old connections were kept, "ford" would now have two.
    EXPECT_EQ(connections(2).size(), 1u);

    // Connections are kept as given; following one that names nothing of the map finds nothing.
    MapLocation& camp = *map->GetLocation(0);
    // The map has locations 0 to 2 and trails 0 to 3, so these three fail in turn by a location
    // too high, a trail too high and a negative location.
    camp.AddConnection(7, 0, 3);
    camp.AddConnection(1, 9, 3);
    camp.AddConnection(-1, 0, 3);
    const std::vector<MapLocationConnection>& all = camp.GetConnections();
    // Two connections come from the trails and three from the calls above, so the invalid ones
    // start at index 2.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(map->GetConnectedLocation(all[0]), map->GetLocation(1));
    for (size_t i = 2; i < all.size(); ++i)
        EXPECT_EQ(map->GetConnectedLocation(all[i]), nullptr) << i;
}
}
