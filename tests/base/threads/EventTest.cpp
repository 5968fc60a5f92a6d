/*
 * Checks Event in its manual-reset and auto-reset forms, and the counting Semaphore, within one
 * thread and across several. The tests that wake blocked threads first wait until those threads
 * are counted as waiters, then set or destroy the event, and join before reading any result.
 */
#include "base/threads/Event.h"
#include "base/threads/Semaphore.h"
#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Multithreading::Event;
using Multithreading::Semaphore;

namespace
{
// Spins until the event counts enough waiters. Without this, Set could come before the threads
// block, and a delete could come before a thread has even entered Wait.
void WaitUntilBlocked(const Event& event, int waiters)
{
    while (event.GetWaiterCount() < waiters)
        Multithreading::Yield();
}
}

TEST(EventTest, ManualResetStaysSetUntilReset)
{
    // The arguments are the initial state and then manual reset. Wait(0) only tests; Wait(-1) has
    // no time limit.
    Event event(false, true);
    EXPECT_FALSE(event.Wait(0));
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(-1));
    ASSERT_TRUE(event.Reset());
    EXPECT_FALSE(event.Wait(0));

    Event initiallySet(true, true);
    EXPECT_TRUE(initiallySet.Wait(0));
}

TEST(EventTest, AutoResetReleasesOneWait)
{
    Event event(true, false);
    EXPECT_TRUE(event.Wait(0));
    // The first successful wait used up the signal, so the second finds the event unset.
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(10));
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, SetWakesEveryWaiterOfAManualEvent)
{
    Event event(false, true);
    std::vector<std::thread> waiters;
    bool woken[3] = {};
    for (bool& flag : woken)
        waiters.emplace_back([&event, &flag] { flag = event.Wait(-1); });
    WaitUntilBlocked(event, 3);
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    for (bool flag : woken)
        EXPECT_TRUE(flag);
}

TEST(EventTest, DestroyingAnEventWakesItsWaitersSafely)
{
    for (const bool manual : {false, true})
    {
        // Created on the heap so that the test picks the moment of destruction. Both waiters must
        // return true, even for an auto-reset event, where a Set releases just one wait.
        auto* event = new Event(false, manual);
        std::vector<std::thread> waiters;
        bool woken[2] = {};
        for (bool& flag : woken)
            waiters.emplace_back([event, &flag] { flag = event->Wait(-1); });
        WaitUntilBlocked(*event, 2);
        // The waiters leave Wait after the object is gone; the address sanitizer checks that they
        // touch nothing that was freed.
        delete event;
        for (auto& waiter : waiters)
            waiter.join();
        EXPECT_TRUE(woken[0] && woken[1]) << "manual " << manual;
    }
}

TEST(SemaphoreTest, ReleaseOfSeveralCountsInOneCall)
{
    Semaphore semaphore(0, Semaphore::kMaxCount);
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Release(3));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(SemaphoreTest, CountsSaturateAtTheMaximum)
{
    // Negative releases add nothing yet still return true. For {-2, 3, 1} the start is raised to
    // 0, giving 1; for {0, 0, 4} the maximum is raised to 1, which caps the count.
    struct Case
    {
        int32_t initial, maximum, release, expected;
    };
    const Case cases[] = {
        {Semaphore::kMaxCount - 1, Semaphore::kMaxCount, 10, Semaphore::kMaxCount},
        {Semaphore::kMaxCount, Semaphore::kMaxCount, Semaphore::kMaxCount, Semaphore::kMaxCount},
        {0, 2, 5, 2},
        {1, 5, 0, 1},
        {1, 5, -4, 1},
        // Bad construction values are brought into range.
        {7, 3, 0, 3},
        {-2, 3, 1, 1},
        {0, 0, 4, 1},
    };
    for (const Case& c : cases)
    {
        Semaphore semaphore(c.initial, c.maximum);
        EXPECT_TRUE(semaphore.Release(c.release));
        EXPECT_EQ(semaphore.GetCount(), c.expected) << c.initial << " " << c.maximum << " " << c.release;
    }
}

TEST(SemaphoreTest, WaitBlocksUntilAnotherThreadReleases)
{
    // The two semaphores pass a turn back and forth: slots lets the producer write, items lets the
    // consumer read. That alone orders access to the plain int produced.
    Semaphore items(0);
    Semaphore slots(1, 1);
    int produced = 0;
    int consumedSum = 0;
    std::thread consumer([&] {
        for (int i = 0; i < 100; ++i)
        {
            ASSERT_TRUE(items.Wait(-1));
            consumedSum += produced;
            slots.Release(1);
        }
    });
    for (int i = 1; i <= 100; ++i)
    {
        ASSERT_TRUE(slots.Wait(-1));
        produced = i;
        items.Release(1);
    }
    consumer.join();
    // 1 + 2 + ... + 100 = 5050; a lost or repeated turn would normally change the sum.
    EXPECT_EQ(consumedSum, 5050);
}
