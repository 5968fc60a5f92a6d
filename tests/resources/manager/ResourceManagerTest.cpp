// The resource manager: search order over sources of several priorities and kinds, source
// reference counting and deletion, lookups, listings, the per-frame step and the module archive
// registry.
#include "ResourceTestSupport.h"

#include "base/threads/Thread.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::ResourceHandle;
using YDResMan::SourceKindFolder;
using YDResMan::SourceKindFolderTree;

namespace
{
std::string Read(const YDString& name)
{
    ResourceHandle handle = YDResMan::RequestResourceAndWait(name, 3);
    return handle.IsEmpty() ? std::string("<none>") : Bytes(handle.GetData(), handle.GetSize());
}

std::vector<std::string> NamesOf(const YDResMan::ResourceManager::NameList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Size(); ++i)
        names.push_back(Narrow(list[i]));
    std::sort(names.begin(), names.end());
    return names;
}

class ResourceManagerTest : public ManagerTest
{
protected:
    ScratchFolder scratch;
};

TEST_F(ResourceManagerTest, CopiesOfANameAreServedInSearchOrderAndRemovingASourceExposesTheNext)
{
    // The start-up layout in miniature: each folder holds its own copy of one name.
    struct Folder
    {
        const char* label;
        int32_t kind;
        uint32_t priority;
        const char* file; // where the copy lies inside the folder
    };
    const Folder folders[] = {
        {"data", SourceKindFolderTree, 100005, "sub/Shared.gda"},
        {"env", SourceKindFolder, 100002, "shared.gda"},
        {"patch", SourceKindFolderTree, 100000, "SHARED.GDA"},
        {"override", SourceKindFolderTree, 1, "deep/er/shared.gda"},
        {"woverride", SourceKindFolderTree, 0, "shared.gda"},
    };
    std::vector<YDString> names;
    for (const Folder& f : folders)
    {
        const YDString name = MapCategory(scratch, f.label, f.label);
        scratch.Write(std::string(f.label) + "/" + f.file, f.label);
        ASSERT_TRUE(Add(name, f.kind, f.priority)) << f.label;
        names.push_back(name);
    }

    // Lowest priority first; each removal hands the name to the next in line.
    for (const char* expected : {"woverride", "override", "patch", "env", "data"})
    {
        EXPECT_EQ(Read(u"Shared.GDA"), expected);
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (std::string(folders[i].label) == expected)
            {
                ASSERT_TRUE(Manager().RemoveSource(names[i]));
            }
        }
    }
    EXPECT_EQ(Read(u"shared.gda"), "<none>");
    EXPECT_FALSE(Manager().RemoveSource(names[0]));
}

TEST_F(ResourceManagerTest, EqualPrioritiesPutFoldersBeforeTreesAndGreaterNamesFirst)
{
    struct Case
    {
        const char* a;
        int32_t kindA;
        const char* b;
        int32_t kindB;
    };
    // {first source, its kind, second source, its kind}: which answers is given by the rule, not by
    // the order they were added in.
    const Case cases[] = {
        {"tree", SourceKindFolderTree, "flat", SourceKindFolder},
        {"flat", SourceKindFolder, "tree", SourceKindFolderTree},
    };
    for (const Case& c : cases)
    {
        const YDString a = MapCategory(scratch, c.a, std::string(c.a) + std::to_string(c.kindA));
        const YDString b = MapCategory(scratch, c.b, std::string(c.b) + std::to_string(c.kindB));
        scratch.Write(std::string(c.a) + std::to_string(c.kindA) + "/x.txt", c.a);
        scratch.Write(std::string(c.b) + std::to_string(c.kindB) + "/x.txt", c.b);
        ASSERT_TRUE(Add(a, c.kindA, 7));
        ASSERT_TRUE(Add(b, c.kindB, 7));
        EXPECT_EQ(Read(u"x.txt"), "flat");
        Manager().RemoveSource(a);
        Manager().RemoveSource(b);
    }

    // Same priority and kind: the name that sorts higher is searched first ("b" before "a").
    const std::string category = NewCategory("same");
    YDBase::GetPathCategories()->Add(Wide(category), Wide(scratch.Path() + "/"));
    scratch.Write("a/x.txt", "a");
    scratch.Write("b/x.txt", "b");
    const YDString sourceA = Wide(category + ":a\\");
    const YDString sourceB = Wide(category + ":b\\");
    ASSERT_TRUE(Add(sourceA, SourceKindFolder, 9));
    ASSERT_TRUE(Add(sourceB, SourceKindFolder, 9));
    EXPECT_EQ(Read(u"x.txt"), "b");
    auto sources = Manager().GetSourcesForKey(u"txt");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->GetName(), sourceB);
}

