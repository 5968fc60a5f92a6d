#pragma once
// CServerAIMaster: the timed game events, as the game layer queues and flushes them. The events
// wait in order of queueing with their delay, caller and target; the dispatching of events that
// fall due comes with the AI layer, which registers its own master in place of this one.

#include "client/GameLayerServices.h"

#include <vector>

class CServerAIMaster final : public Client::IAIMaster
{
public:
    struct PendingEvent
    {
        std::unique_ptr<CScriptEvent> event;
        int32_t aiEvent = 0;
        float delaySeconds = 0.0f;
        ObjectId caller = InvalidObjectId;
        ObjectId target = InvalidObjectId;
    };

    CServerAIMaster();
    ~CServerAIMaster() override;

    void QueueEvent(std::unique_ptr<CScriptEvent> event, int32_t aiEvent, float delaySeconds, ObjectId caller,
                    ObjectId target) override;
    void FlushEvents() override { m_events.clear(); }
    void Update(float) override {}
    void Shutdown() override { m_events.clear(); }
    void TraceScript(const YDBase::YDString& scriptName) override;

    // The script trace: the names of the game scripts started while it is on, each followed by ",".
    void SetScriptTraceEnabled(bool enabled) { m_traceEnabled = enabled; }
    const YDBase::YDString& GetScriptTrace() const { return m_trace; }

    const std::vector<PendingEvent>& GetPendingEvents() const { return m_events; }

private:
    std::vector<PendingEvent> m_events;
    bool m_traceEnabled = false;
    YDBase::YDString m_trace;
};
