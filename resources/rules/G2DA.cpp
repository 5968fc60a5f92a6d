/*
 * Loads a GFF V4.0 rule table and answers cell, row and column lookups straight from its bytes.
 * Load or LoadFromBuffer hands the bytes to Accept, which checks them, refuses cut tables and
 * builds the lookup data: sorted column hashes, a field and a slot per column, and the position
 * and step of the rows. Typed reads use the slots, while string reads and row views go through the
 * GFF cursors. Everything points into the loaded bytes, so they must outlive the loaded state;
 * Unload drops the lookup data before the handle.
 */
#include "resources/rules/G2DA.h"

#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/rules/Gff4TextCell.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t VersionDeclaringTypes = YDBase::FourCC("V0.2");

// The priority of rule-table reads: the tables are wanted before the game can go on.
constexpr uint32_t RequestPriority = 3;

// Real tables have at most a few hundred columns; the cached lookups stop here so that a file
// whose row definition names a label far out costs no more memory than this.
constexpr uint32_t MaxCachedColumns = 4096;

bool IsPlainOfType(const GFF4FieldRef& field, uint32_t typeId)
{
    return field && GFF4::IsPlain(field->typeAndFlags) && GFF4::TypeIdOf(field->typeAndFlags) == typeId;
}
}

// Strings and other types give None, which makes the inline typed reads answer with their default.
// String cells are read by GetStringByIndex from the field itself.
G2DA::CellKind G2DA::KindOf(const GFF4FieldRef& field)
{
    if (IsPlainOfType(field, GFF4::Int32))
        return CellKind::Int32;
    if (IsPlainOfType(field, GFF4::Float))
        return CellKind::Float;
    if (IsPlainOfType(field, GFF4::UInt8))
        return CellKind::UInt8;
    return CellKind::None;
}

G2DA::G2DA(const YDBase::YDString& name) : m_name(name)
{
}

G2DA::~G2DA()
{
    Unload();
}

namespace
{
bool G2DAListIsCut(const GFF4ListView& list, const uint8_t* data, size_t length)
{
    if (list.IsEmpty())
        return false;
    // The list starts with a 4-byte element count. The view's own count is clamped to what fits,
    // so a larger stored count shows a cut: 10 stored against 7 in the view. The length test comes
    // first, so that the count word is not read past the end.
    const size_t at = static_cast<size_t>(list.GetAddress() - data);
    return at + 4 > length || YDBase::LoadLE<uint32_t>(list.GetAddress()) > list.GetCount();
}
}

bool G2DA::Load()
{
    if (m_loaded)
        return true;
    if (!m_handle || m_handle->IsEmpty())
    {
        auto handle = std::make_unique<YDResMan::ResourceHandle>(YDResMan::RequestResourceAndWait(m_name, RequestPriority));
        if (handle->IsEmpty())
            return false;
        // The handle is kept as a member because the cells are read in place from its bytes for as
        // long as the table is loaded.
        m_handle = std::move(handle);
    }
    if (Accept(m_handle->GetData(), m_handle->GetSize()))
        return true;
    QM_LOG(TwoDASystem, u"2DA: '%s' is not a GFF V4.0 rule table", m_name.c_str());
    m_handle.reset();
    return false;
}

bool G2DA::LoadFromBuffer(const uint8_t* data, size_t length)
{
    // Drops the earlier table and its handle first, so nothing still points into old bytes. If
    // Accept then refuses the new ones, the table stays unloaded.
    Unload();
    return Accept(data, length);
}

