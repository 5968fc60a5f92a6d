#pragma once
// MessageCatalogue: creates a message from its class name, for the key bindings, the console and
// the interface movies. Entries are keyed by Crc32Wide of the class name (exact case, no
// terminator); a creation by name costs one CRC and one lookup and never compares text.
//
// Two catalogues exist: the interface catalogue (interface text commands and movie calls) and the
// input catalogue (key-binding action texts). RegisterGameMessages fills both with the game
// messages once the game-mode controller initialises; screens and models add their own to the
// interface catalogue as they are set up; a receiver that lives only part of the run takes its
// own out again when it goes.
//
// The catalogues are filled and read on the update thread and take no lock.
//
// This header declares no message class: include the family header of the class you build.

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace Messages
{
class Message;

using MessageFactory = Message* (*)();

struct MessageFactoryEntry
{
    // A new message of the class with its defaults; the caller owns it.
    MessageFactory factory = nullptr;
    YDBase::YDString className;
};
}

class MessageCatalogue
{
public:
    static MessageCatalogue& GetInterfaceCatalogue();
    static MessageCatalogue& GetInputCatalogue();

    // Stores the factory under the name's key, replacing an entry already stored there.
    void Register(const YDBase::YDString& className, Messages::MessageFactory factory);
    template <class MessageClass>
    void Register()
    {
        Register(MessageClass::StaticClassName(), &MessageClass::Create);
    }
    // Takes the entry under the name's key out, when it holds that factory (a later registration
    // under the same name stays).
    void Unregister(const YDBase::YDString& className, Messages::MessageFactory factory);
    template <class MessageClass>
    void Unregister()
    {
        Unregister(MessageClass::StaticClassName(), &MessageClass::Create);
    }

    // A new message of the class registered under the key, or null; no argument is read.
    Messages::Message* CreateMessage(uint32_t key) const;
    const Messages::MessageFactoryEntry* FindEntry(uint32_t key) const;
    int32_t GetEntryCount() const { return m_entries.Size(); }

    // The token with "Message" appended unless it already ends in exactly that.
    static YDBase::YDString ClassNameFromToken(const YDBase::YDString& token);
    // A message from a text such as "SaveGameMessage -1 2": the first word (quotes allowed) names
    // the class, completed by ClassNameFromToken, and the rest fills its fields in declaration
    // order. Null when no class of that name is registered. The caller owns the message.
    Messages::Message* MessageFromText(const YDBase::YDString& text) const;

    // Enters the game messages in both catalogues and gives each its message type id.
    static void RegisterGameMessages();

private:
    YDBase::YDHashMap<uint32_t, Messages::MessageFactoryEntry> m_entries;
};
