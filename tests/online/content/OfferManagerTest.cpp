// The offer catalogue over the real resource manager: an "offers.xml" in the settings folder,
// offer folders below the player's and the program's "Offers" folders, and what the manager makes
// of them: the list in priority order, the texts in the player's language, the game-version check,
// the layers in each offer's band, the module layers of a module's mount and the shutdown's
// removal. The layers are recorded on their way into the resource manager.

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "online/content/OfferManager.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "tests/online/content/ContentLayersSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace OfferManagerTestLocal
{
using ContentTest::Layer;
using ContentTest::Narrow;
using ContentTest::Wide;
using YDBase::YDString;

// The second field of an expected Layer. An offer's own folder, its core folder and its module
// folder are mounted as flat layers, the folders below those as trees. The first test mounts an
// override folder again by passing a plain 1 to AddSource, so kTree has to stay the number that
// AddSource takes.
constexpr uint32_t kFlat = 0;
constexpr uint32_t kTree = 1;

// Each with a file of its own: a flat folder with no file is no layer.
const char* const kCoreFolders[] = {"core", "core/data",          "core/env",           "core/audio/sound",
                                    "core/audio/vo/en-us", "core/locale/en-us",  "core/patch",
                                    "core/override",      "core/textures/medium", "core/textures/patch_medium"};
// An offer that has these eight folders counts in the result of SetModuleLayers. One with fewer
// still gets its layers but adds nothing to the number: the offer "part" has one folder, gets one
// layer, and the call returns 1 for "full" alone. The list has no texture folders, so the
// priorities of a module skip one step: 199986, 199985, 199984, then 199982.
const char* const kModuleFolders[] = {"module", "module/data",         "module/env",          "module/audio/sound",
                                      "module/audio/vo/en-us", "module/locale/en-us", "module/patch",
                                      "module/override"};

// Builds the text of offers.xml by pasting strings together without escaping them, so a caller
// passes values that are already valid inside an attribute or an element.
struct Offers
{
    // An "OfferItem" with the four numbers the list needs unless the caller writes its own.
    static std::string Item(const std::string& uid, const std::string& priority, int type, const std::string& body = "",
                            const std::string& attributes = "", bool withPrice = true)
    {
        // The priority is text so that a test can write forms such as 010 or 0x10. The extra
        // attributes follow the closing quote of Presentation directly and must therefore begin
        // with a blank. With withPrice false the body may bring a Price of its own, as the offer
        // "cheap" does with the text abc, or leave it out altogether.
        return "<OfferItem UID=\"" + uid + "\" Priority=\"" + priority + "\" Presentation=\"1\"" + attributes + ">" +
               "<Type>" + std::to_string(type) + "</Type>" + (withPrice ? "<Price>100</Price>" : "") + body +
               "</OfferItem>\n";
    }
    static std::string File(const std::string& items)
    {
        // Empty items give a valid list without offers. That is not the same as an unreadable
        // file: the last test reloads the one with true and the other with false.
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OfferList>\n" + items + "</OfferList>\n";
    }
};

// A test writes offer folders and the list below m_dir, then calls Load, whose new manager reads
// the list and mounts through m_layers into the real resource manager. That resource manager, the
// path categories and the service table are shared by the whole process, so TearDown undoes the
// changes and fails the test for a source that remains. m_layers.Of shows what was mounted with
// which priority, Provider shows which file a lookup then finds.
class OfferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The category names become the prefixes of the layer paths: "OFFERS:first\core" lies
        // below m_dir/Offers, "BUILD_OFFERS:shipped" below m_dir/Program/Offers. They have to
        // exist before a manager is made, because its constructor already reads the list and
        // mounts the folders.
        ContentTest::SetFolderCategory(u"OPTIONS", m_dir / "Settings/");
        ContentTest::SetFolderCategory(u"OFFERS", m_dir / "Offers/");
        ContentTest::SetFolderCategory(u"BUILD_OFFERS", m_dir / "Program/Offers/");
        ContentTest::RegisterContentCategories();
        // The current table is kept for TearDown, and a changed copy goes in with two services
        // exchanged, so the other services stay as they were. The copy holds the plain addresses
        // of two fixture members, which is why the saved table must be registered again before the
        // fixture is gone.
        m_saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = m_saved;
        services.resources = &m_layers;
        services.options = &m_options;
        Ydrin::RegisterAppServices(services);
    }
    void TearDown() override
    {
        // A test that stops before Load has no manager to check. The shutdown test has called
        // UnmountAll itself by now, so a second call has to be harmless.
        if (m_manager)
        {
            m_manager->UnmountAll();
            for (const Layer& layer : m_layers.layers)
            {
                // Only the own folder and the whole content of a type-0 offer, and the own folder of
                // a type the sets do not know, outlive the shutdown.
                const bool kept = layer.path.rfind("OFFERS:whole\\", 0) == 0 || layer.path == "OFFERS:odd\\";
                EXPECT_TRUE(kept) << "left behind: " << layer.path;
            }
        }
        // The manager is destroyed while the recorder and the registered services are still in
        // place. The loop after it removes the layers that the shutdown keeps; it ends only
        // because RemoveSource also drops the entry from the record, so a recorder that kept its
        // entries would make it run for ever.
        m_manager.reset();
        while (!m_layers.layers.empty())
            m_layers.RemoveSource(Wide(m_layers.layers.back().path));
        // Asks the real resource manager and not the record, so a source that was mounted or left
        // behind without the record knowing is found too.
        for (YDResMan::ResourceSource* source : YDResMan::ResourceManager::Instance().GetSources())
            ADD_FAILURE() << "source left behind: " << Narrow(source->GetName());
        Ydrin::RegisterAppServices(m_saved);
        for (const char16_t* name : {u"OPTIONS", u"OFFERS", u"BUILD_OFFERS"})
            YDBase::GetPathCategories()->Remove(YDString(name));
    }
    // The readme gives the offer's own folder a file, which makes it a layer. The listed folders
    // share one file name, so a single lookup tells which of them is searched first. An empty
    // `where` puts the folder beside "Offers" instead of inside it.
    void MakeOffer(const std::string& where, const std::string& uid, const std::vector<std::string>& folders,
                   const std::string& file = "probe.txt")
    {
        m_dir.Write(where + "/" + uid + "/readme.txt", uid);
        for (const std::string& folder : folders)
            m_dir.Write(where + "/" + uid + "/" + folder + "/" + file, uid + ":" + folder);
    }
    // Has to come before Load, since the constructor of the manager reads the file. A manager that
    // exists already takes up a new file through ReloadOffers.
    void WriteOffers(const std::string& items) { m_dir.Write("Settings/offers.xml", Offers::File(items)); }
    OfferManager& Load()
    {
        // The new manager is built before the assignment destroys the old one, so for a moment
        // there are two. A test that loads repeatedly therefore calls UnmountAll on the old one
        // first, as the locale loop does. A reference from an earlier Load is dangling afterwards.
        m_manager = std::make_unique<OfferManager>();
        return *m_manager;
    }
    std::vector<int32_t> Priorities() const
    {
        std::vector<int32_t> out;
        for (const Offer& offer : m_manager->GetOffers())
            out.push_back(offer.priority);
        return out;
    }
    // Null stands for an entry that was dropped or not read, which is what the tests of refused
    // entries look for. The pointer is not meant to be kept across another Load.
    const Offer* Find(const char16_t* uid) const
    {
        for (const Offer& offer : m_manager->GetOffers())
            if (offer.uid == YDString(uid))
                return &offer;
        return nullptr;
    }
    // The "OnlineFeatures" lines that hold the text.
    size_t Logged(const std::string& text) const
    {
        // The capture is not cleared between loads, so the count covers the whole test: one bad
        // item in a list that is loaded three times gives 3.
        const std::vector<std::string> lines = m_log.Lines("OnlineFeatures");
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    static std::string Provider(const std::string& name)
    {
        // FindLooseFile writes the path it found back into its argument, hence the local variable.
        // The result carries its category, as in "OFFERS:first\core\patch\probe.txt"; an empty
        // result means that no mounted source has the file.
        YDString found = Wide(name);
        return YDResMan::ResourceManager::Instance().FindLooseFile(found) ? Narrow(found) : std::string();
    }

    QmTest::LogCapture m_log;
    QmTest::ScratchFolder m_dir;
    ContentTest::ForwardedLayers m_layers;
    // The "Locale" string set here picks the language of the offer texts. The tests that set none
    // expect the en-us folders among the layers.
    ContentTest::LayerOptions m_options;
    Ydrin::AppServices m_saved;
    // Declared last and so destroyed first, because the manager works through m_layers and
    // m_options.
    std::unique_ptr<OfferManager> m_manager;
};

