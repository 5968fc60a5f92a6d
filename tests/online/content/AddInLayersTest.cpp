// The add-ins' resource layers over the real resource manager: add-in folders below the player's
// and the program's add-ins folder, the list that names them, and the enabling that switches
// them. The layers the manager adds are recorded on their way into the resource manager, so the
// tests see both the names and priorities and what a lookup then finds.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/files/PathCategories.h"
#include "client/GameLayerServices.h"
#include "online/content/AddInsManager.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/tlk/CTlkTable.h"
#include "tests/online/content/ContentLayersSupport.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace AddInLayersTestLocal
{
using YDBase::YDString;

using ContentTest::Layer;
using ContentTest::Narrow;
using ContentTest::Wide;

// Keeps the texts sent under this one group and id and drops other telemetry, so tests can compare
// the list exactly, order included. The fourth argument is ignored.
struct Telemetry final : Ydrin::IOnlineFeatures
{
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t) override
    {
        if (group == 0x47414d45 && id == 0x50414354)
            texts.push_back(Narrow(text));
    }
    std::vector<std::string> texts;
};

// Both texture qualities are on disk, so the layers that appear show which quality was chosen and
// not which folders happened to exist.
const char* const kCoreFolders[] = {"data",          "env",    "audio/sound", "audio/vo/en-us",
                                    "locale/en-us",  "patch",  "override",    "textures/high",
                                    "textures/medium", "textures/patch_high", "textures/patch_medium"};

