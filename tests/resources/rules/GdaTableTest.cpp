/*
 * Tests rule tables read from GDA bytes: G2DA reads the cells of one file, and M2DA joins several
 * such tables into one list sorted by row id. Input is mostly described as a Table, turned into
 * bytes by Write and loaded back. A read can go wrong in two ways, returning false with the output
 * untouched or returning true with the type's default, so outputs are preset to odd values that
 * tell the two apart.
 */
#include "GdaTestFiles.h"

#include "base/text/YDString.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/M2DA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace GdaTest;
using YDBase::YDString;

namespace
{
const uint32_t Name = H(u"Name");
const uint32_t Cost = H(u"cost");
const uint32_t Weight = H(u"weight");
const uint32_t Magic = H(u"magic");

// The ids 1, 7 and 3 are out of order and differ from the row indexes 0, 1 and 2, so code that
// mixes up id and index gives a wrong cell.
Table Items()
{
    Table t;
    t.columns = {{H(u"ID"), Kind::Int}, {Name, Kind::String}, {Cost, Kind::Int}, {Weight, Kind::Float}, {Magic, Kind::Bool}};
    t.rows = {{I(1), S(u"sword"), I(15), F(2.5f), B(false)},
              {I(7), S(u"wand"), I(90), F(0.25f), B(true)},
              {I(3), S(u""), I(-4), F(-1.0f), B(true)}};
    return t;
}

// A failed load is recorded as a test failure but does not stop the test, and the table is
// returned either way. The owning pointer can be passed straight on to M2DA::AddTable.
std::unique_ptr<G2DA> FromBytes(const std::vector<uint8_t>& bytes)
{
    auto table = std::make_unique<G2DA>(u"test.gda");
    EXPECT_TRUE(table->LoadFromBuffer(bytes.data(), bytes.size()));
    return table;
}
}

TEST(GdaTableTest, ColumnHashesAreTheCrcOfTheLowerCasedName)
{
    // Fixed numbers pin the hash itself; comparing only "id" with "ID" would still pass if the
    // function changed for both.
    EXPECT_EQ(H(u"id"), 0x66FBC936u);
    EXPECT_EQ(H(u"ID"), 0x66FBC936u);
    EXPECT_EQ(H(u"Worksheet"), 0xABD5A48Du);
    EXPECT_EQ(H(u"worksheet"), 0xABD5A48Du);
}

TEST(GdaTableTest, SingleTableReadsTypedCellsByIdAndByIndex)
{
    const std::vector<uint8_t> bytes = Write(Items());
    auto table = FromBytes(bytes);
    EXPECT_EQ(table->GetColumnCount(), 5);
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->GetColumnIndex(Cost), 2);
    EXPECT_EQ(table->GetColumnIndex(H(u"absent")), -1);
    EXPECT_EQ(table->GetRowIndex(7), 1);
    EXPECT_EQ(table->GetRowIndex(8), -1);

    // Cells can be addressed in three ways: GetInt and its like take a row id and a column hash,
    // the AtRow forms a row index and a column hash, and the ByIndex forms two indexes.
    YDString text;
    int32_t cost = 0;
    float weight = 0;
    bool magic = false;
    EXPECT_TRUE(table->GetString(1, Name, text));
    EXPECT_EQ(text, u"sword");
    EXPECT_TRUE(table->GetInt(3, Cost, cost));
    EXPECT_EQ(cost, -4);
    EXPECT_TRUE(table->GetFloat(7, Weight, weight));
    EXPECT_EQ(weight, 0.25f);
    EXPECT_TRUE(table->GetBool(7, Magic, magic));
    EXPECT_TRUE(magic);
    // Row index 2 is the row with id 3, whose name is empty.
    EXPECT_TRUE(table->GetStringAtRow(2, Name, text));
    EXPECT_EQ(text, u"") << "an unset string offset reads empty";

    // Absent ids and columns fail and leave the output alone.
    cost = 123;
    EXPECT_FALSE(table->GetInt(8, Cost, cost));
    EXPECT_FALSE(table->GetInt(1, H(u"absent"), cost));
    EXPECT_FALSE(table->GetIntAtRow(0, H(u"absent"), cost));
    EXPECT_EQ(cost, 123);
}

