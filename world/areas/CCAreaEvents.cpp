// The script events of an area: its event script, the event types switched off for it, the
// objects listening to its events, the event it is handling and the timed events the main AI
// master delivers to it.
#include "world/areas/CCArea.h"

#include "client/CClientExoApp.h"
#include "script/ai/AIEventPayload.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"

#include <algorithm>

namespace
{
constexpr int32_t ResumeSituationEvent = 1;
constexpr int32_t SignalledScriptEvent = 10;
// Scripts that run for an area have it as a game object caller.
constexpr int32_t AreaCallerKind = 1;
}

void CCArea::SetEventEnabled(int32_t eventType, bool enabled)
{
    if (enabled)
        m_switchedOffEvents.erase(eventType);
    else
        m_switchedOffEvents.insert(eventType);
}

const ScriptEventList* CCArea::FindEventListeners(int32_t eventType) const
{
    const auto found = std::find_if(m_eventListeners.begin(), m_eventListeners.end(),
                                    [&](const ScriptEventList& list) { return list.GetEventType() == eventType; });
    return found == m_eventListeners.end() ? nullptr : &*found;
}

void CCArea::AddEventListener(ObjectId listener, int32_t eventType)
{
    // Kept in ascending event type, as the placed objects keep theirs.
    auto at = std::find_if(m_eventListeners.begin(), m_eventListeners.end(),
                           [&](const ScriptEventList& list) { return list.GetEventType() >= eventType; });
    if (at == m_eventListeners.end() || at->GetEventType() != eventType)
        at = m_eventListeners.insert(at, ScriptEventList(eventType));
    at->AddObject(listener);
}

void CCArea::RemoveEventListener(ObjectId listener, int32_t eventType)
{
    for (ScriptEventList& list : m_eventListeners)
    {
        if (list.GetEventType() == eventType)
        {
            list.RemoveObject(listener);
            return;
        }
    }
}

void CCArea::RunEventScript(CScriptEvent* event, const YDBase::YDString& scriptName)
{
    if (!event)
        return;
    const std::unique_ptr<CScriptEvent> owned(event);
    const int32_t type = event->GetEventType();
    if (IsEventSwitchedOff(type) || scriptName.IsEmpty())
        return;
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!machine)
        return;
    if (event->GetTarget() == InvalidObjectId)
        event->SetTarget(GetId());
    // A script run from inside another area event gets this one as its current event; the outer
    // one is current again once it returns.
    CScriptEvent* previous = m_currentEvent;
    m_currentEvent = event;
    machine->RunScriptEvent(scriptName, static_cast<int32_t>(GetId()), AreaCallerKind, type);
    m_currentEvent = previous;
}

void CCArea::HandleAIEvent(int32_t eventId, ObjectId, void* payload, uint32_t, uint32_t)
{
    if (!payload)
        return;
    if (eventId == ResumeSituationEvent)
    {
        if (CVirtualMachine* machine = CClientExoApp::GetVirtualMachine())
        {
            machine->RunSituation(static_cast<CVirtualMachineScript*>(payload), static_cast<int32_t>(GetId()),
                                  AreaCallerKind);
            return;
        }
    }
    else if (eventId == SignalledScriptEvent)
    {
        // A delayed event may name the script that handles it; otherwise the area's own.
        auto* event = static_cast<CScriptEvent*>(payload);
        const YDBase::YDString script = event->GetScriptName().IsEmpty() ? m_eventScript : event->GetScriptName();
        RunEventScript(event, script);
        return;
    }
    AI::GameLayerAIWorld world;
    AI::ReleasePayload(eventId, payload, world);
}

void CCArea::HandleForwardedEvent(CScriptEvent* event, CDataArrays*)
{
    RunEventScript(event, m_eventScript);
}
