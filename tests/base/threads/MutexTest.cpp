#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Multithreading::Mutex;
using Multithreading::ScopedLock;

namespace
{
// Asks from another thread whether the lock can be taken right now, and gives it back if so.
bool OtherThreadCanTake(Mutex& mutex, int timeoutMs = 0)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.Lock(timeoutMs);
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}
}

TEST(MutexTest, RecursiveLockNeedsOneUnlockPerHold)
{
    Mutex mutex(true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.GetHoldCount(), 3u);

    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(mutex.Unlock());
        EXPECT_FALSE(OtherThreadCanTake(mutex)) << "after " << i + 1 << " unlocks";
    }
    ASSERT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetHoldCount(), 0u);
    // A stale owner would let this thread give back a lock it no longer holds.
    EXPECT_FALSE(mutex.Unlock());
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(MutexTest, NonRecursiveLockRefusesItsOwnerASecondHold)
{
    Mutex mutex(false);
    ASSERT_TRUE(mutex.Lock(-1));
    EXPECT_FALSE(mutex.Lock(-1));
    EXPECT_FALSE(mutex.Lock(0));
    EXPECT_EQ(mutex.GetHoldCount(), 1u);

    // The refused attempts left the system lock balanced: one Unlock frees it for others.
    ASSERT_TRUE(mutex.Unlock());
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(MutexTest, AnyTimeoutOtherThanMinusOneIsAPlainTry)
{
    Mutex mutex(true);
    ASSERT_TRUE(mutex.Lock());
    // A limited time-out never waits; with a real wait this would hold the test for 5 s and still
    // fail, as the holder only lets go after the join.
    EXPECT_FALSE(OtherThreadCanTake(mutex, 5000));
    EXPECT_FALSE(OtherThreadCanTake(mutex, 0));
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(mutex, 5000));
}

TEST(MutexTest, UnlockByAThreadThatHoldsNothingIsRefused)
{
    Mutex mutex(true);
    EXPECT_FALSE(mutex.Unlock());

    ASSERT_TRUE(mutex.Lock());
    bool otherUnlocked = true;
    std::thread other([&] { otherUnlocked = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(otherUnlocked);
    EXPECT_EQ(mutex.GetHoldCount(), 1u);
    EXPECT_TRUE(mutex.Unlock());
}

TEST(MutexTest, DestroyingAHeldRecursiveMutexReleasesItsHolds)
{
    auto* mutex = new Mutex(true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mutex->Lock());
    delete mutex;  // the sanitizers and the system's error checks would object to a held mutex
}

TEST(MutexTest, ExcludesOtherThreads)
{
    for (const bool recursive : {false, true})
    {
        Mutex mutex(recursive);
        int counter = 0;  // deliberately plain: the lock alone must protect it
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&] {
                for (int i = 0; i < 10000; ++i)
                {
                    ScopedLock guard(mutex, false);
                    while (!guard.Lock(-1))
                    {
                    }
                    ++counter;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(counter, 40000) << "recursive " << recursive;
    }
}

TEST(ScopedLockTest, LockUnlockAndRelease)
{
    Mutex mutex(true);
    {
        ScopedLock guard(mutex, false);
        EXPECT_FALSE(guard.IsLocked());
        EXPECT_FALSE(guard.Unlock());

        ASSERT_TRUE(guard.Lock(-1));
        // A guard that already holds the lock does not take it again.
        EXPECT_TRUE(guard.Lock(-1));
        EXPECT_EQ(mutex.GetHoldCount(), 1u);

        EXPECT_TRUE(guard.Unlock());
        EXPECT_EQ(mutex.GetHoldCount(), 0u);
        EXPECT_FALSE(guard.Unlock());

        ASSERT_TRUE(guard.Lock(0));
    }
    // Leaving the scope gave back the hold still taken.
    EXPECT_EQ(mutex.GetHoldCount(), 0u);
    EXPECT_TRUE(OtherThreadCanTake(mutex));

    {
        ScopedLock guard(mutex);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_FALSE(OtherThreadCanTake(mutex));
    }
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(ScopedLockTest, TimedLockFailsWhileAnotherThreadHolds)
{
    Mutex mutex(false);
    ASSERT_TRUE(mutex.Lock());
    bool locked = true;
    std::thread other([&] {
        ScopedLock guard(mutex, false);
        locked = guard.Lock(1000);
    });
    other.join();
    EXPECT_FALSE(locked);
    mutex.Unlock();
}
