// Builds a chargen message from arbitrary text through the interface catalogue, as the character
// movies do, and hands it to the character generator and the level-up screen, as a movie's
// message would reach them: the bytes are taken as UTF-16LE. Outside a game the screens' host
// answers without a module or creatures, so each handler takes its path for a missing game.
#include "gui/chargen/GUICharGen.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GUI::GUICharGen* const generator = [] {
        MessageCatalogue::RegisterGameMessages();
        return new GUI::GUICharGen();
    }();
    static GUI::GUILevelUp* const levelUp = new GUI::GUILevelUp();

    YDBase::YDString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(text));
    if (!message)
        return 0;
    std::unique_ptr<Messages::Message> copy(message->Clone());
    Messages::Send(*message, generator);
    Messages::Send(*copy, levelUp);
    return 0;
}
