// The campaign's area archive tree: reading it, switching between groups with what observers
// hear, an archive that fails to load, and the wait for a group that is still loading when it
// is left.

#include "client/ModuleResourceManager.h"
#include "messages/core/RimMessages.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/archives/ErfSource.h"
#include "tests/client/ModuleTestSupport.h"
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/support/ErfWriter.h"

#include <string>
#include <vector>

namespace ModuleArchiveTreeTestLocal
{
namespace
{
using namespace ModuleTest;

// Keeps the two archive messages in the order they arrive and passes over other messages, so the
// tests can check the order of unloading and loading.
struct RimListener final : Messages::Observer
{
    void OnNotify(const Messages::Message& message) override
    {
        if (const auto* loaded = dynamic_cast<const RimLoadedMessage*>(&message))
            heard.push_back("loaded " + Narrow(loaded->archiveName));
        else if (const auto* unloaded = dynamic_cast<const RimUnloadedMessage*>(&message))
            heard.push_back("unloaded " + Narrow(unloaded->archiveName));
    }
    std::vector<std::string> heard;
};

// Two groups under one root. g1 has an archive of its own and the leaves a1 and a2, the latter
// without archives; g2 has none and holds b1 twice. The first b1 lists a broken archive after a
// good one, and the second lists a single archive, so their counts tell them apart.
Fixtures::ArchiveTreeNode Tree()
{
    Fixtures::ArchiveTreeNode root{"treemod", {}, {}};
    root.children.push_back({"g1", {"tree_g1"}, {{"a1", {"tree_a1"}, {}}, {"a2", {}, {}}}});
    root.children.push_back({"g2", {}, {{"b1", {"tree_b1", "tree_bad"}, {}}, {"b1", {"tree_dup"}, {}}}});
    return root;
}

class ModuleArchiveTree : public ModuleFixture
{
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        YDResMan::RegisterArchiveSourceFactories(Manager());
        // Each archive holds one small resource named after it.
        for (const char* name : {"tree_g1", "tree_a1", "tree_b1", "tree_c1"})
            WriteBytes(std::string("install/modules/treemod/data/") + name + ".rim",
                       QmTest::WriteErf({{std::string(name) + ".are", "area"}}));
        // Forty equal bytes, so not even the header can be read and the archive fails as soon as
        // it is requested.
        WriteBytes("install/modules/treemod/data/tree_bad.rim", std::vector<uint8_t>(40, 0xEE));
        // Header and table whole, its data said to start past the end of the file.
        QmTest::ErfLayout layout;
        std::vector<uint8_t> cut = QmTest::WriteErf({{"tree_cut.are", "area"}}, {}, &layout);
        // Overwrites the low two bytes of the first entry's offset, lowest first, making it
        // 0xFFF0. That is 65520, far beyond the end of this small file.
        cut[layout.OffsetField(0)] = 0xF0;
        cut[layout.OffsetField(0) + 1] = 0xFF;
        WriteBytes("install/modules/treemod/data/tree_cut.rim", cut);
        Fixtures::CampaignFile file;
        file.hasTree = true;
        file.tree = Tree();
        // Kept in a member because Root returns a view into these bytes, which must stay in place
        // as long as the view is used.
        cif = Fixtures::WriteCampaignFile(file);
        WriteBytes("install/modules/treemod/treemod.cif", cif);
        CampaignLoadRequest request;
        request.name = YDBase::YDString(u"treemod");
        // Loading the campaign does not read the tree yet: the first Load in a test still returns
        // true.
        manager.LoadCampaign(request);
        // Watching starts after the campaign is loaded, so the tests hear just what their own
        // calls cause.
        listener.Watch(&manager);
    }
    void TearDown() override
    {
        // Detached first, so unloading the campaign is not reported to the listener.
        listener.DetachAll();
        manager.UnloadCampaign();
        ModuleFixture::TearDown();
    }
    GFF4StructView Root() const { return GFF4StructView::GetRootStruct(cif.data(), cif.size()); }

