/*
 * Checks how YDWinApp turns command-line switches, a command.ini file, folders on disk and stored
 * options into its settings. A test prepares the scratch world or the options, calls
 * ParseCommandLine, ReadCommandIni, SetUpFolders or SetTextureQuality, and then reads the getters,
 * the path categories or the recorded events. The application is one instance for the process, so
 * a test that needs a fresh one calls Destroy before Create. The current directory matters too:
 * many of the folders are relative to it.
 */
#include "AppTestSupport.h"

#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using YDBase::YDString;
namespace fs = std::filesystem;

namespace
{
// The world and the services are members, so they exist before SetUp creates the application and
// are still there when TearDown destroys it. A null platform is enough because no test here calls
// Run.
class AppConfig : public ::testing::Test
{
protected:
    void SetUp() override { m_app = YDWinApp::Create(nullptr); }
    void TearDown() override { YDWinApp::Destroy(); }

    AppTest::World m_world;
    AppTest::Services m_services;
    YDWinApp* m_app = nullptr;
};

// Looks a category up in the process's PathCategories. The name is widened one char at a time,
// which is right for ASCII names such as LOGS. Without a PathCategories object the result is
// empty, so a comparison fails instead of crashing.
std::string Folder(const char* category)
{
    PathCategories* categories = YDBase::GetPathCategories();
    return categories ? AppTest::Narrow(categories->GetFolder(YDString(std::u16string(category, category + std::char_traits<char>::length(category)).c_str())))
                      : std::string();
}
}

TEST_F(AppConfig, CommandLineSwitches)
{
    struct Case
    {
        const char16_t* line;
        std::function<void(const YDWinApp&)> check;
    };
    const Case cases[] = {
        // Names in any case; numbers by the C rules, hexadecimal and octal too.
        {u"-WIDTH=1280 -HEIGHT=0x2d0", [](const YDWinApp& a) {
             EXPECT_EQ(a.GetWidthOverride(), 1280u);
             // 0x2d0 is 2 * 256 + 13 * 16 = 720.
             EXPECT_EQ(a.GetHeightOverride(), 720u);
         }},
        {u"-width=0100 -height=junk", [](const YDWinApp& a) {
             // The leading zero makes 0100 octal, which is 64. Text that is no number leaves 0,
             // the same value as without the switch.
             EXPECT_EQ(a.GetWidthOverride(), 64u);
             EXPECT_EQ(a.GetHeightOverride(), 0u);
         }},
        // A value ends at the next '-', which starts the next switch.
        {u"-writedir=/tmp/my-singlecore", [](const YDWinApp& a) {
             EXPECT_EQ(AppTest::Narrow(a.GetWritableFolderOverride()), "/tmp/my");
             EXPECT_TRUE(a.IsSingleCore());
         }},
        {u"-autologin=  Hero\t -runcutscene=intro -cutscenestage=two", [](const YDWinApp& a) {
             EXPECT_EQ(AppTest::Narrow(a.GetAutoLoginName()), "Hero");
             EXPECT_FALSE(a.GetStartFlag());
             // A name without an extension gets .cut; the next case shows that a name with one is
             // kept as it is.
             EXPECT_EQ(AppTest::Narrow(a.GetCutsceneToRun()), "intro.cut");
             EXPECT_TRUE(a.IsRunCutscene());
             EXPECT_EQ(AppTest::Narrow(a.GetCutsceneStage()), "two");
         }},
        {u"-runcutscene=x.cutscene", [](const YDWinApp& a) { EXPECT_EQ(AppTest::Narrow(a.GetCutsceneToRun()), "x.cutscene"); }},
        {u"-autoload", [](const YDWinApp& a) {
             EXPECT_EQ(a.GetPendingAction(), YDWinApp::kActionAutoLoad);
             EXPECT_FALSE(a.GetStartFlag());
             EXPECT_TRUE(AppTest::Events().Has("game:clear-autologin"));
         }},
        // A game client exists here (the stand-in is registered), so the add-in restart is pending.
        {u"-prcreboot", [](const YDWinApp& a) { EXPECT_EQ(a.GetPendingAction(), YDWinApp::kActionAddInRestart); }},
        {u"-greenscreen -enabledeveloperconsole -unknown=1 -widthx=5", [](const YDWinApp& a) {
             EXPECT_TRUE(a.IsGreenScreen());
             EXPECT_TRUE(a.IsDeveloperConsoleEnabled());
             // The switch widthx must not be taken for width, or 5 would show up here.
             EXPECT_EQ(a.GetWidthOverride(), 0u);
         }},
        {u"-capturemovie=take1", [](const YDWinApp& a) {
             // One switch brings the whole set of capture settings with it, including the fixed 30
             // frames per second and the skipped intro movies.
             EXPECT_TRUE(a.IsCaptureMovie());
             EXPECT_TRUE(a.IsCaptureGraphics());
             EXPECT_TRUE(a.IsCaptureSettings());
             EXPECT_TRUE(a.AreIntroMoviesDisabled());
             EXPECT_EQ(a.GetFixedFrameRate(), 30.0f);
             // Squared fade distance 1500, no level-of-detail streaming, both scales 2^62.
             EXPECT_TRUE(AppTest::Events().Has(
                 "graphics:capture-rendering 1500 0 4611686018427387904 4611686018427387904"));
         }},
        {u"", [](const YDWinApp& a) { EXPECT_EQ(a.GetPendingAction(), YDWinApp::kActionNone); }},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own application and an empty event list; otherwise a switch or an
        // event from an earlier line could satisfy a later check.
        YDWinApp::Destroy();
        AppTest::Events().Clear();
        YDWinApp* app = YDWinApp::Create(nullptr);
        // The second argument marks the first pass, in which the folder switches count as well.
        app->ParseCommandLine(YDString(c.line), true);
        // Adds the command line to every failure message from the check, which runs inside a
        // lambda.
        SCOPED_TRACE(AppTest::Narrow(YDString(c.line)));
        c.check(*app);
    }
}

