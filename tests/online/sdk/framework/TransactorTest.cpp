// The transactor on a fake transport and the test clock: transaction ids and the entry list's
// growth, Block's time-out and refusals, failures reaching callbacks on a later idle pass in
// reverse order (beyond the ten inline cases too), payloads cut to 16 bytes and told of their
// time-out, CancelOwner leaving nothing of a destroyed owner to run, unknown replies, the
// outbound queue's order and pace, chunked replies and chunked requests.
#include "online/sdk/framework/Transactor.h"

#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/framework/VoskFrame.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Milliseconds the code under test sees as the present. IdleAt and the sleep hook move it, so a
// deadline is exact: 3000 ms asked at 1000 falls due at 4000.
uint32_t g_transactorNow = 1000;
// Holds the debug output of the whole test, since SetUp alone empties it. A search may therefore
// match a line printed by an earlier step.
std::string g_transactorLog;
// High-water mark of single allocations. SetUp leaves it alone, so a test that measures must zero
// it first.
size_t g_transactorLargestBlock = 0;

void* TransactorTestAllocate(size_t size, const char*, int32_t)
{
    if (size > g_transactorLargestBlock)
        g_transactorLargestBlock = size;
    return std::malloc(size);
}

void TransactorTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Appends without a separator, so a line that arrives in several pieces can still be searched as
// one.
void TransactorTestCollect(void*, const char* text)
{
    g_transactorLog += text;
}

// Moves the clock instead of waiting. Without it a Block that gets no reply would never see its
// deadline come, since nothing else advances the time while it waits.
void TransactorTestSleep(uint32_t milliseconds)
{
    g_transactorNow += milliseconds;
}

struct FakePacket
{
    uint32_t tag = 0;
    uint32_t word = 0;
    std::string body;
};

// Records what leaves; refuses sends while congested; hands scripted packets to its transactor
// on the next update, one per update as the channel does.
class FakeTransport final : public Vosk::PacketTransport
{
public:
    // The length passed in counts the closing zero byte, so the kept body is one shorter; a length
    // of 0 gives an empty body instead of wrapping round. A refused packet leaves no trace in the
    // list.
    int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) override
    {
        if (congested)
            return -1;
        const char* text = static_cast<const char*>(body);
        sent.push_back(FakePacket{tag, word, std::string(text, length > 0 ? static_cast<size_t>(length - 1) : 0)});
        return 0;
    }
    // Hands over one packet per call, so a test that queues three needs three passes. While no
    // events object is set the packets stay queued.
    int32_t Update(uint32_t) override
    {
        ++updates;
        if (!inbound.empty() && events)
        {
            // Copied and popped before the call, because a callback run from OnPacket may add
            // packets to the same queue. The length given here leaves out the terminator, unlike
            // the one Send receives.
            FakePacket packet = inbound.front();
            inbound.pop_front();
            events->OnPacket(packet.tag, packet.word, packet.body.c_str(), static_cast<int32_t>(packet.body.size()));
        }
        return 0;
    }
    // Builds the word of an answer by setting the top bit over the id: id 129 goes in as
    // 0x80000081. It only queues; the transactor sees the answer on a later Update.
    void Reply(uint32_t tid, const std::string& body, const char* tag = "fsys")
    {
        inbound.push_back(FakePacket{Vosk::ServiceTag(tag), 0x80000000u | tid, body});
    }

    // Not owned. Make points it at the transactor it has just built.
    Vosk::ConnectionEvents* events = nullptr;
    bool congested = false;
    int32_t updates = 0;
    std::vector<FakePacket> sent;
    std::deque<FakePacket> inbound;
};

// What every callback saw, in order.
struct Seen
{
    std::string who;
    int32_t error = 0;
    uint32_t tid = 0;
    std::string body;
    std::string payload;
};
// Texts are copied in as strings, so the tests can examine them after the reply record has gone.
std::vector<Seen> g_seen;

// The value must be a C string naming the caller, as it is turned into a std::string unchecked.
// Registering this with a null value is good only where no packet will reach it.
void TransactorTestPlain(Vosk::Txn& reply, void* value, int32_t)
{
    g_seen.push_back(Seen{static_cast<const char*>(value), reply.error, reply.tid, reply.Text() ? reply.Text() : "", ""});
}

