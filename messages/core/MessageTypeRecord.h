#pragma once
// MessageTypeRecord: the static record of a message class or a receiver class. Handler lookup walks
// the chain of parent records, so a handler registered for a base class serves every derived one.
//
// Ids live in two separate dense spaces (message types, receiver classes) and are handed out by the
// message manager at run time: -1 until then, never reset, meaningful only inside one run.
//
// Each class keeps its record as a function-local static built with its parent link, so the chain
// is complete from the first use on any thread.

#include <atomic>
#include <cstdint>

namespace Messages
{
class MessageManager;
template <class T>
class PublishedArray;
}

class MessageTypeRecord
{
public:
    // Null parent for the two roots, Messages::Message and Messages::MessageReceiver.
    explicit MessageTypeRecord(const MessageTypeRecord* parent) noexcept : m_parent(parent) {}

    MessageTypeRecord(const MessageTypeRecord&) = delete;
    MessageTypeRecord& operator=(const MessageTypeRecord&) = delete;

    int32_t GetId() const noexcept { return m_id.load(std::memory_order_acquire); }
    const MessageTypeRecord* GetParent() const noexcept { return m_parent; }

private:
    friend class Messages::MessageManager;

    // Only the manager writes it, under its registration lock; it may be read from any thread.
    std::atomic<int32_t> m_id{-1};
    const MessageTypeRecord* const m_parent;
    // A receiver class's handlers as found for each message type (the manager's own cache).
    mutable std::atomic<Messages::PublishedArray<uint64_t>*> m_resolved{nullptr};
};

// The type-record part of a message or receiver class: the static record and the first four
// virtual operations. QM_DECLARE_MESSAGE_TYPE goes in the class body, QM_DEFINE_MESSAGE_TYPE in one
// source file. Receiver classes use QM_DECLARE_RECEIVER_TYPE / QM_DEFINE_RECEIVER_TYPE, define their
// own RegisterMessageHandlers and, unless a base provides it, their own Clone.
#define QM_DECLARE_MESSAGE_TYPE(ClassName)                                                                            \
public:                                                                                                               \
    static MessageTypeRecord& StaticTypeRecord();                                                                     \
    MessageTypeRecord& GetTypeRecord() const override;                                                                \
    ClassName* Clone() const override;                                                                                \
    void InitClass() override;                                                                                        \
    void RegisterMessageHandlers() override;

// The record, linked to the base's on first use (thread-safe, being a function-local static).
#define QM_DEFINE_TYPE_RECORD(ClassName, BaseName)                                                                    \
    MessageTypeRecord& ClassName::StaticTypeRecord()                                                                  \
    {                                                                                                                 \
        static MessageTypeRecord record(&BaseName::StaticTypeRecord());                                               \
        return record;                                                                                                \
    }                                                                                                                 \
    MessageTypeRecord& ClassName::GetTypeRecord() const { return StaticTypeRecord(); }

#define QM_DEFINE_MESSAGE_TYPE(ClassName, BaseName)                                                                   \
    QM_DEFINE_TYPE_RECORD(ClassName, BaseName)                                                                        \
    ClassName* ClassName::Clone() const { return new ClassName(*this); }                                              \
    /* Messages register no handlers: set-up only links the record chain. */                                        \
    void ClassName::InitClass() { StaticTypeRecord(); }                                                               \
    void ClassName::RegisterMessageHandlers() {}

#define QM_DECLARE_RECEIVER_TYPE(ClassName)                                                                           \
public:                                                                                                               \
    static MessageTypeRecord& StaticTypeRecord();                                                                     \
    MessageTypeRecord& GetTypeRecord() const override;                                                                \
    void InitClass() override;                                                                                        \
    void RegisterMessageHandlers() override;

// InitClass registers the handlers of the class and its bases once: the class's record gets its id
// from its first registration, after which later instances pass nothing on. A class without
// handlers of its own keeps -1 and passes each call through to its base, which then does nothing.
#define QM_DEFINE_RECEIVER_TYPE(ClassName, BaseName)                                                                  \
    QM_DEFINE_TYPE_RECORD(ClassName, BaseName)                                                                        \
    void ClassName::InitClass()                                                                                       \
    {                                                                                                                 \
        if (StaticTypeRecord().GetId() == -1)                                                                         \
        {                                                                                                             \
            BaseName::InitClass();                                                                                    \
            ClassName::RegisterMessageHandlers();                                                                     \
        }                                                                                                             \
    }
