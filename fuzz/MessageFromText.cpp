// Builds a message from arbitrary text through both catalogues, as key bindings, the console and
// interface commands do: the bytes are taken as UTF-16LE, and each message made is cloned, its
// class name read, and both destroyed.
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        MessageCatalogue::RegisterGameMessages();
        return true;
    }();
    (void)registered;

    YDBase::YDString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    for (MessageCatalogue* catalogue : {&MessageCatalogue::GetInputCatalogue(), &MessageCatalogue::GetInterfaceCatalogue()})
    {
        std::unique_ptr<Messages::Message> message(catalogue->MessageFromText(text));
        if (!message)
            continue;
        std::unique_ptr<Messages::Message> copy(message->Clone());
        if (auto* game = dynamic_cast<Messages::GameMessage*>(copy.get()))
            (void)game->GetClassName().Length();
    }
    return 0;
}
