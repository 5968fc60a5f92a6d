#pragma once
// TransactorImpl: the engine room of one server connection. It gives every outgoing record a
// transaction id, sends it (or queues it behind earlier packets, or cuts it into chunks), keeps a
// pending entry until the reply comes or the deadline passes, and hands replies, failures and
// server pushes to the caller waiting in Block, to a callback, or to the handler a service
// registered. Failures of non-blocking calls never reach a callback inside the call: they wait in
// the error queue for the next idle pass. Everything runs on the update thread.

#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/Service.h"

#include <cstdint>
#include <cstring>

namespace Vosk
{
class Txn;
class TxnChunkAssembly;
class Service;

constexpr int32_t TxnErrorTimedOut = -102;
constexpr int32_t TxnErrorCarriesError = -103;
constexpr int32_t TxnErrorCancelled = -104;
constexpr int32_t TxnErrorWrongStage = -105;
constexpr int32_t TxnErrorInCallback = -109;

// A completion callback: a member function of a bound object, or a plain function. Every callback
// of the transactor takes (record, value, length): the user value and 0 for plain callbacks and
// handlers, the payload and its length for payload callbacks.
struct Functor
{
    using Invoker = void (*)(const Functor& self, Txn& record, void* value, int32_t length);
    using Function = void (*)(Txn& record, void* value, int32_t length);

    Invoker invoker = nullptr;
    void* object = nullptr; // the owner CancelOwner matches
    alignas(void*) unsigned char member[2 * sizeof(void*)] = {};
    Function function = nullptr;

    bool Empty() const { return !invoker && !function; }
    void operator()(Txn& record, void* value, int32_t length) const
    {
        if (invoker)
            invoker(*this, record, value, length);
        else if (function)
            function(record, value, length);
    }
    static Functor Plain(Function function)
    {
        Functor f;
        f.function = function;
        return f;
    }
    template <class T>
    static Functor Member(T* object, void (T::*method)(Txn&, void*, int32_t))
    {
        static_assert(sizeof method <= sizeof(Functor::member));
        Functor f;
        f.object = object;
        std::memcpy(f.member, &method, sizeof method);
        f.invoker = [](const Functor& self, Txn& record, void* value, int32_t length) {
            void (T::*bound)(Txn&, void*, int32_t);
            std::memcpy(&bound, self.member, sizeof bound);
            (static_cast<T*>(self.object)->*bound)(record, value, length);
        };
        return f;
    }
};

constexpr int32_t PendingPayloadSize = 16;

struct PendingTxn
{
    uint32_t tid = 0; // 0: free
    int32_t state = 0; // 0 none, 1 in flight, 2 completed
    Functor payloadCallback;
    Functor plainCallback;
    Txn* waiting = nullptr;
    void* userValue = nullptr;
    uint8_t payload[PendingPayloadSize] = {};
    int32_t payloadLength = 0;
    uint32_t deadline = 0;
    TxnChunkAssembly* assembly = nullptr;
    int32_t debugOverride = 0;
};

struct TxnHandler
{
    bool used = false;
    CommandEntry key;
    Functor functor;
    void* userValue = nullptr;
};

class ConnectionStateListener
{
public:
    virtual ~ConnectionStateListener() = default;
    virtual void OnStageChanged(int32_t stage, void* userValue, const int32_t* error) = 0;
};

class ConnectionStateBroadcaster
{
public:
    static constexpr int32_t Slots = 8;
    // Tells each listener when the stage differs from the current one.
    void SetState(int32_t stage, const int32_t* error);
    // False when all slots are taken.
    bool AddStateListener(ConnectionStateListener* listener, void* userValue);
    void RemoveStateListener(ConnectionStateListener* listener);
    int32_t GetState() const { return m_stage; }

private:
    int32_t m_stage = 0;
    ConnectionStateListener* m_listeners[Slots] = {};
    void* m_values[Slots] = {};
};

// Errors delivered on the next idle pass, newest first. Ten cases live inside; more grow on the
// framework allocator, so a burst never loses a callback.
class ErrorQueue
{
public:
    static constexpr int32_t InlineCases = 10;
    struct Case
    {
        int32_t error = 0;
        Functor plainCallback;
        void* userValue = nullptr;
        Functor payloadCallback;
        uint8_t payload[PendingPayloadSize] = {};
        int32_t payloadLength = 0;
    };

    ErrorQueue() = default;
    ~ErrorQueue();
    ErrorQueue(const ErrorQueue&) = delete;
    ErrorQueue& operator=(const ErrorQueue&) = delete;

    bool AddNewErrorCase(int32_t error, const Functor& plain, void* userValue);
    // The payload is cut to 16 bytes (logged).
    bool AddNewErrorCase(int32_t error, const Functor& payloadCallback, const void* payload, int32_t length);
    // The newest case; false when empty.
    bool Take(Case& out);
    int32_t Count() const { return m_count; }
    // Drops every case bound to the owner.
    void DropOwner(const void* owner);

private:
    bool Push(const Case& c);
    Case* At(int32_t index) { return index < InlineCases ? &m_inline[index] : &m_extra[index - InlineCases]; }

    Case m_inline[InlineCases];
    Case* m_extra = nullptr;
    int32_t m_extraCapacity = 0;
    int32_t m_count = 0;
};

// The header and body conventions of one connection.
class TxnProtocol
{
public:
    virtual ~TxnProtocol() = default;
    virtual void WriteTid(Txn& record, uint32_t tid) const = 0;
    virtual uint32_t ReadTid(const Txn& record) const = 0;
    virtual int32_t ReadError(const Txn& record) const = 0;
    virtual Service* FindService(const ServiceHubImpl* hub, const Txn& record) const = 0;
    virtual uint32_t HeaderWord(bool request, bool chunk, uint32_t tid) const = 0;
    virtual bool IsPush(const Txn& record) const = 0;
    virtual bool IsChunk(const Txn& record) const = 0;
    virtual bool NeedsChunking(const Txn& record, int32_t fragmentSize) const = 0;

