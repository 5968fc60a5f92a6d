#include "messages/core/MessageManager.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "messages/core/Message.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageReceiver.h"
#include "messages/core/MessageTypeRecord.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Messages
{
// A fixed-length array whose cells readers load without a lock. It is never resized: growing
// publishes a longer copy and keeps the old one alive, since a reader may still hold it. The cells
// follow the length in the same allocation, so a reader reaches a cell with one load.
template <class T>
class PublishedArray
{
public:
    static std::shared_ptr<PublishedArray> Make(int32_t n)
    {
        void* memory = ::operator new(CellsOffset + sizeof(std::atomic<T>) * static_cast<size_t>(n));
        auto* array = new (memory) PublishedArray(n);
        for (int32_t i = 0; i < n; ++i)
            new (&array->At(i)) std::atomic<T>(T{});
        return std::shared_ptr<PublishedArray>(array, [](PublishedArray* dead) {
            dead->~PublishedArray();
            ::operator delete(dead);
        });
    }

    std::atomic<T>& At(int32_t i) const
    {
        auto* first = reinterpret_cast<std::atomic<T>*>(reinterpret_cast<uintptr_t>(this) + CellsOffset);
        return first[i];
    }

    const int32_t length;

private:
    static_assert(std::is_trivially_destructible_v<std::atomic<T>>);
    static constexpr size_t CellsOffset =
        (sizeof(int32_t) + alignof(std::atomic<T>) - 1) / alignof(std::atomic<T>) * alignof(std::atomic<T>);

    explicit PublishedArray(int32_t n) : length(n) {}
};

// One receiver class's handler numbers, indexed by message type id (0: no handler).
struct MessageManager::Row
{
    std::atomic<PublishedArray<int32_t>*> handlers{nullptr};
};

// A receiver class's cache of found handlers (its record's PublishedArray<uint64_t>) is indexed by
// message type id. An entry holds the generation it was found in (top 16 bits) and the handler's
// address (low 48 bits, where the process's heap lies), so that a hit costs one load; 0 is never
// current, since generations start at 1. Past the last generation an entry can hold (far more
// registrations than the game makes), or for an address that does not fit, nothing is cached and
// every lookup walks the chains.
constexpr unsigned CachedAddressBits = 48;
constexpr uint64_t CachedAddressMask = (uint64_t(1) << CachedAddressBits) - 1;
constexpr uint32_t LastCachedGeneration = (1u << (64 - CachedAddressBits)) - 1;

namespace
{
// Arrays grow to at least twice their length, so the copies kept alive stay within twice the size
// of the final table.
int32_t GrownLength(int32_t current, int32_t needed)
{
    return std::max(needed, current * 2);
}

template <class Array>
Array* Grow(Array* old, int32_t needed, std::vector<std::shared_ptr<void>>& retired)
{
    auto grown = Array::Make(GrownLength(old ? old->length : 0, needed));
    if (old)
        for (int32_t i = 0; i < old->length; ++i)
            grown->At(i).store(old->At(i).load(std::memory_order_relaxed), std::memory_order_relaxed);
    retired.push_back(grown);
    return grown.get();
}
}

PostedMessage::PostedMessage(const PostedMessage& other)
    : m_receiver(other.m_receiver), m_message(other.m_message ? other.m_message->Clone() : nullptr)
{
}

PostedMessage& PostedMessage::operator=(const PostedMessage& other)
{
    if (this != &other)
    {
        m_receiver = other.m_receiver;
        m_message.reset(other.m_message ? other.m_message->Clone() : nullptr);
    }
    return *this;
}

PostedMessage::~PostedMessage() = default;

MessageManager::MessageManager() = default;
MessageManager::~MessageManager() = default;

MessageManager& MessageManager::GetInstance()
{
    // Never destroyed: receivers with static storage may purge the queue while the process ends.
    static MessageManager* const instance = new MessageManager();
    return *instance;
}

MessageTypeRecord& MessageManager::AssignMessageTypeId(MessageTypeRecord& messageType)
{
    Multithreading::ScopedLock guard(m_registerLock);
    if (messageType.m_id.load(std::memory_order_relaxed) == -1)
        messageType.m_id.store(m_nextMessageTypeId++, std::memory_order_release);
    return messageType;
}

void MessageManager::RegisterHandler(MessageTypeRecord& receiverClass, MessageTypeRecord& messageType,
                                     Private::MessageHandler* handler)
{
    std::unique_ptr<Private::MessageHandler> owned(handler);
    Multithreading::ScopedLock guard(m_registerLock);

    PublishedArray<Row*>* rows = m_rows.load(std::memory_order_relaxed);
    int32_t receiverId = receiverClass.m_id.load(std::memory_order_relaxed);
    if (receiverId == -1)
    {
        receiverId = m_rowCount;
        if (!rows || receiverId >= rows->length)
        {
            rows = Grow(rows, receiverId + 1, m_retired);
            m_rows.store(rows, std::memory_order_release);
        }
        m_ownedRows.push_back(std::make_unique<Row>());
        rows->At(receiverId).store(m_ownedRows.back().get(), std::memory_order_release);
        ++m_rowCount;
        receiverClass.m_id.store(receiverId, std::memory_order_release);
    }

    const int32_t messageId = AssignMessageTypeId(messageType).m_id.load(std::memory_order_relaxed);
    Row& row = *rows->At(receiverId).load(std::memory_order_relaxed);
    PublishedArray<int32_t>* cells = row.handlers.load(std::memory_order_relaxed);
    if (!cells || messageId >= cells->length)
    {
        cells = Grow(cells, messageId + 1, m_retired);
        row.handlers.store(cells, std::memory_order_release);
    }
    if (cells->At(messageId).load(std::memory_order_relaxed) != 0)
        return;

    const int32_t number = static_cast<int32_t>(m_ownedHandlers.size()) + 1;
    PublishedArray<Private::MessageHandler*>* handlers = m_handlers.load(std::memory_order_relaxed);
    if (!handlers || number >= handlers->length)
    {
        handlers = Grow(handlers, number + 1, m_retired);
        m_handlers.store(handlers, std::memory_order_release);
    }
    handlers->At(number).store(owned.get(), std::memory_order_release);
    cells->At(messageId).store(number, std::memory_order_release);
    m_ownedHandlers.push_back(std::move(owned));
    m_registrations.emplace_back(receiverId, messageId);
    // After the cell: a reader that sees the new generation also sees the new handler.
    m_generation.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<int32_t> MessageManager::GetRegisteredMessageTypes(const MessageTypeRecord& receiverClass) const
{
    std::vector<int32_t> types;
    const int32_t receiverId = receiverClass.GetId();
    if (receiverId < 0)
        return types;
    Multithreading::ScopedLock guard(m_registerLock);
    for (const auto& [receiver, message] : m_registrations)
        if (receiver == receiverId)
            types.push_back(message);
    return types;
}

int32_t MessageManager::Cell(int32_t receiverId, int32_t messageId) const
{
    if (receiverId < 0 || messageId < 0)
        return 0;
    const PublishedArray<Row*>* rows = m_rows.load(std::memory_order_acquire);
    if (!rows || receiverId >= rows->length)
        return 0;
    const Row* row = rows->At(receiverId).load(std::memory_order_acquire);
    if (!row)
        return 0;
    const PublishedArray<int32_t>* cells = row->handlers.load(std::memory_order_acquire);
    if (!cells || messageId >= cells->length)
        return 0;
    return cells->At(messageId).load(std::memory_order_acquire);
}

Private::MessageHandler* MessageManager::HandlerNumbered(int32_t number) const
{
    if (number <= 0)
        return nullptr;
    const PublishedArray<Private::MessageHandler*>* handlers = m_handlers.load(std::memory_order_acquire);
    return handlers && number < handlers->length ? handlers->At(number).load(std::memory_order_acquire) : nullptr;
}

bool MessageManager::HasHandler(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const
{
    return Cell(receiverClass.GetId(), messageType.GetId()) != 0;
}

int32_t MessageManager::WalkChains(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const
{
    for (const MessageTypeRecord* m = &messageType; m; m = m->GetParent())
    {
        const int32_t messageId = m->GetId();
        if (messageId < 0)
            continue;
        for (const MessageTypeRecord* r = &receiverClass; r; r = r->GetParent())
            if (const int32_t number = Cell(r->GetId(), messageId))
                return number;
    }
    return 0;
}

Private::MessageHandler* MessageManager::FindHandler(const MessageTypeRecord& receiverClass,
                                                     const MessageTypeRecord& messageType) const
{
    return LookUp(receiverClass, messageType);
}

// Dispatch runs it in line: every Send passes here.
[[gnu::always_inline]] inline Private::MessageHandler* MessageManager::LookUp(const MessageTypeRecord& receiverClass,
                                                                              const MessageTypeRecord& messageType) const
{
    // A message class without an id has no cell of its own, so it is answered as its nearest
    // base with one; the cache then needs no entry for id-less classes.
    const MessageTypeRecord* message = &messageType;
    int32_t messageId = message->GetId();
    while (messageId < 0)
    {
        message = message->GetParent();
        if (!message)
            return nullptr;
        messageId = message->GetId();
    }
    // The generation is read before the cache: an entry of this generation was found by a walk
    // that began after every registration up to it.
    const uint32_t generation = m_generation.load(std::memory_order_acquire);
    if (const PublishedArray<uint64_t>* cache = receiverClass.m_resolved.load(std::memory_order_acquire);
        cache && messageId < cache->length)
    {
        const uint64_t entry = cache->At(messageId).load(std::memory_order_acquire);
        if ((entry >> CachedAddressBits) == generation)
            return reinterpret_cast<Private::MessageHandler*>(static_cast<uintptr_t>(entry & CachedAddressMask));
    }
    return Resolve(receiverClass, *message, messageId, generation);
}

Private::MessageHandler* MessageManager::Resolve(const MessageTypeRecord& receiverClass,
                                                 const MessageTypeRecord& messageType, int32_t messageId,
                                                 uint32_t generation) const
{
    Private::MessageHandler* handler = HandlerNumbered(WalkChains(receiverClass, messageType));
    const uint64_t address = reinterpret_cast<uintptr_t>(handler);
    if (generation > LastCachedGeneration || (address & ~CachedAddressMask) != 0)
        return handler;
    PublishedArray<uint64_t>* cache = receiverClass.m_resolved.load(std::memory_order_acquire);
    if (!cache || messageId >= cache->length)
    {
        Multithreading::ScopedLock guard(m_registerLock);
        cache = receiverClass.m_resolved.load(std::memory_order_relaxed);
        if (!cache || messageId >= cache->length)
        {
            // Sized for every message id handed out so far, so that a class's cache grows rarely.
            const int32_t needed = std::max(messageId + 1, m_nextMessageTypeId);
            cache = Grow(cache, needed, m_retired);
            receiverClass.m_resolved.store(cache, std::memory_order_release);
        }
    }
    // A store that lands in a cache just replaced is lost, and the entry is found again later.
    cache->At(messageId).store((static_cast<uint64_t>(generation) << CachedAddressBits) | address,
                               std::memory_order_release);
    return handler;
}

bool MessageManager::Dispatch(MessageReceiver& receiver, const Message& message) const
{
    const MessageTypeRecord& receiverClass = receiver.GetTypeRecord();
    const MessageTypeRecord& messageType = message.GetTypeRecord();
    if (!receiver.IsEnabled())
        return false;
    Private::MessageHandler* handler = LookUp(receiverClass, messageType);
    return handler ? handler->Handle(&receiver, message) : false;
}

void MessageManager::QueueMessage(const PostedMessage& entry)
{
    PostedMessage copy(entry);
    Multithreading::ScopedLock guard(m_queueLock);
    m_queue.push_back(std::move(copy));
}

int32_t MessageManager::DrainQueue(int32_t limit)
{
    const uint32_t self = Multithreading::GetCurrentThreadId();
    int32_t taken = 0;
    for (;;)
    {
        PostedMessage entry;
        {
            Multithreading::ScopedLock guard(m_queueLock);
            if (m_queue.empty())
            {
                m_drainLimitWarned = false;
                return taken;
            }
            if (taken >= limit)
            {
                const bool warn = !m_drainLimitWarned;
                m_drainLimitWarned = true;
                const int32_t left = static_cast<int32_t>(m_queue.size());
                guard.Unlock();
                if (warn)
                    QM_LOG(Warning, u"Message queue: drain stopped after %d messages, %d left for the next frame",
                           taken, left);
                return taken;
            }
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            ++taken;
            if (!entry.GetReceiver() || !entry.GetMessage())
                continue;
            m_inFlight.push_back(Delivery{entry.GetReceiver(), self});
        }
        Send(*entry.GetMessage(), entry.GetReceiver());
        {
            Multithreading::ScopedLock guard(m_queueLock);
            // The last record of this thread: a handler that drains again nests its own inside.
            for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it)
            {
                if (it->thread == self)
                {
                    m_inFlight.erase(std::next(it).base());
                    break;
                }
            }
            m_deliveryEnded.Set();
        }
    }
}

bool MessageManager::IsDeliveredElsewhere(const MessageReceiver* receiver, uint32_t thread) const
{
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const Delivery& delivery) {
        return delivery.receiver == receiver && delivery.thread != thread;
    });
}

void MessageManager::PurgeReceiver(const MessageReceiver* receiver)
{
    const uint32_t self = Multithreading::GetCurrentThreadId();
    std::vector<PostedMessage> purged;
    for (;;)
    {
        {
            Multithreading::ScopedLock guard(m_queueLock);
            auto kept = std::stable_partition(m_queue.begin(), m_queue.end(), [receiver](const PostedMessage& entry) {
                return entry.GetReceiver() != receiver;
            });
            purged.insert(purged.end(), std::make_move_iterator(kept), std::make_move_iterator(m_queue.end()));
            m_queue.erase(kept, m_queue.end());
            if (!IsDeliveredElsewhere(receiver, self))
                break;
            m_deliveryEnded.Reset();
        }
        m_deliveryEnded.Wait();
    }
    // The messages die outside the lock: a message's destructor is free to post.
}

int32_t MessageManager::GetQueuedCount() const
{
    Multithreading::ScopedLock guard(m_queueLock);
    return static_cast<int32_t>(m_queue.size());
}

bool Send(const Message& message, MessageReceiver* receiver)
{
    return receiver ? MessageManager::GetInstance().Dispatch(*receiver, message) : false;
}

void Post(Message* message, MessageReceiver* receiver)
{
    std::unique_ptr<Message> given(message);
    PostedMessage entry(receiver, given.release());
    MessageManager::GetInstance().QueueMessage(entry);
}
}