TEST(GdaTableTest, SingleTableReadsOutsideItsRowsOrOfTheWrongTypeGiveDefaults)
{
    const std::vector<uint8_t> bytes = Write(Items());
    auto table = FromBytes(bytes);
    int32_t value = 55;
    EXPECT_TRUE(table->GetIntByIndex(3, 2, value)) << "past the end: true and the default";
    EXPECT_EQ(value, 0);
    value = 55;
    EXPECT_TRUE(table->GetIntByIndex(1000000, 2, value));
    EXPECT_EQ(value, 0);
    value = 55;
    EXPECT_FALSE(table->GetIntByIndex(-1, 2, value)) << "a negative row is no row";
    EXPECT_EQ(value, 55);
    // Column -1 is what GetColumnIndex gives for an absent hash. By index it reads as the default,
    // whereas GetIntAtRow with an absent hash fails.
    EXPECT_TRUE(table->GetIntByIndex(0, -1, value));
    EXPECT_EQ(value, 0);

    // A cell read as another type gives that type's default, never bytes of the wrong kind.
    int32_t asInt = 9;
    EXPECT_TRUE(table->GetIntByIndex(0, 3, asInt));
    EXPECT_EQ(asInt, 0);
    float asFloat = 9;
    EXPECT_TRUE(table->GetFloatByIndex(0, 2, asFloat));
    EXPECT_EQ(asFloat, 0.0f);
    YDString asString = u"x";
    EXPECT_TRUE(table->GetStringByIndex(1, 2, asString));
    EXPECT_EQ(asString, u"");
    bool asBool = true;
    EXPECT_TRUE(table->GetBoolByIndex(1, 1, asBool));
    EXPECT_FALSE(asBool);
}

TEST(GdaTableTest, ACellIsFoundByItsLabelWhenTheRowDefinitionSkipsColumns)
{
    // Row fields 10005 and 10007 only: two fields, yet column 2 is field 10007.
    Table sparse;
    sparse.columns = {{H(u"ID"), Kind::Int}, {Cost, Kind::Int}, {Weight, Kind::Float}};
    // Leaving out field 10006 makes the second stored field belong to column 2. A lookup by
    // position would return the weight when asked for column 1.
    sparse.withoutField = {1};
    sparse.rows = {{I(4), I(0), F(1.5f)}, {I(6), I(0), F(-3.0f)}};
    const std::vector<uint8_t> bytes = Write(sparse);
    auto table = FromBytes(bytes);
    ASSERT_EQ(table->GetRowFieldCount(), 2);

    float weight = 0;
    EXPECT_TRUE(table->GetFloatByIndex(1, 2, weight));
    EXPECT_EQ(weight, -3.0f);
    EXPECT_TRUE(table->GetFloat(4, Weight, weight)) << "by hash through the table's own column index";
    EXPECT_EQ(weight, 1.5f);
    int32_t type = -5;
    EXPECT_TRUE(table->GetColumnTypeByIndex(0, 2, type));
    // 2 is the number for Float, here derived from the stored field because this file declares no
    // types.
    EXPECT_EQ(type, 2);
    int32_t cost = 9;
    EXPECT_TRUE(table->GetInt(6, Cost, cost)) << "the skipped column is a missing cell";
    EXPECT_EQ(cost, 0);
    // With neither a declaration nor a field there is nothing to take a type from, so this fails
    // although reading the same cell gives true and 0.
    EXPECT_FALSE(table->GetColumnTypeByIndex(0, 1, type));

    // A merged table still bounds the column by the row definition's field count.
    M2DA merged(u"sparse");
    ASSERT_TRUE(merged.AddTable(FromBytes(bytes), false));
    weight = 7.0f;
    // The row definition has two fields, so column index 2 is out of range here, although the
    // single table read a weight through the same index above.
    EXPECT_FALSE(merged.GetFloatByIndex(0, 2, weight));
    EXPECT_EQ(weight, 7.0f);
}

