// The program's vegetation builds real trees: with the program's services registered, an exterior
// layout that names tree models gets them from the area's ".spt" resources through the scene
// graph's tree library, and its chunks plant trees of those models, each model in the forest its
// collision objects call for. (With the earlier stand-in library no tree was ever planted.)

#include "app/ProgramServices.h"
#include "base/app/services/IVegetation.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/SpeedTreeFileWriter.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/ExteriorChunk.h"
#include "world/areas/layout/Room.h"

#include <gtest/gtest.h>

namespace TreeLayoutProgramTestLocal
{
using LayoutTest::GffNode;
using V3 = Math::Vector3f;
using V4 = Math::Vector4f;

class TreeLayoutProgram : public ::testing::Test
{
protected:
    TreeLayoutProgram()
    {
        Quellmoor::RegisterProgramServices();
        YD::CExteriorChunk::SetSeedClock([]() -> uint32_t { return 1234; });
    }
    ~TreeLayoutProgram() override
    {
        YD::CExteriorChunk::SetSeedClock(nullptr);
        Graphics::MaterialObjectManager::DestroyInstance();
        Graphics::MaterialManager::DestroyInstance();
        Quellmoor::UnregisterProgramServices();
    }

    void Add(const std::string& name, GffNode root) { files.Add(name, LayoutTest::GffBytes(std::move(root))); }

    QmTest::ScriptFolder files;
    LayoutTest::RecordingScene scene;
};

TEST_F(TreeLayoutProgram, AnExteriorLayoutPlantsTreesOfTheModelsItsLibraryLoads)
{
    for (const Fixtures::MaterialSetFile& file : SceneTest::SetWithObjects(
             {Fixtures::MaterialObjectFile{"SPT_Branch", "SPT_Branch.mat", {}},
              Fixtures::MaterialObjectFile{"SPT_Fronds", "SPT_Fronds.mat", {}},
              Fixtures::MaterialObjectFile{"SPT_LeafCards", "SPT_LeafCards.mat", {}},
              Fixtures::MaterialObjectFile{"SPT_LeafMeshes", "SPT_LeafMesh.mat", {}}}))
        files.Add(file.name, file.bytes);
    files.Add("oak.spt", Fixtures::SpeedTreeFile::Sample().Bytes());
    Fixtures::SpeedTreeFile fern = Fixtures::SpeedTreeFile::Sample();
    fern.collisions.clear();
    files.Add("fern.spt", fern.Bytes());

    GffNode oakTree;
    oakTree.Add(3357, int32_t(0)).Add(4, V3(1, 0, 0)).Add(5, Math::Quaternion()).Add(3356, 2.0f);
    GffNode fernTree = oakTree;
    fernTree.fields[0].value = int32_t(1);
    Add("chunka_0.rml", GffNode().Add(4, V3(100, 0, 0)).Add(3354, std::vector<GffNode>{oakTree, fernTree}));
    Add("chunka_1.rml", GffNode());
    Add("valley.rml", GffNode());
    GffNode arl;
    arl.Add(3122, uint8_t(1))
        .Add(3123, int32_t(1))
        .Add(3124, int32_t(1))
        .Add(3125, 10.0f)
        .Add(3126, 20.0f)
        .Add(3016, std::vector<GffNode>{LayoutTest::Row(3, u"chunka", V3(), V3(10, 10, 10))})
        .Add(3355, std::vector<GffNode>{GffNode().Add(3353, std::u16string(u"oak")),
                                        GffNode().Add(3353, std::u16string(u"fern.spt"))});
    Add("valley.arl", arl);

    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"valley"));
    layout.Attach(&scene);
    layout.Start(V4(0, 0, 0, 0));

    auto* library = dynamic_cast<GraphicsStructures::SpeedTreeLibrary*>(layout.GetTreeLibrary());
    ASSERT_NE(library, nullptr) << "the program's vegetation makes the scene graph's tree library";
    EXPECT_FALSE(library->IsBuildPending());
    ASSERT_NE(library->GetTreeModel(0), nullptr);
    EXPECT_EQ(library->GetTreeModel(0)->name, YDBase::YDString(u"oak"));
    EXPECT_TRUE(library->GetTreeModel(0)->hasCollisionObjects);
    ASSERT_NE(library->GetTreeModel(1), nullptr);
    EXPECT_FALSE(library->GetTreeModel(1)->hasCollisionObjects);
    EXPECT_TRUE(library->GetModel(0)->IsComputed());

    ASSERT_NE(layout.GetRoom(0), nullptr);
    EXPECT_TRUE(layout.GetRoom(0)->AreTreesPlanted());
    EXPECT_NE(layout.GetRoom(0)->GetForestWithCollision(), nullptr);
    EXPECT_EQ(scene.forests.size(), 2u);
    layout.Shutdown();
    EXPECT_TRUE(scene.IsEmpty());
}
}
