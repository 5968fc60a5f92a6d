#pragma once
// MapLocation: one pin of a world map (game object type 17). The map that holds it reads it from
// its ".map" file; the scripts open, close and mark it; the map screen observes its attributes
// ("Type", "State", "LastState", "X", "Y", "Name", "Tooltip", "Tag", "AreaTag",
// "WaypointOverride", "RecentlyActivated").
//
// Its connections are the travel graph's edges that leave it, built once from the map's trails.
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

// One edge of the travel graph, kept by the location it leaves: the location at the other end and
// the trail, as indexes into the map object's lists, and the trail's cost (its number of points).
// Stored as the map gives them; whoever follows one checks the indexes against its lists.
class MapLocationConnection
{
public:
    MapLocationConnection() = default;
    MapLocationConnection(int32_t otherLocation, int32_t trail, uint32_t cost)
        : m_otherLocation(otherLocation), m_trail(trail), m_cost(cost)
    {
    }
    virtual ~MapLocationConnection() = default;
    MapLocationConnection(const MapLocationConnection&) = default;
    MapLocationConnection& operator=(const MapLocationConnection&) = default;

    int32_t GetOtherLocation() const { return m_otherLocation; }
    int32_t GetTrail() const { return m_trail; }
    uint32_t GetCost() const { return m_cost; }

private:
    int32_t m_otherLocation = -1;
    int32_t m_trail = -1;
    uint32_t m_cost = 0;
};

class MapLocation final : public CGameObject, public SmartData::SmartObject
{
public:
    // The state in which a location can be travelled to; its first reaching flags the pin.
    static constexpr int32_t ActiveState = 2;

    // A location of a map file: it stays out of the object registry until its map registers it.
    struct Unregistered
    {
    };

    // `requestedId` -1 asks the registry for a new id.
    explicit MapLocation(ObjectId requestedId);
    MapLocation(Unregistered, ObjectId ownerMap);
    ~MapLocation() override;

    MapLocation* AsMapLocation() override { return this; }

    int32_t GetState() const { return m_state.Value(); }
    int32_t GetLastState() const { return m_lastState.Value(); }
    bool IsRecentlyActivated() const { return m_recentlyActivated.Value(); }
    bool WasActivated() const { return m_activated; }
    void SetActivated(bool activated) { m_activated = activated; }

    // The first activation flags the location for the map unless `noHighlight`; the state then
    // moves on, keeping the one it leaves as the last.
    void SetStateFromScript(int32_t state, bool noHighlight);
    // Straight from a file: the last state is the state.
    void SetInitialState(int32_t state);

    ObjectId GetOwnerMap() const { return m_ownerMap; }
    void SetOwnerMap(ObjectId map) { m_ownerMap = map; }
    int32_t GetType() const { return m_type.Value(); }
    void SetType(int32_t type) { m_type.SetValue(type); }
    uint8_t GetTravelEventValue() const { return m_travelEventValue; }
    void SetTravelEventValue(uint8_t value) { m_travelEventValue = value; }
    float GetX() const { return m_x.Value(); }
    float GetY() const { return m_y.Value(); }
    void SetPosition(float x, float y)
    {
        m_x.SetValue(x);
        m_y.SetValue(y);
    }
    const TlkString& GetName() const { return m_name.Value(); }
    void SetName(const TlkString& name) { m_name.SetValue(name); }
    const TlkString& GetTooltip() const { return m_tooltip.Value(); }
    void SetTooltip(const TlkString& tooltip) { m_tooltip.SetValue(tooltip); }
    const YDBase::YDString& GetTag() const { return m_tag.Value(); }
    void SetTag(const YDBase::YDString& tag) { m_tag.SetValue(tag); }
    const YDBase::YDString& GetAreaTag() const { return m_areaTag.Value(); }
    void SetAreaTag(const YDBase::YDString& tag) { m_areaTag.SetValue(tag); }
    const YDBase::YDString& GetWaypointOverride() const { return m_waypointOverride.Value(); }
    void SetWaypointOverride(const YDBase::YDString& tag) { m_waypointOverride.SetValue(tag); }

    // --- the travel graph (built from the map's trails, never saved) ---
    void AddConnection(int32_t otherLocation, int32_t trail, uint32_t cost);
    // False outside the list.
    bool GetConnection(int32_t index, MapLocationConnection& out) const;
    const std::vector<MapLocationConnection>& GetConnections() const { return m_connections; }
    void ClearConnections() { m_connections.clear(); }

    // Enters the location into the object registry under its id (a fresh one when the id is taken
    // or -1), unless it is there already, and names its map. The map enters the tag.
    void RegisterId(ObjectId ownerMap);

    // --- save ("MAPL"): the id, name, tag, state, last state, highlight and the activation ---
    static constexpr uint32_t StructType = YDBase::FourCC("MAPL");
    static constexpr uint32_t NameField = 16798;
    static constexpr uint32_t TagField = 16787;
    static constexpr uint32_t StateField = 16788;
    static constexpr uint32_t LastStateField = 16793;
    static constexpr uint32_t RecentlyActivatedField = 16789;
    static constexpr uint32_t ActivatedField = 16792;
    // The definition's index in the document; -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    // The "MAPL" definition, its fields in declaration order.
    static GFF4StructDefinition BuildSaveStruct();
    void SaveToGff(GFF4Struct& data) override;
    void SaveState(GFF4Struct& data) { SaveToGff(data); }
    // Restores the stored values through the setters, so observers hear of them; the status rules
    // of the scripts do not apply. An empty stored name keeps the name.
    void LoadState(const GFF4Struct& data);

private:
    void DeclareAttributes();

    ObjectId m_ownerMap = InvalidObjectId;
    SmartData::IntAttribute m_type{0};
    uint8_t m_travelEventValue = 0;
    SmartData::IntAttribute m_state{0};
    SmartData::IntAttribute m_lastState{0};
    SmartData::FloatAttribute m_x{0.0f};
    SmartData::FloatAttribute m_y{0.0f};
    SmartData::TlkStringAttribute m_name;
    SmartData::TlkStringAttribute m_tooltip;
    SmartData::StringAttribute m_tag;
    SmartData::StringAttribute m_areaTag;
    SmartData::StringAttribute m_waypointOverride;
    SmartData::BoolAttribute m_recentlyActivated{false};
    bool m_activated = false;
    std::vector<MapLocationConnection> m_connections;
};