TEST_F(OfferManagerTest, OffersSortByPriorityAndMountEachFolderAtItsPlaceInTheirBand)
{
    std::vector<std::string> folders(std::begin(kCoreFolders), std::end(kCoreFolders));
    MakeOffer("Offers", "first", folders);
    // Present under both base folders: the player's folder wins.
    MakeOffer("Program/Offers", "first", folders);
    MakeOffer("Program/Offers", "shipped", {"core/override"});
    // Priorities are read with the C prefixes: 010 is octal and gives 8, 0x10 gives 16. The sorted
    // list is therefore 1, 3, 5, 8, 16, and "shipped" comes last.
    WriteOffers(Offers::Item("five", "5", 1) + Offers::Item("first", "1", 1) + Offers::Item("three", "3", 1) +
                Offers::Item("octal", "010", 1) + Offers::Item("shipped", "0x10", 1) +
                Offers::Item("priceless", "2", 1, "", "", false));
    OfferManager& manager = Load();

    EXPECT_EQ(Priorities(), (std::vector<int32_t>{1, 3, 5, 8, 16})) << "the offer without a price is dropped";
    EXPECT_TRUE(manager.IsLoaded());
    // A band is seven priorities wide and the last offer's top is 200000. With five offers the
    // first top is 200000 - 4 * 7 = 199972. One more offer in the list moves the bands of those
    // before it, so the numbers below hold for exactly five.
    const std::vector<int32_t> tops = {199972, 199979, 199986, 199993, 200000};
    for (size_t i = 0; i < tops.size(); ++i)
        EXPECT_EQ(manager.BandTop(i), tops[i]) << i;
    // A lower number is searched earlier. Counted down from the top 199972, which the flat
    // folders, data and env share, sound lies 1 lower, vo 2, the textures 3, locale 4, patch 5 and
    // override 6, at 199966. The next offer's override, at 199979 - 6 = 199973, still comes after
    // this whole band. The comparison also pins the order of the record, in which the textures
    // stand before core.
    EXPECT_EQ(m_layers.Of("OFFERS:first\\"),
              (std::vector<Layer>{{"OFFERS:first\\", kFlat, 199972},
                                  {"OFFERS:first\\core\\textures\\medium\\", kTree, 199969},
                                  {"OFFERS:first\\core\\textures\\patch_medium\\", kTree, 199969},
                                  {"OFFERS:first\\core", kFlat, 199972},
                                  {"OFFERS:first\\core\\data\\", kTree, 199972},
                                  {"OFFERS:first\\core\\env\\", kTree, 199972},
                                  {"OFFERS:first\\core\\audio\\sound\\", kTree, 199971},
                                  {"OFFERS:first\\core\\audio\\vo\\en-us\\", kTree, 199970},
                                  {"OFFERS:first\\core\\locale\\en-us\\", kTree, 199968},
                                  {"OFFERS:first\\core\\patch\\", kTree, 199967},
                                  {"OFFERS:first\\core\\override\\", kTree, 199966}}));
    EXPECT_TRUE(m_layers.Of("BUILD_OFFERS:first").empty());
    EXPECT_EQ(m_layers.Of("BUILD_OFFERS:shipped\\core\\override\\"),
              (std::vector<Layer>{{"BUILD_OFFERS:shipped\\core\\override\\", kTree, 199994}}));
    // A folder of neither base yields no layer; the offer counts as mounted all the same.
    EXPECT_TRUE(m_layers.Of("OFFERS:three").empty());
    EXPECT_TRUE(manager.GetOffers()[1].contentMounted);

    // Inside the offer the override folder is searched first, then the patch folder; an earlier
    // offer wins over a later one.
    EXPECT_EQ(Provider("probe.txt"), "OFFERS:first\\core\\override\\probe.txt");
    m_layers.RemoveSource(YDString(u"OFFERS:first\\core\\override\\"));
    EXPECT_EQ(Provider("probe.txt"), "OFFERS:first\\core\\patch\\probe.txt");
    // Puts back what was taken out two steps before, with the same kind and priority, so that the
    // shutdown finds the layer the manager mounted.
    m_layers.AddSource(YDString(u"OFFERS:first\\core\\override\\"), 1, 199966, false, false);
}

