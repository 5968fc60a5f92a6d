#include "tests/script/ai/FakeAIWorld.h"

#include "script/ai/CServerAIMaster.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using AI::CServerAIMaster;
using AITest::FakeAIWorld;
using Log = std::vector<std::string>;

struct ServerAIMaster : ::testing::Test
{
    FakeAIWorld world;
    CServerAIMaster master{world, &FakeAIWorld::Micros, &world};

    CScriptEvent* Event(int32_t type)
    {
        auto* event = new CScriptEvent();
        event->SetEventType(type);
        return event;
    }
    std::vector<int32_t> QueuedIds() const
    {
        std::vector<int32_t> ids;
        for (const CAIEvent* event : master.GetQueue().GetEvents())
            ids.push_back(event->GetEventId());
        return ids;
    }
};

TEST_F(ServerAIMaster, SameTimeOrderDependsOnWhetherTheDelayHasMilliseconds)
{
    world.Add(1);
    struct Case
    {
        int32_t days;
        int32_t ms;
        int32_t id;
    };
    // Whole-day delays queue behind events due at the same time, millisecond delays ahead of them.
    const Case cases[] = {{1, 0, 6}, {1, 0, 7}, {0, 300, 12}, {0, 300, 13}, {0, 100, 16}, {0, 0, 27}};
    for (const Case& c : cases)
        ASSERT_EQ(master.AddEventDelayed(c.days, c.ms, 1, 1, c.id, nullptr), 1);
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{27, 16, 13, 12, 6, 7}));

    master.ProcessDueEvents(true);
    EXPECT_EQ(world.log, Log{"event 27 1>1"});
    world.SetDate(100, 5300);
    world.log.clear();
    master.ProcessDueEvents(true);
    EXPECT_EQ(world.log, (Log{"event 16 1>1", "event 13 1>1", "event 12 1>1"}));
}

TEST_F(ServerAIMaster, BadDelaysAreRefusedOrBounded)
{
    CScriptEvent* event = Event(1);
    // A millisecond delay of a day or more: nothing queued, the payload stays with the caller.
    EXPECT_EQ(master.AddEventDelayed(0, world.clock.GetMsPerGameDay(), 1, 1, 10, event), 0);
    EXPECT_TRUE(master.GetQueue().IsEmpty());
    delete event;

    // A negative delay counts as none.
    ASSERT_EQ(master.AddEventDelayed(-3, -50, 1, 1, 6, nullptr), 1);
    EXPECT_EQ(master.GetQueue().GetEvents().front()->GetDay(), 100u);
    EXPECT_EQ(master.GetQueue().GetEvents().front()->GetMillisecond(), 5000u);

    // A due day past the clock's range stays at the last day, behind everything nearer.
    ASSERT_EQ(master.AddEventDelayed(std::numeric_limits<int32_t>::max(), 0, 1, 1, 7, nullptr), 1);
    ASSERT_EQ(master.AddEventDelayed(5, 0, 1, 1, 12, nullptr), 1);
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{6, 12, 7}));
    EXPECT_EQ(master.GetQueue().GetEvents().back()->GetDay(), uint32_t(std::numeric_limits<int32_t>::max()));

    // Without a clock nothing can be timed.
    world.hasClock = false;
    EXPECT_EQ(master.AddEventDelayed(0, 0, 1, 1, 6, nullptr), 0);
}

TEST_F(ServerAIMaster, EventsPostedDuringAStepRunInItWhenDue)
{
    AITest::Object& object = world.Add(1);
    object.onEvent = [&](int32_t id, void*) {
        if (id == 6)
        {
            master.AddEventDelayed(0, 0, 1, 1, 7, nullptr);
            master.AddEventDelayed(0, 1, 1, 1, 12, nullptr);
        }
    };
    master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    master.ProcessDueEvents(true);
    EXPECT_EQ(world.log, (Log{"event 6 1>1", "event 7 1>1"}));
    EXPECT_EQ(QueuedIds(), std::vector<int32_t>{12});
}