// Here the value is raw bytes without a terminator, so the length alone bounds the copy and also
// shows how much of the payload survived.
void TransactorTestPayload(Vosk::Txn& reply, void* value, int32_t length)
{
    g_seen.push_back(
        Seen{"payload", reply.error, reply.tid, reply.Text() ? reply.Text() : "", std::string(static_cast<const char*>(value), length)});
}

// An owner of callbacks that the test destroys.
struct CallbackOwner
{
    int32_t calls = 0;
    // Writes into the owner, so a call made after the owner's deletion would touch freed memory.
    void OnReply(Vosk::Txn&, void*, int32_t) { ++calls; }
};

class TransactorTest : public ::testing::Test
{
protected:
    // The clock, the sleep hook and the allocator are installed before the debug and parameter
    // objects are created, so that whatever these use is already the test's own.
    void SetUp() override
    {
        g_transactorNow = 1000;
        g_transactorLog.clear();
        g_seen.clear();
        Client::SetTickClock([] { return g_transactorNow; });
        KitSetSleepFunction(&TransactorTestSleep);
        AllocatorImpl::Init(&TransactorTestAllocate, &TransactorTestRelease);
        if (Vosk::Debug* debug = Vosk::Debug::Init())
            debug->SetPrintCallback(nullptr, &TransactorTestCollect);
        TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    }
    void TearDown() override
    {
        // The transactor goes first because its destructor still uses the hub; the allocator is
        // released after the objects created later than it.
        m_transactor.reset();
        m_hub.Release();
        TitleParameters::Destroy();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        // Both hooks are process-wide, so they are taken back to keep later tests off this
        // fixture's clock.
        KitSetSleepFunction(nullptr);
        Client::SetTickClock(nullptr);
    }
    // Replaces the fixture's transactor and puts its connection in the given stage. The stage
    // matters to every send: a record asking for 3 is refused in stage 4, and one asking for 4 is
    // refused in stage 3.
    Vosk::TransactorImpl& Make(ServiceHubImpl* hub = nullptr, int32_t stage = 4)
    {
        m_transactor = std::make_unique<Vosk::TransactorImpl>(hub, &m_transport, Vosk::TxnProtocol::Login());
        m_transport.events = m_transactor.get();
        m_transactor->Broadcaster().SetState(stage, nullptr);
        return *m_transactor;
    }
    // Fills the record for one command and returns the same record, so the call can stand inside
    // an argument list or have its error set on the spot.
    static Vosk::Txn& Request(Vosk::Txn& record, const char* command, int32_t stage = 4)
    {
        Vosk::Service::BeginRequest(record, "fsys", command);
        record.requiredStage = stage;
        return record;
    }
    // Sets the clock as well as passing the time, so code that reads the clock and code that uses
    // the argument agree. It drives the transactor directly and not through the hub.
    void IdleAt(uint32_t now)
    {
        g_transactorNow = now;
        m_transactor->Idle(now);
    }
    // Resumes one character after each match, so overlapping matches count too.
    static size_t Count(const std::string& text)
    {
        size_t n = 0;
        for (size_t at = g_transactorLog.find(text); at != std::string::npos; at = g_transactorLog.find(text, at + 1))
            ++n;
        return n;
    }

public:
    FakeTransport m_transport;
    // Outlives the transactor, which leaves its idle listeners when it goes.
    ServiceHubImpl m_hub;
    // Declared after the transport and the hub it points to, so it is also destroyed before them
    // when the fixture itself goes.
    std::unique_ptr<Vosk::TransactorImpl> m_transactor;
};

