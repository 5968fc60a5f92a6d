#pragma once
// G2DA: one GDA rule table, read in place from its loaded resource. A GDA table is a GFF V4.0
// document whose root holds a list of column structs (each with the hash of its name and, in
// "V0.2" files, its declared type) and a list of row structs (cell c in field 10005 + c).
//
// Cells are read through the bounds-checked GFF cursors. Every row of the list shares one struct
// definition, so the field of each column is looked up once at load and a cell read is then a
// single bounds-checked read; columns are found through a sorted copy of their hashes. A cell's
// field is found by its label alone: a row definition may leave columns out (fields 10005 and 10007
// only), and column 2 is still field 10007. The file's label index is built at load, so that the
// row views handed out read by label with one probe.

#include "resources/gff4/GFF4StructView.h"
#include "resources/rules/C2DASource.h"

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace YDResMan
{
class ResourceHandle;
}

class G2DA final : public C2DASource
{
public:
    static constexpr uint32_t ColumnHashLabel = 10001;
    static constexpr uint32_t ColumnListLabel = 10002;
    static constexpr uint32_t RowListLabel = 10003;
    static constexpr uint32_t FirstCellLabel = 10005;
    static constexpr uint32_t ColumnTypeLabel = 10999;

    // An unloaded table for the resource name (with its ".gda" extension).
    explicit G2DA(const YDBase::YDString& name);
    ~G2DA() override;
    G2DA(const G2DA&) = delete;
    G2DA& operator=(const G2DA&) = delete;

    bool IsLoaded() const override { return m_loaded; }
    // Requests the resource by name and waits for it.
    bool Load() override;
    // Reads a table from bytes that the caller keeps alive for as long as the table is loaded
    // (tools and fuzzing read files that no resource manager holds).
    bool LoadFromBuffer(const uint8_t* data, size_t length);
    bool Unload() override;

    int32_t GetColumnCount() const override { return m_columnCount; }
    int32_t GetRowCount() const override { return m_rowCount; }
    int32_t GetColumnIndex(uint32_t columnHash) const override;
    int32_t GetRowIndex(int32_t rowId) const override;

    // A row past the end, or a cell stored with another type than the one asked for, reads as the
    // type's default: the read never leaves the table's rows. A negative row index fails.
    bool GetStringByIndex(int32_t rowIndex, int32_t columnIndex, YDBase::YDString& out) const override;
    // The typed reads are inline: a merged table's reads come through them.
    bool GetFloatByIndex(int32_t rowIndex, int32_t columnIndex, float& out) const override
    {
        if (rowIndex < 0)
            return false;
        uint32_t offset = 0;
        out = rowIndex < m_rowCount && PlainCell(columnIndex, offset) == CellKind::Float ? ReadCell(rowIndex, offset, 0.0f)
                                                                                         : 0.0f;
        return true;
    }
    bool GetIntByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& out) const override
    {
        if (rowIndex < 0)
            return false;
        uint32_t offset = 0;
        if (rowIndex >= m_rowCount || PlainCell(columnIndex, offset) != CellKind::Int32)
            out = 0;
        else if (m_renumbered && columnIndex == 0)
            out = static_cast<int32_t>(static_cast<uint32_t>(m_firstRenumberedId) + static_cast<uint32_t>(rowIndex));
        else
            out = ReadCell(rowIndex, offset, int32_t(0));
        return true;
    }
    bool GetBoolByIndex(int32_t rowIndex, int32_t columnIndex, bool& out) const override
    {
        if (rowIndex < 0)
            return false;
        uint32_t offset = 0;
        out = rowIndex < m_rowCount && PlainCell(columnIndex, offset) == CellKind::UInt8 &&
              ReadCell(rowIndex, offset, uint8_t(0)) != 0;
        return true;
    }
    bool GetColumnTypeByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& type) const override;

    // Gives the rows the ids first, first + 1, ... in stored order. The loaded bytes may be shared
    // with every other holder of the resource, so they are left alone: the table answers with the
    // new ids from then on.
    void RenumberRows(int32_t first);
    // False when the index is not a row of the table. The view reads through the table's label
    // index: it is good until the table is unloaded or loaded again.
    bool GetRowView(int32_t rowIndex, GFF4StructView& out) const;
    // The number of fields of the row definition (not the highest column it holds: a definition
    // may skip columns).
    int32_t GetRowFieldCount() const { return m_rowFieldCount; }
    // Whether the file declares each column's type ("V0.2").
    bool DeclaresColumnTypes() const { return m_declaresTypes; }
    // The column's stored hash (0 when absent).
    uint32_t GetColumnHash(int32_t columnIndex) const;
    const YDBase::YDString& GetName() const { return m_name; }

