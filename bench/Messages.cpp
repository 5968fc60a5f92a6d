// The message system's hot paths, each beside a fair baseline measured in the same run:
// - Send through a receiver chain of four classes to a handler registered for GameMessage, against
//   the same handler object called directly (the enabled test, the handler's virtual Handle and
//   its member function): Send's dispatch without the lookup. A plain virtual call doing the same
//   work is kept as the floor;
// - posting and draining 10,000 messages, against pushing clones into a deque and popping them;
// - MessageFromText("SaveGameMessage -1 2"), against the plain way of the same work: the words cut
//   from the text, the class name looked up in a hash map, the message made with `new` and its two
//   numbers parsed.
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The floor: the same work behind one plain virtual call, without a handler object.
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

void BM_PreResolvedHandlerCall(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    Level4 receiver;
    const SaveGameMessage message(-1, 2, YDBase::YDString());
    Messages::Private::MessageHandler* handler = Messages::MessageManager::GetInstance().FindHandler(
        Level4::StaticTypeRecord(), SaveGameMessage::StaticTypeRecord());
    Messages::MessageReceiver* target = &receiver;
    benchmark::DoNotOptimize(handler);
    benchmark::DoNotOptimize(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(target->IsEnabled() && handler->Handle(target, message));
}
BENCHMARK(BM_PreResolvedHandlerCall);

// The plain form of the same dispatch: both classes' records through their virtual GetTypeRecord,
// the handler from a dense table indexed by the two classes' numbers, called through the same
// handler object. The chain walk is what the table stands in for.
void BM_PlainTableDispatch(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    Level4 receiver;
    const SaveGameMessage message(-1, 2, YDBase::YDString());
    const MessageTypeRecord& receiverClass = Level4::StaticTypeRecord();
    const MessageTypeRecord& messageClass = SaveGameMessage::StaticTypeRecord();
    // One row per receiver class by its number (a class without one, as this one, takes row 0).
    const int32_t columns = messageClass.GetId() + 1;
    const int32_t rowCount = receiverClass.GetId() + 2;
    std::vector<Messages::Private::MessageHandler*> table(static_cast<size_t>(columns * rowCount), nullptr);
    table[static_cast<size_t>((receiverClass.GetId() + 1) * columns + messageClass.GetId())] =
        Messages::MessageManager::GetInstance().FindHandler(receiverClass, messageClass);
    Messages::MessageReceiver* target = &receiver;
    const Messages::Message* sent = &message;
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(sent);
    for (auto _ : state)
    {
        const MessageTypeRecord& r = target->GetTypeRecord();
        const MessageTypeRecord& m = sent->GetTypeRecord();
        Messages::Private::MessageHandler* handler =
            target->IsEnabled() ? table[static_cast<size_t>((r.GetId() + 1) * columns + m.GetId())] : nullptr;
        benchmark::DoNotOptimize(handler && handler->Handle(target, *sent));
    }
}
BENCHMARK(BM_PlainTableDispatch);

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

// A decimal int from UTF-16 text, as plain as it comes; false when no digit is there.
bool PlainInt(std::u16string_view word, int32_t& value)
{
    const bool negative = !word.empty() && word[0] == u'-';
    int64_t magnitude = 0;
    size_t i = negative ? 1 : 0;
    if (i == word.size())
        return false;
    for (; i < word.size(); ++i)
    {
        if (word[i] < u'0' || word[i] > u'9')
            return false;
        magnitude = magnitude * 10 + (word[i] - u'0');
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::u16string_view NextWord(std::u16string_view& rest)
{
    const size_t begin = rest.find_first_not_of(u' ');
    if (begin == std::u16string_view::npos)
    {
        rest = {};
        return {};
    }
    const size_t end = rest.find(u' ', begin);
    const std::u16string_view word = rest.substr(begin, end - begin);
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
    return word;
}

void BM_HashMapLookupAndNew(benchmark::State& state)
{
    using Factory = SaveGameMessage* (*)();
    const std::unordered_map<std::u16string_view, Factory> factories = {
        {u"SaveGameMessage", [] { return new SaveGameMessage(); }},
        {u"LoadGameMessage", [] { return static_cast<SaveGameMessage*>(nullptr); }},
    };
    const YDBase::YDString text(u"SaveGameMessage -1 2");
    for (auto _ : state)
    {
        std::u16string_view rest(text.c_str(), text.Length());
        const auto found = factories.find(NextWord(rest));
        std::unique_ptr<SaveGameMessage> message(found == factories.end() ? nullptr : found->second());
        if (message)
        {
            PlainInt(NextWord(rest), message->slot);
            PlainInt(NextWord(rest), message->saveType);
        }
        benchmark::DoNotOptimize(message.get());
    }
}
BENCHMARK(BM_HashMapLookupAndNew);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_SendThroughFourClassChain", "BM_PlainTableDispatch"},
        {"BM_SendThroughFourClassChain", "BM_PreResolvedHandlerCall"},
        {"BM_SendThroughFourClassChain", "BM_DirectVirtualCall"},
        {"BM_PostAndDrain10000", "BM_DequeOfClones10000"},
        {"BM_MessageFromText", "BM_HashMapLookupAndNew"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
