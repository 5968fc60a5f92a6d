// Lookups through the manager's name index: whatever changes the listed sources or their entries
// (a source added between two others, removed, rescanned, disabled while held, a watched folder
// gaining and losing a file, entries added to or removed from a listed folder) shows in the very
// next lookup, also while lookups run on other threads.
#include "ResourceTestSupport.h"

#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::ResourceHandle;
using YDResMan::SourceKindFolder;
using YDResMan::SourceKindFolderTree;

namespace
{
class ResourceLookupTest : public ManagerTest
{
protected:
    ScratchFolder scratch;

    // The source that answers a name, "<none>" when none does.
    std::string Answer(const char16_t* name)
    {
        YDResMan::Resource* entry = Manager().GetResource(name, 3, nullptr, false);
        if (!entry)
            return "<none>";
        const std::string source = Narrow(entry->GetSource()->GetName());
        Manager().ReleaseResource(entry);
        return source;
    }

    YDResMan::ResourceSource* AddFolder(const YDString& name, uint32_t priority, bool watch = false)
    {
        YDResMan::ResourceSource* source = nullptr;
        EXPECT_TRUE(Manager().AddSource(name, SourceKindFolder, priority, nullptr, &source, watch));
        return source;
    }

    void Rescan(const YDString& name)
    {
        YDResMan::ResourceManager::NameList names;
        names.Add(name);
        Manager().RescanFolders(names);
    }
};

TEST_F(ResourceLookupTest, EveryChangeOfTheSourcesShowsInTheNextLookup)
{
    const YDString low = MapCategory(scratch, "low", "low");
    const YDString mid = MapCategory(scratch, "mid", "mid");
    const YDString high = MapCategory(scratch, "high", "high");
    const std::string lowName = Narrow(low), midName = Narrow(mid), highName = Narrow(high);
    scratch.Write("low/x.gda", "low");
    scratch.Write("low/y.gda", "low");
    scratch.Write("high/x.gda", "high");
    scratch.Write("high/z.dds", "high");
    scratch.Write("mid/x.gda", "mid");
    scratch.Write("mid/m.gda", "mid");

    YDResMan::ResourceSource* lowSource = AddFolder(low, 20);
    ASSERT_TRUE(lowSource);
    EXPECT_EQ(Answer(u"X.gda"), lowName);
    EXPECT_EQ(Answer(u"z.dds"), "<none>");

    // Added before the listed one, then one between the two: each copy keeps its place.
    ASSERT_TRUE(AddFolder(high, 0));
    EXPECT_EQ(Answer(u"x.gda"), highName);
    EXPECT_EQ(Answer(u"z.dds"), highName);
    EXPECT_EQ(Answer(u"y.gda"), lowName);
    ASSERT_TRUE(AddFolder(mid, 10));
    EXPECT_EQ(Answer(u"x.gda"), highName);
    EXPECT_EQ(Answer(u"m.gda"), midName);

    // A rescan brings in a file of a new type and drops a deleted one.
    scratch.Write("high/w.nss", "high");
    scratch.Remove("high/z.dds");
    Rescan(high);
    EXPECT_EQ(Answer(u"w.nss"), highName);
    EXPECT_EQ(Answer(u"z.dds"), "<none>");
    EXPECT_EQ(Answer(u"x.gda"), highName);

    // Removed while one of its entries is held: it stays listed, disabled, and answers nothing;
    // the next copy in line (the middle one, not the last) answers.
    {
        ResourceHandle held = YDResMan::RequestResourceAndWait(u"x.gda", 3);
        ASSERT_FALSE(held.IsEmpty());
        ASSERT_TRUE(Manager().RemoveSource(high));
        EXPECT_EQ(Answer(u"x.gda"), midName);
        EXPECT_EQ(Answer(u"w.nss"), "<none>");
        EXPECT_EQ(Bytes(held.GetData(), held.GetSize()), "high");
    }
    Manager().Update(0);
    EXPECT_EQ(Answer(u"x.gda"), midName);
    ASSERT_TRUE(Manager().RemoveSource(mid));
    EXPECT_EQ(Answer(u"x.gda"), lowName);
    EXPECT_EQ(Answer(u"m.gda"), "<none>");

    // Entries added to and removed from a listed folder, one by one.
    scratch.Write("low/n.gda", "n");
    ASSERT_TRUE(lowSource->AddEntry(u"n.gda", -1));
    EXPECT_EQ(Answer(u"n.gda"), lowName);
    ASSERT_TRUE(lowSource->AddEntry(u"n.xyz", -1)); // a type the folder is not listed under
    EXPECT_EQ(Answer(u"n.xyz"), "<none>");
    {
        ResourceHandle held = YDResMan::RequestResourceAndWait(u"y.gda", 3);
        auto* folder = static_cast<YDResMan::DirectorySource*>(lowSource);
        ASSERT_TRUE(folder->RemoveEntry(u"n.gda"));
        ASSERT_TRUE(folder->RemoveEntry(u"y.gda"));
        EXPECT_EQ(Answer(u"n.gda"), "<none>");
        EXPECT_EQ(Answer(u"y.gda"), "<none>");
        EXPECT_EQ(Bytes(held.GetData(), held.GetSize()), "low");
        // The file comes back: the held entry shows again.
        ASSERT_TRUE(lowSource->AddEntry(u"y.gda", -1));
        EXPECT_EQ(Answer(u"y.gda"), lowName);
    }
}

TEST_F(ResourceLookupTest, AWatchedFolderAnswersForAFileFromTheFrameThatSawItUntilTheFrameThatSawItGo)
{
    const YDString watched = MapCategory(scratch, "watched", "watched");
    scratch.Write("watched/keep.txt", "k");
    ASSERT_TRUE(AddFolder(watched, 1, true));
    EXPECT_EQ(Answer(u"loose.gda"), "<none>");

    scratch.Write("watched/loose.gda", "1");
    Manager().Update(0);
    EXPECT_EQ(Answer(u"loose.gda"), Narrow(watched));

    scratch.Remove("watched/loose.gda");
    Manager().Update(0);
    EXPECT_EQ(Answer(u"loose.gda"), "<none>");
    EXPECT_EQ(Answer(u"keep.txt"), Narrow(watched));
}

// Readers on several threads while another thread adds, rescans and removes a source that
// overrides part of a permanent one, keeping some entries held across the changes. A name of the
// permanent source is always found, always as itself, and always from one of the two sources.
TEST_F(ResourceLookupTest, LookupsDuringChangesNeverMissNorReturnAStaleEntry)
{
    constexpr int kNames = 40;
    constexpr int kOverridden = 10;
    const YDString base = MapCategory(scratch, "base", "base");
    const YDString over = MapCategory(scratch, "over", "over");
    std::vector<YDString> names;
    for (int i = 0; i < kNames; ++i)
    {
        const std::string file = "n" + std::to_string(i) + (i % 2 ? ".gda" : ".dds");
        scratch.Write("base/" + file, "base");
        if (i < kOverridden)
            scratch.Write("over/" + file, "over");
        names.push_back(Wide(file));
    }
    ASSERT_TRUE(AddFolder(base, 10));

    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back([&, t] {
            std::vector<ResourceHandle> held;
            size_t i = static_cast<size_t>(t) * 7;
            while (!stop.load())
            {
                const YDString& name = names[i % names.size()];
                YDResMan::Resource* entry = Manager().GetResource(name, 3, nullptr, false);
                if (!entry || entry->GetName() != name ||
                    (entry->GetSource()->GetName() != base && entry->GetSource()->GetName() != over))
                    faults.fetch_add(1);
                Manager().ReleaseResource(entry);
                if (i % 5 == 0)
                    held.push_back(YDResMan::RequestResource(name, 3));
                if (held.size() > 6)
                    held.erase(held.begin());
                ++i;
            }
        });
    }

    for (int round = 0; round < 30; ++round)
    {
        ASSERT_TRUE(AddFolder(over, 0));
        scratch.Write("over/extra" + std::to_string(round) + ".gda", "x");
        Rescan(over);
        ASSERT_TRUE(Manager().RemoveSource(over));
        Manager().Update(0);
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(faults.load(), 0);
    Manager().Update(0);
}
}
