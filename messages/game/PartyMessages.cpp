/*
 * Creates and names the two alert-hiding messages: each Create builds a default message, and both
 * name functions give the same string.
 */
#include "messages/game/PartyMessages.h"

QM_DEFINE_MESSAGE_TYPE(HideAlertMessage, Messages::Message)
QM_DEFINE_MESSAGE_TYPE(HideUberAlertMessage, Messages::Message)

Messages::Message* HideAlertMessage::Create()
{
    return new HideAlertMessage();
}

const YDBase::YDString& HideAlertMessage::StaticClassName()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const YDBase::YDString name(u"HideAlertMessage");
    return name;
}

const YDBase::YDString& HideAlertMessage::GetClassName() const
{
    return StaticClassName();
}

Messages::Message* HideUberAlertMessage::Create()
{
    return new HideUberAlertMessage();
}

const YDBase::YDString& HideUberAlertMessage::StaticClassName()
{
    static const YDBase::YDString name(u"HideUberAlertMessage");
    return name;
}

const YDBase::YDString& HideUberAlertMessage::GetClassName() const
{
    return StaticClassName();
}
