// The posted queue across threads: one thread posts while the update thread drains and creates and
// destroys receivers of its own. Every message to a receiver that survives arrives exactly once,
// in the order its thread posted it.
#include "TestMessages.h"

#include "messages/core/MessageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
class SequenceReceiver : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(SequenceReceiver)

public:
    SequenceReceiver() { InitClass(); }
    SequenceReceiver* Clone() const override { return new SequenceReceiver(*this); }
    bool HandleMessage(const TestSequenceMessage& message)
    {
        uint32_t& last = lastBySource[message.source];
        if (message.sequence != last + 1)
            ++outOfOrder;
        last = message.sequence;
        ++received;
        return true;
    }
    uint32_t lastBySource[2] = {0, 0};
    int outOfOrder = 0;
    int received = 0;
};

QM_DEFINE_RECEIVER_TYPE(SequenceReceiver, Messages::MessageReceiver)

void SequenceReceiver::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<SequenceReceiver, TestSequenceMessage>(&SequenceReceiver::HandleMessage);
}

TEST(ThreadedQueueTest, PostsFromAnotherThreadArriveOnceAndInOrderWhileReceiversComeAndGo)
{
    constexpr int Survivors = 4;
    constexpr uint32_t PerSurvivor = 2000;
    Messages::MessageManager& manager = Messages::MessageManager::GetInstance();
    SequenceReceiver survivors[Survivors];
    std::atomic<bool> posting{true};

    std::thread poster([&] {
        for (uint32_t sequence = 1; sequence <= PerSurvivor; ++sequence)
            for (SequenceReceiver& receiver : survivors)
                Messages::Post(new TestSequenceMessage(1, sequence), &receiver);
        posting.store(false, std::memory_order_release);
    });

    // The update thread: its own posts to the survivors and to short-lived receivers, some of
    // which die with messages still queued.
    uint32_t ownSequence = 0;
    int churned = 0;
    while (posting.load(std::memory_order_acquire) || churned < 100)
    {
        auto transient = std::make_unique<SequenceReceiver>();
        Messages::Post(new TestSequenceMessage(0, 1), transient.get());
        ++ownSequence;
        for (SequenceReceiver& receiver : survivors)
            Messages::Post(new TestSequenceMessage(0, ownSequence), &receiver);
        if (churned % 2 == 0)
            manager.DrainQueue();
        transient.reset();
        ++churned;
    }
    poster.join();
    manager.DrainQueue();

    for (const SequenceReceiver& receiver : survivors)
    {
        EXPECT_EQ(receiver.outOfOrder, 0);
        EXPECT_EQ(receiver.lastBySource[1], PerSurvivor);
        EXPECT_EQ(receiver.lastBySource[0], ownSequence);
        EXPECT_EQ(receiver.received, static_cast<int>(PerSurvivor + ownSequence));
    }
    EXPECT_EQ(manager.GetQueuedCount(), 0);
}
}
