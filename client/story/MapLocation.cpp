/*
 * Keeps one map pin's state, its place in the object registry, its outgoing connections and its
 * saved form. Values that the screen observes live in attributes bound by name in
 * DeclareAttributes, which both constructors call. A pin is registered either by the public
 * constructor or later by RegisterId; the destructor and LoadState both check that the registry
 * entry is really this object before they touch it. Script changes go through SetStateFromScript,
 * which tracks activation and the last state, while file values bypass those rules.
 */
#include "client/story/MapLocation.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/ObjectRegistry.h"

MapLocation::MapLocation(ObjectId requestedId) : CGameObject(GameObjectType::MapLocation, requestedId)
{
    // The registry may answer with another id than the one asked for, so its answer is stored
    // back.
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    DeclareAttributes();
}

MapLocation::MapLocation(Unregistered, ObjectId ownerMap)
    : CGameObject(GameObjectType::MapLocation, InvalidObjectId), m_ownerMap(ownerMap)
{
    DeclareAttributes();
}

void MapLocation::DeclareAttributes()
{
    DeclareAttribute(u"Type", m_type);
    DeclareAttribute(u"State", m_state);
    DeclareAttribute(u"LastState", m_lastState);
    DeclareAttribute(u"X", m_x);
    DeclareAttribute(u"Y", m_y);
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Tooltip", m_tooltip);
    DeclareAttribute(u"Tag", m_tag);
    DeclareAttribute(u"AreaTag", m_areaTag);
    DeclareAttribute(u"WaypointOverride", m_waypointOverride);
    DeclareAttribute(u"RecentlyActivated", m_recentlyActivated);
}

MapLocation::~MapLocation()
{
    // An unregistered pin can carry an id that belongs to another object, for instance one
    // restored by LoadState. Comparing the entry with this keeps that object registered.
    if (GetId() != InvalidObjectId && ObjectRegistry::IsAvailable() && ObjectRegistry::Find(GetId()) == this)
        ObjectRegistry::UnregisterId(GetId());
}

void MapLocation::SetStateFromScript(int32_t state, bool noHighlight)
{
    // m_activated latches on the first move into ActiveState, even with noHighlight, so a later
    // activation no longer highlights the pin. From state 0, a call with 2 sets the latch and the
    // highlight, then leaves last state 0 and state 2.
    if (!m_activated && m_state.Value() != ActiveState && state == ActiveState)
    {
        m_activated = true;
        if (!noHighlight)
            m_recentlyActivated.SetValue(true);
    }
    // Setting the same state again must not overwrite the last state with the current one.
    if (state == m_state.Value())
        return;
    // The last state changes quietly: observers hear of the state alone.
    m_lastState.MutableValue() = m_state.Value();
    // Set after the last state, so an observer told of the new state already reads the matching
    // previous one.
    m_state.SetValue(state);
}

void MapLocation::SetInitialState(int32_t state)
{
    m_state.SetValue(state);
    m_lastState.SetValue(state);
}

void MapLocation::AddConnection(int32_t otherLocation, int32_t trail, uint32_t cost)
{
    m_connections.emplace_back(otherLocation, trail, cost);
}

bool MapLocation::GetConnection(int32_t index, MapLocationConnection& out) const
{
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_connections.size())
        return false;
    out = m_connections[static_cast<size_t>(index)];
    return true;
}

void MapLocation::RegisterId(ObjectId ownerMap)
{
    // The owner is set even when there is no registry or the pin is already registered.
    m_ownerMap = ownerMap;
    if (!ObjectRegistry::IsAvailable())
        return;
    if (GetId() != InvalidObjectId && ObjectRegistry::Find(GetId()) == this)
        return;
    SetId(ObjectRegistry::Register(GetId(), this));
}

int32_t MapLocation::DeclareSaveStruct(GFF4Document& document)
{
    return document.AddStructDefinition(BuildSaveStruct());
}

GFF4StructDefinition MapLocation::BuildSaveStruct()
{
    // The struct's own fields follow those of the base class; SaveToGff and LoadState use the same
    // labels.
    GFF4StructDefinition definition(StructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(NameField, GFF4::TalkString);
    definition.AddField(TagField, GFF4::String);
    definition.AddField(StateField, GFF4::Int8);
    definition.AddField(LastStateField, GFF4::Int8);
    definition.AddField(RecentlyActivatedField, GFF4::Int8);
    definition.AddField(ActivatedField, GFF4::Int8);
    return definition;
}

void MapLocation::SaveToGff(GFF4Struct& data)
{
    CGameObject::SaveToGff(data);
    if (data.HasField(NameField))
        data.SetTalkStringField(NameField, GetName());
    data.SetStringField(TagField, GetTag());
    // States are stored in one signed byte, so only -128 to 127 survive a save and load.
    data.SetInt8Field(StateField, static_cast<int8_t>(GetState()));
    if (data.HasField(LastStateField))
        data.SetInt8Field(LastStateField, static_cast<int8_t>(GetLastState()));
    data.SetInt8Field(RecentlyActivatedField, IsRecentlyActivated() ? 1 : 0);
    if (data.HasField(ActivatedField))
        data.SetInt8Field(ActivatedField, m_activated ? 1 : 0);
}

void MapLocation::LoadState(const GFF4Struct& data)
{
    if (data.HasField(ObjectIdField))
    {
        // The current id is the fallback, so an unreadable field counts as no change of id.
        const auto stored = static_cast<ObjectId>(data.GetInt32Field(ObjectIdField, static_cast<int32_t>(GetId())));
        const bool registered =
            GetId() != InvalidObjectId && ObjectRegistry::IsAvailable() && ObjectRegistry::Find(GetId()) == this;
        if (stored != GetId() && registered)
        {
            // The registry follows the id, so lookups find the location under the saved one.
            ObjectRegistry::UnregisterId(GetId());
            SetId(ObjectRegistry::Register(stored, this));
        }
        else if (stored != GetId())
            SetId(stored);
    }
    if (data.HasField(NameField))
    {
        const TlkString name = data.GetTalkStringField(NameField, TlkString());
        // A name counts as empty only when it has both the default string id and no text; either
        // one alone is enough to replace the current name.
        if (name.GetStringId() != TlkString().GetStringId() || !name.GetText().IsEmpty())
            m_name.SetValue(name);
    }
    // Restored before the state, so observers of the state find the last state in place. A save
    // without the field leaves the last state as it was.
    if (data.HasField(LastStateField))
        m_lastState.SetValue(data.GetInt8Field(LastStateField, 0));
    m_state.SetValue(data.GetInt8Field(StateField, 0));
    // Only a stored 1 is true: any other byte is no flag the game wrote.
    m_recentlyActivated.SetValue(data.GetInt8Field(RecentlyActivatedField, 0) == 1);
    // Here any nonzero byte counts as true, and a missing field keeps the current flag.
    if (data.HasField(ActivatedField))
        m_activated = data.GetInt8Field(ActivatedField, 0) != 0;
}
