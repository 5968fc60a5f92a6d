// The world queries against the brute-force physics stand-in: classification, one result per
// object, the sweep's nearest and farthest contacts, and what they answer without a scene.

#include "tests/support/PhysicsStandIn.h"
#include "world/areas/WorldQuery.h"

#include <gtest/gtest.h>

#include <vector>

namespace WorldQueryTestLocal
{
using Math::Vector3f;

// A WorldQuery is given a function that returns the scene rather than the scene itself. The
// function behind noArea returns null, which is how a world without an area looks to the query.
struct Queries : ::testing::Test
{
    PhysicsStandIn::Scene scene;
    WorldQuery query{[this] { return &scene; }};
    WorldQuery noArea{[] { return static_cast<Physics::IPhysicsScene*>(nullptr); }};
};

TEST_F(Queries, WithoutAnAreaNothingIsFoundAndNoWayIsClear)
{
    scene.AddBox({-1, -1, -1}, {1, 1, 1}, 0xFFFFFFFFu, 7);
    CollisionQueryResult result;
    // RayTest answers whether the way is clear, the opposite sense of RayCast. Without a scene it
    // still says false, so a caller cannot take a missing area for a free path.
    EXPECT_FALSE(noArea.RayTest({-5, 0, 0}, {5, 0, 0}, 36));
    EXPECT_FALSE(noArea.RayCast(result, {-5, 0, 0}, {5, 0, 0}, 36));
    EXPECT_FALSE(noArea.SweepSphere(result, {-5, 0, 0}, {5, 0, 0}, 0.5f, 36, 0));
    EXPECT_FALSE(noArea.OverlapSphere(result, {0, 0, 0}, 1.0f, 36));
    EXPECT_EQ(noArea.CollectRayHits(&result, 1, {-5, 0, 0}, {1, 0, 0}, 36, false, nullptr), 0);
    std::vector<ObjectId> ids;
    noArea.CollectObjectIdsOnSegment(ids, {-5, 0, 0}, {5, 0, 0}, 36);
    EXPECT_TRUE(ids.empty());
    // None of the failed queries above may leave anything in the result, so it still holds its
    // starting values.
    EXPECT_EQ(result.kind, CollisionQueryResult::KindNone);
    EXPECT_EQ(result.objectId, InvalidObjectId);
}

TEST_F(Queries, RayCastClassifiesWhatItHits)
{
    struct Case
    {
        uint32_t tags;
        ObjectId object;
        int32_t kind;
        ObjectId reported;
        bool walkable;
    };
    // Kind and id depend on the tags and the object together. Tag 0x40 with object 14 gives
    // KindNone and withholds the id, while 0x20 is scenery without needing an object.
    const Case cases[] = {
        {0x4, 12, CollisionQueryResult::KindObject, 12, true},
        {0x20000, 13, CollisionQueryResult::KindObject, 13, true},
        {0x20, InvalidObjectId, CollisionQueryResult::KindScenery, InvalidObjectId, true},
        {0x8 | 0x1000000, InvalidObjectId, CollisionQueryResult::KindScenery, InvalidObjectId, false},
        // Object tags without an object behind them say nothing.
        {0x4, InvalidObjectId, CollisionQueryResult::KindNone, InvalidObjectId, true},
        {0x40, 14, CollisionQueryResult::KindNone, InvalidObjectId, true},
    };
    for (const Case& c : cases)
    {
        scene.shapes.clear();
        scene.AddBox({2, -1, -1}, {3, 1, 1}, c.tags, c.object).ownerData = 99;
        CollisionQueryResult result;
        // The ray counts as a hit in every case, even where the kind is KindNone, so callers have
        // to look at the kind as well as the return value.
        ASSERT_TRUE(query.RayCast(result, {0, 0, 0}, {10, 0, 0}, 0xFFFFFFFFu)) << c.tags;
        EXPECT_EQ(result.kind, c.kind) << c.tags;
        EXPECT_EQ(result.objectId, c.reported) << c.tags;
        EXPECT_EQ(result.walkable, c.walkable) << c.tags;
        // The ray starts at the origin and the near face of the box lies at x = 2.
        EXPECT_FLOAT_EQ(result.position.x, 2.0f);
        EXPECT_EQ(result.tagBits, c.tags);
        EXPECT_EQ(result.ownerData, 99u);
        EXPECT_FALSE(query.RayTest({0, 0, 0}, {10, 0, 0}, 0xFFFFFFFFu));
    }
}

TEST_F(Queries, SegmentsShorterThanTheEpsilonHitNothing)
{
    // The box encloses the start point, so length alone decides: 5e-7 is below the epsilon and
    // finds nothing, 2e-6 is above it and hits. For the short segment RayTest reports a clear way.
    scene.AddBox({-1, -1, -1}, {1, 1, 1}, 0x4, 3);
    CollisionQueryResult result;
    EXPECT_FALSE(query.RayCast(result, {0, 0, 0}, {0, 0, 5e-7f}, 0x4));
    EXPECT_TRUE(query.RayTest({0, 0, 0}, {0, 0, 5e-7f}, 0x4));
    EXPECT_TRUE(query.RayCast(result, {0, 0, 0}, {0, 0, 2e-6f}, 0x4));
}

TEST_F(Queries, SegmentObjectsAreCollectedOnceEach)
{
    scene.AddBox({1, -1, -1}, {2, 1, 1}, 0x20002, 5);
    scene.AddBox({3, -1, -1}, {4, 1, 1}, 0x2, InvalidObjectId);
    scene.AddBox({5, -1, -1}, {6, 1, 1}, 0x20000, 5);
    scene.AddBox({7, -1, -1}, {8, 1, 1}, 0x2, 6);
    scene.AddBox({9, -1, -1}, {9.5f, 1, 1}, 0x20, InvalidObjectId);
    scene.AddBox({11, -1, -1}, {12, 1, 1}, 0x2, 8);
    // Starts with 6 to show that the sweep appends and skips ids already listed. Object 5 is added
    // once for its two boxes, the box without an object adds InvalidObjectId, 0x20 misses the
    // mask, and the box at x = 11 lies past the end.
    std::vector<ObjectId> ids{6};
    query.SweepObjects({0, 0, 0}, {10, 0, 0}, 0x20002, ids);
    EXPECT_EQ(ids, (std::vector<ObjectId>{6, 5, InvalidObjectId}));
}

TEST_F(Queries, RayHitsGiveOneResultPerObjectUnlessSelectionVolumesAreAsked)
{
    // Three solid shapes of object 4 and one selection volume of it, then object 9.
    scene.AddBox({1, -1, -1}, {2, 1, 1}, 0x4, 4);
    scene.AddBox({2.5f, -1, -1}, {3, 1, 1}, 0x20000, 4);
    scene.AddBox({3.5f, -1, -1}, {4, 1, 1}, 0x4, 4);
    scene.AddBox({4.5f, -1, -1}, {5, 1, 1}, 0x1, 4);
    scene.AddBox({6, -1, -1}, {7, 1, 1}, 0x20, InvalidObjectId);
    scene.AddBox({8, -1, -1}, {9, 1, 1}, 0x2, 9);
    CollisionQueryResult results[32];
    // The second vector is a direction, not an end point, so boxes well beyond x = 1 are reached.
    // Object 4 counts once, then the scenery, then object 9.
    const int32_t plain = query.CollectRayHits(results, 32, {0, 0, 0}, {1, 0, 0}, 0x27, false, nullptr);
    ASSERT_EQ(plain, 3);
    EXPECT_EQ(results[0].objectId, 4u);
    EXPECT_EQ(results[1].kind, CollisionQueryResult::KindScenery);
    EXPECT_EQ(results[2].objectId, 9u);

    const int32_t withVolumes = query.CollectRayHits(results, 32, {0, 0, 0}, {1, 0, 0}, 0x27, true, nullptr);
    // The selection volume joins the first solid shape; the later solid shapes are still repeats.
    ASSERT_EQ(withVolumes, 4);
    // With volumes asked for, object 4 appears twice: by its first 0x4 shape and by its 0x20000
    // shape. Its later 0x4 and 0x1 shapes are dropped.
    const uint32_t tags[] = {0x4, 0x20000, 0x20, 0x2};
    for (int32_t i = 0; i < withVolumes; ++i)
        EXPECT_EQ(results[i].tagBits, tags[i]) << i;
    // The caller's mask lacks 0x20000; the query adds that bit itself when volumes are asked for.
    EXPECT_EQ(scene.masks.back(), 0x27u | 0x20000u);

    // The capacity bounds the results, and a scene handed in is the one asked.
    PhysicsStandIn::Scene other;
    other.AddSphere({3, 0, 0}, 1.0f, 0x4, 21);
    EXPECT_EQ(query.CollectRayHits(results, 1, {0, 0, 0}, {1, 0, 0}, 0x27, false, nullptr), 1);
    // The same ray finds three results in the fixture's scene, so a single hit on object 21 proves
    // that the other scene was used.
    EXPECT_EQ(query.CollectRayHits(results, 32, {0, 0, 0}, {1, 0, 0}, 0x27, false, &other), 1);
    EXPECT_EQ(results[0].objectId, 21u);
}

TEST_F(Queries, SweepSpherePicksTheNearestOrTheFarthestContact)
{
    scene.AddSphere({5, 0, 0}, 1.0f, 0x2, 31);
    scene.AddBox({8, -1, -1}, {9, 1, 1}, 0x20, InvalidObjectId);
    CollisionQueryResult nearest;
    ASSERT_TRUE(query.SweepSphere(nearest, {0, 0, 0}, {10, 0, 0}, 0.5f, 0x22, 0));
    // The sphere's centre when it touches: 1.5 short of the first centre.
    EXPECT_NEAR(nearest.position.x, 3.5f, 1e-4f);
    EXPECT_EQ(nearest.objectId, 31u);
    EXPECT_EQ(nearest.kind, CollisionQueryResult::KindObject);
    CollisionQueryResult farthest;
    // The last argument picks the contact: 0 the nearest, 1 the farthest. The box face is at x = 8
    // and the radius is 0.5, so the centre stops at 7.5.
    ASSERT_TRUE(query.SweepSphere(farthest, {0, 0, 0}, {10, 0, 0}, 0.5f, 0x22, 1));
    EXPECT_NEAR(farthest.position.x, 7.5f, 1e-4f);
    EXPECT_EQ(farthest.kind, CollisionQueryResult::KindScenery);
    CollisionQueryResult none;
    // At y = 5 the swept sphere reaches down to 4.5, while both shapes end at y = 1.
    EXPECT_FALSE(query.SweepSphere(none, {0, 5, 0}, {10, 5, 0}, 0.5f, 0x22, 0));

    // The same object seen through the client's interface, which reports into a RayHit instead of
    // a CollisionQueryResult.
    Client::IWorldQuery& camera = query;
    Client::RayHit hit;
    ASSERT_TRUE(camera.SweepSphere({0, 0, 0}, {10, 0, 0}, 0.5f, 0x22, 0, hit));
    EXPECT_NEAR(hit.point.x, 3.5f, 1e-4f);
    // The centres are 1.2 apart and the radii add up to 1.5, so the spheres overlap.
    EXPECT_TRUE(camera.OverlapSphere({5, 0, 1.2f}, 0.5f, 0x2, hit));
    EXPECT_EQ(hit.object, 31u);
    std::vector<ObjectId> gathered;
    // Radius 1.6 just reaches the sphere: its centre is 2.5 away and the radii add up to 2.6. The
    // box has no object and is gathered as InvalidObjectId.
    camera.GatherInSphere({7.5f, 0, 0}, 1.6f, 0xFF, gathered);
    EXPECT_EQ(gathered, (std::vector<ObjectId>{31, InvalidObjectId}));
}
}
