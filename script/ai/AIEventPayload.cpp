/*
 * Hands a non-null payload to the inline release with the world's two machines.
 */
#include "script/ai/AIEventPayload.h"

#include "script/ai/AIWorld.h"

namespace AI
{
void ReleasePayload(int32_t eventId, void* payload, IAIWorld& world)
{
    if (payload)
        ReleasePayload(eventId, payload, world.GetGameMachine(), world.GetClientMachine());
}
}
