// The SDK layer's actors over Bullet: bodies falling onto static geometry by the scene's group
// table, descriptors the SDK refuses, forces and impulses, kinematic moves, the ignored pairs and
// the user actor-pair filter with its cached answers, sphere overlaps, and meshes held by shapes.

#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace PhysxActorsTestLocal
{
// Drives small rigid-body scenes through the SDK interface and checks where bodies end up, what
// gets reported and what gets refused. The fixture PhysxActors builds an SDK and one scene for a
// test, offers builders for a plane and a sphere, and advances time in fixed steps through Run.
// Results are read after Run has fetched them, while recorders handed to the scene collect error
// codes, filter questions and contacts on the way. TearDown releases the SDK and then expects no
// live allocation, so a test also fails when a block is not given back. The material tests reuse
// the fixture with a finer step.
class PlainAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int, const char*, NxU32) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size, NxU32) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Keeps the codes in the order they arrive, so a test can compare both how many errors came and
// which ones. An assert violation is answered with continue, which lets the test run on to its own
// checks.
class CountingOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    std::vector<NxErrorCode> codes;
};

// Gives the same answer, dropAll, to every pair in a call. A test flips dropAll between runs to
// see whether the scene asks again or uses the answer it has kept.
class RecordingPairFilter : public NxUserActorPairFiltering
{
public:
    void onActorPairs(NxActorPairFilter* pairs, NxU32 count) override
    {
        for (NxU32 i = 0; i < count; ++i)
        {
            // Counts pairs, not callbacks: one call with three pairs adds three.
            ++asked;
            pairs[i].filtered = dropAll;
        }
    }
    int asked = 0;
    bool dropAll = false;
};

// Cooked bytes in memory.
struct CookedBytes : NxStream
{
    NxU8 readByte() const override { return Take<NxU8>(); }
    NxU16 readWord() const override { return Take<NxU16>(); }
    NxU32 readDword() const override { return Take<NxU32>(); }
    NxF32 readFloat() const override { return Take<NxF32>(); }
    NxF64 readDouble() const override { return Take<NxF64>(); }
    void readBuffer(void* out, NxU32 size) const override
    {
        // Reading past the end fills with zeros and leaves the position where it is, so a short
        // stream gives zero values and not a read outside the vector.
        for (NxU32 i = 0; i < size; ++i)
            static_cast<NxU8*>(out)[i] = at < data.size() ? data[at++] : 0;
    }
    // The typed stores append the value's raw bytes in host order, and Take copies them back the
    // same way, so a stream is meant to be read on the machine that wrote it.
    NxStream& storeByte(NxU8 b) override { return storeBuffer(&b, 1); }
    NxStream& storeWord(NxU16 w) override { return storeBuffer(&w, 2); }
    NxStream& storeDword(NxU32 d) override { return storeBuffer(&d, 4); }
    NxStream& storeFloat(NxF32 f) override { return storeBuffer(&f, 4); }
    NxStream& storeDouble(NxF64 f) override { return storeBuffer(&f, 8); }
    NxStream& storeBuffer(const void* in, NxU32 size) override
    {
        data.insert(data.end(), static_cast<const NxU8*>(in), static_cast<const NxU8*>(in) + size);
        return *this;
    }
    template <class T>
    T Take() const
    {
        T value{};
        readBuffer(&value, sizeof value);
        return value;
    }
    std::vector<NxU8> data;
    // Mutable because the interface's read methods are const. Writing appends without moving it,
    // so a stream that was just cooked into can be read from its first byte without a rewind.
    mutable size_t at = 0;
};

// Sets the translation only; the rotation stays as the NxMat34 constructor leaves it.
NxMat34 At(float x, float y, float z)
{
    NxMat34 pose;
    pose.t = NxVec3{x, y, z};
    return pose;
}

