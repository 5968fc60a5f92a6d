// Loads a whole key-binding file made of the fuzz input into a few remapping groups, saves it and
// loads the saved file into fresh groups: every key the first load gave must come back the same,
// and the groups' bindings must hold the keys of their slots.
#include "FuzzScratchFile.h"
#include "input/ActionMap.h"
#include "input/GroupedInputMappings.h"
#include "input/InputContextManager.h"
#include "input/InputManager.h"
#include "input/NameRegistry.h"
#include "messages/MessageCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// Checks that key bindings survive being saved and reloaded. One builder makes two equal sets of
// groups over a shared message manager and action map: the first set reads the raw input and saves
// over it, the second reads that saved file. The slots of both sets are then compared name by
// name, and the first set's slots are also checked against the action map. A difference aborts,
// while a file that can't be written just ends the run.
const char16_t* const kKeyBindingsLoadGroups[] = {u"QuickSave", u"QuickLoad", u"ZoomIn", u"ToggleJournal"};

std::unique_ptr<Ydrin::GroupedInputMappings> MakeKeyBindingsLoadGroups(YDInput::InputManager& messages,
                                                                       YDInput::ActionMap& actions)
{
    auto groups = std::make_unique<Ydrin::GroupedInputMappings>(messages, actions);
    for (const char16_t* name : kKeyBindingsLoadGroups)
    {
        const YDBase::YDString group(name);
        groups->AddGroup(group, TlkString(name), name[0] == u'Z', false);
        // Goes in before the message entry, because the check at the end takes entry 0 of a slot
        // as an action binding.
        groups->AddActionEntry(group, 7);
        groups->AddMessageEntry(group, YDInput::InputEventKind::KeyboardPressed, YDBase::YDString(u"PauseMessage"), false);
    }
    groups->AssignKey(YDBase::YDString(u"QuickSave"), YDInput::InputCode::Keyboard(0x3F), 0, false);
    return groups;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs on the first input only; later inputs in the same process reuse
    // the registered names.
    static const bool registered = [] {
        YDInput::RegisterInputNames();
        MessageCatalogue::RegisterGameMessages();
        return true;
    }();
    (void)registered;
    const std::string& path = QmFuzz::ScratchPath(".ini");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    const YDBase::YDString file = QmFuzz::Wide(path);
    YDInput::InputContextManager contexts;
    YDInput::InputManager messages(contexts);
    YDInput::ActionMap actions(contexts);
    auto first = MakeKeyBindingsLoadGroups(messages, actions);
    first->LoadBindings(file);
    // Overwrites the input on disk, so the second set reads the saved form and not the raw bytes.
    // If saving fails there is nothing to compare.
    if (!first->SaveBindings(file))
        return 0;
    auto second = MakeKeyBindingsLoadGroups(messages, actions);
    second->LoadBindings(file);
    for (const char16_t* name : kKeyBindingsLoadGroups)
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            const Ydrin::GroupedInputMappings::GroupedInputs& group = *first->FindGroup(YDBase::YDString(name));
            const YDInput::InputCode code = group.GetMappedKey(slot);
            if (second->FindGroup(YDBase::YDString(name))->GetMappedKey(slot) != code)
                std::abort();
            const Ydrin::GroupedInputMappings::GroupedInputs::Entry& entry = group.GetEntries(slot)[0];
            if (actions.GetBinding(entry.bindingIndex)->code != code)
                std::abort();
        }
    return 0;
}