TEST_F(ResourceManagerTest, AddingAListedNameCountsAReferenceAndHandsOutTheListedSource)
{
    const YDString name = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/a.txt", "a");
    YDResMan::ResourceSource* first = nullptr;
    YDResMan::ResourceSource* second = nullptr;
    ASSERT_TRUE(Manager().AddSource(name, SourceKindFolderTree, 1, nullptr, &first));
    ASSERT_TRUE(Manager().AddSource(name, SourceKindFolderTree, 1, nullptr, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2u);
    EXPECT_EQ(Manager().GetSources().size(), 1u);

    // A loaded source handed in that is the listed one is neither destroyed nor counted twice.
    YDResMan::ResourceSource* handedIn = first;
    EXPECT_TRUE(Manager().AddSource(name, SourceKindFolderTree, 1, nullptr, &handedIn));
    EXPECT_EQ(handedIn, first);
    EXPECT_EQ(first->GetRefCount(), 2u);

    // Another loaded source of the same name handed in (an archive whose load runs) loses to the
    // listed one: it gives up its reference and is left to its caller, not destroyed.
    YDResMan::ResourceSource* loser = Manager().CreateSource(name, SourceKindFolderTree, 1);
    ASSERT_NE(loser, nullptr);
    YDResMan::ResourceSource* out = loser;
    EXPECT_TRUE(Manager().AddSource(name, SourceKindFolderTree, 1, nullptr, &out));
    EXPECT_EQ(out, first);
    EXPECT_EQ(first->GetRefCount(), 3u);
    EXPECT_EQ(loser->GetRefCount(), 0u);
    delete loser;
    EXPECT_TRUE(Manager().RemoveSource(name));

    // One removal leaves it listed and answering; the second removes it.
    EXPECT_TRUE(Manager().RemoveSource(name));
    EXPECT_EQ(Read(u"a.txt"), "a");
    EXPECT_TRUE(Manager().RemoveSource(name));
    EXPECT_TRUE(Manager().GetSources().empty());
    EXPECT_FALSE(Manager().ResourceExists(u"a.txt"));
}

TEST_F(ResourceManagerTest, SourcesThatFindNothingAreNeverListed)
{
    const YDString empty = MapCategory(scratch, "empty", "empty");
    const YDString watchedEmpty = MapCategory(scratch, "wempty", "wempty");
    EXPECT_FALSE(Add(empty, SourceKindFolderTree, 1));
    EXPECT_FALSE(Add(u"NOWHERE_AT_ALL:", SourceKindFolderTree, 1));
    EXPECT_FALSE(Add(u"", SourceKindFolderTree, 1));
    EXPECT_FALSE(Add(empty, 42, 1)) << "a kind without a factory";
    // A watched folder is listed even when empty: files may arrive later.
    EXPECT_TRUE(Add(watchedEmpty, SourceKindFolderTree, 1, true));
    EXPECT_EQ(Manager().GetSources().size(), 1u);
}

TEST_F(ResourceManagerTest, ASourceWhoseEntriesAreHeldStaysDisabledUntilReleased)
{
    const YDString name = MapCategory(scratch, "data", "data");
    scratch.Write("data/held.txt", "held");
    scratch.Write("data/free.txt", "free");
    ASSERT_TRUE(Add(name, SourceKindFolder, 5));
    ResourceHandle held = YDResMan::RequestResourceAndWait(u"held.txt", 3);
    ASSERT_FALSE(held.IsEmpty());

    ASSERT_TRUE(Manager().RemoveSource(name));
    ASSERT_EQ(Manager().GetSources().size(), 1u);
    EXPECT_TRUE(Manager().GetSources()[0]->IsDisabled());
    EXPECT_EQ(Read(u"held.txt"), "<none>") << "a disabled source answers no lookups";
    EXPECT_EQ(Read(u"free.txt"), "<none>");
    EXPECT_EQ(Bytes(held.GetData(), held.GetSize()), "held");

    Manager().Update(1);
    EXPECT_EQ(Manager().GetSources().size(), 1u);
    held.Release();
    // Any frame deletes it now, polled or not, watched or not.
    Manager().Update(1);
    EXPECT_TRUE(Manager().GetSources().empty());
}

TEST_F(ResourceManagerTest, AFileDeletedAfterTheScanFailsItsLoadAndIsNotRetried)
{
    const YDString name = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/gone.txt", "12345");
    ASSERT_TRUE(Add(name, SourceKindFolder, 1));
    scratch.Remove("ovr/gone.txt");

    ResourceHandle handle = YDResMan::RequestResource(u"gone.txt", 3);
    ASSERT_FALSE(handle.IsEmpty());
    EXPECT_EQ(handle.GetState(), YDResMan::Resource::StateErrorOnLoad);
    EXPECT_EQ(handle.GetData(), nullptr);
    EXPECT_TRUE(YDResMan::RequestResourceAndWait(u"gone.txt", 3).IsEmpty());

    // The file is back, but the entry keeps its failure until its folder says otherwise.
    scratch.Write("ovr/gone.txt", "12345");
    YDResMan::Resource* entry = Manager().GetResource(u"gone.txt", 3, nullptr, false);
    EXPECT_EQ(entry, handle.GetEntry());
    EXPECT_EQ(entry->GetState(), YDResMan::Resource::StateErrorOnLoad);
    Manager().ReleaseResource(entry);
    EXPECT_EQ(YDResMan::GetReadRequestPoolInUse(), 0u);
}

TEST_F(ResourceManagerTest, NamesTooShortForATypeKeyAndEmptyNamesAreNotFound)
{
    const YDString name = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/a.", "x");
    scratch.Write("ovr/b.c", "bc");
    ASSERT_TRUE(Add(name, SourceKindFolder, 1));
    EXPECT_EQ(Manager().GetResource(u"a.", 1, nullptr, false), nullptr);
    EXPECT_FALSE(Manager().ResourceExists(u"a."));
    EXPECT_EQ(Manager().GetResource(u"", 1, nullptr, false), nullptr);
    EXPECT_TRUE(YDResMan::RequestResource(u"", 1).IsEmpty());
    EXPECT_EQ(Read(u"B.C"), "bc");
}

TEST_F(ResourceManagerTest, ListResourcesFiltersByTypeIgnoringCaseBySourceAndByExcludedSubstring)
{
    const YDString data = MapCategory(scratch, "data", "data");
    const YDString env = MapCategory(scratch, "ENV", "env");
    scratch.Write("data/Rules.GDA", "r");
    scratch.Write("data/sub/items.gda", "i");
    scratch.Write("data/notes.txt", "n");
    scratch.Write("env/rules.gda", "e");
    scratch.Write("env/env_only.gda", "e");
    ASSERT_TRUE(Add(data, SourceKindFolderTree, 100005));
    ASSERT_TRUE(Add(env, SourceKindFolder, 100002));

    YDResMan::ResourceManager::NameList all;
    ASSERT_TRUE(Manager().ListResources(all, YDString(), u"GDA", 0, YDString()));
    EXPECT_EQ(NamesOf(all), (std::vector<std::string>{"env_only.gda", "items.gda", "rules.gda"}))
        << "filter ignores case, names appear once";

    YDResMan::ResourceManager::NameList withoutEnv;
    ASSERT_TRUE(Manager().ListResources(withoutEnv, YDString(), u"gda", 0, u"ENV:"));
    EXPECT_EQ(NamesOf(withoutEnv), (std::vector<std::string>{"items.gda", "rules.gda"}));

    // By name, a tree lists its sub-folder sources too.
    YDResMan::ResourceManager::NameList byName;
    ASSERT_TRUE(Manager().ListResources(byName, data, u".gda", 0, YDString()));
    EXPECT_EQ(NamesOf(byName), (std::vector<std::string>{"items.gda", "rules.gda"}));

    // Mode 1: only what is loaded.
    ResourceHandle held = YDResMan::RequestResourceAndWait(u"items.gda", 3);
    YDResMan::ResourceManager::NameList loaded;
    ASSERT_TRUE(Manager().ListResources(loaded, YDString(), YDString(), 1, YDString()));
    EXPECT_EQ(NamesOf(loaded), (std::vector<std::string>{"items.gda"}));
}

TEST_F(ResourceManagerTest, FindLooseFileNamesTheFolderSourceThatHoldsTheFile)
{
    const YDString ovr = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/Sub/Face.dds", "d");
    ASSERT_TRUE(Add(ovr, SourceKindFolderTree, 1));
    YDString name = u"face.DDS";
    ASSERT_TRUE(Manager().FindLooseFile(name));
    EXPECT_EQ(name, ovr + u"Sub\\face.DDS");
    YDString missing = u"none.dds";
    EXPECT_FALSE(Manager().FindLooseFile(missing));
    EXPECT_EQ(missing, YDString(u"none.dds"));
}

TEST_F(ResourceManagerTest, TheSuspendCounterHoldsTheStepAndANegativeOneIsReset)
{
    const YDString ovr = MapCategory(scratch, "ovr", "ovr");
    ASSERT_TRUE(Add(ovr, SourceKindFolder, 1, true));
    scratch.Write("ovr/late.txt", "late");

    Manager().SetSuspendCount(2);
    EXPECT_TRUE(Manager().Update(0));
    EXPECT_FALSE(Manager().ResourceExists(u"late.txt"));
    EXPECT_EQ(Manager().GetSuspendCount(), 2);

    Manager().SetSuspendCount(-3);
    EXPECT_TRUE(Manager().Update(0));
    EXPECT_EQ(Manager().GetSuspendCount(), 0);
    EXPECT_EQ(Read(u"late.txt"), "late");
}

TEST_F(ResourceManagerTest, WatchedFoldersArePolledOnEveryFifthFrame)
{
    const YDString ovr = MapCategory(scratch, "ovr", "ovr");
    ASSERT_TRUE(Add(ovr, SourceKindFolder, 1, true));
    const auto framesUntilSeen = [&](const char16_t* name) {
        int frames = 0;
        while (!Manager().ResourceExists(name) && frames < 10)
        {
            Manager().Update(1);
            ++frames;
        }
        return frames;
    };
    // The first change is seen on the next polling frame, wherever the rotation stood; from
    // there the next poll is five frames on.
    scratch.Write("ovr/first.txt", "1");
    EXPECT_LE(framesUntilSeen(u"first.txt"), 5);
    scratch.Write("ovr/second.txt", "2");
    EXPECT_EQ(framesUntilSeen(u"second.txt"), 5);
}

TEST_F(ResourceManagerTest, RescanFoldersFindsNewFilesOfNewTypesWhileLookupsRun)
{
    const YDString ovr = MapCategory(scratch, "ovr", "ovr");
    scratch.Write("ovr/a.txt", "a");
    ASSERT_TRUE(Add(ovr, SourceKindFolderTree, 1));
    scratch.Write("ovr/b.xyz", "b");
    scratch.Write("ovr/sub/c.txt", "c");

    // Lookups on another thread go on while the rescan holds the manager's lock and the source's
    // and takes the source out of the index and back.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
        {
            YDResMan::Resource* entry = Manager().GetResource(u"a.txt", 3, nullptr, false);
            Manager().ReleaseResource(entry);
        }
    });
    YDResMan::ResourceManager::NameList names;
    names.Add(ovr);
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<YDResMan::ResourceManager::NameList> changes = Manager().RescanFolders(names);
        ASSERT_TRUE(changes);
        // The new files are reported by the first rescan only.
        EXPECT_EQ(NamesOf(*changes), i == 0 ? (std::vector<std::string>{"b.xyz", "c.txt"}) : std::vector<std::string>{});
    }
    stop.store(true);
    reader.join();

    EXPECT_EQ(Read(u"b.xyz"), "b");
    EXPECT_EQ(Read(u"c.txt"), "c");
}

