/*
 * Carries requests to a server and matches what comes back with the caller that asked. A request
 * takes an entry in a table, which gives it a fresh id and a deadline, and leaves at once or
 * through a packet queue. Inbound packets enter at OnPacket, and Dispatch hands them to a blocked
 * caller, a callback or a registered push handler. Idle drives the rest (forced errors, queued
 * errors, the transport, deadlines, one queued packet), so it has to be called regularly. Two
 * protocol objects decide where ids and errors sit in a record. Callbacks may start or cancel
 * requests, so entries are copied and released before their callback runs.
 */
#include "online/sdk/framework/Transactor.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstring>
#include <new>

namespace
{
// A tick not after `now`, over the wrap.
bool TransactorReached(uint32_t tick, uint32_t now)
{
    // The signed difference survives the wrap: tick 0xFFFFFFF0 and now 0x10 give -32, so the tick
    // is reached. It holds while the two are less than 2^31 ms (about 24 days) apart.
    return static_cast<int32_t>(tick - now) <= 0;
}

// The login wire form: the transaction id and the request and chunk marks travel in the header
// word, the error in the text field errorCode, and the record's tag selects the service.
class TransactorLoginProtocol final : public Vosk::TxnProtocol
{
public:
    // Nothing to write into the text: the id goes out through HeaderWord, which the senders call
    // right after this.
    void WriteTid(Vosk::Txn&, uint32_t) const override {}
    uint32_t ReadTid(const Vosk::Txn& record) const override { return Vosk::TxnWordTid(record.word); }
    int32_t ReadError(const Vosk::Txn& record) const override { return record.GetNumber("errorCode", 0); }
    Vosk::Service* FindService(const ServiceHubImpl* hub, const Vosk::Txn& record) const override
    {
        // A negative slot means that no service answers to this tag; PushDispatch then reports the
        // record as serviceless.
        const int32_t slot = Vosk::ServiceSlotForTag(record.tag);
        return hub && slot >= 0 ? static_cast<Vosk::Service*>(hub->GetService(slot)) : nullptr;
    }
    uint32_t HeaderWord(bool request, bool chunk, uint32_t tid) const override
    {
        return Vosk::TxnHeaderWord(request, chunk, tid);
    }
    // A server's own request carries an id of the server's numbering, which may equal one of
    // ours in flight: it goes to the push handlers, never to our pending entry.
    bool IsPush(const Vosk::Txn& record) const override { return (record.word & Vosk::TxnWordRequest) != 0; }
    bool IsChunk(const Vosk::Txn& record) const override { return Vosk::TxnWordIsChunk(record.word); }
    bool NeedsChunking(const Vosk::Txn& record, int32_t fragmentSize) const override
    {
        return Vosk::TxnNeedsChunks(record, fragmentSize);
    }
};

// The lobby wire form swaps the places: the id is the text field TID, and the header word of an
// inbound record is its error. This form has no chunks, so large bodies leave in one packet.
class TransactorLobbyProtocol final : public Vosk::TxnProtocol
{
public:
    void WriteTid(Vosk::Txn& record, uint32_t tid) const override
    {
        record.SetNumber("TID", static_cast<int32_t>(tid));
    }
    uint32_t ReadTid(const Vosk::Txn& record) const override
    {
        // A record without TID reads as id 0, which Dispatch treats as a push.
        return static_cast<uint32_t>(record.GetNumber("TID", 0));
    }
    int32_t ReadError(const Vosk::Txn& record) const override { return static_cast<int32_t>(record.word); }
    Vosk::Service* FindService(const ServiceHubImpl* hub, const Vosk::Txn&) const override
    {
        return hub ? static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::LobbyService)) : nullptr;
    }
    uint32_t HeaderWord(bool request, bool, uint32_t) const override { return request ? Vosk::TxnWordRequest : 0u; }
    // There is no mark to tell a push by. Dispatch still offers a record to the push handlers when
    // its id is 0 or matches no entry.
    bool IsPush(const Vosk::Txn&) const override { return false; }
    bool IsChunk(const Vosk::Txn&) const override { return false; }
    bool NeedsChunking(const Vosk::Txn&, int32_t) const override { return false; }
};

// The body of a record as one terminated text: the caller buffer or the only chunk in place, a
// copy for a record of several chunks.
class TransactorBody
{
public:
    // Borrows the record's text where it can, so the record must outlive this object and stay
    // unchanged meanwhile.
    explicit TransactorBody(const Vosk::Txn& record) : m_length(record.Length())
    {
        if (!record.IsGrowable())
            m_text = record.Text() ? record.Text() : "";
        else if (!record.FirstChunk())
            m_text = "";
        else if (!record.FirstChunk()->next)
            m_text = record.FirstChunk()->Text();
        else
        {
            // Several chunks have no terminator at the end of the whole, so they are joined in a
            // block one byte longer than the text.
            m_copy = static_cast<char*>(Vosk::Alloc(static_cast<size_t>(m_length) + 1, "Vosk::TransactorBody"));
            if (m_copy && record.CopyOut(m_copy, m_length))
                m_copy[m_length] = 0;
            else
                m_length = -1;
            m_text = m_copy ? m_copy : "";
        }
    }
    ~TransactorBody() { Vosk::Free(m_copy); }
    TransactorBody(const TransactorBody&) = delete;
    TransactorBody& operator=(const TransactorBody&) = delete;
    const char* Text() const { return m_text; }
    // -1 when the copy could not be made.
    int32_t Length() const { return m_length; }

private:
    const char* m_text = "";
    char* m_copy = nullptr;
    int32_t m_length = 0;
};

