/*
 * Builds the hash-addressed reads of a rule table on top of the index-based ones that each table
 * kind supplies. A read by row id resolves row and column first, a read at a row index resolves
 * only the column, and both then pass the indices to the typed virtual read. Nothing is cached
 * between calls, so a caller that reads one column over many rows can look its index up once and
 * use the index reads directly.
 */
#include "resources/rules/C2DASource.h"

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"

#include <string>

bool C2DASource::Resolve(int32_t rowId, uint32_t columnHash, int32_t& rowIndex, int32_t& columnIndex) const
{
    // The row comes first, so an unknown id costs no column lookup. The row index is written even
    // when the column is then missing, so use both outputs only after true.
    rowIndex = GetRowIndex(rowId);
    if (rowIndex == -1)
        return false;
    columnIndex = GetColumnIndex(columnHash);
    return columnIndex != -1;
}

bool C2DASource::GetString(int32_t rowId, uint32_t columnHash, YDBase::YDString& out) const
{
    int32_t row = 0, column = 0;
    // The && keeps the typed read from ever seeing an index of -1, and leaves the output untouched
    // when the row or column is absent.
    return Resolve(rowId, columnHash, row, column) && GetStringByIndex(row, column, out);
}

bool C2DASource::GetFloat(int32_t rowId, uint32_t columnHash, float& out) const
{
    int32_t row = 0, column = 0;
    return Resolve(rowId, columnHash, row, column) && GetFloatByIndex(row, column, out);
}

bool C2DASource::GetInt(int32_t rowId, uint32_t columnHash, int32_t& out) const
{
    int32_t row = 0, column = 0;
    return Resolve(rowId, columnHash, row, column) && GetIntByIndex(row, column, out);
}

bool C2DASource::GetBool(int32_t rowId, uint32_t columnHash, bool& out) const
{
    int32_t row = 0, column = 0;
    return Resolve(rowId, columnHash, row, column) && GetBoolByIndex(row, column, out);
}

bool C2DASource::GetStringAtRow(int32_t rowIndex, uint32_t columnHash, YDBase::YDString& out) const
{
    const int32_t column = GetColumnIndex(columnHash);
    // The row index is passed on unchecked; judging its range is left to the table's own read.
    return column != -1 && GetStringByIndex(rowIndex, column, out);
}

bool C2DASource::GetFloatAtRow(int32_t rowIndex, uint32_t columnHash, float& out) const
{
    const int32_t column = GetColumnIndex(columnHash);
    return column != -1 && GetFloatByIndex(rowIndex, column, out);
}

bool C2DASource::GetIntAtRow(int32_t rowIndex, uint32_t columnHash, int32_t& out) const
{
    const int32_t column = GetColumnIndex(columnHash);
    return column != -1 && GetIntByIndex(rowIndex, column, out);
}

bool C2DASource::GetBoolAtRow(int32_t rowIndex, uint32_t columnHash, bool& out) const
{
    const int32_t column = GetColumnIndex(columnHash);
    return column != -1 && GetBoolByIndex(rowIndex, column, out);
}

bool C2DASource::GetColumnType(int32_t rowId, uint32_t columnHash, int32_t& type) const
{
    int32_t row = 0, column = 0;
    return Resolve(rowId, columnHash, row, column) && GetColumnTypeByIndex(row, column, type);
}

uint32_t C2DASource::HashColumnName(const char16_t* name)
{
    // A null name counts as length 0, since taking the length of a null pointer is undefined. "ID"
    // and "id" give the same hash.
    return Crc32WideFolded(name, name ? std::char_traits<char16_t>::length(name) : 0);
}

uint32_t C2DASource::HashColumnName(const char16_t* name, size_t length)
{
    // Needs no terminator, so a name can be hashed in place inside a longer text.
    return Crc32WideFolded(name, length);
}
