#pragma once
// ReConnectMessage: any part of the game asks the online features to go online again. It has no
// fields; its text form is the class name alone, which the interface catalogue turns into the
// message. The online features register it there and handle it (OnlineFeatures::Start).

#include "messages/core/Message.h"

namespace YDBase
{
class YDString;
}

class ReConnectMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(ReConnectMessage)

public:
    ReConnectMessage() = default;
    ReConnectMessage(const ReConnectMessage&) = default;
    ReConnectMessage& operator=(const ReConnectMessage&) = default;
    static Messages::Message* Create() { return new ReConnectMessage(); }
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;
};
