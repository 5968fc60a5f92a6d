/*
 * Keeps events in one of two containers: a tree while their due times can be ordered as plain
 * numbers, a list once they cannot. m_ordered says which one is in use, and the other stays empty.
 * AddDelayed turns a delay into a due time and passes it to Insert, while Append keeps the order
 * it is given. A processing step asks IsHeadDue and then calls PopHead, with StepLimit to end the
 * loop. Taking the last event out switches the queue back to the tree.
 */
#include "script/ai/AIEventQueue.h"

#include "base/log/Log.h"
#include "base/time/WorldTimer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace AI
{
AIEventQueue::~AIEventQueue()
{
    for (const auto& [key, event] : m_tree)
        delete event;
    for (CAIEvent* event : m_list)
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
    // With a day of 1000 ms, 900 ms now plus a delay of 200 ms carries one day. The sum is taken
    // in 64 bits because it can pass the very limit it is tested against. Only the day is
    // replaced; dueMs stays as the clock worked it out.
    if (int64_t(nowDay) + days + carry > std::numeric_limits<int32_t>::max())
        dueDay = std::numeric_limits<int32_t>::max();
    auto* event = new CAIEvent(static_cast<uint32_t>(dueDay), static_cast<uint32_t>(dueMs), caller, target, eventId,
                               payload);
    Insert(event, ms != 0, clock);
    return true;
}

int64_t AIEventQueue::TimeOf(const CAIEvent& event)
{
    // Day 2 at 500 ms gives 2 * 4294967296 + 500 = 8589935092. The millisecond is unsigned and
    // below 2^32, so it cannot reach into the day, and day -1 sorts before day 0.
    return int64_t(static_cast<int32_t>(event.GetDay())) * (int64_t(1) << 32) + event.GetMillisecond();
}

bool AIEventQueue::HasValidTime(const CAIEvent& event, const YD::WorldTimer& clock)
{
    // A negative millisecond is held as a large unsigned number and fails here. A day length below
    // 0 counts as 0, which no millisecond fits.
    return event.GetMillisecond() < static_cast<uint32_t>(std::max(clock.GetMsPerGameDay(), 0));
}

bool AIEventQueue::TreeFitsClock(const YD::WorldTimer& clock)
{
    // Events enter the tree only with a millisecond inside the day of that moment, so this test
    // fails only after the day has become shorter, and only then is the whole tree scanned.
    if (m_maxMs < clock.GetMsPerGameDay())
        return true;
    // The bound may be left over from events that are gone; find the real one.
    m_maxMs = -1;
    for (const auto& [key, event] : m_tree)
        m_maxMs = std::max(m_maxMs, static_cast<int32_t>(event->GetMillisecond()));
    return m_maxMs < clock.GetMsPerGameDay();
}

void AIEventQueue::FallBackToList()
{
    // The list is empty while the tree is in use, so appending in tree order keeps the sequence.
    for (const auto& [key, event] : m_tree)
        m_list.push_back(event);
    m_tree.clear();
    m_ordered = false;
}

void AIEventQueue::Insert(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock)
{
    if (m_ordered && (!HasValidTime(*event, clock) || !TreeFitsClock(clock)))
        FallBackToList();
    if (!m_ordered)
    {
        InsertIntoList(event, fromTail, clock);
        return;
    }
    // Ranks never repeat, so emplace never meets an equal key. Two events queued behind get 1 and
    // 2, two queued ahead get -1 and -2; at one due time they leave as -2, -1, 1, 2.
    const int64_t rank = fromTail ? --m_firstRank : ++m_lastRank;
    m_tree.emplace(Key{TimeOf(*event), rank}, event);
    m_maxMs = std::max(m_maxMs, static_cast<int32_t>(event->GetMillisecond()));
}

// The walk stops only at a clear answer: from the head at the first later event, from the tail at
// the first earlier one. Equal times are passed over, which puts the new event behind them in the
// first case and ahead of them in the second. Without a stop it ends up at the far end of the
// walk.
void AIEventQueue::InsertIntoList(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock)
{
    const auto compare = [&](const CAIEvent* queued) {
        return clock.CompareDates(static_cast<int32_t>(queued->GetDay()), static_cast<int32_t>(queued->GetMillisecond()),
                                  static_cast<int32_t>(event->GetDay()), static_cast<int32_t>(event->GetMillisecond()));
    };
    if (!fromTail)
    {
        const auto later = std::find_if(m_list.begin(), m_list.end(), [&](const CAIEvent* q) { return compare(q) == 1; });
        m_list.insert(later, event);
        return;
    }
    for (auto it = m_list.end(); it != m_list.begin();)
    {
        --it;
        if (compare(*it) == -1)
        {
            m_list.insert(std::next(it), event);
            return;
        }
    }
    m_list.push_front(event);
}

// Stored times 3, 5, 5 stay in the tree, since each new rank is higher than those before. A
// following 4 moves them all to the list and goes behind the last 5.
void AIEventQueue::Append(CAIEvent* event, const YD::WorldTimer* clock)
{
    if (m_ordered)
    {
        // The tree holds it only where it keeps the stored order: at the tail, comparable.
        const bool fits = clock && HasValidTime(*event, *clock) && TreeFitsClock(*clock) &&
                          (m_tree.empty() || TimeOf(*event) >= m_tree.rbegin()->first.time);
        if (fits)
        {
            m_tree.emplace_hint(m_tree.end(), Key{TimeOf(*event), ++m_lastRank}, event);
            m_maxMs = std::max(m_maxMs, static_cast<int32_t>(event->GetMillisecond()));
            return;
        }
        FallBackToList();
    }
    m_list.push_back(event);
}

// In list mode the head need not be the earliest event, and it holds back those behind it until it
// is due.
bool AIEventQueue::IsHeadDue(int32_t day, int32_t ms, const YD::WorldTimer& clock) const
{
    if (IsEmpty())
        return false;
    const CAIEvent* head = m_ordered ? m_tree.begin()->second : m_list.front();
    return clock.CompareDates(static_cast<int32_t>(head->GetDay()), static_cast<int32_t>(head->GetMillisecond()), day,
                              ms) <= 0;
}

CAIEvent* AIEventQueue::PopHead()
{
    CAIEvent* head = nullptr;
    if (m_ordered)
    {
        if (m_tree.empty())
            return nullptr;
        head = m_tree.begin()->second;
        m_tree.erase(m_tree.begin());
    }
    else
    {
        if (m_list.empty())
            return nullptr;
        head = m_list.front();
        m_list.pop_front();
    }
    if (IsEmpty())
    {
        // Whatever broke the order has left with the last event.
        m_ordered = true;
        m_maxMs = -1;
    }
    return head;
}

std::vector<CAIEvent*> AIEventQueue::GetEvents() const
{
    std::vector<CAIEvent*> events;
    events.reserve(static_cast<size_t>(GetCount()));
    if (m_ordered)
    {
        for (const auto& [key, event] : m_tree)
            events.push_back(event);
    }
    else
    {
        events.assign(m_list.begin(), m_list.end());
    }
    return events;
}

StepLimit::StepLimit(int32_t queuedAtStart, const char16_t* masterName)
    : m_left(int64_t(queuedAtStart) + AIEventQueue::StepOverflow), m_masterName(masterName)
{
}

// With 3 events queued at the start, 10003 calls succeed. The next one logs and sets m_left to -1,
// so later calls fail without another log line.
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
