#pragma once
// Messages::MessageManager: the handler table, keyed by receiver class and message class, and the
// one process-wide queue of posted messages. Messages::Send and Messages::Post are what senders use.
//
// Lookup prefers the most specific message class over the most specific receiver class: for each
// record on the message's chain (its class first), each record on the receiver's chain is tried.
// So a handler that some class of the receiver's chain registered for the exact message class wins
// over one the receiver's own class registered for Messages::GameMessage or Messages::Message.
// That walk runs once per (receiver class, message type): its answer is kept in a cache on the
// receiver class's record, each entry stamped with the registration generation it was found in.
// Every accepted registration starts a new generation, so a handler registered after a class has
// already received messages is found by the next send.
//
// Threads: registration, Send and Post normally run on the update thread. While the loading screen
// is shown the interface drains the queue on the render thread, so the queue has one lock, taken
// by QueueMessage, PurgeReceiver and the drain's take of the front entry but never while a handler
// runs; and the table may be read while another thread registers (rows are published whole and
// old rows are kept, so a reader never sees freed memory).
//
// A drained message is off the queue while its handler runs, so the drain records its receiver as
// in flight until the handler returns: a receiver purged on another thread meanwhile (destroyed on
// the update thread while the render thread delivers to it) waits for that delivery to end. The
// delivering thread itself never waits, so a handler may destroy its own receiver.

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "messages/core/Message.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace Messages
{
class MessageReceiver;

namespace Private
{
class MessageHandler;
}

// One queue entry: the receiver (not owned) and the message (owned). A copy clones the message.
class PostedMessage
{
public:
    PostedMessage() = default;
    // Takes ownership of the message.
    PostedMessage(MessageReceiver* receiver, Message* message) noexcept : m_receiver(receiver), m_message(message) {}
    PostedMessage(const PostedMessage& other);
    PostedMessage& operator=(const PostedMessage& other);
    PostedMessage(PostedMessage&& other) noexcept = default;
    PostedMessage& operator=(PostedMessage&& other) noexcept = default;
    ~PostedMessage();

    MessageReceiver* GetReceiver() const { return m_receiver; }
    Message* GetMessage() const { return m_message.get(); }
    // Gives up the message to the caller.
    Message* ReleaseMessage() { return m_message.release(); }

private:
    MessageReceiver* m_receiver = nullptr;
    std::unique_ptr<Message> m_message;
};

class MessageManager
{
public:
    // Created on first use, never destroyed.
    static MessageManager& GetInstance();

    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // Gives the record the next message type id when it has none; returns it.
    MessageTypeRecord& AssignMessageTypeId(MessageTypeRecord& messageType);
    // Takes ownership of the handler. The receiver class gets its row on its first registration;
    // a pair that already has a handler keeps it, and the new one is destroyed.
    void RegisterHandler(MessageTypeRecord& receiverClass, MessageTypeRecord& messageType,
                         Private::MessageHandler* handler);
    bool HasHandler(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const;
    // The handler for the two chains, most specific message class first; null when none.
    Private::MessageHandler* FindHandler(const MessageTypeRecord& receiverClass,
                                         const MessageTypeRecord& messageType) const;
    // The message type ids that the receiver class registered handlers for, in the order they were
    // registered (a registration refused because the pair had a handler already is not listed).
    std::vector<int32_t> GetRegisteredMessageTypes(const MessageTypeRecord& receiverClass) const;
    // Runs the handler at once; false for a disabled receiver, no handler, or the handler's false.
    bool Dispatch(MessageReceiver& receiver, const Message& message) const;

    // Appends a copy of the entry (the message is cloned; a null message stays null).
    void QueueMessage(const PostedMessage& entry);
    // Delivers the queued messages in order until the queue is empty or the limit is reached;
    // messages that handlers post meanwhile join the end of the queue and count against the same
    // limit. What the limit leaves stays queued, in order, for the next call: a handler that posts
    // itself again would otherwise keep the drain (and the thread that runs it) going for ever.
    // A drain that stops at the limit logs one warning, and no other stop does until a drain has
    // emptied the queue. Each entry is off the queue before its handler runs, so a handler may
    // destroy its receiver or post more. Returns the number of entries taken off the queue.
    static constexpr int32_t DefaultDrainLimit = 10000;
    int32_t DrainQueue(int32_t limit = DefaultDrainLimit);
    // Deletes every queued message for the receiver, undelivered; the others keep their order.
    // Returns once no other thread is delivering to the receiver.
    void PurgeReceiver(const MessageReceiver* receiver);
    int32_t GetQueuedCount() const;

private:
    struct Row;

    MessageManager();
    ~MessageManager();

    // FindHandler's work: the cached answer, or the walk that finds and keeps it.
    Private::MessageHandler* LookUp(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const;
    // The handler number in a table cell (0: none) and the handler it stands for.
    int32_t Cell(int32_t receiverId, int32_t messageId) const;
    Private::MessageHandler* HandlerNumbered(int32_t number) const;
    // The uncached walk over both chains; the handler number, 0 when none.
    int32_t WalkChains(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType) const;
    // Walks the chains and keeps the answer for the message id in the receiver class's cache.
    Private::MessageHandler* Resolve(const MessageTypeRecord& receiverClass, const MessageTypeRecord& messageType,
                                     int32_t messageId, uint32_t generation) const;

    // Registration: id counter, row growth and ownership of handlers and retired arrays.
    mutable Multithreading::Mutex m_registerLock{true};
    int32_t m_nextMessageTypeId = 0;
    int32_t m_rowCount = 0;
    std::atomic<PublishedArray<Row*>*> m_rows{nullptr};
    std::vector<std::unique_ptr<Row>> m_ownedRows;
    std::vector<std::unique_ptr<Private::MessageHandler>> m_ownedHandlers;
    // The accepted handlers by number (one more than their place in m_ownedHandlers), for readers.
    std::atomic<PublishedArray<Private::MessageHandler*>*> m_handlers{nullptr};
    // Raised by every accepted registration; cache entries of an older generation are stale.
    std::atomic<uint32_t> m_generation{1};
    // (receiver class id, message type id) of each accepted registration, in order.
    std::vector<std::pair<int32_t, int32_t>> m_registrations;
    // Published arrays that were replaced, kept since a reader may still hold them; the caches
    // that records point to are kept here too.
    mutable std::vector<std::shared_ptr<void>> m_retired;

    // A drained message whose handler runs: its receiver and the delivering thread.
    struct Delivery
    {
        const MessageReceiver* receiver;
        uint32_t thread;
    };
    bool IsDeliveredElsewhere(const MessageReceiver* receiver, uint32_t thread) const;

    mutable Multithreading::Mutex m_queueLock{false};
    std::deque<PostedMessage> m_queue;
    // Set by a drain that stopped at its limit, cleared by one that emptied the queue.
    bool m_drainLimitWarned = false;
    // Under the queue lock. Deliveries end by setting the event (under the lock); a purge that has
    // to wait resets it under the lock first, so no end it waits for is missed.
    std::vector<Delivery> m_inFlight;
    Multithreading::Event m_deliveryEnded{false, true};
};

// Delivers the message at once; false when the receiver is null. The caller keeps the message.
bool Send(const Message& message, MessageReceiver* receiver);
// Queues a clone for the receiver and deletes the message: the caller gives it up.
void Post(Message* message, MessageReceiver* receiver);
}
