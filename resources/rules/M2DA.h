#pragma once
// M2DA: one logical rule table made of every GDA table whose name begins with a common prefix,
// its rows sorted by id. The rows stay in the parts' loaded bytes; the merged table keeps, per
// row, which part holds it and where, and owns its parts for as long as it lives.

#include "resources/rules/C2DASource.h"
#include "resources/rules/G2DA.h"

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class M2DA final : public C2DASource
{
public:
    explicit M2DA(const YDBase::YDString& prefix);
    ~M2DA() override;
    M2DA(const M2DA&) = delete;
    M2DA& operator=(const M2DA&) = delete;

    // Adds every listed table whose name begins with the prefix (A-Z case folded), in list
    // order; the number added, or -1 without a list or a prefix.
    int32_t AddMatchingTables(const YDBase::YDDynArray<YDBase::YDString>* names, bool renumber);
    bool AddTableByName(const YDBase::YDString& name, bool renumber);
    // Loads the table and merges its rows; the table becomes a part even when none of its rows
    // could be merged. False (the table destroyed) when it is absent or does not load.
    bool AddTable(std::unique_ptr<G2DA> table, bool renumber);
    // Merges the rows of a table whose first column is "ID"; a row whose id is already present is
    // dropped, so the row merged first wins. The table must outlive the merged table.
    bool MergeRows(const G2DA& table);

    bool IsLoaded() const override { return m_loaded; }
    // A merged table is only filled by AddMatchingTables.
    bool Load() override { return false; }
    bool Unload() override;

    int32_t GetColumnCount() const override { return m_columnCount; }
    int32_t GetRowCount() const override { return static_cast<int32_t>(m_rows.size()); }
    int32_t GetColumnIndex(uint32_t columnHash) const override;
    // Inline for ids without a gap, the common case of the reads by id.
    int32_t GetRowIndex(int32_t rowId) const override
    {
        if (!m_denseIds)
            return SearchRowIndex(rowId);
        const int64_t index = int64_t(rowId) - m_rows.front().id;
        return index >= 0 && index < GetRowCount() ? static_cast<int32_t>(index) : -1;
    }

    // False for a row index outside the rows or a column index past the row's cells; a negative
    // column index reads the type's default.
    bool GetStringByIndex(int32_t rowIndex, int32_t columnIndex, YDBase::YDString& out) const override;
    bool GetFloatByIndex(int32_t rowIndex, int32_t columnIndex, float& out) const override;
    bool GetIntByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& out) const override
    {
        const Row* row = CheckedRow(rowIndex, columnIndex);
        return row && row->part->GetIntByIndex(row->partRow, columnIndex, out);
    }
    bool GetBoolByIndex(int32_t rowIndex, int32_t columnIndex, bool& out) const override;
    bool GetColumnTypeByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& type) const override;

    const YDBase::YDString& GetPrefix() const { return m_prefix; }
    int32_t GetPartCount() const { return static_cast<int32_t>(m_parts.size()); }
    const G2DA* GetPart(int32_t i) const;
    // The id of a merged row; 0 outside the rows.
    int32_t GetRowId(int32_t rowIndex) const;

private:
    struct Row
    {
        int32_t id;
        int32_t partRow;
        const G2DA* part;
    };

    // The row and its part when the indexes pass the merged table's checks.
    const Row* CheckedRow(int32_t rowIndex, int32_t columnIndex) const
    {
        if (rowIndex < 0 || rowIndex >= GetRowCount())
            return nullptr;
        const Row& row = m_rows[static_cast<size_t>(rowIndex)];
        return columnIndex < row.part->GetRowFieldCount() ? &row : nullptr;
    }
    int32_t SearchRowIndex(int32_t rowId) const;

    YDBase::YDString m_prefix;
    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<G2DA>> m_parts;
    int32_t m_columnCount = 0;
    bool m_loaded = false;
    // Sorted unique ids that run without a gap: an id's row index is its distance from the first.
    bool m_denseIds = false;
};
