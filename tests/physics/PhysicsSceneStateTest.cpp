// The static physics state of a scene: which actors a save keeps (near walkable ground, not of the
// unsaved category, boxes without their convex shapes), the buffer's bytes against its layout,
// a load into a fresh scene answering a ray with the owner's id, damaged buffers refused with the
// previous load released, loading twice, a buffer without records, the user-properties items,
// and the save struct's path to the buffer.

#include "physics/PhysicsSceneState.h"

#include "base/math/Matrix4x4f.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"
#include "resources/gff4/GFF4StructView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace PhysicsSceneStateTestLocal
{
using namespace Physics;
using Math::CollisionOutputParameter;
using V3 = Math::Vector3f;

// Eight corners of a unit cube, three floats to a point: 24 floats, and the 12 bytes per vertex
// that Cube() declares. No indices come with them, so the cooker has to find the hull from the
// points alone.
const float kCubePoints[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};

// Walkable cells at points; a box is near one within the margins.
class Cells final : public IWalkableCells
{
public:
    // Grows the box by the margins and asks whether a cell lies inside, edges included. A box
    // centred at x 40 with half extent 1 begins at 39; with a horizontal margin of 15 it reaches
    // down to 24, so the cell at the origin is outside and the answer is false.
    bool HasWalkableCellNear(const V3& lo, const V3& hi, float horizontal, float vertical) const override
    {
        // Counted before the search, so a call that finds nothing is counted as well.
        ++asked;
        for (const V3& c : cells)
            if (c.x >= lo.x - horizontal && c.x <= hi.x + horizontal && c.y >= lo.y - horizontal &&
                c.y <= hi.y + horizontal && c.z >= lo.z - vertical && c.z <= hi.z + vertical)
                return true;
        return false;
    }
    // One cell at the origin by default, so an actor's distance from the origin decides whether a
    // save keeps it.
    std::vector<V3> cells{V3(0, 0, 0)};
    // Mutable because the query is const. It tells an actor that was never asked about from one
    // that was asked about and turned down.
    mutable int asked = 0;
};

// Puts a little-endian word together byte by byte. The records follow a collection of any length,
// so their offsets need not be multiples of four and a cast pointer would not do. The caller must
// make sure that four bytes exist at the offset.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened to unsigned before the shift; a plain int would overflow when a byte of
    // 0x80 or more moves up by 24.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The inverse of Word: overwrites four bytes in place, lowest first, and does not grow the buffer,
// so the buffer must already reach past the offset.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Saves go out of one scene and loads go into another of the same world, so whatever the target
// holds came through the buffer. Actors made by Bare and meshes made by Cube are noted in lists
// because the teardown has to clean up after them.
class PhysicsSceneState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        // A fatal failure here keeps the test body from running, so the bodies may use the
        // manager, world and scenes without checking them again.
        ASSERT_TRUE(manager.Initialize(0, 0));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        source = static_cast<PhysicsScene*>(world->CreateScene(0));
        target = static_cast<PhysicsScene*>(world->CreateScene(0));
    }
    // The order counts: the records hang on actors, the actors live in the world's scenes, the
    // shapes use the hull meshes, and the meshes belong to the SDK that Shutdown ends. Each thing
    // goes before what it depends on.
    void TearDown() override
    {
        // Reads every actor made by Bare, so a test must not release one of them itself. Actors
        // from Owned are not in this list and go with their physics actor.
        for (NxActor* actor : made)
        {
            for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
                ReleaseShapeUserData(actor->getShapes()[i]);
            ReleaseActorUserData(actor);
        }
        world.reset();
        for (NxConvexMesh* mesh : hulls)
            manager.GetSDK()->releaseConvexMesh(*mesh);
        manager.Shutdown();
        // Counted after Shutdown, when the SDK's own objects should be gone too, so anything left
        // is a leak of the test or of the code under it.
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // A static SDK actor of the shapes at the point, group 1, without records.
    NxActor* Bare(const V3& at, std::initializer_list<NxShapeDesc*> shapes)
    {
        // The description gets no body, which is what makes the SDK create a static actor.
        NxActorDesc desc;
        desc.globalPose.t = {at.x, at.y, at.z};
        // Differs from the static group the loaded actors are checked for, so that check shows the
        // load setting the group and not merely carrying it over.
        desc.group = 1;
        // The description stores pointers to the caller's shape descriptions, which therefore have
        // to stay alive until createActor returns.
        for (NxShapeDesc* shape : shapes)
            desc.shapes[desc.shapeCount++] = shape;
        NxActor* actor = source->GetSdkScene()->createActor(desc);
        EXPECT_NE(actor, nullptr);
        made.push_back(actor);
        return actor;
    }
    // A box of half extent 1 with a shape record (emitter weight 3) and the category bits.
    NxActor* Box(const V3& at, uint32_t bits, int32_t storedValue)
    {
        NxBoxShapeDesc box;
        box.groupsMask.bits0 = bits;
        NxActor* actor = Bare(at, {&box});
        SetActorStoredValue(actor, storedValue);
        SetShapeEmitterWeight(actor->getShapes()[0], 3.0f);
        return actor;
    }
    // Cooks the points into a memory stream and builds the mesh from the same stream. The mesh
    // belongs to the SDK and not to the actor using it, so it is remembered and released once the
    // world is gone.
    NxConvexMesh* Cube()
    {
        MeshCookData cube;
        cube.vertexCount = 8;
        cube.bytesPerVertex = 12;
        cube.bytesPerIndex = 4;
        cube.vertices = kCubePoints;
        MemoryStream stream;
        EXPECT_TRUE(manager.CookConvexMesh(cube, &stream));
        NxConvexMesh* mesh = manager.CreateConvexMeshFromStream(&stream);
        hulls.push_back(mesh);
        return mesh;
    }
    // A physics actor of the scene (a box of half extent 1) whose SDK actor carries the object id.
    PhysicsActor* Owned(const V3& at, int32_t objectId)
    {
        RigidBodyPrototype body;
        body.motionKind = RigidBodyPrototype::kStatic;
        body.defaultGroup = 5;
        auto box = std::make_unique<BoxShapePrototype>(V3(1, 1, 1));
        // Every bit but the unsaved category's.
        box->collisionGroupsMask = ~PhysicsState::kUnsavedCategory;
        body.AddShape(std::move(box));
        auto* actor = static_cast<PhysicsActor*>(
            source->CreateActor(body, Math::Matrix4x4f::FromTranslation(at), u"owned"));
        EXPECT_NE(actor, nullptr);
        // The expectation above does not leave the function, so a null actor has to be stepped
        // around here. The id goes onto the SDK actor, where a save finds it and writes it as the
        // stored value.
        if (actor)
            SetActorObjectId(actor->GetSdkActor(0), objectId);
        return actor;
    }
    std::vector<uint8_t> Save(bool removeUnsaved = false)
    {
        std::vector<uint8_t> buffer;
        EXPECT_TRUE(source->SaveState(&cells, &buffer, removeUnsaved));
        return buffer;
    }
    // Flag 0 has the collection read as binary, flag 1 as XML.
    bool Load(const std::vector<uint8_t>& buffer, uint32_t flag = 0)
    {
        return target->LoadState(buffer.data(), static_cast<uint32_t>(buffer.size()), flag);
    }
    // Casts a vertical ray from 10 above the point to 10 below it, so it meets what covers the
    // point's x and y: at (2, 0, 0) it enters the box spanning x 1 to 3. The result is copied out
    // on a miss too.
    bool RayHits(const V3& at, CollisionOutputParameter* out = nullptr)
    {
        CollisionOutputParameter hit;
        const bool found = target->RaycastClosest(hit, V3(at.x, at.y, at.z + 10), V3(at.x, at.y, at.z - 10),
                                                  0xFFFFFFFFu, false);
        if (out)
            *out = hit;
        return found;
    }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* source = nullptr;
    PhysicsScene* target = nullptr;
    Cells cells;
    std::vector<NxActor*> made;
    std::vector<NxConvexMesh*> hulls;
};