private:
    struct ColumnKey
    {
        uint32_t hash;
        int32_t index;
    };

    // What a plain cell of a cached column is, so that a read goes straight to its bytes.
    enum class CellKind : uint8_t
    {
        None,
        Int32,
        Float,
        UInt8,
    };
    struct CellSlot
    {
        uint32_t offset = 0;
        CellKind kind = CellKind::None;
    };

    static CellKind KindOf(const GFF4FieldRef& field);
    // The kind of the column's cells, CellKind::None for one the read answers with a default; for
    // a column past the cached ones (or a negative one), looked up in the definition. `offset` is
    // the cell's place in its row.
    CellKind PlainCell(int32_t columnIndex, uint32_t& offset) const
    {
        if (static_cast<uint32_t>(columnIndex) < m_cellSlots.size())
        {
            const CellSlot& slot = m_cellSlots[static_cast<uint32_t>(columnIndex)];
            offset = slot.offset;
            return slot.kind;
        }
        return FarCell(columnIndex, offset);
    }
    CellKind FarCell(int32_t columnIndex, uint32_t& offset) const;
    // The value at `offset` within the row (which is below the row count), or the fallback when
    // it does not lie wholly inside the bytes, as a row view's read gives.
    template <class T>
    T ReadCell(int32_t rowIndex, uint32_t offset, T fallback) const
    {
        const uint64_t at = m_firstRowAt + uint64_t(static_cast<uint32_t>(rowIndex)) * m_rowStride + offset;
        return at + sizeof(T) <= m_length ? YDBase::LoadLE<T>(m_data + at) : fallback;
    }

    bool Accept(const uint8_t* data, size_t length);
    void Reset();
    // The field of column c (label 10005 + c) in the row definition, empty when it has none.
    GFF4FieldRef ColumnField(int32_t columnIndex) const;
    // The cell's field when the row exists and the column has a field in the row definition.
    GFF4FieldRef CellField(int32_t rowIndex, int32_t columnIndex) const;
    bool IsRenumberedIdCell(int32_t columnIndex) const;
    // The view on a row below the row count.
    GFF4StructView RowAt(int32_t rowIndex) const;

    YDBase::YDString m_name;
    std::unique_ptr<YDResMan::ResourceHandle> m_handle;
    // The index of the loaded bytes; the views below read through it.
    std::unique_ptr<const GFF4LabelIndex> m_labels;
    bool m_loaded = false;
    bool m_declaresTypes = false;
    bool m_renumbered = false;
    int32_t m_firstRenumberedId = 0;
    int32_t m_columnCount = 0;
    int32_t m_rowCount = 0;
    GFF4ListView m_columns;
    GFF4ListView m_rows;
    std::vector<ColumnKey> m_columnsByHash;
    GFF4StructDef m_rowDef;
    int32_t m_rowFieldCount = 0;
    // ColumnField of the first columns, looked up once at load; columns past it are looked up in
    // the definition on each read.
    std::vector<GFF4FieldRef> m_cellFields;
    // The same columns' kinds and offsets, and where the rows lie in the bytes: the typed reads
    // go from the row index to the cell without making a row view.
    std::vector<CellSlot> m_cellSlots;
    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    uint64_t m_firstRowAt = 0;
    uint32_t m_rowStride = 0;
    bool m_farColumns = false;
};