// Gives each test a scratch folder, a new manager and a set of services that record what the
// manager does. A test makes add-in folders, writes the list, calls Load and then looks from two
// sides: m_layers holds the layers with their priorities, and Provider asks the real resource
// manager which file wins. The services point at members of this fixture, so they have to be
// swapped back before it goes away.
class AddInLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Locks go to the scratch folder for the length of the test; the old value is kept for
        // TearDown.
        if (const char* old = std::getenv("QM_LOCK_DIR"))
            m_oldLockDir = old;
        ::setenv("QM_LOCK_DIR", (m_dir / "lock").c_str(), 1);
        std::filesystem::create_directories(m_dir / "Settings");
        // The category names become the prefixes of layer names: "ADDINS:first\" is the folder
        // AddIns/first, and "BUILD_ADDINS:" stands for the one below Program.
        for (const auto& [name, folder] : {std::pair<const char16_t*, std::string>{u"ADDINS", m_dir / "AddIns/"},
                                           {u"BUILD_ADDINS", m_dir / "Program/AddIns/"}})
        {
            std::filesystem::create_directories(folder);
            ContentTest::SetFolderCategory(name, folder);
        }
        ContentTest::RegisterContentCategories();
        Client::SetTickClock(nullptr);
        // Works on a copy, so the services that are not replaced stay usable and the saved set can
        // be put back unchanged.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        m_savedServices = services;
        services.resources = &m_layers;
        services.options = &m_options;
        services.online = &m_telemetry;
        Ydrin::RegisterAppServices(services);
        // Created after the services are registered, so whatever it asks of them reaches the
        // recorders.
        m_manager = std::make_unique<AddInsManager>();
        AddInsManager::Folders paths;
        paths.options = Wide((m_dir / "Settings/"));
        paths.addIns = Wide((m_dir / "AddIns/"));
        paths.buildAddIns = Wide((m_dir / "Program/AddIns/"));
        m_manager->SetFolders(paths);
    }
    void TearDown() override
    {
        // Shutdown runs while the recording services are still registered, so the layers it
        // removes are taken off the record too. The recorder and the real resource manager are
        // then checked separately, since either could keep something the other has dropped.
        m_manager->Shutdown();
        EXPECT_EQ(m_layers.layers, std::vector<Layer>{}) << "shutdown leaves no layer behind";
        for (YDResMan::ResourceSource* source : YDResMan::ResourceManager::Instance().GetSources())
            ADD_FAILURE() << "source left behind: " << Narrow(source->GetName());
        m_manager.reset();
        CTlkTable::SetInstance(nullptr);
        Ydrin::RegisterAppServices(m_savedServices);
        // An empty saved value stands for a variable that was not set, so it is removed again and
        // not set to an empty text.
        if (m_oldLockDir.empty())
            ::unsetenv("QM_LOCK_DIR");
        else
            ::setenv("QM_LOCK_DIR", m_oldLockDir.c_str(), 1);
    }

    // An add-in folder with one file of that name in each of the sub-folders.
    void MakeAddIn(const std::string& where, const std::string& uid, const std::vector<std::string>& subFolders,
                   const std::string& file = "probe.txt")
    {
        // The file has the same name in each sub-folder, so the mounted layers compete for it and
        // a lookup shows which one wins. Its content names the add-in and the folder.
        std::filesystem::create_directories(m_dir / (where + "/" + uid));
        m_dir.Write(where + "/" + uid + "/readme.txt", uid);
        for (const std::string& sub : subFolders)
            m_dir.Write(where + "/" + uid + "/" + sub + "/" + file, uid + ":" + sub);
    }
    // Builds one list entry. The extra text goes in unescaped after the type and has to be
    // complete XML; a module name adds the attribute that ties the add-in to that module.
    static std::string Item(const std::string& uid, int priority, int type, bool enabled,
                            const std::string& extra = "", const std::string& module = "")
    {
        return "<AddInItem UID=\"" + uid + "\" Priority=\"" + std::to_string(priority) + "\" Enabled=\"" +
               (enabled ? "1" : "0") + "\" Format=\"1\"" +
               (module.empty() ? std::string() : " ExtendedModuleUID=\"" + module + "\"") + "><Type>" +
               std::to_string(type) + "</Type>" + extra + "</AddInItem>\n";
    }
    // Replaces the whole list on disk. The manager sees it at the next Load, so this has to come
    // first.
    void WriteList(const std::string& items)
    {
        m_dir.Write("Settings/AddIns.xml",
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n" + items + "</AddInsList>\n");
    }
    void Load() { m_manager->LoadList(m_manager->GetListPath(), true, false); }
    // The source that gives the name, or empty.
    static std::string Provider(const std::string& name)
    {
        // The name goes in and the full name of the file found comes out through the same
        // variable, hence the copy.
        YDString found = Wide(name);
        return YDResMan::ResourceManager::Instance().FindLooseFile(found) ? Narrow(found) : std::string();
    }
    // Dereferences the search result directly, so the uid has to be in the loaded list.
    const AddInRecord& Record(const char16_t* uid) const { return *m_manager->FindAddIn(YDString(uid)); }

    QmTest::LogCapture m_log;
    QmTest::ScratchFolder m_dir;
    ContentTest::ForwardedLayers m_layers;
    ContentTest::LayerOptions m_options;
    Telemetry m_telemetry;
    std::unique_ptr<AddInsManager> m_manager;
    Ydrin::AppServices m_savedServices;
    std::string m_oldLockDir;
};

std::vector<std::string> CoreFolders()
{
    std::vector<std::string> out;
    for (const char* folder : kCoreFolders)
        out.push_back(std::string("core/") + folder);
    return out;
}

