// Rescanning folder sources by name prefix and the names of what changed below them: added,
// removed and modified files in trees and their sub-folders, changes that a folder's watch applied
// first, and sources outside the prefixes left alone.
#include "ResourceTestSupport.h"

#include <algorithm>
#include <chrono>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::SourceKindFolder;
using YDResMan::SourceKindFolderTree;

namespace
{
class FolderRescanTest : public ManagerTest
{
protected:
    std::vector<std::string> Rescan(std::initializer_list<YDString> prefixes)
    {
        YDResMan::ResourceManager::NameList list;
        for (const YDString& prefix : prefixes)
            list.Add(prefix);
        std::unique_ptr<YDResMan::ResourceManager::NameList> changes = Manager().RescanFolders(list);
        EXPECT_TRUE(changes);
        std::vector<std::string> names;
        if (changes)
            for (const YDString& name : *changes)
                names.push_back(Narrow(name));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Rewrites the file with bytes of the same length and moves its time on, as a save of the
    // same size a while later would.
    void Modify(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = scratch / relative;
        const auto before = fs::last_write_time(path);
        scratch.Write(relative, bytes);
        fs::last_write_time(path, before + std::chrono::seconds(5));
    }

    ScratchFolder scratch;
};

using Names = std::vector<std::string>;

TEST_F(FolderRescanTest, ReportsAddedRemovedAndModifiedFilesBelowEverySourceOfThePrefixesOnce)
{
    const YDString addins = MapCategory(scratch, "addins", "addins");
    const YDString other = MapCategory(scratch, "other", "other");
    scratch.Write("addins/one/Module/override/keep.gda", "keep");
    scratch.Write("addins/one/Module/override/gone.gda", "gone");
    scratch.Write("addins/one/Module/override/models/body.msh", "mesh");
    scratch.Write("addins/two/Module/patch/tex.dds", "dds1");
    scratch.Write("other/same.gda", "x");
    ASSERT_TRUE(Add(addins + u"one\\Module\\override\\", SourceKindFolderTree, 10));
    ASSERT_TRUE(Add(addins + u"two\\Module\\patch\\", SourceKindFolder, 11));
    ASSERT_TRUE(Add(other, SourceKindFolderTree, 12));

    EXPECT_EQ(Rescan({addins}), Names{}) << "nothing changed since the sources were listed";

    scratch.Remove("addins/one/Module/override/gone.gda");
    Modify("addins/one/Module/override/models/body.msh", "MESH");
    scratch.Write("addins/one/Module/override/models/new/deep.mmh", "new");
    Modify("addins/two/Module/patch/tex.dds", "dds2");
    scratch.Write("addins/two/Module/patch/KEEP.gda", "a second keep.gda, in another source");
    scratch.Write("other/late.gda", "late");

    EXPECT_EQ(Rescan({YDString(u"NOSUCH:"), addins}),
              (Names{"body.msh", "deep.mmh", "gone.gda", "keep.gda", "tex.dds"}));
    EXPECT_EQ(Rescan({addins}), Names{}) << "each change is reported once";
    EXPECT_TRUE(Manager().ResourceExists(u"deep.mmh"));
    EXPECT_FALSE(Manager().ResourceExists(u"gone.gda"));
    EXPECT_FALSE(Manager().ResourceExists(u"late.gda")) << "a source outside the prefixes is not rescanned";
    EXPECT_EQ(Rescan({other}), Names{"late.gda"});
}

TEST_F(FolderRescanTest, AChangeThatTheWatchAppliedFirstIsStillReported)
{
    const YDString patch = MapCategory(scratch, "patch", "patch");
    scratch.Write("patch/sub/old.phy", "old");
    ASSERT_TRUE(Add(patch, SourceKindFolderTree, 100000, true));

    scratch.Write("patch/sub/added.skl", "skl");
    scratch.Remove("patch/sub/old.phy");
    // The frame's full step polls the watches and rescans what changed.
    for (int frame = 0; frame < 5 && !Manager().ResourceExists(u"added.skl"); ++frame)
        Manager().Update(0);
    ASSERT_TRUE(Manager().ResourceExists(u"added.skl"));
    EXPECT_EQ(Rescan({patch}), (Names{"added.skl", "old.phy"}));
    EXPECT_EQ(Rescan({patch}), Names{});
}
}
