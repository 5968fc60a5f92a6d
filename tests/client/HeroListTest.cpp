// The hero list: every hero folder with a save, newest first, described from its newest save and
// the rules tables; the import filter of the character generator; selecting heroes.

#include "SaveLoadTestSupport.h"

#include "client/module/CCModule.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"

#include <optional>

namespace HeroListTestLocal
{
using namespace SaveLoadTest;
using SaveLoadFixture::Metadata;
using SaveLoadFixture::WriteMetadata;

namespace
{
// A null argument leaves the field as Metadata starts it, while u"" sets it to an empty text. The
// tests use both.
Metadata Hero(const char16_t* name, const char16_t* modules, const char16_t* tags)
{
    Metadata m;
    m.heroName = name;
    if (modules)
        m.moduleNames = modules;
    if (tags)
        m.moduleTags = tags;
    return m;
}

// Adds rules tables of its own to the save and load world, so that class, race and background
// names come from known rows.
class HeroList : public SaveLoadWorld
{
protected:
    void SetUp() override
    {
        SaveLoadWorld::SetUp();
        C2DAManager::SetSleepFunction([](uint32_t) {});
        YDResMan::RegisterDirectorySourceFactories(Manager());
        Manager().SetSuspendCount(0);
        // The category must exist before AddSource below names the folder through it, and the
        // tables are written before the folder is mounted.
        YDBase::GetPathCategories()->Add(YDString(u"HERODATA"), Wide(scratch / "data/"));
        ASSERT_TRUE(SaveLoadFixture::WriteHeroTables(scratch / "data"));
        ASSERT_TRUE(Manager().AddSource(YDString(u"HERODATA:"), YDResMan::SourceKindFolderTree, 10));
        // Built here and not with the fixture, because the tables can be read just once their
        // folder is mounted.
        rules.emplace();
        rules->LoadTables();
        // The game layer's own rules come back before it shuts down, which deletes them.
        gameRules = CRules::GetInstance();
        CRules::SetInstance(&*rules);
    }

    void TearDown() override
    {
        // A module left loaded by a test is unloaded while these rules are still in place.
        if (app->GetModuleId() != InvalidObjectId)
            app->UnloadModule();
        // The previous rules are put back before this object is destroyed, so the global pointer
        // does not dangle.
        CRules::SetInstance(gameRules);
        rules.reset();
        // The source goes before the path category that its name is built on.
        Manager().RemoveSource(YDString(u"HERODATA:"));
        Manager().Update(0);
        YDBase::GetPathCategories()->Remove(YDString(u"HERODATA"));
        C2DAManager::SetSleepFunction(nullptr);
        SaveLoadWorld::TearDown();
    }

    YDResMan::ResourceManager& Manager() { return YDResMan::ResourceManager::Instance(); }

    // From here the module is reached through its id in the application. A test that loads a
    // second one unloads the first itself; TearDown unloads the last.
    void LoadModule(const char16_t* name)
    {
        auto* module = new CCModule(YDString(name));
        app->SetModuleId(module->GetId());
    }

    // Gives "name@folder", since the two can differ: the name comes from the save's metadata, as
    // in "Brann the Tall@Brann".
    std::vector<std::string> Heroes() const
    {
        std::vector<std::string> out;
        for (const HeroInfo* hero : proxy->GetHeroList())
            out.push_back(Narrow(hero->name.Value()) + "@" + Narrow(hero->heroFolder));
        return out;
    }