TEST_F(OfferManagerTest, TextsFollowTheLocaleAndMalformedEntriesAreSkippedOrRead)
{
    // The second title has no DefaultText, and its own text follows a child element. In a language
    // without an element of its own the first title falls back to X while the second is empty: the
    // loose text is not used.
    const std::string titled = "<Title DefaultText=\"X\"><en-us>Story</en-us><fr-fr>Histoire</fr-fr></Title>";
    const std::string childFirst = "<Title><fr-fr>Seul</fr-fr>own text after</Title>";
    // Both item lists hold one entry that is kept and one that is refused. A PRCItem with a
    // ProductID alone is refused, while an unknown third attribute does no harm. A PrereqItem with
    // a fourth attribute is refused although its first three are right.
    const std::string items =
        Offers::Item("titled", "1", 3, titled) + Offers::Item("bare", "2", 3, childFirst) +
        Offers::Item("cheap", "3", 3, "<Price>abc</Price><Image>nothing_there</Image>", "", false) +
        Offers::Item("same_a", "4", 3) + Offers::Item("same_b", "4", 3) +
        Offers::Item("items", "5", 3,
                     "<PRCList><PRCItem ProductID=\"7\" microContentID=\"part_a\" Extra=\"1\"/>"
                     "<PRCItem ProductID=\"8\"/></PRCList>"
                     "<PrereqList><PrereqItem ProductID=\"9\" microContentID=\"base\" Title=\"Base\"/>"
                     "<PrereqItem ProductID=\"9\" microContentID=\"base\" Title=\"Base\" Fourth=\"1\"/>"
                     "</PrereqList>") +
        "<OfferItem UID=\"minus\" Priority=\"-1\" Presentation=\"1\"><Type>1</Type><Price>1</Price></OfferItem>\n"
        "<Other UID=\"ignored\" Priority=\"1\" Presentation=\"1\"><Type>1</Type><Price>1</Price></Other>\n";
    WriteOffers(items);
    struct Case
    {
        const char* locale;
        const char* titled;
        const char* bare;
    };
    // FR-FR has to find the element fr-fr, so the letter case of the locale does not matter. The
    // list has no text for de-de, which makes it the case for the fallback.
    for (const Case& c : {Case{"FR-FR", "Histoire", "Seul"}, Case{"de-de", "X", ""}})
    {
        m_options.strings["Locale"] = c.locale;
        Load();
        EXPECT_EQ(Narrow(Find(u"titled")->title), c.titled) << c.locale;
        EXPECT_EQ(Narrow(Find(u"bare")->title), c.bare) << c.locale;
        m_manager->UnmountAll();
    }
    // The third load, which the log counts below rely on. The locale is still de-de from the last
    // pass.
    Load();
    EXPECT_EQ(Find(u"minus"), nullptr) << "-1 counts as absent";
    EXPECT_EQ(Find(u"ignored"), nullptr);
    ASSERT_NE(Find(u"cheap"), nullptr);
    // A price that is no number reads as 0 but is still a price, so the offer stays in the list,
    // unlike "priceless" in the test above. An image that cannot be found gives way to the stock
    // name.
    EXPECT_EQ(Find(u"cheap")->price, 0);
    EXPECT_EQ(Narrow(Find(u"cheap")->image), "DefaultAddIn");
    EXPECT_EQ(Narrow(m_manager->GetOffers()[3].uid), "same_a") << "equal priorities keep the file's order";
    EXPECT_EQ(Narrow(m_manager->GetOffers()[4].uid), "same_b");
    const Offer& withItems = *Find(u"items");
    ASSERT_EQ(withItems.contentItems.size(), 1u);
    EXPECT_EQ(withItems.contentItems[0].ProductID, 7);
    ASSERT_EQ(withItems.prerequisites.size(), 1u) << "a fourth attribute spoils the item";
    EXPECT_EQ(Narrow(withItems.prerequisites[0].title), "Base");
    EXPECT_EQ(Logged("Invalid attribute data found in PRCItem"), 3u) << "once for each of the three loads";
    EXPECT_EQ(Logged("Invalid attribute data found in PrereqItem"), 3u);

    // An index past the list is an empty offer of the caller's own.
    Offer outside = m_manager->GetOffer(99);
    outside.seen = true;
    EXPECT_FALSE(m_manager->GetOffer(99).seen);
    EXPECT_TRUE(m_manager->GetOffer(99).uid.IsEmpty());
}

