/*
 * Runs CPerFrameAIMaster one Update at a time and compares the lines that fake objects and
 * registered services leave in the world's log, so both the calls and their order are checked. In
 * a running frame due events come first, then the walk fades and updates the listed objects, then
 * effects, retired animations and, once the clock has had a frame, projectiles follow. The fixture
 * registers the services before each test and empty ones after it. Tests clear the log between
 * frames to look at one frame alone.
 */
#include "tests/script/ai/FakeAIWorld.h"

#include "script/ai/AIServices.h"
#include "script/ai/CPerFrameAIMaster.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using AITest::FakeAIWorld;
using Log = std::vector<std::string>;

struct PerFrameAIMaster : ::testing::Test
{
    // The services are registered globally and their lambdas capture this fixture, so TearDown has
    // to replace them before the fixture is gone.
    void SetUp() override
    {
        AI::AIServices services;
        services.updateVisualEffects = [this](float seconds, bool) {
            world.log.push_back("effects " + std::to_string(static_cast<int>(seconds * 1000.0f)));
        };
        services.deleteRetiredAnimations = [this](int32_t which) {
            world.log.push_back("retired " + std::to_string(which));
        };
        services.updateProjectiles = [this](float seconds) {
            // Adding a half rounds to the nearest millisecond, since 0.02 has no exact float form
            // and truncation could give 19.
            world.log.push_back("projectiles " + std::to_string(static_cast<int>(seconds * 1000.0f + 0.5f)));
        };
        AI::RegisterAIServices(services);
    }
    void TearDown() override { AI::RegisterAIServices(AI::AIServices{}); }

    FakeAIWorld world;
    // Declared after the world because it is built from it, and members are initialised in order.
    AI::CPerFrameAIMaster master{world};
};

// Object 2 is removed before the walk reaches it and still gets its update, as removals are held
// back. Object 3, added during the walk, is visited in the same frame and is the only one left in
// the list.
TEST_F(PerFrameAIMaster, ObjectsAddedDuringTheWalkAreReachedAndRemovalsWaitForItsEnd)
{
    world.Add(1).onUpdate = [&] {
        master.RemoveObject(2);
        master.RemoveObject(1);
        master.AddObject(3);
    };
    world.Add(2);
    world.Add(3);
    EXPECT_EQ(master.AddObject(InvalidObjectId), 0);
    master.AddObject(1);
    master.AddObject(2);
    master.Update();
    EXPECT_EQ(world.log, (Log{"fade 1", "update 1", "fade 2", "update 2", "fade 3", "update 3", "effects 0",
                              "retired 1"}));
    EXPECT_EQ(master.GetUpdateList(), std::vector<ObjectId>{3});
    EXPECT_FALSE(master.IsWalking());
}

// The lookup of 2 fails, which ends the walk before 3, though effects and retired animations still
// run. By the next frame 2 is off the list and 3 is reached.
TEST_F(PerFrameAIMaster, ADestroyedObjectEndsTheWalkForThatFrame)
{
    world.Add(1).onUpdate = [&] {
        world.Destroy(2);
        master.RemoveObject(2);
    };
    world.Add(2);
    world.Add(3);
    for (ObjectId id : {1, 2, 3})
        master.AddObject(id);
    master.Update();
    EXPECT_EQ(world.log, (Log{"fade 1", "update 1", "effects 0", "retired 1"}));
    world.log.clear();
    master.Update();
    EXPECT_EQ(world.log, (Log{"fade 1", "update 1", "fade 3", "update 3", "effects 0", "retired 1"}));
}

TEST_F(PerFrameAIMaster, AWorldThatCountsChangesIsAskedAgainOnlyAfterAChange)
{
    world.countsChanges = true;
    for (ObjectId id : {1, 2, 3})
    {
        world.Add(id);
        master.AddObject(id);
    }
    master.Update();
    master.Update();
    // The first frame looks up three objects; the second finds the counter unchanged and asks for
    // none.
    EXPECT_EQ(world.lookups, 3);

    // Object 2 is replaced under its id while the walk runs: the walk must reach the new one,
    // never the one it found before.
    world.objects[1]->onUpdate = [&] {
        world.Destroy(2);
        world.Add(2).onUpdate = [&] { world.log.push_back("replacement 2"); };
    };
    world.log.clear();
    master.Update();
    EXPECT_EQ(world.log, (Log{"fade 1", "update 1", "fade 2", "update 2", "replacement 2", "fade 3", "update 3",
                              "effects 0", "retired 1"}));

    // Object 3 is destroyed but not removed from the master, so the walk stops at it. The hook of
    // object 1 is still set and replaces 2 again in this frame.
    world.Destroy(3);
    world.log.clear();
    master.Update();
    EXPECT_EQ(world.log, (Log{"fade 1", "update 1", "fade 2", "update 2", "replacement 2", "effects 0", "retired 1"}));
}

TEST_F(PerFrameAIMaster, ThePausedStepRefreshesAndFadesButRunsNoEventsOrUpdates)
{
    world.Add(1);
    master.AddObject(1);
    master.AddEventDelayed(0, 0, 1, 1, 28, nullptr);
    world.paused = true;
    master.Update();
    EXPECT_EQ(world.log, (Log{"paused 1", "fade 1", "effects 0"}));
    // The event was already due, yet it must still be queued after the paused step.
    EXPECT_EQ(master.GetQueue().GetCount(), 1);

    world.paused = false;
    world.log.clear();
    world.SetDate(100, 5250);
    master.Update();
    // The effects step is 5250 - 5000 = 250 ms, and the held event runs ahead of the walk.
    EXPECT_EQ(world.log, (Log{"event 28 1>1", "fade 1", "update 1", "effects 250", "retired 1"}));
}

TEST_F(PerFrameAIMaster, EventsPostedWhileProcessingRunInTheSameStepOnlyWhenDue)
{
    world.Add(1).onEvent = [&](int32_t, void*) {
        master.AddEventDelayed(0, 0, 1, 1, 28, nullptr);
        master.AddEventDelayed(0, 10, 1, 1, 28, nullptr);
        // The replacement has no hook, so the second event posts nothing more. The one delayed by
        // 10 ms is not due at the unchanged date and stays queued.
        world.Add(1).onEvent = nullptr;
    };
    master.AddEventDelayed(0, 0, 1, 1, 28, nullptr);
    master.Update();
    EXPECT_EQ(world.log, (Log{"event 28 1>1", "event 28 1>1", "effects 0", "retired 1"}));
    EXPECT_EQ(master.GetQueue().GetCount(), 1);
}

TEST_F(PerFrameAIMaster, ProjectilesStepByTheClocksLastFrameAndNotAtAllWithoutOne)
{
    master.Update();
    EXPECT_TRUE(std::none_of(world.log.begin(), world.log.end(),
                             [](const std::string& line) { return line.rfind("projectiles", 0) == 0; }))
        << "no frame yet";
    // A frame of 20 ms on the world clock.
    world.clock.Update(50.0f);
    world.log.clear();
    master.Update();
    // Projectiles come last in the frame, after the effects and the retired animations.
    EXPECT_EQ(world.log.back(), "projectiles 20");
}
}
