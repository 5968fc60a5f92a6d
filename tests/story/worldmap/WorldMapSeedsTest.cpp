// The world-map seeds of the fuzz targets, written when asked: into $QM_WORLDMAP_SEEDS those of
// fuzz/WorldMapFiles.cpp (a ".map" file travelled with and without an encounter, a saved world map
// and a saved map, each whole and cut), and into $QM_TACTICSWORLDMAP_SEEDS the map seeds of
// fuzz/TacticsAndWorldMap.cpp (a saved map of five locations, whole and cut). The first byte
// chooses the reader.
#include "base/math/CrtRandom.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/story/worldmap/WorldMapTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace WorldMapSeedsTestLocal
{
using namespace WorldMapTest;

// The file is the reader byte followed by at most keep bytes of the data, so a keep above the size
// writes the whole buffer. A 90-byte buffer cut to 60 gives a file of 61 bytes. The folder has to
// exist already, since an ofstream creates files and no directories, and a seed of the same name
// is overwritten. Binary mode stops newline bytes from being translated on Windows.
void Write(const char* folder, const char* name, uint8_t reader, const std::vector<uint8_t>& bytes, size_t keep)
{
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(std::min(keep, bytes.size())));
}

TEST(WorldMapSeeds, WriteTheFuzzSeedsWhenAsked)
{
    // Either variable may be set alone: the two halves below run independently, and the skip needs
    // both pointers to be null. A variable set to nothing still gives a non-null pointer.
    const char* folder = std::getenv("QM_WORLDMAP_SEEDS");
    const char* tacticsFolder = std::getenv("QM_TACTICSWORLDMAP_SEEDS");
    if (!folder && !tacticsFolder)
        GTEST_SKIP() << "QM_WORLDMAP_SEEDS and QM_TACTICSWORLDMAP_SEEDS not set";
    Registry registry;
    RecordingEnvironment world;
    if (folder)
    {
        Fixtures::MapFileEntry towns;
        towns.tag = "world";
        towns.parent = "main";
        // The tag l1 stands at indices 1 and 3, and the last trail ends at a tag that no location
        // carries, so the seed holds a duplicate and an unresolved name besides the plain cases.
        towns.locations = {Pin("l0", 0, 0), Pin("l1", 10, 0), Pin("l2", 20, 4), Pin("l1", 5, 5)};
        towns.trails = {Trail("l0", "l1", 3), Trail("l2", "l1", 2), Trail("l0", "l2", 9), Trail("l0", "none", 1)};
        const std::vector<uint8_t> file = Fixtures::WriteMapFile(towns);
        // Choice 6: destination 2 without an encounter; 30: with one.
        Write(folder, "map.map", 6, file, file.size());
        Write(folder, "map-encounter.map", 30, file, file.size());
        // Multiplying before dividing keeps the fraction: 100 bytes give 66.
        Write(folder, "map-cut.map", 30, file, file.size() * 2 / 3);

        WorldMap worldMap(&world);
        for (const char16_t* tag : {u"world", u"city"})
        {
            MapObject& map = worldMap.AddMap(std::make_unique<MapObject>(YDBase::YDString(tag), &world));
            map.SetTag(YDBase::YDString(tag));
            for (int i = 0; i < 3; ++i)
            {
                MapLocation& location = map.AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
                location.SetTag(W("l" + std::to_string(i)));
                location.SetAreaTag(W("l" + std::to_string(i)));
                // States 0, 1 and 2 make the three locations of a map differ in the save.
                location.SetStateFromScript(i, false);
            }
            map.AddTrail(MapTrail());
            // This lookup goes by area tag, so it has to follow the loop that sets those tags.
            map.SetPlayerLocationByAreaTag(W("l1"));
        }
        MapObject& towns0 = *worldMap.GetMap(0);
        // The loop added "world" first, so index 0 is that map. It gets a second trail, this one
        // with real end tags and four points, before the connections are built from the trails.
        MapTrail road;
        road.startTag = W("l0");
        road.endTag = W("l2");
        road.points.resize(4);
        towns0.AddTrail(road);
        towns0.BuildConnections();
        // A fixed seed before the path with an encounter keeps the random draws, and so the seed
        // files, the same from run to run.
        YDBase::CrtRandom::Seed(3);
        towns0.ComputeTravelPath(2, true, towns0.GetLocation(0));
        worldMap.SetGUIStatus(1);
        worldMap.SetLastClickedPinIndex(2);

        // Each saved struct sits in field 1 of the document's root.
        std::vector<uint8_t> bytes;
        // Each pass builds a fresh document, because the root refers to a different struct: the
        // whole world map uses readers 1 and 4, the single map 2 and 5.
        for (const bool whole : {true, false})
        {
            GFF4Document saved;
            GFF4StructDefinition root(YDBase::FourCC("ROOT"));
            // The struct is declared before the root, whose field type carries its index in the
            // low bits beside the flag. A negative index would turn on the flag bits as well,
            // hence the check before the cast.
            const int32_t index = whole ? WorldMap::DeclareSaveStructs(saved) : MapObject::DeclareSaveStruct(saved);
            ASSERT_GE(index, 0);
            root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
            ASSERT_GE(saved.SetRootStructDefinition(root), 0);
            ASSERT_TRUE(saved.ApplySchema());
            GFF4Struct data = saved.GetRootStruct().GetStruct(1);
            if (whole)
                worldMap.SaveState(data);
            else
                towns0.SaveState(data);
            ASSERT_TRUE(saved.Serialize(bytes));
            Write(folder, whole ? "wrld.gff" : "mapo.gff", whole ? 1 : 2, bytes, bytes.size());
            Write(folder, whole ? "wrld-cut.gff" : "mapo-cut.gff", whole ? 4 : 5, bytes, bytes.size() / 2);
        }
    }
    if (tacticsFolder)
    {
        // The map is the root struct.
        GFF4Document doc;
        const int32_t location = MapLocation::DeclareSaveStruct(doc);
        ASSERT_GE(location, 0);
        GFF4StructDefinition root(MapObject::StructType);
        CGameObject::DeclareGffFields(root);
        // Here the field is a list of location structs, so the location index is combined with two
        // flags and has to be known before the root is defined.
        root.AddField(MapObject::LocationsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(location));
        ASSERT_GE(doc.SetRootStructDefinition(root), 0);
        ASSERT_TRUE(doc.ApplySchema());
        MapObject map(InvalidObjectId, &world);
        for (const char16_t* tag : {u"camp", u"keep", u"ford", u"pass", u"extra"})
        {
            MapLocation& place = map.AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
            place.SetTag(YDBase::YDString(tag));
            place.SetStateFromScript(MapLocation::ActiveState, false);
        }
        GFF4Struct data = doc.GetRootStruct();
        map.SaveToGff(data);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc.Serialize(bytes));
        Write(tacticsFolder, "map.gff", 1, bytes, bytes.size());
        Write(tacticsFolder, "map-cut.gff", 3, bytes, bytes.size() / 2);
    }
}
}