TEST_F(OfferManagerTest, TheGameVersionDecidesWhatIsMounted)
{
    struct Case
    {
        const char* game;
        const char* needed;
        bool compatible;
    };
    // The part after the first point is not compared as a whole number: 1.10 ranks below 1.5, so a
    // 1.10 game fails a need of 1.5 and a 1.5 game meets a need of 1.10. An empty requirement is
    // met.
    for (const Case& c : {Case{"1.0.1008.0", "1.1", false}, Case{"1.10.13263.0", "1.5", false},
                          Case{"1.5", "1.10", true}, Case{"1.0", "", true}, Case{"2", "1.99", true}})
    {
        Offer offer;
        offer.gameVersion = Wide(c.needed);
        EXPECT_EQ(offer.CheckGameVersion(Wide(c.game)), c.compatible) << c.game << " against " << c.needed;
    }
    // "future" gets the full set of core and module folders, so a layer it lacks is lacking
    // because of the version and not for want of a folder. Its own flat folder is mounted even so,
    // at 199993, the top of the first of two bands.
    std::vector<std::string> folders(std::begin(kCoreFolders), std::end(kCoreFolders));
    folders.insert(folders.end(), std::begin(kModuleFolders), std::end(kModuleFolders));
    MakeOffer("Offers", "future", folders);
    MakeOffer("Offers", "today", {"core/data"});
    WriteOffers(Offers::Item("future", "1", 1, "<GameVersion>1.1</GameVersion>") + Offers::Item("today", "2", 1));
    OfferManager& manager = Load();
    EXPECT_EQ(m_layers.Of("OFFERS:future"), (std::vector<Layer>{{"OFFERS:future\\", kFlat, 199993}}));
    // Nothing is counted: "future" is held back by its version, and "today" has no module folder.
    EXPECT_EQ(manager.SetModuleLayers(YDString(u"single player"), true), 0);
    EXPECT_EQ(m_layers.Of("OFFERS:future").size(), 1u);
    EXPECT_EQ(m_layers.Of("OFFERS:today\\core\\data\\").size(), 1u);
}