TEST_F(TransactorTest, IdsStartAtOneAndThe129thEntryInFlightWarnsAndStillCompletes)
{
    Vosk::TransactorImpl& transactor = Make();
    EXPECT_EQ(transactor.EntryCount(), 128);
    static const char* kName = "plain";
    std::vector<uint32_t> tids;
    for (int i = 0; i < 129; ++i)
    {
        Vosk::Txn request;
        // The record dies at the end of each round while its request stays in flight, so the entry
        // can't depend on it. With no replies coming, all 129 are pending together, one more than
        // the list began with.
        ASSERT_EQ(transactor.NonblockFunction(Request(request, "Ping"), &TransactorTestPlain, const_cast<char*>(kName), 5000), 0);
        tids.push_back(request.tid);
    }
    EXPECT_EQ(tids.front(), 1u);
    EXPECT_EQ(tids.back(), 129u);
    // The warning is counted and not just searched for: it must appear for the 129th request and
    // for none before it.
    EXPECT_EQ(Count("Warning: You currently have 129 simultaneous outbound transactions, but "
                    "TitleParameters::GetDefaultMaxSimultaneousTransactionCount() is only 128."),
              1u);
    ASSERT_EQ(m_transport.sent.size(), 129u);
    // A request's word is 0xC0000000 with the id in the low bits, so the first one ends in 1.
    EXPECT_EQ(m_transport.sent.front().word, 0xC0000001u);
    EXPECT_EQ(m_transport.sent.front().body, "TXN=Ping\n");

    m_transport.Reply(129, "TXN=Ping\nanswer=yes\n");
    IdleAt(1100);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].tid, 129u);
    EXPECT_EQ(g_seen[0].error, 0);
    EXPECT_NE(g_seen[0].body.find("answer=yes"), std::string::npos);
    EXPECT_NE(g_transactorLog.find("<-N res fsys 0x80000081 {TXN=Ping, answer=yes}"), std::string::npos);
    // 129 were pending and one was answered; the grown list keeps the others.
    EXPECT_EQ(transactor.InFlight(), 128);
}

TEST_F(TransactorTest, BlockWaitsForItsReplyTimesOutAtItsDeadlineAndIsRefusedInsideCallbacks)
{
    ServiceHubImpl& hub = m_hub;
    Vosk::TransactorImpl& transactor = Make(&hub);

    // The reply arrives while Block runs the idle: its body lands in the caller's record.
    m_transport.Reply(1, "TXN=Hello\ncurTime=x\n");
    Vosk::Txn request;
    char buffer[128];
    Vosk::Txn reply(buffer, sizeof buffer);
    // The answer could be queued beforehand because a new transactor numbers from 1 and nothing
    // has been sent yet. It must be, since Block does not return until the reply or the deadline
    // comes.
    EXPECT_EQ(transactor.Block(Request(request, "Hello"), reply, 5000), 0);
    EXPECT_STREQ(reply.Text(), "TXN=Hello\ncurTime=x\n");
    EXPECT_EQ(transactor.InFlight(), 0);

    // 0 ms: the first idle pass after the call ends it.
    const uint32_t before = g_transactorNow;
    // This call takes id 2, which the log line checked below shows, and the next Block therefore
    // takes id 3.
    EXPECT_EQ(transactor.Block(Request(request, "Hello"), reply, 0), Vosk::TxnErrorTimedOut);
    EXPECT_EQ(reply.error, Vosk::TxnErrorTimedOut);
    // Inside Block just the sleep hook moves the clock, so the difference measures its sleeping: a
    // single step of 10 ms.
    EXPECT_EQ(g_transactorNow - before, 10u) << "one pass and one sleep";
    EXPECT_NE(g_transactorLog.find("TID 2 --- timeout of Block request"), std::string::npos);

    // A reply too large for the caller's buffer is refused with -100 and no text.
    char small[8];
    // The reply below has 31 bytes against room for 8.
    Vosk::Txn tiny(small, sizeof small);
    m_transport.Reply(3, "TXN=Hello\nmuch=more than eight\n");
    EXPECT_EQ(transactor.Block(Request(request, "Hello"), tiny, 5000), Vosk::TxnErrorNoRoom);
    EXPECT_STREQ(tiny.Text(), "");

    // Refusals come back at once, nothing on the wire.
    const size_t sent = m_transport.sent.size();
    // The connection is in stage 4 and this record asks for 3, so a stage that is too low is
    // refused like one that is too high.
    Vosk::Txn wrongStage;
    EXPECT_EQ(transactor.Block(Request(wrongStage, "Hello", 3), reply, 5000), Vosk::TxnErrorWrongStage);
    Vosk::Txn carrying;
    // Set after the record is filled, so that the error is there when Block looks at it.
    Request(carrying, "Hello").error = 21;
    EXPECT_EQ(transactor.Block(carrying, reply, 5000), Vosk::TxnErrorCarriesError);
    // Runs as a callback within an idle pass and calls Block from there. Block needs idle passes
    // to finish and one is already under way, so it must refuse at once and not use up its 100 ms.
    struct Inside
    {
        static void Callback(Vosk::Txn&, void* value, int32_t)
        {
            auto* self = static_cast<TransactorTest*>(value);
            Vosk::Txn again;
            char text[64];
            Vosk::Txn answer(text, sizeof text);
            g_seen.push_back(Seen{"inside", self->m_transactor->Block(Request(again, "Hello"), answer, 100), 0, "", ""});
        }
    };
    Vosk::Txn outer;
    transactor.NonblockFunction(Request(outer, "Ping"), &Inside::Callback, this, 5000);
    m_transport.Reply(outer.tid, "TXN=Ping\n");
    IdleAt(g_transactorNow + 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].error, Vosk::TxnErrorInCallback);
    // The count was taken before the first refusal, so a single extra packet shows that none of
    // the three refused calls sent anything.
    EXPECT_EQ(m_transport.sent.size(), sent + 1) << "only the outer request left";
}