// Five actors stand in the source scene and two qualify. The owned box is created before the mixed
// one, and both the record offsets and the index into the loaded actors rely on that order.
TEST_F(PhysicsSceneState, SavesWhatStandsNearWalkableGroundAndLoadsItBackInGroupFive)
{
    PhysicsActor* owned = Owned(V3(2, 0, 0), 42);
    Box(V3(40, 0, 0), 1, 0);              // beyond 15 horizontally
    Box(V3(0, 10, 20), 1, 0);             // above the vertical margin
    Box(V3(-2, 0, 0), 1 | 1u << 23, 0);  // never saved
    NxBoxShapeDesc box;
    box.groupsMask.bits0 = 1;
    box.dimensions = {0.5f, 0.5f, 0.5f};
    NxConvexShapeDesc hull;
    hull.meshData = Cube();
    // The hull comes first in the shape list, so the box that survives the load was not simply the
    // first shape.
    NxActor* mixed = Bare(V3(0, 5, 0), {&hull, &box});
    SetActorUserValue(mixed, 9);
    ASSERT_NE(owned, nullptr);

    // Removal is switched on here as well, which makes the next check meaningful: the owner of a
    // kept actor must not lose its SDK actor.
    const std::vector<uint8_t> buffer = Save(true);
    EXPECT_EQ(owned->GetSdkActorCount(), 1u) << "a saved actor stays";
    EXPECT_EQ(GetActorGameObjectId(owned->GetSdkActor(0)), 42);
    // The buffer's layout by hand: total, B, the collection, A records, S records.
    ASSERT_GE(buffer.size(), 16u);
    EXPECT_EQ(Word(buffer, 0), buffer.size());
    // B is the byte length of the collection, which begins after the two header words. The actor
    // count therefore sits at 8 + B.
    const uint32_t b = Word(buffer, 4);
    EXPECT_EQ(std::memcmp(buffer.data() + 8, "YNXU", 4), 0);
    const size_t a = 8 + b;
    // An actor record is four words: object id, pointer, user value, stored value. After the count
    // word the first begins at a + 4 and the second 16 bytes later at a + 20, so the second user
    // value is at a + 28.
    ASSERT_EQ(Word(buffer, a), 2u) << "the owned box and the mixed actor";
    EXPECT_EQ(Word(buffer, a + 4), 0xFFFFFFFFu) << "object id -1";
    EXPECT_EQ(Word(buffer, a + 8), 0u) << "no pointer";
    EXPECT_EQ(Word(buffer, a + 16), 42u) << "stored value: the owner's id";
    EXPECT_EQ(Word(buffer, a + 20), 0xFFFFFFFFu) << "the mixed actor's object id";
    EXPECT_EQ(Word(buffer, a + 24), 0u);
    EXPECT_EQ(Word(buffer, a + 28), 9u) << "its user value";
    EXPECT_EQ(Word(buffer, a + 32), 0u) << "its stored value: no owner";
    // One count word and two records of 16 bytes lie before the shape count. Changing the number
    // of saved actors above moves this offset.
    const size_t s = a + 4 + 32;
    const uint32_t shapeRecords = Word(buffer, s);
    // A shape record takes 12 bytes, and nothing may follow the last one. With two records the
    // buffer would end at s + 28.
    EXPECT_EQ(buffer.size(), s + 4 + 12 * shapeRecords);
    for (uint32_t i = 0; i < shapeRecords; ++i)
        EXPECT_EQ(Word(buffer, s + 4 + 12 * i), 0u) << "no pointer";

    ASSERT_TRUE(Load(buffer));
    EXPECT_TRUE(target->HasStaticGeometry());
    ASSERT_EQ(target->GetLoadedActorCount(), 2u);
    NxScene& sdk = *target->GetSdkScene();
    ASSERT_EQ(sdk.getNbActors(), 2u);
    for (NxU32 i = 0; i < sdk.getNbActors(); ++i)
    {
        const NxActor& actor = *sdk.getActors()[i];
        EXPECT_EQ(actor.getGroup(), PhysicsState::kStaticGroup);
        for (NxU32 j = 0; j < actor.getNbShapes(); ++j)
        {
            EXPECT_EQ(actor.getShapes()[j]->getType(), NX_SHAPE_BOX) << "the convex shape is dropped";
            EXPECT_EQ(actor.getShapes()[j]->getGroup(), PhysicsState::kStaticGroup);
        }
    }
    CollisionOutputParameter hit;
    ASSERT_TRUE(RayHits(V3(2, 0, 0), &hit));
    // The object id itself was saved as -1; the 42 was written as the stored value, and the hit
    // still names the owner.
    EXPECT_EQ(hit.gameObjectId, 42) << "the owner's id through a ray";
    EXPECT_FALSE(RayHits(V3(40, 0, 0)));
    EXPECT_FALSE(RayHits(V3(-2, 0, 0)));
    EXPECT_EQ(GetActorObjectFlags(sdk.getActors()[1]), 9) << "the user value travels";
    // Owned actors are outside the teardown's list, so the test gives this one back itself.
    source->ReleaseActor(owned);
}

