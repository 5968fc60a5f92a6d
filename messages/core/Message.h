#pragma once
// Messages::Message: the base of every message class, and Messages::MessageTypeRecord, the static
// record of a message class's type.
//
// Each message class owns one type record, built on the first use of the class; building it
// registers the class's wide name with the message system (a map from name to record and one from
// record to name), so that messages can later be created and routed by name. The first record
// registered under a name stays. Delivery to receivers (send, post, handlers) builds on this.

#include "base/text/YDString.h"

namespace Messages
{
class MessageTypeRecord
{
public:
    explicit MessageTypeRecord(const char16_t* className);
    ~MessageTypeRecord();

    MessageTypeRecord(const MessageTypeRecord&) = delete;
    MessageTypeRecord& operator=(const MessageTypeRecord&) = delete;

    const YDBase::YDString& GetName() const { return m_name; }

    // The record registered under the name, or null.
    static const MessageTypeRecord* Find(const YDBase::YDString& className);
    // The name registered for the record; empty for a record the registry does not know.
    static YDBase::YDString GetRegisteredName(const MessageTypeRecord* record);

private:
    YDBase::YDString m_name;
};

class Message
{
public:
    Message() = default;
    virtual ~Message();

    // The type record of the message's class (built on first use).
    virtual const MessageTypeRecord& GetType() const = 0;
    // A copy of the message, as a posted message is queued; the caller owns it.
    virtual Message* Clone() const = 0;

    const YDBase::YDString& GetClassName() const { return GetType().GetName(); }

protected:
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
};
}
