#pragma once
// The game's input contexts: every context that its modes, screens, cursor states, creatures and
// console switch on and off, created once and filled when the game-mode controller sets up its
// input (Ydrin::IInputSystem::RegisterGameInput), after the action names are registered. Which of
// them is active at a moment is decided by their users; this only fixes names and contents.

#include <cstddef>
#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace QMInput
{
// Creates and fills the contexts on the process's context manager; a second call adds nothing.
void BuildInputContexts();
// Adds the text (the action) to what each named context allows, creating a missing context.
void AllowMessageInContexts(const YDBase::YDString& text, const char16_t* const* contexts, size_t count);
void AllowActionInContexts(int32_t actionId, const char16_t* const* contexts, size_t count);
}