TEST_F(PhysicsSceneState, ShapeRecordsTravelWithPaddingZeroed)
{
    Box(V3(0, 0, 0), 1, 7);
    SetShapeEmitterSource(made.back()->getShapes()[0], false);
    const std::vector<uint8_t> buffer = Save();
    // Header, collection, the actor count and a single actor record of 16 bytes come before the
    // shape count.
    const size_t s = 8 + Word(buffer, 4) + 4 + 16;
    ASSERT_EQ(Word(buffer, s), 1u);
    EXPECT_EQ(Word(buffer, s + 4), 0u) << "no pointer";
    float weight;
    const uint32_t bits = Word(buffer, s + 8);
    // The word holds the bits of a float; copying the bytes reads them as one without converting
    // the number.
    std::memcpy(&weight, &bits, 4);
    EXPECT_FLOAT_EQ(weight, 3.0f);
    // The last word of the record is one byte for the source and three of padding. Comparing the
    // whole word catches leftover memory in the padding, which would make equal scenes save
    // different bytes.
    EXPECT_EQ(Word(buffer, s + 12), 0u) << "source 0 and three zero bytes";
    ASSERT_TRUE(Load(buffer));
    const NxShape* shape = target->GetSdkScene()->getActors()[0]->getShapes()[0];
    EXPECT_FLOAT_EQ(GetShapeEmitterWeight(shape), 3.0f);
    EXPECT_FALSE(GetShapeEmitterSource(shape));
}

