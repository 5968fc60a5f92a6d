// The exchange library over the SDK layer: a scene's actors (boxes, spheres, capsules, planes and
// a triangle mesh) through a collection in both forms and back into a fresh scene with the
// notifications in order, and collections cut, grown or foreign refused.

#include "platform/nxu/NxuStream.h"

#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace NxuStreamTestLocal
{
// Passes every request to the C heap, so a block from any of the malloc forms can go to the one
// free. The std:: prefix is essential: inside the class a bare malloc or free would name the
// member and call itself without end.
class Allocator final : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int, const char*, NxU32) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size, NxU32) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Swallows the SDK's own reports and lets it continue after an assertion. The tests read the
// exchange library's messages through Errors instead.
class Output final : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// Collects messages across calls, whatever their bool says; a test must clear the list before a
// load to know which load complained.
class Errors final : public NXU::NXU_errorReport
{
public:
    void NXU_errorMessage(bool, const char* message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

// Both notifications write to the one order list, so a test can see that a mesh came before the
// actors. The pointers are not owned here: Load passes the meshes on to the fixture's list, and
// the actors belong to the target scene.
class Recorder final : public NXU::NXU_userNotify
{
public:
    void NXU_notifyActor(NxActor* actor, const char* userProperties) override
    {
        order.push_back("actor " + std::string(userProperties ? userProperties : ""));
        actors.push_back(actor);
    }
    void NXU_notifyTriangleMesh(NxTriangleMesh* mesh, const char*) override
    {
        order.push_back("mesh");
        meshes.push_back(mesh);
    }
    std::vector<std::string> order;
    std::vector<NxActor*> actors;
    std::vector<NxTriangleMesh*> meshes;
};

// A square of 20 by 20 at z = 0, cut along the diagonal from point 0 to point 2. Both triangles
// run counter-clockwise seen from above, so their normals point up.
const float kFloorPoints[] = {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0};
const uint32_t kFloorTriangles[] = {0, 1, 2, 0, 2, 3};

// Cooked bytes in memory for the SDK layer's own cooking.
class Bytes final : public NxStream
{
public:
    // The width of each value comes from the return type here and from the parameter type in the
    // store methods, so the two sides must name the same types.
    NxU8 readByte() const override { return Read<NxU8>(); }
    NxU16 readWord() const override { return Read<NxU16>(); }
    NxU32 readDword() const override { return Read<NxU32>(); }
    NxF32 readFloat() const override { return Read<NxF32>(); }
    NxF64 readDouble() const override { return Read<NxF64>(); }
    void readBuffer(void* buffer, NxU32 size) const override
    {
        std::memcpy(buffer, data.data() + at, size);
        at += size;
    }
    NxStream& storeByte(NxU8 b) override { return Store(b); }
    NxStream& storeWord(NxU16 w) override { return Store(w); }
    NxStream& storeDword(NxU32 d) override { return Store(d); }
    NxStream& storeFloat(NxF32 f) override { return Store(f); }
    NxStream& storeDouble(NxF64 f) override { return Store(f); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        data.insert(data.end(), p, p + size);
        return *this;
    }
    std::vector<uint8_t> data;
    // Only reads move this position, while stores append at the end. A stream just filled by
    // cooking can thus be read from its start without rewinding. Mutable because the read methods
    // are const.
    mutable size_t at = 0;

private:
    template <class T>
    T Read() const
    {
        T v{};
        // Copied rather than cast, because a value may start at any byte offset, aligned or not.
        std::memcpy(&v, data.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    template <class T>
    NxStream& Store(T v)
    {
        return storeBuffer(&v, sizeof(T));
    }
};

// Holds two scenes of one SDK: actors are built in source, saved to bytes and recreated in target.
// The meshes list names what TearDown must release, so a mesh released earlier has to leave the
// list.
class NxuStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc(), nullptr);
        ASSERT_NE(sdk, nullptr);
        source = sdk->createScene();
        target = sdk->createScene();
        ASSERT_TRUE(source && target);
        // The library keeps reporting to this member until told otherwise, so TearDown detaches it
        // before the fixture is destroyed.
        NXU::setErrorReport(&errors);
    }
    void TearDown() override
    {
        NXU::setErrorReport(nullptr);
        // Scenes go first, as their actors use the meshes, then the meshes, then the SDK that made
        // both. Only after that can the allocation count be expected to be zero.
        sdk->releaseScene(*source);
        sdk->releaseScene(*target);
        for (NxTriangleMesh* mesh : meshes)
            sdk->releaseTriangleMesh(*mesh);
        sdk->release();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
    }

    // One static actor of every kept shape kind and a convex-free second actor.
    void FillSource()
    {
        ASSERT_TRUE(NxInitCooking(&allocator, &output));
        NxTriangleMeshDesc floor;
        floor.numVertices = 4;
        floor.numTriangles = 2;
        floor.pointStrideBytes = 12;
        floor.triangleStrideBytes = 12;
        floor.points = kFloorPoints;
        floor.triangles = kFloorTriangles;
        Bytes cooked;
        ASSERT_TRUE(NxCookTriangleMesh(floor, cooked));
        // The cooked data lives in the local stream, so cooking can be closed before the mesh is
        // created from it.
        NxCloseCooking();
        NxTriangleMesh* mesh = sdk->createTriangleMesh(cooked);
        ASSERT_NE(mesh, nullptr);
        // This must stay the first entry: the round-trip test cuts the list back to one element to
        // keep exactly this mesh.
        meshes.push_back(mesh);

        NxBoxShapeDesc box;
        box.dimensions = {1, 2, 3};
        box.group = 5;
        // Sets the highest and the lowest bit, so a form that passed the word through a signed or
        // floating-point number would be likely to show a difference.
        box.groupsMask.bits0 = 0x80000001u;
        box.materialIndex = 0;
        box.localPose.t = {0, 0, 1};
        NxSphereShapeDesc sphere;
        sphere.radius = 0.5f;
        NxCapsuleShapeDesc capsule;
        capsule.radius = 0.25f;
        capsule.height = 2;
        NxTriangleMeshShapeDesc floorShape;
        floorShape.meshData = mesh;
        NxActorDesc first;
        first.globalPose.t = {5, 6, 7};
        first.group = 5;
        first.name = "first";
        // The actor description stores pointers to these local shape descriptions, which must live
        // until createActor returns. The order fixes the indices the round-trip test reads: box 0,
        // sphere 1, capsule 2, mesh 3.
        first.shapes[first.shapeCount++] = &box;
        first.shapes[first.shapeCount++] = &sphere;
        first.shapes[first.shapeCount++] = &capsule;
        first.shapes[first.shapeCount++] = &floorShape;
        ASSERT_NE(source->createActor(first), nullptr);
        NxPlaneShapeDesc plane;
        plane.normal = {0, 0, 1};
        plane.d = -2;
        NxTriangleMeshShapeDesc again;
        // A second user of the same mesh, so that saving has a shared mesh to write once.
        again.meshData = mesh;
        NxActorDesc second;
        second.shapes[second.shapeCount++] = &plane;
        second.shapes[second.shapeCount++] = &again;
        ASSERT_NE(source->createActor(second), nullptr);
    }

    // Saves all of source's actors in the given form, pairing each with the text at its index.
    // There are two texts, so source may hold at most two actors.
    std::vector<uint8_t> Save(NXU::NXU_FileType type)
    {
        NXU::NxuPhysicsCollection* collection = NXU::createCollection("Physics", nullptr);
        const char* texts[] = {"0,0,-1,1,-1", "-1,-1,2"};
        for (NxU32 i = 0; i < source->getNbActors(); ++i)
            EXPECT_TRUE(NXU::addActor(*collection, *source->getActors()[i], texts[i]));
        int32_t length = 0;
        void* memory = NXU::saveCollectionToMemory(collection, "Physics", type, false, false, length);
        // Copies the bytes out before the library's buffer is released on the next line; length
        // was filled in by the save call.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + length);
        NXU::releaseCollectionMemory(memory);
        NXU::releaseCollection(collection);
        return bytes;
    }

    // Returns false both when the bytes are refused and when instantiating fails. The collection
    // is released before the caller looks at the result, so the recreated actors and meshes must
    // stand without it. The name passed differs from the saved "Physics", and loading still works.
    bool Load(const std::vector<uint8_t>& bytes, NXU::NXU_FileType type, Recorder& recorder)
    {
        NXU::NxuPhysicsCollection* collection =
            NXU::loadCollection("Static Physics", type, bytes.data(), bytes.size());
        if (!collection)
            return false;
        const bool made = NXU::instantiateCollection(collection, *sdk, target, nullptr, &recorder);
        NXU::releaseCollection(collection);
        // Done even when instantiating failed, so that meshes already notified are released in
        // TearDown.
        meshes.insert(meshes.end(), recorder.meshes.begin(), recorder.meshes.end());
        return made;
    }

    Allocator allocator;
    Output output;
    Errors errors;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* source = nullptr;
    NxScene* target = nullptr;
    std::vector<NxTriangleMesh*> meshes;
};

TEST_F(NxuStream, BothFormsRecreateTheActorsWithMeshesNotifiedFirst)
{
    FillSource();
    for (NXU::NXU_FileType type : {NXU::FT_BINARY, NXU::FT_XML})
    {
        SCOPED_TRACE(type);
        const std::vector<uint8_t> bytes = Save(type);
        ASSERT_FALSE(bytes.empty());
        Recorder recorder;
        ASSERT_TRUE(Load(bytes, type, recorder));
        // Two shapes use the mesh, one in each actor, yet it is notified once and ahead of both
        // actors.
        EXPECT_EQ(recorder.order,
                  (std::vector<std::string>{"mesh", "actor 0,0,-1,1,-1", "actor -1,-1,2"}))
            << "one mesh for both of its users";
        ASSERT_EQ(recorder.actors.size(), 2u);
        const NxActor& first = *recorder.actors[0];
        EXPECT_EQ(std::string(first.getName()), "first");
        EXPECT_EQ(first.getGroup(), 5);
        EXPECT_FLOAT_EQ(first.getGlobalPosition().z, 7.0f);
        ASSERT_EQ(first.getNbShapes(), 4u);
        const NxShape& box = *first.getShapes()[0];
        EXPECT_EQ(box.getType(), NX_SHAPE_BOX);
        EXPECT_FLOAT_EQ(box.getDimensions().z, 3.0f);
        EXPECT_EQ(box.getGroupsMask().bits0, 0x80000001u) << "mask words keep every bit";
        EXPECT_FLOAT_EQ(box.getLocalPose().t.z, 1.0f);
        EXPECT_FLOAT_EQ(first.getShapes()[1]->getRadius(), 0.5f);
        EXPECT_FLOAT_EQ(first.getShapes()[2]->getHeight(), 2.0f);
        EXPECT_EQ(first.getShapes()[3]->getType(), NX_SHAPE_MESH);
        EXPECT_EQ(recorder.actors[1]->getShapes()[0]->getType(), NX_SHAPE_PLANE);
        // A ray down onto the restored floor.
        NxRay ray;
        // Starts above the first actor's origin at (5, 6, 7), over the floor's restored area of x
        // -5 to 15 and y -4 to 16. The other shapes of that actor lie on the same line, and the
        // check accepts a hit on any of them.
        ray.orig = {5, 6, 20};
        ray.dir = {0, 0, -1};
        NxRaycastHit hit;
        EXPECT_NE(target->raycastClosestShape(ray, NX_ALL_SHAPES, hit), nullptr);
        // Empties the target so that the next form is checked against its own actors only. The
        // list shrinks with each release, hence always index 0, and the actors go before the
        // meshes they use.
        while (target->getNbActors() > 0)
            target->releaseActor(*target->getActors()[0]);
        for (NxTriangleMesh* mesh : recorder.meshes)
            sdk->releaseTriangleMesh(*mesh);
        // Load added the recreated mesh behind the source's one. It has just been released, so its
        // pointer is dropped here or TearDown would release it a second time.
        meshes.resize(1);
    }
}

TEST_F(NxuStream, DamagedCollectionsAreRefusedWithAnError)
{
    FillSource();
    for (NXU::NXU_FileType type : {NXU::FT_BINARY, NXU::FT_XML})
    {
        const std::vector<uint8_t> whole = Save(type);
        // Every cut of the binary form, and a few of the XML form, is refused.
        const size_t step = type == NXU::FT_BINARY ? 1 : 97;
        // Begins with a cut of 0, which is empty input, and stops short of the full size, which
        // would load.
        for (size_t cut = 0; cut < whole.size(); cut += step)
        {
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
            Recorder recorder;
            // Cleared for each cut, so the message expected below must come from this load.
            errors.messages.clear();
            EXPECT_FALSE(Load(part, type, recorder)) << "cut at " << cut;
            EXPECT_FALSE(errors.messages.empty());
            // Refusal has to come before the first notification, so a caller never hears of
            // objects from a damaged collection.
            EXPECT_TRUE(recorder.order.empty());
        }
    }
    // The bytes are a std::string because binary forms contain zero bytes, which a plain C string
    // would end at.
    struct Case
    {
        const char* name;
        NXU::NXU_FileType type;
        std::string bytes;
    };
    std::vector<uint8_t> grown = Save(NXU::FT_BINARY);
    grown.push_back(0);
    std::vector<uint8_t> huge = Save(NXU::FT_BINARY);
    // The mesh count (after tag, version and the name "Physics") says four billion.
    huge[4 + 4 + 4 + 7] = 0xFF;
    // Four bytes each for tag, version and name length plus seven letters put the count at offsets
    // 19 to 22. With all four at 0xFF it reads 4294967295 in either byte order.
    huge[4 + 4 + 4 + 8] = 0xFF;
    huge[4 + 4 + 4 + 9] = 0xFF;
    huge[4 + 4 + 4 + 10] = 0xFF;
    // Most XML cases share one skeleton and differ in the part their name tells. The mesh case,
    // for example, asks for index 3 in a collection that lists no mesh. The last case passes its
    // length because construction from a bare literal would stop at the zero: 37 characters of
    // markup, the written zero and the literal's own terminator make 39.
    const Case cases[] = {
        {"bytes after the end", NXU::FT_BINARY, std::string(grown.begin(), grown.end())},
        {"a count beyond the bytes", NXU::FT_BINARY, std::string(huge.begin(), huge.end())},
        {"foreign binary", NXU::FT_BINARY, "NXB1 some other library's bytes"},
        {"foreign XML", NXU::FT_XML, "<NXUSTREAM2><Collection/></NXUSTREAM2>"},
        {"unknown shape type", NXU::FT_XML,
         "<NxuCollection name=\"x\" version=\"1\"><Actor pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" dynamic=\"0\" mass=\"0\" "
         "group=\"5\"><Shape type=\"5\" pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" group=\"5\" material=\"0\" groupsMask=\"0 0 0 "
         "0\" flags=\"8\" skinWidth=\"-1\" sizes=\"1 1 1 0\" mesh=\"-1\"/></Actor></NxuCollection>"},
        {"mesh index out of range", NXU::FT_XML,
         "<NxuCollection name=\"x\" version=\"1\"><Actor pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" dynamic=\"0\" mass=\"0\" "
         "group=\"5\"><Shape type=\"6\" pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" group=\"5\" material=\"0\" groupsMask=\"0 0 0 "
         "0\" flags=\"8\" skinWidth=\"-1\" sizes=\"1 1 1 0\" mesh=\"3\"/></Actor></NxuCollection>"},
        {"a pose that is not finite", NXU::FT_XML,
         "<NxuCollection name=\"x\" version=\"1\"><Actor pose=\"1 0 0 0 1 0 0 0 1 nan 0 0\" dynamic=\"0\" mass=\"0\" "
         "group=\"5\"><Shape type=\"2\" pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" group=\"5\" material=\"0\" groupsMask=\"0 0 0 "
         "0\" flags=\"8\" skinWidth=\"-1\" sizes=\"1 1 1 0\" mesh=\"-1\"/></Actor></NxuCollection>"},
        {"an actor without shapes", NXU::FT_XML,
         "<NxuCollection name=\"x\" version=\"1\"><Actor pose=\"1 0 0 0 1 0 0 0 1 0 0 0\" dynamic=\"0\" mass=\"0\" "
         "group=\"5\"/></NxuCollection>"},
        {"a zero byte in XML", NXU::FT_XML, std::string("<NxuCollection name=\"x\" version=\"1\"/>\0", 39)},
    };
    for (const Case& c : cases)
    {
        Recorder recorder;
        errors.messages.clear();
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_FALSE(Load(bytes, c.type, recorder)) << c.name;
        EXPECT_FALSE(errors.messages.empty()) << c.name;
    }
    // Covers the cuts above as well as these cases: no refused load has left an actor behind in
    // the target.
    EXPECT_EQ(target->getNbActors(), 0u);
}

TEST_F(NxuStream, AnActorIsAddedAndNoBytesAreRefused)
{
    // The default box is enough here, since the test looks at the count and not at the shape.
    NxBoxShapeDesc box;
    NxActorDesc desc;
    desc.shapes[desc.shapeCount++] = &box;
    NxActor* actor = source->createActor(desc);
    ASSERT_NE(actor, nullptr);
    NXU::NxuPhysicsCollection* collection = NXU::createCollection("Physics", nullptr);
    EXPECT_TRUE(NXU::addActor(*collection, *actor, "-1,-1"));
    EXPECT_EQ(NXU::getActorCount(*collection), 1u);
    NXU::releaseCollection(collection);
    // A null pointer with size 0 is refused by returning null, without reading any bytes.
    EXPECT_EQ(NXU::loadCollection("Static Physics", NXU::FT_BINARY, nullptr, 0), nullptr);
}
}
