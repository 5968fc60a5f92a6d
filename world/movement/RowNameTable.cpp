/*
 * Fills two maps in one pass over the animation table: row to trimmed name, and folded name back
 * to row. GetName and FindRow both build the maps on demand, and Clear drops them with the flag,
 * so the next such lookup reads the rules again.
 */
#include "world/movement/RowNameTable.h"

#include "world/items/ItemRules.h"
#include "world/movement/RulesLookups.h"

#include <string>

namespace
{
// The animation table's name column.
constexpr uint32_t RowNameColumn = 0x7A398AF9u;

// Stored names and searched text both pass through here, so " Walk" finds a row named "walk".
std::u16string RowNameKey(const YDBase::YDString& text)
{
    const YDBase::YDString key = text.Trim(u" \t").ToLower();
    return std::u16string(key.c_str(), key.Length());
}
}

RowNameTable& RowNameTable::Instance()
{
    static RowNameTable table;
    return table;
}

void RowNameTable::EnsureBuilt()
{
    if (m_built)
        return;
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(RulesLookups::AnimationTable))
        return;
    const int32_t count = rules.GetRowCount(RulesLookups::AnimationTable);
    for (int32_t index = 0; index < count; ++index)
    {
        const int32_t row = rules.GetRowId(RulesLookups::AnimationTable, index);
        YDBase::YDString name;
        if (!rules.GetString(RulesLookups::AnimationTable, row, RowNameColumn, name))
            continue;
        m_names[row] = name.Trim(u" \t");
        // When rows share a folded name, the one with the highest index wins here, while m_names
        // keeps them all.
        m_rows[RowNameKey(name)] = row;
    }
    m_built = true;
}

YDBase::YDString RowNameTable::GetName(int32_t row, bool* found)
{
    EnsureBuilt();
    const auto it = m_names.find(row);
    if (found)
        *found = it != m_names.end();
    return it == m_names.end() ? YDBase::YDString() : it->second;
}

int32_t RowNameTable::FindRow(const YDBase::YDString& text)
{
    EnsureBuilt();
    const auto it = m_rows.find(RowNameKey(text));
    // A miss and a match on row 0 give the same answer.
    return it == m_rows.end() ? 0 : it->second;
}

void RowNameTable::Clear()
{
    m_names.clear();
    m_rows.clear();
    m_built = false;
}