TEST_F(PhysicsSceneState, NothingToSaveLeavesNoBufferAndAnUnsavedCategoryActorStays)
{
    PhysicsActor* owned = Owned(V3(100, 0, 0), 3);
    // Starts with contents, so an empty buffer afterwards proves that the save cleared it.
    std::vector<uint8_t> buffer{1, 2, 3};
    EXPECT_TRUE(source->SaveState(&cells, &buffer, false));
    EXPECT_TRUE(buffer.empty()) << "cleared first, and nothing written";
    // Without cells nothing can be judged near or far, and without a buffer or removal there is
    // nothing to do; both calls are refused.
    EXPECT_FALSE(source->SaveState(nullptr, &buffer, false));
    EXPECT_FALSE(source->SaveState(&cells, nullptr, false));
    // Removal without a buffer: the far actor leaves its physics actor.
    EXPECT_TRUE(source->SaveState(&cells, nullptr, true));
    // Only the SDK actor is taken away. The physics actor lives on with a count of 0 and still has
    // to be released below.
    EXPECT_EQ(owned->GetSdkActorCount(), 0u);
    // Every shape of the unsaved category: not tested, so never removed.
    PhysicsActor* kept = Owned(V3(100, 0, 0), 4);
    kept->GetSdkActor(0)->getShapes()[0]->setGroupsMask(NxGroupsMask{1u << 23, 0, 0, 0});
    // The saves above have already asked about the first actor, so the count starts afresh.
    cells.asked = 0;
    EXPECT_TRUE(source->SaveState(&cells, nullptr, true));
    // No question at all shows that the category is looked at before the cells are. Otherwise this
    // actor, 100 away, would have been removed like the first.
    EXPECT_EQ(cells.asked, 0);
    EXPECT_EQ(kept->GetSdkActorCount(), 1u);
    source->ReleaseActor(owned);
    source->ReleaseActor(kept);
}

