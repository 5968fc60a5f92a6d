#pragma once
// Messages the interface sends the player's party to retire its alerts. Interface text creates
// them by name through the message catalogue (the party enters them when it is made); one created
// by name hides the alert of value 0.

#include "base/text/YDString.h"
#include "messages/core/Message.h"

#include <cstdint>

class HideAlertMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(HideAlertMessage)

public:
    HideAlertMessage() = default;
    explicit HideAlertMessage(uint32_t alert) : alert(alert) {}
    HideAlertMessage(const HideAlertMessage&) = default;
    HideAlertMessage& operator=(const HideAlertMessage&) = default;
    static Messages::Message* Create();
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;

    uint32_t alert = 0;
};

class HideUberAlertMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(HideUberAlertMessage)

public:
    HideUberAlertMessage() = default;
    HideUberAlertMessage(const HideUberAlertMessage&) = default;
    HideUberAlertMessage& operator=(const HideUberAlertMessage&) = default;
    static Messages::Message* Create();
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;
};
