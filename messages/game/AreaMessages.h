#pragma once
// The interface tells the areas which scale the player chose for the minimap. Interface text and
// key bindings create it by name through the message catalogue (each area enters it when it is
// made); one created by name carries the scale 0.

#include "base/text/YDString.h"
#include "messages/core/Message.h"

class OnMinimapScaleChangedMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(OnMinimapScaleChangedMessage)

public:
    OnMinimapScaleChangedMessage() = default;
    explicit OnMinimapScaleChangedMessage(float scale) : scale(scale) {}
    OnMinimapScaleChangedMessage(const OnMinimapScaleChangedMessage&) = default;
    OnMinimapScaleChangedMessage& operator=(const OnMinimapScaleChangedMessage&) = default;
    static Messages::Message* Create();
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;

    float scale = 0.0f;
};
