// The object pools built on the engine's locks: the locked object pool and the pooled list with
// its node pool.
#include "base/containers/LockedObjectPool.h"
#include "base/containers/PooledLockedList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Item
{
    int value = 0;
};

TEST(LockedObjectPool, DoublesWhenEveryObjectIsTaken)
{
    struct Case
    {
        uint32_t blockSize;
        uint32_t takes;
        uint32_t capacity;
        uint32_t blocks;
    };
    // With blocks of 12, the 13th take adds 12 objects (24) and the 25th adds 24 (48), making
    // three blocks. A block size of 0 counts as 1: capacity is 1 before any take, and three takes
    // lead through 2 to 4.
    for (const Case& c : {Case{12, 12, 12, 1}, Case{12, 13, 24, 2}, Case{12, 25, 48, 3}, Case{0, 0, 1, 1},
                          Case{1, 1, 1, 1}, Case{1, 2, 2, 2}, Case{0, 3, 4, 3}})
    {
        SCOPED_TRACE(testing::Message() << c.blockSize << " " << c.takes);
        YDBase::LockedObjectPool<Item> pool(c.blockSize);
        std::vector<Item*> taken;
        for (uint32_t i = 0; i < c.takes; ++i)
            taken.push_back(pool.Take());
        EXPECT_EQ(pool.GetCapacity(), c.capacity);
        EXPECT_EQ(pool.GetBlockCount(), c.blocks);
        EXPECT_EQ(pool.GetTakenCount(), c.takes);
        for (size_t i = 0; i < taken.size(); ++i)
        {
            ASSERT_NE(taken[i], nullptr);
            // Compares each object with those taken before it, since growing must not hand out an
            // object that is still taken.
            for (size_t j = 0; j < i; ++j)
                ASSERT_NE(taken[i], taken[j]);
        }
    }
}

