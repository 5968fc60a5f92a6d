// Loads a whole "KeyBindings.ini" made of the fuzz input into the game's registered key-binding
// groups over their built-in keys, saves it and loads the saved file over the built-in keys again:
// every key the first load gave must come back the same. After each load no input may sit in two
// slots, the primary actions keep their buttons, and every action binding of a group holds its
// slot's key.
#include "FuzzScratchFile.h"
#include "input/ActionMap.h"
#include "input/GameBindings.h"
#include "input/GroupedInputMappings.h"
#include "messages/MessageCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
using Groups = Ydrin::GroupedInputMappings;

std::vector<YDInput::InputCode> KeyBindingsFileKeys(const Groups& groups)
{
    std::vector<YDInput::InputCode> keys;
    std::map<uint32_t, int> holders;
    for (const auto& group : groups.GetGroups())
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            const YDInput::InputCode code = group->GetMappedKey(slot);
            keys.push_back(code);
            if (code.Value() != 0 && ++holders[code.Value()] > 1)
                std::abort();
            for (const Groups::GroupedInputs::Entry& entry : group->GetEntries(slot))
                if (!entry.isMessageBinding && YDInput::ActionMap::Get().GetBinding(entry.bindingIndex)->code != code)
                    std::abort();
        }
    const YDInput::InputCode right = YDInput::InputCode::Mouse(YDInput::InputCode::kMouseButton0 + 1);
    if (groups.FindGroup(YDBase::YDString(u"PerformPrimaryAction"))->GetMappedKey(0) != right ||
        groups.FindGroup(YDBase::YDString(u"PerformSecondaryAction"))->GetMappedKey(0) !=
            YDInput::InputCode(right.Value() | YDInput::InputCode::kShift))
        std::abort();
    return keys;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        MessageCatalogue::RegisterGameMessages();
        QMInput::RegisterInputBindings();
        return true;
    }();
    (void)registered;
    const std::string& path = QmFuzz::ScratchPath(".ini");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    const YDBase::YDString file = QmFuzz::Wide(path);
    Groups& groups = Groups::Get();
    QMInput::ApplyKeyboardLayout(YDBase::YDString());
    groups.LoadBindings(file);
    const std::vector<YDInput::InputCode> first = KeyBindingsFileKeys(groups);
    if (!groups.SaveBindings(file))
        return 0;
    QMInput::ApplyKeyboardLayout(YDBase::YDString());
    groups.LoadBindings(file);
    if (KeyBindingsFileKeys(groups) != first)
        std::abort();
    return 0;
}
