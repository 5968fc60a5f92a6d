// The area list: its entries, the stepped area load and update, the lookups, the add-in area
// scripts of the "PRCSCR_" tables and the fallback listing of the campaign's override folder.

#include "client/module/CSAreaList.h"
#include "tests/client/ModuleObjectSupport.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>
#include <set>

namespace AreaListTestLocal
{
namespace
{
using namespace ModuleObjectTest;
using Gff32Test::Builder;
using YDBase::YDString;

// The id counts only when hasId is set. {"b", false, 0} therefore stands for a file without an
// "Area_ID" field, not for an entry whose id is 0.
struct ListEntry
{
    const char* name; // null: no "Area_Name"
    bool hasId;
    uint32_t id;
};

// Builds the list file in memory: one struct per entry, holding only the fields that entry has.
// The list goes onto struct 0 after the loop, once the indices of all entry structs are known.
std::vector<uint8_t> AreaListFile(const std::vector<ListEntry>& entries)
{
    Builder b;
    std::vector<uint32_t> elements;
    for (const ListEntry& entry : entries)
    {
        elements.push_back(b.AddStruct(0));
        if (entry.hasId)
            b.Word(elements.back(), "Area_ID", GFF32::TypeDWORD, entry.id);
        if (entry.name)
            b.ResRef(elements.back(), "Area_Name", entry.name);
    }
    b.List(0, "Area_List", elements);
    return b.Write("LST ");
}

// A "PRCSCR_" table of (AreaListName, Script) rows; joined tables keep the first row of an id,
// so each table numbers its rows from its own first id.
std::vector<uint8_t> ScriptTable(const std::vector<std::pair<std::u16string, std::u16string>>& rows, int32_t firstId = 0)
{
    GdaTest::Table table;
    table.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                     {GdaTest::H(u"AreaListName"), GdaTest::Kind::String},
                     {GdaTest::H(u"Script"), GdaTest::Kind::String}};
    // Five rows from 0 take the ids 0 to 4, so tables that start at 100 and 200 share no id with
    // them.
    int32_t id = firstId;
    for (const auto& [list, script] : rows)
        table.rows.push_back({GdaTest::I(id++), GdaTest::S(list), GdaTest::S(script)});
    return GdaTest::Write(table);
}

class AreaList : public ModuleWorld
{
protected:
    // Keeps the list's own order; a caller that doesn't care about the order has to sort.
    std::vector<std::string> Scripts(const CSAreaList& list)
    {
        std::vector<std::string> out;
        for (const YDString& script : list.GetAddInAreaScripts())
            out.push_back(Narrow(script));
        return out;
    }
};

TEST_F(AreaList, LoadsItsEntriesAndOneAreaPerStep)
{
    // The third entry has an id but no name and is dropped. Four entries thus give a count of 3,
    // and "c" ends up at index 2.
    Write("entry.lst", AreaListFile({{"Area_A", true, 0x10}, {"b", false, 0}, {nullptr, true, 0x11}, {"c", false, 0}}));
    Mount();
    CSAreaList list(u"entry", u"Camp");
    ASSERT_EQ(list.Load(), 1);
    ASSERT_EQ(list.GetAreaCount(), 3);
    // Resource names are kept in lower case: "Area_A" in the file becomes "area_a".
    EXPECT_EQ(Narrow(list.GetEntries()[0].resourceName), "area_a");
    EXPECT_EQ(list.GetEntries()[0].id, 0x10u);
    EXPECT_EQ(list.GetEntries()[1].id, InvalidObjectId);

    std::vector<int32_t> results;
    // Three calls load one area each and answer 0. The fourth finds nothing left and answers 1;
    // the fifth shows that this answer repeats without creating anything again.
    for (int i = 0; i < 5; ++i)
        results.push_back(list.LoadAreas());
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 1, 1}));
    // 0x10 is logged as 16, and -1 is the InvalidObjectId of an entry without an id of its own.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create area_a 16", "create b -1", "create c -1"}));
    EXPECT_NE(list.GetEntries()[1].id, InvalidObjectId) << "a loaded entry holds its area's id";

    struct Lookup
    {
        int32_t index;
        bool found;
    };
    // With three areas the valid indices are 0 to 2, so -1 and 3 lie just outside either end and
    // must give null.
    for (const Lookup& l : {Lookup{-1, false}, Lookup{0, true}, Lookup{2, true}, Lookup{3, false}})
        EXPECT_EQ(list.GetAreaAt(l.index) != nullptr, l.found) << l.index;
    EXPECT_EQ(list.GetAreaById(0x10), list.GetAreaAt(0));
    EXPECT_EQ(list.GetAreaById(0x99), nullptr);
    EXPECT_EQ(list.IndexOfArea(list.GetEntries()[2].id), 2);
    EXPECT_EQ(list.IndexOfArea(0x99), -1);
    // The tag belongs to the loaded area. The list file holds only names and ids, so this lookup
    // needs the areas to be loaded first.
    EXPECT_EQ(list.FindAreaByTag(u"tag_b!"), list.GetAreaAt(1));
    EXPECT_EQ(list.FindAreaByTag(u"tag_z"), nullptr);

    Calls().clear();
    list.StartAreas();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start area_a", "start b", "start c"}));
}