TEST_F(AppConfig, FolderSwitchesTakeEffectOnTheFirstPassOnly)
{
    m_world.MakeFolder("elsewhere");
    m_app->ParseCommandLine(YDString(u"-writedir=/a"), false);
    EXPECT_TRUE(m_app->GetWritableFolderOverride().IsEmpty());
    m_app->ParseCommandLine(YDString(u"-cwd=elsewhere"), false);
    // Still the world's own folder, so the relative name in the next call is resolved from there.
    EXPECT_EQ(fs::current_path(), fs::path(m_world.Path()));
    m_app->ParseCommandLine(YDString(u"-cwd=elsewhere"), true);
    EXPECT_EQ(fs::current_path(), fs::path(m_world / "elsewhere"));
}

TEST_F(AppConfig, CommandIniAppliesEveryEndedLine)
{
    // One switch stands on each line, without a dash. An equals sign, with or without blanks
    // around it, or just a blank separates the value, and a carriage return before the line feed
    // is dropped.
    m_world.Write("command.ini", "singlecore\r\n"
                                 "width = 800\n"
                                 "height=0x258\n"
                                 "writedir=/not/here\n"
                                 "autologin Hero Name\n"
                                 "greenscreen");
    m_app->ReadCommandIni();
    EXPECT_TRUE(m_app->IsSingleCore());
    EXPECT_EQ(m_app->GetWidthOverride(), 800u);
    // 0x258 is 2 * 256 + 5 * 16 + 8 = 600.
    EXPECT_EQ(m_app->GetHeightOverride(), 600u);
    // The folder switch has no effect from the file, just as in a later pass over the command
    // line.
    EXPECT_TRUE(m_app->GetWritableFolderOverride().IsEmpty());
    // The value runs to the end of its line, so the blank inside the name survives.
    EXPECT_EQ(AppTest::Narrow(m_app->GetAutoLoginName()), "Hero Name");
    EXPECT_FALSE(m_app->IsGreenScreen()); // the last line has no line feed
}

TEST_F(AppConfig, MissingCommandIniChangesNothing)
{
    m_app->ReadCommandIni();
    EXPECT_FALSE(m_app->IsSingleCore());
}

