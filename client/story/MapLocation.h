#pragma once
// MapLocation: a place on the world map (game object type 17), which the story opens, closes and
// marks for the player. The map screen observes its `State`, `LastState` and `RecentlyActivated`.
//
// This is its first form: the state the scripts set and the activation that the map shows once.
// Names, map coordinates and travel come with the world map.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <vector>

class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

// A trail of the world map that ends at a location: the location at its other end and the trail,
// as indexes into the map object's lists, and how many points the trail has. Stored as the map
// gives them; whoever follows one checks the indexes against its lists.
class MapLocationConnection
{
public:
    MapLocationConnection(int32_t otherLocation, int32_t trail, int32_t trailPoints)
        : m_otherLocation(otherLocation), m_trail(trail), m_trailPoints(trailPoints)
    {
    }
    virtual ~MapLocationConnection() = default;
    MapLocationConnection(const MapLocationConnection&) = default;
    MapLocationConnection& operator=(const MapLocationConnection&) = default;

    int32_t GetOtherLocation() const { return m_otherLocation; }
    int32_t GetTrail() const { return m_trail; }
    int32_t GetTrailPoints() const { return m_trailPoints; }

private:
    int32_t m_otherLocation;
    int32_t m_trail;
    int32_t m_trailPoints;
};

class MapLocation final : public CGameObject, public SmartData::SmartObject
{
public:
    // The state in which a location can be travelled to.
    static constexpr int32_t ActiveState = 2;

    // `requestedId` -1 asks the registry for a new id.
    explicit MapLocation(ObjectId requestedId);
    ~MapLocation() override;

    MapLocation* AsMapLocation() override { return this; }

    int32_t GetState() const { return m_state.Value(); }
    int32_t GetLastState() const { return m_lastState.Value(); }
    bool IsRecentlyActivated() const { return m_recentlyActivated.Value() != 0; }
    bool WasActivated() const { return m_activated; }

    // The first activation flags the location for the map unless `noHighlight`; the state then
    // moves on, keeping the one it leaves as the last.
    void SetStateFromScript(int32_t state, bool noHighlight);

    const TlkString& GetName() const { return m_name.Value(); }
    void SetName(const TlkString& name) { m_name.SetValue(name); }
    const YDBase::YDString& GetTag() const { return m_tag.Value(); }
    void SetTag(const YDBase::YDString& tag) { m_tag.SetValue(tag); }
    bool GetExtraFlag() const { return m_extraFlag; }
    void SetExtraFlag(bool flag) { m_extraFlag = flag; }

    // --- trails (rebuilt from the map, never saved) ---
    void AddConnection(int32_t otherLocation, int32_t trail, int32_t trailPoints);
    const std::vector<MapLocationConnection>& GetConnections() const { return m_connections; }
    void ClearConnections() { m_connections.clear(); }

    // --- save ("MAPL"): the id, name, tag, state, last state, activation and the extra flag ---
    static constexpr uint32_t StructType = YDBase::FourCC("MAPL");
    static constexpr uint32_t NameField = 16798;
    static constexpr uint32_t TagField = 16787;
    static constexpr uint32_t StateField = 16788;
    static constexpr uint32_t LastStateField = 16793;
    static constexpr uint32_t RecentlyActivatedField = 16789;
    static constexpr uint32_t ExtraFlagField = 16792;
    // The definition's index in the document; -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    // The "MAPL" definition, its fields in declaration order.
    static GFF4StructDefinition BuildSaveStruct();
    void SaveToGff(GFF4Struct& data) override;
    // The name, last state and extra flag only where stored; an empty stored name keeps the name.
    void LoadFromGff(const GFF4Struct& data);

private:
    SmartData::TlkStringAttribute m_name;
    SmartData::StringAttribute m_tag;
    SmartData::IntAttribute m_state{0};
    SmartData::IntAttribute m_lastState{0};
    SmartData::IntAttribute m_recentlyActivated{0};
    bool m_activated = false;
    bool m_extraFlag = false;
    std::vector<MapLocationConnection> m_connections;
};
