// Folder sources: what a scan makes of a folder's items, exclusions at the top of a tree, watched
// folders following changes while their entries are held, and the folder utilities.
#include "ResourceTestSupport.h"

#include "platform/win32/Files.h"
#include "resources/manager/FolderListing.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::DirectorySource;
using YDResMan::Resource;
using YDResMan::ResourceHandle;

namespace
{
// Files are written to a scratch folder on disk, the folder is added to the manager as a source,
// and what the manager then lists, finds and reads is compared with the disk. A source answers
// from the listing of its last scan, so a change on disk shows up after Update for a watched
// folder or RescanFolders for an unwatched one. The watched tests run in two modes that must give
// the same results. The remaining tests call the folder utilities directly and need no source.
class DirectorySourceTest : public ManagerTest
{
protected:
    // Sorted, so that comparisons do not depend on the order in which the manager keeps its
    // sources.
    std::vector<std::string> SourceNames()
    {
        std::vector<std::string> names;
        for (YDResMan::ResourceSource* source : Manager().GetSources())
            names.push_back(Narrow(source->GetName()));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Read(const char16_t* name)
    {
        ResourceHandle handle = YDResMan::RequestResourceAndWait(name, 3);
        return handle.IsEmpty() ? std::string("<none>") : Bytes(handle.GetData(), handle.GetSize());
    }

    ScratchFolder scratch;
};

TEST_F(DirectorySourceTest, ScannedNamesAreLowerCasedAndInvalidNamesSkipped)
{
    const YDString name = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/Mixed.TXT", "mixed");
    scratch.Write("ovr/other.txt", "other");
    scratch.Write("ovr/" + std::string(30, 'x') + ".txt", "too long"); // 34 characters
    scratch.Write("ovr/bad+name.txt", "plus");
    ASSERT_TRUE(Add(name, YDResMan::SourceKindFolder, 1));

    YDResMan::ResourceManager::NameList names;
    ASSERT_TRUE(Manager().ListResources(names, name, YDString(), 0, YDString()));
    std::vector<std::string> listed;
    for (int32_t i = 0; i < names.Size(); ++i)
        listed.push_back(Narrow(names[i]));
    // The order of the listing is not part of the check.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"mixed.txt", "other.txt"}));
    // Found whatever the case asked for and whatever the case on disk.
    EXPECT_EQ(Read(u"MIXED.txt"), "mixed");
}

TEST_F(DirectorySourceTest, ExclusionsMatchWholeBaseNamesAtTheTopOfATreeOnly)
{
    struct Case
    {
        const char* item;
        bool excluded;
    };
    const YDBase::YDDynArray<YDString> exclusions{u"toolset", u"resmetrics"};
    // The name is compared without its extension and without regard to case, and must match in
    // full: "toolset.erf" gives "toolset" and is excluded, "toolset2.erf" gives "toolset2" and is
    // not. Neither a shared beginning ("tool") nor a shared ending ("mytoolset") is enough.
    const Case cases[] = {
        {"toolset", true},     {"ToolSet", true},     {"toolset.erf", true}, {"RESMETRICS", true},
        {"tool", false},       {"tool.erf", false},   {"toolsets", false},   {"toolset2.erf", false},
        {"mytoolset", false},  {"resmetric", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectorySource::IsExcluded(Wide(c.item), exclusions), c.excluded) << c.item;

    const YDString data = MapCategory(scratch, "data", "data");
    // The excluded folder name is used at two depths, here at the top and below under x, to show
    // that the exclusion stops at the first level.
    scratch.Write("data/toolset/hidden.txt", "h");
    scratch.Write("data/Tool/shown.txt", "s");
    scratch.Write("data/x/toolset/below.txt", "b");
    ASSERT_TRUE(Add(data, YDResMan::SourceKindFolderTree, 100005, true, &exclusions));
    const std::string top = Narrow(data);
    // A tree becomes one source per folder, named by its path with a closing backslash. The
    // top-level toolset has no source, while x\toolset has one.
    EXPECT_EQ(SourceNames(),
              (std::vector<std::string>{top, top + "Tool\\", top + "x\\", top + "x\\toolset\\"}));
    EXPECT_EQ(Read(u"hidden.txt"), "<none>");
    EXPECT_EQ(Read(u"below.txt"), "b");

    // A change at the top rescans it with its exclusions still in force.
    scratch.Write("data/new.txt", "n");
    // The tree was added as watched, so Update picks up the new file without an explicit rescan.
    Manager().Update(0);
    EXPECT_EQ(Read(u"new.txt"), "n");
    EXPECT_EQ(Read(u"hidden.txt"), "<none>");
}

// Runs its tests once per parameter value, so that a folder with notifications and one that is
// polled are held to the same expectations.
class WatchedFolderTest : public DirectorySourceTest, public ::testing::WithParamInterface<bool>
{
protected:
    // With the parameter false, the system has no change notification to give (its per-user
    // instances all taken): the folder is still served, and its changes are found by polling.
    void SetUp() override
    {
        DirectorySourceTest::SetUp();
        // Set before the test body runs, so it is already in force when the test adds its watched
        // folder.
        Win32::FolderWatch::SetUnavailable(!GetParam());
    }
    void TearDown() override
    {
        // The switch is not tied to this fixture, so it is put back here or later tests would run
        // without notifications too.
        Win32::FolderWatch::SetUnavailable(false);
        DirectorySourceTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(NotifiedOrPolled, WatchedFolderTest, ::testing::Bool());

TEST_P(WatchedFolderTest, AWatchedFolderFollowsChangesWhileItsEntriesAreHeld)
{
    const YDString name = MapCategory(scratch, "wovr", "wovr");
    scratch.Write("wovr/kept.txt", "kept");
    scratch.Write("wovr/deleted.txt", "deleted");
    scratch.Write("wovr/edited.txt", "old");
    ASSERT_TRUE(Add(name, YDResMan::SourceKindFolder, 0, true));

    // These three handles stay alive across the changes below, so the update has to deal with
    // entries that are in use.
    ResourceHandle kept = YDResMan::RequestResourceAndWait(u"kept.txt", 3);
    ResourceHandle deleted = YDResMan::RequestResourceAndWait(u"deleted.txt", 3);
    ResourceHandle edited = YDResMan::RequestResourceAndWait(u"edited.txt", 3);
    ASSERT_FALSE(kept.IsEmpty() || deleted.IsEmpty() || edited.IsEmpty());

    scratch.Remove("wovr/deleted.txt");
    scratch.Replace("wovr/edited.txt", "new and longer");
    // A single update has to apply both the removal and the edit.
    Manager().Update(0);

    // Still there and held: still found. Gone: no longer found, but its holder keeps the bytes.
    EXPECT_TRUE(Manager().ResourceExists(u"kept.txt"));
    EXPECT_EQ(Read(u"kept.txt"), "kept");
    EXPECT_FALSE(Manager().ResourceExists(u"deleted.txt"));
    EXPECT_EQ(Bytes(deleted.GetData(), deleted.GetSize()), "deleted");
    // Edited while held: the holder keeps the version it read; once let go, the new one is read.
    EXPECT_EQ(Bytes(edited.GetData(), edited.GetSize()), "old");
    // This was the only holder, so the entry unloads and the next read goes to the disk. The text
    // grew from 3 to 14 bytes, so the read also depends on the update having taken over the new
    // size.
    edited.Release();
    EXPECT_EQ(Read(u"edited.txt"), "new and longer");

    // A file made again under a name still held comes back.
    scratch.Write("wovr/deleted.txt", "again");
    Manager().Update(0);
    EXPECT_TRUE(Manager().ResourceExists(u"deleted.txt"));
    // The old bytes are let go first, so that the read below has to fetch the new file.
    deleted.Release();
    EXPECT_EQ(Read(u"deleted.txt"), "again");

    // An edit that keeps the size within the same second is a change too.
    kept.Release();
    // Both texts are four bytes long, so the size gives no hint of the change.
    scratch.Replace("wovr/kept.txt", "KEPT");
    Manager().Update(0);
    EXPECT_EQ(Read(u"kept.txt"), "KEPT");
}

TEST_P(WatchedFolderTest, AnEmptyWatchedTreeIsListedAndTakesNewSubFolders)
{
    const YDString name = MapCategory(scratch, "wtree", "wtree");
    // The folder exists but has nothing in it when it is added, so the source starts with an empty
    // listing.
    scratch.MakeFolder("wtree");
    ASSERT_TRUE(Add(name, YDResMan::SourceKindFolderTree, 0, true));
    scratch.Write("wtree/sub/deep.txt", "deep");
    // One update has to find the new sub-folder and list the file inside it.
    Manager().Update(0);
    EXPECT_EQ(Read(u"deep.txt"), "deep");
    // This file lands in a folder that became known only through the previous update, so changes
    // there must be followed as well.
    scratch.Write("wtree/sub/deeper.txt", "deeper");
    Manager().Update(0);
    EXPECT_EQ(Read(u"deeper.txt"), "deeper");
}

TEST_F(DirectorySourceTest, AnEntryLoadedBeforeAnEditThatChangesItsSizeFailsRatherThanReadingPartOfIt)
{
    const YDString name = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/grow.txt", "short");
    ASSERT_TRUE(Add(name, YDResMan::SourceKindFolder, 1));
    // The file grows from 5 to 18 bytes. Reading by the old listing would give "a goo", so the
    // load has to fail instead.
    scratch.Replace("ovr/grow.txt", "a good deal longer");
    // Unwatched: the listing still says five bytes.
    EXPECT_EQ(Read(u"grow.txt"), "<none>");
    // The rescan takes over the new size, and the earlier failure must not keep the entry from
    // loading now.
    ASSERT_TRUE(Manager().RescanFolders(YDResMan::ResourceManager::NameList{name}));
    EXPECT_EQ(Read(u"grow.txt"), "a good deal longer");
}

TEST_F(DirectorySourceTest, FindFilesMatchesPatternsWithoutCaseAndLeavesTheListAloneOnFailure)
{
    scratch.Write("list/One.TXT", "1");
    scratch.Write("list/two.txt", "22");
    scratch.Write("list/three.dds", "333");
    scratch.MakeFolder("list/Sub");

    // Starts with one entry, so that a failed call that cleared the list or added to it would
    // change the count.
    std::vector<YDFileAccess::FileListEntry> items(1);
    EXPECT_FALSE(YDFileAccess::FindFiles(Wide(scratch / "missing"), u"*", items, true));
    EXPECT_EQ(items.size(), 1u);

    items.clear();
    ASSERT_TRUE(YDFileAccess::FindFiles(Wide(scratch / "list"), u"*.txt", items, true));
    // "*.txt" takes One.TXT despite its case and leaves out three.dds. Sorted, two.txt comes
    // second, with its two bytes.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Narrow(items[0].name), "One.TXT");
    EXPECT_EQ(items[1].size, 2u);

    items.clear();
    ASSERT_TRUE(YDFileAccess::FindFiles(Wide(scratch / "list"), u"*", items, true));
    // Three files and the folder Sub: folders are listed beside files and told apart by isFolder.
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const auto& e) { return e.isFolder; }), 1);

    // Nested folders with files at two levels, so the deletion has to empty the inner folders
    // before it can remove the outer ones.
    scratch.Write("tree/a/b/c.txt", "c");
    scratch.Write("tree/top.txt", "t");
    EXPECT_TRUE(YDFileAccess::DeleteFolderTree(Wide(scratch / "tree"), true, true, true, true));
    EXPECT_FALSE(fs::exists(scratch / "tree"));
}

TEST_F(DirectorySourceTest, SelectingFromAWholeListingGivesWhatFindFilesGives)
{
    // Writing a file called x inside each creates the folders that are to be listed.
    for (const char* name : {"list/Slot_2/x", "list/slot_10/x", "list/AutoSave_1/x", "list/Slot_1/x"})
        scratch.Write(name, "x");
    scratch.Write("list/Slot_3.txt", "33");
    std::vector<YDFileAccess::FileListEntry> whole;
    // Listed unsorted, so a sorted selection has to do its own sorting.
    ASSERT_TRUE(YDFileAccess::FindFiles(Wide(scratch / "list"), u"*", whole, false));
    // Joins name and size in one string, so a difference in either shows up in the comparison.
    const auto names = [](const std::vector<YDFileAccess::FileListEntry>& items) {
        std::vector<std::string> out;
        for (const YDFileAccess::FileListEntry& item : items)
            out.push_back(Narrow(item.name) + "/" + std::to_string(item.size));
        return out;
    };
    // "auto*" finds AutoSave_1 only when case is ignored, "*.txt" picks out the one file, and
    // "none*" matches nothing, so both lists must come out empty.
    for (const char16_t* pattern : {u"Slot_*", u"auto*", u"*", u"*.txt", u"none*"})
    {
        for (const bool sort : {false, true})
        {
            std::vector<YDFileAccess::FileListEntry> found;
            std::vector<YDFileAccess::FileListEntry> selected;
            ASSERT_TRUE(YDFileAccess::FindFiles(Wide(scratch / "list"), pattern, found, sort));
            YDFileAccess::SelectFiles(whole, pattern, selected, sort);
            // The lists are compared in order, so an unsorted selection must also keep the order
            // that FindFiles gives.
            EXPECT_EQ(names(selected), names(found));
        }
    }
}
}

namespace
{
// A link planted in a tree (to a folder outside it, to a file outside it, or dangling) is removed
// as a link: nothing it points at is touched, and the tree itself still goes.
TEST(FolderTreeTest, DeletingATreeRemovesLinksWithoutFollowingThem)
{
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    scratch.Write("outside/keep/deep.txt", "deep");
    scratch.Write("outside/file.txt", "file");
    scratch.Write("tree/own/x.txt", "x");
    fs::create_directory_symlink(scratch / "outside", scratch / "tree/folderlink");
    // A second link one level down, so links must be recognised inside sub-folders and not just at
    // the top of the tree.
    fs::create_directory_symlink(scratch / "outside", scratch / "tree/own/nested");
    fs::create_symlink(scratch / "outside/file.txt", scratch / "tree/filelink");
    // Its target does not exist, so a check that followed the link would find nothing to delete
    // and the tree could not be emptied.
    fs::create_symlink(scratch / "nowhere", scratch / "tree/dangling");

    std::vector<YDFileAccess::FileListEntry> listed;
    ASSERT_TRUE(YDFileAccess::ListFolder(Wide(scratch / "tree"), listed));
    // The four are own, folderlink, filelink and dangling. The link nested in own is not counted,
    // because the listing covers one level.
    ASSERT_EQ(listed.size(), 4u);
    for (const auto& entry : listed)
        EXPECT_EQ(entry.isLink, Narrow(entry.name) != "own") << Narrow(entry.name);

    EXPECT_TRUE(YDFileAccess::DeleteFolderTree(Wide(scratch / "tree"), true, true, true, true));
    EXPECT_FALSE(fs::exists(scratch / "tree"));
    // The folder links lead here, so a deletion that followed them would have removed these files.
    EXPECT_EQ(scratch.ReadBytes("outside/keep/deep.txt"), "deep");
    EXPECT_EQ(scratch.ReadBytes("outside/file.txt"), "file");
}
}