// Result 18 is neither 0 (an area was loaded) nor 1 (all done), so a loop that runs while the
// answer is 0 also ends on a failure.
TEST_F(AreaList, AnAreaWhoseIdIsTakenOrWhoseLoadFailsStopsWith18)
{
    struct Case
    {
        std::vector<ListEntry> entries;
        int32_t loadedBefore;
    };
    constexpr ObjectId taken = 0x55u;
    // An object already holds the id that the list asks for.
    class Holder final : public CGameObject
    {
    public:
        // SetId stores whatever id the registry answers, so the assertion below is what proves
        // that 0x55 itself was granted.
        Holder() : CGameObject(GameObjectType::Item, InvalidObjectId) { SetId(ObjectRegistry::Register(0x55u, this)); }
        // Takes the entry out before the object on the stack dies; otherwise the registry would
        // keep a pointer to a dead object.
        ~Holder() override { ObjectRegistry::UnregisterId(GetId()); }
    } holder;
    ASSERT_EQ(holder.GetId(), taken);
    // In both cases "a" loads and the second entry fails: first because id 0x55 is held, then
    // because the load of "broken" fails. One area is loaded before the stop either way.
    const Case cases[] = {{{{"a", false, 0}, {"b", true, 0x55}}, 1}, {{{"a", false, 0}, {"broken", false, 0}}, 1}};
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(ModuleTest::Folders() / folder);
        Write("entry.lst", AreaListFile(c.entries));
        Mount();
        {
            // The inner scope ends the list before the last count. Live() must fall from 1 to 0
            // there, which shows that the list destroys the areas it loaded.
            CSAreaList list(u"entry", u"Camp");
            ASSERT_EQ(list.Load(), 1);
            int32_t result = 0;
            int32_t loaded = 0;
            // Counts the answers of 0 and keeps the first other one: 0, then 18, gives loaded 1
            // and result 18.
            while ((result = list.LoadAreas()) == 0)
                ++loaded;
            EXPECT_EQ(result, 18);
            EXPECT_EQ(loaded, c.loadedBefore);
            EXPECT_EQ(Area::Live(), c.loadedBefore) << "a failed area is not kept";
        }
        EXPECT_EQ(Area::Live(), 0);
        // Removes this case's source, so that the next round reads its own "entry.lst".
        Manager().RemoveSource(sourceName);
        Manager().Update(0);
    }
}

TEST_F(AreaList, StepsOneAreaPerFrameAndRunsTheAddInScriptsFirst)
{
    Write("entry.lst", AreaListFile({{"a", false, 0}, {"b", false, 0}, {"c", false, 0}}));
    Write("prcscr_test.gda", ScriptTable({{u"any", u"s_any"}}));
    Mount();
    CSAreaList list(u"entry", u"Camp");
    ASSERT_EQ(list.Load(), 1);
    // Updates need loaded areas, so the list is loaded to its end first.
    while (list.LoadAreas() == 0)
    {
    }
    Calls().clear();
    std::vector<int32_t> results;
    for (int i = 0; i < 6; ++i)
        results.push_back(list.StepAreaUpdate());
    // Each 1 stands for one updated area. The 0 closes a round: the fourth call updates nothing,
    // and the fifth starts again at "a". Six calls thus make five updates.
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 1, 0, 1, 1}));
    // The script is logged once although a second round has begun, and it comes before the first
    // update.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"script s_any -1 1 80", "update a", "update b", "update c", "update a",
                                                 "update b"}));
    EXPECT_TRUE(list.HaveScriptsRun());
}

