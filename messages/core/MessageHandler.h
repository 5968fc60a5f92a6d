#pragma once
// The handler objects of the message manager's table: each binds one message class to one member
// function HandleMessage of a receiver class. A receiver class's RegisterMessageHandlers makes one
// per message class it handles:
//
//     void CTlkTable::RegisterMessageHandlers()
//     {
//         Messages::RegisterMemberHandler<CTlkTable, RimLoadedMessage>(&CTlkTable::HandleMessage);
//     }
//
// The manager owns the handler from then on; the first handler registered for a (receiver class,
// message class) pair stays.

#include "messages/core/MessageManager.h"
#include "messages/core/MessageReceiver.h"

namespace Messages
{
class Message;
class MessageReceiver;

namespace Private
{
class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    // True when the message was handled.
    virtual bool Handle(MessageReceiver* receiver, const Message& message) = 0;
};

template <class Receiver, class MessageClass>
class MemberFunctionMessageHandler final : public MessageHandler
{
public:
    using Function = bool (Receiver::*)(const MessageClass&);

    explicit MemberFunctionMessageHandler(Function function) : m_function(function) {}

    // The lookup only picks this handler for a receiver of the class (or a derived one) and a
    // message of the class (or a derived one), so both casts are sound.
    bool Handle(MessageReceiver* receiver, const Message& message) override
    {
        return (static_cast<Receiver*>(receiver)->*m_function)(static_cast<const MessageClass&>(message));
    }

private:
    Function m_function;
};
}

// Registers Receiver::HandleMessage for MessageClass under Receiver's record. Both classes must be
// named: the function may be an overload set.
template <class Receiver, class MessageClass>
void RegisterMemberHandler(bool (Receiver::*function)(const MessageClass&))
{
    MessageManager::GetInstance().RegisterHandler(
        Receiver::StaticTypeRecord(), MessageClass::StaticTypeRecord(),
        new Private::MemberFunctionMessageHandler<Receiver, MessageClass>(function));
}
}
