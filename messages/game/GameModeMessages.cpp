/*
 * Gives both messages a heap factory, a shared static name and a reader. Create returns zero or
 * empty fields, which ReadArguments then fills from the stream.
 */
#include "messages/game/GameModeMessages.h"

#include "messages/core/DataStream.h"

QM_DEFINE_MESSAGE_TYPE(FindAbilityChainsMessage, Messages::Message)
QM_DEFINE_MESSAGE_TYPE(AreaTransitionMessage, Messages::Message)

Messages::Message* FindAbilityChainsMessage::Create()
{
    return new FindAbilityChainsMessage();
}

const YDBase::YDString& FindAbilityChainsMessage::StaticClassName()
{
    static const YDBase::YDString name(u"FindAbilityChainsMessage");
    return name;
}

const YDBase::YDString& FindAbilityChainsMessage::GetClassName() const
{
    return StaticClassName();
}

Messages::Message* AreaTransitionMessage::Create()
{
    return new AreaTransitionMessage();
}

const YDBase::YDString& AreaTransitionMessage::StaticClassName()
{
    static const YDBase::YDString name(u"AreaTransitionMessage");
    return name;
}

const YDBase::YDString& AreaTransitionMessage::GetClassName() const
{
    return StaticClassName();
}

void FindAbilityChainsMessage::ReadArguments(Messages::DataStream& stream)
{
    // The order is the text format. All three are uint32_t, so a swapped pair would still compile.
    Messages::ReadFields(stream, creature, first, second);
}

void AreaTransitionMessage::ReadArguments(Messages::DataStream& stream)
{
    // Destination text first, then the number, as the header declares them.
    Messages::ReadFields(stream, destination, value);
}
