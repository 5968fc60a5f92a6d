#include "messages/MessageCatalogue.h"

#include "base/hash/Crc32.h"
#include "messages/InputStringDataStream.h"
#include "messages/core/Message.h"

#include <string_view>

namespace
{
constexpr std::u16string_view MessageSuffix = u"Message";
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
    YDBase::YDString token;
    stream.ReadString(token);
    const YDBase::YDString className = ClassNameFromToken(token);
    Messages::Message* message = CreateMessage(Crc32Wide(className.c_str(), className.Length()));
    if (message)
        message->ReadArguments(stream);
    return message;
}
