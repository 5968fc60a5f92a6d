// The primitive set over the recording driver and a material set of the four primitive
// materials: boxes over the shared cube, line strips, filled polygons and the two debug batches.

#include "graphics/scene/Primitives.h"

#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace GraphicsStructures;

namespace
{
// Narrows each UTF-16 unit to one char, which is correct for ASCII alone. The names compared here
// are all ASCII, and std::string makes failures readable.
std::string Utf8(const YDBase::YDString& text)
{
    std::string out;
    for (size_t i = 0; i < text.Length(); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// The reference points into data reached through the object, so it should be used only while that
// object is alive.
const ObjectBlueprint& BlueprintOf(Object& object)
{
    return **object.GetAnimatableData();
}

// Primitives live in a set shared by the whole process, together with the current mode and colour.
// A test that releases the set or changes the mode has to put it back before it ends, since
// TearDown releases the set once more.
class Primitives : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // All four material objects use the same Static.mat, so the name is what tells them apart.
        // The files must be written before InitialisePrimitives, which needs the materials.
        for (const Fixtures::MaterialSetFile& file : SceneTest::SetWithObjects(
                 {Fixtures::MaterialObjectFile{"Primitive", "Static.mat", {}},
                  Fixtures::MaterialObjectFile{"Primitive_D", "Static.mat", {}},
                  Fixtures::MaterialObjectFile{"Primitive_W", "Static.mat", {}},
                  Fixtures::MaterialObjectFile{"Primitive_WD", "Static.mat", {}}}))
            WriteFile(file.name, file.bytes);
        InitialisePrimitives(&driver);
    }
    void TearDown() override
    {
        // Before the base TearDown, because the release still works through the driver.
        ReleasePrimitives(&driver);
        MaterialFixture::TearDown();
    }

    // A missing node or material instance becomes the text "(none)", so a comparison fails with a
    // clear message instead of dereferencing null.
    static std::string MaterialOf(ObjectNode* node)
    {
        Graphics::MaterialObjectInstance* instance = node ? node->GetMaterialInstance() : nullptr;
        return instance ? Utf8(instance->GetMaterialObjectName()) : std::string("(none)");
    }
    // A node that cannot be rendered yields all bits set, which makes a check for clear flags
    // fail.
    static uint32_t FlagsOf(ObjectNode* node)
    {
        Graphics::IRenderableNode* renderable = node ? node->AsRenderableNode() : nullptr;
        return renderable ? renderable->GetRenderFlags() : 0xFFFFFFFFu;
    }
    // Looks in the first mesh only, and returns null when there is no mesh or the index is past
    // its last chunk.
    static const MeshChunk* ChunkOf(const ObjectBlueprint& blueprint, size_t index = 0)
    {
        return blueprint.meshes.empty() || index >= blueprint.meshes[0]->chunks.size()
                   ? nullptr
                   : blueprint.meshes[0]->chunks[index].get();
    }
};
}

TEST_F(Primitives, ColoursMaterialNamesAndPrimitiveCounts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Colour
    {
        Math::Vector4f colour;
        uint32_t packed;
    };
    // The result is laid out as alpha, red, green, blue from the top byte. Components are clamped
    // to 0..1, scaled by 255 and truncated: 0.5 gives 127.5 and so 0x7F. In the third colour -1
    // becomes 00 and 2 becomes FF; in the fourth NaN becomes 00 and an alpha of 3 becomes FF.
    for (const Colour& c : {Colour{{1, 0, 0, 1}, 0xFFFF0000u}, Colour{{0, 0, 1, 0.5f}, 0x7F0000FFu},
                            Colour{{-1, 2, 0.5f, 1}, 0xFF00FF7Fu}, Colour{{nan, 0, 0, 3}, 0xFF000000u}})
        EXPECT_EQ(PackPrimitiveColour(c.colour), c.packed) << std::hex << c.packed;

    // A true first argument adds W to the name and a false second one adds D, in that order.
    EXPECT_EQ(Utf8(GetPrimitiveMaterialName(false, true)), "Primitive");
    EXPECT_EQ(Utf8(GetPrimitiveMaterialName(false, false)), "Primitive_D");
    EXPECT_EQ(Utf8(GetPrimitiveMaterialName(true, true)), "Primitive_W");
    EXPECT_EQ(Utf8(GetPrimitiveMaterialName(true, false)), "Primitive_WD");

    struct Count
    {
        int32_t type;
        uint32_t indices, primitives;
    };
    // Type 0 takes three indices per primitive (36 / 3 = 12), type 1 gives 5 - 2 = 3, type 3 takes
    // pairs and drops the odd index (7 / 2 = 3), type 4 gives 3 - 1 = 2, and type 5 gives one per
    // index. Strips too short for a primitive give 0 rather than wrapping below zero, and so does
    // the unknown type 9.
    for (const Count& c : {Count{0, 36, 12}, Count{1, 5, 3}, Count{2, 1, 0}, Count{3, 7, 3}, Count{4, 3, 2},
                           Count{4, 1, 0}, Count{4, 0, 0}, Count{5, 4, 4}, Count{9, 4, 0}})
        EXPECT_EQ(GetPrimitiveCount(c.type, c.indices), c.primitives) << c.type << " " << c.indices;
}

