#pragma once
// MapObject: a world map (game object type 19): its locations, the trails drawn between them and
// the connections that the trails make. A trail joins the two locations whose tags its ends name;
// each location then knows the other end, the trail and its length in points. The save struct
// "MAPO" holds the map's id and its locations ("MAPL") in field 16786.
//
// This is its first form: locations, trails and their connections, and the save struct. Loading
// the map resource, the player's position and travel come with the world map.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "client/story/MapLocation.h"
#include "messages/smartdata/SmartObject.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFF4Document;
class GFF4Struct;

struct MapTrail
{
    // The tags of the locations at the two ends.
    YDBase::YDString startTag;
    YDBase::YDString endTag;
    std::vector<Math::Vector3f> points;
};

class MapObject final : public CGameObject, public SmartData::SmartObject
{
public:
    static constexpr uint32_t StructType = YDBase::FourCC("MAPO");
    static constexpr uint32_t LocationsField = 16786;

    // `requestedId` -1 asks the registry for a new id.
    explicit MapObject(ObjectId requestedId);
    ~MapObject() override;
    MapObject* Clone() const override { return nullptr; }

    MapObject* AsMapObject() override { return this; }

    // The map owns its locations.
    MapLocation& AddLocation(std::unique_ptr<MapLocation> location);
    int32_t GetLocationCount() const { return static_cast<int32_t>(m_locations.size()); }
    // Null outside the list.
    MapLocation* GetLocation(int32_t index) const;
    void AddTrail(MapTrail trail) { m_trails.push_back(std::move(trail)); }
    int32_t GetTrailCount() const { return static_cast<int32_t>(m_trails.size()); }
    const MapTrail* GetTrail(int32_t index) const;

    // Each trail whose two ends both name a location (the first with the tag) connects them both
    // ways, in trail order; a trail from a location to itself gives it two connections.
    void BuildConnections();
    // The location at the other end of a connection; null when the connection names no location
    // of this map.
    MapLocation* GetConnectedLocation(const MapLocationConnection& connection) const;

    // "MAPO": the id and the list of "MAPL". The definition's index; -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    void SaveToGff(GFF4Struct& data) override;
    // The stored locations load into the map's, in order; stored ones past them are left out.
    void LoadFromGff(const GFF4Struct& data);

private:
    int32_t FindLocationByTag(const YDBase::YDString& tag) const;

    std::vector<std::unique_ptr<MapLocation>> m_locations;
    std::vector<MapTrail> m_trails;
};