// The idle Block runs may tear the connection down (a failure's teardown deletes the transactor):
// Block then returns without touching the gone object.
TEST_F(TransactorTest, BlockReturnsCancelledWhenTheIdleItRunsDeletesItsTransactor)
{
    struct Closer final : Vosk::IdleListener
    {
        TransactorTest* test = nullptr;
        int32_t passes = 0;
        void Idle(uint32_t) override
        {
            // The first pass leaves the transactor alone and the second deletes it, at a moment
            // when Block is still on the stack and waiting.
            if (++passes == 2)
                test->m_transactor.reset();
        }
    } closer;
    closer.test = this;
    Make(&m_hub);
    ASSERT_TRUE(m_hub.AddIdleListener(&closer));
    Vosk::Txn request;
    char buffer[64];
    Vosk::Txn reply(buffer, sizeof buffer);
    EXPECT_EQ(m_transactor->Block(Request(request, "Hello"), reply, 5000), Vosk::TxnErrorCancelled);
    // The reply belongs to the caller, so its error can still be written once the transactor is
    // gone.
    EXPECT_EQ(reply.error, Vosk::TxnErrorCancelled);
    EXPECT_EQ(m_transactor, nullptr);
    // The listener is a local and the hub outlives it, so it has to leave the hub before the test
    // returns.
    m_hub.RemoveIdleListener(&closer);
}

// A server's request whose id equals one of ours in flight is the server's, not our reply.
TEST_F(TransactorTest, AServerRequestWithTheIdOfAPendingRequestGoesToItsHandler)
{
    ServiceHubImpl& hub = m_hub;
    Vosk::FrameworkService service(&hub);
    // Pushed packets are routed through the hub's service, so one must be set for the handler to
    // be reached.
    hub.SetService(ServiceHubImpl::FrameworkService, static_cast<Vosk::Service*>(&service));
    Vosk::TransactorImpl& transactor = Make(&hub);
    static const char* kHandler = "handler";
    static const char* kCaller = "caller";
    ASSERT_TRUE(transactor.RegisterHandlerFunction(Vosk::CommandEntry{"fsys", "Ping", 0}, &TransactorTestPlain,
                                                   const_cast<char*>(kHandler)));
    Vosk::Txn ours;
    transactor.NonblockFunction(Request(ours, "GetPingSites"), &TransactorTestPlain, const_cast<char*>(kCaller), 5000);
    // Carries the id of our own pending request but the bits of a request: for id 1 that is
    // 0xC0000001, where our reply would be 0x80000001. Matching on the id alone would end the
    // wrong transaction.
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), 0xC0000000u | ours.tid, "TXN=Ping\n"});
    IdleAt(1001);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].who, "handler");
    EXPECT_EQ(transactor.InFlight(), 1) << "our request still waits for its reply";
    m_transport.Reply(ours.tid, "TXN=GetPingSites\n");
    IdleAt(1002);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].who, "caller");
    EXPECT_EQ(transactor.InFlight(), 0);
    // The service is a local while the hub is a fixture member, so the pointer is withdrawn before
    // the service dies.
    hub.SetService(ServiceHubImpl::FrameworkService, nullptr);
}