TEST_F(AddInLayers, EnabledAddInsMountEachFolderAtItsPlaceInTheirBand)
{
    for (const char* uid : {"first", "second", "third"})
        MakeAddIn("AddIns", uid, CoreFolders());
    // Each add-in gets a band of seven priorities, and the last one's band begins at 9000. With
    // three add-ins the first begins at 9000 - 2 * 7 = 8986, the second at 8993 and the third at
    // 9000. A lower number wins a lookup.
    WriteList(Item("first", 1, 1, true) + Item("second", 2, 1, true) + Item("third", 3, 1, true));
    Load();

    // The band of the first of three is 8986 down to 8980; the textures of the option's quality.
    const std::vector<Layer> first = {
        {"ADDINS:first\\", 0, 8986},
        {"ADDINS:first\\core\\textures\\medium\\", 1, 8983},
        {"ADDINS:first\\core\\textures\\patch_medium\\", 1, 8983},
        {"ADDINS:first\\core\\data\\", 1, 8986},
        {"ADDINS:first\\core\\env\\", 1, 8986},
        {"ADDINS:first\\core\\audio\\sound\\", 1, 8985},
        {"ADDINS:first\\core\\audio\\vo\\en-us\\", 1, 8984},
        {"ADDINS:first\\core\\locale\\en-us\\", 1, 8982},
        {"ADDINS:first\\core\\patch\\", 1, 8981},
        {"ADDINS:first\\core\\override\\", 1, 8980},
    };
    // Vector equality covers the order too: the root comes first and the texture folders directly
    // after it, ahead of data. The second value is 0 for a flat folder and 1 for a folder tree.
    EXPECT_EQ(m_layers.Of("ADDINS:first\\"), first);
    // Override sits six below the start of the band: 9000 - 6 = 8994 for the third add-in, against
    // 8980 for the first.
    EXPECT_EQ(m_layers.Of("ADDINS:third\\core\\override\\"),
              (std::vector<Layer>{{"ADDINS:third\\core\\override\\", 1, 8994}}));
    // Textures sit three below the start: 9000 - 3 = 8997.
    EXPECT_EQ(m_layers.Of("ADDINS:third\\core\\textures\\medium\\"),
              (std::vector<Layer>{{"ADDINS:third\\core\\textures\\medium\\", 1, 8997}}));
    // The count of exactly one per add-in would also catch an add-in that was enabled twice during
    // a single load.
    const std::vector<std::string> enabled = m_log.Lines("OnlineFeatures");
    for (const char* uid : {"first", "second", "third"})
        EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "Enabled AddIn: " + std::string(uid) + "."), 1) << uid;

    // Inside one add-in override beats patch and the rest; between add-ins the earlier one wins.
    EXPECT_EQ(Provider("probe.txt"), "ADDINS:first\\core\\override\\probe.txt");
    // Takes the layer away behind the manager's back, so the next best folder of the same add-in,
    // patch at 8981, shows through.
    m_layers.RemoveSource(YDString(u"ADDINS:first\\core\\override\\"));
    EXPECT_EQ(Provider("probe.txt"), "ADDINS:first\\core\\patch\\probe.txt");
    // Put back with its old values, because the manager still counts it as its own: the layer
    // count below and the removal at shutdown depend on it.
    m_layers.AddSource(YDString(u"ADDINS:first\\core\\override\\"), 1, 8980, false, false);

    // A second apply with nothing pending mounts nothing twice.
    const size_t count = m_layers.layers.size();
    m_manager->ApplyAddInStates();
    EXPECT_EQ(m_layers.layers.size(), count);
}

TEST_F(AddInLayers, AnAddInOfTheProgramFolderAndTheWholeFolderTypes)
{
    // Three types in three positions: shipped is type 2 in the first band, whole is type 0 in the
    // second, and odd is type 3 in the third.
    MakeAddIn("Program/AddIns", "shipped", CoreFolders());
    // The file lies in a sub-folder and not at the root, so a flat root layer could not find it.
    MakeAddIn("AddIns", "whole", {"sub"}, "whole.txt");
    MakeAddIn("AddIns", "odd", {"core/data"});
    WriteList(Item("shipped", 1, 2, true) + Item("whole", 2, 0, true) + Item("odd", 3, 3, true));
    Load();

    // Only below the program folder: every layer 10000 further back.
    EXPECT_EQ(m_layers.Of("BUILD_ADDINS:shipped\\core\\override\\"),
              (std::vector<Layer>{{"BUILD_ADDINS:shipped\\core\\override\\", 1, 18980}}));
    // Type 0: the flat root becomes one folder tree, found down into its sub-folders.
    EXPECT_EQ(m_layers.Of("ADDINS:whole\\"), (std::vector<Layer>{{"ADDINS:whole\\", 1, 8993}}));
    EXPECT_EQ(Provider("whole.txt"), "ADDINS:whole\\sub\\whole.txt");
    // Another type keeps its root layer only, yet counts as mounted.
    EXPECT_EQ(m_layers.Of("ADDINS:odd\\"), (std::vector<Layer>{{"ADDINS:odd\\", 0, 9000}}));
    EXPECT_TRUE(Record(u"odd").coreLayersMounted);

    // The root layer does not disappear: it turns back from a tree into a flat folder and keeps
    // its priority of 8993.
    m_manager->DisableAddIn(YDString(u"whole"), true, false);
    EXPECT_EQ(m_layers.Of("ADDINS:whole\\"), (std::vector<Layer>{{"ADDINS:whole\\", 0, 8993}}));
    EXPECT_EQ(Provider("whole.txt"), "") << "the disabled add-in's sub-folders are gone";
}

