#pragma once
// The release of a timed event's payload that no receiver took (its target is gone, or the queue
// is cleared): a stored situation goes back to its machine (id 1 the game machine, id 28 the
// client machine), typed value lists and script events (ids 8, 10, 19, 24 and the impact data of
// 29) are deleted, and any other payload is the poster's business and left alone.
//
// And what an area or the module does with a timed event addressed to it. Both sit below the AI
// masters (the module is part of the game layer), so the two helpers that they share are inline
// and reach only the script machines and the script data, which sit below them too.

#include "base/objects/ObjectId.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"

#include <cstdint>

namespace AI
{
class IAIWorld;

// Event ids whose payload is a CScriptEvent.
constexpr int32_t SignalledScriptEvent = 10;
constexpr int32_t QueuedScriptEvent = 24;

inline void ReleasePayload(int32_t eventId, void* payload, CVirtualMachine* gameMachine,
                           CVirtualMachine* clientMachine)
{
    if (!payload)
        return;
    switch (eventId)
    {
    case 1:
    case 28:
    {
        auto* situation = static_cast<CVirtualMachineScript*>(payload);
        if (CVirtualMachine* machine = eventId == 1 ? gameMachine : clientMachine)
            machine->DeleteSituation(situation);
        else
            delete situation;
        break;
    }
    case 8:
    case 10:
    case 19:
    case 24:
    case 29:
        delete static_cast<CDataArrays*>(payload);
        break;
    default:
        break;
    }
}

void ReleasePayload(int32_t eventId, void* payload, IAIWorld& world);

// A timed event for an area or the module (`owner`): event 1 resumes the stored game situation
// with the owner as caller; a script event goes to `handleScriptEvent`, which takes it. Every
// other payload is released by event id: nothing else an owner receives is a script event, and
// reading it as one would read some other object's memory.
template <class HandleScriptEvent>
void DeliverToEventOwner(int32_t eventId, void* payload, ObjectId owner, CVirtualMachine* gameMachine,
                         CVirtualMachine* clientMachine, HandleScriptEvent&& handleScriptEvent)
{
    if (!payload)
        return;
    if (eventId == 1 && gameMachine)
    {
        gameMachine->RunSituation(static_cast<CVirtualMachineScript*>(payload), static_cast<int32_t>(owner), 1);
        return;
    }
    if (eventId == SignalledScriptEvent || eventId == QueuedScriptEvent)
    {
        handleScriptEvent(static_cast<CScriptEvent*>(payload));
        return;
    }
    ReleasePayload(eventId, payload, gameMachine, clientMachine);
}
}
