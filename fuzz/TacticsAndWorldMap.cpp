// Reads a creature's tactics and a world map's locations from outside data. The first byte
// chooses: even, the rest is a GFF V4.0 document whose root struct holds the tactics ("PTT1") in
// field 16822, loaded into fresh tactics; odd, the rest is a document whose root is a world map
// ("MAPO"), loaded into a map of four locations. Whatever was loaded must save into a fresh
// document with every row, slot and location it holds.
#include "base/objects/CGameObjectArray.h"
#include "client/story/MapLocation.h"
#include "story/worldmap/MapObject.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/PartyTactics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
constexpr uint32_t TacticsField = 16822;
constexpr uint32_t EntriesField = 16824;
constexpr uint32_t SlotsField = 16836;

void LoadTactics(const GFF4Document& input)
{
    PartyTactics tactics;
    tactics.LoadFromGff(input.GetRootStruct());
    const int32_t rows = tactics.GetNumTactics();
    for (int32_t slot = 0; slot < tactics.GetNumCustomSlots(); ++slot)
        for (const PartyTacticEntry* row : tactics.GetCustomPreset(slot))
            if (!row)
                std::abort();

    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("OWN1"));
    PartyTactics::DeclareGffStructs(root, document);
    if (document.SetRootStructDefinition(root) < 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct owner = document.GetRootStruct();
    tactics.SaveToGff(owner);
    const GFF4Struct saved = owner.GetStruct(TacticsField);
    if (saved.GetList(EntriesField).GetCount() != static_cast<uint32_t>(rows) ||
        saved.GetList(SlotsField).GetCount() != static_cast<uint32_t>(tactics.GetNumCustomSlots()))
        std::abort();
}

void LoadMap(const GFF4Document& input)
{
    MapObject map(InvalidObjectId);
    for (int i = 0; i < 4; ++i)
        map.AddLocation(std::make_unique<MapLocation>(InvalidObjectId));
    map.LoadState(input.GetRootStruct());
    map.BuildConnections();

    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(MapObject::DeclareSaveStruct(document)));
    if (document.SetRootStructDefinition(root) < 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = document.GetRootStruct().GetStruct(1);
    map.SaveToGff(data);
    if (data.GetList(MapObject::LocationsField).GetCount() != 4)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CGameObjectArray::Create();
    {
        GFF4Document input;
        if (input.Load(data + 1, size - 1))
        {
            if (data[0] % 2 == 0)
                LoadTactics(input);
            else
                LoadMap(input);
        }
    }
    CGameObjectArray::Destroy();
    return 0;
}
