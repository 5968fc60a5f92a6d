// The kit's locks, idle list and thread, and the network link with its pump, on the test clock:
// a kit sleep advances the clock instead of sleeping.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitSocket.h"

#include "client/GameLayerServices.h"
#include "platform/sockets/StandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Tests read time from this one shared counter, which the fixture installs as the tick source and
// sets to 1000 before each test. A test either steps it by hand, as the pump test does, or
// installs the sleep function below so that the idle thread moves it. It is atomic because the
// idle thread and the test thread may use it at once. A link still open at the end of a test is
// stopped before the clock is taken out.
std::atomic<uint32_t> g_kitTestClock{1000};

uint32_t KitTestTick()
{
    return g_kitTestClock.load();
}

void KitTestSleep(uint32_t milliseconds)
{
    // A sleep of 50 moves the time on by 50 at once; the yield lets other threads run, since a
    // loop that sleeps would otherwise spin.
    g_kitTestClock.fetch_add(milliseconds);
    std::this_thread::yield();
}

class KitClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_kitTestClock.store(1000);
        Client::SetTickClock(&KitTestTick);
        SocketsStandIn::Control::ResetAll();
    }
    void TearDown() override
    {
        // Stops a link that a test left open, for example after a failed assertion. It comes first
        // because stopping the link also ends its receive and idle threads, which may still use
        // the functions reset below.
        if (LinkQuery(KitCode("open"), 0, nullptr, 0) == 1)
            LinkStop();
        KitSetSleepFunction(nullptr);
        Client::SetTickClock(nullptr);
        SocketsStandIn::Control::ResetAll();
    }
};

TEST_F(KitClockTest, TryFromAnotherThreadFailsAtOnceAndTheOwnerReenters)
{
    KitLock lock;
    KitLockInit(&lock, "test");
    KitLockEnter(&lock);
    // The owner's second take succeeds and raises the depth to two, so two leaves are needed
    // before another thread can get in.
    EXPECT_EQ(KitLockTry(&lock), 1);
    int32_t other = -1;
    std::thread([&] { other = KitLockTry(&lock); }).join();
    EXPECT_EQ(other, 0);
    KitLockLeave(&lock);
    // Still held once: another thread still cannot have it.
    std::thread([&] { other = KitLockTry(&lock); }).join();
    EXPECT_EQ(other, 0);
    KitLockLeave(&lock);
    std::thread([&] {
        other = KitLockTry(&lock);
        if (other == 1)
            KitLockLeave(&lock);
    }).join();
    EXPECT_EQ(other, 1);
    KitLockDestroy(&lock);
}

TEST_F(KitClockTest, EnterWaitsForTheHolderAndCountsStayExclusive)
{
    KitLock lock;
    KitLockInit(&lock, "count");
    int64_t counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            if (i % 3 == 0)
            {
                // A failed try holds nothing, so the round is skipped before it reaches the
                // leaves.
                if (!KitLockTry(&lock))
                    continue;
            }
            else
                KitLockEnter(&lock);
            // Re-enters the lock this round already holds, which is why two leaves follow.
            KitLockEnter(&lock);
            ++counter;
            KitLockLeave(&lock);
            KitLockLeave(&lock);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    // In each thread 13333 of the 20000 rounds block and then count, 39999 in all; passing 40000
    // therefore needs some tries to succeed as well.
    EXPECT_GT(counter, 40000);
    EXPECT_EQ(KitLockTry(&lock), 1);
    KitLockLeave(&lock);
}

struct KitIdleCounter
{
    std::atomic<int32_t> calls{0};
};

void KitCountIdle(void* reference)
{
    static_cast<KitIdleCounter*>(reference)->calls.fetch_add(1);
}