TEST_F(AddInLayers, TheTextureQualitySwitchesEachAddInsTextureLayers)
{
    MakeAddIn("AddIns", "one", CoreFolders());
    MakeAddIn("AddIns", "two", CoreFolders());
    WriteList(Item("one", 1, 1, true) + Item("two", 2, 1, true));
    Load();

    // Level 2 selects the high folders. The check below asks for everything under textures, so a
    // medium layer left behind would show up as an extra entry.
    m_manager->SetTextureLevel(2);
    for (const std::string uid : {"one", "two"})
    {
        // With two add-ins the bands begin at 8993 and 9000; three less for textures gives 8990
        // and 8997, the same places the medium folders had.
        const uint32_t priority = uid == "one" ? 8990 : 8997;
        EXPECT_EQ(m_layers.Of("ADDINS:" + uid + "\\core\\textures\\"),
                  (std::vector<Layer>{{"ADDINS:" + uid + "\\core\\textures\\high\\", 1, priority},
                                      {"ADDINS:" + uid + "\\core\\textures\\patch_high\\", 1, priority}}));
    }
    // This switch is followed by ApplyAddInStates, unlike the calls with false as their last
    // argument, whose effect is checked straight away.
    m_manager->DisableAddIn(YDString(u"one"), false, true);
    // The stored option is brought to the level set above, so the apply finds the same quality in
    // both places and add-in two keeps its two texture layers.
    m_options.ints["TexturePack"] = 2;
    m_manager->ApplyAddInStates();
    EXPECT_EQ(m_layers.Of("ADDINS:one\\core\\"), std::vector<Layer>{});
    EXPECT_EQ(Record(u"one").texturesMounted, 0);
    EXPECT_EQ(m_layers.Of("ADDINS:two\\core\\textures\\").size(), 2u);
}

