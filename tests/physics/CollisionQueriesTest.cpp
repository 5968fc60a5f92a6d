// The physics scene's collision queries over small hand-built SDK scenes: masks on word 0 of the
// shapes' group masks, what a hit record carries, lists appended in distance order, the filters
// and skip masks, overlaps of a downward capsule on a mesh floor, sweeps onto a box top, the aim
// angle, an oracle of random rays against every shape kind, and queries from two threads while
// the scene steps.

#include "physics/PhysicsScene.h"

#include "base/math/Angles.h"
#include "base/math/Intersection.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"
#include "world/PhysicsActor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace CollisionQueriesTestLocal
{
using namespace Physics;
using Math::CollisionOutputParameter;
using V3 = Math::Vector3f;
using Hits = std::vector<CollisionOutputParameter>;

// Only the translation is set. The rotation stays as the default constructor leaves it, and
// Capsule relies on that being the identity, because it overwrites just four of the rotation's
// entries.
NxMat34 At(float x, float y, float z)
{
    NxMat34 pose;
    pose.t = NxVec3{x, y, z};
    return pose;
}

// A floor of two triangles over [-10, 10] x [-10, 10] at height 0.
const float kFloorPoints[] = {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0};
// Both triangles share the diagonal from corner 0 to corner 2 and are wound counter-clockwise seen
// from above. OracleDistance reads the same two arrays, so a change here moves the cooked mesh and
// the brute-force floor together.
const uint32_t kFloorTriangles[] = {0, 1, 2, 0, 2, 3};
// The unit cube's corners, for a convex hull.
const float kCubePoints[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};

// Fixture with one manager, one world and one scene for each test. The helpers add actors straight
// through the SDK scene, so what a query reports about them comes from the records Add attaches.
// Tests that need an actor known to the scene itself go through CreateActor instead.
class CollisionQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters behind PhysxTestAccess are cleared before anything is made, so the live
        // allocation check in TearDown speaks of this test alone.
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 0));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        // The tests need the concrete class, both for the queries beyond the interface and for the
        // SDK scene under it. A null result stays null through the cast, so the check after it
        // still catches a failed creation.
        scene = static_cast<PhysicsScene*>(world->CreateScene(0));
        ASSERT_NE(scene, nullptr);
        sdk = scene->GetSdkScene();
    }
    void TearDown() override
    {
        // The order of this teardown matters. Records hang on the shapes and actors, so they are
        // released while those still exist. Then the world goes, and only after it the meshes its
        // shapes pointed at, and the manager last because it owns the SDK that releases the
        // meshes.
        for (NxActor* actor : made)
        {
            for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
                ReleaseShapeUserData(actor->getShapes()[i]);
            ReleaseActorUserData(actor);
        }
        world.reset();
        for (NxTriangleMesh* mesh : meshes)
            manager.GetSDK()->releaseTriangleMesh(*mesh);
        for (NxConvexMesh* mesh : hulls)
            manager.GetSDK()->releaseConvexMesh(*mesh);
        manager.Shutdown();
        // A record, mesh or actor left behind by a test shows up here, so a helper that makes a
        // new kind of SDK object must also keep it in a list that TearDown walks.
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // A static actor of one shape with the category bits, the object id (-1: no actor record) and
    // a shape record unless `bare`.
    NxActor* Add(NxShapeDesc& shape, const NxMat34& pose, uint32_t bits, int32_t objectId, bool bare = false,
                 bool dynamic = false)
    {
        // The categories go into word 0 of the group mask, which is the word the queries' masks
        // are compared with. The collision group is the same 5 for shapes added here, so it cannot
        // explain why a query tells two of them apart.
        shape.groupsMask.bits0 = bits;
        shape.group = 5;
        NxBodyDesc body;
        NxActorDesc desc;
        desc.globalPose = pose;
        desc.shapes[desc.shapeCount++] = &shape;
        // A body in the description makes the actor dynamic, and its mass then comes from the
        // density and the shape's volume. Without one the actor is static and never moves.
        if (dynamic)
        {
            desc.body = &body;
            desc.density = 1.0f;
        }
        NxActor* actor = sdk->createActor(desc);
        EXPECT_NE(actor, nullptr);
        if (!actor)
            return nullptr;
        // Remembered at once, before any record is attached, so TearDown finds the actor whatever
        // follows. Tests also index this list: the order of the calls to Add is the order of the
        // entries.
        made.push_back(actor);
        // The actor's id and the shape's record are independent. A bare shape can still carry an
        // object id, which is how the tests tell a query that skips shapes without a record from
        // one that lists them.
        if (objectId != -1)
            SetActorObjectId(actor, objectId);
        // Storing a weight is what gives the shape its record. The tests depend on the record
        // being there, not on the value 5.
        if (!bare)
            SetShapeEmitterWeight(actor->getShapes()[0], 5.0f);
        return actor;
    }
    NxActor* Box(const V3& centre, const V3& half, uint32_t bits, int32_t id = -1, bool bare = false)
    {
        NxBoxShapeDesc box;
        box.dimensions = {half.x, half.y, half.z};
        return Add(box, At(centre.x, centre.y, centre.z), bits, id, bare);
    }
    NxActor* Sphere(const V3& centre, float radius, uint32_t bits, int32_t id = -1, bool bare = false)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        return Add(sphere, At(centre.x, centre.y, centre.z), bits, id, bare);
    }
    // Upright: the capsule's axis (its local y) turned onto z.
    NxActor* Capsule(const V3& centre, float radius, float height, uint32_t bits, int32_t id = -1)
    {
        NxCapsuleShapeDesc capsule;
        capsule.radius = radius;
        capsule.height = height;
        NxMat34 pose = At(centre.x, centre.y, centre.z);
        // The second column of the rotation is where the local y axis lands. With M[1][1] = 0 and
        // M[2][1] = 1 it becomes (0, 0, 1), so the axis points up. The -1 in M[1][2] keeps the
        // matrix a proper rotation, a quarter turn about x.
        pose.M[1][1] = 0;
        pose.M[1][2] = -1;
        pose.M[2][1] = 1;
        pose.M[2][2] = 0;
        return Add(capsule, pose, bits, id);
    }
    NxActor* Floor(const V3& at, uint32_t bits, int32_t id = -1)
    {
        // The strides must match the arrays: three floats make 12 bytes a vertex, and a 32-bit
        // index takes 4. Cooking writes into the stream, and the mesh is then built by reading the
        // same stream back.
        TriangleCookData floor;
        floor.vertexCount = 4;
        floor.triangleCount = 2;
        floor.bytesPerVertex = 12;
        floor.bytesPerIndex = 4;
        floor.vertices = kFloorPoints;
        floor.indices = kFloorTriangles;
        MemoryStream stream;
        EXPECT_TRUE(manager.CookTriangleMesh(floor, &stream));
        NxTriangleMesh* mesh = manager.CreateTriangleMeshFromStream(&stream);
        EXPECT_NE(mesh, nullptr);
        // The mesh is kept apart from the actor because the shape only refers to it. It has to
        // outlive every shape that uses it.
        meshes.push_back(mesh);
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        return Add(shape, At(at.x, at.y, at.z), bits, id);
    }
    // The unit cube as a convex hull, its lowest corner at `at`.
    NxActor* Hull(const V3& at, uint32_t bits, int32_t id = -1)
    {
        // No triangles are given: the hull is computed from the eight points. The shape's origin
        // is the cube's lowest corner, not its centre, so a hull at (2, 0, 0) spans x from 2 to 3.
        // OracleDistance and the overlap probes count on this.
        MeshCookData cube;
        cube.vertexCount = 8;
        cube.bytesPerVertex = 12;
        cube.bytesPerIndex = 4;
        cube.vertices = kCubePoints;
        MemoryStream stream;
        EXPECT_TRUE(manager.CookConvexMesh(cube, &stream));
        NxConvexMesh* mesh = manager.CreateConvexMeshFromStream(&stream);
        EXPECT_NE(mesh, nullptr);
        hulls.push_back(mesh);
        NxConvexShapeDesc shape;
        shape.meshData = mesh;
        return Add(shape, At(at.x, at.y, at.z), bits, id);
    }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* scene = nullptr;
    NxScene* sdk = nullptr;
    std::vector<NxActor*> made;
    std::vector<NxTriangleMesh*> meshes;
    std::vector<NxConvexMesh*> hulls;
};