TEST_F(ServerAIMaster, AHandlerThatPostsItselfAgainEndsTheStepAfterTheQueuedEventsAndTenThousandMore)
{
    AITest::Object& object = world.Add(1);
    int dispatched = 0;
    object.onEvent = [&](int32_t, void*) {
        ++dispatched;
        master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    };
    master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    // Unlimited (the loading mode): only the step limit ends it.
    master.ProcessDueEvents(false);
    EXPECT_EQ(dispatched, 2 + AI::AIEventQueue::StepOverflow);
    EXPECT_EQ(master.GetQueue().GetCount(), 2);
    master.ClearEvents();
}

TEST_F(ServerAIMaster, TheEventBudgetHoldsUpToFiveHundredQueuedEvents)
{
    AITest::Object& object = world.Add(1);
    // Each event takes 100 µs: 500 queued events have 1000 + 100 × 50 µs.
    object.onEvent = [&](int32_t, void*) { world.micros += 100; };
    for (int i = 0; i < 500; ++i)
        master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    master.ProcessDueEvents(true);
    EXPECT_EQ(master.GetQueue().GetCount(), 500 - 61);

    master.ClearEvents();
    for (int i = 0; i < 501; ++i)
        master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    master.ProcessDueEvents(true);
    EXPECT_TRUE(master.GetQueue().IsEmpty());

    // One event always runs, even when it alone overruns.
    object.onEvent = [&](int32_t, void*) { world.micros += 50000; };
    master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);
    master.AddEventDelayed(0, 0, 1, 1, 7, nullptr);
    master.ProcessDueEvents(true);
    EXPECT_EQ(QueuedIds(), std::vector<int32_t>{7});
    master.ProcessDueEvents(false);
    EXPECT_TRUE(master.GetQueue().IsEmpty());
}

TEST_F(ServerAIMaster, DispatchReachesObjectsAreasAndTheModuleAndReleasesWhatNobodyTakes)
{
    world.Add(1);
    master.SendEventNow(5, 1, 10, Event(3));
    master.SendEventNow(5, world.areaId, 24, Event(3));
    master.SendEventNow(5, world.moduleId, 10, Event(3));
    // Targets that are gone: the script event and the value lists are deleted (the sanitizer
    // build sees a leak otherwise); an unknown id's payload stays with its poster.
    master.SendEventNow(5, 77, 10, Event(3));
    master.SendEventNow(5, 77, 8, new CDataArrays());
    int32_t kept = 0;
    master.SendEventNow(5, 77, 99, &kept);
    EXPECT_EQ(world.log, (Log{"event 10 5>1", "area event 24 5", "module event 10 5"}));
    EXPECT_TRUE(master.GetQueue().IsEmpty());
}

TEST_F(ServerAIMaster, ClearEventsCarriesOutDestructionsAndReleasesEveryPayload)
{
    world.Add(1).onEvent = [&](int32_t id, void*) {
        if (id == 11)
            world.Destroy(1);
    };
    master.AddEventDelayed(1, 0, 2, 2, 10, Event(4));
    master.AddEventDelayed(1, 0, 1, 1, 11, nullptr);
    master.AddEventDelayed(1, 0, 3, 3, 19, new CDataArrays());
    master.AddEventDelayed(1, 0, 1, 1, 11, nullptr);
    master.ClearEvents();
    EXPECT_TRUE(master.GetQueue().IsEmpty());
    EXPECT_EQ(world.log, Log{"event 11 1>1"});
    EXPECT_EQ(world.GetAIObject(1), nullptr);
}

