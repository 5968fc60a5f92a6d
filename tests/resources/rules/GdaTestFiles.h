/*
 * Turns a small in-memory description of a rule table into the bytes of a GDA file. A test fills a
 * Table with columns and rows of cells, and Write creates the struct definitions, then the two
 * lists with their values, and returns the finished bytes. A Cell does not know its own type: the
 * Kind of its column decides which member is written. The switches in Table leave out lists,
 * fields or type declarations, which gives tests incomplete files on purpose.
 */
#pragma once
// Writes GDA rule tables for tests and benchmarks through the GFF V4.0 builder: a root with the
// column list 10002 and the row list 10003, each row holding cell c in field 10005 + c.

#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DASource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GdaTest
{
enum class Kind
{
    String,
    Int,
    Float,
    Bool,
    IntList, // a cell of a type no column may have
};

struct Column
{
    uint32_t hash;
    Kind kind;
};

// The members that a maker function does not set keep their defaults, so a cell of the wrong kind
// writes a zero or an empty text: I(4) in a String column gives "".
struct Cell
{
    int32_t i = 0;
    float f = 0.0f;
    bool b = false;
    std::u16string s;
};

inline Cell I(int32_t v) { Cell c; c.i = v; return c; }
inline Cell F(float v) { Cell c; c.f = v; return c; }
inline Cell B(bool v) { Cell c; c.b = v; return c; }
inline Cell S(const std::u16string& v) { Cell c; c.s = v; return c; }

// Calls the hash function of the table code itself, so written column names and looked-up ones
// agree, whatever their case.
inline uint32_t H(const char16_t* name) { return C2DASource::HashColumnName(name); }

struct Table
{
    std::vector<Column> columns;
    // A row may have fewer cells than there are columns; Write leaves the remaining fields as they
    // were allocated.
    std::vector<std::vector<Cell>> rows;
    // "V0.2": every column declares its type.
    bool declareTypes = false;
    // Switching this off removes field 10002 from the root altogether. An empty columns vector
    // keeps the field and leaves its offset unset.
    bool withColumnList = true;
    bool withRowList = true;
    // How many of the columns have a field in the row definition (-1: all).
    int32_t cellFields = -1;
    // Columns that have no field in the row definition although later ones do.
    std::vector<size_t> withoutField = {};
};

// Later columns keep their labels when one is skipped: with withoutField = {1}, three columns give
// the fields 10005 and 10007.
inline bool HasField(const Table& table, size_t c)
{
    for (const size_t skipped : table.withoutField)
        if (skipped == c)
            return false;
    return true;
}

inline uint32_t TypeOf(Kind kind)
{
    switch (kind)
    {
    case Kind::String: return GFF4::String;
    case Kind::Int: return GFF4::Int32;
    case Kind::Float: return GFF4::Float;
    case Kind::Bool: return GFF4::UInt8;
    case Kind::IntList: return GFF4::ListFlag | GFF4::Int32;
    }
    // Reached only by a value that is no enumerator, since each named kind returns above.
    return GFF4::Int32;
}

inline uint8_t DeclaredType(Kind kind)
{
    switch (kind)
    {
    case Kind::String: return 0;
    case Kind::Int: return 1;
    case Kind::Float: return 2;
    case Kind::Bool: return 3;
    // 9 is outside the column types 0 to 3.
    default: return 9;
    }
}

// The struct definitions come first, because the lists are allocated by the indexes that
// AddStructDefinition returns. Each list is then filled and hooked into the root by its offset.
inline std::vector<uint8_t> Write(const Table& table)
{
    GFF4DocumentForBuild b(YDBase::FourCC("GDA "), YDBase::FourCC(table.declareTypes ? "V0.2" : "V0.1"));
    GFF4StructDefinition column(YDBase::FourCC("gdac"));
    column.AddField(10001, GFF4::Int32);
    if (table.declareTypes)
        column.AddField(10999, GFF4::UInt8);
    const int32_t columnIndex = b.AddStructDefinition(column);

    // With cellFields = 3 and five columns, the rows get the fields 10005 to 10007 while the
    // column list still names all five. The second loop condition guards against a cellFields
    // above the column count.
    const size_t fieldCount = table.cellFields < 0 ? table.columns.size() : static_cast<size_t>(table.cellFields);
    GFF4StructDefinition row(YDBase::FourCC("gdar"));
    for (size_t c = 0; c < fieldCount && c < table.columns.size(); ++c)
        if (HasField(table, c))
            row.AddField(10005 + static_cast<uint32_t>(c), TypeOf(table.columns[c].kind));
    const int32_t rowIndex = b.AddStructDefinition(row);

    GFF4StructDefinition root(YDBase::FourCC("gtop"));
    if (table.withColumnList)
        root.AddField(10002, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(columnIndex));
    if (table.withRowList)
        root.AddField(10003, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(rowIndex));
    b.SetRootStructDefinition(root);

    if (table.withColumnList && !table.columns.empty())
    {
        const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(columnIndex), static_cast<uint32_t>(table.columns.size()));
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            GFF4BuildCursor cursor = b.ListAt(list).GetElement(static_cast<uint32_t>(c));
            // The field is a signed Int32, so a hash such as 0xABD5A48D is stored as a negative
            // number with the same 32 bits.
            cursor.WriteValueByLabel<int32_t>(10001, static_cast<int32_t>(table.columns[c].hash));
            if (table.declareTypes)
                cursor.WriteValueByLabel<uint8_t>(10999, DeclaredType(table.columns[c].kind));
        }
        GFF4BuildCursor top = b.GetRootCursor();
        top.SetOffsetField(top.FindField(10002), list);
    }
    if (table.withRowList && !table.rows.empty())
    {
        const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(rowIndex), static_cast<uint32_t>(table.rows.size()));
        for (size_t r = 0; r < table.rows.size(); ++r)
        {
            for (size_t c = 0; c < fieldCount && c < table.columns.size() && c < table.rows[r].size(); ++c)
            {
                // The row definition has no field with this label, so there is no place to write
                // the cell.
                if (!HasField(table, c))
                    continue;
                const Cell& cell = table.rows[r][c];
                const uint32_t label = 10005 + static_cast<uint32_t>(c);
                // Allocation can move the data, so the cursor is taken afresh for every cell.
                switch (table.columns[c].kind)
                {
                case Kind::String:
                {
                    // Order matters within a single cell too: the text is allocated before the
                    // cursor is taken. The list itself is held as an offset, which is resolved
                    // again through ListAt each time.
                    const uint32_t text = b.AllocateString(YDBase::YDString(cell.s.data(), static_cast<uint32_t>(cell.s.size())));
                    GFF4BuildCursor cursor = b.ListAt(list).GetElement(static_cast<uint32_t>(r));
                    cursor.SetOffsetField(cursor.FindField(label), text);
                    break;
                }
                case Kind::Int:
                    b.ListAt(list).GetElement(static_cast<uint32_t>(r)).WriteValueByLabel<int32_t>(label, cell.i);
                    break;
                case Kind::Float:
                    b.ListAt(list).GetElement(static_cast<uint32_t>(r)).WriteValueByLabel<float>(label, cell.f);
                    break;
                case Kind::Bool:
                    b.ListAt(list).GetElement(static_cast<uint32_t>(r)).WriteValueByLabel<uint8_t>(label, cell.b ? 1 : 0);
                    break;
                case Kind::IntList:
                {
                    // The number is written twice to make a list of two entries, so I(4) becomes
                    // {4, 4}.
                    const int32_t values[2] = {cell.i, cell.i};
                    const uint32_t ints = b.AllocateInt32List(2, values);
                    GFF4BuildCursor cursor = b.ListAt(list).GetElement(static_cast<uint32_t>(r));
                    cursor.SetOffsetField(cursor.FindField(label), ints);
                    break;
                }
                }
            }
        }
        // The root cursor is taken only now, after the last allocation, for the same reason as the
        // cell cursors.
        GFF4BuildCursor top = b.GetRootCursor();
        top.SetOffsetField(top.FindField(10003), list);
    }
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    // The span owns nothing and the builder ends with this function, so the bytes are copied out.
    return std::vector<uint8_t>(file.begin(), file.end());
}

inline std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A table of an "ID" column and one integer column "value".
inline Table IdValueTable(const std::vector<std::pair<int32_t, int32_t>>& rows)
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"value"), Kind::Int}};
    // Row order and repeated ids are kept as given; the merge tests depend on both.
    for (const auto& [id, value] : rows)
        table.rows.push_back({I(id), I(value)});
    return table;
}
}
