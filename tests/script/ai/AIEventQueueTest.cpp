// The event queue's order against the plain sorted-list walk it must match, including the cases
// that fall back to that walk: events whose millisecond lies outside the day and a restored save
// whose stored order is not sorted.
#include "base/time/WorldTimer.h"
#include "script/ai/AIEventQueue.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

namespace
{
YD::WorldTimer Clock()
{
    return YD::WorldTimer([](void*) -> int64_t { return 0; }, nullptr);
}

// The order rule written as the walk over a list: from the head for events that go behind their
// time, from the tail for those that go ahead; incomparable events are passed over.
struct ReferenceQueue
{
    void Insert(CAIEvent* event, bool fromTail, const YD::WorldTimer& clock)
    {
        const auto compare = [&](const CAIEvent* q) {
            return clock.CompareDates(int32_t(q->GetDay()), int32_t(q->GetMillisecond()), int32_t(event->GetDay()),
                                      int32_t(event->GetMillisecond()));
        };
        if (!fromTail)
        {
            auto it = events.begin();
            while (it != events.end() && compare(*it) != 1)
                ++it;
            events.insert(it, event);
            return;
        }
        for (auto it = events.end(); it != events.begin();)
        {
            if (compare(*--it) == -1)
            {
                events.insert(std::next(it), event);
                return;
            }
        }
        events.push_front(event);
    }
    std::list<CAIEvent*> events;
};

std::vector<CAIEvent*> Order(const std::list<CAIEvent*>& events)
{
    return {events.begin(), events.end()};
}

TEST(AIEventQueue, InsertsInTheOrderOfTheListWalkWithAndWithoutFallingBack)
{
    const YD::WorldTimer clock = Clock();
    const uint32_t day = static_cast<uint32_t>(clock.GetMsPerGameDay());
    struct Case
    {
        const char* what;
        int outsideDayEvery;    // every n-th insert has a millisecond outside the day (0: none)
        int unsortedRestores;   // events restored out of order before the inserts
    };
    const Case cases[] = {{"comparable times", 0, 0}, {"some times outside the day", 7, 0},
                          {"an unsorted restore", 0, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::mt19937 random(42);
        std::uniform_int_distribution<uint32_t> days(0, 3);
        std::uniform_int_distribution<uint32_t> ms(0, 5);
        std::vector<std::unique_ptr<CAIEvent>> owned;
        const auto make = [&](uint32_t d, uint32_t m) {
            owned.push_back(std::make_unique<CAIEvent>(d, m, 1, 1, int32_t(owned.size()), nullptr));
            return owned.back().get();
        };
        AI::AIEventQueue queue;
        ReferenceQueue reference;
        for (int i = 0; i < c.unsortedRestores; ++i)
        {
            CAIEvent* event = make(3 - uint32_t(i), 0);
            queue.Append(event, &clock);
            reference.events.push_back(event);
        }
        for (int i = 1; i <= 400; ++i)
        {
            const bool outside = c.outsideDayEvery && i % c.outsideDayEvery == 0;
            CAIEvent* event = make(days(random), outside ? day + ms(random) : ms(random));
            const bool fromTail = random() % 2 == 0;
            queue.Insert(event, fromTail, clock);
            reference.Insert(event, fromTail, clock);
        }
        ASSERT_EQ(queue.GetEvents(), Order(reference.events));
        // Taking every event out leaves an empty queue that orders by the tree again.
        while (CAIEvent* head = queue.PopHead())
        {
            ASSERT_EQ(head, reference.events.front());
            reference.events.pop_front();
        }
        CAIEvent* later = make(2, 0);
        CAIEvent* sooner = make(1, 0);
        queue.Insert(later, false, clock);
        queue.Insert(sooner, false, clock);
        EXPECT_EQ(queue.GetEvents(), (std::vector<CAIEvent*>{sooner, later}));
        while (queue.PopHead())
        {
        }
    }
}

TEST(AIEventQueue, ARestoreKeepsItsStoredOrderAndLaterEventsWalkIt)
{
    const YD::WorldTimer clock = Clock();
    AI::AIEventQueue queue;
    std::vector<CAIEvent*> events;
    for (const uint32_t d : {5u, 2u, 7u})
    {
        events.push_back(new CAIEvent(d, 0, 1, 1, 6, nullptr));
        queue.Append(events.back(), &clock);
    }
    // Behind its time from the head: before the first later event, which is 5.
    auto* four = new CAIEvent(4, 0, 1, 1, 6, nullptr);
    queue.Insert(four, false, clock);
    EXPECT_EQ(queue.GetEvents(), (std::vector<CAIEvent*>{four, events[0], events[1], events[2]}));
    EXPECT_EQ(queue.GetCount(), 4);
}
}