TEST_F(AddInLayers, ModuleLayersStayWhileAMountUsesThemAndTakeTheirScriptsAlong)
{
    // Seven folders, which together with the module root make the eight layers expected below.
    // There are no texture folders in a module's set.
    std::vector<std::string> moduleFolders = {"module/data", "module/env", "module/audio/sound",
                                              "module/audio/vo/en-us", "module/locale/en-us", "module/patch",
                                              "module/override"};
    MakeAddIn("AddIns", "ext_full", moduleFolders);
    // Has a single module folder, so it belongs to the same module but does not count as complete.
    MakeAddIn("AddIns", "ext_part", {"module/data"});
    MakeAddIn("AddIns", "other", {"module/data"});
    // The script archive sits where the module's data folder lists it.
    m_dir.Write("AddIns/ext_full/module/ext_full.cif", "campaign");
    const std::vector<uint8_t> scripts = QmTest::WriteErf({{"ext_full_start.ncs", "code"}});
    m_dir.Write("AddIns/ext_full/module/data/ext_full_dscripts.rim", std::string(scripts.begin(), scripts.end()));
    // The module is written "Main" here, "main" in the next entry and "MAIN" in the first call:
    // module names are matched without regard to case. The third add-in belongs to another module
    // and must stay out.
    WriteList(Item("ext_full", 1, 1, true, "", "Main") + Item("ext_part", 2, 1, true, "", "main") +
              Item("other", 3, 1, true, "", "elsewhere"));
    Load();

    EXPECT_EQ(m_manager->UpdateModuleLayers(YDString(u"MAIN"), true), 1) << "one add-in has all eight folders";
    // The module folders use the same places in the band as the core ones: the first of three
    // begins at 8986, with patch at 8981 and override at 8980.
    EXPECT_EQ(m_layers.Of("ADDINS:ext_full\\module"),
              (std::vector<Layer>{{"ADDINS:ext_full\\module\\", 0, 8986},
                                  {"ADDINS:ext_full\\module\\data\\", 1, 8986},
                                  {"ADDINS:ext_full\\module\\env\\", 1, 8986},
                                  {"ADDINS:ext_full\\module\\audio\\sound\\", 1, 8985},
                                  {"ADDINS:ext_full\\module\\audio\\vo\\en-us\\", 1, 8984},
                                  {"ADDINS:ext_full\\module\\locale\\en-us\\", 1, 8982},
                                  {"ADDINS:ext_full\\module\\patch\\", 1, 8981},
                                  {"ADDINS:ext_full\\module\\override\\", 1, 8980}}));
    EXPECT_TRUE(m_layers.Of("ADDINS:other\\module").empty());
    const YDString archive(u"ext_full_dscripts.rim");
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // The archive is both registered and loaded by mounting the module; no other call in the test
    // asks for it.
    EXPECT_TRUE(resources.IsRIMRegistered(archive));
    EXPECT_EQ(resources.GetSourceState(archive), YDResMan::ResourceManager::RIMLoaded);

    // Mounts are counted: two with true bring the users to 2, the first with false to 1, and the
    // layers go when the second brings the count to 0. The return value covers what this call
    // newly completed, hence 0.
    EXPECT_EQ(m_manager->UpdateModuleLayers(YDString(u"main"), true), 0) << "the second mount adds nothing";
    EXPECT_EQ(m_manager->UpdateModuleLayers(YDString(u"main"), false), 0);
    EXPECT_EQ(Record(u"ext_full").moduleLayerUsers, 1);
    EXPECT_EQ(m_layers.Of("ADDINS:ext_full\\module").size(), 8u);
    m_manager->UpdateModuleLayers(YDString(u"main"), false);
    EXPECT_TRUE(m_layers.Of("ADDINS:ext_full\\module").empty());
    EXPECT_TRUE(m_layers.Of("ADDINS:ext_part\\module").empty());
    // The archive lies in the module's data folder, so it must not stay loaded once that folder is
    // gone.
    EXPECT_NE(resources.GetSourceState(archive), YDResMan::ResourceManager::RIMLoaded);

    // Disabled while mounted: the scripts leave with the module folders.
    m_manager->UpdateModuleLayers(YDString(u"main"), true);
    ASSERT_EQ(resources.GetSourceState(archive), YDResMan::ResourceManager::RIMLoaded);
    m_manager->DisableAddIn(YDString(u"ext_full"), false, true);
    // One user is still counted at this point; disabling the add-in overrides the count and
    // removes its layers all the same.
    m_manager->ApplyAddInStates();
    EXPECT_TRUE(m_layers.Of("ADDINS:ext_full\\module").empty());
    EXPECT_NE(resources.GetSourceState(archive), YDResMan::ResourceManager::RIMLoaded);
    // Balances the mount above for the add-ins that stayed enabled; TearDown fails if a layer is
    // left.
    m_manager->UpdateModuleLayers(YDString(u"main"), false);
}