class PhysxActors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        NxSDKCreateError error = NXCE_NO_ERROR;
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc{}, &error);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3{0, 0, -9.8f};
        // The scene's largest substep equals the time Run passes to simulate, and one substep is
        // allowed, so each Run step is one solver step. The value is read here, so a derived
        // fixture must change step before SetUp.
        desc.maxTimestep = step;
        desc.maxIter = 1;
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so sdk may still be null
        // here.
        if (sdk)
            sdk->release();
        // Counted after the release, because the scene and its actors hold blocks until then. The
        // allocator is a fixture member and so outlives the release.
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // Without a body descriptor the actor is static. The actor descriptor holds only the address
    // of the local plane, so createActor has to run before this method returns.
    NxActor* Ground(NxU16 group = 5, NxMaterialIndex material = 0)
    {
        NxPlaneShapeDesc plane;
        plane.group = group;
        plane.materialIndex = material;
        NxActorDesc desc;
        desc.shapes[desc.shapeCount++] = &plane;
        return scene->createActor(desc);
    }
    // Places every ball at x = y = 0, so balls made in one test share a vertical line and need
    // different heights or a cleared group pair to stay apart. The mass follows from density 1 and
    // the radius.
    NxActor* Ball(float z, NxU16 group = 1, float radius = 0.5f, bool gravity = true)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        sphere.group = group;
        NxBodyDesc body;
        if (!gravity)
            body.flags |= NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.globalPose = At(0, 0, z);
        desc.body = &body;
        desc.density = 1.0f;
        desc.shapes[desc.shapeCount++] = &sphere;
        return scene->createActor(desc);
    }
    // Keeps the order simulate, flushStream, fetchResults. The last call waits for the step to
    // finish, so positions and velocities read after Run belong to the completed step.
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(step);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    // The scene's fixed step, simulated whole by Run.
    float step = 1.0f / 60.0f;
    PlainAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};

TEST_F(PhysxActors, BodiesFallOntoGroundOfAGroupTheyCollideWith)
{
    ASSERT_NE(Ground(5), nullptr);
    NxActor* kept = Ball(3.0f, 1);
    NxActor* ghost = Ball(3.0f, 2);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(kept->isDynamic());
    // With radius 0.5 the cube of the radius is 0.125, which gives a mass of about 0.5236.
    EXPECT_NEAR(kept->getMass(), 4.0f / 3.0f * 3.14159265f * 0.125f, 1e-4f) << "density 1 over the sphere's volume";
    // Two pairs are switched off: 2 with 5 lets the ghost pass the plane, and 1 with 2 is needed
    // because both balls start at the same point and would otherwise push each other away.
    scene->setGroupCollisionFlag(2, 5, false);
    scene->setGroupCollisionFlag(1, 2, false);
    Run(180);
    // Resting on the plane at its radius; the other group falls through.
    EXPECT_NEAR(kept->getGlobalPosition().z, 0.5f, 0.05f);
    // Three seconds of free fall cover about 44 units, so -5 leaves a wide margin and still cannot
    // be reached by a ball the plane holds.
    EXPECT_LT(ghost->getGlobalPosition().z, -5.0f);
    EXPECT_EQ(scene->getNbActors(), 3u);
    // Actors are listed in the order of creation: the ground at 0, kept at 1, ghost at 2.
    EXPECT_EQ(scene->getActors()[1], kept);
    EXPECT_TRUE(output.codes.empty());
}

