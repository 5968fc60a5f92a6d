#pragma once
// The engine string as the standard strings that test expectations and messages compare with, and
// back.

#include "base/text/YDString.h"

#include <string>

namespace QmTest
{
// Every UTF-16 unit of the string, embedded zeros included.
inline std::u16string Text(const YDBase::YDString& s)
{
    return std::u16string(s.c_str(), s.Length());
}

// Each unit cut to its low byte: for ASCII texts in expectations and failure messages.
inline std::string Narrow(const YDBase::YDString& s)
{
    return std::string(s.begin(), s.end());
}

// Each byte widened to one unit: for ASCII texts of fixtures and expectations.
inline YDBase::YDString Wide(const std::string& s)
{
    YDBase::YDString out;
    out.AssignNarrow(s.c_str());
    return out;
}
}
