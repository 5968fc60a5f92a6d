// A receiver destroyed on one thread while another drains the queue: a delivery to it that has
// begun ends before its destruction goes on, messages still queued for it are never delivered, and
// a handler that destroys its own receiver on the draining thread does not wait for itself.
// Meant to be run under the thread sanitizer too.
#include "TestMessages.h"

#include "messages/core/MessageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace
{
constexpr uint32_t kAlive = 0xA11FE;
constexpr uint32_t kGone = 0xDEAD;

// Its handler works on its own members for a while; its destructor marks it gone once no delivery
// can reach it any more. A delivery that ran during the destruction sees the mark.
class FragileReceiver : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(FragileReceiver)

public:
    explicit FragileReceiver(std::atomic<int>* deliveredToDead) : m_deliveredToDead(deliveredToDead) { InitClass(); }
    ~FragileReceiver() override
    {
        StopReceiving();
        m_state = kGone;
    }
    FragileReceiver* Clone() const override { return new FragileReceiver(m_deliveredToDead); }

    bool HandleMessage(const TestSequenceMessage& message)
    {
        for (uint32_t i = 0; i < 64; ++i)
        {
            if (m_state != kAlive)
                m_deliveredToDead->fetch_add(1);
            m_sum += message.sequence + i;
        }
        ++m_received;
        return true;
    }

    int Received() const { return m_received; }

private:
    std::atomic<int>* m_deliveredToDead;
    uint32_t m_state = kAlive;
    uint64_t m_sum = 0;
    int m_received = 0;
};

QM_DEFINE_RECEIVER_TYPE(FragileReceiver, Messages::MessageReceiver)

void FragileReceiver::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<FragileReceiver, TestSequenceMessage>(&FragileReceiver::HandleMessage);
}

// Deletes itself when told to; any later message to it would be a use after free.
class SelfDestroyingReceiver : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(SelfDestroyingReceiver)

public:
    explicit SelfDestroyingReceiver(int* destroyed) : m_destroyed(destroyed) { InitClass(); }
    ~SelfDestroyingReceiver() override { ++*m_destroyed; }
    SelfDestroyingReceiver* Clone() const override { return new SelfDestroyingReceiver(m_destroyed); }

    bool HandleMessage(const TestOtherMessage&)
    {
        delete this;
        return true;
    }

private:
    int* m_destroyed;
};

QM_DEFINE_RECEIVER_TYPE(SelfDestroyingReceiver, Messages::MessageReceiver)

void SelfDestroyingReceiver::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<SelfDestroyingReceiver, TestOtherMessage>(&SelfDestroyingReceiver::HandleMessage);
}

TEST(ReceiverDestructionRace, AReceiverDestroyedOnTheUpdateThreadIsNeverCalledDuringOrAfterItsDestruction)
{
    Messages::MessageManager& manager = Messages::MessageManager::GetInstance();
    std::atomic<int> deliveredToDead{0};
    std::atomic<bool> updating{true};
    std::atomic<int> drains{0};

    // The render thread while the loading screen is shown: it drains whatever is queued.
    std::thread render([&] {
        while (updating.load(std::memory_order_acquire))
        {
            manager.DrainQueue();
            drains.fetch_add(1, std::memory_order_relaxed);
        }
        manager.DrainQueue();
    });

    // The update thread: receivers come, get messages and go, some while a delivery to them runs.
    int delivered = 0;
    for (int round = 0; round < 1000; ++round)
    {
        auto* receiver = new FragileReceiver(&deliveredToDead);
        for (uint32_t sequence = 1; sequence <= static_cast<uint32_t>(1 + round % 4); ++sequence)
            Messages::Post(new TestSequenceMessage(0, sequence), receiver);
        // Every other round waits for the drain to take some of them first.
        if (round % 2 == 0)
        {
            const int seen = drains.load(std::memory_order_relaxed);
            while (drains.load(std::memory_order_relaxed) == seen && manager.GetQueuedCount() != 0)
                std::this_thread::yield();
        }
        delete receiver;
        // What the deleted receiver got is read by no one: counted through the survivors below.
    }
    // Survivors: every message reaches them once, while the render thread drains.
    FragileReceiver survivor(&deliveredToDead);
    for (uint32_t sequence = 1; sequence <= 500; ++sequence)
        Messages::Post(new TestSequenceMessage(0, sequence), &survivor);
    updating.store(false, std::memory_order_release);
    render.join();
    delivered = survivor.Received();

    EXPECT_EQ(deliveredToDead.load(), 0);
    EXPECT_EQ(delivered, 500);
    EXPECT_EQ(manager.GetQueuedCount(), 0);
}

TEST(ReceiverDestructionRace, AHandlerThatDestroysItsOwnReceiverDoesNotWaitForItself)
{
    Messages::MessageManager& manager = Messages::MessageManager::GetInstance();
    int destroyed = 0;
    auto* receiver = new SelfDestroyingReceiver(&destroyed);
    Messages::Post(new TestOtherMessage(), receiver);
    Messages::Post(new TestOtherMessage(), receiver);
    // On another thread, as the render thread drains: the handler's delete purges the second
    // message and returns at once.
    std::thread render([&] { manager.DrainQueue(); });
    render.join();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager.GetQueuedCount(), 0);
}
}
