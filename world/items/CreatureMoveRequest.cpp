/*
 * Filters move orders against the last one kept, and passes the rest to the party's selected
 * members.
 */
#include "world/items/CreatureMoveRequest.h"

#include "client/GameLayerServices.h"
#include "world/areas/PartyServices.h"
#include "world/objects/CCCreature.h"

namespace
{
// The party's own order, as opposed to one its AI gives.
constexpr int32_t PlayerOrdered = 1;
}

bool CreatureMoveRequest::MoveTo(const Math::Vector3f& target)
{
    const uint32_t now = Client::GetTickCount();
    if (m_hasLast)
    {
        const float dx = target.x - m_lastTarget.x;
        const float dy = target.y - m_lastTarget.y;
        // Unsigned difference: the tick count wraps.
        if (now - m_lastTick < RepeatMilliseconds && dx * dx + dy * dy < SameTargetSquared)
            return false;
    }
    // Kept before the distance and party checks, so an order that sends nobody still silences its
    // repeats. A dropped repeat returns earlier and does not restart the second.
    m_hasLast = true;
    m_lastTarget = target;
    m_lastTick = now;
    if (Math::Vector3f::Distance(m_owner.GetPositionValue(), target) < ArrivedDistance || !m_owner.IsInParty())
        return false;
    PartyServices::Get().MoveSelectionTo(target, PlayerOrdered);
    return true;
}
