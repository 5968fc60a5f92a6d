#pragma once
// The text of a float as the scripts' float-to-string commands write it.

#include "base/text/YDString.h"

#include <cstdint>

namespace ScriptCommands
{
// The value in fixed notation, at least `width` characters wide with `decimals` digits after the
// point; the width is clamped to 0 .. 18 and the decimals to 0 .. 9.
YDBase::YDString FormatScriptFloat(float value, int32_t width, int32_t decimals);
}