TEST_F(PhysxActors, DescriptorsTheSdkCannotBuildMakeNoActor)
{
    NxSphereShapeDesc sphere;
    NxSphereShapeDesc flat;
    flat.radius = 0;
    NxSphereShapeDesc weightless;
    // The shape's density is cleared as well as the actor's in the table below, so the body has no
    // source of mass left.
    weightless.density = 0;
    NxPlaneShapeDesc plane;
    NxBodyDesc body;
    NxBodyDesc kinematic;
    kinematic.flags |= NX_BF_KINEMATIC;
    struct Case
    {
        const char* what;
        const NxShapeDesc* shape;
        const NxBodyDesc* body;
        float density;
        bool made;
    };
    // The plane appears twice on purpose: refused with a dynamic body even at density 1, accepted
    // with a kinematic one even at density 0.
    const Case cases[] = {
        {"no shape", nullptr, nullptr, 0, false},
        {"a sphere of radius 0", &flat, nullptr, 0, false},
        {"a dynamic plane", &plane, &body, 1, false},
        {"a body without mass", &weightless, &body, 0, false},
        {"a kinematic plane", &plane, &kinematic, 0, true},
        {"a static sphere", &sphere, nullptr, 0, true},
        {"a dynamic sphere", &sphere, &body, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NxActorDesc desc;
        desc.body = c.body;
        desc.density = c.density;
        // For the case without a shape, shapeCount stays 0.
        if (c.shape)
            desc.shapes[desc.shapeCount++] = c.shape;
        NxActor* actor = scene->createActor(desc);
        EXPECT_EQ(actor != nullptr, c.made);
        if (actor)
            scene->releaseActor(*actor);
    }
    EXPECT_EQ(scene->getNbActors(), 0u);
    // One report for each of the four refused rows; the three actors that were made add none.
    EXPECT_EQ(output.codes.size(), 4u);
}

TEST_F(PhysxActors, ForcesActDuringTheNextSimulateAndImpulsesAtOnce)
{
    NxActor* ball = Ball(0.0f, 1, 0.5f, false);
    ASSERT_NE(ball, nullptr);
    const float mass = ball->getMass();
    // A force of 60 times the mass over one step of 1/60 s changes the velocity by 60 / 60 = 1,
    // the figure expected after the first Run.
    ball->addForceAtPos(NxVec3{mass * 60.0f, 0, 0}, ball->getGlobalPosition(), NX_FORCE);
    EXPECT_EQ(ball->getLinearVelocity().x, 0.0f) << "a force waits for the step";
    Run(1);
    EXPECT_NEAR(ball->getLinearVelocity().x, 1.0f, 1e-4f);
    Run(1);
    EXPECT_NEAR(ball->getLinearVelocity().x, 1.0f, 1e-4f) << "the force is spent";

    ball->addForceAtPos(NxVec3{0, 2.0f * mass, 0}, ball->getGlobalPosition(), NX_IMPULSE);
    // Read without a Run in between: an impulse of 2 * mass divided by the mass is a change of 2
    // at once.
    EXPECT_NEAR(ball->getLinearVelocity().y, 2.0f, 1e-4f);
    // Off the centre an impulse also turns the body.
    ball->addForceAtPos(NxVec3{0, 0, mass}, NxVec3{ball->getGlobalPosition().x + 0.5f, 0, 0}, NX_IMPULSE);
    // An arm of 0.5 along x crossed with an impulse of mass along z gives a moment of -0.5 * mass
    // about y. The check asks only for some turn about that axis.
    EXPECT_NE(ball->getAngularVelocity().y, 0.0f);

    // Kinematic actors go where they are moved and take no force.
    ball->raiseBodyFlag(NX_BF_KINEMATIC);
    EXPECT_TRUE(ball->readBodyFlag(NX_BF_KINEMATIC));
    ball->addForce(NxVec3{100, 0, 0}, NX_IMPULSE);
    ball->moveGlobalPose(At(7, 8, 9));
    Run(1);
    // Compared exactly: the kinematic body lands on its target pose, and neither its earlier
    // velocity nor the impulse of 100 shifts it.
    EXPECT_EQ(ball->getGlobalPosition().x, 7.0f);
    EXPECT_EQ(ball->getGlobalPosition().z, 9.0f);
    // A second step without a new target shows that the body stays put and does not carry on with
    // the speed of its last move.
    Run(1);
    EXPECT_EQ(ball->getGlobalPosition().x, 7.0f);
    NxActor* ground = Ground();
    ground->moveGlobalPose(At(1, 0, 0));
    // The whole list is compared, so this also shows that the impulse on the kinematic ball was
    // ignored without an error.
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_OPERATION}) << "a static actor is not moved";
}