TEST_F(Primitives, ABoxIsTheUnitCubeScaledToItsCornersInTheCurrentModeAndColour)
{
    // The corners (1, 2, 3) and (3, 3, 7) differ by (2, 1, 4), which is the expected scale. The
    // translation is the first corner, not the centre, so the shared cube has to span 0 to 1 on
    // each axis.
    std::unique_ptr<Object> box(CreateBox(Math::Vector4f(1, 2, 3, 1), Math::Vector4f(3, 3, 7, 1)));
    ASSERT_NE(box, nullptr);
    ObjectNode* root = box->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Utf8(box->GetName()), "Box");
    EXPECT_EQ(root->GetScale().x, 2.0f);
    EXPECT_EQ(root->GetScale().y, 1.0f);
    EXPECT_EQ(root->GetScale().z, 4.0f);
    EXPECT_EQ(root->GetRestTranslation().x, 1.0f);
    EXPECT_EQ(root->GetRestTranslation().z, 3.0f);
    EXPECT_EQ(MaterialOf(root), "Primitive");
    EXPECT_EQ(FlagsOf(root) & 0xC0u, 0u) << "opaque and depth-tested: no extra flags";
    const ObjectBlueprint* cube = &BlueprintOf(*box);
    ASSERT_NE(cube, nullptr);
    const MeshChunk* chunk = ChunkOf(*cube);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->primitiveType, 0);
    EXPECT_EQ(chunk->indexCount, 36u);
    EXPECT_EQ(chunk->vertexCount, 12u) << "the vertex count field holds the primitive count";
    EXPECT_EQ(chunk->indexRange, 8u);
    // Eight shared corners of 16 bytes each: three floats of position and a packed colour.
    EXPECT_EQ(cube->meshes[0]->vertexDataSize, 8u * 16u);

    // Mode and colour are global and are read when a box is made. They are set back below, before
    // the bounds display makes its own box and expects the plain material.
    SetPrimitiveMode(true, false);
    SetPrimitiveColour(Math::Vector4f(1, 1, 1, 0.5f));
    std::unique_ptr<Object> seeThrough(CreateBox(Math::Vector4f(0, 0, 0, 1), Math::Vector4f(1, 1, 1, 1)));
    ASSERT_NE(seeThrough, nullptr);
    EXPECT_EQ(MaterialOf(seeThrough->GetRootNode()), "Primitive_WD");
    EXPECT_EQ(FlagsOf(seeThrough->GetRootNode()) & 0xC0u, 0xC0u);
    EXPECT_EQ(MaterialOf(root), "Primitive") << "boxes made before keep their material";
    SetPrimitiveMode(false, true);
    SetPrimitiveColour(Math::Vector4f(0, 0, 0, 1));

    // The object's bounds display draws the completed box, hung under its own root.
    box->ShowBounds(true, nullptr);
    // The cast gives null both for a missing bounds object and for one that is not an Object, and
    // the assertion covers the two.
    auto* bounds = dynamic_cast<Object*>(box->GetBoundsObject());
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(MaterialOf(bounds->GetRootNode()), "Primitive");
    EXPECT_EQ(bounds->GetRenderableNodeCount(), 1);
    box->ShowBounds(false, nullptr);
    EXPECT_EQ(box->GetBoundsObject(), nullptr);

    // Without the primitive set there is no box, and no bounds display either.
    ReleasePrimitives(&driver);
    EXPECT_EQ(CreateBox(Math::Vector4f(0, 0, 0, 1), Math::Vector4f(1, 1, 1, 1)), nullptr);
    seeThrough->ShowBounds(true, nullptr);
    EXPECT_EQ(seeThrough->GetBoundsObject(), nullptr);
    // Brings the set back so that TearDown has one to release.
    InitialisePrimitives(&driver);
}