TEST_F(TransactorTest, FailuresReachTheirCallbacksOnTheNextIdleNewestFirstEvenBeyondTenCases)
{
    Vosk::TransactorImpl& transactor = Make(nullptr, 3);
    static const char* kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    // A record of stage 4 on a connection in stage 3 never reaches the wire.
    for (const char* name : kNames)
    {
        Vosk::Txn request;
        // Returns 1 for a request that failed and whose error was queued, where an accepted one
        // returns 0. The callback is still owed in both cases.
        EXPECT_EQ(transactor.NonblockFunction(Request(request, "GetPingSites"), &TransactorTestPlain, const_cast<char*>(name), 5000), 1);
    }
    EXPECT_TRUE(g_seen.empty()) << "never inside the call";
    EXPECT_TRUE(m_transport.sent.empty());
    IdleAt(1001);
    ASSERT_EQ(g_seen.size(), 15u);
    for (size_t i = 0; i < g_seen.size(); ++i)
    {
        // The first callback seen belongs to the last request: index 0 is "o" and index 14 is "a".
        EXPECT_EQ(g_seen[i].who, kNames[14 - i]);
        EXPECT_EQ(g_seen[i].error, Vosk::TxnErrorWrongStage);
    }
    EXPECT_EQ(transactor.QueuedErrors(), 0);

    // A caller that queues again from its callback waits for the following pass.
    struct Retry
    {
        static void Callback(Vosk::Txn& reply, void* value, int32_t)
        {
            g_seen.push_back(Seen{"retry", reply.error, 0, "", ""});
            Vosk::Txn again;
            // Queues a new failure while the pass is delivering the old one. If a pass ran until
            // the queue was empty, this would keep it going for ever.
            static_cast<Vosk::TransactorImpl*>(value)->NonblockFunction(Request(again, "Suicide"), &Callback, value, 10);
        }
    };
    g_seen.clear();
    Vosk::Txn request;
    transactor.NonblockFunction(Request(request, "Suicide"), &Retry::Callback, &transactor, 10);
    IdleAt(1002);
    IdleAt(1003);
    // Two passes give two calls; the failure queued by the second call is still waiting when the
    // test ends.
    EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(TransactorTest, PayloadsAreCutToSixteenBytesAndLearnOfTheirTimeout)
{
    Vosk::TransactorImpl& transactor = Make();
    const std::string twenty = "0123456789abcdefWXYZ";
    Vosk::Txn answered;
    // Accepted with 0 although the payload is too long: the cut is logged and is no error.
    ASSERT_EQ(transactor.Nonblock(Request(answered, "Ping"), Vosk::Functor::Plain(&TransactorTestPayload), twenty.data(), 20, 5000), 0);
    EXPECT_NE(g_transactorLog.find("TransactorImpl::Nonblock exceeded max payload size, payload truncated from 20 down to 16 bytes"),
              std::string::npos);
    Vosk::Txn forgotten;
    // Made at time 1000 with 3000 ms, so it falls due at 4000. The time limit is short enough that
    // the other request is answered and gone well before.
    transactor.Nonblock(Request(forgotten, "Ping"), Vosk::Functor::Plain(&TransactorTestPayload), "late", 4, 3000);
    m_transport.Reply(answered.tid, "TXN=Ping\n");
    IdleAt(1500);
    ASSERT_EQ(g_seen.size(), 1u);
    // The callback built this from the length it was given, so it shows that the length was cut to
    // 16 along with the bytes.
    EXPECT_EQ(g_seen[0].payload, "0123456789abcdef");

    IdleAt(3999);
    EXPECT_EQ(g_seen.size(), 1u) << "3000 ms from 1000 is not reached before 4000";
    IdleAt(4000);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].error, Vosk::TxnErrorTimedOut);
    EXPECT_EQ(g_seen[1].tid, forgotten.tid);
    // A payload under the limit comes back whole, and a time-out delivers it just as a reply does.
    EXPECT_EQ(g_seen[1].payload, "late");
    EXPECT_EQ(transactor.InFlight(), 0);

    // A payload error waits in the queue with its payload cut as well.
    m_transactor->Broadcaster().SetState(3, nullptr);
    // The stage was lowered under a transactor already in use, so a request that was fine a moment
    // ago is now refused.
    Vosk::Txn refused;
    transactor.Nonblock(Request(refused, "Ping"), Vosk::Functor::Plain(&TransactorTestPayload), twenty.data(), 20, 5000);
    IdleAt(4001);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].error, Vosk::TxnErrorWrongStage);
    EXPECT_EQ(g_seen[2].payload, "0123456789abcdef");
}