TEST_F(PhysxActors, IgnoredPairsAndTheUserFilterKeepActorsApart)
{
    RecordingPairFilter filter;
    scene->setUserActorPairFiltering(&filter);
    ASSERT_NE(Ground(5), nullptr);
    // Centre 0.4 with radius 0.5 reaches 0.1 below the plane, so the pair overlaps from the first
    // step and the filter is asked right away.
    NxActor* first = Ball(0.4f, 1);
    Run(30);
    EXPECT_EQ(filter.asked, 1) << "asked once, on the pair's first overlap";
    EXPECT_NEAR(first->getGlobalPosition().z, 0.5f, 0.05f);
    // Forgets the answer kept for this actor's pairs. Without it the earlier "keep" would stand
    // and the change of dropAll below would go unnoticed.
    first->resetUserActorPairFiltering();
    filter.dropAll = true;
    Run(60);
    EXPECT_EQ(filter.asked, 2) << "asked again after the reset";
    EXPECT_LT(first->getGlobalPosition().z, 0.0f) << "the filter dropped the pair";

    scene->releaseActor(*first);
    // dropAll is still true, so with the filter in place the second ball would fall whatever its
    // pair flags say. The filter is also a local of this test, while the scene lives on until
    // TearDown.
    scene->setUserActorPairFiltering(nullptr);
    NxActor* second = Ball(0.4f, 1);
    scene->setActorPairFlags(*scene->getActors()[0], *second, NX_IGNORE_PAIR);
    // The flags were set as ground, ball and are read as ball, ground: the order of the two actors
    // does not matter.
    EXPECT_EQ(scene->getActorPairFlags(*second, *scene->getActors()[0]), NxU32(NX_IGNORE_PAIR));
    Run(60);
    EXPECT_LT(second->getGlobalPosition().z, 0.0f);
}

TEST_F(PhysxActors, SphereOverlapsFindShapesByKindGroupAndCapacity)
{
    NxActor* ground = Ground(5);
    NxActor* near = Ball(1.0f, 1, 0.5f, false);
    NxActor* far = Ball(10.0f, 1, 0.5f, false);
    ASSERT_TRUE(ground && near && far);
    NxShape* found[4] = {};
    NxSphere sphere;
    sphere.center = NxVec3{0, 0, 2};
    sphere.radius = 0.6f;
    // The sphere reaches down to 1.4 and the near ball up to 1.5, so they overlap by 0.1. No step
    // has run, so the query has to find actors that were only just created.
    ASSERT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 4, found), 1u) << "the plane is 2 below";
    EXPECT_EQ(&found[0]->getActor(), near);
    EXPECT_EQ(found[0]->getGlobalPosition().z, 1.0f);
    sphere.radius = 2.5f;
    // Radius 2.5 covers heights from -0.5 to 4.5, which takes in the plane and the near ball but
    // not the far one, whose lowest point is 9.5.
    EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 4, found), 2u) << "the plane and the near ball";
    EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_DYNAMIC_SHAPES, 4, found), 1u);
    // Two shapes match but the buffer has room for one; the result is the number written, not the
    // number found.
    EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 1, found), 1u);
    // The mask has one bit for each group. Clearing bit 5 hides the ground, and the near ball in
    // group 1 remains.
    EXPECT_EQ(scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 4, found, ~(1u << 5)), 1u) << "group 5 inactive";
}

TEST_F(PhysxActors, AShapeHoldsItsMeshUntilItsActorIsReleased)
{
    // Corners run from 0 to 1 on each axis, so the actor's origin is a corner and not the centre.
    // That is why the resting height further down is 0 and not 0.5.
    const float cube[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    ASSERT_TRUE(NxInitCooking(&allocator, &output));
    NxConvexMeshDesc cook;
    cook.numVertices = 8;
    // Three floats of 4 bytes for each corner, with no gap between corners.
    cook.pointStrideBytes = 12;
    cook.points = cube;
    // Only points are given, so the cooker has to work out the hull itself.
    cook.flags = NX_CF_COMPUTE_CONVEX;
    CookedBytes bytes;
    ASSERT_TRUE(NxCookConvexMesh(cook, bytes));
    NxConvexMesh* mesh = sdk->createConvexMesh(bytes);
    ASSERT_NE(mesh, nullptr);

    NxConvexShapeDesc hull;
    hull.meshData = mesh;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.body = &body;
    desc.density = 1.0f;
    desc.globalPose = At(0, 0, 5);
    desc.shapes[desc.shapeCount++] = &hull;
    NxActor* rock = scene->createActor(desc);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    EXPECT_EQ(rock->getShapes()[0]->getType(), NX_SHAPE_CONVEX);
    ASSERT_NE(Ground(5), nullptr);
    // Falling 5 units takes about one second, which leaves another second to settle.
    Run(120);
    EXPECT_NEAR(rock->getGlobalPosition().z, 0.0f, 0.05f) << "the unit cube rests on its lowest corner";
    // A release while a shape still uses the mesh must leave it alive, since the test reads its
    // reference count again below.
    sdk->releaseConvexMesh(*mesh);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 1u) << "still used by the shape";
    scene->releaseActor(*rock);
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    // With the count at 0 this release takes effect, and the mesh pointer must not be used
    // afterwards.
    sdk->releaseConvexMesh(*mesh);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
    NxCloseCooking();
}
}

