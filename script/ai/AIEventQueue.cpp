#include "script/ai/AIEventQueue.h"

#include "base/log/Log.h"
#include "base/time/WorldTimer.h"

#include <cstdint>
#include <limits>

namespace AI
{
AIEventQueue::~AIEventQueue()
{
    for (CAIEvent* event : m_events)
        delete event;
}

bool AIEventQueue::AddDelayed(const YD::WorldTimer& clock, int32_t days, int32_t ms, ObjectId caller,
                              ObjectId target, int32_t eventId, void* payload)
{
    if (days < 0)
        days = 0;
    if (ms < 0)
        ms = 0;
    int32_t nowDay = 0;
    int32_t nowMs = 0;
    clock.GetWorldTime(nowDay, nowMs);
    int32_t dueDay = 0;
    int32_t dueMs = 0;
    if (clock.AddToDate(nowDay, nowMs, days, ms, dueDay, dueMs) != 0)
        return false;
    // The clock wraps its day count; an event that far away must not come round into the past.
    const int64_t carry = int64_t(nowMs) + ms >= clock.GetMsPerGameDay() ? 1 : 0;
    if (int64_t(nowDay) + days + carry > std::numeric_limits<int32_t>::max())
        dueDay = std::numeric_limits<int32_t>::max();
    auto* event = new CAIEvent(static_cast<uint32_t>(dueDay), static_cast<uint32_t>(dueMs), caller, target, eventId,
                               payload);
    Insert(event, ms != 0, clock);
    return true;
}

void AIEventQueue::Insert(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock)
{
    const auto compare = [&](const CAIEvent* queued) {
        return clock.CompareDates(static_cast<int32_t>(queued->GetDay()), static_cast<int32_t>(queued->GetMillisecond()),
                                  static_cast<int32_t>(event->GetDay()), static_cast<int32_t>(event->GetMillisecond()));
    };
    if (!fromTail)
    {
        for (auto it = m_events.begin(); it != m_events.end(); ++it)
        {
            if (compare(*it) == 1)
            {
                m_events.insert(it, event);
                return;
            }
        }
        m_events.push_back(event);
        return;
    }
    for (auto it = m_events.end(); it != m_events.begin();)
    {
        --it;
        if (compare(*it) == -1)
        {
            m_events.insert(std::next(it), event);
            return;
        }
    }
    m_events.push_front(event);
}

bool AIEventQueue::IsHeadDue(int32_t day, int32_t ms, const YD::WorldTimer& clock) const
{
    if (m_events.empty())
        return false;
    const CAIEvent* head = m_events.front();
    return clock.CompareDates(static_cast<int32_t>(head->GetDay()), static_cast<int32_t>(head->GetMillisecond()), day,
                              ms) <= 0;
}

CAIEvent* AIEventQueue::PopHead()
{
    if (m_events.empty())
        return nullptr;
    CAIEvent* head = m_events.front();
    m_events.pop_front();
    return head;
}

StepLimit::StepLimit(int32_t queuedAtStart, const char16_t* masterName)
    : m_left(int64_t(queuedAtStart) + AIEventQueue::StepOverflow), m_masterName(masterName)
{
}

bool StepLimit::TakeOne()
{
    if (m_left > 0)
    {
        --m_left;
        return true;
    }
    if (m_left == 0)
    {
        QM_LOG(AIManager, u"%s: events keep falling due in one step; the rest wait for the next frame", m_masterName);
        m_left = -1;
    }
    return false;
}
}