TEST_F(TransactorTest, AfterCancelOwnerNothingOfTheOwnerRunsAndOtherCallersAreCancelledWithMinus104)
{
    ServiceHubImpl& hub = m_hub;
    Vosk::FrameworkService service(&hub);
    hub.SetService(ServiceHubImpl::FrameworkService, static_cast<Vosk::Service*>(&service));
    Vosk::TransactorImpl& transactor = Make(&hub);
    auto* owner = new CallbackOwner;
    // Ties the callbacks to this object's address, which is what CancelOwner is later given to
    // find them by.
    const Vosk::Functor bound = Vosk::Functor::Member(owner, &CallbackOwner::OnReply);
    Vosk::Txn plain;
    transactor.NonblockCallback(Request(plain, "Ping"), bound, nullptr, 1000);
    Vosk::Txn payload;
    transactor.Nonblock(Request(payload, "Ping"), bound, "xy", 2, 1000);
    Vosk::Txn refused;
    Request(refused, "Ping").error = 21;
    // The owner now has two requests in flight and one queued error; the handler registered next
    // makes a fourth place that refers to it.
    EXPECT_EQ(transactor.NonblockCallback(refused, bound, nullptr, 1000), 1);
    transactor.RegisterHandler(Vosk::CommandEntry{"fsys", "Ping", 0}, bound, nullptr);
    static const char* kOther = "other";
    Vosk::Txn other;
    transactor.NonblockFunction(Request(other, "Ping"), &TransactorTestPlain, const_cast<char*>(kOther), 1000);

    // Must come before the delete, while the address still belongs to this owner.
    transactor.CancelOwner(owner);
    delete owner;
    // Just the two requests in flight are reported. The queued error and the handler are dropped
    // without this message.
    EXPECT_EQ(Count("due to object deletion."), 2u);
    EXPECT_NE(g_transactorLog.find("canceling transaction 1 due to object deletion."), std::string::npos);

    // Replies for the owner's ids, a push its handler took, and every deadline passing.
    m_transport.Reply(plain.tid, "TXN=Ping\n");
    // Id 500 was never given out here; with the request bits it would go to the handler that has
    // been removed.
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), 0xC0000000u | 500u, "TXN=Ping\n"});
    // Nine passes are more than the two packets need, and they end before the deadlines at 2000,
    // so the other caller is still pending afterwards.
    for (uint32_t now = 1001; now < 1010; ++now)
        IdleAt(now);
    // Runs the callback within the call: no idle pass lies between this and the check below.
    transactor.Cancel(other.tid);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].who, "other");
    EXPECT_EQ(g_seen[0].error, Vosk::TxnErrorCancelled);
    // Every 1000 ms deadline has passed by now, so any entry left behind would time out here.
    IdleAt(5000);
    EXPECT_EQ(transactor.InFlight(), 0);

    // A reply for the cancelled id is unknown.
    m_transport.Reply(other.tid, "TXN=Ping\n");
    IdleAt(5001);
    EXPECT_NE(g_transactorLog.find("<-U res fsys"), std::string::npos);
    EXPECT_NE(g_transactorLog.find("Error: Unknown inbound txn (tid " + std::to_string(other.tid) + " not found).  Dropping txn..."),
              std::string::npos);
    hub.SetService(ServiceHubImpl::FrameworkService, nullptr);
}