// Row views are the table's own: reading one by label gives the cell the table gives, also after
// the table has been loaded again from other bytes.
TEST(GdaTableTest, RowViewsReadCellsByLabel)
{
    const std::vector<uint8_t> first = Write(Items());
    const std::vector<uint8_t> second = Write(IdValueTable({{5, 50}, {6, 60}}));
    struct Load
    {
        const std::vector<uint8_t>* bytes;
        // These are the Int columns of that file: ID and cost in the first, ID and value in the
        // second. Other columns are left out because the view is read as Int32.
        std::vector<int32_t> intColumns;
    };
    G2DA table(u"test.gda");
    // The two files have different row layouts, and going back to the first shows whether anything
    // kept from an earlier load leaks into the next.
    for (const Load& load : {Load{&first, {0, 2}}, Load{&second, {0, 1}}, Load{&first, {0, 2}}})
    {
        ASSERT_TRUE(table.LoadFromBuffer(load.bytes->data(), load.bytes->size()));
        for (int32_t row = 0; row < table.GetRowCount(); ++row)
        {
            GFF4StructView view;
            ASSERT_TRUE(table.GetRowView(row, view));
            for (int32_t column : load.intColumns)
            {
                // If the table read failed outright, the cell would stay -1 while the view falls
                // back to 0, so two failures cannot pass as equal.
                int32_t cell = -1;
                table.GetIntByIndex(row, column, cell);
                EXPECT_EQ(view.GetInt32ByLabel(G2DA::FirstCellLabel + static_cast<uint32_t>(column), 0), cell)
                    << "row " << row << " column " << column;
            }
        }
        GFF4StructView past;
        EXPECT_FALSE(table.GetRowView(table.GetRowCount(), past));
    }
    int32_t cost = 0;
    EXPECT_TRUE(table.GetInt(7, Cost, cost));
    EXPECT_EQ(cost, 90);
}

TEST(GdaTableTest, AColumnFarOutIsStillFoundByItsLabel)
{
    // Column 5000 in a row of two fields: beyond what the table looks up at load.
    GFF4DocumentForBuild b(YDBase::FourCC("GDA "), YDBase::FourCC("V0.1"));
    // Write labels fields by column position and would need 5001 columns to get this far, so the
    // document is built by hand. It has no column list, which leaves the label as the only way to
    // the cell.
    GFF4StructDefinition row(YDBase::FourCC("gdar"));
    row.AddField(10005, GFF4::Int32);
    row.AddField(10005 + 5000, GFF4::Int32);
    const int32_t rowIndex = b.AddStructDefinition(row);
    GFF4StructDefinition root(YDBase::FourCC("gtop"));
    root.AddField(10003, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(rowIndex));
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(rowIndex), 1);
    b.ListAt(list).GetElement(0).WriteValueByLabel<int32_t>(10005 + 5000, 77);
    GFF4BuildCursor top = b.GetRootCursor();
    // The root reaches the row list only through this offset; without it the table would have no
    // rows.
    top.SetOffsetField(top.FindField(10003), list);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    const std::vector<uint8_t> bytes(file.begin(), file.end());

    auto table = FromBytes(bytes);
    int32_t value = 0;
    EXPECT_TRUE(table->GetIntByIndex(0, 5000, value));
    EXPECT_EQ(value, 77);
    value = 5;
    // Column 4999 has no field, so it reads as a missing cell: true and 0.
    EXPECT_TRUE(table->GetIntByIndex(0, 4999, value));
    EXPECT_EQ(value, 0);
}

TEST(GdaTableTest, HeaderChecksAndMissingLists)
{
    G2DA table(u"t.gda");
    // Beyond the eight signature bytes everything is zero, so the shortest accepted buffer loads
    // as a table without rows.
    std::vector<uint8_t> bytes(29, 0);
    std::memcpy(bytes.data(), "GFF V4.0", 8);
    EXPECT_FALSE(table.LoadFromBuffer(bytes.data(), 28)) << "28 bytes are too few";
    EXPECT_TRUE(table.LoadFromBuffer(bytes.data(), 29));
    EXPECT_EQ(table.GetRowCount(), 0);
    // Index 4 is the V of the version text. The same object accepted these bytes a moment ago, and
    // after the refusal it must not report itself as loaded.
    bytes[4] = 'X';
    EXPECT_FALSE(table.LoadFromBuffer(bytes.data(), 29));
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_FALSE(table.LoadFromBuffer(nullptr, 100));

    // The two lists are independent: a file without one still gives the count of the other, and
    // the absent one counts as 0.
    Table noRows = Items();
    noRows.withRowList = false;
    const std::vector<uint8_t> a = Write(noRows);
    ASSERT_TRUE(table.LoadFromBuffer(a.data(), a.size()));
    EXPECT_EQ(table.GetColumnCount(), 5);
    EXPECT_EQ(table.GetRowCount(), 0);
    Table noColumns = Items();
    noColumns.withColumnList = false;
    const std::vector<uint8_t> b = Write(noColumns);
    ASSERT_TRUE(table.LoadFromBuffer(b.data(), b.size()));
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 3);

    // A table cut anywhere up to its rows and columns would read as a shorter one: it is refused.
    const std::vector<uint8_t> whole = Write(Items());
    ASSERT_TRUE(table.LoadFromBuffer(whole.data(), whole.size()));
    const int32_t rows = table.GetRowCount();
    const int32_t columns = table.GetColumnCount();
    // Nor may one cut inside its text read the last strings as empty ones.
    const auto cells = [&](const G2DA& read) {
        // The loop bounds come from the whole table and not from the one being read, so each
        // result has the same length and can be compared directly. Columns that are not strings
        // contribute empty texts.
        std::vector<YDBase::YDString> texts;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
            {
                YDBase::YDString text;
                read.GetStringByIndex(r, c, text);
                texts.push_back(text);
            }
        return texts;
    };
    // These texts must be taken before the loop, because the loop loads the cut bytes into the
    // same table object.
    const std::vector<YDBase::YDString> wholeTexts = cells(table);
    EXPECT_FALSE(table.LoadFromBuffer(whole.data(), whole.size() / 2));
    // Each length from one byte short down to 29 is tried; 28 and below were shown to be too few
    // above.
    for (size_t cut = whole.size() - 1; cut > 28; --cut)
    {
        // Refusing a cut file is a correct answer. One that is accepted must give the same row
        // count, column count and texts as the whole file.
        if (!table.LoadFromBuffer(whole.data(), cut))
            continue;
        EXPECT_EQ(table.GetRowCount(), rows) << "cut at " << cut;
        EXPECT_EQ(table.GetColumnCount(), columns) << "cut at " << cut;
        EXPECT_EQ(cells(table), wholeTexts) << "cut at " << cut;
    }
}

