#pragma once
// CServerAIMaster: the main AI master, as far as the game layer uses it. It keeps the timed game
// events in order of queueing with their AI event id, delay, caller and target, drops them when
// the module goes, and keeps the script trace of the game scripts that start. Dispatching the
// events that fall due, the AI levels and the save of the queue come with the AI layer's own work.

#include "client/GameLayerServices.h"
#include "script/data/CScriptEvent.h"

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

    const std::vector<PendingEvent>& GetPendingEvents() const { return m_events; }

    // The script trace: the names of the game scripts started while it is on, each followed by ",".
    void SetScriptTraceEnabled(bool enabled) { m_traceEnabled = enabled; }
    const YDBase::YDString& GetScriptTrace() const { return m_trace; }

private:
    std::vector<PendingEvent> m_events;
    bool m_traceEnabled = false;
    YDBase::YDString m_trace;
};
