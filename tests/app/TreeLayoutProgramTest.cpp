// The program's vegetation builds real trees: with the program's services registered, an exterior
// layout that names tree models gets them from the area's ".spt" resources through the scene
// graph's tree library, and its chunks plant trees of those models, each model in the forest its
// collision objects call for. (With the earlier stand-in library no tree was ever planted.) The
// trees with collision objects hand their bodies to the area's physics scene as rigid-body
// prototypes.

#include "app/ProgramServices.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "base/app/services/IVegetation.h"
#include "base/time/ITimer.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/SpeedTreeFileWriter.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/ExteriorChunk.h"
#include "world/areas/layout/Room.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace TreeLayoutProgramTestLocal
{
using LayoutTest::GffNode;
using V3 = Math::Vector3f;
using V4 = Math::Vector4f;

// What reaches the physics scene of the area: each actor's body, copied, and its name.
class RecordingTreePhysics final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const V3&, const V3&, float, uint32_t, const std::vector<ObjectId>&) override { return false; }
    void RaycastAll(const V3&, const V3&, uint32_t, std::vector<Physics::RayHit>&) override {}
    bool TakesActors() const override { return true; }
    Physics::IPhysicsActor* CreateActor(const Physics::RigidBodyPrototype& body, const Math::Matrix4x4f&,
                                       const YDBase::YDString& name) override
    {
        Actor& actor = actors.emplace_back();
        actor.name = name;
        actor.motionKind = body.motionKind;
        actor.group = body.defaultGroup;
        for (const std::unique_ptr<Physics::ShapePrototype>& shape : body.GetShapes())
            actor.shapes.push_back(shape->Clone());
        return &actor.actor;
    }
    void ReleaseActor(Physics::IPhysicsActor*) override { ++released; }

    struct Actor
    {
        YDBase::YDString name;
        int32_t motionKind = 0;
        int32_t group = 0;
        std::vector<std::unique_ptr<Physics::ShapePrototype>> shapes;
        Physics::IPhysicsActor actor;
    };
    std::deque<Actor> actors;
    int released = 0;
};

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

    // The valley's layout: an oak with one collision sphere and a fern without collision in one
    // exterior chunk, their models read from ".spt" files.
    void AddValley()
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

    }

    void Add(const std::string& name, GffNode root) { files.Add(name, LayoutTest::GffBytes(std::move(root))); }

    QmTest::ScriptFolder files;
    RecordingTreePhysics physics;
    LayoutTest::RecordingScene scene;
};

TEST_F(TreeLayoutProgram, AnExteriorLayoutPlantsTreesOfTheModelsItsLibraryLoads)
{
    AddValley();
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"valley"));
    scene.physics = &physics;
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
    // The oak's one collision sphere (radius 0.5 at z 1 in the model), at the tree's scale 2; the
    // fern has no collision objects and no actor.
    ASSERT_EQ(physics.actors.size(), 1u);
    const RecordingTreePhysics::Actor& oak = physics.actors[0];
    EXPECT_EQ(oak.name, YDBase::YDString(u"oak"));
    EXPECT_EQ(oak.motionKind, Physics::RigidBodyPrototype::kStatic);
    EXPECT_EQ(oak.group, 5);
    ASSERT_EQ(oak.shapes.size(), 1u);
    ASSERT_EQ(oak.shapes[0]->GetKind(), Physics::ShapePrototype::kSphere);
    EXPECT_FLOAT_EQ(static_cast<const Physics::SphereShapePrototype&>(*oak.shapes[0]).radius, 1.0f);
    EXPECT_FLOAT_EQ(oak.shapes[0]->GetLocalPose()(2, 3), 2.0f);
    layout.Shutdown();
    EXPECT_EQ(physics.released, 1);
    EXPECT_TRUE(scene.IsEmpty());
}

// With a scene of the program's physics manager, the oak gets a real actor: one static SDK
// actor in the scene (the fern none), named after its model, gone again when the layout stops.
TEST_F(TreeLayoutProgram, TheTreesOfAnExteriorLayoutGetActorsInARealPhysicsScene)
{
    AddValley();
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    ASSERT_TRUE(manager.Initialize(0, 0));
    std::unique_ptr<Physics::PhysicsWorld> world = manager.MakeWorld();
    ASSERT_NE(world, nullptr);
    auto* real = static_cast<Physics::PhysicsScene*>(world->CreateScene(0));
    ASSERT_NE(real, nullptr);
    NxScene& sdk = *real->GetSdkScene();

    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"valley"));
    scene.physics = real;
    layout.Attach(&scene);
    layout.Start(V4(0, 0, 0, 0));
    ASSERT_NE(layout.GetRoom(0), nullptr);
    ASSERT_TRUE(layout.GetRoom(0)->AreTreesPlanted());
    ASSERT_EQ(sdk.getNbActors(), 1u) << "the trees with collision, one each";
    NxActor* oak = sdk.getActors()[0];
    EXPECT_FALSE(oak->isDynamic());
    ASSERT_EQ(oak->getNbShapes(), 1u);
    EXPECT_EQ(oak->getShapes()[0]->getGroup(), 5);
    EXPECT_FLOAT_EQ(oak->getShapes()[0]->getRadius(), 1.0f);
    Physics::IPhysicsActor* actor = Physics::GetActorPhysicsActor(oak);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetName(), YDBase::YDString(u"oak"));
    EXPECT_EQ(real->GetMadeActorCount(), 1u);

    layout.Shutdown();
    real->Step(0.0f);
    EXPECT_EQ(sdk.getNbActors(), 0u) << "released by the next step";
    world.reset();
    manager.Shutdown();
}
}
