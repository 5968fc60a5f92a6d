/*
 * Owns a map's locations and trails, derives the travel graph from them and saves the locations as
 * a list. Locations and trails are added first; BuildConnections then matches trail ends to
 * location tags and stores the result in the locations as indexes into this map's lists. Those
 * indexes, like the saved list, depend on the order of adding, so a change to the lists or tags
 * calls for building the connections again.
 */
#include "client/story/MapObject.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/ObjectRegistry.h"

MapObject::MapObject(ObjectId requestedId) : CGameObject(GameObjectType::MapObject, requestedId)
{
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
}

MapObject::~MapObject()
{
    // The locations go first, each removing its own registry entry, before the map gives up its
    // id.
    m_locations.clear();
    if (ObjectRegistry::IsAvailable())
        ObjectRegistry::UnregisterId(GetId());
}

MapLocation& MapObject::AddLocation(std::unique_ptr<MapLocation> location)
{
    // The location must not be null, as the return dereferences it. The reference outlives growth
    // of the list, because the vector holds pointers.
    m_locations.push_back(std::move(location));
    return *m_locations.back();
}

MapLocation* MapObject::GetLocation(int32_t index) const
{
    return index >= 0 && index < GetLocationCount() ? m_locations[static_cast<size_t>(index)].get() : nullptr;
}

const MapTrail* MapObject::GetTrail(int32_t index) const
{
    // The pointer leads into the vector itself, so adding a trail may invalidate it.
    return index >= 0 && index < GetTrailCount() ? &m_trails[static_cast<size_t>(index)] : nullptr;
}

int32_t MapObject::FindLocationByTag(const YDBase::YDString& tag) const
{
    // With duplicate tags the lowest index wins. Null entries are skipped, so a found index can be
    // dereferenced.
    for (int32_t i = 0; i < GetLocationCount(); ++i)
        if (m_locations[static_cast<size_t>(i)] && m_locations[static_cast<size_t>(i)]->GetTag() == tag)
            return i;
    return -1;
}

void MapObject::BuildConnections()
{
    // Old connections are dropped first; otherwise a second build would double each edge.
    for (const std::unique_ptr<MapLocation>& location : m_locations)
        if (location)
            location->ClearConnections();
    for (int32_t trail = 0; trail < GetTrailCount(); ++trail)
    {
        const MapTrail& t = m_trails[static_cast<size_t>(trail)];
        const int32_t first = FindLocationByTag(t.startTag);
        const int32_t second = FindLocationByTag(t.endTag);
        // A trail with an unmatched end makes no edge but still uses up its index: if trail 1 of
        // three fails, the connections carry trails 0 and 2.
        if (first < 0 || second < 0)
            continue;
        const auto points = static_cast<int32_t>(t.points.size());
        // A trail of 12 points from location 0 to location 3 gives location 0 the edge (3, trail,
        // 12) and location 3 the edge (0, trail, 12).
        GetLocation(first)->AddConnection(second, trail, points);
        GetLocation(second)->AddConnection(first, trail, points);
    }
}

MapLocation* MapObject::GetConnectedLocation(const MapLocationConnection& connection) const
{
    // Both indexes must fit this map, so a default connection with -1 and -1 gives null.
    if (!GetTrail(connection.GetTrail()))
        return nullptr;
    return GetLocation(connection.GetOtherLocation());
}

int32_t MapObject::DeclareSaveStruct(GFF4Document& document)
{
    // The location struct is declared first, because the list field below carries its definition
    // index.
    const int32_t location = MapLocation::DeclareSaveStruct(document);
    if (location < 0)
        return -1;
    GFF4StructDefinition definition(StructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(LocationsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(location));
    return document.AddStructDefinition(definition);
}

void MapObject::SaveToGff(GFF4Struct& data)
{
    CGameObject::SaveToGff(data);
    GFF4List list = data.GetList(LocationsField);
    // Emptying the list before sizing it gives one element per location, whatever the list held
    // before.
    if (list.IsEmpty() || !list.Resize(0) || !list.Resize(static_cast<uint32_t>(m_locations.size())))
        return;
    for (size_t i = 0; i < m_locations.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
        // A null location leaves its element unfilled but keeps its slot, as loading pairs
        // elements with locations by index.
        if (m_locations[i] && !element.IsEmpty())
            m_locations[i]->SaveToGff(element);
    }
}

void MapObject::LoadFromGff(const GFF4Struct& data)
{
    if (!data.HasField(LocationsField))
        return;
    const GFF4List list = data.GetList(LocationsField);
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        // With 5 stored locations and 3 in the map, indexes 0 to 2 load and index 3 logs the error
        // and ends the loop.
        MapLocation* location = GetLocation(static_cast<int32_t>(i));
        if (!location)
        {
            QM_LOG(Error, u"World map: %u stored locations, the map has %d; the rest are left out", count,
                   GetLocationCount());
            return;
        }
        const GFF4Struct element = list.GetStructElement(i);
        // A wrong element costs only its own location; the later ones still load under their own
        // indexes.
        if (element.IsEmpty() || element.GetStructType() != MapLocation::StructType)
        {
            QM_LOG(Error, u"World map: location %u is no location struct; kept as it was", i);
            continue;
        }
        location->LoadFromGff(element);
    }
}
