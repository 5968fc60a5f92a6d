#pragma once
// RowNameTable: the two-way table between the row ids of the animation table (0) and their names.
// Animation events and animation trees name animations; models play them by id. Built from the
// rules on the first lookup (tried again while the table is missing) and emptied when a module
// goes, since the next module may bring other tables.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <unordered_map>

class RowNameTable
{
public:
    static RowNameTable& Instance();

    // The row's name, trimmed of spaces and tabs; empty (found false) for a row not in the table.
    YDBase::YDString GetName(int32_t row, bool* found = nullptr);
    // The row named by the text in any case; 0 when no row has the name.
    int32_t FindRow(const YDBase::YDString& text);
    // Whether the row is held, without building the table.
    bool HasRow(int32_t row) const { return m_names.count(row) != 0; }
    bool IsBuilt() const { return m_built; }
    void Clear();

private:
    void EnsureBuilt();

    std::unordered_map<int32_t, YDBase::YDString> m_names;
    std::unordered_map<std::u16string, int32_t> m_rows;
    bool m_built = false;
};