    std::vector<uint8_t> cif;
    ModuleResourceManager manager;
    RimListener listener;
};

TEST_F(ModuleArchiveTree, ReadsTheTreeKeepingTheFirstOfTwoNamesAndTheCurrentRoot)
{
    // True means that a tree was built. False covers both a tree kept because its root has the
    // same name and a view with nothing in it.
    ASSERT_TRUE(manager.Load(Root(), nullptr));
    RIMTreeNode* b1 = manager.FindNode(YDBase::YDString(u"B1"));
    ASSERT_NE(b1, nullptr) << "a leaf's own name matches ignoring case";
    EXPECT_EQ(b1->GetArchives().Size(), 2) << "the second b1 is dropped";
    EXPECT_EQ(manager.FindNode(YDBase::YDString(u"g1")), nullptr) << "only leaves are found";
    EXPECT_FALSE(manager.Load(Root(), nullptr)) << "the same root name keeps the tree";
    EXPECT_EQ(manager.FindNode(YDBase::YDString(u"b1")), b1);
    EXPECT_FALSE(manager.Load(GFF4StructView(), nullptr));
}

TEST_F(ModuleArchiveTree, SwitchingGroupsUnloadsTheOldBranchFirstAndAFailedArchiveLetsTheLoadFinish)
{
    ASSERT_TRUE(manager.Load(Root(), nullptr));
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"a1")));
    // Update returns true once the requested group is in place.
    while (!manager.Update(0.1f))
    {
    }
    // The group's own archive comes before the leaf's.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"loaded tree_g1", "loaded tree_a1"}));
    YDBase::YDString linked;
    ASSERT_TRUE(manager.GetLinkedName(linked));
    EXPECT_EQ(Narrow(linked), "g1");
    // False means there is nothing to load. The caller gets the same answer for a loaded leaf, a
    // leaf without archives and an unknown name.
    EXPECT_FALSE(manager.ActivateArea(YDBase::YDString(u"a1"))) << "its archives are loaded";
    EXPECT_FALSE(manager.ActivateArea(YDBase::YDString(u"a2"))) << "a leaf without archives counts as loaded";
    EXPECT_FALSE(manager.ActivateArea(YDBase::YDString(u"nowhere")));

    listener.heard.clear();
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"b1")));
    int updates = 0;
    while (!manager.Update(0.1f) && ++updates < 1000)
    {
    }
    EXPECT_LT(updates, 1000) << "the failed archive must not hold the load forever";
    // Makes sure there are enough entries before the ranges below are taken from the list.
    ASSERT_GE(listener.heard.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(listener.heard.begin(), listener.heard.begin() + 2),
              (std::vector<std::string>{"unloaded tree_g1", "unloaded tree_a1"}));
    // Read at once (no file thread), the corrupt archive fails at its request: the node gives back
    // the archive it had already asked for and is dropped.
    EXPECT_EQ(std::vector<std::string>(listener.heard.begin() + 2, listener.heard.end()),
              (std::vector<std::string>{"loaded tree_b1", "unloaded tree_b1"}));
    // tree_b1 itself is sound, but it is back to registered because its node was dropped along
    // with tree_bad.
    EXPECT_EQ(Manager().GetSourceState(YDBase::YDString(u"tree_b1.rim")), YDResMan::ResourceManager::RIMRegistered);
    EXPECT_EQ(Manager().GetSourceState(YDBase::YDString(u"tree_a1.rim")), YDResMan::ResourceManager::RIMRegistered);
}

TEST_F(ModuleArchiveTree, AGroupLeftWhileLoadingHoldsTheNextGroupForTenSecondsOfUpdateTime)
{
    // The file thread's queue, served only when the test says so: the first group's reads are in
    // flight when the second group is entered.
    ResManTest::ManualFileQueue files;
    Fixtures::CampaignFile file;
    file.hasTree = true;
    // The root name differs from the one in SetUp, so Load would not take this for a tree it
    // already has.
    file.tree = {"waitmod", {}, {}};
    file.tree.children.push_back({"g1", {"tree_g1"}, {{"a1", {"tree_a1"}, {}}}});
    file.tree.children.push_back({"g3", {}, {{"c1", {"tree_c1"}, {}}}});
    const std::vector<uint8_t> bytes = Fixtures::WriteCampaignFile(file);
    ASSERT_TRUE(manager.Load(GFF4StructView::GetRootStruct(bytes.data(), bytes.size()), nullptr));
    const auto state = [&](const char16_t* archive) { return Manager().GetSourceState(YDBase::YDString(archive)); };

    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"a1")));
    // The reads wait in the manual queue, so the group cannot finish and its archive stays in the
    // loading state.
    EXPECT_FALSE(manager.Update(0.1f));
    ASSERT_EQ(state(u"tree_a1.rim"), YDResMan::ResourceManager::RIMLoading);

    listener.heard.clear();
    // Observers hear of the unloading at once, during this call, although the old group's reads
    // have not run yet.
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"c1")));
    ASSERT_GE(listener.heard.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(listener.heard.begin(), listener.heard.begin() + 2),
              (std::vector<std::string>{"unloaded tree_g1", "unloaded tree_a1"}));
    // Three updates of 3 s bring the wait to 9 s. The new group's archive must not be requested
    // while the old group is waited for.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(manager.Update(3.0f));
        EXPECT_EQ(state(u"tree_c1.rim"), YDResMan::ResourceManager::RIMRegistered) << "after " << 3 * (i + 1) << " s";
    }
    EXPECT_FALSE(manager.Update(0.9f));
    EXPECT_EQ(state(u"tree_c1.rim"), YDResMan::ResourceManager::RIMRegistered) << "9.9 s are not 10";
    EXPECT_TRUE(manager.IsQueuedForUnload(manager.FindNode(YDBase::YDString(u"a1"))));

    listener.heard.clear();
    // The last 0.1 s completes the 10 s. The manager stops waiting, requests the new group and
    // sets the wait back to 0.
    manager.Update(0.1f);
    EXPECT_FALSE(manager.IsQueuedForUnload(manager.FindNode(YDBase::YDString(u"a1")))) << "no longer waited for";
    EXPECT_EQ(state(u"tree_c1.rim"), YDResMan::ResourceManager::RIMLoading);
    // The message comes with the request: the archive is still in the loading state when it is
    // heard.
    EXPECT_EQ(listener.heard.back(), "loaded tree_c1");
    EXPECT_EQ(manager.GetUnloadWait(), 0.0f);

    // Once the reads ran, the new group is in place and the old group's archives are gone.
    files.RunQueued();
    // Each round serves the queue once more, as an update may ask for further reads. The bound
    // ends the test if loading never finishes.
    int updates = 0;
    while (!manager.Update(0.1f) && ++updates < 100)
        files.RunQueued();
    EXPECT_LT(updates, 100);
    EXPECT_EQ(state(u"tree_c1.rim"), YDResMan::ResourceManager::RIMLoaded);
    // Serves what the last update may have queued before the old group's archives are checked.
    files.RunQueued();
    EXPECT_EQ(state(u"tree_a1.rim"), YDResMan::ResourceManager::RIMRegistered);
    EXPECT_EQ(state(u"tree_g1.rim"), YDResMan::ResourceManager::RIMRegistered);
}

