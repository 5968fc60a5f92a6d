#include "GdaTestFiles.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/M2DA.h"

#include <gtest/gtest.h>

using namespace GdaTest;
using ResManTest::MapCategory;
using ResManTest::ScratchFolder;
using YDBase::YDString;
using YDResMan::SourceKindFolder;
using YDResMan::SourceKindFolderTree;

namespace
{
const uint32_t Value = H(u"value");
const uint32_t Worksheet = H(u"worksheet");

int g_pauses = 0;
void CountPause(uint32_t milliseconds)
{
    EXPECT_EQ(milliseconds, 100u);
    ++g_pauses;
}

std::string Master(const std::vector<std::pair<int32_t, std::u16string>>& rows)
{
    Table t;
    t.columns = {{H(u"ID"), Kind::Int}, {Worksheet, Kind::String}};
    for (const auto& [id, name] : rows)
        t.rows.push_back({I(id), S(name)});
    return AsString(Write(t));
}

std::string Values(const std::vector<std::pair<int32_t, int32_t>>& rows)
{
    return AsString(Write(IdValueTable(rows)));
}

class RulesManagerTest : public ResManTest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        g_pauses = 0;
        C2DAManager::SetSleepFunction(&CountPause);
    }
    void TearDown() override
    {
        rules.reset();
        C2DAManager::SetSleepFunction(nullptr);
        ManagerTest::TearDown();
    }

    // A content tree: master tables with a repeated id, a worksheet split over two files with a
    // shared row id, single tables and a table under an ENV: category.
    void WriteContent()
    {
        const YDString data = MapCategory(scratch, "data", "data");
        const YDString env = MapCategory(scratch, "ENV", "env");
        scratch.Write("data/m2da_base.gda", Master({{20, u"Items"}, {10005, u"single"}, {105, u"floats"}, {7, u"dup_a"},
                                                    {40, u"envtable"}, {50, u"nothing"}, {60, u""}}));
        scratch.Write("data/m2da_more.gda", Master({{7, u"dup_b"}, {21, u"items"}}));
        scratch.Write("data/items_a.gda", Values({{1, 10}, {7, 70}, {3, 30}}));
        scratch.Write("data/items_b.gda", Values({{7, 700}, {9, 90}}));
        scratch.Write("data/single.gda", Values({{1, 1}}));
        scratch.Write("data/singleton.gda", Values({{2, 2}}));
        scratch.Write("data/dup_a.gda", Values({{1, 100}}));
        scratch.Write("data/dup_b.gda", Values({{1, 200}}));
        Table floats;
        floats.columns = {{H(u"ID"), Kind::Int}, {H(u"speed"), Kind::Float}};
        floats.rows = {{I(4), F(1.5f)}};
        scratch.Write("data/floats.gda", AsString(Write(floats)));
        scratch.Write("data/broken.gda", "GFF V3.2 not a table at all");
        scratch.Write("env/envtable.gda", Values({{3, 33}}));
        ASSERT_TRUE(Add(data, SourceKindFolderTree, 100));
        ASSERT_TRUE(Add(env, SourceKindFolder, 200));
    }

    C2DAManager& Load()
    {
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        return *rules->GetManager();
    }

    ScratchFolder scratch;
    std::unique_ptr<CRules> rules;
};
}