TEST_F(KitClockTest, IdleListHoldsThirtyTwoAndCompactsClearedEntries)
{
    ASSERT_EQ(KitStart(0), 0);
    EXPECT_EQ(KitStart(0), -1);
    KitIdleCounter counters[33];
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(KitIdleAdd(&KitCountIdle, &counters[i]), i);
    EXPECT_EQ(KitIdleAdd(&KitCountIdle, &counters[32]), -1);
    EXPECT_EQ(KitIdleRemove(&KitCountIdle, &counters[3]), 3);
    // An entry that is not in the list answers 32, one past the last valid index.
    EXPECT_EQ(KitIdleRemove(&KitCountIdle, &counters[32]), 32);
    KitIdleSync();
    const int32_t before = counters[31].calls.load();
    // The pass squeezes out the cleared entry, so the count drops from 32 to 31, and the last
    // entry is still called. The idle thread may run passes too, hence no exact call count.
    KitIdleRunPass();
    EXPECT_EQ(KitIdleCount(), 31);
    EXPECT_GT(counters[31].calls.load(), before);
    const int32_t removed = counters[3].calls.load();
    KitIdleRunPass();
    EXPECT_EQ(counters[3].calls.load(), removed);
    // The freed place takes a new entry.
    EXPECT_EQ(KitIdleAdd(&KitCountIdle, &counters[32]), 31);
    KitStop();
    EXPECT_EQ(KitIdleThreadState(), 0);
}

TEST_F(KitClockTest, IdleThreadRunsTheListEveryFiftyMillisecondsOfTheKitClock)
{
    KitSetSleepFunction(&KitTestSleep);
    KitIdleCounter counter;
    ASSERT_EQ(KitStart(0), 0);
    KitIdleAdd(&KitCountIdle, &counter);
    while (counter.calls.load() < 5)
        std::this_thread::yield();
    // The clock is read before the call count, so calls N+1 to N+4 all happen after this moment.
    // Four calls have three gaps between them, which gives the lower bound of 150 ms.
    const uint32_t start = g_kitTestClock.load();
    const int32_t calls = counter.calls.load();
    while (counter.calls.load() < calls + 4)
        std::this_thread::yield();
    KitStop();
    EXPECT_GE(g_kitTestClock.load() - start, 3u * 50u);
    EXPECT_EQ(KitIdleThreadState(), 0);
}

struct KitPumpRecord
{
    int32_t calls = 0;
    uint32_t lastTick = 0;
};

void KitRecordPump(void* reference, uint32_t tick)
{
    auto* record = static_cast<KitPumpRecord*>(reference);
    ++record->calls;
    record->lastTick = tick;
}

TEST_F(KitClockTest, LinkPumpRunsAtMostOncePerFiveMilliseconds)
{
    KitPumpRecord record;
    EXPECT_EQ(LinkPump(), 0);
    ASSERT_EQ(LinkStart(), 0);
    EXPECT_EQ(LinkPumpAdd(&KitRecordPump, &record), 0);
    EXPECT_EQ(LinkPumpAdd(&KitRecordPump, &record), -1);
    LinkPump();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.lastTick, 1000u);
    // Tick 1004 is 4 ms after the last run and too early; 1005 is exactly 5 and runs.
    g_kitTestClock.fetch_add(4);
    LinkPump();
    EXPECT_EQ(record.calls, 1);
    g_kitTestClock.fetch_add(1);
    LinkPump();
    EXPECT_EQ(record.calls, 2);
    // Across the wrap of the tick.
    g_kitTestClock.store(0xFFFFFFFEu);
    LinkPump();
    EXPECT_EQ(record.calls, 3);
    // Unsigned subtraction carries over the wrap: 2 - 0xFFFFFFFE is 4, too early, while 3 gives 5
    // and runs.
    g_kitTestClock.store(2);
    LinkPump();
    EXPECT_EQ(record.calls, 3);
    g_kitTestClock.store(3);
    LinkPump();
    EXPECT_EQ(record.calls, 4);
    EXPECT_EQ(LinkPumpRemove(&KitRecordPump, &record), 0);
    EXPECT_EQ(LinkPumpRemove(&KitRecordPump, &record), -1);

    // The port mapper the link started holds one of the 32 slots.
    KitPumpRecord many[32];
    for (int32_t i = 0; i < 31; ++i)
        EXPECT_EQ(LinkPumpAdd(&KitRecordPump, &many[i]), 0);
    EXPECT_EQ(LinkPumpAdd(&KitRecordPump, &many[31]), -2);
    // The records are locals that go away before teardown stops the link, so their pointers must
    // leave the list here.
    LinkPumpClear();
}

