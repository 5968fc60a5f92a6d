#pragma once
// Two-way tables between 32-bit numbers and names: the input-name registry (input codes without
// their modifiers, "Keyboard::Button_A", "Mouse::LeftClick") and the action-name registry
// (YDInput::ActionMap). Names are case-sensitive, ordered by UTF-16 code unit.
//
// The input names, with the display texts of rules table 267, are registered once by the input
// manager's start and only read afterwards. Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <map>

namespace YDInput
{
class NameRegistry
{
public:
    // What NameOf answers for a number nobody registered.
    static constexpr const char16_t* kUnregistered = u"---<ERROR - Unregistered value >---";

    // Stores both directions; a later registration of the number or of the name overwrites it.
    void Register(uint32_t number, const YDBase::YDString& name);
    YDBase::YDString NameOf(uint32_t number) const;
    // 0 for a name nobody registered.
    uint32_t NumberOf(const YDBase::YDString& name) const;
    bool Contains(const YDBase::YDString& name) const { return m_numbers.count(name) != 0; }
    size_t Size() const { return m_names.size(); }

private:
    std::map<uint32_t, YDBase::YDString> m_names;
    std::map<YDBase::YDString, uint32_t> m_numbers;
};

// Made on first use, kept until the process ends.
NameRegistry& GetInputNameRegistry();

// Fills the input-name registry from the fixed name lists of the four devices and the display-name
// tables from rules table 267 (column "strref"): keyboard row n for the n-th key name, mouse rows
// 1000-1011, cursor 2000-2001, gamepad 3000-3035. The talk-table texts are read when first shown.
// Without the rules object the tables are read on the first display text that finds it; a later
// call reads them again.
void RegisterInputNames();

// The player's "SwapMouseButtons" option as the input system hears it: display texts of the left
// and right mouse buttons are exchanged while it is set.
void SetDisplayMouseButtonsSwapped(bool swapped);

// The rules table of the display names.
constexpr int32_t kInputDisplayNameTable = 267;
}
