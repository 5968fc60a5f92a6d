#pragma once
// A modal dialog request that any subsystem hands to the GUI system: its text, up to four buttons
// (a label and the message text its press sends, such as "GUI.DialogBoxClosed"), and an optional
// text input box with its default text. The texts are already resolved from the talk table.
//
// The popup layer counts buttons from the first label up to the first empty one, so a box whose
// first label is empty is refused outright.

#include "base/text/YDString.h"

#include <cstdint>

namespace GUI
{
struct DialogBoxDescription
{
    static constexpr int32_t kMaxButtons = 4;
    struct Button
    {
        YDBase::YDString label;
        YDBase::YDString message;
    };

    YDBase::YDString text;
    Button buttons[kMaxButtons];
    // The buttons filled by AddButton; the popup layer counts the labels itself.
    int32_t buttonCount = 0;
    bool inputBox = false;
    YDBase::YDString inputText;

    bool AddButton(const YDBase::YDString& label, const YDBase::YDString& message)
    {
        if (buttonCount >= kMaxButtons)
            return false;
        buttons[buttonCount++] = Button{label, message};
        return true;
    }
};
}
