/*
 * Exercises the numbering of command nodes and the pool that stores them. The handler hands out
 * numbered nodes for new commands and unnumbered ones for copies, and registers itself as the
 * process-wide node source from construction to destruction. The pool tests work on their own
 * pools: growth by doubling, a full reset of reused nodes, releases that must be ignored, and two
 * threads sharing one pool. Whatever a test takes it gives back, because a used count of zero is
 * the closing check of several tests.
 */
#include "script/data/CDataArrays.h"
#include "world/actions/CSCommandHandler.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace
{
TEST(CommandHandler, CommandIdsRunFromOneAndWrapPastZero)
{
    CSCommandHandler handler;
    std::vector<uint16_t> ids;
    // Each node goes back before the next is taken, yet the ids keep climbing: the number comes
    // from the handler's counter, not from the node that is reused.
    for (int i = 0; i < 3; ++i)
    {
        CommandNode* node = handler.NewCommandNode();
        ids.push_back(node->GetId());
        handler.ReleaseCommandNode(node);
    }
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 3}));

    // A whole cycle: 65535 ids, none of them 0 and none twice; then it starts at 1 again.
    handler.SetNextCommandId(1);
    std::set<uint16_t> seen;
    for (int i = 0; i < 65535; ++i)
    {
        CommandNode* node = handler.NewCommandNode();
        seen.insert(node->GetId());
        handler.ReleaseCommandNode(node);
    }
    // 65535 distinct 16-bit values without 0 can only be 1 to 65535, so the counter has skipped 0
    // once and stands at 1 again.
    EXPECT_EQ(seen.size(), 65535u);
    EXPECT_EQ(seen.count(0), 0u);
    for (uint16_t expected : {1, 2})
    {
        CommandNode* node = handler.NewCommandNode();
        EXPECT_EQ(node->GetId(), expected);
        handler.ReleaseCommandNode(node);
    }
}

TEST(CommandHandler, IsTheNodeSourceWhileItLives)
{
    // Needs a process in which no other handler is installed; one left over from another test
    // would fail here rather than confuse the checks below.
    ASSERT_EQ(GetCommandNodeSource(), nullptr);
    {
        CSCommandHandler handler;
        EXPECT_EQ(GetCommandNodeSource(), &handler);
        EXPECT_EQ(CSCommandHandler::GetInstalled(), &handler);
        // Copies take no id of their own.
        CommandNode* copy = handler.AcquireCommandNode();
        EXPECT_EQ(copy->GetId(), 0);
        handler.ReleaseCommandNode(copy);
    }
    EXPECT_EQ(GetCommandNodeSource(), nullptr);
    EXPECT_EQ(CSCommandHandler::GetInstalled(), nullptr);
}

TEST(CommandNodePool, GrowsByDoublingAndHandsOutFreshNodes)
{
    CommandNodePool pool(CSCommandHandler::FirstBlockNodes);
    EXPECT_EQ(pool.GetCapacity(), 32u);
    std::vector<CommandNode*> nodes;
    // The 33rd node no longer fits the first block of 32, which takes the capacity to 64.
    for (int i = 0; i < 33; ++i)
        nodes.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetCapacity(), 64u);
    EXPECT_EQ(pool.GetUsedCount(), 33u);
    EXPECT_EQ(std::set<CommandNode*>(nodes.begin(), nodes.end()).size(), 33u);

    // A node given back with its fields set comes out again as a new one.
    CommandNode* node = nodes.back();
    // Taken out of the list before its release, so the closing loop does not release it a second
    // time; the node handed out next takes its place.
    nodes.pop_back();
    node->SetId(9);
    node->SetCommandType(14);
    node->SetStatic(1);
    // A fresh node has 1 here, so 0 is the value that shows whether the reset happens.
    node->SetCompletionEvent(0);
    node->EnsureParameters().SetInt(0, 3);
    node->SetDisplayName(TlkString(u"Attack"));
    node->SetIconName(YDBase::YDString(u"ico_attack_long_name"));
    node->SetPlayerIssued(1);
    pool.Release(node);
    EXPECT_EQ(node, nullptr) << "the caller's pointer is cleared";
    CommandNode* again = pool.Allocate();
    EXPECT_EQ(again->GetId(), 0);
    EXPECT_EQ(again->GetCommandType(), 0);
    EXPECT_EQ(again->GetStatic(), 0);
    EXPECT_EQ(again->GetCompletionEvent(), 1);
    EXPECT_EQ(again->GetParameters(), nullptr);
    EXPECT_EQ(again->GetPlayerIssued(), 0);
    EXPECT_FALSE(again->GetDisplayName().HasText());
    EXPECT_EQ(again->GetDisplayName().GetStringId(), TlkString::NoStringId);
    EXPECT_TRUE(again->GetIconName().IsEmpty());
    nodes.push_back(again);

    // An empty pool starts with one node and doubles from there.
    CommandNodePool empty(0);
    // Capacity goes 0, 1, 2, 4: the third take finds two nodes in use and doubles to four.
    CommandNode* first = empty.Take();
    CommandNode* second = empty.Take();
    CommandNode* third = empty.Take();
    EXPECT_EQ(empty.GetCapacity(), 4u);
    empty.Release(first);
    empty.Release(second);
    empty.Release(third);
    // By reference, because Release clears the pointer it is given.
    for (CommandNode*& n : nodes)
        pool.Release(n);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
}