// The number of entries to prepare: the title's value when it lies in 1 to 65536, otherwise 128,
// which also serves when no title parameters exist yet.
int32_t TransactorFrameworkEntries()
{
    const TitleParameters* parameters = TitleParameters::Get();
    const int32_t count = parameters ? parameters->framework.maxSimultaneousTransactions : 128;
    return count > 0 && count <= (1 << 16) ? count : 128;
}

// The size above which bodies are cut: the title's value when it lies in 64 bytes to 16 MiB,
// otherwise 8096.
int32_t TransactorFrameworkFragment()
{
    const TitleParameters* parameters = TitleParameters::Get();
    const int32_t size = parameters ? parameters->framework.packetFragmentationSize : 8096;
    return size >= 64 && size <= (1 << 24) ? size : 8096;
}
}

namespace Vosk
{
// --- The connection's stage ---

void ConnectionStateBroadcaster::SetState(int32_t stage, const int32_t* error)
{
    // Listeners hear of changes only: an error reported while the stage is already 0 reaches none
    // of them.
    if (stage == m_stage)
        return;
    // Stored before the calls, so a listener that sets the same stage again returns at once
    // instead of looping.
    m_stage = stage;
    // Each slot is read when its turn comes, so a listener removed by an earlier one in this pass
    // is not called.
    for (int32_t i = 0; i < Slots; ++i)
        if (ConnectionStateListener* listener = m_listeners[i])
            listener->OnStageChanged(stage, m_values[i], error);
}

// Takes the first free slot; false for a null listener or when the slots are full. The same
// listener added twice holds two slots and is called twice.
bool ConnectionStateBroadcaster::AddStateListener(ConnectionStateListener* listener, void* userValue)
{
    if (!listener)
        return false;
    for (int32_t i = 0; i < Slots; ++i)
        if (!m_listeners[i])
        {
            m_listeners[i] = listener;
            m_values[i] = userValue;
            return true;
        }
    return false;
}

void ConnectionStateBroadcaster::RemoveStateListener(ConnectionStateListener* listener)
{
    // Goes on after a match, so one call undoes repeated additions.
    for (int32_t i = 0; i < Slots; ++i)
        if (m_listeners[i] == listener)
        {
            m_listeners[i] = nullptr;
            m_values[i] = nullptr;
        }
}

// --- Error queue ---

ErrorQueue::~ErrorQueue()
{
    Free(m_extra);
}

// Cases fill the inline array first and then one extra block, which starts at InlineCases entries
// and doubles. When memory runs out the queue keeps what it had and the new case is refused.
bool ErrorQueue::Push(const Case& c)
{
    if (m_count >= InlineCases + m_extraCapacity)
    {
        const int32_t capacity = m_extraCapacity > 0 ? m_extraCapacity * 2 : InlineCases;
        auto* grown = static_cast<Case*>(Alloc(sizeof(Case) * static_cast<size_t>(capacity), "Vosk::ErrorQueue"));
        if (!grown)
            return false;
        // Cases are moved as bytes and the old block is freed without destructors, so Case must
        // stay a type that allows this.
        if (m_extra)
            std::memcpy(static_cast<void*>(grown), m_extra, sizeof(Case) * static_cast<size_t>(m_extraCapacity));
        Free(m_extra);
        m_extra = grown;
        m_extraCapacity = capacity;
    }
    *At(m_count++) = c;
    return true;
}

// Keeps the user pointer as it is; what it points to must still be there when DeliverErrors runs
// the callback.
bool ErrorQueue::AddNewErrorCase(int32_t error, const Functor& plain, void* userValue)
{
    Case c;
    c.error = error;
    c.plainCallback = plain;
    c.userValue = userValue;
    return Push(c);
}

// Copies the payload into the case, so the caller's buffer may go as soon as this returns.
bool ErrorQueue::AddNewErrorCase(int32_t error, const Functor& payloadCallback, const void* payload, int32_t length)
{
    Case c;
    c.error = error;
    c.payloadCallback = payloadCallback;
    if (length > PendingPayloadSize)
    {
        Printf("ErrorQueue::AddNewErrorCase exceeded max payload size, payload truncated from %d down to %d bytes\n",
               length, PendingPayloadSize);
        length = PendingPayloadSize;
    }
    // A null payload or a length of 0 or less queues the case without payload; the callback still
    // runs.
    if (length > 0 && payload)
    {
        std::memcpy(c.payload, payload, static_cast<size_t>(length));
        c.payloadLength = length;
    }
    return Push(c);
}

// Takes from the end, so no case has to be moved: errors queued as 1, 2, 3 come out as 3, 2, 1.
bool ErrorQueue::Take(Case& out)
{
    if (m_count <= 0)
        return false;
    out = *At(--m_count);
    return true;
}

void ErrorQueue::DropOwner(const void* owner)
{
    if (!owner)
        return;
    // Closes the gaps in place and keeps the order: with cases A, B, C and B owned, C moves to
    // index 1 and the count becomes 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const Case& c = *At(i);
        if (c.plainCallback.object == owner || c.payloadCallback.object == owner)
            continue;
        if (kept != i)
            *At(kept) = c;
        ++kept;
    }
    m_count = kept;
}

// --- Protocols ---

const TxnProtocol& TxnProtocol::Login()
{
    // Built at the first call and shared by reference; the protocol objects hold no fields, so
    // many transactors can use one.
    static const TransactorLoginProtocol protocol;
    return protocol;
}

const TxnProtocol& TxnProtocol::Lobby()
{
    static const TransactorLobbyProtocol protocol;
    return protocol;
}

// --- Transactor ---