TEST(GdaTableTest, ColumnTypesComeFromTheDeclarationOrFromTheStoredCell)
{
    Table declared = Items();
    declared.declareTypes = true;
    const std::vector<uint8_t> v02 = Write(declared);
    auto typed = FromBytes(v02);
    int32_t type = -5;
    EXPECT_TRUE(typed->GetColumnTypeByIndex(99, 3, type)) << "declared types need no row";
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(typed->GetColumnType(7, Magic, type));
    EXPECT_EQ(type, 3);

    Table old = Items();
    // This kind is stored as a list of Int32, which matches none of the four column types, so
    // asking for the type of column 5 must fail.
    old.columns.push_back({H(u"list"), Kind::IntList});
    for (auto& row : old.rows)
        row.push_back(I(4));
    const std::vector<uint8_t> v01 = Write(old);
    auto stored = FromBytes(v01);
    // Each case gives the column, the expected result and the expected type; -5 means the output
    // was left alone. Column 6 lies past the six columns of the table.
    const struct
    {
        int32_t column;
        bool ok;
        int32_t type;
    } cases[] = {{0, true, 1}, {1, true, 0}, {2, true, 1}, {3, true, 2}, {4, true, 3}, {5, false, -5}, {6, false, -5}};
    for (const auto& c : cases)
    {
        type = -5;
        EXPECT_EQ(stored->GetColumnTypeByIndex(0, c.column, type), c.ok) << c.column;
        EXPECT_EQ(type, c.type) << c.column;
    }
    // Types taken from stored cells need an existing row, unlike the declared ones, which were
    // readable for row 99.
    EXPECT_FALSE(stored->GetColumnTypeByIndex(3, 0, type)) << "no such row";
}

TEST(GdaTableTest, MergedTableSortsRowsAndKeepsTheFirstOfEqualIds)
{
    // Id 7 occurs three times, as 70 and 71 here and as 700 in the second file. Of the six rows
    // two are dropped as duplicates, which leaves four.
    const std::vector<uint8_t> first = Write(IdValueTable({{9, 90}, {7, 70}, {2, 20}, {7, 71}}));
    const std::vector<uint8_t> second = Write(IdValueTable({{7, 700}, {5, 500}}));
    M2DA merged(u"items");
    ASSERT_TRUE(merged.AddTable(FromBytes(first), false));
    ASSERT_TRUE(merged.AddTable(FromBytes(second), false));
    EXPECT_TRUE(merged.IsLoaded());
    ASSERT_EQ(merged.GetRowCount(), 4);
    const int32_t ids[] = {2, 5, 7, 9};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(merged.GetRowId(i), ids[i]);
    int32_t value = 0;
    EXPECT_TRUE(merged.GetInt(7, H(u"value"), value));
    EXPECT_EQ(value, 70) << "the first file's first row 7 wins";
    EXPECT_TRUE(merged.GetInt(5, H(u"value"), value));
    EXPECT_EQ(value, 500);
    value = 42;
    EXPECT_FALSE(merged.GetInt(6, H(u"value"), value));
    EXPECT_EQ(value, 42);

    YDString text = u"x";
    EXPECT_TRUE(merged.GetStringByIndex(0, -1, text)) << "column -1 reads the default";
    EXPECT_EQ(text, u"");
    text = u"x";
    // The merged table refuses a row past its end, where a single table returns true and the
    // default.
    EXPECT_FALSE(merged.GetStringByIndex(4, 0, text));
    EXPECT_FALSE(merged.GetStringByIndex(-1, 0, text));
    EXPECT_FALSE(merged.GetIntByIndex(0, 2, value)) << "past the row's cells";
    EXPECT_EQ(text, u"x");
}

