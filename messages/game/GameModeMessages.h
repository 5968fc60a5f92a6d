#pragma once
// Messages of the full-screen panels that the GUI and character-generation modes turn into game
// actions. The GUI mode enters both in the interface's catalogue when it is made, so that panels
// create them by name; one created by name reads its fields from the text in declaration order.

#include "base/text/YDString.h"
#include "messages/core/Message.h"

#include <cstdint>

// Asks the creature's stats for the ability chains of the two values.
class FindAbilityChainsMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(FindAbilityChainsMessage)

public:
    FindAbilityChainsMessage() = default;
    FindAbilityChainsMessage(uint32_t creature, uint32_t first, uint32_t second)
        : creature(creature), first(first), second(second)
    {
    }
    FindAbilityChainsMessage(const FindAbilityChainsMessage&) = default;
    FindAbilityChainsMessage& operator=(const FindAbilityChainsMessage&) = default;
    static Messages::Message* Create();
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;
    void ReadArguments(Messages::DataStream& stream) override;

    uint32_t creature = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

// The world map screen chose a destination.
class AreaTransitionMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(AreaTransitionMessage)

public:
    AreaTransitionMessage() = default;
    AreaTransitionMessage(const YDBase::YDString& destination, int32_t value) : destination(destination), value(value)
    {
    }
    AreaTransitionMessage(const AreaTransitionMessage&) = default;
    AreaTransitionMessage& operator=(const AreaTransitionMessage&) = default;
    static Messages::Message* Create();
    static const YDBase::YDString& StaticClassName();
    const YDBase::YDString& GetClassName() const;
    void ReadArguments(Messages::DataStream& stream) override;

    YDBase::YDString destination;
    int32_t value = 0;
};
