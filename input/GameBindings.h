#pragma once
// The game's own key bindings over the key remapping groups (Ydrin::GroupedInputMappings): the
// groups of the remapping list with the messages and actions behind them, the bindings the player
// cannot change, the built-in mappings, the keyboard layouts of rules table 292 and the player's
// mappings in "KeyBindings.ini". The game-mode controller's set-up runs them once, in this order,
// through Ydrin::IInputSystem::RegisterGameInput: RegisterInputBindings, ApplyKeyboardLayout,
// LoadKeyBindings. The options run the layout again when the control options go back to their
// defaults (which throws the player's mappings away), the primary actions again when the mouse
// buttons are swapped, and the file's load and save with the control options.
//
// Update thread only, on the process's groups.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace QMInput
{
// The keyboard-layout table: a "label" column of group names with "_0" (primary slot) or another
// two-character suffix (secondary), and one column of input texts per layout, "EN-US" the fallback.
constexpr int32_t kKeyboardLayoutTable = 292;

// Registers every group and binding once and then sets BindingsRegistered; a later call returns at
// once, since a second set of bindings would send every bound message twice.
void RegisterInputBindings();
// False until RegisterInputBindings has run; the functions below do nothing before.
bool BindingsRegistered();

// Empties every slot, makes the built-in mappings and then the primary actions.
void SetDefaultKeyMappings();
// "Mouse::RightClick" to PerformPrimaryAction, with Shift to PerformSecondaryAction. With the mouse
// buttons swapped the device reports the physical left button as the right one, so the mappings
// are the same either way.
void SetPrimaryActionBindings();
// The built-in mappings, then table 292's column for the locale (matched as the table matches its
// column names, "EN-US" when it has none), row by row, then the primary actions. Without the rules
// or the table the built-in mappings stand.
void ApplyKeyboardLayout(const YDBase::YDString& locale);

// "KeyBindings.ini" in the settings folder (ending in a separator); nothing without a folder.
void LoadKeyBindings(const YDBase::YDString& settingsFolder);
void SaveKeyBindings(const YDBase::YDString& settingsFolder);
}
