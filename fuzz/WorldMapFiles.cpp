// Reads the world map's outside data. The first byte chooses the reader and its parameters: byte % 3
// is 0 for a ".map" file, read into a map object whose trails are then connected and travelled
// (destination byte / 3 % 8, with an encounter when byte / 24 is odd); 1 for a saved world map
// ("WRLD" in field 1 of the root struct), loaded into a world map of two maps; 2 for a saved map
// ("MAPO" in field 1), loaded into the first of them. The rest is the GFF V4.0 document. Whatever
// was loaded must save into a fresh document with every map and location it holds.
#include "base/math/CrtRandom.h"
#include "base/objects/CGameObjectArray.h"
#include "client/story/MapLocation.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "story/worldmap/MapObject.h"
#include "story/worldmap/WorldMap.h"
#include "story/worldmap/WorldMapEnvironment.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// Nothing outside: no tables, no module, no screens.
struct QuietWorld final : WorldMapEnvironment
{
    const C2DASource* GetRulesTable(int32_t) override { return nullptr; }
    YDBase::YDString GetLocale() override { return YDBase::YDString(u"en-us"); }
    bool ResourceExists(const YDBase::YDString&) override { return false; }
    void ListMapFiles(std::vector<YDBase::YDString>&) override {}
    bool ReadMapFile(const YDBase::YDString&, std::vector<uint8_t>&) override { return false; }
    ObjectId GetModuleId() override { return InvalidObjectId; }
    void AddObjectTag(const YDBase::YDString&, ObjectId) override {}
    void RemoveObjectTag(const YDBase::YDString&, ObjectId) override {}
    void QueueModuleEvent(std::unique_ptr<CScriptEvent>) override {}
    void SignalModuleEvent(std::unique_ptr<CScriptEvent>) override {}
    bool GetCurrentAreaTag(YDBase::YDString&) override { return false; }
    bool StartAreaTransition(const YDBase::YDString&, const YDBase::YDString&) override { return false; }
    MapLocation* FindMapLocation(ObjectId) override { return nullptr; }
    MapObject* FindMapObject(ObjectId) override { return nullptr; }
    void SendScreenMessage(const Messages::Message&) override {}
    bool IsWorldMapScreenShown() override { return false; }
};

std::unique_ptr<MapObject> MakeMap(QuietWorld& world, const char16_t* tag, int count)
{
    auto map = std::make_unique<MapObject>(YDBase::YDString(tag) + u".map", &world);
    map->SetTag(YDBase::YDString(tag));
    for (int i = 0; i < count; ++i)
    {
        MapLocation& location = map->AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
        YDBase::YDString name;
        name.Format(u"l%d", i);
        location.SetTag(name);
        location.SetAreaTag(name);
    }
    return map;
}

void ReadMapFile(QuietWorld& world, const uint8_t* data, size_t size, uint8_t choice)
{
    MapObject map(YDBase::YDString(u"fuzz.map"), &world);
    map.LoadFromMemory(data, size);
    map.BuildConnections();
    YDBase::CrtRandom::Seed(choice);
    map.ComputeTravelPath(choice / 3 % 8, (choice / 24) % 2 == 1, map.GetLocation(0));
    const int32_t points = map.GetPathBeforeEncounter().Size() + map.GetPathAfterEncounter().Size();
    int32_t longest = 0;
    for (int32_t i = 0; i < map.GetTrailCount(); ++i)
    {
        MapTrail trail;
        if (!map.GetTrail(i, trail))
            std::abort();
        longest += static_cast<int32_t>(trail.points.size());
    }
    // A route uses each trail once at most.
    if (points > longest + 1)
        std::abort();
}

void SaveAndCheck(WorldMap& worldMap)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(WorldMap::DeclareSaveStructs(document)));
    if (document.SetRootStructDefinition(root) < 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = document.GetRootStruct().GetStruct(1);
    worldMap.SaveState(data);
    const GFF4List maps = data.GetList(WorldMap::MapsField);
    if (maps.GetCount() != static_cast<uint32_t>(worldMap.GetMapCount()))
        std::abort();
    for (int32_t i = 0; i < worldMap.GetMapCount(); ++i)
        if (maps.GetStructElement(static_cast<uint32_t>(i)).GetList(MapObject::LocationsField).GetCount() !=
            static_cast<uint32_t>(worldMap.GetMap(i)->GetLocationCount()))
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CGameObjectArray::Create();
    {
        QuietWorld world;
        const uint8_t choice = data[0];
        if (choice % 3 == 0)
            ReadMapFile(world, data + 1, size - 1, choice);
        else
        {
            GFF4Document input;
            WorldMap worldMap(&world);
            worldMap.AddMap(MakeMap(world, u"world", 3));
            worldMap.AddMap(MakeMap(world, u"city", 2));
            if (input.Load(data + 1, size - 1))
            {
                const GFF4Struct saved = input.GetRootStruct().GetStruct(1);
                if (!saved.IsEmpty() && choice % 3 == 1)
                    worldMap.LoadState(saved);
                else if (!saved.IsEmpty())
                    worldMap.GetMap(0)->LoadState(saved);
            }
            worldMap.GetMap(0)->BuildConnections();
            worldMap.GetMap(0)->ComputeTravelPath(worldMap.GetLastClickedPinIndex(), true, nullptr);
            SaveAndCheck(worldMap);
        }
    }
    CGameObjectArray::Destroy();
    return 0;
}