    static const TxnProtocol& Login();
    static const TxnProtocol& Lobby();
};

// The transport below a transactor.
class PacketTransport
{
public:
    virtual ~PacketTransport() = default;
    // 0, or a negative error when the packet cannot leave now.
    virtual int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) = 0;
    // Pumps the channel and reports its events; 0, or -202 without a channel.
    virtual int32_t Update(uint32_t now) = 0;
};

// What the transport reports to its transactor.
class ConnectionEvents
{
public:
    virtual ~ConnectionEvents() = default;
    virtual void OnConnected() = 0;
    virtual void OnBroken() = 0;
    virtual void OnError(int32_t error) = 0;
    virtual void OnPacket(uint32_t tag, uint32_t word, const char* body, int32_t length) = 0;
};

class TransactorImpl final : public ConnectionEvents, public IdleListener
{
public:
    static constexpr int32_t InlineEntries = 128;
    static constexpr int32_t HandlerSlots = 32;
    static constexpr uint32_t SendDeadline = 10000;

    // Joins the hub's idle listeners when a hub is given; entries as the title parameters say.
    TransactorImpl(ServiceHubImpl* hub, PacketTransport* transport, const TxnProtocol& protocol);
    ~TransactorImpl() override;
    TransactorImpl(const TransactorImpl&) = delete;
    TransactorImpl& operator=(const TransactorImpl&) = delete;

    // Runs the framework's idle while it waits; -104 when that idle deleted this transactor (the
    // connection closed), the reply then emptied.
    int32_t Block(Txn& request, Txn& reply, uint32_t timeout);
    int32_t NonblockCallback(Txn& request, const Functor& callback, void* userValue, uint32_t timeout);
    int32_t NonblockFunction(Txn& request, Functor::Function function, void* userValue, uint32_t timeout);
    int32_t Nonblock(Txn& request, const Functor& callback, const void* payload, int32_t length, uint32_t timeout);
    int32_t Send(Txn& request);
    int32_t Respond(Txn& record);
    bool RegisterHandler(const CommandEntry& key, const Functor& functor, void* userValue);
    bool RegisterHandlerFunction(const CommandEntry& key, Functor::Function function, void* userValue);
    void Cancel(uint32_t tid);
    void CancelOwner(const void* owner);

    void OnConnected() override;
    void OnBroken() override;
    void OnError(int32_t error) override;
    void OnPacket(uint32_t tag, uint32_t word, const char* body, int32_t length) override;
    void Idle(uint32_t now) override;

    ConnectionStateBroadcaster& Broadcaster() { return m_broadcaster; }
    int32_t GetStage() const { return m_broadcaster.GetState(); }
    PacketTransport* Transport() const { return m_transport; }
    const TxnProtocol& Protocol() const { return m_protocol; }
    int32_t EntryCount() const { return m_entryCount; }
    int32_t InFlight() const;
    int32_t QueuedPackets() const { return m_queueCount; }
    int32_t QueuedErrors() const { return m_errors.Count(); }
    int32_t FragmentSize() const { return m_fragmentSize; }

private:
    struct QueuedPacket;
    // One per caller waiting in Block, linked on that caller's stack.
    struct BlockWatch
    {
        BlockWatch* next = nullptr;
        bool alive = true;
    };
    PendingTxn& Entry(int32_t index) { return index < InlineEntries ? m_inline[index] : m_extra[index - InlineEntries]; }
    bool AddEntry();
    int32_t TakeEntry();
    int32_t FindEntry(uint32_t tid);
    void ReleaseEntry(int32_t index);
    void SetDeadline(PendingTxn& entry, uint32_t now, uint32_t timeout);
    int32_t CheckRequest(const Txn& request) const;
    int32_t StartEntry(Txn& request, uint32_t timeout);
    void SendPath(const Txn& record, const char* dump);
    int32_t SendNow(const Txn& record, const char* dump);
    void Enqueue(const Txn& record);
    static void EnqueueSlice(void* context, const Txn& slice);
    void EndEntry(int32_t index, int32_t error);
    void RunTimeouts(uint32_t now);
    void RunOverrides();
    void DeliverErrors();
    void Dispatch(Txn& record);
    bool PushDispatch(Txn& record);
    bool PlaceChunk(Txn& record);
    void CallWithDepth(const Functor& f, Txn& record, void* value, int32_t length);
    void RunIdle();

    uint32_t m_counter = 0;
    uint32_t m_assembling = 0;
    int32_t m_highestHandler = -1;
    int32_t m_depth = 0;
    uint32_t m_earliest = 0;
    int32_t m_overrides = 0;
    PacketTransport* m_transport;
    const TxnProtocol& m_protocol;
    int32_t m_entryCount = 0;
    int32_t m_defaultMaximum = InlineEntries;
    PendingTxn m_inline[InlineEntries];
    PendingTxn* m_extra = nullptr;
    int32_t m_extraCapacity = 0;
    TxnHandler m_handlers[HandlerSlots];
    ConnectionStateBroadcaster m_broadcaster;
    int32_t m_queueCount = 0;
    QueuedPacket* m_queueFirst = nullptr;
    QueuedPacket* m_queueLast = nullptr;
    ServiceHubImpl* m_hub;
    ErrorQueue m_errors;
    ErrorQueue::Case* m_delivering = nullptr; // the cases of the pass under way
    int32_t m_deliveringCount = 0;
    int32_t m_fragmentSize = 8096;
    BlockWatch* m_blockWatches = nullptr;
};
}
