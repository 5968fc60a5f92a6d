/*
 * Merges several G2DA tables into one table sorted by row id, without copying their cells.
 * AddMatchingTables filters names, AddTableByName creates each table, and AddTable loads it, hands
 * it to MergeRows and takes ownership. A merged row records its part and the row inside that part,
 * which the string, float, int and bool reads reach through CheckedRow. The merge keeps m_rows
 * sorted with unique ids; the binary search in SearchRowIndex and the m_denseIds shortcut both
 * depend on that.
 */
#include "resources/rules/M2DA.h"

#include "base/log/Log.h"
#include "resources/rules/G2DA.h"

#include <algorithm>

M2DA::M2DA(const YDBase::YDString& prefix) : m_prefix(prefix)
{
}

M2DA::~M2DA()
{
    Unload();
}

int32_t M2DA::AddMatchingTables(const YDBase::YDDynArray<YDBase::YDString>* names, bool renumber)
{
    if (!names || m_prefix.IsEmpty())
        return -1;
    const uint32_t prefixLength = m_prefix.Length();
    int32_t added = 0;
    for (int32_t i = 0; i < names->Size(); ++i)
    {
        const YDBase::YDString& name = (*names)[i];
        // The length test comes first, so the heads are compared only for names at least as long
        // as the prefix. A table that fails to load is not counted, and the loop goes on with the
        // next name.
        if (name.Length() >= prefixLength && name.HeadEqualsNoCase(m_prefix, prefixLength) &&
            AddTableByName(name, renumber))
            ++added;
    }
    return added;
}

bool M2DA::AddTableByName(const YDBase::YDString& name, bool renumber)
{
    if (name.IsEmpty())
        return false;
    if (AddTable(std::make_unique<G2DA>(name), renumber))
        return true;
    QM_LOG(Error, u"2DA: the rule table '%s' could not be read", name);
    return false;
}

bool M2DA::AddTable(std::unique_ptr<G2DA> table, bool renumber)
{
    if (!table || !table->Load())
        return false;
    // The new rows continue the ids after the rows already merged.
    if (renumber)
        table->RenumberRows(GetRowCount() + 1);
    // The rows point at the table before it is stored. Moving the unique_ptr transfers ownership
    // but leaves the G2DA where it is, so those pointers stay valid.
    MergeRows(*table);
    m_parts.push_back(std::move(table));
    return true;
}

bool M2DA::MergeRows(const G2DA& table)
{
    if (table.GetColumnIndex(IdColumnHash) != 0)
        return false;

    // The table's rows sorted by id, the first of equal ids kept; then one merge pass in which a
    // row already present wins over a new row of the same id. This gives what inserting the rows
    // one by one would, without moving the merged rows once per new row.
    std::vector<Row> incoming;
    incoming.reserve(static_cast<size_t>(table.GetRowCount()));
    for (int32_t i = 0; i < table.GetRowCount(); ++i)
    {
        int32_t id = 0;
        table.GetIntByIndex(i, 0, id);
        incoming.push_back({id, i, &table});
    }
    // The stable sort leaves equal ids in the table's row order, so the erase after it keeps the
    // earliest row. Incoming ids 3, 2, 3 become 2, 3, with 3 taken from row 0.
    std::stable_sort(incoming.begin(), incoming.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    incoming.erase(std::unique(incoming.begin(), incoming.end(), [](const Row& a, const Row& b) { return a.id == b.id; }),
                   incoming.end());

    std::vector<Row> merged;
    merged.reserve(m_rows.size() + incoming.size());
    size_t a = 0, b = 0;
    while (a < m_rows.size() || b < incoming.size())
    {
        if (b == incoming.size() || (a < m_rows.size() && m_rows[a].id <= incoming[b].id))
        {
            // Both sides hold unique ids, so one skip drops a clash. Merged ids 1, 3 and incoming
            // 2, 3 give 1, 2, 3, where 3 is the old row.
            if (b < incoming.size() && m_rows[a].id == incoming[b].id)
                ++b;
            merged.push_back(m_rows[a++]);
        }
        else
            merged.push_back(incoming[b++]);
    }
    m_rows.swap(merged);
    // The 64-bit arithmetic keeps the distance between far apart ids from overflowing. Ids 5, 6, 7
    // give 7 - 5 + 1 = 3, the row count, so they are dense; 5, 6, 8 give 4 and need the search.
    m_denseIds = !m_rows.empty() &&
                 int64_t(m_rows.back().id) - m_rows.front().id + 1 == static_cast<int64_t>(m_rows.size());

    if (m_columnCount == 0)
        m_columnCount = table.GetColumnCount();
    m_loaded = m_columnCount > 0 && !m_rows.empty();
    return true;
}

bool M2DA::Unload()
{
    m_columnCount = 0;
    m_loaded = false;
    m_prefix.clear();
    // The rows point into m_parts, so both must be emptied together.
    m_rows.clear();
    m_denseIds = false;
    m_parts.clear();
    return true;
}

const G2DA* M2DA::GetPart(int32_t i) const
{
    return i >= 0 && i < GetPartCount() ? m_parts[static_cast<size_t>(i)].get() : nullptr;
}

int32_t M2DA::GetRowId(int32_t rowIndex) const
{
    return rowIndex >= 0 && rowIndex < GetRowCount() ? m_rows[static_cast<size_t>(rowIndex)].id : 0;
}

int32_t M2DA::GetColumnIndex(uint32_t columnHash) const
{
    return m_parts.empty() ? -1 : m_parts.front()->GetColumnIndex(columnHash);
}

int32_t M2DA::SearchRowIndex(int32_t rowId) const
{
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), rowId,
                                     [](const Row& row, int32_t id) { return row.id < id; });
    return it != m_rows.end() && it->id == rowId ? static_cast<int32_t>(it - m_rows.begin()) : -1;
}

bool M2DA::GetStringByIndex(int32_t rowIndex, int32_t columnIndex, YDBase::YDString& out) const
{
    const Row* row = CheckedRow(rowIndex, columnIndex);
    return row && row->part->GetStringByIndex(row->partRow, columnIndex, out);
}

bool M2DA::GetFloatByIndex(int32_t rowIndex, int32_t columnIndex, float& out) const
{
    const Row* row = CheckedRow(rowIndex, columnIndex);
    return row && row->part->GetFloatByIndex(row->partRow, columnIndex, out);
}

bool M2DA::GetBoolByIndex(int32_t rowIndex, int32_t columnIndex, bool& out) const
{
    const Row* row = CheckedRow(rowIndex, columnIndex);
    return row && row->part->GetBoolByIndex(row->partRow, columnIndex, out);
}

bool M2DA::GetColumnTypeByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& type) const
{
    for (const auto& part : m_parts)
        if (part->GetColumnTypeByIndex(rowIndex, columnIndex, type))
            return true;
    type = -1;
    return false;
}