TEST_F(RulesManagerTest, ContentTreeLoadsThroughTheRulesObject)
{
    WriteContent();
    C2DAManager& manager = Load();
    EXPECT_EQ(g_pauses, 2) << "both reloads pause, through the replaceable sleep";

    int32_t value = 0;
    // Table 20 merges every resource beginning with its worksheet name; items_a's 7 wins.
    EXPECT_TRUE(rules->Get2DAInt(20, 7, Value, value));
    EXPECT_EQ(value, 70);
    EXPECT_TRUE(rules->Get2DAInt(20, 9, Value, value));
    EXPECT_EQ(value, 90);
    EXPECT_EQ(manager.GetTable(20)->GetRowCount(), 4);
    EXPECT_EQ(rules->Get2DARowIndex(20, 3), 1);
    EXPECT_EQ(rules->Get2DARowIndex(20, 4), -1);
    EXPECT_EQ(rules->Get2DARowIndex(999, 1), -1);

    // Ids 10001 to 10999 take the single resource only.
    const M2DA* single = manager.GetTable(10005);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetPartCount(), 1);
    EXPECT_EQ(single->GetRowCount(), 1);

    // The master row merged first defines a repeated id (m2da_base sorts first in its source).
    EXPECT_TRUE(rules->Get2DAInt(7, 1, Value, value));
    EXPECT_EQ(value, 100);

    // ENV: tables are worksheets like any other, but never single tables.
    EXPECT_TRUE(rules->Get2DAInt(40, 3, Value, value));
    EXPECT_EQ(value, 33);
    EXPECT_NE(manager.GetTableByName(u"single"), nullptr);
    EXPECT_NE(manager.GetTableByName(u"envtable"), nullptr) << "found as a worksheet";
    EXPECT_EQ(manager.GetTableByName(u"broken"), nullptr) << "a table that fails to load is not kept";

    // A worksheet without resources is an empty table; a row without a name has none.
    ASSERT_NE(manager.GetTable(50), nullptr);
    EXPECT_FALSE(manager.GetTable(50)->IsLoaded());
    EXPECT_FALSE(rules->Get2DAInt(50, 1, Value, value));
    EXPECT_EQ(manager.GetTable(60), nullptr);

    EXPECT_EQ(rules->GetFloatFromTable105(4, H(u"speed"), -1.0f), 1.5f);
    EXPECT_EQ(rules->GetFloatFromTable105(5, H(u"speed"), -1.0f), -1.0f);
    YDString text;
    EXPECT_TRUE(rules->Get2DAString(10005, 1, H(u"ID"), text)) << "a string read of an int cell gives the default";
    EXPECT_EQ(text, u"");
    bool flag = true;
    EXPECT_FALSE(rules->Get2DABool(20, 1, H(u"absent"), flag));
    EXPECT_TRUE(flag);
}

