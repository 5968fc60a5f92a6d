/*
 * Holds a world map read from a ".map" document: its locations, the trails between them and the
 * points of the current journey. Loading fills the locations and trails, BuildConnections turns
 * the trails' end tags into links by list index, the route search follows those links, and
 * ComputeTravelPath strings the found trails into points, in two parts when an encounter
 * interrupts the journey. Locations and travel points are owned by raw pointer, so moving them
 * between lists or maps must leave one owner. Trails are not saved, and stored locations are
 * matched by tag to existing ones, so the ".map" data must be in before LoadState.
 */
#include "story/worldmap/MapObject.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/rules/C2DASource.h"
#include "story/worldmap/WorldMapEnvironment.h"
#include "world/core/ObjectRegistry.h"

#include <limits>

namespace
{
using YDBase::YDString;

// The ".map" document.
constexpr uint32_t FileTagLabel = 24000;
constexpr uint32_t FileTypeLabel = 24001;
constexpr uint32_t FileLocationsLabel = 24002;
constexpr uint32_t FileParentLabel = 24012;
constexpr uint32_t FileTrailsLabel = 24014;
constexpr uint32_t LocationStateLabel = 24003;
constexpr uint32_t LocationXLabel = 24004;
constexpr uint32_t LocationYLabel = 24005;
constexpr uint32_t LocationNameLabel = 24006;
constexpr uint32_t LocationTooltipLabel = 24020;
constexpr uint32_t LocationTagLabel = 24007;
constexpr uint32_t LocationAreaTagLabel = 24008;
constexpr uint32_t LocationWaypointLabel = 24013;
constexpr uint32_t LocationTravelEventLabel = 24009;
constexpr uint32_t LocationTypeLabel = 24010;
constexpr uint32_t TrailStartLabel = 24015;
constexpr uint32_t TrailEndLabel = 24016;
constexpr uint32_t TrailPointsLabel = 24017;
constexpr uint32_t PointXLabel = 24018;
constexpr uint32_t PointYLabel = 24019;

constexpr uint32_t PictureColumn = Crc32Wide(u"map");

// A null environment selects the running default, so m_environment is set from construction on and
// is used without null checks.
WorldMapEnvironment& Pick(WorldMapEnvironment* environment)
{
    return environment ? *environment : WorldMapEnvironment::Default();
}

// An id alone does not prove registration: a map read from a file starts with the invalid id, and
// the id may belong to another object in the registry. Comparing the found pointer keeps the
// destructor and LoadState from unregistering someone else's entry.
bool IsRegistered(const CGameObject& object, const CGameObject* self)
{
    return object.GetId() != InvalidObjectId && ObjectRegistry::IsAvailable() &&
           ObjectRegistry::Find(object.GetId()) == self;
}

// The cheapest route between two locations: Dijkstra's search from the destination towards the
// start, so that following the predecessors from the start walks in travel order. On equal
// distances the lowest index is picked; a connection relaxes its target only when strictly
// cheaper, so between two equal trails the first relaxed stays.
class MapPathFinder
{
public:
    explicit MapPathFinder(const MapObject& map) : m_map(map) {}

