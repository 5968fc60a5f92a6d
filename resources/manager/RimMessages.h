#pragma once
// The messages of the resource layer about module archives: the module layer sends
// RimLoadedMessage after it has loaded a module archive and RimUnloadedMessage after unloading
// one; the talk tables handle both. Each carries the archive's base name without ".rim".

#include "base/text/YDString.h"
#include "messages/core/Message.h"

class RimLoadedMessage : public Messages::Message
{
public:
    explicit RimLoadedMessage(const YDBase::YDString& archiveName = YDBase::YDString()) : m_archiveName(archiveName) {}

    static const Messages::MessageTypeRecord& TypeRecord();
    const Messages::MessageTypeRecord& GetType() const override { return TypeRecord(); }
    Messages::Message* Clone() const override { return new RimLoadedMessage(*this); }

    const YDBase::YDString& GetArchiveName() const { return m_archiveName; }

private:
    YDBase::YDString m_archiveName;
};

class RimUnloadedMessage : public Messages::Message
{
public:
    explicit RimUnloadedMessage(const YDBase::YDString& archiveName = YDBase::YDString()) : m_archiveName(archiveName) {}

    static const Messages::MessageTypeRecord& TypeRecord();
    const Messages::MessageTypeRecord& GetType() const override { return TypeRecord(); }
    Messages::Message* Clone() const override { return new RimUnloadedMessage(*this); }

    const YDBase::YDString& GetArchiveName() const { return m_archiveName; }

private:
    YDBase::YDString m_archiveName;
};