TEST_F(AppConfig, WritableFolderFromTheOverrideOrTheDocuments)
{
    m_world.MakeFolder("modules");
    m_app->ParseCommandLine(YDString(u"-writedir=") + YDString((m_world.Path() + "/w").c_str()), true);
    m_app->SetUpFolders();
    // The application joins its own parts with backslashes, while the checks on disk below look
    // for the same folders with forward slashes.
    const std::string root = m_world / "w\\Kadrith\\Quellmoor\\";
    EXPECT_EQ(AppTest::Narrow(m_app->GetWritableFolder()), root);
    for (const char* folder : {"w/Kadrith/Quellmoor/packages/core/override", "w/Kadrith/Quellmoor/packages/core/data",
                               "w/Kadrith/Quellmoor/AddIns", "w/Kadrith/Quellmoor/Offers"})
        EXPECT_TRUE(fs::is_directory(m_world / folder)) << folder;
    EXPECT_EQ(Folder("LOGS"), root + "Logs\\");
    // The override moves the logs but not the cursors, which stay relative to the current
    // directory.
    EXPECT_EQ(Folder("CURSORS"), ".\\packages\\core\\data\\cursors\\");
    EXPECT_EQ(Folder("CAMP_OVERRIDE"), "\\override\\");

    // Without an override: the documents folder.
    YDWinApp::Destroy();
    // The override belongs to the instance that parsed it, so the second half needs a new
    // application.
    YDWinApp* app = YDWinApp::Create(nullptr);
    app->SetUpFolders();
    EXPECT_EQ(AppTest::Narrow(app->GetWritableFolder()), m_world / "home/Documents\\Kadrith\\Quellmoor\\");
}

TEST_F(AppConfig, AnOverrideThatCannotBeCreatedFallsBackToTheProgramFolder)
{
    // A file where the override's parent should be: the folder cannot be made. The documents
    // folder exists, so only the fall-back to the program's folder gives this root.
    m_world.MakeFolder("home/Documents");
    m_world.Write("blocker", "not a folder");
    m_app->ParseCommandLine(YDString(u"-writedir=") + YDString((m_world.Path() + "/blocker/w").c_str()), true);
    m_app->SetUpFolders();
    EXPECT_EQ(AppTest::Narrow(m_app->GetWritableFolder()), ".\\Kadrith\\Quellmoor\\");
    EXPECT_EQ(Folder("LOGS"), ".\\Kadrith\\Quellmoor\\Logs\\");
}

TEST_F(AppConfig, InstallFolderIsTheParentWhenOnlyItHasModules)
{
    m_world.MakeFolder("modules");
    m_world.MakeFolder("bin");
    // The program now starts in bin, which has no modules folder while its parent has one. The
    // parent is therefore taken, written with a slash at its end.
    fs::current_path(m_world / "bin");
    m_app->SetUpFolders();
    EXPECT_EQ(AppTest::Narrow(m_app->GetInstallFolder()), m_world.Path() + "/");
}

TEST_F(AppConfig, LanguagesFallBackToTheRegistryLanguage)
{
    // A voice-over language is the name of a folder; a text language is the part of a talk table's
    // name between core_ and .tlk.
    m_world.MakeFolder("packages/core/audio/vo/en-us");
    m_world.MakeFolder("packages/core/audio/vo/fr-fr");
    m_world.Write("packages/core/data/talktables/core_en-us.tlk", "x");
    m_world.Write("packages/core/data/talktables/core_fr-fr.tlk", "x");
    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                         u"Language", u"FR"));
    // No folder is called xx-xx, so the stored choice can't be used. The registry's short FR has
    // to lead to fr-fr; simply taking the alphabetically first language would give en-us.
    m_services.options.SetString(u"VOLanguage", YDString(u"xx-xx"));
    m_app->SetUpFolders();
    EXPECT_EQ(AppTest::Narrow(m_services.options.GetString(u"VOLanguage")), "fr-fr");
    EXPECT_EQ(AppTest::Narrow(m_services.options.GetString(u"Locale")), "fr-fr");
    EXPECT_EQ(AppTest::Narrow(m_app->GetVoiceOverLanguage()), "fr-fr");
    // Both language options were changed, and two saves are counted.
    EXPECT_EQ(m_services.options.saves, 2);
    EXPECT_EQ(Folder("AUDIO_VO"), ".\\packages\\core\\audio\\vo\\fr-fr\\");
}