// Every three floats make a point. The oversized strip at the end has 65536 points, and that is
// already refused with null.
TEST_F(Primitives, LineStripsTakeWholePointsAndShortStripsDrawNothing)
{
    struct Case
    {
        size_t floats;
        uint32_t indices, segments;
    };
    // Seven floats hold two whole points and the last float is dropped. One point, or none, still
    // gives an object with a chunk, but with 0 segments.
    for (const Case& c : {Case{9, 3, 2}, Case{7, 2, 1}, Case{3, 1, 0}, Case{0, 0, 0}})
    {
        std::vector<float> points(c.floats);
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = static_cast<float>(i);
        std::unique_ptr<Object> strip(CreateLineStripPrimitive(points));
        ASSERT_NE(strip, nullptr) << c.floats;
        EXPECT_EQ(Utf8(strip->GetName()), "Primitive");
        const MeshChunk* chunk = ChunkOf(BlueprintOf(*strip));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->primitiveType, 4);
        EXPECT_EQ(chunk->indexCount, c.indices) << c.floats;
        EXPECT_EQ(chunk->vertexCount, c.segments) << c.floats;
        EXPECT_EQ(chunk->indexRange, c.indices) << c.floats;
    }
    // 16-bit indices reach no further.
    EXPECT_EQ(CreateLineStripPrimitive(std::vector<float>(3 * 65536, 1.0f)), nullptr);
}

