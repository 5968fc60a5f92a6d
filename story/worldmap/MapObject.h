#pragma once
// MapObject: one world map (game object type 19), read from a ".map" resource: the pins the party
// can travel to (its `MapLocation`s, which it owns), the trails drawn between them, the picture
// the screen shows, and the two travel paths the screen animates when the party travels (the part
// before a random encounter and the part after it). The world map (WorldMap.h) owns every map
// object of the module; the screen reads them through their attributes ("Type", "ResourceName",
// "Tag", "Locations", "TravelPathBeforeRandomEncounter", "TravelPathAfterRandomEncounter",
// "PlayerLocation").
//
// The trails make the travel graph: each joins the first locations whose tags its ends name, both
// ways, at the cost of its number of points. A travel path follows the cheapest route over it.
//
// Saved as "MAPO" with its locations ("MAPL") and travel paths ("MAPR"); everything else comes
// from the map file again when a game is loaded.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"
#include "client/story/MapLocation.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/core/CGameObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GFF4Document;
class GFF4Struct;
class WorldMapEnvironment;

namespace YDResMan
{
class ResourceHandle;
}

class MapTrailPoint
{
public:
    MapTrailPoint() = default;
    MapTrailPoint(float x, float y) : x(x), y(y) {}
    virtual ~MapTrailPoint() = default;
    MapTrailPoint(const MapTrailPoint&) = default;
    MapTrailPoint& operator=(const MapTrailPoint&) = default;

    float x = 0.0f;
    float y = 0.0f;
};

// A route between two locations, named by their tags; its points run from the first end to the
// second.
class MapTrail
{
public:
    MapTrail() = default;
    virtual ~MapTrail() = default;
    MapTrail(const MapTrail&) = default;
    MapTrail& operator=(const MapTrail&) = default;

    YDBase::YDString startTag;
    YDBase::YDString endTag;
    std::vector<MapTrailPoint> points;
};

// One point of a travel path, as the screen animates it ("X", "Y"); saved as "MAPR".
class MapTravelPoint final : public SmartData::SmartObject
{
public:
    static constexpr uint32_t StructType = YDBase::FourCC("MAPR");
    static constexpr uint32_t XField = 16794;
    static constexpr uint32_t YField = 16795;

    MapTravelPoint(float x = 0.0f, float y = 0.0f);

    float GetX() const { return m_x.Value(); }
    float GetY() const { return m_y.Value(); }

    static int32_t DeclareSaveStruct(GFF4Document& document);
    void SaveState(GFF4Struct& data) const;
    void LoadState(const GFF4Struct& data);

private:
    SmartData::FloatAttribute m_x;
    SmartData::FloatAttribute m_y;
};

class MapObject final : public CGameObject, public SmartData::SmartObject
{
public:
    static constexpr uint32_t StructType = YDBase::FourCC("MAPO");
    static constexpr uint32_t LocationsField = 16786;
    static constexpr uint32_t PathBeforeEncounterField = 16796;
    static constexpr uint32_t PathAfterEncounterField = 16797;
    static constexpr uint32_t TagField = 16784;
    static constexpr uint32_t PlayerAreaTagField = 16785;

    // The rules table whose column "map" names the pictures, by map type.
    static constexpr int32_t PictureTable = 171;

    // A map made in place: registered at once; `requestedId` -1 asks the registry for a new id.
    explicit MapObject(ObjectId requestedId, WorldMapEnvironment* environment = nullptr);
    // A map of a file (the name with its extension): it stays out of the registry until
    // RegisterIds.
    explicit MapObject(const YDBase::YDString& fileName, WorldMapEnvironment* environment = nullptr);
    ~MapObject() override;
    MapObject* Clone() const override { return nullptr; }

    MapObject* AsMapObject() override { return this; }

    // --- the ".map" file ---
    // Reads the map from its document; false (logged) when the bytes are no GFF V4.0 document.
    bool LoadFromResource(const YDResMan::ResourceHandle& resource);
    bool LoadFromMemory(const uint8_t* data, size_t size);
    void LoadFromFileStruct(const GFF4Struct& root);

    const YDBase::YDString& GetFileName() const { return m_fileName; }
    // The parent's file name (with ".map"); empty for a main map.
    const YDBase::YDString& GetParentName() const { return m_parentName; }
    const YDBase::YDString& GetTag() const { return m_tag.Value(); }
    void SetTag(const YDBase::YDString& tag) { m_tag.SetValue(tag); }
    int32_t GetType() const { return m_type.Value(); }
    const YDBase::YDString& GetResourceName() const { return m_resourceName.Value(); }

