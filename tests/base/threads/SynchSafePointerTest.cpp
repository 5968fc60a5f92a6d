#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/SynchSafePointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Multithreading;

namespace
{
std::vector<std::string> g_deleted;

class TestAsset : public SynchSafePointerList<TestAsset>
{
public:
    explicit TestAsset(std::string name, int busyMicroseconds = 0)
        : m_name(std::move(name)), m_busyMicroseconds(busyMicroseconds)
    {
    }
    ~TestAsset() override
    {
        // Some assets take a while to free; the per-frame flush must notice.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(m_busyMicroseconds);
        while (std::chrono::steady_clock::now() < until)
        {
        }
        g_deleted.push_back(m_name);
    }

    // A sub-asset that this asset holds, released when it is deleted.
    TypedSynchSafePointer<TestAsset> child;

private:
    std::string m_name;
    int m_busyMicroseconds;
};

class SynchSafePointerTest : public ::testing::Test
{
protected:
    DeferredReleaseQueue& queue = DeferredReleaseQueue::Instance();

    void SetUp() override { g_deleted.clear(); }
    void TearDown() override
    {
        queue.SetShutDown(false);
        queue.Flush(true);
        EXPECT_EQ(queue.GetCount(), 0u);
    }
};
}

TEST_F(SynchSafePointerTest, LastCountedReleaseDefersDeletionToTheFlush)
{
    auto* asset = new TestAsset("a");
    TypedSynchSafePointer<TestAsset> first(asset);
    SynchSafePointer second(first);
    SynchSafePointer weak(asset);
    weak.DropReference();
    EXPECT_EQ(asset->GetReferenceCount(), 2u);
    EXPECT_EQ(asset->GetListFootprint(), 12u);

    second.Reset();
    first.Reset();
    EXPECT_TRUE(queue.Contains(asset));
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_EQ(weak.Get(), asset);

    queue.Flush(false);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"a"}));
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(first.Get(), nullptr);
}

TEST_F(SynchSafePointerTest, ResurrectionBeforeTheFlushKeepsTheAsset)
{
    auto* asset = new TestAsset("a");
    TypedSynchSafePointer<TestAsset> weak(asset);
    weak.DropReference();  // the last counted reference, given up while staying registered
    ASSERT_TRUE(queue.Contains(asset));

    // Taken again through a new counted pointer: leaves the queue at once.
    {
        TypedSynchSafePointer<TestAsset> strong(weak.Get());
        EXPECT_FALSE(queue.Contains(asset));
        queue.Flush(true);
        EXPECT_TRUE(g_deleted.empty());
    }
    ASSERT_TRUE(queue.Contains(asset));

    // Made strong again: still listed until the next flush sweeps it out without deleting it.
    weak.MakeStrong();
    EXPECT_TRUE(queue.Contains(asset));
    queue.Flush(true);
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_FALSE(queue.Contains(asset));
    EXPECT_EQ(weak->GetReferenceCount(), 1u);

    weak.Reset();
    queue.Flush(true);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"a"}));
}

TEST_F(SynchSafePointerTest, AssignmentMovesTheCountBetweenAssets)
{
    auto* a = new TestAsset("a");
    auto* b = new TestAsset("b");
    SynchSafePointer p(a);
    SynchSafePointer q(b);
    p = q;  // a loses its only reference
    EXPECT_EQ(a->GetReferenceCount(), 0u);
    EXPECT_EQ(b->GetReferenceCount(), 2u);
    p = q;  // same target: nothing changes
    EXPECT_EQ(b->GetReferenceCount(), 2u);
    p.Assign(nullptr);
    q.Assign(b);
    EXPECT_EQ(b->GetReferenceCount(), 1u);
    queue.Flush(true);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"a"}));
}

TEST_F(SynchSafePointerTest, HandedOverTwiceIsListedOnce)
{
    auto* asset = new TestAsset("a");
    queue.Add(asset);
    queue.Add(asset);
    EXPECT_EQ(queue.GetCount(), 1u);
    queue.Flush(true);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"a"}));
}

TEST_F(SynchSafePointerTest, FrameFlushDeletesNewestFirstWithinItsBudget)
{
    for (const char* name : {"old", "middle", "new"})
    {
        SynchSafePointer p(new TestAsset(name, 1500));  // each takes longer than a frame's budget
    }
    ASSERT_EQ(queue.GetCount(), 3u);

    queue.Flush(false);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"new"}));
    queue.Flush(true);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"new", "middle", "old"}));
}

TEST_F(SynchSafePointerTest, DeletingAnAssetReleasesItsChildrenInTheSameFlush)
{
    auto* parent = new TestAsset("parent");
    parent->child.Assign(new TestAsset("child"));
    {
        SynchSafePointer p(parent);
    }
    queue.Flush(true);
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"parent", "child"}));
}

TEST_F(SynchSafePointerTest, AfterShutDownTheLastReleaseDeletesAtOnce)
{
    auto* listed = new TestAsset("listed");
    // Converting to the virtual base reads the object, so keep the base address while it lives.
    SynchSafePointerListBase* const listedBase = listed;
    SynchSafePointer weakToListed(listed);
    weakToListed.DropReference();
    ASSERT_TRUE(queue.Contains(listed));

    queue.SetShutDown(true);
    {
        SynchSafePointer p(new TestAsset("immediate"));
    }
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"immediate"}));

    // Remove no longer changes the list: a new counted reference leaves the entry in place.
    weakToListed.MakeStrong();
    EXPECT_TRUE(queue.Contains(listed));
    // And a release that reaches zero deletes it at once, though it is still listed.
    weakToListed.DropReference();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"immediate", "listed"}));
    EXPECT_EQ(weakToListed.Get(), nullptr);
    EXPECT_FALSE(queue.Contains(listedBase));
}

TEST_F(SynchSafePointerTest, ConcurrentReferencesAndFlushesNeverDeleteALiveAsset)
{
    auto* asset = new TestAsset("shared");
    SynchSafePointer anchor(asset);
    std::atomic<bool> stop{false};
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t)
    {
        users.emplace_back([&] {
            while (!stop)
            {
                SynchSafePointer copy(anchor);
                SynchSafePointer weak(copy);
                weak.DropReference();
                weak.MakeStrong();
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
        queue.Flush(i % 2 == 0);
    stop = true;
    for (auto& user : users)
        user.join();
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_EQ(asset->GetReferenceCount(), 1u);
}