bool G2DA::Accept(const uint8_t* data, size_t length)
{
    // The header words below are read without further checks, so this length test has to come
    // before them.
    if (!data || length <= GFF4::HeaderSize)
        return false;
    if (YDBase::LoadLE<uint32_t>(data + GFF4::HeaderMagic) != GFF4::Magic ||
        YDBase::LoadLE<uint32_t>(data + GFF4::HeaderVersion) != GFF4::Version)
        return false;

    m_declaresTypes = YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileTypeVersion) == VersionDeclaringTypes;

    // A root cut by the end of the file would read as one without lists.
    if (GFF4StructView::IsRootCut(data, length))
        return false;
    m_labels = std::make_unique<const GFF4LabelIndex>(data, length);
    const GFF4StructView root = m_labels->GetRootStruct();
    m_rows = root.GetListByLabel(RowListLabel);
    m_columns = root.GetListByLabel(ColumnListLabel);
    // Counts are held to INT32_MAX because row and column indices are int32_t, with -1 meaning
    // absent.
    m_rowCount = m_rows.IsEmpty() ? 0 : static_cast<int32_t>(std::min<uint32_t>(m_rows.GetCount(), INT32_MAX));
    m_columnCount = m_columns.IsEmpty() ? 0 : static_cast<int32_t>(std::min<uint32_t>(m_columns.GetCount(), INT32_MAX));
    // The views clamp a list to the elements inside the bytes, and leave out one that starts past
    // them, so a cut table would read as a shorter one.
    if (G2DAListIsCut(m_rows, data, length) || G2DAListIsCut(m_columns, data, length) ||
        root.IsListPastEnd(RowListLabel) || root.IsListPastEnd(ColumnListLabel))
    {
        Reset();
        return false;
    }

    m_columnsByHash.clear();
    m_columnsByHash.reserve(static_cast<size_t>(m_columnCount));
    // GetColumnHash checks its index against m_columnCount, so the count must be set before this
    // loop.
    for (int32_t c = 0; c < m_columnCount; ++c)
        m_columnsByHash.push_back({GetColumnHash(c), c});
    // Stable, so that of two columns with one hash the first is found, as a linear search would.
    std::stable_sort(m_columnsByHash.begin(), m_columnsByHash.end(),
                     [](const ColumnKey& a, const ColumnKey& b) { return a.hash < b.hash; });

    m_cellFields.clear();
    m_cellSlots.clear();
    m_farColumns = false;
    m_rowDef = GFF4StructDef();
    m_rowFieldCount = 0;
    // Without rows there is no row definition to read: the column hashes still resolve, but no
    // column has a cell field.
    if (m_rowCount > 0)
    {
        m_rowDef = m_rows.GetElementDef();
        const uint32_t fieldCount = m_rowDef.GetFieldCount();
        m_rowFieldCount = static_cast<int32_t>(std::min<uint32_t>(fieldCount, INT32_MAX));
        // The highest column the definition holds, not its field count, bounds the columns.
        uint32_t columns = 0;
        for (uint32_t i = 0; i < fieldCount; ++i)
        {
            const GFF4FieldRef field = m_rowDef.GetFieldAt(i);
            // Labels below the first cell label are not cells. Letting them through would wrap the
            // unsigned subtraction below to a huge column number.
            if (!field || field->label < FirstCellLabel)
                continue;
            // With fields 10005 and 10007, columns becomes 3 and column 1 gets an empty entry.
            // Label 14101 is column 4096, the first one past the cache, so it only sets
            // m_farColumns.
            if (field->label - FirstCellLabel < MaxCachedColumns)
                columns = std::max(columns, field->label - FirstCellLabel + 1);
            else
                m_farColumns = true;
        }
        m_cellFields.reserve(columns);
        for (uint32_t c = 0; c < columns; ++c)
            m_cellFields.push_back(m_rowDef.FindField(FirstCellLabel + c));
        m_cellSlots.reserve(columns);
        // Slots and fields share one index, the column number. A missing field still takes a slot,
        // of kind None, to keep the two in step.
        for (const GFF4FieldRef& field : m_cellFields)
            m_cellSlots.push_back({field ? field->offset : 0, KindOf(field)});
        // Where GetElement puts row 0, and its step: the definition's struct size.
        m_data = data;
        m_length = length;
        // The 4 skips the list's count word. With the list at byte 200, a stride of 12 and a cell
        // offset of 8, row 3 is read at 204 + 36 + 8 = 248.
        m_firstRowAt = static_cast<uint64_t>(m_rows.GetAddress() - data) + 4;
        m_rowStride = m_rowDef.GetStructSize();
        // A table cut inside its text would read its last strings as empty ones: refused whole.
        for (uint32_t i = 0; i < fieldCount; ++i)
        {
            const GFF4FieldRef field = m_rowDef.GetFieldAt(i);
            if (!field || GFF4::TypeIdOf(field->typeAndFlags) != GFF4::String ||
                (field->typeAndFlags & (GFF4::ListFlag | GFF4::StructFlag)) != 0)
                continue;
            // Each row is checked, since every row has its own text offset. The cost is rows times
            // string columns, paid once at load.
            for (int32_t row = 0; row < m_rowCount; ++row)
            {
                if (RowAt(row).IsStringCut(field))
                {
                    Reset();
                    return false;
                }
            }
        }
    }
    // Set last, so a refusal at any step above leaves the table reporting itself as not loaded.
    m_loaded = true;
    return true;
}