// What a full hit carries when the shape belongs to no physics actor: the owner flag is left out,
// so an exact comparison with this value also shows that no owner was claimed.
constexpr uint32_t kFilled = CollisionOutputParameter::HasPoint | CollisionOutputParameter::HasNormal |
                             CollisionOutputParameter::HasTagBits | CollisionOutputParameter::HasObjectId;

TEST_F(CollisionQueries, ClosestSegmentsSelectShapesByWordZeroAndFillTheRecord)
{
    // The two shapes stand in line on the x axis with different bits. The box's near face is at 5
    // - 1 = 4 and the sphere's at 9 - 1 = 8, so the reported x alone tells which one a mask
    // selected.
    Box({5, 0, 0}, {1, 1, 1}, 0x20, 7);
    Sphere({9, 0, 0}, 1.0f, 0x04, 8);
    const V3 from(0, 0, 0);
    const V3 to(20, 0, 0);

    CollisionOutputParameter hit;
    // 0x24 shares a bit with both shapes, 0x20 with the box and 0x04 with the sphere. One shared
    // bit is enough to be selected, and then the nearer shape wins.
    ASSERT_TRUE(scene->RaycastClosest(hit, from, to, 0x24, false));
    EXPECT_EQ(hit.validity, kFilled) << "no physics actor: no owner";
    EXPECT_NEAR(hit.point.x, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(hit.tagBits, 0x20u);
    EXPECT_EQ(hit.objectId, 7u);
    EXPECT_EQ(hit.gameObjectId, 0) << "a record without a physics actor keeps its stored value";
    EXPECT_EQ(hit.objectFlags, -1) << "and its user value";
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);

    // Records are cleared between queries because a miss writes nothing. Without this, fields of
    // the earlier hit would still be there and could pass for a new answer.
    hit.Reset();
    ASSERT_TRUE(scene->RaycastClosest(hit, from, to, 0x04, false)) << "the box is not of the mask";
    EXPECT_EQ(hit.objectId, 8u);
    EXPECT_NEAR(hit.point.x, 8.0f, 1e-3f);
    hit.Reset();
    EXPECT_FALSE(scene->RaycastClosest(hit, from, to, 0x100, false));
    EXPECT_FALSE(scene->RaycastClosest(hit, from, to, 0, false));
    EXPECT_EQ(hit.validity, 0u) << "nothing hit leaves the record alone";

    // The interface's segment and ray answer through the same queries.
    EXPECT_TRUE(scene->SegmentClosest(from, to, 0x20, hit));
    hit.Reset();
    EXPECT_TRUE(scene->RayClosest(from, V3(1, 0, 0), 0x04, hit));
    EXPECT_NEAR(hit.point.x, 8.0f, 1e-3f);
    EXPECT_EQ(scene->GetFilterDepth(), 1u) << "each query pops what it pushed";

    // Bounds only: the box's bounds are the box.
    hit.Reset();
    ASSERT_TRUE(scene->RaycastClosest(hit, from, to, 0x20, true));
    EXPECT_NEAR(hit.point.x, 4.0f, 1e-3f);
}