TEST_F(TransactorTest, AQueuedPacketLeavesBeforeNewRequestsOnePerIdlePass)
{
    Vosk::TransactorImpl& transactor = Make();
    m_transport.congested = true;
    Vosk::Txn first;
    transactor.Send(Request(first, "Ping"));
    // The refused packet is kept by the transactor, so a congested channel costs the caller
    // nothing but time.
    EXPECT_EQ(transactor.QueuedPackets(), 1);
    m_transport.congested = false;
    Vosk::Txn second;
    transactor.Send(Request(second, "Suicide"));
    EXPECT_TRUE(m_transport.sent.empty()) << "the channel could take it, but it waits behind the queue";
    EXPECT_EQ(transactor.QueuedPackets(), 2);

    m_transport.congested = true;
    IdleAt(1001);
    // A refusal during the pass leaves the packet at the head of the queue, and the next pass
    // tries the same one again.
    EXPECT_NE(g_transactorLog.find("Queued packet missed from congestion, will try next idle."), std::string::npos);
    m_transport.congested = false;
    IdleAt(1002);
    ASSERT_EQ(m_transport.sent.size(), 1u);
    EXPECT_EQ(m_transport.sent[0].body, "TXN=Ping\n");
    IdleAt(1003);
    ASSERT_EQ(m_transport.sent.size(), 2u);
    EXPECT_EQ(m_transport.sent[1].body, "TXN=Suicide\n");
    // Packets that leave from the queue are logged with Q in the arrow. The id is 2, given when
    // the request was made and not when it left.
    EXPECT_NE(g_transactorLog.find("->Q req fsys 0xc0000002 {TXN=Suicide}"), std::string::npos);
}

TEST_F(TransactorTest, ChunkedRepliesAreReassembledAndAnOversizedOneEndsItsEntryWithinTheCap)
{
    Vosk::TransactorImpl& transactor = Make();
    static const char* kName = "chunked";
    Vosk::Txn request;
    transactor.NonblockFunction(Request(request, "Hello"), &TransactorTestPlain, const_cast<char*>(kName), 5000);
    // "TXN=Hello\nbig=<300 letters>\n" in two base64 slices.
    std::string whole = "TXN=Hello\nbig=" + std::string(300, 'q') + "\n";
    // The 315 bytes become 420 base64 characters, with no padding because 315 divides by 3.
    char encoded[1024];
    KitBase64Encode(static_cast<int32_t>(whole.size()), whole.data(), encoded);
    const std::string text(encoded);
    // The 0x20000000 bit beside the reply bit marks a chunk; the id stays in the low bits, and
    // both slices share it.
    const uint32_t chunkWord = 0xA0000000u | request.tid;
    const std::string size = "decodedSize=" + std::to_string(whole.size()) + "\n";
    // The cut at 200 falls between groups of four characters, so each slice can be decoded by
    // itself. A slice that ends inside a group would be refused.
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), chunkWord, size + "data=" + text.substr(0, 200) + "\n"});
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), chunkWord, size + "data=" + text.substr(200) + "\n"});
    IdleAt(1001);
    EXPECT_TRUE(g_seen.empty());
    IdleAt(1002);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].error, 0);
    EXPECT_EQ(g_seen[0].tid, request.tid);
    EXPECT_EQ(g_seen[0].body, whole);

    // An announced size beyond the limit, and data beyond the announced size: the entry ends,
    // nothing near the announced size is allocated.
    for (const std::string& chunk : {std::string("decodedSize=2000000000\ndata=QUJD\n"), std::string("decodedSize=2\ndata=QUJDRA==\n")})
    {
        SCOPED_TRACE(chunk);
        g_seen.clear();
        // Zeroed for each round so that the measure covers this request and its chunk and nothing
        // earlier.
        g_transactorLargestBlock = 0;
        Vosk::Txn next;
        transactor.NonblockFunction(Request(next, "Hello"), &TransactorTestPlain, const_cast<char*>(kName), 5000);
        m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), 0xA0000000u | next.tid, chunk});
        IdleAt(g_transactorNow + 1);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].error, Vosk::TxnErrorNoRoom);
        // Far below the announced 2000000000, so the size is judged before memory is taken for it.
        EXPECT_LT(g_transactorLargestBlock, size_t(1) << 16);
        EXPECT_EQ(transactor.InFlight(), 0);
    }
    EXPECT_NE(g_transactorLog.find("<-[bad]"), std::string::npos);
}