// Returns all lookup state to that of an unloaded table, including any renumbering, so a later
// load starts from the stored ids. The name and the handle are left alone: Load needs the name
// again, and the handle is dropped by Load or Unload.
void G2DA::Reset()
{
    m_loaded = false;
    m_declaresTypes = false;
    m_renumbered = false;
    m_firstRenumberedId = 0;
    m_columnCount = 0;
    m_rowCount = 0;
    m_columns = GFF4ListView();
    m_rows = GFF4ListView();
    m_columnsByHash.clear();
    m_cellFields.clear();
    m_cellSlots.clear();
    m_data = nullptr;
    m_length = 0;
    m_firstRowAt = 0;
    m_rowStride = 0;
    m_farColumns = false;
    m_rowDef = GFF4StructDef();
    m_rowFieldCount = 0;
    m_labels.reset();
}

bool G2DA::Unload()
{
    // The views and m_data point into the handle's bytes, so they are cleared before the handle is
    // released.
    Reset();
    m_handle.reset();
    return true;
}

uint32_t G2DA::GetColumnHash(int32_t columnIndex) const
{
    if (columnIndex < 0 || columnIndex >= m_columnCount)
        return 0;
    // The hash is stored as a signed 32-bit field; the cast brings back its unsigned value. A
    // column struct without the field also gives 0.
    return static_cast<uint32_t>(m_columns.GetElement(static_cast<uint32_t>(columnIndex)).GetInt32ByLabel(ColumnHashLabel, 0));
}

int32_t G2DA::GetColumnIndex(uint32_t columnHash) const
{
    // Finds the first key not below the hash, then checks for equality. Columns 0, 1 and 2 with
    // hashes 50, 20 and 50 sort to (20, 1), (50, 0), (50, 2), so looking up 50 gives column 0.
    const auto it = std::lower_bound(m_columnsByHash.begin(), m_columnsByHash.end(), columnHash,
                                     [](const ColumnKey& key, uint32_t hash) { return key.hash < hash; });
    return it != m_columnsByHash.end() && it->hash == columnHash ? it->index : -1;
}

bool G2DA::IsRenumberedIdCell(int32_t columnIndex) const
{
    // Renumbering changes ids only where column 0 is a plain Int32. This matches the condition in
    // GetIntByIndex, so that looking up an id and reading it back agree.
    return m_renumbered && columnIndex == 0 && IsPlainOfType(ColumnField(0), GFF4::Int32);
}

int32_t G2DA::GetRowIndex(int32_t rowId) const
{
    if (m_rowCount <= 0)
        return -1;
    if (IsRenumberedIdCell(0))
    {
        // Renumbered ids are consecutive, so the index is computed without a scan, in 64 bits to
        // keep the subtraction from overflowing. With first id 1000 and 5 rows, id 1003 gives row
        // 3, while 1005 gives 5 and so -1.
        const int64_t index = static_cast<int64_t>(rowId) - m_firstRenumberedId;
        return index >= 0 && index < m_rowCount ? static_cast<int32_t>(index) : -1;
    }
    const GFF4FieldRef idField = ColumnField(0);
    const bool idIsInt = IsPlainOfType(idField, GFF4::Int32);
    // A table without an integer id column has every id 0, as missing cells read.
    if (!idIsInt)
        return rowId == 0 ? 0 : -1;
    // Stored ids need not be sorted, so this is a linear scan and the first of several equal ids
    // wins. An id cell that cannot be read counts as 0.
    for (int32_t i = 0; i < m_rowCount; ++i)
        if (RowAt(i).GetInt32(idField, 0) == rowId)
            return i;
    return -1;
}