TEST(LockedObjectPool, ReturnTakesBackOnlyTakenObjects)
{
    YDBase::LockedObjectPool<Item> pool(4);
    Item* a = pool.Take();
    Item* b = pool.Take();
    // Return sets the caller's pointer to null when it succeeds, so a copy is needed to name the
    // same object later.
    Item* keepB = b;
    a->value = 7;

    Item stranger;
    Item* foreign = &stranger;
    // An object from elsewhere is refused, and the caller's pointer is left as it was.
    EXPECT_FALSE(pool.Return(foreign));
    EXPECT_EQ(foreign, &stranger);

    EXPECT_TRUE(pool.Return(b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(pool.GetTakenCount(), 1u);
    Item* again = keepB;
    EXPECT_FALSE(pool.Return(again)); // already back
    EXPECT_EQ(again, keepB);

    // The object given back is the next one handed out; a kept object keeps its state.
    EXPECT_EQ(pool.Take(), keepB);
    EXPECT_EQ(a->value, 7);
}

TEST(LockedObjectPool, ThreadsTakeAndReturnWithoutSharingAnObject)
{
    // Four threads can hold four objects at once while the first block has two, so the pool may
    // have to grow while objects are in use.
    YDBase::LockedObjectPool<Item> pool(2);
    std::vector<std::thread> threads;
    std::vector<int> clashes(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&pool, &clashes, t] {
            for (int i = 0; i < 2000; ++i)
            {
                Item* item = pool.Take();
                // Each thread writes its own number, yields, and reads it back. Had two threads
                // been given the same object, the other's number could show up here and be counted
                // as a clash.
                item->value = t;
                std::this_thread::yield();
                clashes[t] += item->value != t;
                pool.Return(item);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int c : clashes)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(pool.GetTakenCount(), 0u);
}

TEST(PooledListNodePool, GrowsByDoublingAndFreesOnlyNodesInUse)
{
    PooledListNodePool pool;
    std::vector<PooledListNode*> nodes;
    for (int i = 0; i < 32; ++i)
        nodes.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetNodeCount(), 32u);
    nodes.push_back(pool.Allocate()); // the 33rd
    // The first 32 nodes come from the initial stock; the 33rd request doubles it to 64.
    EXPECT_EQ(pool.GetNodeCount(), 64u);
    EXPECT_EQ(nodes.back()->value, nullptr);
    EXPECT_EQ(nodes.back()->next, nullptr);

    // The node points to itself as its value, so that a Free which wrongly cleared it would show.
    // Free returns nothing, which is why pointer, value and used count are checked instead.
    PooledListNode stranger{nullptr, nullptr, &stranger};
    PooledListNode* foreign = &stranger;
    pool.Free(foreign);
    EXPECT_EQ(foreign, &stranger);
    EXPECT_EQ(stranger.value, &stranger);
    EXPECT_EQ(pool.GetUsedCount(), 33u);

    nodes[3]->value = &stranger;
    // Free nulls the pointer it is given, here the vector's element, so this copy is kept to look
    // at the node. The node's memory stays with the pool and can still be read.
    PooledListNode* freed = nodes[3];
    pool.Free(nodes[3]);
    EXPECT_EQ(nodes[3], nullptr);
    EXPECT_EQ(freed->value, nullptr);
    EXPECT_EQ(pool.GetUsedCount(), 32u);
}

TEST(PooledList, LinksNodesAtBothEndsAndAroundAPosition)
{
    PooledListNodePool pool;
    PooledList list(pool);
    int values[6] = {};
    // The calls build the order step by step: 2, then 1 2, 1 2 4, 1 2 3 4, and at last 0 to 5. The
    // two final insertions go outside the ends, so they must also move head and tail.
    PooledListNode* middle = list.PushBack(&values[2]);
    list.PushFront(&values[1]);
    list.PushBack(&values[4]);
    list.InsertAfter(&values[3], middle);
    PooledListNode* head = list.InsertBefore(&values[0], list.GetHead());
    PooledListNode* tail = list.InsertAfter(&values[5], list.GetTail());
    EXPECT_EQ(list.GetHead(), head);
    EXPECT_EQ(list.GetTail(), tail);
    // Without a position nothing is inserted; the count below is still 6.
    EXPECT_EQ(list.InsertAfter(&values[0], nullptr), nullptr);
    EXPECT_EQ(list.InsertBefore(&values[0], nullptr), nullptr);
    ASSERT_EQ(list.GetCount(), 6);

    // Forwards through Next, backwards through the links.
    std::vector<void*> seen{list.GetHead()->value};
    // Next moves the pointer on and returns the value of the node it reaches, or null at the end.
    // The head's own value is therefore put in the vector beforehand, and a stored null would end
    // this loop early.
    for (PooledListNode* at = list.GetHead(); void* value = PooledList::Next(at);)
        seen.push_back(value);
    std::vector<void*> backwards;
    for (PooledListNode* at = list.GetTail(); at; at = at->previous)
        backwards.insert(backwards.begin(), at->value);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(seen[i], &values[i]);
        EXPECT_EQ(backwards[i], &values[i]);
    }
    PooledListNode* none = nullptr;
    EXPECT_EQ(PooledList::Next(none), nullptr);

    EXPECT_EQ(list.Remove(tail), &values[5]);
    EXPECT_EQ(list.GetTail()->value, &values[4]);
    EXPECT_EQ(list.Remove(middle), &values[2]);
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    EXPECT_EQ(list.PopFront(), &values[0]);
    EXPECT_EQ(list.GetCount(), 3);
    // Remove and PopFront give their nodes back to the pool, so its count matches the three values
    // left: 1, 3 and 4.
    EXPECT_EQ(pool.GetUsedCount(), 3u);
}

TEST(PooledList, EmptiesCleanlyByPopAndByFreeNodes)
{
    PooledListNodePool pool;
    PooledList list(pool);
    int value = 0;
    list.PushBack(&value);
    // Taking out the last node must clear both head and tail; a stale tail would break the next
    // PushBack.
    EXPECT_EQ(list.PopFront(), &value);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.PopFront(), nullptr);

    // The same pointer may be stored many times. Forty nodes also exceed the pool's first 32, so
    // FreeNodes has to return nodes from a pool that has grown.
    for (int i = 0; i < 40; ++i)
        list.PushBack(&value);
    EXPECT_EQ(pool.GetUsedCount(), 40u);
    list.FreeNodes();
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);

    // Usable again afterwards, and the process-wide pool serves lists made without one.
    EXPECT_NE(list.PushFront(&value), nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    PooledList shared;
    ASSERT_NE(shared.PushBack(&value), nullptr);
    EXPECT_EQ(shared.PopFront(), &value);
}
}