TEST_F(CollisionQueries, DegenerateAndNonFiniteQueriesAnswerNothing)
{
    // The box carries every bit, so a mask can never be the reason that a query here finds
    // nothing. The bad input has to be.
    Box({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, 1);
    const float nan = std::nanf("");
    const V3 bad(nan, 0, 0);
    CollisionOutputParameter hit;
    Hits hits;
    const V3 p(-5, 0, 0);
    // Near 5 neighbouring floats are about 4.8e-7 apart, so this end lies one step from p. The
    // segment is very short but not zero, which shows that the length is held against a tolerance
    // and not just compared with 0.
    const V3 tiny = p + V3(5e-7f, 0, 0);
    EXPECT_FALSE(scene->RaycastClosest(hit, p, tiny, 1, false));
    EXPECT_FALSE(scene->RaycastClosestFiltered(hit, p, tiny, 1, 0, false));
    EXPECT_FALSE(scene->RaycastAny(p, tiny, 1, false));
    scene->RaycastAll(hits, p, tiny, 1, 0, false);
    EXPECT_FALSE(scene->RaycastClosest(hit, bad, V3(5, 0, 0), 1, false));
    EXPECT_FALSE(scene->RaycastClosestRay(hit, p, V3(0, 0, 0), 0xFFFFFFFFu, 1));
    EXPECT_FALSE(scene->RaycastAnyRay(p, bad, 1, false));
    // One list serves all the calls below. Overlaps answer by whether the list holds something, so
    // it must stay empty for each false to mean anything, and the single check at the end also
    // covers RaycastAll, which returns nothing.
    EXPECT_FALSE(scene->OverlapSphere(hits, V3(0, 0, 0), 0.0f, 1, nullptr));
    EXPECT_FALSE(scene->OverlapSphere(hits, bad, 1.0f, 1, nullptr));
    EXPECT_FALSE(scene->OverlapCapsule(V3(0, 0, 0), V3(0, 0, 1), 0.0f, 1, &hits, nullptr));
    EXPECT_FALSE(scene->OverlapCorridor(hits, V3(-2, 0, 0), V3(2, 0, 0), 0.0f, 1.0f, 1, nullptr));
    EXPECT_FALSE(scene->SweepCapsule(hits, p, p, 0.5f, 1, nullptr)) << "no motion";
    EXPECT_FALSE(scene->SweepCapsule(hits, p, V3(5, 0, 0), nan, 1, nullptr));
    EXPECT_FALSE(scene->SweepBox(hits, p, V3(5, 0, 0), 1.0f, -1.0f, 1, nullptr));
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(hit.validity, 0u);
    EXPECT_EQ(scene->GetFilterDepth(), 1u);
}

TEST_F(CollisionQueries, AHitAtTheSegmentsEndCountsButFillsNothing)
{
    // The box's near face is at 5 - 1 = 4, exactly the length of the segment. The query answers
    // true, yet the record keeps a validity of 0, so a caller must check validity before reading
    // the point.
    Box({5, 0, 0}, {1, 1, 1}, 1, 3);
    CollisionOutputParameter hit;
    EXPECT_TRUE(scene->RaycastClosest(hit, V3(0, 0, 0), V3(4, 0, 0), 1, true)) << "the bounds begin at 4";
    EXPECT_EQ(hit.validity, 0u);
}

TEST_F(CollisionQueries, AllHitsAreAppendedNearestFirstWithTheirFilters)
{
    // Created out of distance order on purpose: the ids 1 to 4 follow the distance along x, while
    // the creation order is 3, 1, 2, 4. A list that merely kept the creation order would fail.
    Box({9, 0, 0}, {0.5f, 0.5f, 0.5f}, 0x1, 3);
    Box({3, 0, 0}, {0.5f, 0.5f, 0.5f}, 0x3, 1);
    Box({6, 0, 0}, {0.5f, 0.5f, 0.5f}, 0x1, 2, true);  // no shape record
    Box({12, 0, 0}, {0.5f, 0.5f, 0.5f}, 0x5, 4);
    const V3 from(0, 0, 0);
    const V3 to(20, 0, 0);

    // The list starts with one blank record to show that hits are added behind it. Of the four
    // boxes, the one at 6 has no record and the one at 12 holds the excluded 0x4, which leaves the
    // boxes at 3 and 9, in entries 1 and 2.
    Hits hits(1);
    scene->RaycastAll(hits, from, to, 0x1, 0x4, false);
    ASSERT_EQ(hits.size(), 3u) << "appended after the caller's record; the bare shape and the excluded one left out";
    EXPECT_EQ(hits[1].objectId, 1u);
    EXPECT_EQ(hits[2].objectId, 3u);
    EXPECT_LT(hits[1].distance, hits[2].distance);
    EXPECT_EQ(hits[1].validity & CollisionOutputParameter::HasAngle, 0u) << "no aim angle asked";

    Hits rays;
    scene->RaycastAllRay(rays, from, V3(1, 0, 0), 0x1, 0);
    ASSERT_EQ(rays.size(), 4u) << "the ray form keeps shapes without a record";
    const uint32_t order[] = {1, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rays[i].objectId, order[i]);

    // The filtered closest hit: the nearest shape of the include mask without the exclude bits and
    // with a record; true even when every hit is rejected.
    CollisionOutputParameter hit;
    // The box at 3 holds the excluded 0x2 and the one at 6 has no record, so the answer is the box
    // at 9 with id 3. With 0x1 excluded in the next query no box remains, yet the result is still
    // true, and only the untouched validity tells that nothing was accepted.
    EXPECT_TRUE(scene->RaycastClosestFiltered(hit, from, to, 0x1, 0x2, false));
    EXPECT_EQ(hit.objectId, 3u);
    hit.Reset();
    EXPECT_TRUE(scene->RaycastClosestFiltered(hit, from, to, 0x1, 0x1, false));
    EXPECT_EQ(hit.validity, 0u);
    EXPECT_FALSE(scene->RaycastClosestFiltered(hit, from, V3(0, 5, 0), 0x1, 0, false));

    // Any: the mask is no filter of its own.
    EXPECT_TRUE(scene->RaycastAny(from, to, 0, false));
    EXPECT_TRUE(scene->RaycastAnyRay(from, V3(1, 0, 0), 0x100, true));
    EXPECT_FALSE(scene->RaycastAny(from, V3(0, 0, 5), 0x1, false));

    // The room ray of the interface: each hit in order, rooms from restored records' user values.
    SetActorUserValue(made[0], 12);
    std::vector<RayHit> rooms;
    scene->RaycastAll(from, V3(1, 0, 0), 0x1, rooms);
    ASSERT_EQ(rooms.size(), 4u);
    EXPECT_EQ(rooms[2].roomId, 12);
    EXPECT_EQ(rooms[0].roomId, -1);
    EXPECT_EQ(rooms[0].flags, 0x3u);
}

TEST_F(CollisionQueries, OverlapsListShapesWithTheQuerysMaskAndSkipExcludedIds)
{
    // The query sphere around x = 0.5 reaches from -0.5 to 1.5. It cuts the sphere at the origin
    // and the small box, which begins at 1.1, but not the box that begins at 7, though all three
    // share the bit 0x2.
    Sphere({0, 0, 0}, 1.0f, 0x2, 10);
    Box({1.5f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0x6, 11);
    Box({8, 0, 0}, {1, 1, 1}, 0x2, 12);

    Hits hits;
    EXPECT_TRUE(scene->OverlapSphere(hits, V3(0.5f, 0, 0), 1.0f, 0x2, nullptr));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].objectId, 10u) << "in creation order";
    EXPECT_EQ(hits[1].objectId, 11u);
    EXPECT_EQ(hits[0].tagBits, 0x2u);
    EXPECT_EQ(hits[1].tagBits, 0x2u) << "the query's mask, not the shape's";
    EXPECT_EQ(hits[0].validity & CollisionOutputParameter::HasPoint, 0u);

    const PhysicsScene::ExcludedIds skip = {10};
    Hits some;
    EXPECT_TRUE(scene->OverlapSphere(some, V3(0.5f, 0, 0), 1.0f, 0x2, &skip));
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].objectId, 11u);

    // An empty spot answers by the list, which held something before.
    EXPECT_TRUE(scene->OverlapSphere(hits, V3(0, 20, 0), 1.0f, 0x2, nullptr));
    EXPECT_EQ(hits.size(), 2u);
    Hits none;
    EXPECT_FALSE(scene->OverlapSphere(none, V3(0, 20, 0), 1.0f, 0x2, nullptr));
    // Accurate: the box's corner region beside the sphere is not the sphere.
    EXPECT_FALSE(scene->OverlapSphere(none, V3(0.9f, 0.9f, 0.9f), 0.05f, 0x2, nullptr));

    // The corridor from (-3, 0) to (3, 0), 2 high and 0.5 to each side, standing on z -0.5.
    Hits corridor;
    // Only the small box holds 0x4, so the mask alone leaves out the sphere that also stands in
    // the corridor.
    EXPECT_TRUE(scene->OverlapCorridor(corridor, V3(-3, 0, -0.5f), V3(3, 0, -0.5f), 2.0f, 0.5f, 0x4, nullptr));
    ASSERT_EQ(corridor.size(), 1u);
    EXPECT_EQ(corridor[0].objectId, 11u);
}