TEST_F(OfferManagerTest, AnIdThatCouldLeaveItsFolderDropsTheOffer)
{
    // "..\x" names a folder beside "Offers": it exists, so only the id rule keeps it out.
    MakeOffer("", "x", {"core/override"});
    // The id a/b would find content here, so its entry cannot be dropped for lack of a folder.
    // "good" has no folder and is listed all the same, which shows that a refused entry does not
    // end the reading of the list.
    MakeOffer("Offers", "a", {"b/core/override"});
    WriteOffers(Offers::Item("..\\x", "1", 1) + Offers::Item("a/b", "2", 1) + Offers::Item("good", "3", 3));
    Load();
    EXPECT_EQ(Priorities(), (std::vector<int32_t>{3}));
    for (const Layer& layer : m_layers.layers)
        EXPECT_EQ(layer.path.find("x\\"), std::string::npos) << layer.path;
    EXPECT_EQ(Logged("Offers.xml : the offer '..\\x' has an invalid UID and is dropped"), 1u);
    EXPECT_EQ(Logged("Offers.xml : the offer 'a/b' has an invalid UID and is dropped"), 1u);
}

TEST_F(OfferManagerTest, ModuleLayersFollowTheMountWithoutACount)
{
    std::vector<std::string> full(std::begin(kModuleFolders), std::end(kModuleFolders));
    MakeOffer("Offers", "full", full);
    MakeOffer("Offers", "part", {"module/data"});
    MakeOffer("Offers", "named", full);
    // An offer without ExtendedModuleUID goes with the module "single player"; "named" waits for
    // "elsewhere", although it has the same eight folders as "full".
    WriteOffers(Offers::Item("full", "1", 1) + Offers::Item("part", "2", 2) +
                Offers::Item("named", "3", 1, "", " ExtendedModuleUID=\"elsewhere\""));
    OfferManager& manager = Load();

    // The calls spell the module name in different letter case and mean the same module. If they
    // did not, the second mount below would not be recognised as a repeat, and the release would
    // miss the layers.
    EXPECT_EQ(manager.SetModuleLayers(YDString(u"Single Player"), true), 1) << "one offer has all eight folders";
    EXPECT_EQ(m_layers.Of("OFFERS:full\\module"),
              (std::vector<Layer>{{"OFFERS:full\\module", kFlat, 199986},
                                  {"OFFERS:full\\module\\data\\", kTree, 199986},
                                  {"OFFERS:full\\module\\env\\", kTree, 199986},
                                  {"OFFERS:full\\module\\audio\\sound\\", kTree, 199985},
                                  {"OFFERS:full\\module\\audio\\vo\\en-us\\", kTree, 199984},
                                  {"OFFERS:full\\module\\locale\\en-us\\", kTree, 199982},
                                  {"OFFERS:full\\module\\patch\\", kTree, 199981},
                                  {"OFFERS:full\\module\\override\\", kTree, 199980}}));
    // The module folder itself holds no file here, so module/data is the one layer.
    EXPECT_EQ(m_layers.Of("OFFERS:part\\module").size(), 1u);
    EXPECT_TRUE(m_layers.Of("OFFERS:named\\module").empty());
    EXPECT_EQ(manager.SetModuleLayers(YDString(u"single player"), true), 0) << "a second mount adds nothing";
    EXPECT_EQ(m_layers.Of("OFFERS:full\\module").size(), 8u);
    EXPECT_EQ(manager.SetModuleLayers(YDString(u"single player"), false), 0);
    EXPECT_TRUE(m_layers.Of("OFFERS:full\\module").empty()) << "one release takes them all";
    EXPECT_TRUE(m_layers.Of("OFFERS:part\\module").empty());
    manager.SetModuleLayers(YDString(u"elsewhere"), true);
    EXPECT_EQ(m_layers.Of("OFFERS:named\\module").size(), 8u);
}