TEST(GdaTableTest, RenumberingContinuesTheIdsWithoutTouchingSharedBytes)
{
    std::vector<std::pair<int32_t, int32_t>> ten;
    for (int32_t i = 0; i < 10; ++i)
        ten.push_back({100 + i, i});
    // Renumbering starts at 1, so the stored ids 100 to 109 become 1 to 10, and the second file
    // goes on with 11.
    const std::vector<uint8_t> first = Write(IdValueTable(ten));
    const std::vector<uint8_t> second = Write(IdValueTable({{5, 50}, {5, 51}, {1, 10}}));
    const std::vector<uint8_t> secondCopy = second;

    M2DA merged(u"x");
    ASSERT_TRUE(merged.AddTable(FromBytes(first), true));
    ASSERT_TRUE(merged.AddTable(FromBytes(second), true));
    // Both rows with id 5 survive, because they become 11 and 12 and no longer collide: 10 + 3 =
    // 13.
    ASSERT_EQ(merged.GetRowCount(), 13);
    int32_t value = 0;
    EXPECT_TRUE(merged.GetInt(1, H(u"value"), value));
    EXPECT_EQ(value, 0);
    const int32_t expected[][2] = {{11, 50}, {12, 51}, {13, 10}};
    for (const auto& [id, v] : expected)
    {
        EXPECT_TRUE(merged.GetInt(id, H(u"value"), value)) << id;
        EXPECT_EQ(value, v);
        // The ID cell must show the new number as well, so a lookup by id and the cell it leads to
        // agree.
        EXPECT_TRUE(merged.GetInt(id, H(u"ID"), value));
        EXPECT_EQ(value, id);
    }
    EXPECT_EQ(second, secondCopy) << "another holder of the bytes still sees the stored ids";
    auto other = FromBytes(second);
    EXPECT_EQ(other->GetRowIndex(5), 0);
}

TEST(GdaTableTest, TablesWithoutAnIdColumnAreAddedButMergeNoRows)
{
    Table noId;
    // An ID column in second place does not count: the part is added, but none of its rows can be
    // merged, and the merged table does not report itself as loaded.
    noId.columns = {{H(u"value"), Kind::Int}, {H(u"ID"), Kind::Int}};
    noId.rows = {{I(1), I(2)}};
    const std::vector<uint8_t> bytes = Write(noId);
    M2DA merged(u"x");
    EXPECT_TRUE(merged.AddTable(FromBytes(bytes), false));
    EXPECT_EQ(merged.GetPartCount(), 1);
    EXPECT_EQ(merged.GetRowCount(), 0);
    EXPECT_FALSE(merged.IsLoaded());
    EXPECT_FALSE(merged.AddTable(nullptr, false));
    EXPECT_FALSE(merged.Load());

    int32_t type = 0;
    EXPECT_FALSE(M2DA(u"y").GetColumnTypeByIndex(0, 0, type));
    // This failure does write its output, turning the preset 0 into -1, unlike the failed type
    // reads of a single table.
    EXPECT_EQ(type, -1);
}

TEST(GdaTableTest, MatchingNeedsAListAndAPrefix)
{
    YDBase::YDDynArray<YDString> names;
    // -1 reports that the list or the prefix is missing, while 0 below means that the search ran
    // and added nothing.
    EXPECT_EQ(M2DA(u"M2DA_").AddMatchingTables(nullptr, false), -1);
    EXPECT_EQ(M2DA(u"").AddMatchingTables(&names, false), -1);
    // This name lacks the underscore of the prefix, so it does not match.
    names.Add(u"m2da");
    EXPECT_EQ(M2DA(u"M2DA_").AddMatchingTables(&names, false), 0);
}
