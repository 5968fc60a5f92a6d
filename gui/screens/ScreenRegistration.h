#pragma once
// What a game screen registers when it is made: the token member under which it publishes itself
// to its movie, registered with the token manager when the screen is made and removed when it
// goes, unless another object took the name since (a copy of a screen, a clone, never owns the
// member, so a copy does not register it); and the messages its movies make by class name.

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/SmartObject.h"

namespace GUI
{
class ScreenTokenMember
{
public:
    ScreenTokenMember(const char16_t* name, SmartData::SmartObject* screen);
    // A copy holds no registration.
    ScreenTokenMember(const ScreenTokenMember&) {}
    ScreenTokenMember& operator=(const ScreenTokenMember&) = delete;
    ~ScreenTokenMember();

private:
    const char16_t* m_name = nullptr;
    SmartData::SmartObject* m_screen = nullptr;
};

// The movies make the message by its class name, and its handlers can be found by its type.
template <class MessageClass>
void RegisterScreenMessage()
{
    MessageCatalogue::GetInterfaceCatalogue().Register<MessageClass>();
    Messages::MessageManager::GetInstance().AssignMessageTypeId(MessageClass::StaticTypeRecord());
}
}