TEST_F(AddInLayers, EnablingFollowsPrerequisitesAndDisablingFollowsDependants)
{
    // The prerequisite is spelled in capitals while the list has "base", so finding it depends on
    // a comparison without case.
    const std::string requiresBase =
        "<PrereqList><PrereqItem ProductID=\"1\" microContentID=\"BASE\" Title=\"B\"/></PrereqList>";
    const std::string requiresLoopB =
        "<PrereqList><PrereqItem ProductID=\"1\" microContentID=\"loop_b\" Title=\"B\"/></PrereqList>";
    // Closes the cycle between loop_a and loop_b and adds a prerequisite that has no entry in the
    // list.
    const std::string requiresLoopA =
        "<PrereqList><PrereqItem ProductID=\"1\" microContentID=\"loop_a\" Title=\"A\"/>"
        "<PrereqItem ProductID=\"1\" microContentID=\"not_installed\" Title=\"N\"/></PrereqList>";
    for (const char* uid : {"base", "story_expansion", "loop_a", "loop_b", "future"})
        MakeAddIn("AddIns", uid, {"core/data"});
    // All five start disabled, so each layer and each telemetry text below comes from a call made
    // in the test. The last entry asks for game version 99, which the running game does not meet.
    WriteList(Item("base", 1, 1, false) + Item("story_expansion", 2, 1, false, requiresBase) +
              Item("loop_a", 3, 1, false, requiresLoopB) + Item("loop_b", 4, 1, false, requiresLoopA) +
              "<AddInItem UID=\"future\" Priority=\"5\" Enabled=\"0\" Format=\"1\"><Type>1</Type>"
              "<GameVersion>99</GameVersion></AddInItem>\n");
    Load();
    // True for the add-in that lists prerequisites, not for the one others depend on.
    EXPECT_TRUE(m_manager->HasPrerequisites(YDString(u"Story_Expansion")));
    EXPECT_FALSE(m_manager->HasPrerequisites(YDString(u"base")));

    // Enabling goes down the prerequisites before it reports the add-in itself, so base is
    // switched on, and its layers mounted, without being named here.
    m_manager->EnableAddIn(YDString(u"story_expansion"), true, false);
    EXPECT_TRUE(m_manager->IsAddInEnabled(YDString(u"STORY_EXPANSION")));
    EXPECT_TRUE(m_manager->IsAddInEnabled(YDString(u"base")));
    EXPECT_EQ(m_layers.Of("ADDINS:base\\core\\data\\").size(), 1u);
    // The nested call reports first; each text is the UID as passed, cut at 13 characters.
    EXPECT_EQ(m_telemetry.texts, (std::vector<std::string>{"BASE/1", "story_expansi/1"}));

    m_telemetry.texts.clear();
    // The same link followed the other way: the dependant is switched off before the add-in it
    // needs, so it does not run without base.
    m_manager->DisableAddIn(YDString(u"base"), true, false);
    EXPECT_FALSE(m_manager->IsAddInEnabled(YDString(u"story_expansion")));
    EXPECT_EQ(m_telemetry.texts, (std::vector<std::string>{"story_expansi/0", "base/0"}));
    EXPECT_TRUE(m_layers.Of("ADDINS:base\\core\\").empty());

    // A cycle switches each add-in once; a prerequisite nobody installed changes nothing.
    m_telemetry.texts.clear();
    // The call goes from loop_a to loop_b, whose prerequisites are loop_a, already under way and
    // left alone, and not_installed. The reports come from the inside out: not_installed, loop_b,
    // loop_a. At exactly 13 characters, "not_installed" is not cut.
    m_manager->EnableAddIn(YDString(u"loop_a"), true, false);
    EXPECT_TRUE(m_manager->IsAddInEnabled(YDString(u"loop_a")));
    EXPECT_TRUE(m_manager->IsAddInEnabled(YDString(u"loop_b")));
    EXPECT_EQ(m_telemetry.texts, (std::vector<std::string>{"not_installed/1", "loop_b/1", "loop_a/1"}));

    // An unmet game version keeps the add-in disabled, yet the switch is reported.
    m_telemetry.texts.clear();
    m_manager->EnableAddIn(YDString(u"future"), true, false);
    EXPECT_FALSE(m_manager->IsAddInEnabled(YDString(u"future")));
    EXPECT_EQ(m_telemetry.texts, (std::vector<std::string>{"future/1"}));
    // A UID without an entry in the list is accepted and leaves no enabled add-in behind.
    m_manager->EnableAddIn(YDString(u"nobody"), true, false);
    EXPECT_FALSE(m_manager->IsAddInEnabled(YDString(u"nobody")));
}

