#pragma once
// The rules tables as script commands address them: a table by id, or by name where a command
// takes one and the id is -1; a column by the hash of its trimmed, case-folded name.

#include "base/text/YDString.h"

#include <cstdint>

class C2DASource;

namespace ScriptCommands
{
// The loaded rules' table: by name when the id is -1 and a name is given, else by id. Null without
// rules or table.
C2DASource* FindRulesTable(int32_t tableId, const YDBase::YDString* name);
// A column name's hash after blanks and tabs around it are removed.
uint32_t RulesColumnHash(const YDBase::YDString& column);
}