    // --- locations ---
    // The map owns its locations; a new one takes the map as its owner.
    MapLocation& AddLocation(std::unique_ptr<MapLocation> location);
    int32_t GetLocationCount() const { return m_locations.Value().Size(); }
    // Null outside the list.
    MapLocation* GetLocation(int32_t index) const;
    // The last location with the tag (where saved states go), or null.
    MapLocation* FindLocationByTag(const YDBase::YDString& tag) const;
    // The index of the first location with the tag (where trails and routes go).
    bool FindLocationIndexByTag(const YDBase::YDString& tag, int32_t& index) const;
    MapLocation* FindLocationByAreaTag(const YDBase::YDString& areaTag) const;
    MapLocation* GetPlayerLocation() const { return m_playerLocation.Value(); }
    // True when the id names a location of this map, which becomes the player's.
    bool SetPlayerLocation(ObjectId location);
    bool SetPlayerLocationByAreaTag(const YDBase::YDString& areaTag);

    // --- trails and the travel graph ---
    void AddTrail(MapTrail trail) { m_trails.push_back(std::move(trail)); }
    int32_t GetTrailCount() const { return static_cast<int32_t>(m_trails.size()); }
    // A copy of the trail; false outside the list.
    bool GetTrail(int32_t index, MapTrail& out) const;
    // Each trail whose two ends both name a location (the first with the tag) connects them both
    // ways, in trail order; a trail whose end names no location connects nothing.
    void BuildConnections();
    // The location at the other end of a connection; null when the connection names no location
    // or trail of this map.
    MapLocation* GetConnectedLocation(const MapLocationConnection& connection) const;
    // The trails of the cheapest route, in travel order; empty when the start is the destination,
    // the destination cannot be reached or either index is outside the locations.
    std::vector<int32_t> FindRoute(int32_t start, int32_t destination) const;

    // --- travel paths ---
    // Rebuilds both travel paths towards the location at `destination`, from `start` or else the
    // player's location. With a random encounter the encounter falls after k points, k in the
    // middle third of the route (drawn from YDBase::CrtRandom).
    void ComputeTravelPath(uint32_t destination, bool randomEncounter, MapLocation* start);
    const YDBase::YDDynArray<MapTravelPoint*>& GetPathBeforeEncounter() const { return m_pathBefore.Value(); }
    const YDBase::YDDynArray<MapTravelPoint*>& GetPathAfterEncounter() const { return m_pathAfter.Value(); }

    // --- merging and registration ---
    // Takes over the child's locations (which now name this map) and a copy of its trails; the
    // child keeps neither.
    void MergeFrom(MapObject& child);
    // Enters the map and its locations into the object registry and their tags into the module's
    // tag table.
    void RegisterIds();
    // Tells observers of the whole map (the world map's player-location refresh).
    void NotifyMapChanged();

    // --- save: "MAPO" with "MAPL" and "MAPR" ---
    // The definition's index; -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    void SaveToGff(GFF4Struct& data) override;
    void SaveState(GFF4Struct& data) { SaveToGff(data); }
    // Stored locations go to the location with their tag, skipped when none has it.
    void LoadState(const GFF4Struct& data);

private:
    void DeclareAttributes();
    static void DeletePoints(SmartData::ObjectArrayAttribute<MapTravelPoint>& path);
    void ClearTravelPaths();
    void DestroyOwned();
    void LoadPicture();
    void ReadPath(const GFF4Struct& data, uint32_t label, SmartData::ObjectArrayAttribute<MapTravelPoint>& path);
    static void WritePath(GFF4Struct& data, uint32_t label, const YDBase::YDDynArray<MapTravelPoint*>& path);

    WorldMapEnvironment* m_environment;
    YDBase::YDString m_fileName;
    YDBase::YDString m_parentName;
    bool m_tagsEntered = false;

    SmartData::IntAttribute m_type{0};
    SmartData::StringAttribute m_resourceName;
    SmartData::StringAttribute m_tag;
    SmartData::ObjectArrayAttribute<MapLocation> m_locations;
    std::vector<MapTrail> m_trails;
    SmartData::ObjectArrayAttribute<MapTravelPoint> m_pathBefore;
    SmartData::ObjectArrayAttribute<MapTravelPoint> m_pathAfter;
    SmartData::ObjectPointerAttribute<MapLocation> m_playerLocation;
};
