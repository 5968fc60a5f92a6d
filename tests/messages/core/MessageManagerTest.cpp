// Handler lookup along both class chains, send, post, drain and purge.
#include "TestMessages.h"

#include "messages/core/MessageManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using Messages::MessageManager;

namespace
{
// Has no constructor that registers anything, so a test calls InitClass on an instance to get the
// class's handlers registered.
class ReceiverA : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(ReceiverA)

public:
    ReceiverA* Clone() const override { return new ReceiverA(*this); }
    bool HandleMessage(const TestSaveMessage& message)
    {
        log.push_back("A.save:" + std::to_string(message.slot));
        return true;
    }
    // Takes the same message class as the handler above, so a test can offer it as a second
    // handler for that pair and see from the log which one ran.
    bool HandleSecond(const TestSaveMessage&)
    {
        log.push_back("A.second");
        return true;
    }
    std::vector<std::string> log;
};

class ReceiverB : public ReceiverA
{
    QM_DECLARE_RECEIVER_TYPE(ReceiverB)

public:
    ReceiverB* Clone() const override { return new ReceiverB(*this); }
    using ReceiverA::HandleMessage;
    // Declaring this overload would hide ReceiverA's, hence the using-declaration. It returns
    // false so that a test can see the handler's own result come back from Send.
    bool HandleMessage(const Messages::GameMessage& message)
    {
        log.push_back("B.game:" + std::string(message.GetClassName().ToMultiByte().c_str()));
        return false;
    }
};

// A catch-all for every message; its reaction is set by each test.
class CatchAll : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(CatchAll)

public:
    // Registers the handlers on construction, so tests can send at once. A clone goes through the
    // copy constructor instead, which is enough because handlers belong to the class, not to the
    // instance.
    CatchAll() { InitClass(); }
    CatchAll* Clone() const override { return new CatchAll(*this); }
    bool HandleMessage(const Messages::Message& message)
    {
        ++handled;
        // Calling an empty std::function throws, so a receiver without a reaction just counts.
        if (onMessage)
            onMessage(*this, message);
        // Nothing of the object may be used after the callback, since one test deletes the
        // receiver inside it.
        return true;
    }
    int handled = 0;
    std::function<void(CatchAll&, const Messages::Message&)> onMessage;
};

// Registers two message classes, then the first one again.
class Ordered : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(Ordered)

public:
    Ordered* Clone() const override { return new Ordered(*this); }
    bool HandleMessage(const TestSequenceMessage&) { return true; }
    bool HandleMessage(const TestSaveMessage&) { return true; }
};

// A chain whose derived class gets its handlers from the tests, after both classes have already
// received messages, so that answers found before a registration must give way to it.
class LateBase : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(LateBase)

public:
    // The values index calls, so a further handler needs a larger array; None is what last holds
    // before the first delivery.
    enum Handler
    {
        None,
        BaseGame,
        DerivedAny,
        DerivedExact,
    };
    LateBase* Clone() const override { return new LateBase(*this); }
    bool HandleMessage(const Messages::GameMessage&) { return Record(BaseGame); }
    bool Record(Handler handler)
    {
        last = handler;
        ++calls[handler];
        return true;
    }
    Handler last = None;
    int calls[4] = {};
};

class LateDerived : public LateBase
{
    QM_DECLARE_RECEIVER_TYPE(LateDerived)

public:
    LateDerived* Clone() const override { return new LateDerived(*this); }
    bool HandleAny(const Messages::Message&) { return Record(DerivedAny); }
    bool HandleExact(const TestOtherMessage&) { return Record(DerivedExact); }
};

// The same shape for the threaded test, so that its registrations are its own.
class RacedBase : public LateBase
{
    QM_DECLARE_RECEIVER_TYPE(RacedBase)

public:
    RacedBase* Clone() const override { return new RacedBase(*this); }
};

class RacedDerived : public RacedBase
{
    QM_DECLARE_RECEIVER_TYPE(RacedDerived)

public:
    RacedDerived* Clone() const override { return new RacedDerived(*this); }
    bool HandleExact(const TestSequenceMessage&) { return Record(DerivedExact); }
};

QM_DEFINE_RECEIVER_TYPE(LateBase, Messages::MessageReceiver)
QM_DEFINE_RECEIVER_TYPE(LateDerived, LateBase)
QM_DEFINE_RECEIVER_TYPE(RacedBase, LateBase)
QM_DEFINE_RECEIVER_TYPE(RacedDerived, RacedBase)

