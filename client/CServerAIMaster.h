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

    const std::vector<PendingEvent>& GetPendingEvents() const { return m_events; }

private:
    std::vector<PendingEvent> m_events;
};
