// The script events of an area: the event types switched off for it and the objects listening
// to its events.
#include "world/areas/CCArea.h"

#include <algorithm>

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