TEST_F(AddInLayers, TitlesFollowTheLocaleAndTalkTablesComeAndGoWithTheirSets)
{
    // The UID contains a space, while the talk table's file name has it without one.
    MakeAddIn("AddIns", "Big Story", {"core/data"});
    m_dir.Write("AddIns/Big Story/core/data/BigStory_c_en-us.tlk", std::string());
    const std::vector<uint8_t> table = TlkTest::Write({{7001, u"From the add-in"}}, 3);
    m_dir.Write("AddIns/Big Story/core/data/BigStory_c_en-us.tlk", std::string(table.begin(), table.end()));
    CTlkTable talk;
    // Installed before Load, because loading mounts the enabled add-in and its talk table is added
    // to the current instance.
    CTlkTable::SetInstance(&talk);
    WriteList("<AddInItem UID=\"Big Story\" Priority=\"1\" Enabled=\"1\" Format=\"1\"><Type>1</Type>"
              "<Title DefaultText=\"Story\"><en-us>Story</en-us><fr-fr>Histoire</fr-fr></Title></AddInItem>\n");
    Load();
    YDString text;
    EXPECT_TRUE(talk.GetString(7001, text));
    EXPECT_EQ(Narrow(text), "From the add-in");

    // Locales match as a whole and without case: "FR-FR" finds the French title, but "fr-ca" does
    // not fall back to another French one and gets the default text, as does an empty locale.
    const std::pair<const char*, const char*> cases[] = {{"FR-FR", "Histoire"}, {"fr-ca", "Story"}, {"", "Story"}};
    for (const auto& [locale, title] : cases)
    {
        // The locale is changed after the list was loaded, so the title has to be chosen at the
        // call and not once at load.
        m_options.strings["Locale"] = locale;
        EXPECT_EQ(Narrow(m_manager->GetLocalizedTitle(YDString(u"big story"))), title) << locale;
    }
    // Back to the locale in the talk table's file name before the add-in is switched off.
    m_options.strings["Locale"] = "en-us";
    m_manager->DisableAddIn(YDString(u"Big Story"), false, false);
    EXPECT_FALSE(talk.GetString(7001, text)) << "the core talk table leaves with the core layers";
}

TEST_F(AddInLayers, TheTalkTableFormReadsItsTitleFromTheAddInsTablesAndADamagedTableSkipsOnlyItself)
{
    MakeAddIn("AddIns", "tlkpack", {"core/data"});
    const std::vector<uint8_t> table = TlkTest::Write({{8100, u"Pack of Tales"}}, 3);
    // The title's table lies below module, although no module is mounted in this test; the list
    // reads it just for its texts.
    m_dir.Write("AddIns/tlkpack/module/data/talktables/tlkpack_en-us.tlk", std::string(table.begin(), table.end()));
    // Not a talk table at all: refused and logged, the add-in mounted all the same.
    m_dir.Write("AddIns/tlkpack/core/data/tlkpack_c_en-us.tlk", "not a talk table");
    CTlkTable talk;
    CTlkTable::SetInstance(&talk);
    // Unlike the entries made by Item, this one has no Format attribute, and its title is a string
    // number, with the text inside as a substitute. Getting "Pack of Tales" and not "Fallback"
    // shows that the table was read.
    WriteList("<AddInItem UID=\"tlkpack\" Priority=\"4\" Enabled=\"1\"><Type>1</Type>"
              "<Title strref=\"8100\">Fallback</Title></AddInItem>\n");
    Load();
    EXPECT_EQ(Narrow(Record(u"TLKPACK").title), "Pack of Tales");
    // Zero also shows that nothing of the damaged core table got in.
    EXPECT_EQ(talk.GetEntryCount(), 0) << "the list's own table is released once the texts are read";
    // Reading the title must not leave the module folder mounted, while the core data folder stays
    // in spite of its bad table.
    EXPECT_TRUE(m_layers.Of("ADDINS:tlkpack\\module\\").empty());
    EXPECT_EQ(m_layers.Of("ADDINS:tlkpack\\core\\data\\").size(), 1u);
    EXPECT_FALSE(m_log.Lines("Error").empty());
}
}
