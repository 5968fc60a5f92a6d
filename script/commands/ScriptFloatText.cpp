#include "script/commands/ScriptFloatText.h"

#include <algorithm>

namespace ScriptCommands
{
YDBase::YDString FormatScriptFloat(float value, int32_t width, int32_t decimals)
{
    width = std::clamp(width, 0, 18);
    decimals = std::clamp(decimals, 0, 9);
    // The format is built as text first ("%7.03f"): scripts have always seen the decimals given
    // with a leading zero, which printf reads as the same precision.
    const YDBase::YDString format = width < 10 ? YDBase::YDString::Formatted(u"%%%1d.%02df", width, decimals)
                                               : YDBase::YDString::Formatted(u"%%%2d.%02df", width, decimals);
    return YDBase::YDString::Formatted(format.c_str(), static_cast<double>(value));
}
}