    // Returns trail indices in travel order. The result is empty for an index out of range, for a
    // start equal to the destination and for a start that cannot be reached. Searching backwards
    // gives the same cost as searching forwards because BuildConnections adds every trail in both
    // directions at one cost.
    std::vector<int32_t> Find(int32_t start, int32_t destination)
    {
        std::vector<int32_t> route;
        const int32_t count = m_map.GetLocationCount();
        if (start < 0 || start >= count || destination < 0 || destination >= count)
            return route;
        const auto size = static_cast<size_t>(count);
        // A distance of 0 here means nothing by itself; it counts once the location is marked open
        // or closed.
        m_distance.assign(size, 0);
        m_open.assign(size, 0);
        m_closed.assign(size, 0);
        m_predecessor.assign(size, -1);
        m_trail.assign(size, -1);
        m_distance[static_cast<size_t>(destination)] = 0;
        m_open[static_cast<size_t>(destination)] = 1;

        int32_t picked = -1;
        for (;;)
        {
            // Picking the start ends the search early, since a picked location's distance is
            // final. A result of -1 means that everything reachable from the destination was
            // closed without meeting the start.
            picked = PickOpen();
            if (picked < 0 || picked == start)
                break;
            const auto at = static_cast<size_t>(picked);
            const MapLocation* location = m_map.GetLocation(picked);
            for (const MapLocationConnection& connection : location->GetConnections())
            {
                const int32_t target = connection.GetOtherLocation();
                if (target < 0 || target >= count)
                    continue;
                const auto to = static_cast<size_t>(target);
                // A closed location already has its cheapest distance. Skipping it also keeps its
                // predecessor fixed, so the later walk cannot be led into a loop.
                if (m_closed[to])
                    continue;
                // The total is kept in 64 bits, so adding up 32-bit trail costs along a route does
                // not wrap.
                const uint64_t distance = m_distance[at] + connection.GetCost();
                // The open mark is tested first because an unvisited location still holds the
                // initial 0, which would otherwise beat any real distance.
                if (m_open[to] && distance >= m_distance[to])
                    continue;
                // The predecessor is the next stop towards the destination, and the trail is the
                // one leading there. For a route 0, 1, 2 with destination 2, predecessor[1] is 2
                // and predecessor[0] is 1, so the walk from 0 yields trail[0] and then trail[1].
                m_predecessor[to] = picked;
                m_distance[to] = distance;
                m_trail[to] = connection.GetTrail();
                m_open[to] = 1;
            }
        }
        if (picked != start || start == destination)
            return route;
        // The walk is bounded: each step leaves a location for one nearer the destination.
        int32_t current = start;
        for (int32_t steps = 0; current != destination && current >= 0 && steps < count; ++steps)
        {
            route.push_back(m_trail[static_cast<size_t>(current)]);
            current = m_predecessor[static_cast<size_t>(current)];
        }
        // A walk that did not arrive is dropped whole, so a caller gets a full route or none.
        if (current != destination)
            route.clear();
        return route;
    }

    uint64_t GetDistance(int32_t location) const { return m_distance[static_cast<size_t>(location)]; }

private:
    // The open location nearest the destination (the lowest index among equals), now closed; -1
    // when none is open.
    int32_t PickOpen()
    {
        // A linear scan instead of a heap: scanning upwards with a strict comparison is what makes
        // the lowest index win a tie, and routes with equal costs depend on it.
        int32_t best = -1;
        for (size_t i = 0; i < m_open.size(); ++i)
            if (m_open[i] && (best < 0 || m_distance[i] < m_distance[static_cast<size_t>(best)]))
                best = static_cast<int32_t>(i);
        if (best >= 0)
        {
            m_open[static_cast<size_t>(best)] = 0;
            m_closed[static_cast<size_t>(best)] = 1;
        }
        return best;
    }

    // Held by reference: the finder must not outlive the map, and the map's connections must not
    // change during a search.
    const MapObject& m_map;
    std::vector<uint64_t> m_distance;
    std::vector<uint8_t> m_open;
    std::vector<uint8_t> m_closed;
    std::vector<int32_t> m_predecessor;
    std::vector<int32_t> m_trail;
};
}

// --- travel points ------------------------------------------------------------------------------

MapTravelPoint::MapTravelPoint(float x, float y) : m_x(x), m_y(y)
{
    DeclareAttribute(u"X", m_x);
    DeclareAttribute(u"Y", m_y);
}

// Returns the index of the new definition; MapObject::DeclareSaveStruct builds it into the type of
// its two path fields.
int32_t MapTravelPoint::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(StructType);
    definition.AddField(XField, GFF4::Float);
    definition.AddField(YField, GFF4::Float);
    return document.AddStructDefinition(definition);
}

void MapTravelPoint::SaveState(GFF4Struct& data) const
{
    data.SetFloatField(XField, GetX());
    data.SetFloatField(YField, GetY());
}

// A missing coordinate loads as 0.
void MapTravelPoint::LoadState(const GFF4Struct& data)
{
    m_x.SetValue(data.GetFloatField(XField, 0.0f));
    m_y.SetValue(data.GetFloatField(YField, 0.0f));
}

// --- the map ------------------------------------------------------------------------------------

MapObject::MapObject(ObjectId requestedId, WorldMapEnvironment* environment)
    : CGameObject(GameObjectType::MapObject, requestedId), m_environment(&Pick(environment))
{
    // The id kept is the one Register returns, which replaces the requested one. Without a
    // registry the requested id stays and the map is unregistered.
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    DeclareAttributes();
}

