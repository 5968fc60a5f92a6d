#pragma once
// The time-ordered queue of an AI master: owned CAIEvent records, earliest first. An event posted
// with a whole-day or zero millisecond delay goes in behind every event due at the same time; one
// with a millisecond delay goes in ahead of them.
//
// Queues hold from a few to thousands of events and every script delay posts one, so the queue
// keeps them in a tree ordered by (due time, arrival rank): ranks grow upward for events that go
// behind their time and downward for those that go ahead, which gives the same order as walking a
// sorted list from the head or the tail, in logarithmic time.
//
// Two things can break the order the tree relies on: an event whose millisecond lies outside the
// clock's day (it compares as neither earlier nor later than anything), and a restored save, whose
// stored order is kept as it is even when it is not sorted. The queue then falls back to a plain
// list walked from the head or the tail, in which such events are passed over, until it is empty
// again.
//
// The queue owns the records but never their payloads: the master that takes an event out hands
// the payload on or releases it. Deleting a queue with events in it deletes the records only.

#include "script/ai/CAIEvent.h"

#include <cstdint>
#include <list>
#include <map>
#include <vector>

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
    // Inserts an event in time order; `fromTail` (a non-zero millisecond delay) puts it ahead of
    // the events due at the same time, otherwise it goes behind them.
    void Insert(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock);
    // Appends without ordering (restoring a save keeps the stored order).
    void Append(CAIEvent* event, const YD::WorldTimer* clock);

    // Whether the head event is due at the given time.
    bool IsHeadDue(int32_t day, int32_t ms, const YD::WorldTimer& clock) const;
    // Takes the head event out; null when the queue is empty. The caller owns the record.
    CAIEvent* PopHead();

    int32_t GetCount() const { return static_cast<int32_t>(m_ordered ? m_tree.size() : m_list.size()); }
    bool IsEmpty() const { return GetCount() == 0; }
    // The events from head to tail.
    std::vector<CAIEvent*> GetEvents() const;

private:
    struct Key
    {
        // The day in the high half (signed, as the clock compares days), the millisecond below.
        int64_t time;
        int64_t rank;
        bool operator<(const Key& other) const
        {
            return time != other.time ? time < other.time : rank < other.rank;
        }
    };

    static int64_t TimeOf(const CAIEvent& event);
    // Whether the event compares with every other under the clock.
    static bool HasValidTime(const CAIEvent& event, const YD::WorldTimer& clock);
    // False when a queued event's millisecond lies outside the clock's day.
    bool TreeFitsClock(const YD::WorldTimer& clock);
    // Moves the tree's events into the list, in order; the list takes over from then on.
    void FallBackToList();
    void InsertIntoList(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock);

    bool m_ordered = true;
    std::map<Key, CAIEvent*> m_tree;
    // Ranks handed out so far: behind their time upward, ahead of it downward.
    int64_t m_lastRank = 0;
    int64_t m_firstRank = 0;
    // No queued millisecond exceeds this (it may be stale-high after removals).
    int32_t m_maxMs = -1;
    std::list<CAIEvent*> m_list;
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