TEST_F(ModuleArchiveTree, AnUnloadThatFinishesInTimeLetsTheNextGroupLoadAtOnce)
{
    ResManTest::ManualFileQueue files;
    ASSERT_TRUE(manager.Load(Root(), nullptr));
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"a1")));
    EXPECT_FALSE(manager.Update(0.1f));
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"b1")));
    EXPECT_FALSE(manager.Update(1.0f));
    // Just the second update counts: the first ran before any group had been left.
    EXPECT_EQ(manager.GetUnloadWait(), 1.0f);
    // The reads end; the old group's sources go with them and the wait is over before 10 s.
    files.RunQueued();
    // A second pass, for work that was queued while the first one ran.
    files.RunQueued();
    manager.Update(0.1f);
    EXPECT_EQ(manager.GetUnloadWait(), 0.0f);
    // Asks no more than that the archive has left the registered state. How far its load has come
    // does not matter here.
    EXPECT_NE(Manager().GetSourceState(YDBase::YDString(u"tree_b1.rim")), YDResMan::ResourceManager::RIMRegistered)
        << "the next group was asked for";
    // Serves the reads of that request before the queue goes out of scope.
    files.RunQueued();
}

TEST_F(ModuleArchiveTree, AnArchiveWhoseDataFailsOnTheFileThreadLetsTheGroupLoadWithoutIt)
{
    // tree_cut.rim (see SetUp): the request succeeds, and the read fails later on the file
    // thread, whose failed source takes itself away.
    ResManTest::ManualFileQueue files;
    Fixtures::CampaignFile file;
    file.hasTree = true;
    file.tree = {"cutmod", {}, {}};
    // The broken archive is listed ahead of the sound one, so its failure must not stop what
    // follows it.
    file.tree.children.push_back({"g1", {"tree_g1"}, {{"a1", {"tree_cut", "tree_a1"}, {}}}});
    file.tree.children.push_back({"g2", {}, {{"b1", {"tree_b1"}, {}}}});
    const std::vector<uint8_t> bytes = Fixtures::WriteCampaignFile(file);
    ASSERT_TRUE(manager.Load(GFF4StructView::GetRootStruct(bytes.data(), bytes.size()), nullptr));
    // The sources mounted before a group is entered, to be compared with those left at the end.
    const auto before = Sources();

    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"a1")));
    int updates = 0;
    while (!manager.Update(0.1f) && ++updates < 100)
        files.RunQueued();
    EXPECT_LT(updates, 100) << "the failed archive must not hold the load forever";
    RIMTreeNode* a1 = manager.FindNode(YDBase::YDString(u"a1"));
    // The node counts as loaded and reports a failure at the same time. This differs from
    // tree_bad, whose failure at the request drops the whole node.
    EXPECT_TRUE(manager.IsLoaded(a1));
    EXPECT_EQ(Manager().GetSourceState(YDBase::YDString(u"tree_a1.rim")), YDResMan::ResourceManager::RIMLoaded)
        << "the other archives of the node load";
    EXPECT_TRUE(Manager().HasRIMLoadFailed(YDBase::YDString(u"tree_cut.rim")));
    EXPECT_TRUE(a1->AnyFailed());

    // Leaving the group takes everything it mounted, the failed archive's folder included.
    ASSERT_TRUE(manager.ActivateArea(YDBase::YDString(u"b1")));
    updates = 0;
    while (!manager.Update(0.1f) && ++updates < 100)
        files.RunQueued();
    EXPECT_LT(updates, 100);
    // Unloads from the parent, g2, so the second group goes as a whole and neither group should
    // have anything mounted.
    ASSERT_TRUE(manager.UnloadBranch(manager.FindNode(YDBase::YDString(u"b1"))->GetParent()));
    updates = 0;
    while (!manager.Update(0.1f) && ++updates < 100)
        files.RunQueued();
    // Lets the last removals run before the sources are compared.
    files.RunQueued();
    EXPECT_EQ(Sources(), before);
}
}
}