TEST_F(CollisionQueries, ACapsuleRunningDownOverAMeshFloorCountsIt)
{
    Floor({0, 0, 0}, 0x20, 5);
    Hits hits;
    // The same capsule is asked for with its ends in both orders, from 0.2 down to -0.2 and back.
    // It straddles the floor's plane either way, so the answer must not depend on which end comes
    // first. The list is emptied each time because overlaps append.
    for (const float direction : {1.0f, -1.0f})
    {
        const V3 a(0, 0, 0.2f * direction);
        const V3 b(0, 0, -0.2f * direction);
        hits.clear();
        EXPECT_TRUE(scene->OverlapCapsule(a, b, 0.3f, 0x20, &hits, nullptr)) << "direction " << direction;
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].tagBits, 0x20u) << "the shape's own bits";
        EXPECT_EQ(hits[0].objectId, 5u);
    }
    // The lowest point is 2 - 0.3 = 1.7, clear of the floor. The null list shows that a caller who
    // wants only yes or no need not pass one.
    EXPECT_FALSE(scene->OverlapCapsule(V3(0, 0, 2), V3(0, 0, 3), 0.3f, 0x20, nullptr, nullptr));
    const std::vector<ObjectId> floorIgnored = {5};
    EXPECT_FALSE(scene->OverlapCapsule(V3(0, 0, 0.2f), V3(0, 0, -0.2f), 0.3f, 0x20, floorIgnored));
}

TEST_F(CollisionQueries, SweepsStopOnABoxTop)
{
    // The top of the lower box is at z = 1. The upper one spans 5.5 to 6.5, clear of a capsule of
    // radius 0.5 that starts at 4, so the downward sweep begins free of both shapes.
    Box({0, 0, 0}, {2, 2, 1}, 0x8, 21);
    Box({0, 0, 6}, {2, 2, 0.5f}, 0x8, 22, true);  // above the start: behind the motion
    Hits hits;
    EXPECT_TRUE(scene->SweepCapsule(hits, V3(0, 0, 4), V3(0, 0, -4), 0.5f, 0x8, nullptr));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.z, 1.0f, 1e-2f);
    EXPECT_NEAR(hits[0].normal.z, 1.0f, 1e-3f) << "back at the capsule";
    EXPECT_EQ(hits[0].tagBits, 0x8u);
    EXPECT_EQ(hits[0].objectId, 21u);

    Hits boxes;
    EXPECT_TRUE(scene->SweepBox(boxes, V3(0, 0, 4), V3(0, 0, -4), 1.0f, 0.5f, 0x8, nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].point.z, 1.0f, 1e-2f);

    // Upwards the only shape met has no record: nothing is listed.
    Hits up;
    EXPECT_FALSE(scene->SweepCapsule(up, V3(0, 0, 3), V3(0, 0, 8), 0.5f, 0x8, nullptr));
    const PhysicsScene::ExcludedIds skip = {21};
    EXPECT_FALSE(scene->SweepCapsule(up, V3(0, 0, 4), V3(0, 0, -4), 0.5f, 0x8, &skip));

    // The interface's sweep takes the capsule's axis and its motion.
    Hits world;
    // The axis stands at x = 3 while the box ends at x = 2, so a bare line would pass beside it.
    // The radius of 1.5 makes the sweep touch the box's edge. The local list hides the fixture's
    // world here.
    scene->SweepCapsule(V3(3, 0, 4), V3(3, 0, 4.1f), 1.5f, V3(0, 0, -8), 0x8, world);
    ASSERT_EQ(world.size(), 1u);
}