// Creates the map without an id or a registry entry, so it can be loaded and merged into another
// map first; RegisterIds enters it later if it is to be used itself.
MapObject::MapObject(const YDString& fileName, WorldMapEnvironment* environment)
    : CGameObject(GameObjectType::MapObject, InvalidObjectId), m_environment(&Pick(environment)), m_fileName(fileName)
{
    DeclareAttributes();
}

void MapObject::DeclareAttributes()
{
    m_playerLocation.SetValue(nullptr);
    DeclareAttribute(u"Type", m_type);
    DeclareAttribute(u"ResourceName", m_resourceName);
    DeclareAttribute(u"Tag", m_tag);
    DeclareAttribute(u"Locations", m_locations);
    DeclareAttribute(u"TravelPathBeforeRandomEncounter", m_pathBefore);
    DeclareAttribute(u"TravelPathAfterRandomEncounter", m_pathAfter);
    DeclareAttribute(u"PlayerLocation", m_playerLocation);
}

MapObject::~MapObject()
{
    // The tag entry is removed under the map's tag and id, so this comes while both still hold.
    // The locations' entries follow in DestroyOwned, before each location is deleted.
    if (m_tagsEntered)
        m_environment->RemoveObjectTag(GetTag(), GetId());
    if (IsRegistered(*this, this))
        ObjectRegistry::UnregisterId(GetId());
    DestroyOwned();
}

void MapObject::DestroyOwned()
{
    // The player location points into the list deleted below, so it is cleared first and never
    // dangles.
    m_playerLocation.MutableValue() = nullptr;
    for (MapLocation* location : m_locations.Value())
    {
        if (m_tagsEntered)
            m_environment->RemoveObjectTag(location->GetTag(), location->GetId());
        delete location;
    }
    m_locations.MutableValue().Clear();
    ClearTravelPaths();
    m_trails.clear();
}

// --- the ".map" file ----------------------------------------------------------------------------

bool MapObject::LoadFromResource(const YDResMan::ResourceHandle& resource)
{
    return LoadFromMemory(resource.GetData(), resource.GetSize());
}

// Null data, a size of 0 and bytes that do not parse all return false before anything is written,
// so a failed load leaves the map as it was.
bool MapObject::LoadFromMemory(const uint8_t* data, size_t size)
{
    GFF4Document document;
    if (!data || size == 0 || !document.Load(data, size))
    {
        QM_LOG(Error, u"World map: \"%ls\" is no map document; the map stays empty", m_fileName.c_str());
        return false;
    }
    LoadFromFileStruct(document.GetRootStruct());
    return true;
}

// Locations and trails are appended to what the map already holds; nothing is cleared here.
// Connections are not built either, so BuildConnections has to run before a route is asked for.
void MapObject::LoadFromFileStruct(const GFF4Struct& root)
{
    m_tag.SetValue(root.ReadStringField(FileTagLabel, YDString()));
    m_parentName = root.ReadStringField(FileParentLabel, YDString());
    // The suffix is added only to a real name, so an empty parent name keeps meaning that the file
    // names no parent.
    if (!m_parentName.IsEmpty())
        m_parentName += u".map";
    // The type must be set before LoadPicture, which uses it as the row of the picture table.
    m_type.SetValue(root.GetByteField(FileTypeLabel, 0));
    LoadPicture();

    const GFF4List locations = root.GetList(FileLocationsLabel);
    const uint32_t locationCount = locations.IsEmpty() ? 0 : locations.GetCount();
    for (uint32_t i = 0; i < locationCount; ++i)
    {
        const GFF4Struct data = locations.GetStructElement(i);
        // The location gets no registry entry yet; RegisterIds does that once the map has its
        // final id. The unique_ptr holds it until the list takes ownership below.
        auto location = std::make_unique<MapLocation>(MapLocation::Unregistered{}, GetId());
        // An empty element still adds a location with default values, so list indices match the
        // positions in the file.
        if (!data.IsEmpty())
        {
            location->SetInitialState(data.GetByteField(LocationStateLabel, 0));
            location->SetPosition(static_cast<float>(data.GetInt32Field(LocationXLabel, 0)),
                                  static_cast<float>(data.GetInt32Field(LocationYLabel, 0)));
            location->SetName(data.GetTalkStringField(LocationNameLabel, TlkString()));
            location->SetTooltip(data.GetTalkStringField(LocationTooltipLabel, TlkString()));
            location->SetTag(data.ReadStringField(LocationTagLabel, YDString()));
            location->SetAreaTag(data.ReadStringField(LocationAreaTagLabel, YDString()));
            location->SetWaypointOverride(data.ReadStringField(LocationWaypointLabel, YDString()));
            location->SetTravelEventValue(data.GetByteField(LocationTravelEventLabel, 0));
            location->SetType(data.GetByteField(LocationTypeLabel, 0));
        }
        m_locations.MutableValue().Add(location.release());
    }
    // The list is filled through MutableValue and announced once here, rather than once per
    // location.
    m_locations.NotifyChanged();

    const GFF4List trails = root.GetList(FileTrailsLabel);
    const uint32_t trailCount = trails.IsEmpty() ? 0 : trails.GetCount();
    for (uint32_t i = 0; i < trailCount; ++i)
    {
        const GFF4Struct data = trails.GetStructElement(i);
        MapTrail trail;
        if (!data.IsEmpty())
        {
            trail.startTag = data.ReadStringField(TrailStartLabel, YDString());
            trail.endTag = data.ReadStringField(TrailEndLabel, YDString());
            const GFF4List points = data.GetList(TrailPointsLabel);
            const uint32_t pointCount = points.IsEmpty() ? 0 : points.GetCount();
            trail.points.reserve(pointCount);
            for (uint32_t p = 0; p < pointCount; ++p)
            {
                const GFF4Struct point = points.GetStructElement(p);
                trail.points.emplace_back(static_cast<float>(point.GetInt32Field(PointXLabel, 0)),
                                          static_cast<float>(point.GetInt32Field(PointYLabel, 0)));
            }
        }
        m_trails.push_back(std::move(trail));
    }
}