void LateBase::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<LateBase, Messages::GameMessage>(&LateBase::HandleMessage);
}
// These three register nothing, so until a test adds a handler, game messages to their classes end
// at the one of LateBase.
void LateDerived::RegisterMessageHandlers() {}
void RacedBase::RegisterMessageHandlers() {}
void RacedDerived::RegisterMessageHandlers() {}

QM_DEFINE_RECEIVER_TYPE(ReceiverA, Messages::MessageReceiver)
QM_DEFINE_RECEIVER_TYPE(ReceiverB, ReceiverA)
QM_DEFINE_RECEIVER_TYPE(CatchAll, Messages::MessageReceiver)
QM_DEFINE_RECEIVER_TYPE(Ordered, Messages::MessageReceiver)

void Ordered::RegisterMessageHandlers()
{
    // HandleMessage is overloaded here; the message class given as template argument picks the
    // overload that is meant.
    Messages::RegisterMemberHandler<Ordered, TestSequenceMessage>(&Ordered::HandleMessage);
    Messages::RegisterMemberHandler<Ordered, TestSaveMessage>(&Ordered::HandleMessage);
    Messages::RegisterMemberHandler<Ordered, TestSequenceMessage>(&Ordered::HandleMessage);
}

void ReceiverA::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ReceiverA, TestSaveMessage>(&ReceiverA::HandleMessage);
}

void ReceiverB::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ReceiverB, Messages::GameMessage>(&ReceiverB::HandleMessage);
}

void CatchAll::RegisterMessageHandlers()
{
    // Message is the root of the message chain, so this handler is reached by message classes that
    // have no nearer one.
    Messages::RegisterMemberHandler<CatchAll, Messages::Message>(&CatchAll::HandleMessage);
}

TEST(MessageManagerTest, TheExactMessageClassWinsOverTheReceiversOwnBaseMessageHandler)
{
    ReceiverB b;
    b.InitClass();
    EXPECT_NE(ReceiverA::StaticTypeRecord().GetId(), -1) << "InitClass registers the bases' handlers too";

    // The lookup goes up the receiver's chain for the message's own class first and only then
    // moves to the message's base. TestSaveMessage finds nothing on ReceiverB, then ReceiverA's
    // exact handler; TestOtherMessage finds neither and goes on to GameMessage, which ReceiverB
    // handles.
    EXPECT_TRUE(Messages::Send(TestSaveMessage(7, 0), &b));
    EXPECT_FALSE(Messages::Send(TestOtherMessage(), &b)) << "the handler's own false comes back";
    EXPECT_EQ(b.log, (std::vector<std::string>{"A.save:7", "B.game:TestOtherMessage"}));

    // Needs no InitClass: the call on the first receiver has already registered ReceiverA's
    // handlers, and they serve other instances too.
    ReceiverA a;
    EXPECT_FALSE(Messages::Send(TestOtherMessage(), &a)) << "no handler on A's chain";

    // A second handler for a pair leaves the first in force.
    Messages::RegisterMemberHandler<ReceiverA, TestSaveMessage>(&ReceiverA::HandleSecond);
    Messages::Send(TestSaveMessage(1, 0), &a);
    EXPECT_EQ(a.log, (std::vector<std::string>{"A.save:1"}));

    // A second instance registers nothing: the pair's cell is unchanged and the row count too.
    const int32_t bId = ReceiverB::StaticTypeRecord().GetId();
    ReceiverB another;
    another.InitClass();
    EXPECT_EQ(ReceiverB::StaticTypeRecord().GetId(), bId);
}