TEST_F(ServerAIMaster, LevelChangesFollowTheLockAndTheRange)
{
    AITest::Object& object = world.Add(1);
    EXPECT_EQ(master.SetObjectAILevel(&object, -1), 1);
    EXPECT_EQ(object.level, -1);
    EXPECT_EQ(master.SetObjectAILevel(&object, 5), 0);
    EXPECT_EQ(master.SetObjectAILevel(&object, 2), 1);
    EXPECT_EQ(master.GetLevel(2).GetIds(), std::vector<ObjectId>{1});
    EXPECT_EQ(master.SetObjectAILevel(&object, 3), 1);
    EXPECT_TRUE(master.GetLevel(2).GetIds().empty());
    EXPECT_EQ(master.GetLevel(3).GetIds(), std::vector<ObjectId>{1});
    object.levelLocked = true;
    EXPECT_EQ(master.SetObjectAILevel(&object, 0), 0);
    EXPECT_EQ(object.level, 3);
    object.levelLocked = false;
    EXPECT_EQ(master.SetObjectAILevel(&object, -1), 1);
    EXPECT_TRUE(master.GetLevel(3).GetIds().empty());
    EXPECT_EQ(master.RemoveObject(&object), 0);
}

TEST_F(ServerAIMaster, UpdateRunsEventsAreaLevelsAndModuleInOrderAndNothingWhilePaused)
{
    world.hasArea = world.hasModule = true;
    AITest::Object& object = world.Add(1);
    master.AddObjectToLevel(&object, 4);
    AITest::Object& sleeping = world.Add(2);
    sleeping.active = false;
    master.AddObjectToLevel(&sleeping, 0);
    master.AddEventDelayed(0, 0, 1, 1, 6, nullptr);

    world.paused = true;
    master.Update();
    EXPECT_TRUE(world.log.empty());

    world.paused = false;
    master.Update();
    // A single-object level runs its object once; an inactive object gets only the hook.
    EXPECT_EQ(world.log, (Log{"event 6 1>1", "area step", "tick 1", "after 1", "after 2", "module step"}));
}

TEST_F(ServerAIMaster, LevelBudgetsCarryOverrunAndCursorsMoveOnOverFrames)
{
    // Level 4 (3000 µs) takes 5000 µs for its two objects (the second starts inside the budget);
    // the 2000 µs overrun leaves level 3 none of its 1200, yet level 3 still runs one object per
    // frame, and the next frame the next one.
    for (ObjectId id : {1, 2})
    {
        AITest::Object& object = world.Add(id);
        object.tickCost = 2500;
        master.AddObjectToLevel(&object, 4);
    }
    for (ObjectId id : {11, 12, 13})
    {
        AITest::Object& object = world.Add(id);
        object.tickCost = 1;
        master.AddObjectToLevel(&object, 3);
    }

    const auto ticks = [&] {
        Log out;
        for (const std::string& line : world.log)
            if (line.rfind("tick", 0) == 0)
                out.push_back(line);
        world.log.clear();
        return out;
    };
    master.Update();
    EXPECT_EQ(ticks(), (Log{"tick 2", "tick 1", "tick 12"}));
    master.Update();
    EXPECT_EQ(ticks(), (Log{"tick 2", "tick 1", "tick 13"}));
    master.Update();
    EXPECT_EQ(ticks(), (Log{"tick 2", "tick 1", "tick 11"}));

    // While loading the budgets are lifted: every object of every level runs once.
    world.gameMode = AI::LoadingGameMode;
    master.Update();
    EXPECT_EQ(ticks(), (Log{"tick 2", "tick 1", "tick 12", "tick 13", "tick 11"}));
}

TEST_F(ServerAIMaster, AnObjectDestroyedInItsTickGetsNoHookAndEndsItsLevelForTheFrame)
{
    AITest::Object& first = world.Add(1);
    master.AddObjectToLevel(&first, 2);
    master.AddObjectToLevel(&world.Add(2), 2);
    master.AddObjectToLevel(&world.Add(3), 2);
    world.objects[2]->onTick = [&] { world.Destroy(3); };
    master.Update();
    EXPECT_EQ(world.log, (Log{"tick 2", "after 2"}));
}
}
