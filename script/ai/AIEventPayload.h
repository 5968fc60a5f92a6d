#pragma once
// The release of a timed event's payload that no receiver took (its target is gone, or the queue
// is cleared): a stored situation goes back to its machine (id 1 the game machine, id 28 the
// client machine), typed value lists and script events (ids 8, 10, 19 and 24) are deleted, and any
// other payload is the poster's business and left alone.

#include <cstdint>

namespace AI
{
class IAIWorld;

void ReleasePayload(int32_t eventId, void* payload, IAIWorld& world);
}