TEST(MessageManagerTest, AHandlerRegisteredAfterMessagesArrivedServesTheNextSend)
{
    LateDerived derived;
    derived.InitClass();
    LateBase base;
    EXPECT_TRUE(Messages::Send(TestOtherMessage(), &derived));
    EXPECT_EQ(derived.last, LateBase::BaseGame);
    // This class descends from Message without GameMessage between, so the base's handler doesn't
    // apply.
    EXPECT_FALSE(Messages::Send(UnregisteredMessage(), &derived)) << "no handler for a plain message yet";

    // A handler for every message on the derived class: the game messages keep the base's
    // handler for GameMessage, which comes first on their chain; the plain message, answered
    // "none" before, now finds it.
    Messages::RegisterMemberHandler<LateDerived, Messages::Message>(&LateDerived::HandleAny);
    // The chain here is TestOtherMessage, GameMessage, Message. LateBase answers at the second
    // step, before the new handler at the third is looked at.
    EXPECT_TRUE(Messages::Send(TestOtherMessage(), &derived));
    EXPECT_EQ(derived.last, LateBase::BaseGame);
    EXPECT_TRUE(Messages::Send(UnregisteredMessage(), &derived));
    EXPECT_EQ(derived.last, LateBase::DerivedAny);

    // The exact message class on the derived class wins from the next send on; the base class and
    // the other message classes keep their answers.
    Messages::RegisterMemberHandler<LateDerived, TestOtherMessage>(&LateDerived::HandleExact);
    EXPECT_TRUE(Messages::Send(TestOtherMessage(), &derived));
    EXPECT_EQ(derived.last, LateBase::DerivedExact);
    EXPECT_TRUE(Messages::Send(TestSaveMessage(1, 0), &derived));
    EXPECT_EQ(derived.last, LateBase::BaseGame);
    EXPECT_TRUE(Messages::Send(TestOtherMessage(), &base));
    EXPECT_EQ(base.last, LateBase::BaseGame);
    // Three for derived: TestOtherMessage before and after HandleAny was registered, and
    // TestSaveMessage. The send to base counts in base's own array.
    EXPECT_EQ(derived.calls[LateBase::BaseGame], 3);
    EXPECT_EQ(derived.calls[LateBase::DerivedAny], 1);
    EXPECT_EQ(derived.calls[LateBase::DerivedExact], 1);
}

TEST(MessageManagerTest, ARegistrationOnAnotherThreadReachesEverySendThatBeginsAfterIt)
{
    RacedDerived receiver;
    receiver.InitClass();
    std::atomic<int> sends{0};
    std::atomic<bool> registered{false};
    std::atomic<bool> senderDone{false};
    // Plain ints, like the receiver's counters: just the sender thread touches them until join,
    // which makes them visible to this thread.
    int failed = 0;
    int stale = 0;
    int late = 0;
    std::thread sender([&] {
        while (late < 2000 && failed == 0)
        {
            // Read before the send, as only a send that begins after the flag is seen must use the
            // new handler; one that overlaps the registration may get either. The acquire pairs
            // with the release store below and brings the registration into view.
            const bool after = registered.load(std::memory_order_acquire);
            failed += Messages::Send(TestSequenceMessage(1, 2), &receiver) ? 0 : 1;
            sends.fetch_add(1, std::memory_order_release);
            if (!after)
                continue;
            ++late;
            stale += receiver.last != LateBase::DerivedExact ? 1 : 0;
        }
        // Without this flag the wait below would never end if a send failed before the hundredth.
        senderDone.store(true, std::memory_order_release);
    });
    // Registers once the sender has found and kept the base's handler.
    while (sends.load(std::memory_order_acquire) < 100 && !senderDone.load(std::memory_order_acquire))
        std::this_thread::yield();
    Messages::RegisterMemberHandler<RacedDerived, TestSequenceMessage>(&RacedDerived::HandleExact);
    // Set after the registration returns; set earlier, the sender could count a send as late that
    // rightly got the base's handler.
    registered.store(true, std::memory_order_release);
    sender.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(stale, 0);
    // The registration starts after at least 100 sends, which all had the base's handler; the
    // sender then runs on until 2000 late ones.
    EXPECT_GE(receiver.calls[LateBase::BaseGame], 100);
    EXPECT_GE(receiver.calls[LateBase::DerivedExact], 2000);
}

TEST(MessageManagerTest, AClassesRegistrationsAreListedInTheirOrderOnce)
{
    MessageManager& manager = MessageManager::GetInstance();
    EXPECT_TRUE(manager.GetRegisteredMessageTypes(UnregisteredMessage::StaticTypeRecord()).empty()) << "no id";
    ReceiverA a;
    a.InitClass();
    Ordered ordered;
    ordered.InitClass();
    // The order is the registrations', whatever order the message classes got their ids in; the
    // refused second registration is not listed.
    EXPECT_EQ(manager.GetRegisteredMessageTypes(Ordered::StaticTypeRecord()),
              (std::vector<int32_t>{TestSequenceMessage::StaticTypeRecord().GetId(),
                                    TestSaveMessage::StaticTypeRecord().GetId()}));
    // Still one entry, even when an earlier test has offered HandleSecond for the same pair.
    EXPECT_EQ(manager.GetRegisteredMessageTypes(ReceiverA::StaticTypeRecord()),
              (std::vector<int32_t>{TestSaveMessage::StaticTypeRecord().GetId()}));
}

