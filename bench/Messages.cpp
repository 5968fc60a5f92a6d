// The message system's hot paths, each beside a baseline measured in the same run:
// - Send through a receiver chain of four classes to a handler registered for GameMessage, against
//   a direct virtual call that does the same work;
// - posting and draining 10,000 messages, against pushing clones into a deque and popping them;
// - MessageFromText("SaveGameMessage -1 2"), against two std::from_chars calls.
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <deque>
#include <memory>

namespace
{
class Level1 : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(Level1)

public:
    Level1* Clone() const override { return new Level1(*this); }
    bool HandleMessage(const Messages::GameMessage& message)
    {
        benchmark::DoNotOptimize(&message);
        ++handled;
        return true;
    }
    int64_t handled = 0;
};

class Level2 : public Level1
{
    QM_DECLARE_RECEIVER_TYPE(Level2)
};
class Level3 : public Level2
{
    QM_DECLARE_RECEIVER_TYPE(Level3)
};
class Level4 : public Level3
{
    QM_DECLARE_RECEIVER_TYPE(Level4)

public:
    Level4() { InitClass(); }
    Level4* Clone() const override { return new Level4(*this); }
};

QM_DEFINE_RECEIVER_TYPE(Level1, Messages::MessageReceiver)
QM_DEFINE_RECEIVER_TYPE(Level2, Level1)
QM_DEFINE_RECEIVER_TYPE(Level3, Level2)
QM_DEFINE_RECEIVER_TYPE(Level4, Level3)

void Level1::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<Level1, Messages::GameMessage>(&Level1::HandleMessage);
}
void Level2::RegisterMessageHandlers() {}
void Level3::RegisterMessageHandlers() {}
void Level4::RegisterMessageHandlers() {}

// The baseline: the same work behind one virtual call.
class DirectReceiver
{
public:
    virtual ~DirectReceiver() = default;
    virtual bool Handle(const Messages::GameMessage& message) = 0;
};

class DirectLevel final : public DirectReceiver
{
public:
    bool Handle(const Messages::GameMessage& message) override
    {
        benchmark::DoNotOptimize(&message);
        ++handled;
        return true;
    }
    int64_t handled = 0;
};

void BM_SendThroughFourClassChain(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    Level4 receiver;
    const SaveGameMessage message(-1, 2, YDBase::YDString());
    for (auto _ : state)
        benchmark::DoNotOptimize(Messages::Send(message, &receiver));
}
BENCHMARK(BM_SendThroughFourClassChain);

void BM_DirectVirtualCall(benchmark::State& state)
{
    auto receiver = std::make_unique<DirectLevel>();
    DirectReceiver* target = receiver.get();
    benchmark::DoNotOptimize(target);
    const SaveGameMessage message(-1, 2, YDBase::YDString());
    for (auto _ : state)
        benchmark::DoNotOptimize(target->Handle(message));
}
BENCHMARK(BM_DirectVirtualCall);

constexpr int QueuedMessages = 10000;

void BM_PostAndDrain10000(benchmark::State& state)
{
    Level4 receiver;
    Messages::MessageManager& manager = Messages::MessageManager::GetInstance();
    for (auto _ : state)
    {
        for (int i = 0; i < QueuedMessages; ++i)
            Messages::Post(new PauseMessage(), &receiver);
        manager.DrainQueue();
    }
    state.SetItemsProcessed(state.iterations() * QueuedMessages);
}
BENCHMARK(BM_PostAndDrain10000);

void BM_DequeOfClones10000(benchmark::State& state)
{
    DirectLevel receiver;
    for (auto _ : state)
    {
        std::deque<std::unique_ptr<Messages::Message>> queue;
        for (int i = 0; i < QueuedMessages; ++i)
        {
            std::unique_ptr<Messages::Message> message(new PauseMessage());
            queue.emplace_back(message->Clone());
        }
        while (!queue.empty())
        {
            receiver.Handle(static_cast<const Messages::GameMessage&>(*queue.front()));
            queue.pop_front();
        }
    }
    state.SetItemsProcessed(state.iterations() * QueuedMessages);
}
BENCHMARK(BM_DequeOfClones10000);

void BM_MessageFromText(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    const YDBase::YDString text(u"SaveGameMessage -1 2");
    const MessageCatalogue& catalogue = MessageCatalogue::GetInputCatalogue();
    for (auto _ : state)
    {
        std::unique_ptr<Messages::Message> message(catalogue.MessageFromText(text));
        benchmark::DoNotOptimize(message.get());
    }
}
BENCHMARK(BM_MessageFromText);

void BM_TwoFromChars(benchmark::State& state)
{
    const char text[] = "-1 2";
    for (auto _ : state)
    {
        int slot = 0;
        int type = 0;
        const char* next = std::from_chars(text, text + 2, slot).ptr;
        std::from_chars(next + 1, text + 4, type);
        benchmark::DoNotOptimize(slot);
        benchmark::DoNotOptimize(type);
    }
}
BENCHMARK(BM_TwoFromChars);
}

BENCHMARK_MAIN();
