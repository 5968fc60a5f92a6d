#include "messages/MessageCatalogue.h"

#include "base/hash/Crc32.h"
#include "messages/InputStringDataStream.h"
#include "messages/core/Message.h"

#include <algorithm>
#include <string_view>

namespace
{
constexpr std::u16string_view MessageSuffix = u"Message";
// Room for a completed class name hashed without a string of its own.
constexpr size_t CatalogueNameRoom = 128;
}

MessageCatalogue& MessageCatalogue::GetInterfaceCatalogue()
{
    static MessageCatalogue catalogue;
    return catalogue;
}

MessageCatalogue& MessageCatalogue::GetInputCatalogue()
{
    static MessageCatalogue catalogue;
    return catalogue;
}

void MessageCatalogue::Register(const YDBase::YDString& className, Messages::MessageFactory factory)
{
    m_entries.FindOrAdd(Crc32Wide(className.c_str(), className.Length())) = {factory, className};
}

void MessageCatalogue::Unregister(const YDBase::YDString& className, Messages::MessageFactory factory)
{
    const uint32_t key = Crc32Wide(className.c_str(), className.Length());
    const Messages::MessageFactoryEntry* entry = m_entries.Find(key);
    if (entry && entry->factory == factory)
        m_entries.Remove(key);
}

const Messages::MessageFactoryEntry* MessageCatalogue::FindEntry(uint32_t key) const
{
    return m_entries.Find(key);
}

Messages::Message* MessageCatalogue::CreateMessage(uint32_t key) const
{
    const Messages::MessageFactoryEntry* entry = m_entries.Find(key);
    return entry && entry->factory ? entry->factory() : nullptr;
}

YDBase::YDString MessageCatalogue::ClassNameFromToken(const YDBase::YDString& token)
{
    if (std::u16string_view(token.c_str(), token.Length()).ends_with(MessageSuffix))
        return token;
    YDBase::YDString name(token);
    name.append(MessageSuffix.data(), MessageSuffix.size());
    return name;
}

Messages::Message* MessageCatalogue::MessageFromText(const YDBase::YDString& text) const
{
    Messages::InputStringDataStream stream(text);
    const std::u16string_view token = stream.ReadStringView();
    uint32_t key = 0;
    if (token.ends_with(MessageSuffix))
        key = Crc32Wide(token.data(), token.size());
    else if (token.size() <= CatalogueNameRoom - MessageSuffix.size())
    {
        // Class names are short: the completed name is hashed from a buffer on the stack.
        char16_t name[CatalogueNameRoom];
        std::copy(token.begin(), token.end(), name);
        std::copy(MessageSuffix.begin(), MessageSuffix.end(), name + token.size());
        key = Crc32Wide(name, token.size() + MessageSuffix.size());
    }
    else
    {
        const YDBase::YDString className =
            ClassNameFromToken(YDBase::YDString(token.data(), static_cast<uint32_t>(token.size())));
        key = Crc32Wide(className.c_str(), className.Length());
    }
    Messages::Message* message = CreateMessage(key);
    if (message)
        message->ReadArguments(stream);
    return message;
}
