#pragma once
// The material class mask: 64 bits, one per material class, by which the submission program puts a
// semantic's draws into its lists with a single AND; and the semantic name registry, the process's
// numbering of semantic names, so that draw-time code compares semantics as integers.
//
// Both are asked from every thread that reads material libraries and from the update thread that
// builds submission programs and scenes: the registry holds its lock for each lookup, and the mask
// parser keeps its words on the caller's stack.

#include "base/text/YDString.h"

#include <cstdint>

namespace Graphics
{
// Bits 0 to 37 carry a name; the rest have none.
inline constexpr uint32_t kMaterialClassCount = 38;

// The bit of one class name (letter case ignored), or 0 for a word that names no class.
uint64_t GetMaterialClassMask(const YDBase::YDString& name);
// The OR of the class bits of the words of the text, words being separated by commas and blanks;
// only the first 511 characters count.
uint64_t ParseMaterialClassMask(const YDBase::YDString& text);
// The name of a class bit (0 to 37); empty for any other.
const char16_t* GetMaterialClassName(uint32_t bit);

// The id of a semantic name, A to Z folded: an unseen name gets the next id from 0 on. -1 when the
// name cannot be entered.
int32_t GetSemanticNameId(const YDBase::YDString& name);
}
