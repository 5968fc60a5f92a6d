// The cloth node: its widened layout and static ranges, its receive buffers, the per-step update
// against a fake physics cloth, the upload's bounds and the follow step.
#include "graphics/scene/ClothMeshBuffers.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectNodeCloth.h"

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace GraphicsStructures;
using Graphics::VertexElement;
using Physics::ClothMeshBuffers;
using Physics::ClothVertexRange;

namespace
{
constexpr int32_t kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4;
constexpr int32_t kPosition = 0, kNormal = 3, kTexcoord = 5, kColour = 10;
// Closes an element list. BuildClothVertexLayout refuses a list that lacks it.
constexpr VertexElement kEnd{-1, 0, 17, 0, 0, 0};

// A physics cloth as the scene would drive it: a step writes the receive buffers and reports counts.
class FakeCloth final : public Physics::IPhysicsCloth
{
public:
    // The fake owns the receive buffers from here on, and the node goes on reading them, so a step
    // written here is what the node later uploads.
    explicit FakeCloth(std::unique_ptr<ClothMeshBuffers> owned) : buffers(std::move(owned)) {}
    bool IsSimulated() const override { return !isStatic; }
    void Freeze() override { isStatic = true; }
    void Unfreeze() override { isStatic = false; }
    void WakeUp() override { wakes.push_back(-1.0f); }
    void WakeUp(float counter) override { wakes.push_back(counter); }
    void PutToSleep() override { ++sleeps; }
    void GetBoundingSphere(Math::Sphere& out) const override { out = sphere; }
    bool IsStatic() const override { return isStatic; }
    // Clamped to the buffers, unlike the raw counts that Step stores, which may be larger.
    uint32_t GetCurrentVertexCount() const override { return buffers->GetClampedVertexCount(); }
    uint32_t GetCurrentIndexCount() const override { return buffers->GetClampedIndexCount(); }
    void SetProperty(int32_t selector, float value) override { properties[selector] = value; }
    bool IsSceneSimulationEnabled() const override { return sceneOn; }
    // Only notes the call, so that a test can look at it once the node is gone.
    void DetachNode() override { detached = true; }

    // Writes what fits and reports the counts as given, which may be past the buffers.
    void Step(uint32_t vertices, uint32_t indices, float x = 1.0f)
    {
        // The reported count may exceed the room, so the writes stop at the buffer's end while the
        // report below stays as given.
        const uint32_t v = std::min(vertices, buffers->GetMaxVertices());
        for (uint32_t i = 0; i < v; ++i)
        {
            // Only the 12 position bytes are written. The texture coordinates further along the
            // vertex stay as the node filled them, which the upload tests rely on.
            const float p[3] = {x, float(i), 0.0f};
            std::memcpy(buffers->GetVertexBytes() + size_t(i) * buffers->GetStride(), p, sizeof(p));
        }
        // Indices run round the vertices written; the lower bound of 1 avoids a remainder by zero
        // when a step has no vertices.
        for (uint32_t i = 0; i < std::min(indices, buffers->GetMaxIndices()); ++i)
            buffers->GetIndices()[i] = i % std::max(v, 1u);
        *buffers->GetVertexCountOut() = vertices;
        *buffers->GetIndexCountOut() = indices;
    }