TEST_F(PhysicsSceneState, DamagedBuffersAreRefusedAndThePreviousLoadReleased)
{
    Box(V3(0, 0, 0), 1, 5);
    Box(V3(3, 0, 0), 1, 6);
    const std::vector<uint8_t> good = Save();
    const size_t a = 8 + Word(good, 4);
    const size_t s = a + 4 + 32;
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case spoils one thing. The large numbers are picked to wrap in 32 bits: 0x10000000
    // records of 16 bytes come to exactly 2^32, which truncates to 0, and 0xFFFFFFF0 plus 16 is 0
    // too. A size check computed in 32 bits would let them through.
    const Case cases[] = {
        {"cut by one byte", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"shorter than a header", [](std::vector<uint8_t>& b) { b.resize(15); }},
        {"total beyond the bytes", [](std::vector<uint8_t>& b) { PutWord(b, 0, Word(b, 0) + 1); }},
        {"total below the parts", [](std::vector<uint8_t>& b) { PutWord(b, 0, Word(b, 0) - 4); }},
        {"collection beyond the total", [](std::vector<uint8_t>& b) { PutWord(b, 4, 0xFFFFFFF0u); }},
        {"actor count beyond the bytes", [a](std::vector<uint8_t>& b) { PutWord(b, a, 0x10000000u); }},
        {"shape count beyond the bytes", [s](std::vector<uint8_t>& b) { PutWord(b, s, 0xFFFFFFFFu); }},
        {"foreign collection", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "NXB1", 4); }},
    };
    for (const Case& c : cases)
    {
        // A good load precedes each bad one, so there are two actors to lose and the zero counts
        // afterwards mean something.
        ASSERT_TRUE(Load(good));
        ASSERT_EQ(target->GetLoadedActorCount(), 2u);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_FALSE(Load(bad)) << c.name;
        EXPECT_EQ(target->GetLoadedActorCount(), 0u) << c.name;
        EXPECT_EQ(target->GetSdkScene()->getNbActors(), 0u) << c.name;
    }
    // Every cut of the buffer, as the area's count would give it.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(target->LoadState(good.data(), static_cast<uint32_t>(cut), 0)) << cut;
    EXPECT_FALSE(target->LoadState(nullptr, 0, 0));
}

TEST_F(PhysicsSceneState, LoadingTwiceKeepsOnlyTheSecondAndABufferWithoutRecordsLoads)
{
    Box(V3(0, 0, 0), 1, 5);
    const std::vector<uint8_t> buffer = Save();
    ASSERT_TRUE(Load(buffer));
    ASSERT_TRUE(Load(buffer));
    // A load replaces the earlier one. Had it added to it, two boxes would stand in the same
    // place.
    EXPECT_EQ(target->GetSdkScene()->getNbActors(), 1u);
    EXPECT_EQ(target->GetLoadedActorCount(), 1u);

    // The same collection with A = 0 and S = 0: its actors come without records.
    const uint32_t b = Word(buffer, 4);
    // The length is the two header words, the collection and two count words. Filling with zeros
    // already makes both counts 0, so only the total, B and the collection have to be written.
    std::vector<uint8_t> bare(16 + b, 0);
    PutWord(bare, 0, static_cast<uint32_t>(bare.size()));
    std::memcpy(bare.data() + 4, buffer.data() + 4, 4 + b);
    ASSERT_TRUE(Load(bare));
    const NxActor* actor = target->GetSdkScene()->getActors()[0];
    EXPECT_EQ(actor->userData, nullptr);
    EXPECT_EQ(actor->getShapes()[0]->userData, nullptr);
    CollisionOutputParameter hit;
    EXPECT_TRUE(RayHits(V3(0, 0, 0), &hit));
}

TEST_F(PhysicsSceneState, TheXmlFormLoadsWithFlagOne)
{
    Box(V3(0, 0, 0), 1, 8);
    const std::vector<uint8_t> binary = Save();
    // The same collection in XML, wrapped in a buffer with the binary one's records.
    NXU::NxuPhysicsCollection* collection = NXU::createCollection("Physics", nullptr);
    // The string plays the part of the user properties a save writes: the first item gives the
    // actor its record, the second gives its one shape a record.
    ASSERT_TRUE(NXU::addActor(*collection, *made.back(), "0,0"));
    int32_t length = 0;
    void* xml = NXU::saveCollectionToMemory(collection, "Physics", NXU::FT_XML, false, false, length);
    NXU::releaseCollection(collection);
    const uint32_t b = Word(binary, 4);
    // Everything behind the collection, that is both counts with their records, is reused
    // unchanged.
    const std::vector<uint8_t> records(binary.begin() + 8 + b, binary.end());
    // Room for the two header words, which are filled in below once the length of the XML is
    // known.
    std::vector<uint8_t> buffer(8);
    buffer.insert(buffer.end(), static_cast<uint8_t*>(xml), static_cast<uint8_t*>(xml) + length);
    buffer.insert(buffer.end(), records.begin(), records.end());
    NXU::releaseCollectionMemory(xml);
    PutWord(buffer, 0, static_cast<uint32_t>(buffer.size()));
    PutWord(buffer, 4, static_cast<uint32_t>(length));
    EXPECT_FALSE(Load(buffer, 0)) << "XML read as binary";
    ASSERT_TRUE(Load(buffer, 1));
    CollisionOutputParameter hit;
    ASSERT_TRUE(RayHits(V3(0, 0, 0), &hit));
    // The id lies in the records, so a right answer also shows that they were found behind a
    // collection of another length.
    EXPECT_EQ(hit.gameObjectId, 8);
}