namespace PhysxActorsReportsLocal
{
using PhysxActorsTestLocal::At;
using PhysxActorsTestLocal::PhysxActors;

// Every pair reported, each contact point with the shapes it came from.
struct RecordingContacts final : NxUserContactReport
{
    void onContactNotify(NxContactPair& pair, NxU32 events) override
    {
        // Stored before the stream is walked, so a report without contact points still leaves a
        // trace. The end-touch check depends on that.
        eventsSeen.push_back(events);
        NxContactStreamIterator stream(pair.stream);
        // The iterator is nested: shapes are read for the current pair, the normal for the current
        // patch and the position for the current point, so each level has to be advanced before
        // its values are read.
        while (stream.goNextPair())
            while (stream.goNextPatch())
                while (stream.goNextPoint())
                    points.push_back({pair.actors[0], stream.getShape(0), stream.getShape(1), stream.getPoint(),
                                      stream.getPatchNormal()});
    }
    struct Point
    {
        NxActor* first;
        NxShape* shapes[2];
        NxVec3 at;
        NxVec3 normal;
    };
    std::vector<NxU32> eventsSeen;
    std::vector<Point> points;
};

TEST_F(PhysxActors, ContactsAreReportedByTheGroupsPairFlagsWithTheShapesTheyTouch)
{
    NxActor* ground = Ground(5);
    // A ball whose second shape, added later, is the one that reaches the ground first.
    NxActor* ball = Ball(1.0f, 1);
    ASSERT_TRUE(ground && ball);
    NxSphereShapeDesc foot;
    foot.radius = 0.25f;
    foot.group = 1;
    // The foot's lowest point is 0.7 + 0.25 = 0.95 below the ball's centre, against 0.5 for the
    // ball itself. From height 1 the foot is 0.05 above the ground and lands first, straight under
    // the centre.
    foot.localPose = At(0, 0, -0.7f);
    NxShape* footShape = ball->createShape(foot);
    ASSERT_NE(footShape, nullptr);
    EXPECT_EQ(ball->getNbShapes(), 2u);
    RecordingContacts report;
    scene->setUserContactReport(&report);
    EXPECT_EQ(scene->getUserContactReport(), &report);
    Run(30);
    EXPECT_TRUE(report.points.empty()) << "pair (1, 5) asks for no notification";

    // These are actor groups, a different table from the shape groups 1 and 5. Neither actor was
    // given one, so the pair is looked up as 0, 0.
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    // The foot is already resting when the flags change, so this run shows that new flags also
    // reach a contact that exists already.
    Run(30);
    ASSERT_FALSE(report.points.empty());
    EXPECT_EQ(report.eventsSeen.front() & NX_NOTIFY_ON_TOUCH, NxU32(NX_NOTIFY_ON_TOUCH));
    for (const auto& point : report.points)
    {
        // Either shape may come first in the pair, so both orders are accepted. The absolute value
        // of the normal below allows for the same.
        const bool footOnGround = (point.shapes[0] == footShape && point.shapes[1] == ground->getShapes()[0]) ||
                                  (point.shapes[1] == footShape && point.shapes[0] == ground->getShapes()[0]);
        ASSERT_TRUE(footOnGround) << "the contact names the shape that touches";
        EXPECT_NEAR(point.at.z, 0.0f, 0.05f);
        EXPECT_NEAR(std::fabs(point.normal.z), 1.0f, 1e-3f);
    }

    // Released, the foot gives way to the body's own sphere; the last shape stays.
    ball->releaseShape(*footShape);
    EXPECT_EQ(ball->getNbShapes(), 1u);
    // The count stays at 1 after this call, so an actor cannot be left without a shape.
    ball->releaseShape(*ball->getShapes()[0]);
    EXPECT_EQ(ball->getNbShapes(), 1u);
    // Drops the foot's contacts, so what follows comes from the sphere after it has sunk from
    // about 0.95 to 0.5.
    report.points.clear();
    Run(60);
    ASSERT_FALSE(report.points.empty());
    EXPECT_TRUE(report.points.back().shapes[0] == ball->getShapes()[0] ||
                report.points.back().shapes[1] == ball->getShapes()[0]);
    EXPECT_NEAR(ball->getGlobalPosition().z, 0.5f, 0.05f);

    // The pair ends when the ball is taken away: an end-touch without points.
    report.eventsSeen.clear();
    report.points.clear();
    ball->setGlobalPosition(NxVec3{0, 0, 50});
    Run(1);
    ASSERT_EQ(report.eventsSeen.size(), 1u);
    // Compared as a whole, not masked: the lost contact brings end-touch alone, without a touch
    // bit.
    EXPECT_EQ(report.eventsSeen[0], NxU32(NX_NOTIFY_ON_END_TOUCH));
    EXPECT_TRUE(report.points.empty());
    // The report is a local of this test and the scene is released later, in TearDown, so it is
    // taken out first.
    scene->setUserContactReport(nullptr);
}
}