TEST_F(RulesManagerTest, NamesAreFoundTrimmedAndCaseBlindWorksheetsFirst)
{
    WriteContent();
    C2DAManager& manager = Load();
    C2DASource* items = manager.GetTableByName(u"items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(manager.GetTableByName(u" \tITEMS\t "), items);
    EXPECT_EQ(manager.GetTableByName(u"single"), manager.GetTable(10005)) << "the worksheet wins over the single table";
    C2DASource* singleton = manager.GetTableByName(u"SingleTon ");
    ASSERT_NE(singleton, nullptr);
    EXPECT_EQ(singleton->GetRowCount(), 1);
    EXPECT_EQ(manager.GetTableByName(u""), nullptr);
    EXPECT_EQ(manager.GetTableByName(u"nope"), nullptr);

    // Two master rows may name one worksheet (ids 20 and 21): each keeps a live table.
    ASSERT_NE(manager.GetTable(21), nullptr);
    ASSERT_NE(manager.GetTable(20), nullptr);
    int32_t value = 0;
    EXPECT_TRUE(rules->Get2DAInt(20, 1, Value, value));
    EXPECT_TRUE(rules->Get2DAInt(21, 1, Value, value));

    YDString name;
    int32_t id = 0;
    EXPECT_TRUE(manager.ReadWorksheet(0, name));
    EXPECT_TRUE(manager.ReadTableId(0, id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(name, u"dup_a");
    EXPECT_FALSE(manager.ReadTableId(-1, id));
}

TEST_F(RulesManagerTest, ClearLeavesNoTableUntilTheNextLoadAll)
{
    WriteContent();
    C2DAManager& manager = Load();
    ASSERT_NE(manager.GetTable(20), nullptr);
    manager.Clear();
    EXPECT_EQ(manager.GetTable(20), nullptr);
    EXPECT_EQ(manager.GetTable(105), nullptr);
    int32_t value = 5;
    EXPECT_FALSE(rules->Get2DAInt(20, 1, Value, value));
    EXPECT_EQ(value, 5);
    manager.LoadAll();
    EXPECT_NE(manager.GetTable(20), nullptr);
}

TEST_F(RulesManagerTest, WithoutAnyTableEveryGetterFails)
{
    C2DAManager& manager = Load();
    EXPECT_EQ(manager.GetTable(20), nullptr);
    EXPECT_EQ(manager.GetMasterTable(), nullptr);
    float speed = 2;
    EXPECT_FALSE(rules->Get2DAFloat(105, 1, H(u"speed"), speed));
    EXPECT_EQ(rules->GetFloatFromTable105(1, H(u"speed"), 3.0f), 3.0f);
    int32_t id = 0;
    EXPECT_FALSE(manager.ReadTableId(0, id));
    EXPECT_FALSE(CRules().Get2DAInt(1, 1, Value, id)) << "no manager before the first load";
}

TEST_F(RulesManagerTest, EqualIdsAreDecidedBySourceOrderThenNameOrder)
{
    // The override folder is searched first, so its master table is merged first although its
    // name sorts last; within the data folder, names merge in code-unit order.
    const YDString override_ = MapCategory(scratch, "override", "override");
    const YDString data = MapCategory(scratch, "data", "data");
    scratch.Write("override/m2da_zz.gda", Master({{7, u"over"}}));
    scratch.Write("data/m2da_base.gda", Master({{7, u"base"}, {8, u"parts"}}));
    scratch.Write("data/over.gda", Values({{1, 1}}));
    scratch.Write("data/base.gda", Values({{1, 2}}));
    scratch.Write("data/parts_b.gda", Values({{1, 20}}));
    scratch.Write("data/parts_a.gda", Values({{1, 10}}));
    scratch.Write("data/parts_c.gda", Values({{1, 30}, {2, 31}}));
    scratch.Write("override/parts_z.gda", Values({{2, 99}}));
    ASSERT_TRUE(Add(override_, SourceKindFolder, 1));
    ASSERT_TRUE(Add(data, SourceKindFolder, 100));

    for (int run = 0; run < 3; ++run)
    {
        Load();
        int32_t value = 0;
        EXPECT_TRUE(rules->Get2DAInt(7, 1, Value, value));
        EXPECT_EQ(value, 1);
        EXPECT_TRUE(rules->Get2DAInt(8, 1, Value, value));
        EXPECT_EQ(value, 10);
        EXPECT_TRUE(rules->Get2DAInt(8, 2, Value, value));
        EXPECT_EQ(value, 99);
    }
}

// A kept column answers as the read by hash, and finds its table and column again after the tables
// are cleared or loaded again, also when the new file has the column at another index, and when
// it is read through another rules object.
TEST_F(RulesManagerTest, AKeptColumnFollowsEveryReloadOfItsTable)
{
    WriteContent();
    C2DAManager& manager = Load();
    const RulesColumn kept(20, Value);
    struct Read
    {
        int32_t table;
        int32_t row;
        uint32_t column;
    };
    for (const Read& read : {Read{20, 7, Value}, Read{20, 9, Value}, Read{20, 4, Value}, Read{20, 1, H(u"absent")},
                             Read{999, 1, Value}, Read{50, 1, Value}, Read{105, 4, H(u"speed")}})
    {
        SCOPED_TRACE(testing::Message() << read.table << "/" << read.row);
        const RulesColumn column(read.table, read.column);
        int32_t byHash = -5, byColumn = -5;
        float floatByHash = -5, floatByColumn = -5;
        EXPECT_EQ(rules->Get2DAInt(column, read.row, byColumn), rules->Get2DAInt(read.table, read.row, read.column, byHash));
        EXPECT_EQ(byColumn, byHash);
        EXPECT_EQ(rules->Get2DAFloat(column, read.row, floatByColumn),
                  rules->Get2DAFloat(read.table, read.row, read.column, floatByHash));
        EXPECT_EQ(floatByColumn, floatByHash);
    }

    int32_t value = 0;
    EXPECT_TRUE(rules->Get2DAInt(kept, 7, value));
    EXPECT_EQ(value, 70);
    manager.Clear();
    value = 5;
    EXPECT_FALSE(rules->Get2DAInt(kept, 7, value)) << "the table it found is gone";
    EXPECT_EQ(value, 5);

    // A new first part of the worksheet with a column before "value": the kept index would read it.
    Table moved;
    moved.columns = {{H(u"ID"), Kind::Int}, {H(u"before"), Kind::Int}, {Value, Kind::Int}};
    moved.rows = {{I(7), I(-1), I(71)}, {I(9), I(-1), I(91)}};
    const YDString newer = MapCategory(scratch, "newer", "newer");
    scratch.Write("newer/items_0.gda", AsString(Write(moved)));
    ASSERT_TRUE(Add(newer, SourceKindFolder, 50));
    manager.LoadAll();
    int32_t byHash = 0;
    ASSERT_TRUE(rules->Get2DAInt(20, 7, Value, byHash));
    EXPECT_EQ(byHash, 71) << "the file is read again";
    EXPECT_TRUE(rules->Get2DAInt(kept, 7, value));
    EXPECT_EQ(value, 71);

    // Another rules object over the same content: the column is found in its tables.
    CRules other;
    EXPECT_FALSE(other.Get2DAInt(kept, 7, value)) << "no tables before its first load";
    other.LoadTables();
    rules.reset();
    value = 0;
    byHash = 1;
    EXPECT_TRUE(other.Get2DAInt(kept, 9, value));
    EXPECT_TRUE(other.Get2DAInt(20, 9, Value, byHash));
    EXPECT_EQ(value, byHash);
}
