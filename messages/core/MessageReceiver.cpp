#include "messages/core/MessageReceiver.h"

#include "messages/core/MessageManager.h"

namespace Messages
{
MessageTypeRecord& MessageReceiver::StaticTypeRecord()
{
    static MessageTypeRecord record(nullptr);
    return record;
}

MessageTypeRecord& MessageReceiver::GetTypeRecord() const
{
    return StaticTypeRecord();
}

void MessageReceiver::InitClass() {}

void MessageReceiver::RegisterMessageHandlers() {}

void MessageReceiver::StopReceiving()
{
    MessageManager::GetInstance().PurgeReceiver(this);
}

MessageReceiver::~MessageReceiver()
{
    StopReceiving();
}
}