TEST_F(AppConfig, FirstRunWithDifferentLanguagesTurnsSubtitlesOn)
{
    m_world.MakeFolder("packages/core/audio/vo/en-us");
    m_world.Write("packages/core/data/talktables/core_de-de.tlk", "x");
    m_app->SetUpFolders();
    EXPECT_EQ(AppTest::Narrow(m_services.options.GetString(u"Locale")), "de-de");
    EXPECT_EQ(AppTest::Narrow(m_services.options.GetString(u"VOLanguage")), "en-us");
    // Text in de-de and speech in en-us differ, so subtitles go to level 1 without the player
    // having set them.
    EXPECT_EQ(m_services.options.GetInt(u"SubtitlesLevel"), 1);
}

TEST_F(AppConfig, StrayEntriesNeverBecomeTheLanguage)
{
    // A file among the voice-over folders, and a folder and a stray file among the talk tables.
    m_world.Write("packages/core/audio/vo/aa-readme.txt", "x");
    // Its name fits a talk table, so nothing but its being a folder rules it out.
    m_world.MakeFolder("packages/core/data/talktables/core_aa-aa.tlk");
    // This one is a file but does not have a talk table's name.
    m_world.Write("packages/core/data/talktables/aaa.txt", "x");
    m_app->SetUpFolders();
    EXPECT_TRUE(m_services.options.GetString(u"VOLanguage").IsEmpty());
    EXPECT_TRUE(m_services.options.GetString(u"Locale").IsEmpty());
    EXPECT_EQ(m_services.options.saves, 0);

    YDString chosen;
    const std::vector<YDString> fallbacks{YDString(u"core_en-us.tlk")};
    m_world.Write("packages/core/data/talktables/CORE_EN-US.TLK", "x");
    // The wanted table is not there, so the call returns false, yet chosen holds the fallback.
    // False means that the wanted entry was not found, not that chosen is empty. The fallback
    // matches although its case differs.
    EXPECT_FALSE(YDWinApp::ChooseLanguageFolder(YDString(u"packages/core/data/talktables"), u"test",
                                                YDString(u"core_de-de.tlk"), fallbacks,
                                                YDWinApp::LanguageEntries::TalkTables, chosen));
    EXPECT_EQ(AppTest::Narrow(chosen), "CORE_EN-US.TLK"); // spelled as listed
    // chosen still holds the earlier name here; a folder that does not exist has to clear it.
    EXPECT_FALSE(YDWinApp::ChooseLanguageFolder(YDString(u"no/such/folder"), u"test", YDString(u"x"), fallbacks,
                                                YDWinApp::LanguageEntries::Folders, chosen));
    EXPECT_TRUE(chosen.IsEmpty());
}

TEST_F(AppConfig, TextureQualitySwapsItsFolders)
{
    m_app->SetUpFolders();
    m_app->SetTextureQuality(1);
    EXPECT_EQ(Folder("TEXTURES"), ".\\packages\\core\\textures\\medium\\");
    // Drops the events of the set-up, so the list holds just what the calls below cause.
    AppTest::Events().Clear();
    m_app->SetTextureQuality(1); // unchanged: nothing happens
    EXPECT_TRUE(AppTest::Events().Events().empty());
    m_app->SetTextureQuality(2);
    EXPECT_EQ(Folder("TEXTURES"), ".\\packages\\core\\textures\\high\\");
    EXPECT_EQ(Folder("PATCH_TEXTURES"), ".\\packages\\core\\textures\\patch_high\\");
    // The whole list is compared, so the order counts: the patch folder is removed before the
    // folder it patches, and the new ones are added the other way round.
    EXPECT_EQ(AppTest::Events().Events(),
              (std::vector<std::string>{"resources:remove PATCH_TEXTURES:", "resources:remove TEXTURES:",
                                        "resources:add TEXTURES: 1 100003", "resources:add PATCH_TEXTURES: 1 50001 watched"}));
}
