/*
 * Gives the message its heap factory and a class name.
 */
#include "messages/game/AreaMessages.h"

QM_DEFINE_MESSAGE_TYPE(OnMinimapScaleChangedMessage, Messages::Message)

Messages::Message* OnMinimapScaleChangedMessage::Create()
{
    return new OnMinimapScaleChangedMessage();
}

const YDBase::YDString& OnMinimapScaleChangedMessage::StaticClassName()
{
    // Built once, on the first call; later calls return a reference to this same string.
    static const YDBase::YDString name(u"OnMinimapScaleChangedMessage");
    return name;
}

const YDBase::YDString& OnMinimapScaleChangedMessage::GetClassName() const
{
    return StaticClassName();
}