// The picture is localised; a locale without its own picture falls back to the English one.
void MapObject::LoadPicture()
{
    // The map type selects the row. With a base of "wide" and the locale "de-de" the name tried
    // first is "wide_de-de.dds", and if that resource does not exist, "wide_en-us.dds".
    const C2DASource* table = m_environment->GetRulesTable(PictureTable);
    YDString base;
    if (!table || !table->GetString(GetType(), PictureColumn, base))
    {
        QM_LOG(Warning, u"World map: \"%ls\" has map type %d, which rules table %d does not name; no picture",
               m_fileName.c_str(), GetType(), PictureTable);
        // Clearing the name keeps the picture of an earlier type from staying on a map whose type
        // has no row.
        m_resourceName.SetValue(YDString());
        return;
    }
    YDString name = base + u"_" + m_environment->GetLocale() + u".dds";
    if (!m_environment->ResourceExists(name))
        name = base + u"_en-us.dds";
    m_resourceName.SetValue(name);
}

// --- locations ----------------------------------------------------------------------------------

MapLocation& MapObject::AddLocation(std::unique_ptr<MapLocation> location)
{
    // The map takes ownership and the pointer must not be null. The returned reference lasts until
    // the map deletes the location, or until a map that took it over in a merge does.
    location->SetOwnerMap(GetId());
    m_locations.MutableValue().Add(location.release());
    m_locations.NotifyChanged();
    return *m_locations.Value()[m_locations.Value().Size() - 1];
}

MapLocation* MapObject::GetLocation(int32_t index) const
{
    return index >= 0 && index < GetLocationCount() ? m_locations.Value()[index] : nullptr;
}

// When several locations share a tag the last one is returned, whereas FindLocationIndexByTag
// returns the first. Swapping one for the other changes the result for duplicate tags.
MapLocation* MapObject::FindLocationByTag(const YDString& tag) const
{
    MapLocation* found = nullptr;
    for (MapLocation* location : m_locations.Value())
        if (location->GetTag() == tag)
            found = location;
    return found;
}

// On failure the index is left untouched; callers preset it to -1.
bool MapObject::FindLocationIndexByTag(const YDString& tag, int32_t& index) const
{
    for (int32_t i = 0; i < GetLocationCount(); ++i)
        if (m_locations.Value()[i]->GetTag() == tag)
        {
            index = i;
            return true;
        }
    return false;
}

MapLocation* MapObject::FindLocationByAreaTag(const YDString& areaTag) const
{
    for (MapLocation* location : m_locations.Value())
        if (location->GetAreaTag() == areaTag)
            return location;
    return nullptr;
}