TEST_F(AreaList, AddInScriptsAreSelectedByListNameAndCollectedAfresh)
{
    Write("prcscr_first.gda", ScriptTable({{u"any", u"s_any"},
                                           {u"ANY", u"s_upper_any"},
                                           {u"Entry", u"s_entry"},
                                           {u"other", u"s_other"},
                                           {u"any", u"mem000_additem"}}));
    Write("prcscr_second.gda", ScriptTable({{u"entry", u"s_second"}}, 100));
    // The name does not begin with "prcscr", so this table is ignored even though its "any" row
    // would suit every list.
    Write("notprcscr.gda", ScriptTable({{u"any", u"s_never"}}, 200));
    Mount();
    struct Case
    {
        const char16_t* list;
        const char16_t* module;
        std::vector<std::string> scripts;
    };
    // A row is taken if its list name is exactly "any" or equals this list's name regardless of
    // case. "Entry" therefore matches u"entry", while "ANY" matches only the list that is itself
    // called u"any". The row for mem000_additem is left out for "Camp" and taken for "Single
    // Player".
    const Case cases[] = {
        {u"entry", u"Camp", {"s_any", "s_entry", "s_second"}},
        {u"any", u"Camp", {"s_any", "s_upper_any"}},
        {u"elsewhere", u"Single Player", {"s_any", "mem000_additem"}},
    };
    for (const Case& c : cases)
    {
        // Load is not called: collecting needs only the two names given here.
        CSAreaList list(c.list, c.module);
        const int32_t count = list.CollectAddInAreaScripts();
        std::vector<std::string> expected = c.scripts;
        std::vector<std::string> actual = Scripts(list);
        // Both sides are sorted because the order in which the tables are joined is not part of
        // what is checked.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << Narrow(c.list);
        EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
        // A refresh collects again: the list is replaced, so each script still runs once.
        EXPECT_EQ(list.CollectAddInAreaScripts(), count);
        Calls().clear();
        list.RunAddInAreaScripts();
        EXPECT_EQ(Calls().size(), expected.size());
    }
}

TEST_F(AreaList, WithoutItsResourceTheListTakesTheCampaignOverrideAreas)
{
    // Runs before the override folder is mounted, so neither source of areas exists and Load
    // answers 0.
    CSAreaList empty(u"missing", u"Fallback Camp");
    EXPECT_EQ(empty.Load(), 0) << "no list and no override folder";

    // The contents are no real area data. Load only gathers names here, so the files need not be
    // readable as areas; notes.txt checks that other extensions are skipped.
    ModuleTest::Folders().Write("install/modules/Fallback Camp/override/x1.are", "stand-in");
    ModuleTest::Folders().Write("install/modules/Fallback Camp/override/x2.are", "stand-in");
    ModuleTest::Folders().Write("install/modules/Fallback Camp/override/notes.txt", "x");
    MountFolder("install/modules/Fallback Camp/override", u"MODULES:Fallback Camp\\override\\");
    CSAreaList list(u"missing", u"Fallback Camp");
    ASSERT_EQ(list.Load(), 1);
    // A set, because the folder listing has no promised order. The ids are InvalidObjectId since a
    // file name carries none.
    std::set<std::pair<std::string, ObjectId>> entries;
    for (const CSAreaList::Entry& entry : list.GetEntries())
        entries.emplace(Narrow(entry.resourceName), entry.id);
    EXPECT_EQ(entries, (std::set<std::pair<std::string, ObjectId>>{{"x1", InvalidObjectId}, {"x2", InvalidObjectId}}));
}
}
}
