/*
 * Queues timed script events, taking ownership of each, and gathers the names of started scripts
 * into one comma-separated text while tracing is on.
 */
#include "world/actions/CServerAIMaster.h"

CServerAIMaster::CServerAIMaster() = default;

CServerAIMaster::~CServerAIMaster() = default;

void CServerAIMaster::QueueEvent(std::unique_ptr<CScriptEvent> event, int32_t aiEvent, float delaySeconds,
                                 ObjectId caller, ObjectId target)
{
    // A null event would leave an entry with nothing to deliver.
    if (!event)
        return;
    m_events.push_back(PendingEvent{std::move(event), aiEvent, delaySeconds, caller, target});
}

void CServerAIMaster::TraceScript(const YDBase::YDString& scriptName)
{
    if (!m_traceEnabled)
        return;
    m_trace += scriptName;
    m_trace += u",";
}
