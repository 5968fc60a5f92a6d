#pragma once
// Messages::Message, the base of every message, and Messages::GameMessage, the base of the game
// messages that the catalogues create by name.
//
// A message is a small value: a sender builds one and names one receiver, then sends it (the
// handler runs at once) or posts it (a clone waits in the manager's queue). Each class has a static
// type record (MessageTypeRecord.h) through which the manager finds the handler.

#include "messages/core/MessageTypeRecord.h"

namespace YDBase
{
class YDString;
}

namespace Messages
{
class DataStream;

class Message
{
public:
    Message() = default;

    static MessageTypeRecord& StaticTypeRecord();
    virtual MessageTypeRecord& GetTypeRecord() const;
    // A new heap copy of the most-derived message; the caller owns it.
    virtual Message* Clone() const = 0;
    virtual void InitClass();
    virtual void RegisterMessageHandlers();
    virtual ~Message();
    // Reads the fields, in declaration order, from an argument stream. Nothing here.
    virtual void ReadArguments(DataStream& stream);

protected:
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
};

class GameMessage : public Message
{
public:
    GameMessage() = default;

    static MessageTypeRecord& StaticTypeRecord();
    MessageTypeRecord& GetTypeRecord() const override;
    GameMessage* Clone() const override = 0;
    void InitClass() override;
    void RegisterMessageHandlers() override;

    // The exact class name ("SaveGameMessage"): one string object per class, built on first use.
    virtual const YDBase::YDString& GetClassName() const = 0;

protected:
    GameMessage(const GameMessage&) = default;
    GameMessage& operator=(const GameMessage&) = default;
};
}
