#pragma once
// The file-name component a hero's files are named by, made from the name the player typed: a
// name is player input and must never lead out of the hero's folder.

#include "base/text/YDString.h"

namespace GUI
{
inline constexpr uint32_t kHeroFileNameLimit = 64;

// Path separators, ':', '*', '?', '"', '<', '>', '|' and control characters become '_'; leading
// and trailing dots and blanks go; at most 64 characters; "Hero" when nothing is left.
YDBase::YDString HeroFileName(const YDBase::YDString& displayName);
}
