#pragma once
// The vocabulary the resource layer shares with its users: numeric resource type ids and their
// file extensions, the type key by which sources are grouped, and the rule for names of loose
// files.
//
// A resource is named by its file name with extension, stored and compared in lower case; only
// "A" to "Z" fold. The type key of a name is its last three characters after lower-casing, not
// the text after the last dot: "fx" files key as ".fx", "x.gpu.rim" keys as "rim".

#include "base/text/YDString.h"

#include <cstdint>

namespace YDResMan
{
// The extension (without a dot) of a type id; the empty text for an id outside the table.
const char16_t* GetExtension(int32_t typeId);

// The type id of an extension (without a dot, any case); -1 when no type has it.
int32_t GetTypeId(const YDBase::YDString& extension);

// The name lower-cased, "A" to "Z" only.
YDBase::YDString LowerCaseName(const YDBase::YDString& name);

// The last three characters of the lower-cased name (the whole name when it is shorter).
YDBase::YDString GetTypeKey(const YDBase::YDString& name);

// The text after the last dot; empty when there is no dot.
YDBase::YDString GetNameExtension(const YDBase::YDString& name);

// True when the name is longer than four characters and its fourth character from the end is a
// dot.
bool HasThreeCharExtension(const YDBase::YDString& name);

// Whether a loose file's name can be a resource: 1 to 32 characters of "a"-"z", "A"-"Z", "0"-"9",
// "_", "-", "(", ")", space and dot; a dot at position 1 or later; at most three characters after
// the last dot; with singleDot, no dot after an earlier one that is not the first character.
bool IsValidResourceName(const YDBase::YDString& name, bool singleDot);
}
