// The add-in list as a player's machine holds it: "AddIns.xml" written by the game and by other
// programs, add-in folders below the writable and the program folder, and another process that
// holds the list's lock (Python's flock on the lock file) while the game wants to save.

#include "base/app/services/AppServices.h"
#include "base/app/services/IResourceService.h"
#include "client/GameLayerServices.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentUid.h"
#include "tests/online/content/ContentLayersSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace AddInsManagerTestLocal
{
using YDBase::YDString;

// The tick clock of the tests. It stands still until a test moves it, so waits between saves can
// be checked to the tick without sleeping.
uint32_t g_now = 0;
uint32_t TestClock()
{
    return g_now;
}

using ContentTest::Narrow;

// The resource layers the manager adds and removes. A layer of the player's add-ins folder is
// refused when that folder has no such add-in, as the resource manager refuses a missing folder.
struct RecordedLayers final : Ydrin::IResourceService
{
    using Layer = ContentTest::Layer;
    // Only paths that begin with "ADDINS:" are checked against the disk; a "BUILD_ADDINS:" path
    // does not begin so and is accepted as it is.
    bool AddSource(const YDString& path, int32_t kind, uint32_t priority, bool, bool) override
    {
        const std::string name = Narrow(path);
        if (name.rfind("ADDINS:", 0) == 0)
        {
            // Takes the name between the prefix of 7 characters and the first backslash:
            // "ADDINS:dlc_late\" gives "dlc_late".
            const std::string uid = name.substr(7, name.find('\\') - 7);
            bool found = false;
            // The names are compared without regard to case, because a test gives the add-in
            // "dlc_tie" a folder called "DLC_TIE". The folder itself must exist, or the iterator
            // throws.
            for (const auto& entry : std::filesystem::directory_iterator(addInsFolder))
                found = found || (entry.is_directory() && strcasecmp(entry.path().filename().c_str(), uid.c_str()) == 0);
            if (!found)
                return false;
        }
        layers.push_back({name, kind, priority});
        return true;
    }
    bool RemoveSource(const YDString& path) override
    {
        // Takes away one layer for one call and wants the exact path. A layer mounted twice but
        // removed once would stay in the list and show up in a test that expects it empty.
        for (size_t i = 0; i < layers.size(); ++i)
        {
            if (layers[i].path == Narrow(path))
            {
                layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    std::string addInsFolder;
    std::vector<Layer> layers;
};

// A private lock folder and add-in folders for one test.
class AddInsList : public ::testing::Test
{
protected:
    // Everything the manager touches is set up inside the scratch folder, and the lock folder is
    // chosen before the manager is made, so a test neither reads nor blocks the list of a real
    // installation.
    void SetUp() override
    {
        if (const char* old = std::getenv("QM_LOCK_DIR"))
            m_oldLockDir = old;
        ::setenv("QM_LOCK_DIR", (m_dir / "lock").c_str(), 1);
        std::filesystem::create_directories(m_dir / "Settings");
        std::filesystem::create_directories(m_dir / "AddIns");
        std::filesystem::create_directories(m_dir / "Program/AddIns");
        Client::SetTickClock(&TestClock);
        // Set again for each test, since the clock is a global that an earlier test may have
        // moved.
        g_now = 1000;
        m_manager = std::make_unique<AddInsManager>();
        AddInsManager::Folders folders;
        folders.options = YDString((m_dir / "Settings/").c_str());
        folders.addIns = YDString((m_dir / "AddIns/").c_str());
        folders.buildAddIns = YDString((m_dir / "Program/AddIns/").c_str());
        m_manager->SetFolders(folders);
        // The services are copied before the change and only the resource service is replaced, so
        // TearDown can put back exactly what was registered before.
        m_savedServices = Ydrin::GetAppServices();
        m_layers.addInsFolder = m_dir / "AddIns";
        Ydrin::AppServices services = m_savedServices;
        services.resources = &m_layers;
        Ydrin::RegisterAppServices(services);
    }
    void TearDown() override
    {
        // The manager goes first, while the recorder, the clock and the lock folder it worked with
        // are still in place. After that the saved services must come back, as the registered ones
        // point into this fixture.
        m_manager.reset();
        Ydrin::RegisterAppServices(m_savedServices);
        Client::SetTickClock(nullptr);
        if (m_oldLockDir.empty())
            ::unsetenv("QM_LOCK_DIR");
        else
            ::setenv("QM_LOCK_DIR", m_oldLockDir.c_str(), 1);
    }
    // The folder is named relative to the scratch folder, "AddIns" for the writable one and
    // "Program/AddIns" for the program's. Without content it stays empty, which makes the manager
    // list the add-in but disable it.
    void AddFolder(const std::string& where, const std::string& uid, bool withContent = true)
    {
        std::filesystem::create_directories(m_dir / (where + "/" + uid));
        if (withContent)
            m_dir.Write(where + "/" + uid + "/data.erf", "x");
    }
    std::string ListFile() const { return m_dir.ReadBytes("Settings/AddIns.xml"); }
    // Wraps the items in a declaration and the list element, so a test writes just its entries.
    // The byte-order mark, if wanted, has to be the very first bytes of the file.
    void WriteList(const std::string& items, bool byteOrderMark = false)
    {
        m_dir.Write("Settings/AddIns.xml", std::string(byteOrderMark ? "\xEF\xBB\xBF" : "") +
                                               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n" + items +
                                               "</AddInsList>\n");
    }
    // Keeps the order of the records, so a comparison checks the sorting as well as the members.
    std::vector<std::string> Uids(const std::vector<AddInRecord>& records) const
    {
        std::vector<std::string> out;
        for (const AddInRecord& record : records)
            out.push_back(Narrow(record.uid));
        return out;
    }

    QmTest::ScratchFolder m_dir;
    std::unique_ptr<AddInsManager> m_manager;
    std::string m_oldLockDir;
    RecordedLayers m_layers;
    Ydrin::AppServices m_savedServices;
};

// The list's lock held by another process until Release.
class ForeignLockHolder
{
public:
    // Returns once the other process has the lock or has failed to get it. The child prints "held"
    // after its flock call has come back, and the constructor waits for that line, so a test needs
    // no delay of its own.
    explicit ForeignLockHolder(const std::string& lockFile)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        // A real second process takes the lock, as another program would. In the child the two
        // pipe ends become standard input and output. It must also close its copy of in[1], or its
        // own input would never come to an end and it would never leave.
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            // Opening for append creates a missing lock file but not a missing folder. The final
            // read blocks until the parent closes its end of the pipe; then the script ends, and
            // the lock goes with its open file.
            const std::string script = "import fcntl,sys\nf=open(sys.argv[1],'a')\nfcntl.flock(f,fcntl.LOCK_EX)\n"
                                       "print('held',flush=True)\nsys.stdin.read()\n";
            ::execlp("python3", "python3", "-c", script.c_str(), lockFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_toChild = in[1];
        std::string reply;
        char c = 0;
        for (;;)
        {
            // Reads byte by byte up to the newline. A signal that interrupts the read is no
            // answer, so it is tried again. If python3 cannot be started, the child exits, the
            // pipe ends and the reply stays empty, which leaves Held false.
            const ssize_t got = ::read(out[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1 || c == '\n')
                break;
            reply += c;
        }
        m_held = reply == "held";
        if (!m_held)
            std::fprintf(stderr, "the lock holder answered '%s' (%s)\n", reply.c_str(), std::strerror(errno));
        ::close(out[0]);
    }
    ~ForeignLockHolder() { Release(); }
    bool Held() const { return m_held; }
    void Release()
    {
        // The pipe is closed before the wait: the child leaves when its input ends, so waiting
        // first would hang for good. When waitpid returns the process is gone, and the lock with
        // it.
        if (m_toChild >= 0)
            ::close(m_toChild);
        m_toChild = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        // Both members are reset, so the destructor does nothing more after an explicit Release.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    bool m_held = false;
};

// Two tests share this list but make different folders, so an entry's fate depends on the test:
// DLC_Build is installed in the load test and has no folder in the save test. The priorities stand
// out of order (20, 5, none, 7, 20, 1, 3), so a list that comes out sorted was sorted by the load.
const char kMixedList[] =
    // Installed, in the writable folder, priority 20.
    "  <AddInItem UID=\"dlc_late\" Priority=\"20\" Enabled=\"1\" Format=\"1\"><Type>1</Type>"
    "<Title DefaultText=\"Late\"/></AddInItem>\n"
    // Installed only below the program folder, a campaign of its own, priority 5.
    "  <AddInItem UID=\"DLC_Build\" Priority=\"5\" Enabled=\"1\" Format=\"1\"><Type>2</Type></AddInItem>\n"
    // No Priority: invalid, stays in the file.
    "  <AddInItem UID=\"dlc_nopri\" Enabled=\"1\"><Type>1</Type></AddInItem>\n"
    // No folder anywhere: purged at the next save.
    "  <AddInItem UID=\"dlc_gone\" Priority=\"7\" Enabled=\"1\"><Type>0</Type></AddInItem>\n"
    // Same priority as dlc_late: keeps its place after it.
    "  <AddInItem UID=\"dlc_tie\" Priority=\"20\" Enabled=\"0\" ExtendedModuleName=\"Main\"><Type>0x1</Type>"
    "</AddInItem>\n"
    // A folder with nothing in it: listed but disabled.
    "  <AddInItem UID=\"dlc_empty\" Priority=\"1\" Enabled=\"1\"><Type>0</Type></AddInItem>\n"
    // A UID that would leave the add-ins folder.
    "  <AddInItem UID=\"..\\x\" Priority=\"3\" Enabled=\"1\"><Type>0</Type></AddInItem>\n"
    // Not an entry: kept as it is.
    "  <Foreign keep=\"yes\">text</Foreign>\n";

TEST_F(AddInsList, LoadSortsInstalledAndRejectsWhatCannotBeUsed)
{
    AddFolder("AddIns", "dlc_late");
    AddFolder("AddIns", "DLC_TIE");
    AddFolder("AddIns", "dlc_empty", false);
    AddFolder("Program/AddIns", "dlc_build");
    AddFolder("AddIns", "dlc_nopri");
    // This is where "AddIns/..\x" would lead. As the folder exists, the entry can only be rejected
    // for its UID and not for a missing folder.
    std::filesystem::create_directories(m_dir / "x");
    WriteList(kMixedList);

    EXPECT_TRUE(m_manager->LoadAddIns());
    EXPECT_TRUE(m_manager->IsLoaded());
    // A reference to the manager's own vector, not a copy, so the checks after the second load see
    // the reloaded records.
    const std::vector<AddInRecord>& installed = m_manager->GetInstalledAddIns();
    EXPECT_EQ(Uids(installed), (std::vector<std::string>{"dlc_empty", "DLC_Build", "dlc_late", "dlc_tie"}));
    ASSERT_EQ(installed.size(), 4u);
    // The last gets 9000, each earlier one 7 less.
    EXPECT_EQ(installed[0].basePriority, 9000u - 21u);
    EXPECT_EQ(installed[3].basePriority, 9000u);
    EXPECT_FALSE(installed[0].enabled) << "an empty folder disables the add-in";
    // The folder "dlc_build" is found for the UID "DLC_Build", and the record keeps the spelling
    // of the list.
    EXPECT_TRUE(installed[1].inProgramFolder);
    EXPECT_EQ(installed[1].type, 2);
    EXPECT_FALSE(installed[2].inProgramFolder);
    EXPECT_EQ(Narrow(installed[2].title), "Late");
    EXPECT_EQ(Narrow(installed[2].image), "DefaultAddIn");
    EXPECT_EQ(installed[3].type, 1) << "Type reads with an automatic base";
    // Each installed add-in's own folder is a flat layer at its base priority, the one below the
    // program folder 10000 further back; nothing of a rejected entry is mounted.
    using Layer = RecordedLayers::Layer;
    // In list order the four records have 8979, 8986, 8993 and 9000. DLC_Build's 8986 plus 10000
    // gives 18986. The layers are compared in the order of mounting, which runs from the end of
    // the list to its start.
    const std::vector<Layer> roots = {{"ADDINS:dlc_tie\\", 0, 9000},
                                      {"ADDINS:dlc_late\\", 0, 8993},
                                      {"BUILD_ADDINS:DLC_Build\\", 0, 18986},
                                      {"ADDINS:dlc_empty\\", 0, 8979}};
    EXPECT_EQ(m_layers.layers, roots);
    ASSERT_TRUE(m_manager->LoadAddIns());
    EXPECT_EQ(m_layers.layers, roots) << "a reload mounts no root layer twice";
    EXPECT_EQ(Narrow(installed[3].moduleName), "Main");
    // Rejected is not the same as purged. dlc_nopri has a folder but no priority, and "..\x" has a
    // bad UID; both are left out of the purge list and so stay in the file. dlc_gone lacks its
    // folder and is in both lists.
    EXPECT_EQ(Uids(m_manager->GetRejectedAddIns()), (std::vector<std::string>{"dlc_nopri", "dlc_gone", "..\\x"}));
    ASSERT_EQ(m_manager->GetPurgeItems().size(), 1u);
    EXPECT_EQ(Narrow(m_manager->GetPurgeItems()[0].uid), "dlc_gone");

    // What the game layer asks of the list.
    bool build = false;
    // The UID matches in any case. DLC_Build counts as a campaign by its type 2, and the second
    // argument comes back true because its folder lies below the program folder.
    EXPECT_TRUE(m_manager->IsCampaignAddIn(YDString(u"dlc_BUILD"), build));
    EXPECT_TRUE(build);
    EXPECT_FALSE(m_manager->IsCampaignAddIn(YDString(u"dlc_late"), build));
    EXPECT_TRUE(m_manager->GetCampaignExtensions(YDString(u"main")).empty()) << "dlc_tie is disabled";
    Ydrin::IAddInsManager::SaveComparison comparison;
    // One of each kind: DLC_LATE is installed and enabled and is reported nowhere, dlc_tie is
    // installed but disabled and is reported by its id, and dlc_gone is not installed and is
    // reported by the name the save gave.
    m_manager->CompareSaveAddIns({{YDString(u"DLC_LATE"), YDString(u"Late")},
                                  {YDString(u"dlc_tie"), YDString(u"Tie")},
                                  {YDString(u"dlc_gone"), YDString(u"Gone")}},
                                 comparison);
    ASSERT_EQ(comparison.missingNames.size(), 1u);
    EXPECT_EQ(Narrow(comparison.missingNames[0]), "Gone");
    ASSERT_EQ(comparison.disabledIds.size(), 1u);
    EXPECT_EQ(Narrow(comparison.disabledIds[0]), "dlc_tie");

    // Shutdown gives back every layer the loads mounted, and the list's mutex too.
    m_manager->Shutdown();
    EXPECT_TRUE(m_layers.layers.empty());
    EXPECT_FALSE(m_manager->HasListMutex());
}

TEST_F(AddInsList, BothFormsReadTheirTextsAndPrerequisites)
{
    AddFolder("AddIns", "loc");
    AddFolder("AddIns", "tlk");
    // The first entry has Format 2 and carries its texts per language; the second has no Format
    // and names them by strref. Priorities 1 and 2 fix their places in the installed list.
    WriteList("<AddInItem UID=\" loc \" Priority=\"1\" Format=\"2\" State=\"4\">"
              "<Type>1</Type><Title DefaultText=\"Caf\xC3\xA9\"><en-us>Cafe</en-us><de-de>Kaffee</de-de></Title>"
              "<Description> own text </Description><Image>  pic </Image><GameVersion>1.0</GameVersion>"
              "<PrereqList><PrereqItem ProductID=\"3\" microContentID=\"tlk\" Title=\"T\">Needs</PrereqItem>"
              "<PrereqItem ProductID=\"4\" microContentID=\"x\" Title=\"T\" extra=\"1\"/>"
              "<PrereqItem ProductID=\"4\" Title=\"T\"/></PrereqList></AddInItem>"
              "<AddInItem UID=\"tlk\" Priority=\"2\" Kadrith=\"1\"><Type>0</Type>"
              "<Title strref=\"0\">\t Plain </Title><Publisher strref=\"12\"> Pub </Publisher>"
              "<PrereqList><PrereqItem ProductID=\"1\" microContentID=\"loc\" strref=\"0\" Title=\"L\"/>"
              "<PrereqItem ProductID=\"1\" microContentID=\"loc\" Title=\"L\"/></PrereqList></AddInItem>");
    ASSERT_TRUE(m_manager->LoadAddIns());
    const std::vector<AddInRecord>& installed = m_manager->GetInstalledAddIns();
    ASSERT_EQ(installed.size(), 2u);

    const AddInRecord& loc = installed[0];
    EXPECT_EQ(Narrow(loc.uid), "loc") << "blanks around the UID are cut";
    EXPECT_EQ(loc.title, YDString(u"Caf\u00E9")) << "without a Locale the DefaultText, decoded from UTF-8";
    // Each language has its own slot: en-us is slot 0 and de-de slot 3.
    EXPECT_EQ(Narrow(loc.titles[0]), "Cafe");
    EXPECT_EQ(Narrow(loc.titles[3]), "Kaffee");
    EXPECT_EQ(Narrow(loc.description), "own text");
    EXPECT_EQ(Narrow(loc.image), "DefaultAddIn") << "no such image among the resources";
    EXPECT_EQ(loc.state, 4);
    // Of the three items the second has an attribute too many and the third lacks microContentID,
    // so the first alone is taken. Its text "Needs" goes before the Title attribute "T".
    ASSERT_EQ(loc.prerequisites.size(), 1u) << "an unknown or a missing attribute skips the prerequisite";
    EXPECT_EQ(Narrow(loc.prerequisites[0].microContentID), "tlk");
    EXPECT_EQ(loc.prerequisites[0].productId, 3);
    EXPECT_EQ(Narrow(loc.prerequisites[0].title), "Needs");

    const AddInRecord& tlk = installed[1];
    EXPECT_EQ(Narrow(tlk.title), "Plain") << "strref 0 keeps the element's text, trimmed";
    EXPECT_EQ(Narrow(tlk.publisher), "Pub") << "a string id the talk tables do not give keeps the element's text";
    EXPECT_TRUE(tlk.kadrithContent);
    // The entry has no Enabled attribute, and that reads as disabled.
    EXPECT_FALSE(tlk.enabled);
    ASSERT_EQ(tlk.prerequisites.size(), 1u) << "the talk-table form needs its strref";
    EXPECT_TRUE(tlk.titles[0].IsEmpty()) << "each entry starts from a cleared item";
}

TEST_F(AddInsList, SaveChangesOnlyWhatTheGameOwns)
{
    // The second round runs on the same manager and writes the list anew, so it also shows that a
    // save leaves nothing behind that spoils a later load.
    for (const bool byteOrderMark : {false, true})
    {
        SCOPED_TRACE(byteOrderMark ? "with a byte-order mark" : "without one");
        AddFolder("AddIns", "dlc_late");
        AddFolder("AddIns", "dlc_tie");
        AddFolder("AddIns", "dlc_empty", false);
        WriteList(kMixedList, byteOrderMark);
        ASSERT_TRUE(m_manager->LoadAddIns());
        // Another program appends an entry after the game read the list.
        std::string later = ListFile();
        // The manager has not seen this entry. It survives only if the save reads the file again
        // and edits it, rather than writing out what was loaded.
        later.insert(later.find("</AddInsList>"),
                     "<AddInItem UID=\"dlc_new\" Priority=\"9\" Enabled=\"1\"><Type>0</Type></AddInItem>\n");
        m_dir.Write("Settings/AddIns.xml", later);

        // Here DLC_Build has no folder, so the installed ones are dlc_empty, dlc_late and dlc_tie,
        // and index 1 is dlc_late.
        m_manager->GetInstalledAddIns()[1].enabled = false; // dlc_late
        m_manager->MarkDirty();
        // MarkDirty only notes the change; the save itself happens in Update.
        m_manager->Update();
        EXPECT_FALSE(m_manager->IsDirty());
        const std::string saved = ListFile();
        // The mark is kept where the file had one and not added where it had none.
        EXPECT_EQ(saved.compare(0, 3, "\xEF\xBB\xBF") == 0, byteOrderMark);
        EXPECT_EQ(saved.find("dlc_gone"), std::string::npos);
        EXPECT_NE(saved.find("<AddInItem UID=\"dlc_late\" Priority=\"20\" Enabled=\"0\""), std::string::npos) << saved;
        // The file said 1 and no test line changed it: the load disabled the add-in for its empty
        // folder, and the save writes that down.
        EXPECT_NE(saved.find("<AddInItem UID=\"dlc_empty\" Priority=\"1\" Enabled=\"0\""), std::string::npos);
        EXPECT_NE(saved.find("UID=\"dlc_nopri\" Enabled=\"1\""), std::string::npos) << "rejected entries stay";
        EXPECT_NE(saved.find("UID=\"..\\x\""), std::string::npos);
        EXPECT_NE(saved.find("UID=\"dlc_new\" Priority=\"9\" Enabled=\"1\""), std::string::npos);
        EXPECT_NE(saved.find("<Foreign keep=\"yes\">text</Foreign>"), std::string::npos);
        // An outside parser must accept the result, so the test needs xmllint on the machine.
        EXPECT_EQ(std::system(("xmllint --noout '" + (m_dir / "Settings/AddIns.xml") + "'").c_str()), 0);
        int files = 0;
        // The lock file lies in the lock folder, so the list is the one file expected here.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir / "Settings"))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << "no temporary file is left behind";
    }
}

TEST_F(AddInsList, WithoutAFileTheDefaultIsWrittenAndNothingIsLoaded)
{
    const YDString path = YDString((m_dir / "Settings/AddIns.xml").c_str());
    // With no file to read, the call writes an empty list but does not count as loaded.
    m_manager->LoadList(path, false, false);
    EXPECT_FALSE(m_manager->IsLoaded());
    EXPECT_EQ(ListFile(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<!--   AddIn information -->\n<AddInsList />\n");

    // A file that cannot be read is reported, and this run never replaces it by a default.
    m_dir.Write("Settings/AddIns.xml", "<AddInsList><AddInItem");
    m_manager->LoadList(path, true, false);
    EXPECT_TRUE(m_manager->IsLoaded());
    EXPECT_TRUE(m_manager->GetInstalledAddIns().empty());
    std::filesystem::remove(m_dir / "Settings/AddIns.xml");
    // Same arguments and same missing file as in the first call, which wrote the default. The
    // unreadable list in between is what makes the difference.
    m_manager->LoadList(path, false, false);
    EXPECT_FALSE(m_dir.Exists("Settings/AddIns.xml"));
}

// A list that is there but does not read whole (a NUL inside the declaration, bytes that are no
// UTF-8 text, no list at all after a cut) is named in a warning, gives no add-in, and is not
// written back: its bytes stay as they were.
TEST_F(AddInsList, ADamagedListIsNamedAndNeitherReadInPartNorWrittenBack)
{
    QmTest::LogCapture log;
    AddFolder("AddIns", "dlc");
    // The entry is good and its folder exists, so an empty result can only come from the damage
    // around it.
    const std::string entry = "<AddInItem UID=\"dlc\" Priority=\"1\" Enabled=\"1\" Format=\"1\"><Type>1</Type></AddInItem>";
    // The first text is put together from pieces because a string made from one literal would end
    // at the NUL.
    const std::string cases[] = {
        std::string("<?xml version=\"1.0\" encoding=\"u\xd1") + '\0' + "-8\"?>\n<AddInsList>" + entry + "</AddInsList>\n",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>" + entry + "<!-- \xff\xfe\xfd -->\n</AddInsList>\n",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<!-",
    };
    for (const std::string& bytes : cases)
    {
        m_dir.Write("Settings/AddIns.xml", bytes);
        EXPECT_FALSE(m_manager->LoadAddIns());
        EXPECT_TRUE(m_manager->GetInstalledAddIns().empty());
        const std::vector<std::string> warnings = log.Lines("Warning");
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("AddIns.xml : the file '"), std::string::npos) << warnings.back();
        EXPECT_NE(warnings.back().find("is cut or damaged"), std::string::npos) << warnings.back();
        // Called directly, without MarkDirty, to show that the save itself refuses and does not
        // merely find nothing to do.
        EXPECT_FALSE(m_manager->SaveAddIns());
        EXPECT_EQ(ListFile(), bytes);
    }
}

TEST(AddInsVersions, RequirementsCompareAsDecimalNumbers)
{
    // The first two numbers count and the rest is cut off, so "1.05.13263.0" is 1.05.
    const double game = AddInsManager::GameVersionNumber(YDString(u"1.05.13263.0"));
    EXPECT_DOUBLE_EQ(game, 1.05);
    struct Case
    {
        const char16_t* required;
        bool met;
    };
    // As decimals 1.5 and 1.10 are both above 1.05, so neither is met, although 1.5 might look
    // like the older version. An empty requirement is met, and " +1.0x" reads as 1.0: the blank
    // and the sign are taken and reading stops at the x.
    const Case cases[] = {{u"1.03", true}, {u"1.05", true}, {u"1.10", false}, {u"1.5", false},
                          {u"", true},     {u" +1.0x", true}, {u"2", false}};
    for (const Case& c : cases)
        EXPECT_EQ(game >= AddInsManager::ParseVersionNumber(YDString(c.required)), c.met) << Narrow(YDString(c.required));
    EXPECT_DOUBLE_EQ(AddInsManager::GameVersionNumber(YDString(u"1.0")), 1.0);
}

TEST_F(AddInsList, AnUnmetGameVersionDisablesTheAddIn)
{
    AddFolder("AddIns", "new");
    AddFolder("AddIns", "old");
    // Both entries are enabled in the file, so a disabled one was turned off by its version: 1.5
    // is above the game's 1.0, and 0.9 is below it.
    WriteList("<AddInItem UID=\"new\" Priority=\"1\" Enabled=\"1\"><Type>0</Type><GameVersion>1.5</GameVersion>"
              "</AddInItem><AddInItem UID=\"old\" Priority=\"2\" Enabled=\"1\"><Type>0</Type>"
              "<GameVersion>0.9</GameVersion></AddInItem>");
    ASSERT_TRUE(m_manager->LoadAddIns());
    // Without a version resource the game is "1.0".
    EXPECT_FALSE(m_manager->GetInstalledAddIns()[0].meetsRequirements);
    EXPECT_FALSE(m_manager->GetInstalledAddIns()[0].enabled);
    EXPECT_TRUE(m_manager->GetInstalledAddIns()[1].enabled);
}

TEST_F(AddInsList, ASaveWaitsForTheLockAndAFailedSaveIsTriedAgain)
{
    AddFolder("AddIns", "a");
    WriteList("<AddInItem UID=\"a\" Priority=\"1\" Enabled=\"1\"><Type>0</Type></AddInItem>");
    ASSERT_TRUE(m_manager->LoadAddIns());
    const std::string before = ListFile();
    m_manager->GetInstalledAddIns()[0].enabled = false;
    m_manager->MarkDirty();
    {
        // The name must be that of the manager's own lock file in QM_LOCK_DIR; with any other name
        // the two would not meet.
        ForeignLockHolder holder(m_dir / "lock/QuellmoorAddInsXML.lock");
        ASSERT_TRUE(holder.Held());
        // The lock is taken, so nothing is written and the change stays marked for a later Update.
        m_manager->Update();
        EXPECT_TRUE(m_manager->IsDirty());
        EXPECT_EQ(ListFile(), before);
        // A load waits for the writer only so long, then reads the list as it stands.
        EXPECT_TRUE(m_manager->LoadAddIns());
        EXPECT_EQ(m_manager->GetInstalledAddIns().size(), 1u);
        // The load has read Enabled="1" from the file again, so the choice is made anew. MarkDirty
        // is not repeated: the mark from before is still there.
        m_manager->GetInstalledAddIns()[0].enabled = false;
        holder.Release();
        // The clock has not moved since the Update that found the lock taken, and the save goes
        // through all the same.
        m_manager->Update();
    }
    EXPECT_FALSE(m_manager->IsDirty());
    EXPECT_NE(ListFile().find("Enabled=\"0\""), std::string::npos);

    // Another program left a list the game must not rewrite: the choice stays marked and is
    // written, no sooner than a second later, once the file is a list again.
    m_manager->GetInstalledAddIns()[0].enabled = true;
    m_manager->MarkDirty();
    // This reads as XML, but its root is not AddInsList, so the save must not touch it.
    m_dir.Write("Settings/AddIns.xml", "<Other/>");
    m_manager->Update();
    EXPECT_TRUE(m_manager->IsDirty());
    WriteList("<AddInItem UID=\"a\" Priority=\"1\" Enabled=\"0\"><Type>0</Type></AddInItem>");
    // The failed save was at tick 1000. At 1500 the file is a list again, but the second is not
    // over, and nothing is written; at 2000 it is.
    g_now += 500;
    m_manager->Update();
    EXPECT_NE(ListFile().find("Enabled=\"0\""), std::string::npos);
    g_now += 500;
    m_manager->Update();
    EXPECT_FALSE(m_manager->IsDirty());
    EXPECT_NE(ListFile().find("Enabled=\"1\""), std::string::npos);
}

TEST_F(AddInsList, ASecondLoadKeepsTheRunStateOfEachAddIn)
{
    AddFolder("AddIns", "a");
    WriteList("<AddInItem UID=\"a\" Priority=\"1\" Enabled=\"1\"><Type>0</Type><Image>mine</Image></AddInItem>");
    ASSERT_TRUE(m_manager->LoadAddIns());
    // Good until the next load, which may refill the vector; that is why the record is fetched
    // again below.
    AddInRecord& record = m_manager->GetInstalledAddIns()[0];
    // The file says nothing of these three values, so they can only come through the second load
    // if the manager carries them over from the old record.
    record.rootLayerCount = 1;
    record.detailsViewed = true;
    record.pendingApply = false;
    ASSERT_TRUE(m_manager->LoadAddIns());
    const AddInRecord& again = m_manager->GetInstalledAddIns()[0];
    EXPECT_EQ(again.rootLayerCount, 1);
    EXPECT_TRUE(again.detailsViewed);
    EXPECT_FALSE(again.pendingApply);
    // A first load replaces an image it does not find by "DefaultAddIn"; the second takes the
    // file's text as it stands.
    EXPECT_EQ(Narrow(again.image), "mine") << "the image is not checked again";
}

TEST(ContentUid, RefusesWhatWouldLeaveTheFolderOrReadAsAPattern)
{
    struct Case
    {
        const char16_t* uid;
        bool valid;
    };
    // Points inside a name are fine, as in "DLC Keep-2.0", but "." and ".." alone name folders.
    // Separators, the drive colon, wildcards, quotes, angle brackets, the bar, control characters
    // such as the tab and the empty text are refused as well.
    const Case cases[] = {{u"dlc_keep", true}, {u"DLC Keep-2.0", true}, {u"..", false},  {u"..\\x", false},
                          {u"a/b", false},     {u"c:x", false},         {u"a*", false},  {u"a?", false},
                          {u"a\"b", false},    {u"<a>", false},         {u"a|b", false}, {u"a\tb", false},
                          {u"", false},        {u".", false}};
    for (const Case& c : cases)
        EXPECT_EQ(OnlineContent::IsValidContentUid(YDString(c.uid)), c.valid) << Narrow(YDString(c.uid));
}
}