TEST_F(Primitives, AFilledPolygonIsItsTrianglesUnderTheClosedOutline)
{
    const Math::Vector4f square[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    // The triangles come as whole points, not as indices into the square, so corners 0 and 2
    // appear twice.
    const Math::Vector4f triangles[6] = {square[0], square[1], square[2], square[0], square[2], square[3]};
    std::unique_ptr<Object> polygon(CreateFilledPolygonPrimitive(square, 4, triangles, 6, Math::Vector4f(0, 1, 0, 1),
                                                                 Math::Vector4f(1, 0, 0, 1)));
    ASSERT_NE(polygon, nullptr);
    const ObjectBlueprint& blueprint = BlueprintOf(*polygon);
    const Mesh& mesh = *blueprint.meshes[0];
    EXPECT_EQ(mesh.indexFormat, Mesh::kIndex32);
    // Fill and outline do not share vertices: 6 triangle points and 4 outline points make 10. The
    // indices are 6 for the fill, 4 for the outline and 1 to close it, at 4 bytes each.
    EXPECT_EQ(mesh.vertexDataSize, 10u * 16u);
    EXPECT_EQ(mesh.indexDataSize, (6u + 4u + 1u) * 4u);
    const MeshChunk* fill = ChunkOf(blueprint, 0);
    const MeshChunk* line = ChunkOf(blueprint, 1);
    ASSERT_TRUE(fill && line);
    EXPECT_EQ(Utf8(fill->name), "PrimitiveFill");
    EXPECT_EQ(fill->indexCount, 6u);
    EXPECT_EQ(fill->primitiveType, 0);
    EXPECT_EQ(Utf8(line->name), "PrimitiveLine");
    EXPECT_EQ(line->primitiveType, 4);
    EXPECT_EQ(line->indexCount, 5u) << "the outline closes on its first point";
    // Both chunks use one index buffer, with the outline's indices directly after the six of the
    // fill.
    EXPECT_EQ(line->startIndex, 6u);
    // The outline is the root, the fill its child, both in the current material.
    ObjectNode* root = polygon->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(Utf8(root->GetName()), "PrimitiveLine");
    EXPECT_EQ(MaterialOf(root), "Primitive");
    EXPECT_EQ(MaterialOf(root->GetChild(0)), "Primitive");
    EXPECT_EQ(polygon->GetRenderableNodeCount(), 2);
    // The vertex colours: fill first, then the outline.
    ASSERT_NE(mesh.vertexStream, nullptr);
    const uint8_t* bytes = driver.StreamBytes(mesh.vertexStream);
    ASSERT_NE(bytes, nullptr);
    uint32_t first = 0;
    uint32_t last = 0;
    // The colour follows the three position floats, at byte 12 of a 16-byte vertex. The second
    // read takes vertex 9, the last of the outline, at byte 156. Green is thus the fill colour and
    // red the line colour, in the order of the arguments.
    std::memcpy(&first, bytes + 12, 4);
    std::memcpy(&last, bytes + 9 * 16 + 12, 4);
    EXPECT_EQ(first, 0xFF00FF00u);
    EXPECT_EQ(last, 0xFFFF0000u);

    // No triangles: the fill draws nothing, the outline still closes.
    std::unique_ptr<Object> empty(
        CreateFilledPolygonPrimitive(square, 4, nullptr, 0, Math::Vector4f(0, 1, 0, 1), Math::Vector4f(1, 0, 0, 1)));
    ASSERT_NE(empty, nullptr);
    // A null triangle pointer is accepted with a count of 0. The fill chunk is kept but empty, so
    // the outline remains chunk 1.
    EXPECT_EQ(ChunkOf(BlueprintOf(*empty), 0)->indexCount, 0u);
    EXPECT_EQ(ChunkOf(BlueprintOf(*empty), 1)->indexCount, 5u);
}

TEST_F(Primitives, SphereAndBoxBatchesHaveTheirCountsAndOnlyTheLastStreams)
{
    struct Rings
    {
        int32_t segments;
        uint32_t rings;
    };
    // In these cases the ring count is half the segments, rounded down and raised to the next odd
    // number if even: 5 gives 2 and then 3, 8 gives 4 and then 5, while 15 gives 7 and 3 gives 1.
    for (const Rings& r : {Rings{5, 3}, Rings{15, 7}, Rings{8, 5}, Rings{3, 1}})
    {
        const SphereGeometry sphere = MakeSphereGeometry(Math::Vector4f(0, 0, 0, 1), 1.0f, r.segments);
        // The two extra positions are the poles. With 8 segments and 5 rings that makes 42
        // positions and 240 indices, the numbers in the driver log further down.
        EXPECT_EQ(sphere.positions.size(), size_t(r.segments) * r.rings + 2) << r.segments;
        EXPECT_EQ(sphere.indices.size(), size_t(6) * r.segments * r.rings) << r.segments;
        const uint16_t highest = *std::max_element(sphere.indices.begin(), sphere.indices.end());
        EXPECT_EQ(highest, sphere.positions.size() - 1) << "every index inside, the south pole last";
    }
    const SphereGeometry unit = MakeSphereGeometry(Math::Vector4f(0, 0, 0, 1), 2.0f, 8);
    EXPECT_EQ(unit.positions[0].z, 2.0f) << "ring 0 lies on the north pole";
    // Ring vertices fill 0 to 39 for 8 segments and 5 rings, so the poles are 40 and 41.
    EXPECT_EQ(unit.positions[40].z, 2.0f);
    EXPECT_EQ(unit.positions[41].z, -2.0f);
    // Fewer than three segments enclose nothing. 400 would need 201 rings and 80402 positions,
    // more than a 16-bit index can address. Both ends give empty geometry and a null batch.
    for (int32_t segments : {2, 0, -4, 400})
    {
        EXPECT_TRUE(MakeSphereGeometry(Math::Vector4f(0, 0, 0, 1), 1.0f, segments).positions.empty()) << segments;
        EXPECT_EQ(CreateSphereBatch(Math::Vector4f(0, 0, 0, 1), 1.0f, segments), nullptr) << segments;
    }

    // Empties the log so that the exact comparisons below see only the calls made from here on.
    driver.ClearLog();
    Graphics::Batch* sphere = CreateSphereBatch(Math::Vector4f(0, 0, 0, 1), 1.0f, 8);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(driver.Log("CreateIndexedBatch"), std::vector<std::string>{"CreateIndexedBatch(0, 240, 42)"});
    // 504 bytes are 42 positions of 12 bytes each, so this stream holds positions without a
    // colour.
    EXPECT_EQ(driver.Log("CreateVertexStream"), std::vector<std::string>{"CreateVertexStream(504)"});
    Graphics::Batch* box = CreateBoxBatch(Math::Vector4f(-1, -1, -1, 1), Math::Vector4f(1, 1, 1, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver.Log("CreateIndexedBatch").back(), "CreateIndexedBatch(0, 36, 8)");
    // The first box releases nothing, so the sphere's streams are kept apart from the box's.
    EXPECT_TRUE(driver.Log("DestroyStream").empty());
    driver.DestroyBatch(box);
    // Streams belong to the primitive set, not to the batch. The first box's streams are let go
    // when the next box replaces them, and the caller destroys the batch itself.
    Graphics::Batch* second = CreateBoxBatch(Math::Vector4f(-2, -2, -2, 1), Math::Vector4f(2, 2, 2, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(driver.Log("DestroyStream").size(), 2u) << "the earlier box streams are released";
    driver.DestroyBatch(second);
    driver.DestroyBatch(sphere);
    // Counted after both batches are destroyed, so the drop that follows comes from what the set
    // itself still held.
    const size_t live = driver.LiveBufferCount();
    ReleasePrimitives(&driver);
    EXPECT_LT(driver.LiveBufferCount(), live) << "the set's streams and cube go with the release";
    InitialisePrimitives(&driver);
}
