#include "script/ai/AIEventPayload.h"

#include "script/ai/AIWorld.h"
#include "script/data/CDataArrays.h"
#include "script/vm/CVirtualMachine.h"

namespace AI
{
void ReleasePayload(int32_t eventId, void* payload, IAIWorld& world)
{
    if (!payload)
        return;
    switch (eventId)
    {
    case 1:
    case 28:
    {
        auto* situation = static_cast<CVirtualMachineScript*>(payload);
        if (CVirtualMachine* machine = eventId == 1 ? world.GetGameMachine() : world.GetClientMachine())
            machine->DeleteSituation(situation);
        else
            delete situation;
        break;
    }
    case 8:
    case 10:
    case 19:
    case 24:
        delete static_cast<CDataArrays*>(payload);
        break;
    default:
        break;
    }
}
}
