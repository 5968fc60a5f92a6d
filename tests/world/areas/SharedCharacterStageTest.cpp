// The character stage's archives in the campaign's archive tree: read at once before the stage's
// area, and given back when the stage goes.

#include "client/ModuleResourceManager.h"
#include "messages/core/RimMessages.h"
#include "resources/archives/ErfSource.h"
#include "resources/gff4/GFF4StructView.h"
#include "tests/client/ModuleTestSupport.h"
#include "tests/support/ErfWriter.h"
#include "world/areas/SharedCharacterStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SharedCharacterStageTestLocal
{
using namespace ModuleTest;

// Turns each archive message into one line of text in the order it arrives, so a test can compare
// the whole sequence at once. A message of another kind fails both casts and leaves no line.
struct StageRimListener final : Messages::Observer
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

class StageArchives : public ModuleFixture
{
protected:
    void SetUp() override
    {
        ModuleFixture::SetUp();
        YDResMan::RegisterArchiveSourceFactories(Manager());
        WriteBytes("install/modules/stagemod/data/stage_rim.rim", QmTest::WriteErf({{"char_stage.are", "area"}}));
        Fixtures::CampaignFile file;
        file.hasTree = true;
        file.tree = {"stagemod", {}, {}};
        // The archive hangs on a node two levels below the root (stagemod, g1, char_stage), so
        // FindNode has to search down the tree to reach it.
        file.tree.children.push_back({"g1", {}, {{"char_stage", {"stage_rim"}, {}}}});
        cif = Fixtures::WriteCampaignFile(file);
        WriteBytes("install/modules/stagemod/stagemod.cif", cif);
        CampaignLoadRequest request;
        request.name = YDBase::YDString(u"stagemod");
        manager.LoadCampaign(request);
        // The root struct is taken straight from cif's buffer. Keeping cif as a member keeps those
        // bytes in place for the whole test.
        ASSERT_TRUE(manager.Load(GFF4StructView::GetRootStruct(cif.data(), cif.size()), nullptr));
        // Watching starts after the campaign is loaded, so heard holds nothing but what the test
        // itself sets off.
        listener.Watch(&manager);
    }
    void TearDown() override
    {
        // Detached before the campaign is unloaded, so the listener is not called while the
        // manager is being emptied.
        listener.DetachAll();
        manager.UnloadCampaign();
        ModuleFixture::TearDown();
    }

    std::vector<uint8_t> cif;
    ModuleResourceManager manager;
    StageRimListener listener;
};

TEST_F(StageArchives, AreReadAtOnceAndGoWithTheStage)
{
    RIMTreeNode* node = manager.FindNode(YDBase::YDString(u"char_stage"));
    ASSERT_NE(node, nullptr);
    SharedCharacterStage::LoadArchives(manager, YDBase::YDString(u"char_stage"));
    EXPECT_TRUE(manager.IsLoaded(node)) << "no later frame is waited for";
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"loaded stage_rim"}));
    SharedCharacterStage::LoadArchives(manager, YDBase::YDString(u"char_stage"));
    // Neither call may add a line: the first node is already loaded, and the second name is not in
    // the tree.
    SharedCharacterStage::LoadArchives(manager, YDBase::YDString(u"nowhere"));
    EXPECT_EQ(listener.heard.size(), 1u) << "a loaded node and a name without one ask for nothing";

    SharedCharacterStage::UnloadArchives(manager, YDBase::YDString(u"char_stage"));
    EXPECT_FALSE(manager.IsLoaded(node));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"loaded stage_rim", "unloaded stage_rim"}));
    // No expectation follows. An unknown name merely has to be accepted without a node to act on.
    SharedCharacterStage::UnloadArchives(manager, YDBase::YDString(u"nowhere"));
}
}