namespace PhysxActorsMaterialsLocal
{
using PhysxActorsTestLocal::At;
using PhysxActorsTestLocal::PhysxActors;

// Materials meet in every contact: a ball dropped onto a plane bounces back to the height its
// combined restitution gives (e^2 of the drop), and a box pushed over the plane slides as far as
// its combined friction lets it (v^2 / 2 mu g). The ground's material averages, so the moving
// body's mode, the higher, decides every pair. A fine fixed step keeps Bullet's discrete
// contacts close to the figures.
class PhysxMaterials : public PhysxActors
{
protected:
    // Set in the constructor because the base SetUp, which runs after it, copies step into the
    // scene's maxTimestep.
    PhysxMaterials() { step = 1.0f / 240.0f; }

    // Uses one mode for both restitution and friction, and one value for static and dynamic
    // friction, so a test has a single figure to work with. On failure it records the error and
    // returns index 0.
    NxMaterialIndex Material(float restitution, float friction, NxU32 mode)
    {
        NxMaterialDesc desc;
        desc.restitution = restitution;
        desc.staticFriction = friction;
        desc.dynamicFriction = friction;
        desc.restitutionCombineMode = mode;
        desc.frictionCombineMode = mode;
        NxMaterial* material = scene->createMaterial(desc);
        EXPECT_NE(material, nullptr);
        return material ? material->getMaterialIndex() : 0;
    }
    // Writes the group and material into the caller's shape descriptor before using it. Angular
    // damping is cleared so that it takes nothing from the motion being measured.
    NxActor* Body(NxShapeDesc& shape, NxMaterialIndex material, const NxMat34& pose, const NxVec3& velocity)
    {
        shape.group = 1;
        shape.materialIndex = material;
        NxBodyDesc body;
        body.linearVelocity = velocity;
        body.angularDamping = 0;
        NxActorDesc desc;
        desc.globalPose = pose;
        desc.body = &body;
        desc.density = 1.0f;
        desc.shapes[desc.shapeCount++] = &shape;
        return scene->createActor(desc);
    }
};

TEST_F(PhysxMaterials, ABallBouncesToTheHeightOfItsCombinedRestitution)
{
    ASSERT_NE(Ground(5, Material(0.5f, 0.5f, NX_CM_AVERAGE)), nullptr);
    constexpr float kRadius = 0.1f;
    constexpr float kDrop = 2.0f;
    struct Case
    {
        NxU32 mode;
        float restitution;
        float combined;
    };
    // The ground's restitution is 0.5. For a ball of 0.7 the average is 0.6, the minimum 0.5, the
    // product 0.35 and the maximum 0.7.
    const Case cases[] = {
        {NX_CM_AVERAGE, 0.0f, 0.25f}, {NX_CM_AVERAGE, 0.5f, 0.5f}, {NX_CM_AVERAGE, 0.7f, 0.6f},
        {NX_CM_MIN, 0.0f, 0.0f},      {NX_CM_MIN, 0.5f, 0.5f},     {NX_CM_MIN, 0.7f, 0.5f},
        {NX_CM_MULTIPLY, 0.0f, 0.0f}, {NX_CM_MULTIPLY, 0.5f, 0.25f}, {NX_CM_MULTIPLY, 0.7f, 0.35f},
        {NX_CM_MAX, 0.0f, 0.5f},      {NX_CM_MAX, 0.5f, 0.5f},     {NX_CM_MAX, 0.7f, 0.7f},
    };
    float x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", restitution " << c.restitution);
        NxSphereShapeDesc sphere;
        sphere.radius = kRadius;
        // Balls stand apart and never meet.
        NxActor* ball = Body(sphere, Material(c.restitution, 0.5f, c.mode), At(x, 0, kRadius + kDrop), NxVec3{0, 0, 0});
        x += 1.0f;
        ASSERT_NE(ball, nullptr);
        // Down to the first bounce, then up to its top.
        float peak = 0;
        bool bounced = false;
        // Four seconds at most. The drop takes about 0.64 s and the highest bounce another 0.45 s
        // to its top; a ball that does not bounce runs the loop out with its peak still 0.
        for (int i = 0; i < 4 * 240; ++i)
        {
            Run(1);
            const float vz = ball->getLinearVelocity().z;
            // Stays true once set. During the drop the velocity is negative, so the first positive
            // value marks the bounce.
            bounced = bounced || vz > 0;
            if (bounced)
            {
                peak = std::max(peak, ball->getGlobalPosition().z - kRadius);
                // Falling again after the bounce means the top has passed; stopping here keeps
                // later bounces out of the result.
                if (vz < 0)
                    break;
            }
        }
        // A combined value of 0.6 gives 0.36 * 2 = 0.72, with 0.02 allowed either way.
        EXPECT_NEAR(peak, c.combined * c.combined * kDrop, 0.01f * kDrop);
        scene->releaseActor(*ball);
    }
    EXPECT_TRUE(output.codes.empty());
}