TEST(CommandNodePool, ReleasingTwiceOrAStrangerChangesNothing)
{
    CommandNodePool pool(4);
    CommandNode* a = pool.Allocate();
    CommandNode* b = pool.Allocate();
    // Release sets a to null, so the address is kept here for the stale release and for the
    // comparison at the end.
    CommandNode* kept = a;
    pool.Release(a);
    ASSERT_EQ(pool.GetUsedCount(), 1u);

    // The same node again (through a stale pointer), a node the pool never made, and null.
    CommandNode* stale = kept;
    pool.Release(stale);
    // Clearing the pointer is the sign of an accepted release; an ignored one leaves the caller's
    // pointer as it was.
    EXPECT_EQ(stale, kept) << "a free node is left alone";
    CommandNode stranger;
    CommandNode* foreign = &stranger;
    pool.Release(foreign);
    EXPECT_EQ(foreign, &stranger);
    CommandNode* none = nullptr;
    pool.Release(none);
    EXPECT_EQ(pool.GetUsedCount(), 1u);

    // The node still in use is the one that stays in use.
    CommandNode* c = pool.Allocate();
    // Two of the four nodes have not been handed out yet, so getting this one shows that a freed
    // node goes before an unused one.
    EXPECT_EQ(c, kept) << "the freed node is the next one handed out";
    EXPECT_NE(c, b);
    pool.Release(b);
    pool.Release(c);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
}

TEST(CommandNodePool, TwoThreadsTakeAndReleaseTogether)
{
    // Starting from one node forces the pool to grow again and again while both threads are inside
    // it.
    CommandNodePool pool(1);
    constexpr int Rounds = 2000;
    const auto work = [&pool](int seed) {
        std::vector<CommandNode*> held;
        for (int i = 0; i < Rounds; ++i)
        {
            CommandNode* node = pool.Allocate();
            ASSERT_NE(node, nullptr);
            // The seed marks the node as this thread's. Had the pool given one node to both
            // threads, the check before a release could read the other seed.
            node->EnsureParameters().SetInt(0, seed);
            held.push_back(node);
            // With seed 1 this holds at i = 2, 5, 8 and with seed 2 at i = 1, 4, 7, so the threads
            // release in different rounds.
            if ((i + seed) % 3 == 0)
            {
                // Give back one from the middle, so releases do not follow the order of takes.
                EXPECT_EQ(held[held.size() / 2]->GetParameters()->GetInt(0), seed);
                pool.Release(held[held.size() / 2]);
                // Release has left a null in this slot; it must go, or a later round would read
                // parameters through it.
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
            }
        }
        for (CommandNode*& node : held)
            pool.Release(node);
    };
    std::thread first(work, 1);
    std::thread second(work, 2);
    first.join();
    second.join();
    EXPECT_EQ(pool.GetUsedCount(), 0u);
}
}