TEST(MessageManagerTest, NullDisabledAndUnknownReceiversGetNothing)
{
    CatchAll receiver;
    EXPECT_FALSE(Messages::Send(TestOtherMessage(), nullptr));
    receiver.SetEnabled(false);
    EXPECT_FALSE(Messages::Send(TestOtherMessage(), &receiver));
    EXPECT_EQ(receiver.handled, 0);

    // A copy is a new receiver: enabled.
    std::unique_ptr<CatchAll> copy(receiver.Clone());
    // Clone copies handled and onMessage, but the switched-off state stays behind with the source.
    EXPECT_TRUE(copy->IsEnabled());

    receiver.SetEnabled(true);
    EXPECT_EQ(UnregisteredMessage::StaticTypeRecord().GetId(), -1);
    EXPECT_TRUE(Messages::Send(UnregisteredMessage(), &receiver)) << "a class without an id reaches the catch-all";
    EXPECT_EQ(UnregisteredMessage::StaticTypeRecord().GetId(), -1) << "sending assigns no id";

    // Ids come from one counter and are never reassigned.
    MessageTypeRecord& record = TestSequenceMessage::StaticTypeRecord();
    // Another test may have given this class its id already, so just its sign and its staying the
    // same are checked.
    const int32_t id = MessageManager::GetInstance().AssignMessageTypeId(record).GetId();
    EXPECT_GE(id, 0);
    EXPECT_EQ(MessageManager::GetInstance().AssignMessageTypeId(record).GetId(), id);
}

TEST(MessageManagerTest, PostQueuesACloneThatTheDrainDeliversWithWhatHandlersPostMeanwhile)
{
    MessageManager& manager = MessageManager::GetInstance();
    CatchAll receiver;
    std::vector<int> seen;
    // Kept for its address alone: Post destroys the object.
    const CountedMessage* posted = nullptr;
    receiver.onMessage = [&](CatchAll& self, const Messages::Message& message) {
        const auto& counted = static_cast<const CountedMessage&>(message);
        seen.push_back(counted.value);
        EXPECT_NE(&counted, posted);
        // Posted from inside a delivery: 2 joins the queue being drained and is handled by the
        // same DrainQueue call, which gives 1, 2.
        if (counted.value == 1)
            Messages::Post(new CountedMessage(2), &self);
    };

    const int before = CountedMessage::s_live;
    auto* message = new CountedMessage(1);
    posted = message;
    Messages::Post(message, &receiver);
    EXPECT_EQ(CountedMessage::s_live, before + 1) << "the caller's message is gone, its clone waits";
    // Two incomplete entries, one with no message and one with no receiver. The drain must pass
    // over both and still free message 9.
    manager.QueueMessage(Messages::PostedMessage(&receiver, nullptr));
    manager.QueueMessage(Messages::PostedMessage(nullptr, new CountedMessage(9)));

    manager.DrainQueue();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager.GetQueuedCount(), 0);
    EXPECT_EQ(CountedMessage::s_live, before);

    manager.DrainQueue();
    EXPECT_EQ(seen.size(), 2u) << "draining an empty queue does nothing";

    receiver.SetEnabled(false);
    Messages::Post(new CountedMessage(3), &receiver);
    manager.DrainQueue();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(CountedMessage::s_live, before) << "a message for a disabled receiver is dropped";
}