TEST_F(TransactorTest, ALongRequestLeavesAsChunksOnePerPass)
{
    Vosk::TransactorImpl& transactor = Make();
    Vosk::Txn request;
    // "TXN=Upload", "blob=" and the two line ends take 17 bytes, so the letters are counted to
    // bring the body to exactly 20000.
    Request(request, "Upload").SetString("blob", std::string(20000 - 17, 'z').c_str());
    ASSERT_EQ(request.Length(), 20000);
    transactor.Send(request);
    // Even with a free channel the chunks go to the queue, so the call itself puts nothing on the
    // wire.
    EXPECT_TRUE(m_transport.sent.empty());
    // Five passes for four chunks: the fifth would show a chunk too many.
    for (uint32_t now = 1001; now <= 1005; ++now)
        IdleAt(now);
    ASSERT_EQ(m_transport.sent.size(), 4u);
    for (const FakePacket& chunk : m_transport.sent)
    {
        EXPECT_EQ(chunk.word, 0xF0000001u);
        // Looking backwards from position 0 makes this a test for the start of the body. The size
        // sent is that of the base64 text, 6667 groups of 4 or 26668 characters, whereas received
        // chunks announce the decoded size.
        EXPECT_EQ(chunk.body.rfind("size=26668\ndata=", 0), 0u);
    }
}

TEST_F(TransactorTest, PushesReachTheRegisteredHandlerAndServicelessOnesAreLogged)
{
    ServiceHubImpl& hub = m_hub;
    Vosk::FrameworkService service(&hub);
    hub.SetService(ServiceHubImpl::FrameworkService, static_cast<Vosk::Service*>(&service));
    Vosk::TransactorImpl& transactor = Make(&hub);
    static const char* kName = "handler";
    EXPECT_TRUE(transactor.RegisterHandlerFunction(Vosk::CommandEntry{"fsys", "Goodbye", 0}, &TransactorTestPlain, const_cast<char*>(kName)));
    // Id 0 in a reply word marks a push, which belongs to no request of ours. The three packets
    // differ in what is there for them: a handler, a service without one for that command, and no
    // service.
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), 0x80000000u, "TXN=Goodbye\nreason=4\n"});
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("fsys"), 0x80000000u, "TXN=Nothing\n"});
    m_transport.inbound.push_back(FakePacket{Vosk::ServiceTag("blob"), 0x80000000u, "TXN=Stored\n"});
    IdleAt(1001);
    IdleAt(1002);
    IdleAt(1003);
    // A command without a handler is passed over and doesn't fall to the handler of another
    // command.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].who, "handler");
    EXPECT_NE(g_transactorLog.find("<-A res fsys 0x80000000 {TXN=Goodbye, reason=4}"), std::string::npos);
    EXPECT_NE(g_transactorLog.find("Received serviceless TXN: Stored"), std::string::npos);
    hub.SetService(ServiceHubImpl::FrameworkService, nullptr);

    // 32 handlers at most; a key already there is replaced in place.
    for (int i = 0; i < 31; ++i)
        EXPECT_TRUE(transactor.RegisterHandlerFunction(Vosk::CommandEntry{"acct", "", i + 1}, &TransactorTestPlain, nullptr));
    EXPECT_FALSE(transactor.RegisterHandlerFunction(Vosk::CommandEntry{"acct", "", 99}, &TransactorTestPlain, nullptr));
    // Key 7 came from the loop, so it needs no new place and is taken although the table is full.
    EXPECT_TRUE(transactor.RegisterHandlerFunction(Vosk::CommandEntry{"acct", "", 7}, &TransactorTestPlain, nullptr));
}
}