// The environment may resolve the id to a location of another map, so the pointer is also looked
// for in this map's own list. A foreign or unknown id returns false and keeps the current player
// location.
bool MapObject::SetPlayerLocation(ObjectId id)
{
    MapLocation* location = m_environment->FindMapLocation(id);
    if (!location)
        return false;
    for (MapLocation* own : m_locations.Value())
        if (own == location)
        {
            m_playerLocation.SetValue(location);
            return true;
        }
    return false;
}

// The first location with the area tag wins; without a match the player stays where they were.
bool MapObject::SetPlayerLocationByAreaTag(const YDString& areaTag)
{
    MapLocation* location = FindLocationByAreaTag(areaTag);
    if (!location)
        return false;
    m_playerLocation.SetValue(location);
    return true;
}

// --- trails and routes --------------------------------------------------------------------------

bool MapObject::GetTrail(int32_t index, MapTrail& out) const
{
    if (index < 0 || index >= GetTrailCount())
        return false;
    out = m_trails[static_cast<size_t>(index)];
    return true;
}

// Connections store list indices of locations and trails, so this has to run again after a merge.
// Clearing first lets it be repeated without doubling the links.
void MapObject::BuildConnections()
{
    for (MapLocation* location : m_locations.Value())
        location->ClearConnections();
    for (int32_t trail = 0; trail < GetTrailCount(); ++trail)
    {
        const MapTrail& t = m_trails[static_cast<size_t>(trail)];
        int32_t first = -1;
        int32_t second = -1;
        // A trail with an end that is not in the list is skipped but stays in m_trails, so it can
        // connect once a merge brings in the missing location.
        if (!FindLocationIndexByTag(t.startTag, first) || !FindLocationIndexByTag(t.endTag, second))
            continue;
        // The cost is the number of points, not a measured length: a trail with 5 points costs 5
        // either way, and one without points costs 0.
        const auto cost = static_cast<uint32_t>(t.points.size());
        GetLocation(first)->AddConnection(second, trail, cost);
        GetLocation(second)->AddConnection(first, trail, cost);
    }
}

MapLocation* MapObject::GetConnectedLocation(const MapLocationConnection& connection) const
{
    // A stale trail index counts as no connection, even when the location index is valid.
    if (connection.GetTrail() < 0 || connection.GetTrail() >= GetTrailCount())
        return nullptr;
    return GetLocation(connection.GetOtherLocation());
}

std::vector<int32_t> MapObject::FindRoute(int32_t start, int32_t destination) const
{
    return MapPathFinder(*this).Find(start, destination);
}

// --- travel paths -------------------------------------------------------------------------------

void MapObject::DeletePoints(SmartData::ObjectArrayAttribute<MapTravelPoint>& path)
{
    // Deletes without announcing the change; ComputeTravelPath and ReadPath notify after the new
    // points are in.
    for (MapTravelPoint* point : path.Value())
        delete point;
    path.MutableValue().Clear();
}

void MapObject::ClearTravelPaths()
{
    DeletePoints(m_pathBefore);
    DeletePoints(m_pathAfter);
}