TEST(MessageManagerTest, TheDrainStopsAtItsLimitLeavingTheRestQueuedInOrderAndWarnsOncePerBacklog)
{
    // Must exist before the first drain, as the warnings are counted from what it has captured.
    QmTest::LogCapture log;
    MessageManager& manager = MessageManager::GetInstance();
    const int before = CountedMessage::s_live;
    CatchAll receiver;
    std::vector<int> seen;
    // Value 0 posts itself again each time: the drain must still come back.
    receiver.onMessage = [&](CatchAll& self, const Messages::Message& message) {
        const int value = static_cast<const CountedMessage&>(message).value;
        seen.push_back(value);
        if (value == 0)
            Messages::Post(new CountedMessage(0), &self);
    };
    for (int i = 1; i <= 4; ++i)
        Messages::Post(new CountedMessage(i), &receiver);

    // The limit counts deliveries, and the result is the number made: of four messages 1, 2 and 3
    // go out and 4 stays.
    EXPECT_EQ(manager.DrainQueue(3), 3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager.GetQueuedCount(), 1);
    Messages::Post(new CountedMessage(0), &receiver);
    // The queue holds 4 and 0. Delivering 4, then 0, which posts another 0, then that one, uses up
    // the limit of 3 and leaves the next 0.
    EXPECT_EQ(manager.DrainQueue(3), 3) << "the rest first, then the self-posting one until the limit";
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(manager.GetQueuedCount(), 1) << "the message reposted by the last delivery waits";
    EXPECT_EQ(manager.DrainQueue(5), 5);
    EXPECT_EQ(manager.GetQueuedCount(), 1);

    auto stops = [&] {
        int n = 0;
        for (const std::string& line : log.Lines("Warning"))
            n += line.find("Message queue: drain stopped") != std::string::npos;
        return n;
    };
    // Three drains have stopped at their limit by now, but the queue was never empty between them.
    EXPECT_EQ(stops(), 1) << "one warning while the backlog lasts";

    // With no reaction the waiting 0 isn't posted again, so the queue can run empty, and that is
    // what arms the warning anew.
    receiver.onMessage = nullptr;
    EXPECT_EQ(manager.DrainQueue(), 1);
    EXPECT_EQ(manager.GetQueuedCount(), 0);
    Messages::Post(new CountedMessage(7), &receiver);
    Messages::Post(new CountedMessage(8), &receiver);
    EXPECT_EQ(manager.DrainQueue(1), 1);
    EXPECT_EQ(stops(), 2) << "a drain that emptied the queue lets the next stop warn again";
    // Takes out the 8 that the limit of 1 left, so that the live count can return to its start.
    manager.DrainQueue();
    EXPECT_EQ(CountedMessage::s_live, before);
}

TEST(MessageManagerTest, ADyingReceiversMessagesAreDroppedAndTheOthersKeepTheirOrder)
{
    MessageManager& manager = MessageManager::GetInstance();
    const int before = CountedMessage::s_live;
    CatchAll survivor;
    std::vector<int> seen;
    survivor.onMessage = [&](CatchAll&, const Messages::Message& m) {
        seen.push_back(static_cast<const CountedMessage&>(m).value);
    };
    {
        // Leaving the block destroys doomed, and its messages 1, 2 and 3 must go with it. The
        // queue 1, 10, 2, 20, 3 shrinks to 10, 20 before any drain, so no entry refers to the dead
        // receiver.
        CatchAll doomed;
        Messages::Post(new CountedMessage(1), &doomed);
        Messages::Post(new CountedMessage(10), &survivor);
        Messages::Post(new CountedMessage(2), &doomed);
        Messages::Post(new CountedMessage(20), &survivor);
        Messages::Post(new CountedMessage(3), &doomed);
    }
    EXPECT_EQ(manager.GetQueuedCount(), 2);
    EXPECT_EQ(CountedMessage::s_live, before + 2);
    manager.DrainQueue();
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
}

TEST(MessageManagerTest, AHandlerMayDestroyItsOwnReceiverDuringTheDrain)
{
    MessageManager& manager = MessageManager::GetInstance();
    const int before = CountedMessage::s_live;
    CatchAll witness;
    std::vector<int> seen;
    witness.onMessage = [&](CatchAll&, const Messages::Message& m) {
        seen.push_back(static_cast<const CountedMessage&>(m).value);
    };
    // Held by a raw pointer, because its own handler deletes it.
    auto* doomed = new CatchAll();
    doomed->onMessage = [&](CatchAll& self, const Messages::Message& m) {
        // This closure dies with its receiver: keep what it needs on the stack.
        std::vector<int>& log = seen;
        log.push_back(static_cast<const CountedMessage&>(m).value);
        delete &self;
        // The message being handled is still whole.
        log.push_back(static_cast<const CountedMessage&>(m).value + 100);
    };
    // The delivery of 1 deletes doomed, so 2 has to leave the queue while the drain is running; 3
    // behind it still arrives.
    Messages::Post(new CountedMessage(1), doomed);
    Messages::Post(new CountedMessage(2), doomed);
    Messages::Post(new CountedMessage(3), &witness);
    manager.DrainQueue();
    EXPECT_EQ(seen, (std::vector<int>{1, 101, 3}));
    // Covers 1, whose receiver died during its delivery, and 2, which was never delivered: both
    // are freed.
    EXPECT_EQ(CountedMessage::s_live, before);
}
}