TEST_F(ResourceManagerTest, FolderTreesRegisterModuleArchivesThatFlatFoldersPassOver)
{
    const YDString flat = MapCategory(scratch, "flat", "flat");
    const YDString tree = MapCategory(scratch, "modules", "modules");
    scratch.Write("flat/flatmod.rim", "rim!");
    scratch.Write("flat/flat.erf", "erf!");
    scratch.Write("flat/keep.txt", "k");
    scratch.Write("modules/Area01.RIM", "123456");
    ASSERT_TRUE(Add(flat, SourceKindFolder, 5));
    ASSERT_TRUE(Add(tree, SourceKindFolderTree, 100007));

    EXPECT_FALSE(Manager().IsRIMRegistered(u"flatmod.rim"));
    EXPECT_FALSE(Manager().ResourceExists(u"flat.erf"));
    EXPECT_FALSE(Manager().ResourceExists(u"area01.rim"));
    ASSERT_TRUE(Manager().IsRIMRegistered(u"AREA01.rim"));
    EXPECT_EQ(Manager().GetRIMFileSize(u"area01.rim", false), 6);
    EXPECT_EQ(Manager().GetRIMFileSize(u"other.rim", false), -1);
    EXPECT_EQ(Manager().GetRIMFileSize(u"other.rim", true), 0);

    // Loaded counts only once listed.
    Manager().SetRIMState(u"area01.rim", YDResMan::ResourceManager::RIMLoaded);
    EXPECT_EQ(Manager().GetSourceState(u"area01.rim"), YDResMan::ResourceManager::RIMLoading);
    EXPECT_EQ(Manager().GetSourceState(u"unknown.rim"), YDResMan::ResourceManager::RIMRegistered);
    // A second registration from a folder searched later does not take a loaded record over.
    EXPECT_FALSE(Manager().RegisterRIM(Manager().GetSources().back(), u"area01.rim", 100007, 1));
    Manager().SetRIMState(u"area01.rim", YDResMan::ResourceManager::RIMFailed);

    // The folder's registrations go with it.
    ASSERT_TRUE(Manager().RemoveSource(tree));
    EXPECT_FALSE(Manager().IsRIMRegistered(u"area01.rim"));
}
}