GFF4StructView G2DA::RowAt(int32_t rowIndex) const
{
    // The index must already be known to be zero or more: a negative one would turn into a huge
    // unsigned index in the cast.
    return m_rows.GetElement(static_cast<uint32_t>(rowIndex));
}

GFF4FieldRef G2DA::ColumnField(int32_t columnIndex) const
{
    if (columnIndex < 0)
        return {};
    if (static_cast<size_t>(columnIndex) < m_cellFields.size())
        return m_cellFields[static_cast<size_t>(columnIndex)];
    // When no label lies beyond the cache, a column past it has no field, which saves the search
    // in the definition.
    if (!m_farColumns)
        return {};
    return m_rowDef.FindField(FirstCellLabel + static_cast<uint32_t>(columnIndex));
}

GFF4FieldRef G2DA::CellField(int32_t rowIndex, int32_t columnIndex) const
{
    // Only the upper bound is tested here; both callers have already turned negative rows away.
    if (rowIndex >= m_rowCount)
        return {};
    return ColumnField(columnIndex);
}

bool G2DA::GetStringByIndex(int32_t rowIndex, int32_t columnIndex, YDBase::YDString& out) const
{
    if (rowIndex < 0)
        return false;
    const GFF4FieldRef field = CellField(rowIndex, columnIndex);
    if (!field || GFF4::TypeIdOf(field->typeAndFlags) != GFF4::String ||
        (field->typeAndFlags & (GFF4::ListFlag | GFF4::StructFlag)) != 0)
    {
        // A missing row or column, or a cell that is no plain string, counts as a successful read
        // of empty text. Clearing out matters because callers may reuse a string that still holds
        // an earlier value.
        out.clear();
        return true;
    }
    ReadGff4TextInto(RowAt(rowIndex), field, out);
    return true;
}

G2DA::CellKind G2DA::FarCell(int32_t columnIndex, uint32_t& offset) const
{
    const GFF4FieldRef field = ColumnField(columnIndex);
    // The offset 0 for a missing field is only a filler: KindOf then gives None and the caller
    // does not read at it.
    offset = field ? field->offset : 0;
    return KindOf(field);
}

bool G2DA::GetColumnTypeByIndex(int32_t rowIndex, int32_t columnIndex, int32_t& type) const
{
    if (!m_loaded)
        return false;
    // When the file declares types, the answer comes from the column struct and the row index is
    // ignored. A column out of range then succeeds with type 0.
    if (m_declaresTypes)
    {
        if (columnIndex < 0 || columnIndex >= m_columnCount)
        {
            type = 0;
            return true;
        }
        type = m_columns.GetElement(static_cast<uint32_t>(columnIndex)).GetUInt8ByLabel(ColumnTypeLabel, 0);
        return true;
    }
    // Without declared types, the type is worked out from the row definition's field. This path
    // needs an existing row and fails for a missing or non-plain field, leaving type unchanged.
    if (rowIndex < 0 || rowIndex >= m_rowCount || columnIndex < 0)
        return false;
    const GFF4FieldRef field = CellField(rowIndex, columnIndex);
    if (!field || !GFF4::IsPlain(field->typeAndFlags))
        return false;
    switch (GFF4::TypeIdOf(field->typeAndFlags))
    {
    case GFF4::UInt8: type = static_cast<int32_t>(C2DAColumnType::Bool); return true;
    case GFF4::Int32: type = static_cast<int32_t>(C2DAColumnType::Int); return true;
    case GFF4::Float: type = static_cast<int32_t>(C2DAColumnType::Float); return true;
    case GFF4::String: type = static_cast<int32_t>(C2DAColumnType::String); return true;
    default: return false;
    }
}

void G2DA::RenumberRows(int32_t first)
{
    // Only the flag and the first id are stored; ids are computed on reading. With first = 1000,
    // GetIntByIndex gives 1002 for row 2, column 0, and GetRowIndex(1002) gives 2. A view from
    // GetRowView reads the bytes and still shows the stored id.
    m_renumbered = true;
    m_firstRenumberedId = first;
}

bool G2DA::GetRowView(int32_t rowIndex, GFF4StructView& out) const
{
    // The range test is what RowAt relies on; on failure the caller's view is left as it was.
    if (rowIndex < 0 || rowIndex >= m_rowCount)
        return false;
    out = RowAt(rowIndex);
    return true;
}