struct TransactorImpl::QueuedPacket
{
    // A header with its text behind it in the same block, so one Free releases both.
    QueuedPacket* next = nullptr;
    uint32_t tag = 0;
    uint32_t word = 0;
    int32_t length = 0;
    // The text begins right after the header; Enqueue allocates length + 1 bytes for it.
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

TransactorImpl::TransactorImpl(ServiceHubImpl* hub, PacketTransport* transport, const TxnProtocol& protocol)
    : m_transport(transport), m_protocol(protocol), m_hub(hub)
{
    m_defaultMaximum = TransactorFrameworkEntries();
    m_fragmentSize = TransactorFrameworkFragment();
    // The inline entries always count, even when the title asks for fewer. If memory stops the
    // growth early, the transactor works with what it got and TakeEntry tries again when the
    // entries run out.
    m_entryCount = InlineEntries;
    while (m_entryCount < m_defaultMaximum && AddEntry())
    {
    }
    // With a hub, the hub's idle drives Idle. Without one, the owner has to call it, or a Block
    // does so for itself.
    if (m_hub)
        m_hub->AddIdleListener(this);
}

TransactorImpl::~TransactorImpl()
{
    // A caller blocked in Block learns that its transactor went while it ran the idle.
    for (BlockWatch* watch = m_blockWatches; watch; watch = watch->next)
        watch->alive = false;
    // Taken off the hub before the members go, so that no later hub idle calls a deleted object.
    if (m_hub)
        m_hub->RemoveIdleListener(this);
    for (QueuedPacket* packet = m_queueFirst; packet;)
    {
        QueuedPacket* next = packet->next;
        Free(packet);
        packet = next;
    }
    // Requests still in flight end here without a callback; only their chunk assemblies need
    // deleting.
    for (int32_t i = 0; i < m_entryCount; ++i)
        Delete(Entry(i).assembly);
    Free(m_extra);
}

int32_t TransactorImpl::InFlight() const
{
    int32_t count = 0;
    // An id of 0 marks a free entry. A finished Block entry still counts until its caller has
    // released it.
    for (int32_t i = 0; i < m_entryCount; ++i)
        count += (i < InlineEntries ? m_inline[i] : m_extra[i - InlineEntries]).tid != 0 ? 1 : 0;
    return count;
}

// Adds one entry at the end. Growth may move the extra entries to another block, so a PendingTxn
// reference does not survive this call; indexes do.
bool TransactorImpl::AddEntry()
{
    // How many entries the extra block must hold after this call. The first beyond the inline ones
    // gives 1 and allocates 16, the next 15 fit, and the 17th doubles the block to 32.
    const int32_t extra = m_entryCount + 1 - InlineEntries;
    if (extra > m_extraCapacity)
    {
        const int32_t capacity = m_extraCapacity > 0 ? m_extraCapacity * 2 : 16;
        auto* grown = static_cast<PendingTxn*>(Alloc(sizeof(PendingTxn) * static_cast<size_t>(capacity), "Vosk::PendingTxn"));
        if (!grown)
            return false;
        // The whole block is constructed, so that slots not handed out yet already read as free.
        for (int32_t i = 0; i < capacity; ++i)
            new (&grown[i]) PendingTxn;
        // The byte copy takes the assembly pointers along. The old block is then freed without
        // destructors, which leaves each assembly with one owner.
        if (m_extra)
            std::memcpy(static_cast<void*>(grown), m_extra, sizeof(PendingTxn) * static_cast<size_t>(m_extraCapacity));
        Free(m_extra);
        m_extra = grown;
        m_extraCapacity = capacity;
    }
    ++m_entryCount;
    return true;
}

// Hands out the first free entry, reset and with a new id, or grows the table by one. Returns -1
// only when no entry is free and no memory is left.
int32_t TransactorImpl::TakeEntry()
{
    int32_t index = -1;
    for (int32_t i = 0; i < m_entryCount && index < 0; ++i)
        if (Entry(i).tid == 0)
            index = i;
    if (index < 0)
    {
        if (!AddEntry())
            return -1;
        index = m_entryCount - 1;
        // Reached only after the table grew: with 128 entries all busy, the next request makes it
        // 129 and prints this. The request itself goes on as usual.
        if (Debug* debug = Debug::Get())
            debug->Printf(256,
                          "Warning: You currently have %d simultaneous outbound transactions, but "
                          "TitleParameters::GetDefaultMaxSimultaneousTransactionCount() is only %d.  "
                          "You should bump up the count in TitleParameters.\n\n",
                          m_entryCount, m_defaultMaximum);
    }
    PendingTxn& entry = Entry(index);
    entry = PendingTxn{};
    entry.tid = ++m_counter;
    return index;
}

int32_t TransactorImpl::FindEntry(uint32_t tid)
{
    // Id 0 would match the first free entry.
    if (tid == 0)
        return -1;
    for (int32_t i = 0; i < m_entryCount; ++i)
        if (Entry(i).tid == tid)
            return i;
    return -1;
}

void TransactorImpl::ReleaseEntry(int32_t index)
{
    PendingTxn& entry = Entry(index);
    // Without this the next chunk that carries no id would be looked up under a dead id and
    // refused by PlaceChunk.
    if (entry.tid != 0 && entry.tid == m_assembling)
        m_assembling = 0;
    // The entry owns its assembly. The waiting reply belongs to the caller of Block and is left
    // alone.
    Delete(entry.assembly);
    entry = PendingTxn{};
}

// Keeps m_earliest no later than the deadlines set, with 0 for none, so that Idle scans the table
// only when something may be due. At tick 1000 with a timeout of 30000 the deadline is 31000, and
// an m_earliest of 40000 drops to it.
void TransactorImpl::SetDeadline(PendingTxn& entry, uint32_t now, uint32_t timeout)
{
    entry.deadline = now + timeout;
    if (m_earliest == 0 || static_cast<int32_t>(m_earliest - entry.deadline) > 0)
        m_earliest = entry.deadline;
}

// An error already in the record wins over the stage test. The stage must be exactly the required
// one; a later stage is refused too.
int32_t TransactorImpl::CheckRequest(const Txn& request) const
{
    if (request.HasError())
        return TxnErrorCarriesError;
    if (request.requiredStage != GetStage())
        return TxnErrorWrongStage;
    return 0;
}

// A new entry in flight for the request, its id written into the record; the index, or -1 when
// no entry can be had. A forced error of the debug hooks stays in the entry.
int32_t TransactorImpl::StartEntry(Txn& request, uint32_t timeout)
{
    const int32_t index = TakeEntry();
    if (index < 0)
        return -1;
    PendingTxn& entry = Entry(index);
    // SetDeadline compares with m_earliest by signed difference, so it works across the tick wrap.
    SetDeadline(entry, Platform::GetTickCount(), timeout);
    entry.state = 1;
    request.tid = entry.tid;
    m_protocol.WriteTid(request, entry.tid);
    // Both protocol calls are needed: one form carries the id in the text, the other in this word.
    request.word = m_protocol.HeaderWord(true, false, entry.tid);
    // The callers send nothing for a forced request. RunOverrides ends it in a later Idle, except
    // for a forced TxnErrorTimedOut, which is left to run into its real deadline.
    if (const int32_t forced = GetDebugHooks().ForcedError(request.tag))
    {
        entry.debugOverride = forced;
        ++m_overrides;
    }
    return index;
}

// Sends and then runs the idle itself until the entry is finished by a reply, a timeout or a
// cancel. The reply record must stay in place for the whole call, as the entry points to it.
int32_t TransactorImpl::Block(Txn& request, Txn& reply, uint32_t timeout)
{
    reply.Clear();
    int32_t error = CheckRequest(request);
    // Waiting inside a callback would run the idle again beneath the pass that made the call, so
    // it is refused.
    if (error == 0 && m_depth > 0)
        error = TxnErrorInCallback;
    if (error != 0)
    {
        reply.error = error;
        return error;
    }
    const int32_t index = StartEntry(request, timeout);
    if (index < 0)
    {
        reply.error = TxnErrorNoRoom;
        return TxnErrorNoRoom;
    }
    const uint32_t tid = Entry(index).tid;
    Entry(index).waiting = &reply;
    reply.tid = tid;
    m_protocol.WriteTid(reply, tid);
    if (Entry(index).debugOverride == 0)
        SendPath(request, "->B");
    // The idle this loop runs may close the connection and delete this transactor (a failure's
    // teardown): the watch on the stack tells, and nothing of this object is touched after it.
    BlockWatch watch;
    watch.next = m_blockWatches;
    m_blockWatches = &watch;
    // The list only grows, so the index stays this request's for as long as its id is there.
    while (Entry(index).tid == tid && Entry(index).state == 1)
    {
        // Runs before the first sleep, so a request that can end at once does not lose 10 ms.
        RunIdle();
        // The list of watches went with the transactor, so this path must not try to unlink its
        // own.
        if (!watch.alive)
        {
            reply.Clear();
            reply.error = TxnErrorCancelled;
            return TxnErrorCancelled;
        }
        Platform::Sleep(10);
        const int32_t status = m_hub ? m_hub->Reports().GetStatus() : 1;
        // A status of 0 gives up the wait. The entry is released below, so a reply that comes
        // later finds none.
        if (status == 0)
            break;
    }
    // The watch lives in this stack frame. Left in the list, it would have the destructor write
    // into a frame that is gone.
    for (BlockWatch** link = &m_blockWatches; *link; link = &(*link)->next)
        if (*link == &watch)
        {
            *link = watch.next;
            break;
        }
    // The id test keeps this from releasing an entry that ended meanwhile and now belongs to
    // another request.
    if (Entry(index).tid == tid)
        ReleaseEntry(index);
    return reply.error;
}

// Picks the widest idle that fits: the whole framework when this is its current hub and it is
// initialised, else this hub alone, else just this transactor.
void TransactorImpl::RunIdle()
{
    if (m_hub && m_hub == GetHub() && IsInitialised())
        GlobalIdle();
    else if (m_hub)
        m_hub->Idle();
    else
        Idle(Platform::GetTickCount());
}

// Sends and returns at once; the callback gets the reply or the failure from a later Idle. A
// refused request returns 1 once its error is queued, so the callback never runs inside this call.
// An empty callback turns the call into Send.
int32_t TransactorImpl::NonblockCallback(Txn& request, const Functor& callback, void* userValue, uint32_t timeout)
{
    if (callback.Empty())
        return Send(request);
    if (const int32_t error = CheckRequest(request))
        return m_errors.AddNewErrorCase(error, callback, userValue) ? 1 : 0;
    const int32_t index = StartEntry(request, timeout);
    if (index < 0)
        return m_errors.AddNewErrorCase(TxnErrorNoRoom, callback, userValue) ? 1 : 0;
    PendingTxn& entry = Entry(index);
    entry.plainCallback = callback;
    entry.userValue = userValue;
    // The forced error is returned here and the entry stays, so RunOverrides or the deadline still
    // ends it.
    if (entry.debugOverride != 0)
        return entry.debugOverride;
    SendPath(request, "->N");
    return 0;
}

int32_t TransactorImpl::NonblockFunction(Txn& request, Functor::Function function, void* userValue, uint32_t timeout)
{
    return NonblockCallback(request, Functor::Plain(function), userValue, timeout);
}

// As NonblockCallback, but with a copy of up to PendingPayloadSize bytes of the payload in the
// entry, so the caller's buffer is not needed after the call.
int32_t TransactorImpl::Nonblock(Txn& request, const Functor& callback, const void* payload, int32_t length, uint32_t timeout)
{
    if (callback.Empty())
        return Send(request);
    if (length < 0 || !payload)
        length = 0;
    if (length > PendingPayloadSize)
    {
        Printf("TransactorImpl::Nonblock exceeded max payload size, payload truncated from %d down to %d bytes\n", length,
               PendingPayloadSize);
        length = PendingPayloadSize;
    }
    if (const int32_t error = CheckRequest(request))
        return m_errors.AddNewErrorCase(error, callback, payload, length) ? 1 : 0;
    const int32_t index = StartEntry(request, timeout);
    if (index < 0)
        return m_errors.AddNewErrorCase(TxnErrorNoRoom, callback, payload, length) ? 1 : 0;
    PendingTxn& entry = Entry(index);
    entry.payloadCallback = callback;
    if (length > 0)
        std::memcpy(entry.payload, payload, static_cast<size_t>(length));
    entry.payloadLength = length;
    if (entry.debugOverride != 0)
        return entry.debugOverride;
    SendPath(request, "->N");
    return 0;
}

// For requests whose reply nobody wants. With no callback to tell, a refusal is the return value.
int32_t TransactorImpl::Send(Txn& request)
{
    if (const int32_t error = CheckRequest(request))
        return error;
    // An entry is made all the same, so that Dispatch recognises the reply by its id and drops it
    // quietly. If none comes, SendDeadline frees the entry.
    const int32_t index = StartEntry(request, SendDeadline);
    if (index < 0)
        return TxnErrorNoRoom;
    if (Entry(index).debugOverride == 0)
        SendPath(request, "->O");
    return 0;
}

// Answers a server's request. record.tid must still be the id that request came with; no entry is
// made, since no reply to it is awaited.
int32_t TransactorImpl::Respond(Txn& record)
{
    if (const int32_t error = CheckRequest(record))
        return error;
    m_protocol.WriteTid(record, record.tid);
    record.word = m_protocol.HeaderWord(false, false, record.tid);
    if (GetDebugHooks().ForcedError(record.tag) != 0)
    {
        // The response is not sent. No entry stands behind this count; a full pass of RunOverrides
        // sets it back to 0.
        ++m_overrides;
        return 0;
    }
    SendPath(record, "->R");
    return 0;
}

// A key that matches a used slot replaces its handler, otherwise the first free slot is taken;
// false when there is neither.
bool TransactorImpl::RegisterHandler(const CommandEntry& key, const Functor& functor, void* userValue)
{
    int32_t slot = -1;
    for (int32_t i = 0; i < HandlerSlots && slot < 0; ++i)
        if (m_handlers[i].used && m_handlers[i].key.Matches(key))
            slot = i;
    for (int32_t i = 0; i < HandlerSlots && slot < 0; ++i)
        if (!m_handlers[i].used)
            slot = i;
    if (slot < 0)
        return false;
    TxnHandler& handler = m_handlers[slot];
    handler.used = true;
    handler.key = key;
    handler.functor = functor;
    handler.userValue = userValue;
    // Bounds the scan in PushDispatch. It only rises, as slots are never given back.
    if (slot > m_highestHandler)
        m_highestHandler = slot;
    return true;
}

bool TransactorImpl::RegisterHandlerFunction(const CommandEntry& key, Functor::Function function, void* userValue)
{
    return RegisterHandler(key, Functor::Plain(function), userValue);
}

// Unlike CancelOwner, this tells the caller: a callback runs with TxnErrorCancelled before this
// returns, and a blocked caller gets it as the reply's error. An unknown id does nothing.
void TransactorImpl::Cancel(uint32_t tid)
{
    const int32_t index = FindEntry(tid);
    if (index >= 0)
        EndEntry(index, TxnErrorCancelled);
}

void TransactorImpl::CancelOwner(const void* owner)
{
    if (!owner)
        return;
    // The owner is going away: its entries end without calling back into it, and neither its
    // queued errors nor its push handlers may run later.
    for (int32_t i = 0; i < m_entryCount; ++i)
    {
        PendingTxn& entry = Entry(i);
        if (entry.tid != 0 && (entry.plainCallback.object == owner || entry.payloadCallback.object == owner))
        {
            Printf("canceling transaction %i due to object deletion.\n", static_cast<int32_t>(entry.tid));
            ReleaseEntry(i);
        }
    }
    m_errors.DropOwner(owner);
    // DeliverErrors may be running a batch that has already left the queue. Blanked cases are
    // passed over when their turn comes.
    for (int32_t i = 0; i < m_deliveringCount; ++i)
        if (m_delivering[i].plainCallback.object == owner || m_delivering[i].payloadCallback.object == owner)
            m_delivering[i] = ErrorQueue::Case{};
    // The slot stays used with its key and an empty functor, so a new registration for that key
    // takes it over.
    for (TxnHandler& handler : m_handlers)
        if (handler.used && handler.functor.object == owner)
            handler.functor = Functor{};
}

// --- Sending ---

void TransactorImpl::SendPath(const Txn& record, const char* dump)
{
    // Slices go through the queue and leave one per Idle, instead of flooding the transport in one
    // call.
    if (m_protocol.NeedsChunking(record, m_fragmentSize))
    {
        const TransactorBody body(record);
        TxnDump(dump, record.tag, record.word, body.Text());
        if (TxnSendChunks(record, m_fragmentSize, &TransactorImpl::EnqueueSlice, this) < 0)
            Printf("TID %i --- the request could not be cut into chunks\n", static_cast<int32_t>(record.tid));
        return;
    }
    // While packets wait, a direct send would overtake them: behind three queued slices a small
    // request becomes the fourth packet. A send that the transport refuses is queued as well.
    if (m_queueCount > 0 || SendNow(record, dump) < 0)
        Enqueue(record);
}

int32_t TransactorImpl::SendNow(const Txn& record, const char* dump)
{
    const TransactorBody body(record);
    if (body.Length() < 0 || !m_transport)
        return -1;
    TxnDump(dump, record.tag, record.word, body.Text());
    // The terminator goes over the wire too, hence length + 1. A negative result means the packet
    // was not taken.
    return m_transport->Send(record.tag, record.word, body.Text(), body.Length() + 1);
}

// Copies the record, as its buffer belongs to the caller and the packet may wait for many idles.
// If no copy can be made nothing is queued, and the request's entry runs to its deadline.
void TransactorImpl::Enqueue(const Txn& record)
{
    const TransactorBody body(record);
    if (body.Length() < 0)
        return;
    void* memory = Alloc(sizeof(QueuedPacket) + static_cast<size_t>(body.Length()) + 1, "Vosk::QueuedPacket");
    if (!memory)
        return;
    auto* packet = new (memory) QueuedPacket;
    packet->tag = record.tag;
    packet->word = record.word;
    packet->length = body.Length();
    std::memcpy(packet->Text(), body.Text(), static_cast<size_t>(body.Length()));
    packet->Text()[body.Length()] = 0;
    if (m_queueLast)
        m_queueLast->next = packet;
    else
        m_queueFirst = packet;
    m_queueLast = packet;
    ++m_queueCount;
}

void TransactorImpl::EnqueueSlice(void* context, const Txn& slice)
{
    // TxnSendChunks takes a plain function and a context, so the object comes back through the
    // pointer.
    static_cast<TransactorImpl*>(context)->Enqueue(slice);
}

// --- Ending entries ---

void TransactorImpl::CallWithDepth(const Functor& f, Txn& record, void* value, int32_t length)
{
    // A count and not a flag, since callbacks nest: one that calls Cancel can run another, and the
    // depth goes 1, 2, 1, 0. Block refuses as long as it is above 0.
    ++m_depth;
    f(record, value, length);
    --m_depth;
}

// Ends an entry without a reply, be it for a timeout, a cancel or a refused chunk; the error tells
// which.
void TransactorImpl::EndEntry(int32_t index, int32_t error)
{
    PendingTxn& entry = Entry(index);
    const int32_t tid = static_cast<int32_t>(entry.tid);
    if (entry.waiting)
    {
        Printf("TID %i --- timeout of Block request\n", tid);
        entry.waiting->error = error;
        // State 2 ends the loop in Block, which releases the entry itself. Releasing it here would
        // free the slot under the waiting caller.
        entry.state = 2;
        return;
    }
    if (entry.plainCallback.Empty() && entry.payloadCallback.Empty())
    {
        Printf("TID %i --- ignored timeout\n", tid);
        ReleaseEntry(index);
        return;
    }
    // A payload callback learns of the failure as a plain one does: a caller waiting on it would
    // wait for ever otherwise.
    Printf("TID %i --- timeout of Nonblock request\n", tid);
    // The callback may start a request that reuses this slot or moves the table, so everything it
    // needs is copied and the entry released first.
    const PendingTxn ended = entry;
    ReleaseEntry(index);
    char buffer[256];
    // The callback sees an empty record with just the id and the error. It lives on this stack,
    // like the payload copy, so neither may be kept after the call.
    Txn empty(buffer, sizeof buffer);
    empty.tid = ended.tid;
    empty.error = error;
    uint8_t payload[PendingPayloadSize];
    std::memcpy(payload, ended.payload, sizeof payload);
    if (!ended.plainCallback.Empty())
        CallWithDepth(ended.plainCallback, empty, ended.userValue, 0);
    else
        CallWithDepth(ended.payloadCallback, empty, payload, ended.payloadLength);
}

void TransactorImpl::RunTimeouts(uint32_t now)
{
    bool ended = false;
    for (int32_t i = 0; i < m_entryCount; ++i)
    {
        const PendingTxn& entry = Entry(i);
        // A completed entry already holds its reply for the caller that waits on it.
        if (entry.tid != 0 && entry.state == 1 && TransactorReached(entry.deadline, now))
        {
            EndEntry(i, TxnErrorTimedOut);
            ended = true;
        }
    }
    // m_earliest is left in the past after a pass that ended something, so the next Idle comes
    // here again and works it out anew. With deadlines 1000 and 5000 and now 1200, the first pass
    // ends one entry and the next sets m_earliest to 5000.
    if (ended)
        return;
    m_earliest = 0;
    for (int32_t i = 0; i < m_entryCount; ++i)
    {
        const PendingTxn& entry = Entry(i);
        if (entry.tid != 0 && entry.state == 1 &&
            (m_earliest == 0 || static_cast<int32_t>(m_earliest - entry.deadline) > 0))
            m_earliest = entry.deadline;
    }
}

void TransactorImpl::RunOverrides()
{
    if (m_overrides <= 0)
        return;
    for (int32_t i = 0; i < m_entryCount && m_overrides > 0; ++i)
    {
        PendingTxn& entry = Entry(i);
        // A forced timeout is passed over, so that RunTimeouts ends it at the entry's deadline
        // like a genuine one.
        if (entry.tid == 0 || entry.state != 1 || entry.debugOverride == 0 || entry.debugOverride == TxnErrorTimedOut)
            continue;
        --m_overrides;
        const int32_t error = entry.debugOverride;
        const int32_t tid = static_cast<int32_t>(entry.tid);
        if (entry.waiting)
        {
            Printf("TID %i --- returning debug error override, err=%i\n", tid, error);
            entry.waiting->error = error;
            entry.state = 2;
            // One blocked caller is served per pass. m_overrides keeps the rest for the next Idle.
            return;
        }
        if (!entry.plainCallback.Empty())
        {
            Printf("TID %i --- returning debug error override, err=%i\n", tid, error);
            // Taken out before the release, which resets the entry.
            const Functor callback = entry.plainCallback;
            void* userValue = entry.userValue;
            ReleaseEntry(i);
            char buffer[256];
            Txn empty(buffer, sizeof buffer);
            empty.tid = static_cast<uint32_t>(tid);
            empty.error = error;
            CallWithDepth(callback, empty, userValue, 0);
        }
        else
        {
            Printf("TID %i --- ignoring debug error override, err=%i\n", tid, error);
            ReleaseEntry(i);
        }
    }
    // Drops counts that no entry here can use up, such as those of Respond, so that later idles
    // return at the top.
    m_overrides = 0;
}

void TransactorImpl::DeliverErrors()
{
    const int32_t count = m_errors.Count();
    if (count <= 0)
        return;
    // Every case is taken before the first callback runs: cases those callbacks queue wait for
    // the next pass, so a caller that retries at once cannot hold the pass.
    ErrorQueue::Case inlineCases[ErrorQueue::InlineCases];
    ErrorQueue::Case* taken = inlineCases;
    if (count > ErrorQueue::InlineCases)
    {
        taken = static_cast<ErrorQueue::Case*>(Alloc(sizeof(ErrorQueue::Case) * static_cast<size_t>(count), "Vosk::ErrorQueue"));
        // The cases stay in the queue and a later Idle tries again.
        if (!taken)
            return;
    }
    int32_t n = 0;
    // Take starts at the end of the queue, so the newest error is delivered first.
    while (n < count && m_errors.Take(taken[n]))
        ++n;
    // Lets CancelOwner reach the cases that have left the queue but not yet run.
    m_delivering = taken;
    m_deliveringCount = n;
    for (int32_t i = 0; i < n; ++i)
    {
        const ErrorQueue::Case& c = taken[i];
        // Blanked by CancelOwner, perhaps from a callback earlier in this very pass.
        if (c.payloadCallback.Empty() && c.plainCallback.Empty())
            continue;
        char buffer[256];
        Txn record(buffer, sizeof buffer);
        record.requiredStage = TxnStageGreeted;
        record.error = c.error;
        uint8_t payload[PendingPayloadSize];
        // A copy, so the callback's bytes stay intact if it makes CancelOwner blank the case.
        std::memcpy(payload, c.payload, sizeof payload);
        if (!c.payloadCallback.Empty())
            CallWithDepth(c.payloadCallback, record, payload, c.payloadLength);
        else
            CallWithDepth(c.plainCallback, record, c.userValue, 0);
    }
    m_delivering = nullptr;
    m_deliveringCount = 0;
    if (taken != inlineCases)
        Free(taken);
}

// --- Receiving ---

void TransactorImpl::OnConnected()
{
    Printf("conn made\n");
    m_broadcaster.SetState(3, nullptr);
}

void TransactorImpl::OnBroken()
{
    Printf("conn broken\n");
    m_broadcaster.SetState(0, nullptr);
}

void TransactorImpl::OnError(int32_t error)
{
    Printf("conn err %d\n", error);
    // Listeners get a pointer to this parameter, valid only during their call. OnBroken passes
    // null, which tells a plain close from a failure.
    m_broadcaster.SetState(0, &error);
}

// Wraps the packet in place without a copy. The byte at body[length] must belong to the buffer,
// since the record is given length + 1 bytes.
void TransactorImpl::OnPacket(uint32_t tag, uint32_t word, const char* body, int32_t length)
{
    if (length < 0)
        length = 0;
    static char empty[1] = {0};
    Txn reply(body ? const_cast<char*>(body) : empty, body ? length + 1 : 1, Txn::KeepText{});
    // Tag and word must be set before the two reads below, as the protocols take the id or the
    // error from the word.
    reply.tag = tag;
    reply.word = word;
    reply.error = m_protocol.ReadError(reply);
    reply.tid = m_protocol.ReadTid(reply);
    Dispatch(reply);
}

void TransactorImpl::Dispatch(Txn& record)
{
    // Chunks come first: a piece may carry the id of a pending request, and would otherwise
    // complete it with part of the text.
    if (m_protocol.IsChunk(record))
    {
        if (!PlaceChunk(record))
            TxnDump("<-[bad]", record.tag, record.word, record.Text());
        return;
    }
    if (record.tid == 0 || m_protocol.IsPush(record))
    {
        TxnDump("<-A", record.tag, record.word, record.Text());
        PushDispatch(record);
        return;
    }
    const int32_t index = FindEntry(record.tid);
    // Not necessarily a stray: the lobby form cannot mark pushes, so a numbered one ends up here
    // and gets its chance with the handlers.
    if (index < 0)
    {
        TxnDump("<-U", record.tag, record.word, record.Text());
        if (!PushDispatch(record))
            Printf("Error: Unknown inbound txn (tid %d not found).  Dropping txn...\n", static_cast<int32_t>(record.tid));
        return;
    }
    PendingTxn& entry = Entry(index);
    if (Txn* waiting = entry.waiting)
    {
        TxnDump("<-B", record.tag, record.word, record.Text());
        waiting->word = record.word;
        waiting->tag = record.tag;
        waiting->error = record.error;
        const TransactorBody body(record);
        waiting->Clear();
        waiting->error = record.error;
        // A fixed reply buffer must hold the text and its terminator: a body of 300 characters
        // needs 301 bytes, so a 256-byte buffer gets TxnErrorNoRoom and no partial text. A
        // growable reply fails only when SetBody does.
        if (body.Length() < 0 || (!waiting->IsGrowable() && waiting->Capacity() < body.Length() + 1) ||
            waiting->SetBody(body.Text(), body.Length()) != 0)
        {
            waiting->Clear();
            waiting->error = TxnErrorNoRoom;
        }
        // Block wakes on this and releases the entry; RunTimeouts leaves entries in state 2 alone.
        entry.state = 2;
        return;
    }
    TxnDump(entry.plainCallback.Empty() ? "<-O" : "<-N", record.tag, record.word, record.Text());
    // Released before the callback, which may then reuse the slot. Entries made by Send have no
    // callback and end here.
    const PendingTxn done = entry;
    ReleaseEntry(index);
    if (!done.plainCallback.Empty())
        CallWithDepth(done.plainCallback, record, done.userValue, 0);
    else if (!done.payloadCallback.Empty())
    {
        uint8_t payload[PendingPayloadSize];
        std::memcpy(payload, done.payload, sizeof payload);
        CallWithDepth(done.payloadCallback, record, payload, done.payloadLength);
    }
}

// Finds the handler in two steps: the service turns the record into its command row, and that row
// is compared with the registered keys. False when no handler ran, so that Dispatch can report an
// unknown id.
bool TransactorImpl::PushDispatch(Txn& record)
{
    const Service* service = m_protocol.FindService(m_hub, record);
    if (!service)
    {
        char name[32] = {};
        record.GetString("TXN", name, sizeof name);
        Printf("Received serviceless TXN: %s\n", name);
        return false;
    }
    const CommandEntry* key = service->LookupCommand(record);
    if (!key)
        return false;
    // The chunked transactions a "GetNextChunk" push names have no handler rows here.
    if (std::strcmp(key->tag, "chnk") == 0 && std::strcmp(key->name, "GetNextChunk") == 0)
        return false;
    for (int32_t i = 0; i <= m_highestHandler && i < HandlerSlots; ++i)
    {
        const TxnHandler& handler = m_handlers[i];
        if (handler.used && handler.key.Matches(*key))
        {
            if (handler.functor.Empty())
                return false;
            // Copied, since the handler may register a replacement or cancel its owner while it
            // runs.
            const Functor functor = handler.functor;
            CallWithDepth(functor, record, handler.userValue, 0);
            return true;
        }
    }
    return false;
}

bool TransactorImpl::PlaceChunk(Txn& record)
{
    int32_t index = -1;
    // The pieces of a server's own transaction may come without an id. They join the one open
    // assembly, so a single unnumbered transaction can be gathered at a time.
    const uint32_t id = record.tid != 0 ? record.tid : m_assembling;
    if (id != 0)
    {
        index = FindEntry(id);
        if (index < 0)
            return false;
    }
    else
    {
        // The first unnumbered piece takes an entry just to hold the assembly and a deadline. If
        // the rest never comes, the timeout releases it and clears m_assembling.
        index = TakeEntry();
        if (index < 0)
            return false;
        Entry(index).state = 1;
        SetDeadline(Entry(index), Platform::GetTickCount(), SendDeadline);
        m_assembling = Entry(index).tid;
    }
    PendingTxn& entry = Entry(index);
    if (!entry.assembly)
        entry.assembly = New<TxnChunkAssembly>("Vosk::TxnChunkAssembly");
    if (!entry.assembly)
        return false;
    // Kept apart from the entry, which may be released or moved while Dispatch runs.
    const uint32_t tid = entry.tid;
    Txn whole;
    const int32_t result = entry.assembly->Add(record, whole);
    if (result == TxnChunkAssembly::Pending)
        return true;
    if (result != TxnChunkAssembly::Complete)
    {
        // A chunk beyond the announced size, or a size beyond the limit: the transaction ends.
        EndEntry(index, TxnErrorNoRoom);
        return false;
    }
    whole.attached = record.attached;
    // Errors are read from the whole text, as a single piece may not contain the field.
    whole.error = m_protocol.ReadError(whole);
    whole.tid = record.tid;
    if (record.tid == 0)
    {
        // A server-initiated transaction is a push once whole.
        m_assembling = 0;
        // Released before the handler runs, so that the next unnumbered piece starts a fresh
        // assembly.
        ReleaseEntry(index);
        Dispatch(whole);
        return true;
    }
    Dispatch(whole);
    // Dispatch normally ends the entry. It is still there when the record went to the push
    // handlers instead, or when Block waits on it; the latter releases its own. The lookup by id
    // avoids a slot that has been reused.
    const int32_t still = FindEntry(tid);
    if (still >= 0 && !Entry(still).waiting)
        ReleaseEntry(still);
    return true;
}

// One pass. The transport is updated before deadlines are checked, so a reply delivered by that
// update still counts on the tick its deadline falls due.
void TransactorImpl::Idle(uint32_t now)
{
    RunOverrides();
    DeliverErrors();
    if (m_transport)
        m_transport->Update(now);
    if (m_earliest != 0 && TransactorReached(m_earliest, now))
        RunTimeouts(now);
    if (QueuedPacket* packet = m_queueFirst)
    {
        // One packet per pass. After a failure it stays at the head, so the order holds and the
        // next Idle tries the same packet again.
        const int32_t sent = m_transport ? m_transport->Send(packet->tag, packet->word, packet->Text(), packet->length + 1) : -1;
        if (sent >= 0)
        {
            TxnDump("->Q", packet->tag, packet->word, packet->Text());
            m_queueFirst = packet->next;
            if (!m_queueFirst)
                m_queueLast = nullptr;
            --m_queueCount;
            Free(packet);
        }
        else
            Printf("Queued packet missed from congestion, will try next idle.\n");
    }
}
}