TEST_F(PhysxMaterials, ABoxSlidesAsFarAsItsCombinedFrictionLetsIt)
{
    ASSERT_NE(Ground(5, Material(0.0f, 0.4f, NX_CM_AVERAGE)), nullptr);
    constexpr float kSpeed = 3.0f;
    // The ground has 0.4 and the box 0.8: average 0.6, minimum 0.4, product 0.32, maximum 0.8.
    const std::pair<NxU32, float> cases[] = {
        {NX_CM_AVERAGE, 0.6f}, {NX_CM_MIN, 0.4f}, {NX_CM_MULTIPLY, 0.32f}, {NX_CM_MAX, 0.8f}};
    float y = 0;
    for (const auto& [mode, friction] : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        NxBoxShapeDesc box;
        box.dimensions = NxVec3{0.25f, 0.25f, 0.25f};
        NxActor* slider = Body(box, Material(0.0f, 0.8f, mode), At(0, y, 0.25f), NxVec3{kSpeed, 0, 0});
        // Sliders are not released between cases, so each gets its own lane, 2 apart for boxes
        // half a unit wide.
        y += 2.0f;
        ASSERT_NE(slider, nullptr);
        Run(6 * 240);
        // With friction 0.6 the distance is 9 / 11.76, about 0.77. The slowest stop, at 0.32,
        // takes about one second, well within the six that are run.
        EXPECT_NEAR(slider->getGlobalPosition().x, kSpeed * kSpeed / (2 * friction * 9.8f), 0.05f);
        EXPECT_NEAR(slider->getLinearVelocity().x, 0.0f, 1e-3f) << "held by its static friction";
    }
    EXPECT_TRUE(output.codes.empty());
}
}
