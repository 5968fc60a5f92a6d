// Reads a key-bindings value made of the fuzz input as the text form of an input code, each byte
// one character: a code that parses must write a text that parses back to the same code, and a
// text that does not parse is no input at all.
#include "base/text/YDString.h"
#include "input/InputCode.h"
#include "input/NameRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        YDInput::RegisterInputNames();
        return true;
    }();
    (void)registered;
    YDBase::YDString text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<char16_t>(data[i]);
    const YDInput::InputCode code = YDInput::InputCode::FromText(text);
    if (code.Value() == 0)
        return 0;
    // Only a registered name with modifier bits comes out.
    if (code.Kind() != 0 || (code.Modifiers() & ~(YDInput::InputCode::kShift | YDInput::InputCode::kControl | YDInput::InputCode::kAlt)) != 0)
        std::abort();
    if (YDInput::InputCode::FromText(code.ToText()) != code)
        std::abort();
    return 0;
}
