// The loading mode's start steps after the mount: each failure ends in its error code, and a
// module that loads becomes the application's module with its areas started.

#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleRefresh.h"
#include "client/module/ModuleStart.h"
#include "tests/client/ModuleObjectSupport.h"
#include "tests/resources/rules/GdaTestFiles.h"

namespace ModuleStartStepsTestLocal
{
namespace
{
using namespace ModuleObjectTest;
using Gff32Test::Builder;

// Struct 0 is the root here and carries both fields. A null minimumVersion leaves Mod_MinGameVer
// out altogether instead of writing an empty one.
std::vector<uint8_t> DescriptionWith(const char* minimumVersion, const char* areaList)
{
    Builder b;
    if (minimumVersion)
        b.String(0, "Mod_MinGameVer", minimumVersion);
    b.ResRef(0, "Mod_Entry_ArLst", areaList);
    return b.Write("IFO ");
}

// Each name gets an element struct of its own; the list on struct 0 then refers to them by the
// indices AddStruct returned, so {"a", "b"} gives two entries in that order.
std::vector<uint8_t> AreaListOf(const std::vector<const char*>& names)
{
    Builder b;
    std::vector<uint32_t> elements;
    for (const char* name : names)
    {
        elements.push_back(b.AddStruct(0));
        b.ResRef(elements.back(), "Area_Name", name);
    }
    b.List(0, "Area_List", elements);
    return b.Write("LST ");
}

using ModuleStartSteps = ModuleWorld;

// Runs the steps after the mount as the loading mode does: a step answering 0 runs again, 1 goes
// on; anything else ends the work. 1 when every step finished.
int32_t RunSteps(GameModeLoadingData& data)
{
    using Step = int32_t (*)(GameModeLoadingData*);
    const Step steps[] = {&ModuleStart::CreateModule, &ModuleStart::LoadModule, &ModuleStart::LoadAreaList,
                          &ModuleStart::LoadAreas, &ModuleStart::FinishLoading};
    for (Step step : steps)
    {
        int32_t result = 0;
        // A step that keeps answering 0 is given up after 100 frames. The 0 is then returned as
        // the outcome, so the test fails instead of hanging.
        for (int frame = 0; frame < 100 && (result = step(&data)) == 0; ++frame)
        {
        }
        if (result != 1)
            return result;
    }
    return 1;
}

TEST_F(ModuleStartSteps, EachFailureEndsInItsErrorCode)
{
    struct Case
    {
        const char* what;
        bool description;
        const char* minimumVersion;
        std::vector<const char*> areas; // empty: no area list
        int32_t result;
    };
    // "1.31" is refused and "1.30" loads, so these two cases stand on either side of the accepted
    // version. Code 18 covers both a missing area list and an area that does not load.
    const Case cases[] = {
        {"no description", false, nullptr, {}, 17},
        {"newer game", true, "1.31", {"a"}, 34},
        {"no area list", true, nullptr, {}, 18},
        {"an area fails", true, nullptr, {"a", "broken"}, 18},
        {"loads", true, "1.30", {"a", "b"}, 1},
    };
    for (const Case& c : cases)
    {
        // The folder outlives a case, so it is emptied first: otherwise "no area list" would find
        // the entry.lst that "newer game" wrote just before it.
        std::filesystem::remove_all(ModuleTest::Folders() / folder);
        std::filesystem::create_directories(ModuleTest::Folders() / folder);
        // Gives the folder some content even in the first case, where neither of the writes below
        // runs.
        ModuleTest::Folders().Write(folder + "readme.txt", "x");
        if (c.description)
            Write("CAMPAIGN.ifo", DescriptionWith(c.minimumVersion, "entry"));
        if (!c.areas.empty())
            Write("entry.lst", AreaListOf(c.areas));
        Mount();
        // Cleared after the mount, so that only what the steps record is counted.
        Calls().clear();
        GameModeLoadingData data(GameModeLoadingData::StartModule);
        data.names.Add(u"stepmod");
        EXPECT_EQ(RunSteps(data), c.result) << c.what;
        CCModule* module = app->GetModule();
        // A failed start also leaves its module with the application, already named from the
        // loading data.
        ASSERT_NE(module, nullptr) << c.what;
        EXPECT_EQ(module->GetModuleName(), YDBase::YDString(u"stepmod"));
        if (c.result == 18 && c.areas.empty())
        {
            EXPECT_EQ(module->GetAreaList(), nullptr) << "a list that names no area is deleted";
        }
        if (c.result == 1)
        {
            EXPECT_TRUE(module->IsStarted());
            EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "start a"), 1);
        }
        // Unloading must destroy the areas of a failed start too: with {"a", "broken"}, the first
        // area comes before the failure.
        app->UnloadModule();
        EXPECT_EQ(Area::Live(), 0) << c.what;
        Manager().RemoveSource(sourceName);
        Manager().Update(0);
    }
}

// A content refresh while the module runs collects the area list's add-in scripts afresh and runs
// each of them once, however many refreshes came before.
TEST_F(ModuleStartSteps, ARefreshRunsTheAreaScriptsOncePerRefresh)
{
    Write("CAMPAIGN.ifo", DescriptionWith(nullptr, "entry"));
    Write("entry.lst", AreaListOf({"a"}));
    GdaTest::Table table;
    table.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int},
                     {GdaTest::H(u"AreaListName"), GdaTest::Kind::String},
                     {GdaTest::H(u"Script"), GdaTest::Kind::String}};
    // The row says "any" while the list is called "entry", and its script is still expected to
    // run.
    table.rows.push_back({GdaTest::I(0), GdaTest::S(u"any"), GdaTest::S(u"s_any")});
    Write("prcscr_refresh.gda", GdaTest::Write(table));
    Mount();
    GameModeLoadingData data(GameModeLoadingData::StartModule);
    data.names.Add(u"refreshmod");
    ASSERT_EQ(RunSteps(data), 1);
    for (int refresh = 1; refresh <= 3; ++refresh)
    {
        // Emptied for each round, so scripts piling up over refreshes would show as a count of 2
        // in the second round.
        Calls().clear();
        RefreshModuleResources(false);
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "script s_any -1 1 80"), 1) << "refresh " << refresh;
    }
}
}
}
