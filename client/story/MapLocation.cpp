#include "client/story/MapLocation.h"

#include "world/core/ObjectRegistry.h"

MapLocation::MapLocation(ObjectId requestedId) : CGameObject(GameObjectType::MapLocation, requestedId)
{
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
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