TEST_F(CollisionQueries, AimAnglesOfSpheresCapsulesAndBoxes)
{
    Sphere({10, 0, 0}, 1.0f, 1, 1);
    Capsule({10, 5, 0}, 0.5f, 2.0f, 1, 2);
    Box({10, -5, 0}, {1, 1, 1}, 1, 3);
    // Each ray runs parallel to x from x = 0, so the shape's centre is 10 ahead and only the
    // sideways offset varies. The shapes stand 5 apart in y, so one ray meets just one of them.
    // The -1 for no hit fails each check below.
    const auto aim = [&](const V3& to) {
        Hits hits;
        scene->RaycastAll(hits, V3(0, to.y, to.z), to, 1, 0, true);
        EXPECT_EQ(hits.size(), 1u);
        if (hits.empty())
            return -1.0f;
        EXPECT_NE(hits[0].validity & CollisionOutputParameter::HasAngle, 0u);
        return hits[0].angle;
    };
    const auto degrees = [](float radians) { return radians * 180.0f / 3.14159265f; };
    // Half a unit off the sphere's centre: its rim on that side is 0.5 further out, 10 ahead.
    EXPECT_NEAR(aim(V3(20, 0.5f, 0)), degrees(std::atan(0.05f)), 1e-2f);
    // Square to the capsule's axis there is no ratio along it: its middle sphere stands for it.
    const float capsule = aim(V3(20, 5.25f, 0));
    EXPECT_TRUE(std::isfinite(capsule));
    // Radius 0.5 less the offset of 0.25 leaves 0.25, and 0.25 / 10 = 0.025, about 1.43 degrees.
    EXPECT_NEAR(capsule, degrees(std::atan(0.025f)), 1e-2f);
    const float box = aim(V3(20, -5, 0));
    EXPECT_GE(box, 0.0f);
    EXPECT_LE(box, PhysicsScene::kAimAngleLimit);
}

TEST_F(CollisionQueries, RaycastObjectTestsOnlyTheActorsShapesOutsideTheSkipMask)
{
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kStatic;
    body.defaultGroup = 5;
    auto sphere = std::make_unique<SphereShapePrototype>(1.0f);
    // The mask is set before the shape is moved into the prototype, since the local pointer is
    // empty afterwards.
    sphere->collisionGroupsMask = 0x30;
    body.AddShape(std::move(sphere));
    Sphere({5, 0, 0}, 1.0f, 0x30, 1);  // a nearer shape of another actor
    IPhysicsActor* actor = scene->CreateActor(body, Math::Matrix4x4f::FromTranslation(V3(10, 0, 0)), u"ball");
    ASSERT_NE(actor, nullptr);
    CollisionOutputParameter hit;
    // A shape is skipped when it holds every bit of the skip mask. 0x30 and 0x50 share only 0x10,
    // so the sphere is tested. For 0x10 the shared bits equal the mask and it is skipped, and a
    // mask of 0 is met by any shape.
    ASSERT_TRUE(scene->RaycastObject(hit, actor, V3(0, 0, 0), V3(1, 0, 0), 0x50));
    EXPECT_NEAR(hit.point.x, 9.0f, 1e-3f) << "only the actor's own sphere";
    EXPECT_NE(hit.validity & CollisionOutputParameter::HasOwnerData, 0u);
    // This query reports the owner's data but leaves physicsActor null, since the caller already
    // named the actor. The segment query further down does fill the pointer.
    EXPECT_EQ(hit.physicsActor, nullptr);
    hit.Reset();
    EXPECT_FALSE(scene->RaycastObject(hit, actor, V3(0, 0, 0), V3(1, 0, 0), 0x10)) << "holds every bit: skipped";
    EXPECT_FALSE(scene->RaycastObject(hit, actor, V3(0, 0, 0), V3(1, 0, 0), 0)) << "a skip mask of 0 skips all";
    EXPECT_FALSE(scene->RaycastObject(hit, nullptr, V3(0, 0, 0), V3(1, 0, 0), 0x50));

    // A ray onto the actor reports it and its owner through the segment query too.
    hit.Reset();
    ASSERT_TRUE(scene->RaycastClosest(hit, V3(10, 0, 5), V3(10, 0, -5), 0x30, false));
    EXPECT_EQ(hit.physicsActor, actor);
    // This actor came from CreateActor and is not in the fixture's list, so the test gives it back
    // itself.
    scene->ReleaseActor(actor);
    scene->Step(0.0f);
}

// ---- The oracle: the nearest distance of random rays against shapes of every kind, beside
// brute force in the test.
struct OracleShape
{
    int kind;  // 0 sphere, 1 box, 2 upright capsule, 3 unit-cube hull, 4 floor mesh
    V3 centre;
    float size;
    V3 half;
};