    std::optional<CRules> rules;
    CRules* gameRules = nullptr;
};
}

TEST_F(HeroList, HeroesAreListedNewestFirstFromTheirNewestSave)
{
    Metadata brann;
    brann.heroName = u"Brann the Tall";
    brann.area = u"Old Mill";
    brann.secondsPlayed = 7322;
    brann.level = 4;
    brann.heroClass = 2;
    brann.race = 2;
    brann.gender = 1;
    brann.background = 4;
    // Alda's newest save is older than Brann's, though Alda comes first by name.
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1", "savegame.das", 1000}));
    // An older save with another name: if it were used, the hero would be listed as "Old".
    ASSERT_TRUE(WriteSave({"Brann", "Slot_1", "old.das", 1500, {'d'}, WriteMetadata(Hero(u"Old", nullptr, nullptr))}));
    ASSERT_TRUE(WriteSave({"Brann", "AutoSave_2", "savegame.das", 2000, {'d'}, WriteMetadata(brann)}));
    // The newest of Brann's saves by time, but without content. It must not count, which is why
    // the hero's time stays 2000 and not 3000.
    ASSERT_TRUE(WriteSave({"Brann", "QuickSave_1", "empty.das", 3000, {}}));
    SaveLoadFixture::WriteFile(Players() / "Brann/Saves/AutoSave_2/screen.dds", {'s'});
    // A hero whose one save is empty is left out altogether, although 4000 would put it ahead of
    // Brann.
    ASSERT_TRUE(WriteSave({"Empty", "Slot_1", "zero.das", 4000, {}}));
    SaveLoadFixture::WriteFile(Players() / "loose.txt", {'x'});
    // A folder name that is not one path component on the game's side is never listed.
    ASSERT_TRUE(WriteSave({"Cyra\\..", "Slot_1", "savegame.das", 5000}));

    // Builds the list and selects its first hero, as the checks of the current hero show. Alda's
    // save was written without metadata, so the folder name serves as the name.
    proxy->ResetForMainMenu();
    ASSERT_EQ(Heroes(), (std::vector<std::string>{"Brann the Tall@Brann", "Alda@Alda"}));
    EXPECT_EQ(Narrow(proxy->GetCurrentHero()), "Brann the Tall");
    EXPECT_EQ(Narrow(proxy->GetCurrentHeroDir()), "Brann");

    const HeroInfo& hero = *proxy->GetHeroList()[0];
    EXPECT_EQ(hero.timeStamp, 2000);
    // The picture comes from the folder of the save that was chosen, and the path uses the game's
    // backslashes.
    EXPECT_TRUE(Narrow(hero.screenshot.Value()).ends_with("Brann\\Saves\\AutoSave_2\\screen.dds"));
    EXPECT_EQ(Narrow(hero.lastPlayed.Value()), "D2000");
    // 7322 seconds are 2 * 3600 + 2 * 60 + 2.
    EXPECT_EQ(Narrow(hero.timePlayed.Value()), "02h02m02s");
    EXPECT_EQ(Narrow(hero.lastLocation.Value()), "Old Mill");
    EXPECT_EQ(hero.level.Value(), 4);
    EXPECT_EQ(hero.classId.Value(), 2);
    // The metadata holds row numbers and the hero holds string ids looked up in the tables: class
    // 2 gives 1002, race 2 gives 2002 and gender 1 gives 3001.
    EXPECT_EQ(hero.heroClass.Value().GetStringId(), 1002u);
    EXPECT_EQ(hero.race.Value().GetStringId(), 2002u);
    EXPECT_EQ(hero.gender.Value().GetStringId(), 3001u);
    EXPECT_EQ(hero.background.Value().GetStringId(), 4042u) << "the race's label names the background column";

    const HeroInfo& plain = *proxy->GetHeroList()[1];
    EXPECT_EQ(plain.level.Value(), -1) << "no metadata";
    EXPECT_EQ(plain.classId.Value(), -1);
    EXPECT_EQ(plain.heroClass.Value().GetStringId(), TlkString::NoStringId);
    EXPECT_TRUE(plain.timePlayed.Value().IsEmpty());
    EXPECT_TRUE(plain.screenshot.Value().IsEmpty());
}

// The save times fall from 6000 to 2000 in the order written, so each expected list is this order
// with the filtered heroes taken out.
TEST_F(HeroList, TheImportFilterFollowsTheModulesOverridesOrItsName)
{
    ASSERT_TRUE(WriteSave({"Accepted", "Slot_1", "s.das", 6000, {'d'}, WriteMetadata(Hero(u"Accepted", u"a;", u"core;dlc1;"))}));
    ASSERT_TRUE(WriteSave({"Foreign", "Slot_1", "s.das", 5000, {'d'}, WriteMetadata(Hero(u"Foreign", u"a;", u"core;dlc2;"))}));
    ASSERT_TRUE(WriteSave({"Unknown", "Slot_1", "s.das", 4000, {'d'}, WriteMetadata(Hero(u"Unknown", nullptr, u"x;"))}));
    ASSERT_TRUE(WriteSave({"Played", "Slot_1", "s.das", 3000, {'d'}, WriteMetadata(Hero(u"Played", u"qmk;testmod;", u""))}));
    ASSERT_TRUE(WriteSave({"Sequel", "Slot_1", "s.das", 2000, {'d'}, WriteMetadata(Hero(u"Sequel", u"qmk_dlc;", u""))}));

    // "testmod" has a row: only heroes whose every tag it accepts come along.
    LoadModule(u"testmod");
    EXPECT_TRUE(Send("RefreshHeroesForImportMessage"));
    // Foreign is out because of its tag "dlc2". Played has "testmod" among its modules and still
    // comes along: for a module with a row the names do not decide.
    EXPECT_EQ(Heroes(), (std::vector<std::string>{"Accepted@Accepted", "Unknown@Unknown", "Played@Played",
                                                  "Sequel@Sequel"}));
    app->UnloadModule();

    // "qmk" has none: a hero who played it stays behind; one who played "qmk_dlc" did not play it.
    LoadModule(u"qmk");
    EXPECT_TRUE(Send("RefreshHeroesForImportMessage"));
    // Without a row the tags do not decide, so Foreign is back. Names are compared as whole
    // entries: "qmk;testmod;" contains "qmk", "qmk_dlc;" does not.
    EXPECT_EQ(Heroes(), (std::vector<std::string>{"Accepted@Accepted", "Foreign@Foreign", "Unknown@Unknown",
                                                  "Sequel@Sequel"}));
    EXPECT_TRUE(Send("RefreshHeroesMessage"));
    EXPECT_EQ(Heroes().size(), 5u) << "without the filter every hero is listed";
    // Covers all three refreshes of this test. None of them left the list empty, which is the case
    // that switches the import off.
    EXPECT_EQ(std::count_if(Calls().begin(), Calls().end(), [](const std::string& call) { return call.starts_with("screen"); }),
              0)
        << "the character generator's import stays as it is";
}

TEST_F(HeroList, NoHeroToImportTurnsTheCharacterGeneratorsImportOff)
{
    ASSERT_TRUE(WriteSave({"Played", "Slot_1", "s.das", 3000, {'d'}, WriteMetadata(Hero(u"Played", u"qmk;", u""))}));
    LoadModule(u"qmk");
    // The one hero has played "qmk" and is filtered out, so the list ends up empty.
    EXPECT_TRUE(Send("RefreshHeroesForImportMessage"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"screen 1 ImportEnabled=0"});
}

TEST_F(HeroList, SelectingAHeroListsItsSaves)
{
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1", "s.das", 2000}));
    ASSERT_TRUE(WriteSave({"Alda", "Slot_2", "s.das", 2100}));
    ASSERT_TRUE(WriteSave({"Brann", "Slot_1", "s.das", 1000, {'d'}, WriteMetadata(Hero(u"Brann", nullptr, nullptr))}));
    proxy->ResetForMainMenu();
    // The index counts in the sorted list: Alda, with her newest save at 2100, is 0 and Brann, at
    // 1000, is 1.
    EXPECT_TRUE(Send("SelectHeroMessage 1"));
    EXPECT_EQ(Narrow(proxy->GetCurrentHero()), "Brann");
    EXPECT_EQ(Narrow(proxy->GetCurrentHeroDir()), "Brann");
    EXPECT_EQ(proxy->GetSaveFileList().Size(), 1);

    EXPECT_TRUE(Send("SelectHeroMessage 0"));
    // The message still counts as handled although the list has just two heroes.
    EXPECT_TRUE(Send("SelectHeroMessage 5"));
    EXPECT_EQ(Narrow(proxy->GetCurrentHeroDir()), "Alda") << "an index beyond the list keeps the hero selected before";
    EXPECT_EQ(proxy->GetSaveFileList().Size(), 2) << "and still lists its saves";
}
}