// Replaces both paths, even when no route is found, in which case they end up empty unless the
// encounter midpoint below applies. A null start means the player's location. The destination is
// unsigned, so a -1 cast to it becomes 4294967295 and fails the range check.
void MapObject::ComputeTravelPath(uint32_t destination, bool randomEncounter, MapLocation* start)
{
    ClearTravelPaths();
    if (!start)
        start = GetPlayerLocation();
    int32_t startIndex = -1;
    // The destination comes from the screen or a save: outside the list it leads nowhere.
    const bool known = destination < static_cast<uint32_t>(GetLocationCount());
    if (start && known && FindLocationIndexByTag(start->GetTag(), startIndex))
    {
        YDString current = start->GetTag();
        for (const int32_t index : FindRoute(startIndex, static_cast<int32_t>(destination)))
        {
            if (index < 0 || index >= GetTrailCount())
                break;
            const MapTrail& trail = m_trails[static_cast<size_t>(index)];
            // A trail is stored in one direction but travelled in both. If it does not start at
            // the current tag it is read backwards: points p0, p1, p2 come out as p2, p1, p0, and
            // the journey continues from the trail's start tag.
            const bool forward = trail.startTag == current;
            const size_t count = trail.points.size();
            for (size_t i = 0; i < count; ++i)
            {
                const MapTrailPoint& point = trail.points[forward ? i : count - 1 - i];
                m_pathAfter.MutableValue().Add(new MapTravelPoint(point.x, point.y));
            }
            current = forward ? trail.endTag : trail.startTag;
        }

        if (randomEncounter)
        {
            const int32_t n = m_pathAfter.Value().Size();
            if (n >= 1)
            {
                // The encounter happens in the middle third of the route.
                const int32_t third = n / 3;
                // k is how many points lie before the encounter. With n = 10, third is 3 and the
                // random part runs from 0 to 3, so k is 4 to 7. With n = 1, k is 1 and nothing
                // remains after it. k is at least 1 and at most n - third, so the first path is
                // never empty and the copy stays within the list.
                const int32_t k = YDBase::CrtRandom::Next() % (n - 2 * third) + third + 1;
                YDBase::YDDynArray<MapTravelPoint*>& after = m_pathAfter.MutableValue();
                // The pointers are shared out, not the points copied. Replacing the old list with
                // the remainder leaves each point in exactly one path; otherwise ClearTravelPaths
                // would delete it twice.
                for (int32_t i = 0; i < k; ++i)
                    m_pathBefore.MutableValue().Add(after[i]);
                YDBase::YDDynArray<MapTravelPoint*> rest;
                for (int32_t i = k; i < n; ++i)
                    rest.Add(after[i]);
                after = rest;
            }
            else if (const MapLocation* to = GetLocation(static_cast<int32_t>(destination)); to && GetPlayerLocation())
            {
                // The route gave no points, so the encounter is placed halfway between the two
                // locations: (10, 20) and (30, 40) give (20, 30).
                const MapLocation* from = GetPlayerLocation();
                m_pathBefore.MutableValue().Add(
                    new MapTravelPoint((from->GetX() + to->GetX()) * 0.5f, (from->GetY() + to->GetY()) * 0.5f));
            }
        }
    }
    // Announced once both lists are final, and also when they were merely emptied, so observers do
    // not keep showing the previous journey.
    m_pathBefore.NotifyChanged();
    m_pathAfter.NotifyChanged();
}

// --- merging and registration -------------------------------------------------------------------

void MapObject::MergeFrom(MapObject& child)
{
    // Merging a map into itself would append to the list being walked and then clear it, losing
    // every location.
    if (&child == this)
        return;
    for (MapLocation* location : child.m_locations.Value())
    {
        // The location objects themselves move over, so pointers to them stay valid, but their
        // indices change. With 4 locations here, the child's location 0 becomes 4 while its
        // connections still use the old numbers, hence the need for BuildConnections afterwards.
        location->SetOwnerMap(GetId());
        m_locations.MutableValue().Add(location);
    }
    // The child's player location now belongs to this map, so the child must not keep pointing at
    // it. This map's own player location is unchanged.
    if (child.GetPlayerLocation())
        child.m_playerLocation.SetValue(nullptr);
    // The list is emptied without deleting, because ownership has passed to this map; the child's
    // destructor would otherwise free the same locations.
    child.m_locations.MutableValue().Clear();
    m_locations.NotifyChanged();
    child.m_locations.NotifyChanged();
    for (const MapTrail& trail : child.m_trails)
        m_trails.push_back(trail);
    child.m_trails.clear();
}

void MapObject::RegisterIds()
{
    // A map built with a requested id may be registered already. The map needs its id before the
    // loop below, which passes it to each location.
    if (!IsRegistered(*this, this) && ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    // A second call adds no duplicate tags, but it also does not reach locations added since the
    // first, so child maps are to be merged before registering.
    if (m_tagsEntered)
        return;
    // This flag tells the destructor to take the tags out again.
    m_tagsEntered = true;
    m_environment->AddObjectTag(GetTag(), GetId());
    for (MapLocation* location : m_locations.Value())
    {
        location->RegisterId(GetId());
        m_environment->AddObjectTag(location->GetTag(), location->GetId());
    }
}

void MapObject::NotifyMapChanged()
{
    // Announces the player location without changing its value, which serves as the signal that
    // the map as a whole changed.
    m_playerLocation.NotifyChanged();
}

// --- save ---------------------------------------------------------------------------------------

int32_t MapObject::DeclareSaveStruct(GFF4Document& document)
{
    // The element structs are defined first because their indices are combined into the list field
    // types below. If either fails, -1 is returned and the map struct is not added.
    const int32_t location = MapLocation::DeclareSaveStruct(document);
    const int32_t point = location < 0 ? -1 : MapTravelPoint::DeclareSaveStruct(document);
    if (point < 0)
        return -1;
    GFF4StructDefinition definition(StructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(LocationsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(location));
    definition.AddField(PathBeforeEncounterField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(point));
    definition.AddField(PathAfterEncounterField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(point));
    definition.AddField(TagField, GFF4::String);
    definition.AddField(PlayerAreaTagField, GFF4::String);
    return document.AddStructDefinition(definition);
}

void MapObject::WritePath(GFF4Struct& data, uint32_t label, const YDBase::YDDynArray<MapTravelPoint*>& path)
{
    // If the list is missing or cannot be resized, the path is left out and the rest of the save
    // goes on.
    GFF4List list = data.GetList(label);
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(path.Size())))
        return;
    for (int32_t i = 0; i < path.Size(); ++i)
        if (GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i)); !element.IsEmpty())
            path[i]->SaveState(element);
}