TEST_F(KitClockTest, LinkQueriesBeforeAndAfterStart)
{
    for (const uint32_t selector : {KitCode("addr"), KitCode("bbnd"), KitCode("conn"), KitCode("macx"),
                                    KitCode("onln"), KitCode("type"), KitCode("zzzz")})
        EXPECT_EQ(LinkQuery(selector, 0, nullptr, 0), -1);
    EXPECT_EQ(LinkQuery(KitCode("open"), 0, nullptr, 0), 0);
    EXPECT_STREQ(LinkMacText(), "");

    const uint8_t adapter[6] = {0x00, 0x1a, 0x2B, 0xc4, 0x05, 0xfe};
    SocketsStandIn::Control::SetAdapterAddress(adapter);
    ASSERT_EQ(LinkStart(), 0);
    EXPECT_EQ(LinkStart(), -1);
    EXPECT_EQ(LinkQuery(KitCode("open"), 0, nullptr, 0), 1);
    EXPECT_EQ(LinkQuery(KitCode("bbnd"), 0, nullptr, 0), 1);
    EXPECT_EQ(LinkQuery(KitCode("type"), 0, nullptr, 0), 4);
    EXPECT_EQ(LinkQuery(KitCode("zzzz"), 0, nullptr, 0), -1);
    EXPECT_EQ(static_cast<uint32_t>(LinkQuery(KitCode("conn"), 0, nullptr, 0)), KitCode("-dsc"));
    EXPECT_EQ(LinkConnect(), 0);
    EXPECT_EQ(LinkConnect(), 0);
    EXPECT_EQ(static_cast<uint32_t>(LinkQuery(KitCode("conn"), 0, nullptr, 0)), KitCode("+onl"));
    EXPECT_EQ(LinkQuery(KitCode("onln"), 0, nullptr, 0), 1);
    LinkDisconnect();
    EXPECT_EQ(static_cast<uint32_t>(LinkQuery(KitCode("conn"), 0, nullptr, 0)), KitCode("-dsc"));
    uint8_t mac[6] = {};
    EXPECT_EQ(LinkQuery(KitCode("macx"), 0, mac, sizeof mac), 1);
    EXPECT_EQ(mac[1], 0x1a);
    // A dollar sign and the six bytes as twelve lower-case hex digits.
    EXPECT_STREQ(LinkMacText(), "$001a2bc405fe");

    // The local address comes from the override without asking the system or the guard.
    SockSetting(nullptr, KitCode("ladr"), static_cast<int32_t>(0x0A000005u), nullptr, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(LinkQuery(KitCode("addr"), 0, nullptr, 0)), 0x0A000005u);
    EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0);
    EXPECT_EQ(LinkStop(), 0);
    EXPECT_EQ(LinkStop(), -1);
    EXPECT_EQ(SockReceiveThreadState(), 0);
    EXPECT_EQ(KitIdleThreadState(), 0);
}

TEST_F(KitClockTest, MemoryGroupsStackSixteenDeep)
{
    void* base = KitMemGroupCurrent();
    int groups[17];
    // The seventeenth push has no effect and needs no pop: sixteen pops lead back to the base, and
    // one more leaves it there.
    for (int& g : groups)
        KitMemGroupPush(&g);
    EXPECT_EQ(KitMemGroupCurrent(), &groups[15]);
    for (int i = 0; i < 16; ++i)
        KitMemGroupPop();
    EXPECT_EQ(KitMemGroupCurrent(), base);
    KitMemGroupPop();
    EXPECT_EQ(KitMemGroupCurrent(), base);
}
}
