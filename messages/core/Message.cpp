#include "messages/core/Message.h"

namespace Messages
{
MessageTypeRecord& Message::StaticTypeRecord()
{
    static MessageTypeRecord record(nullptr);
    return record;
}

MessageTypeRecord& Message::GetTypeRecord() const
{
    return StaticTypeRecord();
}

void Message::InitClass()
{
    StaticTypeRecord();
}

void Message::RegisterMessageHandlers() {}

Message::~Message() = default;

void Message::ReadArguments(DataStream& /*stream*/) {}

MessageTypeRecord& GameMessage::StaticTypeRecord()
{
    static MessageTypeRecord record(&Message::StaticTypeRecord());
    return record;
}

MessageTypeRecord& GameMessage::GetTypeRecord() const
{
    return StaticTypeRecord();
}

void GameMessage::InitClass()
{
    StaticTypeRecord();
}

void GameMessage::RegisterMessageHandlers() {}
}
