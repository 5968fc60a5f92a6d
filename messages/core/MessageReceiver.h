#pragma once
// Messages::MessageReceiver: the base of everything that can be named as the receiver of a
// message. Its class chain of type records decides which handlers serve it (MessageManager.h).
//
// A receiver class registers its handlers once, through InitClass, which an instance calls once it
// is set up; the handler functions are members named HandleMessage, overloaded by message class,
// that return true when they handled the message (MessageHandler.h).

#include "messages/core/MessageTypeRecord.h"

namespace Messages
{
class MessageReceiver
{
public:
    MessageReceiver() = default;
    // A copy is a new receiver: it starts enabled whatever the source's state.
    MessageReceiver(const MessageReceiver&) noexcept {}
    MessageReceiver& operator=(const MessageReceiver&) noexcept { return *this; }

    static MessageTypeRecord& StaticTypeRecord();
    virtual MessageTypeRecord& GetTypeRecord() const;
    virtual MessageReceiver* Clone() const = 0;
    virtual void InitClass();
    virtual void RegisterMessageHandlers();
    // Drops the messages still queued for this receiver, undelivered, and waits for a delivery to
    // it that another thread's drain is running.
    virtual ~MessageReceiver();

    // While disabled, nothing is delivered to the receiver.
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

protected:
    // What the destructor does, for a class whose handlers use its own members: called first in
    // its destructor, no delivery on another thread still runs while those members are destroyed.
    void StopReceiving();

private:
    bool m_enabled = true;
};
}
