#include "client/story/MapLocation.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/ObjectRegistry.h"

MapLocation::MapLocation(ObjectId requestedId) : CGameObject(GameObjectType::MapLocation, requestedId)
{
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"Tag", m_tag);
    DeclareAttribute(u"State", m_state);
    DeclareAttribute(u"LastState", m_lastState);
    DeclareAttribute(u"RecentlyActivated", m_recentlyActivated);
}

MapLocation::~MapLocation()
{
    if (ObjectRegistry::IsAvailable())
        ObjectRegistry::UnregisterId(GetId());
}

void MapLocation::SetStateFromScript(int32_t state, bool noHighlight)
{
    if (!m_activated && m_state.Value() != ActiveState && state == ActiveState)
    {
        m_activated = true;
        if (!noHighlight)
            m_recentlyActivated.SetValue(1);
    }
    if (state == m_state.Value())
        return;
    m_lastState.SetValue(m_state.Value());
    m_state.SetValue(state);
}

void MapLocation::AddConnection(int32_t otherLocation, int32_t trail, int32_t trailPoints)
{
    m_connections.emplace_back(otherLocation, trail, trailPoints);
}

int32_t MapLocation::DeclareSaveStruct(GFF4Document& document)
{
    return document.AddStructDefinition(BuildSaveStruct());
}

GFF4StructDefinition MapLocation::BuildSaveStruct()
{
    GFF4StructDefinition definition(StructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(NameField, GFF4::TalkString);
    definition.AddField(TagField, GFF4::String);
    definition.AddField(StateField, GFF4::Int8);
    definition.AddField(LastStateField, GFF4::Int8);
    definition.AddField(RecentlyActivatedField, GFF4::Int8);
    definition.AddField(ExtraFlagField, GFF4::Int8);
    return definition;
}

void MapLocation::SaveToGff(GFF4Struct& data)
{
    CGameObject::SaveToGff(data);
    if (data.HasField(NameField))
        data.SetTalkStringField(NameField, GetName());
    data.SetStringField(TagField, GetTag());
    data.SetInt8Field(StateField, static_cast<int8_t>(GetState()));
    if (data.HasField(LastStateField))
        data.SetInt8Field(LastStateField, static_cast<int8_t>(GetLastState()));
    data.SetInt8Field(RecentlyActivatedField, IsRecentlyActivated() ? 1 : 0);
    if (data.HasField(ExtraFlagField))
        data.SetInt8Field(ExtraFlagField, m_extraFlag ? 1 : 0);
}

void MapLocation::LoadFromGff(const GFF4Struct& data)
{
    if (data.HasField(ObjectIdField))
    {
        const auto stored = static_cast<ObjectId>(data.GetInt32Field(ObjectIdField, static_cast<int32_t>(GetId())));
        if (stored != GetId() && ObjectRegistry::IsAvailable())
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
        if (name.GetStringId() != TlkString().GetStringId() || !name.GetText().IsEmpty())
            m_name.SetValue(name);
    }
    if (data.HasField(LastStateField))
        m_lastState.SetValue(data.GetInt8Field(LastStateField, 0));
    m_tag.SetValue(data.ReadStringField(TagField, GetTag()));
    m_state.SetValue(data.GetInt8Field(StateField, 0));
    // Only a stored 1 is true: any other byte is no flag the game wrote.
    m_recentlyActivated.SetValue(data.GetInt8Field(RecentlyActivatedField, 0) == 1 ? 1 : 0);
    if (data.HasField(ExtraFlagField))
        m_extraFlag = data.GetInt8Field(ExtraFlagField, 0) != 0;
}