    std::unique_ptr<ClothMeshBuffers> buffers;
    Math::Sphere sphere;
    bool isStatic = false;
    bool sceneOn = true;
    bool detached = false;
    int sleeps = 0;
    std::vector<float> wakes;
    std::map<int32_t, float> properties;
};

// Stands in for the physics scene. Only CreateCloth does any work: it takes a node's receive
// buffers and keeps the cloth made from them, so an empty list means that no cloth was made.
class ClothSimulation final : public SimulationObject
{
public:
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override { bytes = secondCount = 0; }
    void SetSimulatable(Physics::ISimulatable*) override {}
    void Move(const Math::Vector4f&) override {}
    void Rotate(const Math::Quaternion&, const Math::Quaternion&) override {}
    void MakeKinematic() override {}
    void MakeDynamic() override {}
    void AddFlags(uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    void SetFlags(uint32_t) override {}
    void SetValue(int32_t) override {}
    Physics::IPhysicsCloth* CreateCloth(ObjectNode& node) override
    {
        // Ownership leaves the node here. A node with no buffers to give gets no cloth, and
        // nothing is added to the list.
        auto buffers = node.TakeClothReceiveBuffers();
        if (!buffers)
            return nullptr;
        // Held by pointer so that a cloth stays at its address when the list grows; the fixture
        // and the tests keep raw pointers to it.
        cloths.push_back(std::make_unique<FakeCloth>(std::move(buffers)));
        return cloths.back().get();
    }
    std::vector<std::unique_ptr<FakeCloth>> cloths;
};

// A chunk of `vertices` vertices: FLOAT4 position, FLOAT3 normal, two touching texture
// coordinates, each vertex's coordinates filled with its number.
std::unique_ptr<MeshChunk> ClothChunk(uint32_t vertices, uint32_t indices = 6)
{
    // The source stride is 16 + 12 + 8 + 8 = 44 bytes. Bytes 28 to 43 of vertex v hold v + 1
    // rather than v, so that a 0 found later means coordinates nobody filled. The number must fit
    // a byte, so distinct values need at most 255 vertices.
    auto chunk = std::make_unique<MeshChunk>();
    const VertexElement elements[] = {{0, 0, kFloat4, kPosition, 0, 0},
                                      {0, 16, kFloat3, kNormal, 0, 0},
                                      {0, 28, kFloat2, kTexcoord, 0, 0},
                                      {0, 36, kFloat2, kTexcoord, 1, 0},
                                      kEnd};
    chunk->declaration = std::make_unique<VertexElement[]>(std::size(elements));
    std::copy(std::begin(elements), std::end(elements), chunk->declaration.get());
    chunk->declarationCapacity = std::size(elements);
    chunk->vertexSize = 44;
    chunk->vertexCount = vertices;
    chunk->indexCount = indices;
    chunk->vertexCopy.assign(size_t(vertices) * 44, 0);
    for (uint32_t v = 0; v < vertices; ++v)
        for (uint32_t b = 28; b < 44; ++b)
            chunk->vertexCopy[size_t(v) * 44 + b] = uint8_t(v + 1);
    return chunk;
}

// Takes one cloth the whole way: a chunk goes into a blueprint, the blueprint makes a node, the
// object takes the node as its root, and the node asks the simulation for its cloth. The raw node
// and cloth pointers are only views; the object and the simulation own what they point at.
struct ClothFixture
{
    explicit ClothFixture(uint32_t vertices = 4, uint32_t flags = 0, const char16_t* material = u"")
        : object(std::make_unique<Object>(u"Caped", 0, 0, 0, true))
    {
        frontEnd.threadDriver = &driver;
        frontEnd.submissionDriver = &driver;
        blueprint.name = YDBase::YDString(u"cape");
        blueprint.materialObject = material;
        blueprint.description.flags = flags;
        blueprint.description.wakeUpCounter = 0.7f;
        blueprint.SetMeshChunk(ClothChunk(vertices));
        int32_t counter = 0;
        auto made = blueprint.CreateNode(counter, object.get(), nullptr, nullptr, nullptr);
        // The raw pointer is taken before the node moves into the object, because made is empty
        // afterwards.
        node = dynamic_cast<ObjectNodeCloth*>(made.get());
        object->SetRootNode(std::move(made));
        node->CreatePhysicsActors(simulation);
        // Null when the simulation was given no buffers, which is why the tests assert the cloth
        // before using it.
        cloth = simulation.cloths.empty() ? nullptr : simulation.cloths.back().get();
        // Without the owner's visible flag the next OnSimulationResults would hold the cloth
        // still, whatever the camera distance.
        object->SetFlags(ObjectNodeCloth::kOwnerVisibleFlag);
    }
    // The streams are made and written through the calling thread's driver.
    QmTest::RecordingGraphicsDriver driver;
    // The driver and this front end are declared ahead of the object and so are destroyed after
    // it. The node needs that order, since it gives its streams and batch back through the driver
    // when it goes.
    MaterialTest::DriverFrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    ObjectNodeClothBlueprint blueprint;
    // Before the object: the object's cloth node tells its cloth it is going, so the cloths the
    // simulation owns must outlive it.
    ClothSimulation simulation;
    std::unique_ptr<Object> object;
    ObjectNodeCloth* node = nullptr;
    FakeCloth* cloth = nullptr;
};

// Puts the camera on the x axis, so x is its distance from the origin.
ClothStepContext CameraAt(float x)
{
    ClothStepContext context;
    context.hasCamera = true;
    context.cameraPosition = Math::Vector3f(x, 0.0f, 0.0f);
    context.frameSeconds = 1.0f / 30.0f;
    return context;
}
}

TEST(ClothLayout, PositionsAndNormalsWidenAndLaterElementsMove)
{
    // The offsets are those expected after packing, one for each element but the end marker. A
    // normal of -1 means the layout has none, and a range is an offset and a length in bytes.
    struct Case
    {
        const char* what;
        std::vector<VertexElement> elements;
        std::vector<int32_t> offsets;
        uint32_t stride;
        int32_t normal;
        std::vector<ClothVertexRange> ranges;
    };
    // In the first case the position shrinks from 16 to 12 bytes, so the coordinate moves from 16
    // to 12 and the stride is 12 + 8 = 20. In the last the normal shrinks as well: the coordinates
    // move from 28 to 24 and from 40 to 36, and the 4 colour bytes at 32 lie between them, so two
    // ranges remain instead of one.
    const Case cases[] = {
        {"FLOAT4 position before a texture coordinate",
         {{0, 0, kFloat4, kPosition, 0, 0}, {0, 16, kFloat2, kTexcoord, 0, 0}, kEnd},
         {0, 12},
         20,
         -1,
         {{12, 8}}},
        {"touching coordinates join, another stream's are left out",
         {{0, 0, kFloat3, kPosition, 0, 0},
          {0, 12, kFloat3, kNormal, 0, 0},
          {0, 24, kFloat2, kTexcoord, 0, 0},
          {0, 32, kFloat2, kTexcoord, 1, 0},
          {0, 40, kColor, kColour, 0, 0},
          {1, 0, kFloat2, kTexcoord, 2, 0},
          kEnd},
         {0, 12, 24, 32, 40, 0},
         8,
         12,
         {{24, 16}}},
        {"a gap keeps ranges apart; a FLOAT4 normal shrinks too",
         {{0, 0, kFloat3, kPosition, 0, 0},
          {0, 12, kFloat4, kNormal, 0, 0},
          {0, 28, kFloat2, kTexcoord, 0, 0},
          {0, 36, kColor, kColour, 0, 0},
          {0, 40, kFloat2, kTexcoord, 1, 0},
          kEnd},
         {0, 12, 24, 32, 36},
         44,
         12,
         {{24, 8}, {36, 8}}},
    };
    for (const Case& c : cases)
    {
        Physics::ClothVertexLayout layout;
        ASSERT_TRUE(Physics::BuildClothVertexLayout(c.elements.data(), uint32_t(c.elements.size()), layout)) << c.what;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(layout.declaration[i].offset, c.offsets[i]) << c.what << " element " << i;
        EXPECT_EQ(layout.declaration[0].type, kFloat3) << c.what;
        // The second case's stride is that of its last element, the other stream's.
        EXPECT_EQ(layout.stride, c.stride) << c.what;
        EXPECT_EQ(layout.normalOffset, c.normal) << c.what;
        EXPECT_EQ(layout.staticRanges, c.ranges) << c.what;
    }
    // Refused lists: one with no end marker within its count, one with a type code the layout does
    // not accept, and no list at all.
    const VertexElement noEnd[] = {{0, 0, kFloat3, kPosition, 0, 0}};
    const VertexElement badType[] = {{0, 0, 40, kPosition, 0, 0}, kEnd};
    Physics::ClothVertexLayout layout;
    EXPECT_FALSE(Physics::BuildClothVertexLayout(noEnd, 1, layout));
    EXPECT_FALSE(Physics::BuildClothVertexLayout(badType, 2, layout));
    EXPECT_FALSE(Physics::BuildClothVertexLayout(nullptr, 0, layout));
}

TEST(ClothNode, ReceiveBuffersHoldTheChunksCoordinatesAndTearableClothGetsRoomToTear)
{
    ClothFixture plain(100);
    ASSERT_NE(plain.cloth, nullptr);
    const ClothMeshBuffers& buffers = *plain.cloth->buffers;
    // The chunk's 44 bytes lose the 4 of the position's fourth float, so the normal starts at 12
    // and the coordinates at 24.
    EXPECT_EQ(buffers.GetStride(), 40u);
    EXPECT_EQ(buffers.GetNormalOffset(), 12);
    EXPECT_EQ(buffers.GetMaxVertices(), 100u);
    EXPECT_FALSE(buffers.HasParents());
    EXPECT_EQ(buffers.GetMaxIndices(), 6u);
    // The count is what a step reports, so it is still 0 although the coordinates are filled in
    // already.
    EXPECT_EQ(buffers.GetVertexCount(), 0u);
    // The first vertex, one in between and the last, over the 16 coordinate bytes: vertex 57 must
    // hold 58 in every one of them.
    for (uint32_t v : {0u, 57u, 99u})
        for (uint32_t b = 24; b < 40; ++b)
            ASSERT_EQ(buffers.GetVertexBytes()[v * 40 + b], uint8_t(v + 1)) << v << " byte " << b;
    EXPECT_EQ(plain.node->GetKind(), uint32_t(ObjectNode::kKindCloth));

    ClothFixture tearable(100, ObjectNodeClothBlueprint::kFlagTearable);
    ASSERT_NE(tearable.cloth, nullptr);
    EXPECT_TRUE(tearable.node->IsTearable());
    // Twice the chunk's vertices, to leave room for those that tearing adds, with one parent entry
    // for each place.
    EXPECT_EQ(tearable.cloth->buffers->GetMaxVertices(), 200u);
    EXPECT_EQ(tearable.cloth->buffers->GetParentArray().size(), 200u);
}

TEST(ClothNode, BadChunksGiveNoNodeOrNoCloth)
{
    ObjectNodeClothBlueprint none;
    int32_t counter = 0;
    // With no chunk there is not even a node, whereas the chunks below do give a node, only
    // without a cloth.
    EXPECT_EQ(none.CreateNode(counter, nullptr, nullptr, nullptr, nullptr), nullptr);

    auto shortCopy = ClothChunk(10);
    // Data for nine vertices where the count says ten.
    shortCopy->vertexCopy.resize(44 * 9);
    auto noNormal = ClothChunk(4);
    // Turns the normal's usage into another one, so the declaration no longer has a normal.
    noNormal->declaration[1].usage = kTexcoord + 1;
    // Goes over pointers because a braced list copies its elements and a unique_ptr cannot be
    // copied.
    for (auto* chunk : {&shortCopy, &noNormal})
    {
        ObjectNodeClothBlueprint blueprint;
        blueprint.SetMeshChunk(std::move(*chunk));
        auto node = blueprint.CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(node, nullptr);
        ClothSimulation simulation;
        node->CreatePhysicsActors(simulation);
        auto* cloth = static_cast<ObjectNodeCloth*>(node.get());
        EXPECT_EQ(cloth->GetPhysicsCloth(), nullptr);
        EXPECT_FALSE(cloth->PrepareDraw());
    }
}

TEST(ClothNode, UploadCopiesWhatTheStepWroteHeldToTheBuffers)
{
    ClothFixture f(4);
    ASSERT_NE(f.cloth, nullptr);
    EXPECT_FALSE(f.node->PrepareDraw()) << "nothing uploaded before a step";
    // The physics side reports more than it was given room for.
    f.cloth->Step(1000, 5000, 2.5f);
    // This marks the step as waiting; PrepareDraw then copies it and clears the mark.
    f.node->OnSimulationResults(CameraAt(0.0f));
    EXPECT_TRUE(f.node->IsUploadPending());
    EXPECT_TRUE(f.node->PrepareDraw());
    EXPECT_FALSE(f.node->IsUploadPending());
    // Held to the room for 4 vertices and 6 indices, not the reported 1000 and 5000. An index
    // takes 4 bytes.
    EXPECT_EQ(f.node->GetUploadedVertexBytes(), 4u * 40u);
    EXPECT_EQ(f.node->GetUploadedIndexBytes(), 6u * 4u);
    float x = 0.0f;
    // Reads the last vertex, number 3, to show that the copy reaches the end of the buffer.
    std::memcpy(&x, f.node->GetVertexStreamCopy().data() + 3 * 40, sizeof(x));
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(f.node->GetVertexStreamCopy()[3 * 40 + 24], 4) << "coordinates come with the vertices";
}

TEST(ClothNode, TornVerticesTakeTheirParentsCoordinatesAndParentsOutOfRangeAreSkipped)
{
    ClothFixture f(4, ObjectNodeClothBlueprint::kFlagTearable);
    ASSERT_NE(f.cloth, nullptr);
    // The chunk fills vertices 0 to 3 and the tearable buffers have room for 8, so 4 to 7 are torn
    // ones that must get their coordinates through this array.
    uint32_t* parents = f.cloth->buffers->GetParents();
    parents[4] = 2;
    // Within the buffer's 8 places, but vertex 7 has no coordinates yet when vertex 5 looks for
    // its parent's.
    parents[5] = 7;          // beyond the filled vertices
    parents[6] = 0xFFFFFFFFu; // beyond everything
    parents[7] = 0;
    f.cloth->Step(8, 6);
    f.node->OnSimulationResults(CameraAt(0.0f));
    ASSERT_TRUE(f.node->PrepareDraw());
    const uint8_t* bytes = f.cloth->buffers->GetVertexBytes();
    // Vertex 4 takes the coordinates of vertex 2, whose bytes hold 2 + 1 = 3. The two skipped
    // vertices keep their zeros.
    EXPECT_EQ(bytes[4 * 40 + 24], 3);
    EXPECT_EQ(bytes[5 * 40 + 24], 0);
    EXPECT_EQ(bytes[6 * 40 + 24], 0);
    // Byte 39 is the last coordinate byte, so the whole range was copied from parent 0 and not
    // just its start.
    EXPECT_EQ(bytes[7 * 40 + 39], 1);
    // Skipped vertices count as done too, so the number reaches all 8.
    EXPECT_EQ(f.node->GetInitialisedVertexCount(), 8u);
}

TEST(ClothNode, TheCameraDistanceHoldsTheClothAndBringsItBack)
{
    ClothFixture f(4);
    ASSERT_NE(f.cloth, nullptr);
    f.cloth->Step(4, 6);
    f.node->OnSimulationResults(CameraAt(100.0f));
    EXPECT_FALSE(f.node->IsTooFar()) << "exactly 100 is not too far";
    EXPECT_FALSE(f.cloth->isStatic);
    f.node->OnSimulationResults(CameraAt(100.001f));
    EXPECT_TRUE(f.node->IsTooFar());
    EXPECT_TRUE(f.cloth->isStatic);
    // Drops the earlier wakes, so that the first entry below comes from the camera's return.
    f.cloth->wakes.clear();
    f.node->OnSimulationResults(CameraAt(3.0f));
    EXPECT_FALSE(f.cloth->isStatic);
    ASSERT_FALSE(f.cloth->wakes.empty());
    EXPECT_EQ(f.cloth->wakes.front(), 0.7f) << "woken with the description's counter";

    // A hidden owner holds it too; a scene without simulation stops wanting it.
    f.object->ClearFlags(ObjectNodeCloth::kOwnerVisibleFlag);
    f.node->OnSimulationResults(CameraAt(3.0f));
    EXPECT_TRUE(f.cloth->isStatic);
    // The cloth is static already at this point, so the check is on the node's own wish to
    // simulate instead.
    f.cloth->sceneOn = false;
    f.node->OnSimulationResults(CameraAt(3.0f));
    EXPECT_FALSE(f.node->IsSimulateWanted());
}

TEST(ClothNode, HeldClothFollowsItsNodeAndSleepsAfterTheMove)
{
    ClothFixture f(4);
    ASSERT_NE(f.cloth, nullptr);
    f.node->HoldSimulation();
    EXPECT_TRUE(f.cloth->isStatic);
    Math::Matrix4x4f moved = Math::Matrix4x4f::Identity();
    // Element (0, 3) is the x translation, so the node moves 5 units along x.
    moved(0, 3) = 5.0f;
    const Math::Matrix4x4f identity = Math::Matrix4x4f::Identity();
    f.node->UpdateWorldTransform(moved, identity, identity);
    EXPECT_FALSE(f.cloth->isStatic) << "a moved held cloth is let go for a step";
    f.cloth->wakes.clear();
    f.node->UpdateWorldTransform(moved, identity, identity);
    EXPECT_TRUE(f.cloth->wakes.empty()) << "the same matrix again moves nothing";
    // The step after the move ends the release: the cloth is put to sleep and made static again,
    // and its new shape waits for upload so that it is drawn in the new place.
    f.node->OnSimulationResults(CameraAt(0.0f));
    EXPECT_EQ(f.cloth->sleeps, 1);
    EXPECT_TRUE(f.cloth->isStatic);
    EXPECT_TRUE(f.node->IsUploadPending());
    f.node->ResumeSimulation();
    EXPECT_FALSE(f.cloth->isStatic);
}

TEST(ClothNode, SwitchingTheWindOffZeroesTheClothsWindAtOnce)
{
    ClothFixture f(4);
    ASSERT_NE(f.cloth, nullptr);
    EXPECT_TRUE(f.cloth->properties.empty()) << "CreateNode switched the wind before the cloth existed";
    f.node->SetWindEnabled(false);
    // The size is checked first, so no property besides the three below was set.
    ASSERT_EQ(f.cloth->properties.size(), 3u);
    for (int32_t selector : {12, 13, 14})
        EXPECT_EQ(f.cloth->properties.at(selector), 0.0f);
}

TEST(ClothNode, TheObjectsClothSwitchReachesEveryClothNode)
{
    ClothFixture f(4);
    ObjectNodeClothBlueprint second;
    second.SetMeshChunk(ClothChunk(4));
    int32_t counter = 0;
    auto made = second.CreateNode(counter, f.object.get(), nullptr, nullptr, nullptr);
    // Taken before AddChild moves the node into the tree, which owns it from then on.
    auto* other = static_cast<ObjectNodeCloth*>(made.get());
    f.node->AddChild(std::move(made));
    // Only the new node is asked, so one cloth is added and it is the last in the list.
    other->CreatePhysicsActors(f.simulation);
    FakeCloth* otherCloth = f.simulation.cloths.back().get();
    // Called on the object, yet it has to reach the child node as well as the root.
    f.object->SetClothSimulation(false);
    EXPECT_TRUE(f.cloth->isStatic);
    EXPECT_TRUE(otherCloth->isStatic);
    EXPECT_FALSE(other->IsSimulateWanted());
    f.object->SetClothSimulation(true);
    EXPECT_FALSE(f.cloth->isStatic);
    EXPECT_TRUE(other->IsSimulateWanted());
}

TEST(ClothNode, TheNodeGoingFirstStopsItsClothCallingBack)
{
    auto f = std::make_unique<ClothFixture>(4);
    FakeCloth* cloth = f->cloth;
    ASSERT_NE(cloth, nullptr);
    // Moved out of the simulation so that it outlives the fixture; otherwise it would be destroyed
    // along with it and its detached flag could not be read.
    std::unique_ptr<FakeCloth> keep = std::move(f->simulation.cloths.back());
    f.reset();
    EXPECT_TRUE(keep->detached);
}

// Steps on one thread, draws on another; each draw sees a whole step.
TEST(ClothNode, StepsAndDrawsOnTwoThreads)
{
    ClothFixture f(64);
    ASSERT_NE(f.cloth, nullptr);
    // The number of steps drawn so far, and so also the x value that the next step carries: step i
    // writes x = i, and it is drawn while the counter stands at i.
    std::atomic<int> stepped{0};
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        while (!stop.load())
            if (f.node->IsUploadPending())
            {
                // The pending mark drops here, before the copy is read, so the mark alone cannot
                // tell the stepping thread that the draw is over. The counter rises only after the
                // comparison.
                f.node->PrepareDraw();
                float x = 0.0f;
                std::memcpy(&x, f.node->GetVertexStreamCopy().data(), sizeof(x));
                EXPECT_EQ(x, float(stepped.load()));
                stepped.fetch_add(1);
            }
    });
    for (int i = 0; i < 200; ++i)
    {
        // Waits for both signs, so step i is not written while step i - 1 is still being copied or
        // compared. Without this the threads would not take turns and x could run ahead of the
        // counter.
        while (f.node->IsUploadPending() || stepped.load() != i)
            std::this_thread::yield();
        f.cloth->Step(64, 6, float(i));
        f.node->OnSimulationResults(CameraAt(0.0f));
    }
    // The last step must be drawn before stop is set, or the drawer could leave its loop with step
    // 199 still waiting.
    while (stepped.load() != 200)
        std::this_thread::yield();
    stop.store(true);
    // The thread works on locals by reference, so it has to end before they go.
    drawer.join();
}

