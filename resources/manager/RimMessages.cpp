/*
 * Gives each of the two message classes one type record, built on the first call and shared by all
 * instances.
 */
#include "resources/manager/RimMessages.h"

const Messages::MessageTypeRecord& RimLoadedMessage::TypeRecord()
{
    static const Messages::MessageTypeRecord record(u"RimLoadedMessage");
    return record;
}

const Messages::MessageTypeRecord& RimUnloadedMessage::TypeRecord()
{
    static const Messages::MessageTypeRecord record(u"RimUnloadedMessage");
    return record;
}
