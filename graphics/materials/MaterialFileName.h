#pragma once
// The rule by which material files (states, shaders, material objects and libraries) are found by
// name: a file name of at most 32 characters, each an ASCII letter or digit or one of "(", ")",
// "-", ".", "_". A name that breaks the rule is never requested: the format's default file is read
// in its place, and the object keeps the name it was asked for.

#include "base/text/YDString.h"

namespace Graphics
{
inline constexpr uint32_t kMaterialFileNameLimit = 32;

bool IsMaterialFileName(const YDBase::YDString& fileName);

// The name followed by the extension, or the default file when that breaks the rule.
YDBase::YDString MaterialFileNameOrDefault(const YDBase::YDString& name, const char16_t* extension,
                                           const YDBase::YDString& defaultFile);
}
