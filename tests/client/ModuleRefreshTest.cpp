// The content refresh: changed files below the patch and add-in folders lead to model rebuilds
// (only while a module exists), one texture reload, the rule tables read again, the offers and the
// area scripts; the console command answers once it is handed the refresh.

#include "base/globals/ConsoleCommands.h"
#include "client/module/ModuleRefresh.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/client/ModuleTestSupport.h"
#include "tests/resources/rules/GdaTestFiles.h"

#include <optional>

namespace ModuleRefreshTestLocal
{
namespace
{
using namespace ModuleTest;
using YDBase::YDString;

// Runs RefreshModuleResources against real files and compares the ordered strings collected in
// Calls(). The service object and the hooks set by the fixture only log, so an expectation covers
// both which steps ran and in which order. The fixture lays down a starting set of files; a test
// then changes files on disk and refreshes, so the logged rebuilds come from the difference. The
// moduleExists flag, read through a hook, switches the steps that need a module.
struct RefreshServices final : Client::IModuleServices
{
    void RebuildModels(const YDString& modelName) override { Calls().push_back("rebuild " + Narrow(modelName)); }
    void ReloadTextures() override { Calls().push_back("reload textures"); }
    void RefreshAtlases() override { Calls().push_back("atlases refreshed"); }
};

class ModuleRefresh : public ModuleFixture
{
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        Client::RegisterModuleServices(&services);
        PathCategories* categories = YDBase::GetPathCategories();
        for (const auto& [name, folder] : {std::pair{u"PATCH", "refresh/patch/"}, std::pair{u"ADDINS", "refresh/addins/"},
                                           std::pair{u"OVERRIDE", "refresh/override/"}})
        {
            std::filesystem::create_directories(Folders() / folder);
            categories->Add(YDString(name), Fixtures::WideText(Folders() / folder));
        }
        // Written before the sources and hooks are set up, so these files belong to the known
        // state: old.mmh has to exist here for its later deletion to count as a change.
        WriteBytes("refresh/patch/old.mmh", {'o'});
        WriteBytes("refresh/override/base.txt", {'b'});
        WriteBytes("refresh/addins/extra/Module/override/keep.gda", GdaTest::Write(GdaTest::IdValueTable({{1, 1}})));
        for (const char16_t* source : {u"PATCH:", u"ADDINS:extra\\Module\\override\\", u"OVERRIDE:"})
            ASSERT_TRUE(Manager().AddSource(YDString(source), YDResMan::SourceKindFolderTree, 10));
        rules->LoadTables();
        // The instance is a plain pointer into the optional, so TearDown sets it to null before
        // rules.reset() destroys the object.
        CRules::SetInstance(&*rules);
        ::ModuleRefresh::SetHooks({[this] { return moduleExists; }, [] { Calls().push_back("offers refreshed"); },
                                   [] { Calls().push_back("area scripts"); }});
        Calls().clear();
    }
    void TearDown() override
    {
        ::ModuleRefresh::SetHooks({});
        // The console command keeps the handed function in global state. The console test expects
        // no call before its own handover, so a function left behind would break a repeated run.
        Globals::SetModuleResourceRefresh(nullptr);
        CRules::SetInstance(nullptr);
        // The tables hold their files: they go first, so that the sources empty and go.
        rules.reset();
        for (const char16_t* source : {u"PATCH:", u"ADDINS:extra\\Module\\override\\", u"OVERRIDE:"})
            Manager().RemoveSource(YDString(source));
        Manager().Update(0);
        std::filesystem::remove_all(Folders() / "refresh");
        for (const char16_t* category : {u"PATCH", u"ADDINS", u"OVERRIDE"})
            YDBase::GetPathCategories()->Remove(YDString(category));
        ModuleFixture::TearDown();
    }

    // The hook reads this through the captured this pointer at call time, so a test can still
    // change it after SetUp.
    bool moduleExists = true;
    RefreshServices services;
    // Optional, so that TearDown can destroy the tables before the sources rather than with the
    // fixture.
    std::optional<CRules> rules{std::in_place};
};

TEST_F(ModuleRefresh, ChangedFilesRebuildTheirModelsAndReloadTexturesOnceAndTheRulesSeeNewTables)
{
    // Each changed model file gets its own rebuild, named without its folder: models/c_body.msh is
    // logged as "rebuild c_body.msh". The two textures share one reload, and readme.txt causes no
    // call.
    WriteBytes("refresh/patch/models/c_body.msh", {'m'});
    WriteBytes("refresh/patch/models/c_body.phy", {'p'});
    WriteBytes("refresh/patch/tex_a.dds", {'d'});
    WriteBytes("refresh/patch/tex_b.tga", {'t'});
    WriteBytes("refresh/patch/readme.txt", {'r'});
    std::filesystem::remove(Folders() / "refresh/patch/old.mmh");
    WriteBytes("refresh/addins/extra/Module/override/fresh.gda", GdaTest::Write(GdaTest::IdValueTable({{7, 70}})));
    WriteBytes("refresh/override/skip.skl", {'s'});
    // The file is already on disk but its table is unknown, so the later non-null result must come
    // from the refresh.
    ASSERT_EQ(rules->GetManager()->GetTableByName(YDString(u"fresh")), nullptr);

    RefreshModuleResources(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"rebuild c_body.msh", "rebuild c_body.phy", "rebuild old.mmh",
                                                 "reload textures", "atlases refreshed", "offers refreshed",
                                                 "area scripts"}))
        << "OVERRIDE: is not one of the refreshed folders";
    EXPECT_NE(rules->GetManager()->GetTableByName(YDString(u"fresh")), nullptr);

    Calls().clear();
    // The first refresh took the new state as known, so only the two steps that need no changed
    // file remain.
    RefreshModuleResources(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"offers refreshed", "area scripts"})) << "nothing changed since";
}

TEST_F(ModuleRefresh, WithoutAModuleNoModelIsRebuiltAndNoAreaScriptRuns)
{
    moduleExists = false;
    WriteBytes("refresh/patch/c_body.msh", {'m'});
    WriteBytes("refresh/patch/tex.xds", {'x'});
    RefreshModuleResources(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"reload textures", "atlases refreshed", "offers refreshed"}));
}

TEST_F(ModuleRefresh, TheConsoleCommandRunsTheRefreshItIsHanded)
{
    // A model file without a texture: the atlases are refreshed, but "reload textures" is absent.
    WriteBytes("refresh/patch/c_new.skl", {'s'});
    // The answer is the same with and without a refresh handed over, so only the log shows whether
    // one ran.
    EXPECT_EQ(YDString(Globals::RefreshModuleResources(u"")), YDString(u"Module Resources Refreshed"));
    EXPECT_TRUE(Calls().empty()) << "nothing is handed over yet";
    Globals::SetModuleResourceRefresh(&RefreshModuleResources);
    EXPECT_EQ(YDString(Globals::RefreshModuleResources(u"")), YDString(u"Module Resources Refreshed"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"rebuild c_new.skl", "atlases refreshed", "offers refreshed",
                                                 "area scripts"}));
}
}
}
