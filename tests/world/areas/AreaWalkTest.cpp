// The area's walk tests, ground height, sweeps and sight against the brute-force physics stand-in.

#include "base/objects/CGameObjectArray.h"
#include "tests/support/PhysicsStandIn.h"
#include "world/areas/CCArea.h"
#include "world/areas/CWalkHitInfo.h"

#include <gtest/gtest.h>

namespace AreaWalkTestLocal
{
using Math::Vector3f;

struct AreaWalk : ::testing::Test
{
    void SetUp() override
    {
        CGameObjectArray::Create();
        area = std::make_unique<CCArea>(u"walk", InvalidObjectId);
        area->SetPhysicsScene(&scene);
    }
    void TearDown() override
    {
        area.reset();
        CGameObjectArray::Destroy();
    }
    PhysicsStandIn::Scene scene;
    std::unique_ptr<CCArea> area;
};

TEST_F(AreaWalk, WalkLineReportsItsFirstAndLastHits)
{
    Vector3f first;
    Vector3f last;
    CWalkHitInfo info;
    EXPECT_TRUE(area->TestWalkLine({0, 0, 1}, {10, 0, 1}, &first, &last, &info));
    EXPECT_EQ(first, Vector3f(0, 0, 1));
    EXPECT_EQ(last, Vector3f(10, 0, 1));
    EXPECT_EQ(info.validity, 0u);

    scene.AddBox({3, -1, 0}, {4, 1, 2}, 0x4).flags = 0x55;
    scene.AddBox({6, -1, 0}, {7, 1, 2}, 0x20);
    // Outside the sight mask: never in the way.
    scene.AddBox({1, -1, 0}, {2, 1, 2}, 0x2);
    EXPECT_FALSE(area->TestWalkLine({0, 0, 1}, {10, 0, 1}, &first, &last, &info));
    EXPECT_EQ(first, Vector3f(3, 0, 1));
    EXPECT_EQ(last, Vector3f(6, 0, 1));
    EXPECT_EQ(info.point, Vector3f(3, 0, 1));
    EXPECT_EQ(info.normal, Vector3f(-1, 0, 0));
    EXPECT_EQ(info.flags, 0x55u);
    EXPECT_EQ(info.validity, 0xFu);
    EXPECT_EQ(info.hitCount, 1);
    EXPECT_EQ(info.recordCount, 1);

    area->SetPhysicsScene(nullptr);
    EXPECT_TRUE(area->TestWalkLine({0, 0, 1}, {10, 0, 1}, nullptr, nullptr, nullptr));
}

TEST_F(AreaWalk, CorridorLanesEachBlock)
{
    // The floor the steps stand on, then one post per case.
    scene.AddBox({-50, -50, -1}, {50, 50, 0}, 0x2000000);
    struct Case
    {
        const char* what;
        float postY;
        int32_t result;
    };
    const Case cases[] = {
        {"nothing in the way", 20.0f, 1},
        {"centre lane", 0.0f, -1},
        {"left lane only", 0.6f, -1},
        {"right lane only", -0.6f, -1},
        {"between the lanes and beyond them", 1.2f, 1},
    };
    for (const Case& c : cases)
    {
        scene.shapes.resize(1);
        scene.AddBox({4, c.postY - 0.1f, 0}, {5, c.postY + 0.1f, 3}, 0x4);
        EXPECT_EQ(area->TestWalkCorridor({0, 0, 0}, {10, 0, 0}, 0.6f, 0.3f, nullptr), c.result) << c.what;
    }
    // The lanes turn with the walk: along y a post at x = 0.6 blocks the side lane.
    scene.shapes.resize(1);
    scene.AddBox({0.5f, 4, 0}, {0.7f, 5, 3}, 0x4);
    EXPECT_EQ(area->TestWalkStep({0, 0, 0}, {0, 10, 0}, 0.3f, nullptr), 1);
    EXPECT_EQ(area->TestWalkCorridor({0, 0, 0}, {0, 10, 0}, 0.6f, 0.3f, nullptr), -1);
}

TEST_F(AreaWalk, StepClimbsNoMoreThanTheGridStep)
{
    // A ledge 5 up at the end: the line rises at most 1 (no grid) and meets the ledge's face.
    scene.AddBox({-50, -50, -1}, {50, 50, 0}, 0x2000000);
    scene.AddBox({8, -5, 0}, {12, 5, 5}, 0x2000000 | 0x20);
    CWalkHitInfo info;
    EXPECT_EQ(area->TestWalkStep({0, 0, 0}, {10, 0, 0}, 0.3f, &info), -1);
    EXPECT_FLOAT_EQ(info.point.x, 8.0f);
    EXPECT_NEAR(info.point.z, 0.3f + 0.8f * 1.0f, 1e-4f);
    // A step of 0.2 onto a low kerb is clear.
    scene.shapes.resize(1);
    scene.AddBox({8, -5, 0}, {12, 5, 0.2f}, 0x2000000 | 0x20);
    EXPECT_EQ(area->TestWalkStep({0, 0, 0}, {10, 0, 0}, 0.3f, nullptr), 1);
}

TEST_F(AreaWalk, GroundHeightOverFloorsAndHoles)
{
    scene.AddBox({-10, -10, -1}, {10, 10, 0}, 0x2000000);
    scene.AddBox({-10, -10, 4}, {10, 10, 5}, 0x2000000);
    bool found = false;
    Vector3f normal;
    // Each floor answers for a point just above it.
    EXPECT_FLOAT_EQ(area->GetGroundHeightAt({0, 0, 0.5f}, found, normal), 0.0f);
    EXPECT_TRUE(found);
    EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(area->GetGroundHeightAt({0, 0, 5.5f}, found, normal), 5.0f);
    // A hole: the asked height, not found; the interface's form says no ground.
    EXPECT_FLOAT_EQ(area->GetGroundHeightAt({20, 0, 7.0f}, found, normal), 7.0f);
    EXPECT_FALSE(found);
    float height = 3.0f;
    Math::Vector4f n;
    EXPECT_FALSE(area->GetGroundHeight({20, 0, 7.0f}, height, n));
    EXPECT_FLOAT_EQ(height, 3.0f);
    // Without a scene the area is open flat ground.
    area->SetPhysicsScene(nullptr);
    EXPECT_TRUE(area->GetGroundHeight({20, 0, 7.0f}, height, n));
    EXPECT_FLOAT_EQ(height, 0.0f);
}

TEST_F(AreaWalk, SweepsAndSight)
{
    scene.AddBox({4, -1, 0}, {5, 1, 3}, 0x20, 40);
    Vector3f hit;
    EXPECT_FALSE(area->SweepTest({0, 0, 1}, {10, 0, 1}, &hit, InvalidObjectId, 36));
    EXPECT_EQ(hit, Vector3f(4, 0, 1));
    // The ignored object lets the sweep through.
    EXPECT_TRUE(area->SweepTest({0, 0, 1}, {10, 0, 1}, nullptr, 40, 36));
    // Sight reaches a target standing against the wall, not one behind it.
    EXPECT_TRUE(area->LineOfSightBetween({0, 0, 0}, {4.05f, 0, 1}, InvalidObjectId, 1.0f, 0.0f, 36));
    EXPECT_FALSE(area->LineOfSightBetween({0, 0, 0}, {8, 0, 1}, InvalidObjectId, 1.0f, 0.0f, 36));
    EXPECT_FALSE(area->LineOfSight({0, 0, 1}, {8, 0, 1}));
    EXPECT_TRUE(area->LineOfSight({0, 0, 4}, {8, 0, 4}));
    // An object shape with no object behind it blocks.
    scene.shapes.front().tags = 0x4;
    scene.shapes.front().object = InvalidObjectId;
    EXPECT_FALSE(area->SweepTest({0, 0, 1}, {10, 0, 1}, nullptr, InvalidObjectId, 36));
    // No scene: sweeps are clear, sight is not known.
    area->SetPhysicsScene(nullptr);
    EXPECT_TRUE(area->SweepTest({0, 0, 1}, {10, 0, 1}, nullptr, InvalidObjectId, 36));
    EXPECT_FALSE(area->LineOfSight({0, 0, 1}, {8, 0, 1}));
}
}
