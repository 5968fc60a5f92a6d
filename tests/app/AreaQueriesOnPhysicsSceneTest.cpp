// The area's walk, ground and sight tests on a real physics scene of the program's physics manager,
// with the same boxes the brute-force stand-in's tests (tests/world/areas/AreaWalkTest.cpp) use:
// each stand-in shape becomes a static box actor whose group-mask word 0 holds the shape's tags and
// whose record holds its object.

#include "base/objects/CGameObjectArray.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "tests/support/PhysicsStandIn.h"
#include "world/areas/CCArea.h"
#include "world/areas/CWalkHitInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace AreaQueriesOnPhysicsSceneTestLocal
{
using Math::Vector3f;

struct AreaQueriesOnPhysicsScene : ::testing::Test
{
    void SetUp() override
    {
        CGameObjectArray::Create();
        ASSERT_TRUE(manager.Initialize(0, 0));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        scene = static_cast<Physics::PhysicsScene*>(world->CreateScene(0));
        ASSERT_NE(scene, nullptr);
        area = std::make_unique<CCArea>(u"walk", InvalidObjectId);
        area->SetPhysicsScene(scene);
    }
    // The order matters: the area was handed a raw pointer to the scene, and Clear releases actors
    // through that scene, so both steps come before the world is reset. This also runs when SetUp
    // fails early; the actor list is then empty, so Clear never touches the null scene.
    void TearDown() override
    {
        area.reset();
        Clear();
        world.reset();
        manager.Shutdown();
        CGameObjectArray::Destroy();
    }
    // The stand-in's boxes as static actors of the real scene.
    void Mirror()
    {
        // Dropping the earlier actors first keeps a repeated call from doubling the boxes.
        Clear();
        for (const PhysicsStandIn::Shape& shape : shapes.shapes)
        {
            NxBoxShapeDesc box;
            // Box dimensions are half extents and the pose is the centre: corners {3, -1, 0} and
            // {4, 1, 2} give {0.5, 1, 1} around {3.5, 0, 1}.
            box.dimensions = {(shape.high.x - shape.low.x) / 2, (shape.high.y - shape.low.y) / 2,
                              (shape.high.z - shape.low.z) / 2};
            box.group = 5;
            box.groupsMask.bits0 = shape.tags;
            NxActorDesc desc;
            desc.globalPose.t = {(shape.high.x + shape.low.x) / 2, (shape.high.y + shape.low.y) / 2,
                                 (shape.high.z + shape.low.z) / 2};
            // The descriptor keeps only a pointer, so the box must outlive createActor. With no
            // body set, the actor is static.
            desc.shapes[desc.shapeCount++] = &box;
            NxActor* actor = scene->GetSdkScene()->createActor(desc);
            ASSERT_NE(actor, nullptr);
            Physics::SetActorObjectId(actor, static_cast<int32_t>(shape.object));
            Physics::SetShapeEmitterWeight(actor->getShapes()[0], 5.0f);
            actors.push_back(actor);
        }
    }
    void Clear()
    {
        for (NxActor* actor : actors)
        {
            // The records go first, since they are reached through the actor that the last call
            // destroys.
            Physics::ReleaseShapeUserData(actor->getShapes()[0]);
            Physics::ReleaseActorUserData(actor);
            scene->GetSdkScene()->releaseActor(*actor);
        }
        actors.clear();
    }

    Physics::PhysicsManager manager;
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = nullptr;
    PhysicsStandIn::Scene shapes;
    std::vector<NxActor*> actors;
    std::unique_ptr<CCArea> area;
};

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(AreaQueriesOnPhysicsScene, WalkLineReportsItsFirstAndLastHits)
{
    Vector3f first;
    Vector3f last;
    CWalkHitInfo info;
    EXPECT_TRUE(area->TestWalkLine({0, 0, 1}, {10, 0, 1}, &first, &last, &info));
    shapes.AddBox({3, -1, 0}, {4, 1, 2}, 0x4);
    shapes.AddBox({6, -1, 0}, {7, 1, 2}, 0x20);
    // Nearest the start but tagged 0x2, this box does not stop the walk: the first hit is expected
    // at x = 3, not 1.
    shapes.AddBox({1, -1, 0}, {2, 1, 2}, 0x2);
    Mirror();
    EXPECT_FALSE(area->TestWalkLine({0, 0, 1}, {10, 0, 1}, &first, &last, &info));
    ExpectNear(first, Vector3f(3, 0, 1));
    ExpectNear(last, Vector3f(6, 0, 1));
    ExpectNear(info.normal, Vector3f(-1, 0, 0));
}

TEST_F(AreaQueriesOnPhysicsScene, GroundHeightOverFloorsAndHoles)
{
    shapes.AddBox({-10, -10, -1}, {10, 10, 0}, 0x2000000);
    shapes.AddBox({-10, -10, 4}, {10, 10, 5}, 0x2000000);
    Mirror();
    bool found = false;
    Vector3f normal;
    EXPECT_NEAR(area->GetGroundHeightAt({0, 0, 0.5f}, found, normal), 0.0f, 1e-3f);
    EXPECT_TRUE(found);
    ExpectNear(normal, Vector3f(0, 0, 1));
    EXPECT_NEAR(area->GetGroundHeightAt({0, 0, 5.5f}, found, normal), 5.0f, 1e-3f);
    EXPECT_TRUE(found);
    // x = 20 lies beyond both slabs, so the height passed in comes back and found turns false.
    EXPECT_FLOAT_EQ(area->GetGroundHeightAt({20, 0, 7.0f}, found, normal), 7.0f);
    EXPECT_FALSE(found);
}

TEST_F(AreaQueriesOnPhysicsScene, SweepsAndSight)
{
    shapes.AddBox({4, -1, 0}, {5, 1, 3}, 0x20, 40);
    Mirror();
    Vector3f hit;
    EXPECT_FALSE(area->SweepTest({0, 0, 1}, {10, 0, 1}, &hit, InvalidObjectId, 36));
    ExpectNear(hit, Vector3f(4, 0, 1));
    // Naming the box's own object, 40, lets the sweep pass through it.
    EXPECT_TRUE(area->SweepTest({0, 0, 1}, {10, 0, 1}, nullptr, 40, 36));
    // The target lies 0.05 behind the near face at x = 4 and still counts as seen; x = 8, past the
    // box, does not.
    EXPECT_TRUE(area->LineOfSightBetween({0, 0, 0}, {4.05f, 0, 1}, InvalidObjectId, 1.0f, 0.0f, 36));
    EXPECT_FALSE(area->LineOfSightBetween({0, 0, 0}, {8, 0, 1}, InvalidObjectId, 1.0f, 0.0f, 36));
    EXPECT_FALSE(area->LineOfSight({0, 0, 1}, {8, 0, 1}));
    EXPECT_TRUE(area->LineOfSight({0, 0, 4}, {8, 0, 4}));
}
}
