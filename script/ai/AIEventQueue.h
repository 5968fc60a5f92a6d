#pragma once
// The time-ordered queue of an AI master: owned CAIEvent records, earliest first. An event posted
// with a whole-day or zero millisecond delay goes in behind every event due at the same time (a
// walk from the head); one with a millisecond delay goes in ahead of them (a walk from the tail).
// Events whose millisecond lies outside a day compare as neither earlier nor later and are passed
// over by both walks.
//
// The queue owns the records but never their payloads: the master that takes an event out hands
// the payload on or releases it. Deleting a queue with events in it deletes the records only.

#include "script/ai/CAIEvent.h"

#include <cstdint>
#include <list>

namespace YD
{
class WorldTimer;
}

namespace AI
{
class AIEventQueue
{
public:
    // How many events a single step takes beyond those queued when it began: a handler that posts
    // itself again with no delay would otherwise keep one step running for ever.
    static constexpr int32_t StepOverflow = 10000;

    AIEventQueue() = default;
    ~AIEventQueue();
    AIEventQueue(const AIEventQueue&) = delete;
    AIEventQueue& operator=(const AIEventQueue&) = delete;

    // Queues a new event due after the delay from the clock's current time. A negative delay
    // counts as 0, and a due day beyond the last day the clock can count stays at the last day.
    // False, with nothing queued and the payload left with the caller, when the clock refuses the
    // addition (a millisecond part of a day or more).
    bool AddDelayed(const YD::WorldTimer& clock, int32_t days, int32_t ms, ObjectId caller, ObjectId target,
                    int32_t eventId, void* payload);
    // Inserts an event in time order; `fromTail` for a non-zero millisecond delay.
    void Insert(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock);
    // Appends without ordering (restoring a save keeps the stored order).
    void Append(CAIEvent* event) { m_events.push_back(event); }

    // Whether the head event is due at the given time.
    bool IsHeadDue(int32_t day, int32_t ms, const YD::WorldTimer& clock) const;
    // Takes the head event out; null when the queue is empty. The caller owns the record.
    CAIEvent* PopHead();

    int32_t GetCount() const { return static_cast<int32_t>(m_events.size()); }
    bool IsEmpty() const { return m_events.empty(); }
    const std::list<CAIEvent*>& GetEvents() const { return m_events; }

private:
    std::list<CAIEvent*> m_events;
};

// Counts the events one processing step takes and stops it, with one log line, once it has taken
// those queued at its start and StepOverflow more.
class StepLimit
{
public:
    StepLimit(int32_t queuedAtStart, const char16_t* masterName);
    // False once the step has taken its share.
    bool TakeOne();

private:
    int64_t m_left;
    const char16_t* m_masterName;
};
}