TEST_F(PhysicsSceneState, EncodingAndUserPropertiesItems)
{
    // The first saved actor with a record and three shapes, the second without one.
    NxBoxShapeDesc one, two, three;
    two.localPose.t = {0, 0, 2};
    three.localPose.t = {0, 0, 4};
    NxActor* actor = Bare(V3(0, 0, 0), {&one, &two, &three});
    SetActorStoredValue(actor, 1);
    SetShapeEmitterWeight(actor->getShapes()[0], 2.0f);
    SetShapeEmitterWeight(actor->getShapes()[2], 2.0f);
    // The text lists the actor's record first and then one item per shape in order, -1 meaning
    // none. Here the actor takes record 0, the outer shapes take 0 and 1, and the middle shape has
    // nothing to save.
    UserDataEncoder encoder(1, source);
    EXPECT_STREQ(encoder.Encode(*actor), "0,0,-1,1");
    EXPECT_EQ(encoder.GetActorRecords()[0].objectId, -1);
    EXPECT_EQ(encoder.GetShapeRecords()[1].physicsActor, nullptr);
    for (int i = 0; i < 40; ++i)
        encoder.Encode(*actor);
    EXPECT_EQ(encoder.GetActorRecordCount(), 41u) << "the arrays grow";

    struct Case
    {
        const char* text;
        bool actorRecord;
        bool shapeRecords[3];
    };
    // An item that is a number of 0 or more asks for a record; -1, text, an empty item and a
    // missing item do not, and surplus items are ignored. The number is not used as an index:
    // 3,4,5,6 succeeds with one actor record and two shape records, handed out in order.
    const Case cases[] = {
        {"0,0,-1,1", true, {true, false, true}},
        {"-1,-1,-1,-1", false, {false, false, false}},
        {"x,7,abc,", false, {true, false, false}},
        {"3,4,5,6,7,8,9", true, {true, true, true}},
        {"0", true, {false, false, false}},
        {"", false, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        ActorUserData actors[1];
        // Two records for three shapes, so a text asking for three runs out at the last shape.
        ShapeUserData shapes[2];
        UserDataEncoder loader(1, nullptr);
        loader.SetLoadedRecords(actors, 1, shapes, 2);
        NxActor* restored = Bare(V3(0, 20, 0), {&one, &two, &three});
        loader.NXU_notifyActor(restored, c.text);
        EXPECT_EQ(restored->userData != nullptr, c.actorRecord) << c.text;
        int given = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Records run out after two: a third ask leaves the shape without one.
            const bool expected = c.shapeRecords[i] && given < 2;
            given += expected;
            EXPECT_EQ(restored->getShapes()[i]->userData != nullptr, expected) << c.text << " shape " << i;
            EXPECT_EQ(restored->getShapes()[i]->getGroup(), PhysicsState::kStaticGroup);
        }
        // The records are local arrays of this loop pass, while the actor stays in the teardown's
        // list. The pointers are cut so that the teardown does not try to release stack memory.
        restored->userData = nullptr;
        for (int i = 0; i < 3; ++i)
            restored->getShapes()[i]->userData = nullptr;
    }
}

TEST_F(PhysicsSceneState, ASaveStructWithoutTheStateFieldsLoadsNothing)
{
    // A default view has no fields, so the load stops before there is any buffer to read.
    EXPECT_FALSE(target->LoadStaticGeometry(GFF4StructView()));
    EXPECT_FALSE(target->HasStaticGeometry());
}
}