TEST_F(OfferManagerTest, TheShutdownTakesEveryLayerButThoseOfTheWholeFolderKind)
{
    std::vector<std::string> folders(std::begin(kCoreFolders), std::end(kCoreFolders));
    folders.insert(folders.end(), std::begin(kModuleFolders), std::end(kModuleFolders));
    MakeOffer("Offers", "one", folders);
    MakeOffer("Program/Offers", "two", folders);
    // The file lies one level below the folder that carries the offer's id, so finding it shows
    // that subfolders are covered. Its name is its own, so no probe.txt of another offer can
    // answer the lookup.
    MakeOffer("Offers", "whole", {"whole/sub"}, "whole.txt");
    MakeOffer("Offers", "odd", {"core/data"});
    // One offer of each type that matters to the shutdown. Types 1 and 2 mount folder by folder,
    // type 0 mounts its content as a whole. Type 3 is unknown to the sets, so the core/data folder
    // of "odd" is left alone though it exists, and the offer still counts as mounted.
    WriteOffers(Offers::Item("one", "1", 1) + Offers::Item("two", "2", 2) + Offers::Item("whole", "3", 0) +
                Offers::Item("odd", "4", 3));
    OfferManager& manager = Load();
    manager.SetModuleLayers(YDString(u"single player"), true);
    // The whole-folder kind carries its content in a folder of its id.
    EXPECT_EQ(Provider("whole.txt"), "OFFERS:whole\\whole\\sub\\whole.txt");
    EXPECT_EQ(m_layers.Of("OFFERS:odd"), (std::vector<Layer>{{"OFFERS:odd\\", kFlat, 200000}}));
    EXPECT_TRUE(manager.GetOffers()[3].contentMounted);
    // A reload holds one reference of each layer, the loaded module's among them.
    const size_t before = m_layers.layers.size();
    ASSERT_TRUE(manager.ReloadOffers());
    EXPECT_EQ(m_layers.layers.size(), before);
    EXPECT_EQ(m_layers.Of("OFFERS:one\\module").size(), 8u);

    manager.UnmountAll();
    EXPECT_TRUE(manager.IsShutDown());
    EXPECT_EQ(manager.GetOfferCount(), 0u);
    // The ids are searched as bare text, which works because neither "whole" nor "odd" contains
    // "one" or "two". Keep that in mind when adding an offer to this test.
    for (const Layer& layer : m_layers.layers)
    {
        EXPECT_EQ(layer.path.find("one"), std::string::npos) << layer.path;
        EXPECT_EQ(layer.path.find("two"), std::string::npos) << layer.path;
    }
    EXPECT_EQ(m_layers.Of("OFFERS:whole\\whole\\").size(), 1u);
    EXPECT_FALSE(manager.ReloadOffers()) << "nothing is mounted after the shutdown";
    EXPECT_EQ(manager.SetModuleLayers(YDString(u"single player"), true), 0);
}

TEST_F(OfferManagerTest, AFileThatIsNoOfferListMountsNothing)
{
    // One manager goes through three files. A readable file with another root leaves IsLoaded
    // false; a file that breaks off makes the reload return false and yet sets IsLoaded; a list
    // without offers is a success.
    m_dir.Write("Settings/offers.xml", "<?xml version=\"1.0\"?><AddInsList><OfferItem UID=\"a\"/></AddInsList>");
    OfferManager& manager = Load();
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_EQ(manager.GetOfferCount(), 0u);
    EXPECT_TRUE(m_layers.layers.empty());
    m_dir.Write("Settings/offers.xml", "<OfferList><OfferItem UID=\"cut");
    EXPECT_FALSE(manager.ReloadOffers());
    EXPECT_TRUE(manager.IsLoaded()) << "an unreadable file leaves an empty list";
    EXPECT_EQ(Logged("LoadOffers() : Unable to read file"), 1u);
    EXPECT_EQ(Logged("not a valid Offers.xml file. Must begin with OfferList element."), 1u);
    m_dir.Write("Settings/offers.xml", Offers::File(""));
    EXPECT_TRUE(manager.ReloadOffers());
    EXPECT_EQ(manager.GetOfferCount(), 0u);
}
}