void MapObject::SaveToGff(GFF4Struct& data)
{
    CGameObject::SaveToGff(data);
    // Locations are written in list order, but LoadState finds them by tag, so the order may
    // differ when the save is loaded.
    GFF4List list = data.GetList(LocationsField);
    if (!list.IsEmpty() && list.Resize(static_cast<uint32_t>(GetLocationCount())))
        for (int32_t i = 0; i < GetLocationCount(); ++i)
            if (GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i)); !element.IsEmpty())
                m_locations.Value()[i]->SaveState(element);
    WritePath(data, PathBeforeEncounterField, m_pathBefore.Value());
    WritePath(data, PathAfterEncounterField, m_pathAfter.Value());
    data.SetStringField(TagField, GetTag());
    // The player's place is saved as an area tag, not as an id or index. Without a player location
    // the field is not set.
    if (const MapLocation* player = GetPlayerLocation())
        data.SetStringField(PlayerAreaTagField, player->GetAreaTag());
}

void MapObject::ReadPath(const GFF4Struct& data, uint32_t label, SmartData::ObjectArrayAttribute<MapTravelPoint>& path)
{
    // The old points go first, so a save without this field leaves an empty path instead of the
    // previous one.
    DeletePoints(path);
    const GFF4List list = data.HasField(label) ? data.GetList(label) : GFF4List();
    const uint32_t count = list.IsEmpty() ? 0 : list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        auto* point = new MapTravelPoint();
        point->LoadState(element);
        path.MutableValue().Add(point);
    }
    path.NotifyChanged();
}

void MapObject::LoadState(const GFF4Struct& data)
{
    if (data.HasField(ObjectIdField))
    {
        // A registered map gives up its current entry and registers again under the stored id,
        // keeping whatever id Register returns. An unregistered map just takes the stored number,
        // and an equal id changes nothing.
        const auto stored = static_cast<ObjectId>(data.GetInt32Field(ObjectIdField, static_cast<int32_t>(GetId())));
        if (stored != GetId() && IsRegistered(*this, this))
        {
            ObjectRegistry::UnregisterId(GetId());
            SetId(ObjectRegistry::Register(stored, this));
        }
        else if (stored != GetId())
            SetId(stored);
    }
    const GFF4List locations = data.HasField(LocationsField) ? data.GetList(LocationsField) : GFF4List();
    const uint32_t count = locations.IsEmpty() ? 0 : locations.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = locations.GetStructElement(i);
        if (element.IsEmpty() || element.GetStructType() != MapLocation::StructType)
        {
            QM_LOG(Error, u"World map: stored location %u of \"%ls\" is no location struct; skipped", i,
                   GetTag().c_str());
            continue;
        }
        // Stored state is applied to locations that already exist and none are created; an entry
        // whose tag is not on the map is passed over.
        if (MapLocation* location = FindLocationByTag(element.ReadStringField(MapLocation::TagField, YDString())))
            location->LoadState(element);
    }
    ReadPath(data, PathBeforeEncounterField, m_pathBefore);
    ReadPath(data, PathAfterEncounterField, m_pathAfter);
    // A map saved without a player location stores no area tag: no location stands for none.
    if (const YDString area = data.ReadStringField(PlayerAreaTagField, YDString()); !area.IsEmpty())
        SetPlayerLocationByAreaTag(area);
}