// The drawing side: two dynamic streams and an indexed batch made with the cloth, nothing drawn
// until a step is uploaded, the upload written into the streams and the batch drawing as many
// indices as the step reported; without a driver there is no cloth.
class ClothDrawing : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        using namespace Fixtures::MaterialLibraryXml;
        // A material object that names a library with a single opaque pass. The files are written
        // during set-up so that they exist when the test body makes its node.
        std::vector<Fixtures::MaterialSetFile> files =
            SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"Cape", "CapePlain.mat", {}}});
        files.push_back({"CapePlain.mat.xml",
                         Library("CapePlain.mat", {SimpleSemantic("Default", "opaque",
                                                                  Pass("Set.vsh", "Set.psh", "Opaque.sta", {}))})
                             .Document()});
        for (const Fixtures::MaterialSetFile& file : files)
            WriteFile(file.name, file.bytes);
    }
};

TEST_F(ClothDrawing, TheUploadedStepIsDrawnThroughTheClothsOwnStreams)
{
    ClothFixture f(4, 0, u"Cape.mao");
    ASSERT_NE(f.cloth, nullptr);
    ASSERT_NE(f.node->GetMaterialInstance(), nullptr);
    EXPECT_EQ(f.node->AsRenderableNode(), static_cast<Graphics::IRenderableNode*>(f.node));
    EXPECT_EQ(f.node->GetNodeType(), 10u);
    ASSERT_NE(f.node->GetVertexStream(), nullptr);
    ASSERT_NE(f.node->GetIndexStream(), nullptr);
    // Sized for the full buffers from the start, 160 and 24 bytes, so a later step is written into
    // streams that already have room for it.
    EXPECT_EQ(f.node->GetVertexStream()->GetLength(), 4u * 40u);
    EXPECT_EQ(f.node->GetIndexStream()->GetLength(), 6u * 4u);
    EXPECT_EQ(f.driver.Log("CreateIndexedBatch"), std::vector<std::string>{"CreateIndexedBatch(0, 6, 4)"});

    Renderer::RenderContext context;
    f.node->Render(context);
    EXPECT_TRUE(f.driver.Log("DrawBatch").empty()) << "nothing is drawn before a step was uploaded";

    // A step reporting fewer indices than there is room for: the batch draws those.
    f.cloth->Step(4, 3, 7.5f);
    f.node->OnSimulationResults(CameraAt(0.0f));
    // No PrepareDraw call comes before this: Render uploads the waiting step itself and then draws
    // it.
    f.node->Render(context);
    EXPECT_FALSE(f.node->IsUploadPending());
    EXPECT_EQ(f.driver.Log("DrawBatch").size(), 1u);
    // Reads the driver's stream rather than the node's copy, which shows that the upload got that
    // far.
    const uint8_t* streamed = f.driver.StreamBytes(f.node->GetVertexStream());
    ASSERT_NE(streamed, nullptr);
    float x = 0.0f;
    std::memcpy(&x, streamed + 2 * 40, sizeof(x));
    EXPECT_EQ(x, 7.5f);
    EXPECT_EQ(streamed[2 * 40 + 24], 3) << "the coordinates reach the stream with the positions";
    auto* batch = static_cast<QmTest::RecordingBatch*>(f.node->GetBatch());
    ASSERT_NE(batch, nullptr);
    // The batch was made for 6 indices and now draws the 3 that the step reported.
    EXPECT_EQ(batch->elementCount, 3u);

    // The node gives its streams and batch back through the driver.
    f.object.reset();
    // Checked while the fixture's driver still lives. The node went with its object, so f.node
    // must not be used from here on.
    EXPECT_EQ(f.driver.LiveBufferCount(), 0u);
}

TEST(ClothNode, WithoutADriverThereIsNoClothToSimulate)
{
    ObjectNodeClothBlueprint blueprint;
    // The same sort of chunk that gives a cloth in the fixture; what differs here is that no
    // driver was set up.
    blueprint.SetMeshChunk(ClothChunk(4));
    int32_t counter = 0;
    auto node = blueprint.CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    ClothSimulation simulation;
    node->CreatePhysicsActors(simulation);
    EXPECT_TRUE(simulation.cloths.empty());
    EXPECT_EQ(static_cast<ObjectNodeCloth*>(node.get())->GetReceiveBuffers(), nullptr);
}