// Distance from `from` to the first contact along the segment, or infinity when there is none.
// Infinity lets the caller take a plain minimum over the shapes. The two ends must differ, because
// the capsule case divides by the length.
float OracleDistance(const OracleShape& s, const V3& from, const V3& to)
{
    const float length = (to - from).Length();
    const float never = std::numeric_limits<float>::infinity();
    switch (s.kind)
    {
    case 0:
    {
        V3 far;
        V3 near;
        const int count = Math::IntersectSegmentSphere(s.centre, s.size, from, to, far, near);
        if (count == 0)
            return never;
        // With two crossings the near one is the entry. With a single crossing only the first
        // output is read.
        return (count == 2 ? near - from : far - from).Length();
    }
    case 1:
    case 3:
    {
        const V3 low = s.kind == 1 ? s.centre - s.half : s.centre;
        const V3 high = s.kind == 1 ? s.centre + s.half : s.centre + V3(1, 1, 1);
        V3 point;
        // The cube hull is treated as an exact box from its lowest corner, with no rounding at its
        // edges. The hull tolerances in the random ray test exist because of that difference.
        return Math::IntersectSegmentBox(from, to, low, high, &point, nullptr) ? (point - from).Length() : never;
    }
    // half.z is half the length of the axis between the centres of the caps, not half the whole
    // height, and matches the height of 2 * half.z that the test passes to Capsule.
    case 2:
    {
        // March to the first point within the radius of the axis, then halve the step.
        const V3 a = s.centre - V3(0, 0, s.half.z);
        const V3 b = s.centre + V3(0, 0, s.half.z);
        const V3 d = (to - from) * (1.0f / length);
        const auto inside = [&](float t) {
            const V3 p = from + d * t;
            return (p - Math::ClosestPointOnSegment(a, b, p)).Length() <= s.size;
        };
        for (float t = 0.0f; t <= length; t += 0.01f)
            if (inside(t))
            {
                // The last step outside and the first step inside bracket the surface. Each of the
                // 30 rounds halves a gap of at most 0.01, which ends below float precision. A
                // start that is already inside gives lo = hi = 0 and so a distance of 0.
                float lo = std::max(0.0f, t - 0.01f);
                float hi = t;
                for (int i = 0; i < 30; ++i)
                    (inside((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
                return hi;
            }
        return never;
    }
    default:
    {
        float best = never;
        for (int tri = 0; tri < 2; ++tri)
        {
            std::array<Math::Vector4f, 3> corners;
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t i = kFloorTriangles[tri * 3 + k];
                corners[k] = Math::Vector4f{kFloorPoints[3 * i] + s.centre.x, kFloorPoints[3 * i + 1] + s.centre.y,
                                            kFloorPoints[3 * i + 2] + s.centre.z, 1.0f};
            }
            // Both faces: the polygon test sees one side.
            for (int side = 0; side < 2; ++side)
            {
                // Exchanging two corners reverses the winding, so the second pass tests the same
                // triangle from its other face.
                if (side == 1)
                    std::swap(corners[0], corners[2]);
                V3 point;
                if (Math::IntersectSegmentPolygon(corners, from, to, &point, nullptr))
                    best = std::min(best, (point - from).Length());
            }
        }
        return best;
    }
    }
}

TEST_F(CollisionQueries, RandomRaysMeetEveryShapeKindWhereBruteForceDoes)
{
    // The seed is fixed, so a failing ray or probe number names the same case again when the same
    // build is rerun.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> unit(0.3f, 2.0f);
    std::vector<OracleShape> shapes;
    for (int i = 0; i < 20; ++i)
    {
        // The kind cycles with i, so 20 shapes give five of each of the four solid kinds. Each
        // shape's object id is its index in `shapes`, and that is how a hit is traced back to its
        // oracle entry.
        OracleShape s{i % 4, V3(place(random), place(random), place(random) * 0.5f), unit(random),
                      V3(unit(random), unit(random), unit(random))};
        const int32_t id = static_cast<int32_t>(shapes.size());
        if (s.kind == 0)
            Sphere(s.centre, s.size, 1, id);
        else if (s.kind == 1)
            Box(s.centre, s.half, 1, id);
        else if (s.kind == 2)
            Capsule(s.centre, s.size, 2.0f * s.half.z, 1, id);
        else
            Hull(s.centre, 1, id);
        shapes.push_back(s);
    }
    // The floor must stay the last entry, because the overlap probes below leave it out by
    // stopping one short of the end.
    shapes.push_back({4, V3(0, 0, -15), 0, V3()});
    Floor(V3(0, 0, -15), 1, static_cast<int32_t>(shapes.size() - 1));

    int hitCount = 0;
    for (int ray = 0; ray < 400; ++ray)
    {
        const V3 from(place(random) * 1.5f, place(random) * 1.5f, place(random));
        // The end's height is drawn 10 lower than the start's, between -30 and 10, so the rays
        // tend downwards and a good share of them can reach the floor at -15.
        const V3 to(place(random) * 1.5f, place(random) * 1.5f, place(random) - 10.0f);
        float expected = std::numeric_limits<float>::infinity();
        int expectedShape = -1;
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const float d = OracleDistance(shapes[i], from, to);
            if (d < expected)
            {
                expected = d;
                expectedShape = static_cast<int>(i);
            }
        }
        CollisionOutputParameter hit;
        const bool found = scene->RaycastClosest(hit, from, to, 1, false);
        // A graze within the tolerance of either side may go either way.
        Hits all;
        scene->RaycastAll(all, from, to, 1, 0, false);
        if (!found)
        {
            // A miss is accepted when the oracle found nothing either, or found a contact within
            // the last 0.01 of the segment. The message is built only when this fails, and then
            // expected is finite and expectedShape is a valid index.
            EXPECT_TRUE(std::isinf(expected) || (expected > (to - from).Length() - 1e-2f))
                << "ray " << ray << " missed shape " << expectedShape << " of kind " << shapes[expectedShape].kind
                << " at " << expected;
            continue;
        }
        ++hitCount;
        // The collision library rounds a hull by its collision margin: a grazing ray may meet
        // the rounding before the cube or beside it, never more than the margin away.
        const auto onHullRounding = [&](const OracleShape& hull) {
            const V3 high = hull.centre + V3(1, 1, 1);
            // Clamping the hit to the cube gives the nearest point of the exact cube, so the
            // distance between the two is how far the hit lies outside it.
            const V3 onCube(std::clamp(hit.point.x, hull.centre.x, high.x),
                            std::clamp(hit.point.y, hull.centre.y, high.y),
                            std::clamp(hit.point.z, hull.centre.z, high.z));
            return hull.kind == 3 && (hit.point - onCube).Length() <= 0.05f;
        };
        if (std::isinf(expected))
        {
            // The oracle saw nothing on this ray, so only a hull's rounding can explain the hit.
            // The id is checked against the list before it is used as an index.
            EXPECT_TRUE(hit.objectId < shapes.size() && onHullRounding(shapes[hit.objectId]))
                << "ray " << ray << " hit shape " << hit.objectId << " at " << hit.distance;
            continue;
        }
        const OracleShape& nearest = shapes[expectedShape];
        // The wider tolerance applies when either side names a hull, since its rounding can also
        // hide a shape just behind it. Pairs without a hull must agree to 1e-4.
        if (nearest.kind == 3 || (hit.objectId < shapes.size() && shapes[hit.objectId].kind == 3))
        {
            EXPECT_TRUE(onHullRounding(shapes[hit.objectId]) || std::fabs(hit.distance - expected) < 2e-2f)
                << "ray " << ray;
            // Rounding can only bring a contact nearer, so even for hulls the hit may not lie
            // noticeably behind the expected one.
            EXPECT_LE(hit.distance, expected + 2e-2f) << "ray " << ray;
        }
        else
            EXPECT_NEAR(hit.distance, expected, 1e-4f) << "ray " << ray << " expected shape " << expectedShape
                                                       << " of kind " << nearest.kind << " got " << hit.objectId;
        ASSERT_FALSE(all.empty());
        // The list of all hits must begin with what the closest query found, so the two queries
        // check each other as well as the oracle.
        EXPECT_NEAR(all.front().distance, hit.distance, 1e-4f);
        for (size_t i = 1; i < all.size(); ++i)
            EXPECT_LE(all[i - 1].distance, all[i].distance);
    }
    // Keeps the loop from passing on misses alone if the ranges or shapes are changed later.
    EXPECT_GT(hitCount, 40) << "the rays meet the shapes often enough to show something";

    // Overlap sets: spheres of random places against the shapes' exact surfaces.
    for (int probe = 0; probe < 200; ++probe)
    {
        const V3 centre(place(random), place(random), place(random) * 0.5f);
        const float radius = unit(random);
        Hits hits;
        scene->OverlapSphere(hits, centre, radius, 1, nullptr);
        for (size_t i = 0; i + 1 < shapes.size(); ++i)
        {
            const OracleShape& s = shapes[i];
            // The gap is the distance between the two surfaces, negative when they overlap.
            // Centres 3 apart with radii 1 and 1.5 give 0.5, so the shape must not be listed. For
            // a centre inside a box the nearest point is the centre itself and the gap is minus
            // the radius.
            float gap = 0.0f;
            if (s.kind == 0)
                gap = (centre - s.centre).Length() - s.size - radius;
            else if (s.kind == 2)
                gap = (centre - Math::ClosestPointOnSegment(s.centre - V3(0, 0, s.half.z), s.centre + V3(0, 0, s.half.z),
                                                            centre))
                          .Length() -
                      s.size - radius;
            else
            {
                const V3 low = s.kind == 1 ? s.centre - s.half : s.centre;
                const V3 high = s.kind == 1 ? s.centre + s.half : s.centre + V3(1, 1, 1);
                const V3 nearest(std::clamp(centre.x, low.x, high.x), std::clamp(centre.y, low.y, high.y),
                                 std::clamp(centre.z, low.z, high.z));
                gap = (centre - nearest).Length() - radius;
            }
            // Pairs that touch or part by less than 0.01 are left undecided, because rounding
            // could tip them either way.
            if (std::fabs(gap) < 1e-2f)
                continue;
            const bool listed = std::any_of(hits.begin(), hits.end(),
                                            [&](const auto& h) { return h.objectId == static_cast<uint32_t>(i); });
            EXPECT_EQ(listed, gap < 0.0f) << "probe " << probe << " shape " << i << " kind " << s.kind;
        }
    }
}

// Rays end on the surfaces of spheres, boxes and capsules, whatever their angle, and a ray that
// starts inside meets its shape where it starts; a hit exactly at the segment's end counts and
// fills nothing.
TEST_F(CollisionQueries, RaysEndOnThePrimitivesSurfaces)
{
    Sphere({0, 0, 0}, 1.0f, 1, 0);
    Box({10, 0, 0}, {1, 2, 0.5f}, 1, 1);
    // Upright: its axis runs from z -1 to 1.
    Capsule({20, 0, 0}, 0.5f, 2.0f, 1, 2);
    struct Case
    {
        const char* what;
        V3 from;
        V3 to;
        uint32_t shape;
        float distance;
    };
    // For the first row the ray passes 0.3 off the centre, so half its chord is sqrt(1 - 0.09) =
    // 0.954 and it enters after 5 - 0.954 = 4.046. The slanted box ray goes from (6, -4) to the
    // face x = 9 at y = -1, three steps in both x and y, hence 3 * sqrt(2).
    const Case cases[] = {
        {"sphere, off its centre", {-5, 0.3f, 0}, {5, 0.3f, 0}, 0, 5.0f - std::sqrt(1.0f - 0.09f)},
        {"sphere, at a slant", {-3, -3, 0.5f}, {0, 0, 0.5f}, 0, 3.0f * std::sqrt(2.0f) - std::sqrt(0.75f)},
        {"sphere, from inside", {0.2f, 0, 0}, {0.2f, 0, -5}, 0, 0.0f},
        {"box top", {10.3f, 1.9f, 5}, {10.3f, 1.9f, -5}, 1, 4.5f},
        {"box face beside its edge", {5, 1.999f, 0.499f}, {15, 1.999f, 0.499f}, 1, 4.0f},
        {"box at a slant", {6, -4, 0}, {12, 2, 0}, 1, std::sqrt(2.0f) * 3.0f},
        {"capsule side", {15, 0, 0.7f}, {25, 0, 0.7f}, 2, 4.5f},
        {"capsule cap", {20.2f, 0, 6}, {20.2f, 0, -6}, 2, 5.0f - std::sqrt(0.25f - 0.04f)},
        {"capsule side at a slant", {20, -5, -0.5f}, {20, 5, 0.5f}, 2,
         std::sqrt(100.0f + 1.0f) * (4.5f / 10.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollisionOutputParameter hit;
        ASSERT_TRUE(scene->RaycastClosest(hit, c.from, c.to, 1, false));
        EXPECT_EQ(hit.objectId, c.shape);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        const V3 along = (c.to - c.from) * (1.0f / (c.to - c.from).Length());
        // The point is compared with the place the expected distance gives along the ray, so a
        // right distance with a point on another line would still fail.
        EXPECT_NEAR((hit.point - (c.from + along * c.distance)).Length(), 0.0f, 1e-4f);
        Hits all;
        scene->RaycastAll(all, c.from, c.to, 1, 0, false);
        ASSERT_FALSE(all.empty());
        EXPECT_NEAR(all.front().distance, c.distance, 1e-4f);
    }

    // The sphere's surface lies exactly 4 along this segment, at its end.
    CollisionOutputParameter end;
    EXPECT_TRUE(scene->RaycastClosest(end, V3(-5, 0, 0), V3(-1, 0, 0), 1, false));
    EXPECT_EQ(end.validity, 0u);
    // This segment stops 0.001 short of the surface, so the hit just before came from touching its
    // very end and not from a generous tolerance.
    EXPECT_FALSE(scene->RaycastClosest(end, V3(-5, 0, 0), V3(-1.001f, 0, 0), 1, false));
}

// An overlap lists only what the sphere reaches: a sphere 1 cm off a box's face, edge or corner,
// or off a sphere or a capsule, touches nothing, and 1 cm nearer it touches.
TEST_F(CollisionQueries, ASphereOverlapsOnlyWhatItReaches)
{
    Box({0, 0, 0}, {1, 2, 0.5f}, 1, 0);
    Sphere({10, 0, 0}, 1.0f, 1, 1);
    Capsule({20, 0, 0}, 0.5f, 2.0f, 1, 2);
    constexpr float kRadius = 0.5f;
    const float diagonal2 = 1.0f / std::sqrt(2.0f);
    const float diagonal3 = 1.0f / std::sqrt(3.0f);
    struct Case
    {
        const char* what;
        V3 surface;
        V3 outward;
    };
    // Each outward direction has length 1, so the distance moved along it is the true gap to the
    // surface. The edge case matters most: at 0.51 the centre is only 0.36 off in x and in z, and
    // a test against the box merely grown by the radius would wrongly report a touch.
    const Case cases[] = {
        {"box face", {1, 0, 0}, {1, 0, 0}},
        {"box edge", {1, 0, 0.5f}, {diagonal2, 0, diagonal2}},
        {"box corner", {1, 2, 0.5f}, {diagonal3, diagonal3, diagonal3}},
        {"sphere", {10 + diagonal3, diagonal3, diagonal3}, {diagonal3, diagonal3, diagonal3}},
        {"capsule side", {20.5f, 0, 0.3f}, {1, 0, 0}},
        {"capsule cap", {20, 0.5f * diagonal2, 1 + 0.5f * diagonal2}, {0, diagonal2, diagonal2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Hits off;
        // The centre is 0.51 from the surface with a radius of 0.5, which leaves a gap of 0.01.
        // The second query stands at 0.49 and reaches in by the same amount. The shapes are 10
        // apart, so that one can list only a single shape.
        EXPECT_FALSE(scene->OverlapSphere(off, c.surface + c.outward * (kRadius + 0.01f), kRadius, 1, nullptr));
        Hits in;
        ASSERT_TRUE(scene->OverlapSphere(in, c.surface + c.outward * (kRadius - 0.01f), kRadius, 1, nullptr));
        EXPECT_EQ(in.size(), 1u);
    }
}

// Queries from two threads while the update thread steps the scene with a falling body in it.
TEST_F(CollisionQueries, TwoThreadsQueryOneSceneWhileItSteps)
{
    Floor({0, 0, 0}, 0x20, 1);
    NxSphereShapeDesc ball;
    ball.radius = 0.5f;
    Add(ball, At(0, 0, 5), 0x20, 2, false, true)->getShapes()[0]->setGroup(1);
    scene->EnableSimulation();
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    // Both threads run this body. Its records and lists are local to each round, so the two
    // atomics are all that the threads share besides the scene.
    const auto ask = [&] {
        while (!stop)
        {
            CollisionOutputParameter hit;
            // The line at (3, 3) is more than 4 away from the ball's path at x = y = 0, so the
            // floor at height 0 is the right answer however far the ball has fallen. Only answers
            // that say so are counted.
            if (scene->SegmentClosest(V3(3, 3, 10), V3(3, 3, -10), 0x20, hit) && std::fabs(hit.point.z) < 1e-3f)
                ++answered;
            Hits hits;
            // This sphere lies across the ball's path up to z = 3, so the overlap meets a shape
            // that the steps are moving. Its result is not checked.
            scene->OverlapSphere(V3(0, 0, 1), 2.0f, 0x20, hits);
        }
    };
    std::thread first(ask);
    std::thread second(ask);
    for (int frame = 0; frame < 60; ++frame)
        scene->Step(1.0f / 30.0f);
    // The steps may finish before the threads have done much, so the test waits for 20 right
    // answers before it stops them.
    while (answered < 20)
        std::this_thread::yield();
    stop = true;
    // Both threads must have ended before the filter depth is read, since a running query holds a
    // pushed filter of its own.
    first.join();
    second.join();
    EXPECT_EQ(scene->GetFilterDepth(), 1u);
    CollisionOutputParameter hit;
    ASSERT_TRUE(scene->SegmentClosest(V3(0, 0, 10), V3(0, 0, -10), 0x20, hit));
    // The ball's top starts at 5 + 0.5 = 5.5, so a hit below 5 means that it sank by more than
    // half a unit.
    EXPECT_LT(hit.point.z, 5.0f) << "the body fell while the threads asked";
}
}
