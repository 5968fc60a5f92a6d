#pragma once
// MapLocation: a place on the world map (game object type 17), which the story opens, closes and
// marks for the player. The map screen observes its `State`, `LastState` and `RecentlyActivated`.
//
// This is its first form: the state the scripts set and the activation that the map shows once.
// Names, map coordinates and travel come with the world map.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/core/CGameObject.h"

#include <cstdint>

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

private:
    SmartData::IntAttribute m_state{0};
    SmartData::IntAttribute m_lastState{0};
    SmartData::IntAttribute m_recentlyActivated{0};
    bool m_activated = false;
};
