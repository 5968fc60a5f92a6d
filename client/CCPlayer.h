#pragma once
// CCPlayer: the local player, published to the interface as "Player": its party and the id of its
// creature. The party and the restore from a save come with the player's own work; until then
// there is no party and no creature.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

class CCParty;

class CCPlayer final : public SmartData::SmartObject
{
public:
    explicit CCPlayer(int32_t flags);
    ~CCPlayer() override;

    CCParty* GetParty() const { return m_party; }
    // The player creature's id, -1 when there is none.
    ObjectId GetPlayerObjectId() const { return m_playerObjectId; }
    void SetPlayerObjectId(ObjectId id) { m_playerObjectId = id; }

private:
    CCParty* m_party = nullptr;
    ObjectId m_playerObjectId = InvalidObjectId;
};
