#include "messages/core/MessageManager.h"

#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "messages/core/Message.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageReceiver.h"
#include "messages/core/MessageTypeRecord.h"

#include <algorithm>

namespace Messages
{
// A fixed-length array whose cells readers load without a lock. It is never resized: growing
// publishes a longer copy and keeps the old one alive, since a reader may still hold it.
template <class T>
struct MessageManager::PublishedArray
{
    explicit PublishedArray(int32_t n) : length(n), cells(std::make_unique<std::atomic<T>[]>(static_cast<size_t>(n))) {}

    const int32_t length;
    const std::unique_ptr<std::atomic<T>[]> cells;
};

// One receiver class's handlers, indexed by message type id.
struct MessageManager::Row
{
    std::atomic<PublishedArray<Private::MessageHandler*>*> handlers{nullptr};
};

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
    auto grown = std::make_shared<Array>(GrownLength(old ? old->length : 0, needed));
    if (old)
        for (int32_t i = 0; i < old->length; ++i)
            grown->cells[i].store(old->cells[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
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
        rows->cells[receiverId].store(m_ownedRows.back().get(), std::memory_order_release);
        ++m_rowCount;
        receiverClass.m_id.store(receiverId, std::memory_order_release);
    }

    const int32_t messageId = AssignMessageTypeId(messageType).m_id.load(std::memory_order_relaxed);
    Row& row = *rows->cells[receiverId].load(std::memory_order_relaxed);
    PublishedArray<Private::MessageHandler*>* cells = row.handlers.load(std::memory_order_relaxed);
    if (!cells || messageId >= cells->length)
    {
        cells = Grow(cells, messageId + 1, m_retired);
        row.handlers.store(cells, std::memory_order_release);
    }
    if (cells->cells[messageId].load(std::memory_order_relaxed))
        return;
    cells->cells[messageId].store(owned.get(), std::memory_order_release);
    m_ownedHandlers.push_back(std::move(owned));
    m_registrations.emplace_back(receiverId, messageId);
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

Private::MessageHandler* MessageManager::Cell(int32_t receiverId, int32_t messageId) const
{
    if (receiverId < 0 || messageId < 0)
        return nullptr;
    const PublishedArray<Row*>* rows = m_rows.load(std::memory_order_acquire);
    if (!rows || receiverId >= rows->length)
        return nullptr;
    const Row* row = rows->cells[receiverId].load(std::memory_order_acquire);
    if (!row)
        return nullptr;
    const PublishedArray<Private::MessageHandler*>* cells = row->handlers.load(std::memory_order_acquire);
    if (!cells || messageId >= cells->length)
        return nullptr;
    return cells->cells[messageId].load(std::memory_order_acquire);
}

bool MessageManager::HasHandler(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const
{
    return Cell(receiverClass.GetId(), messageType.GetId()) != nullptr;
}

Private::MessageHandler* MessageManager::FindHandler(const MessageTypeRecord& receiverClass,
                                                     const MessageTypeRecord& messageType) const
{
    for (const MessageTypeRecord* m = &messageType; m; m = m->GetParent())
    {
        const int32_t messageId = m->GetId();
        if (messageId < 0)
            continue;
        for (const MessageTypeRecord* r = &receiverClass; r; r = r->GetParent())
            if (Private::MessageHandler* handler = Cell(r->GetId(), messageId))
                return handler;
    }
    return nullptr;
}

bool MessageManager::Dispatch(MessageReceiver& receiver, const Message& message) const
{
    const MessageTypeRecord& receiverClass = receiver.GetTypeRecord();
    const MessageTypeRecord& messageType = message.GetTypeRecord();
    if (!receiver.IsEnabled())
        return false;
    Private::MessageHandler* handler = FindHandler(receiverClass, messageType);
    return handler ? handler->Handle(&receiver, message) : false;
}

void MessageManager::QueueMessage(const PostedMessage& entry)
{
    PostedMessage copy(entry);
    Multithreading::ScopedLock guard(m_queueLock);
    m_queue.push_back(std::move(copy));
}

void MessageManager::DrainQueue()
{
    const uint32_t self = Multithreading::GetCurrentThreadId();
    for (;;)
    {
        PostedMessage entry;
        {
            Multithreading::ScopedLock guard(m_queueLock);
            if (m_queue.empty())
                return;
            entry = std::move(m_queue.front());
            m_queue.pop_front();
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
