// Terrain nodes over the recording driver, the texture manager and the fixture material set: the
// index width at the 16-bit boundary (16-bit indices widened past it), refused geometry keeping the
// old tile, mask names from the shared counter, a duplicate mask name answering false with nothing
// left, mask locks that fail leaving none locked, bounds placing the occlusion object also at
// radius 0, and the fallback material.

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeTerrain.h"
#include "graphics/scene/ObjectServices.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <cstring>
#include <set>
#include <vector>

namespace TerrainNodeTestLocal
{
using namespace MaterialTest;
using namespace GraphicsStructures;
using Graphics::VertexElement;

// A mask texture whose locks the test can refuse, counting the locks it holds.
class MaskTexture final : public Graphics::Texture2D
{
public:
    // The texels live in ordinary memory at 4 bytes each, so an 8 by 4 mask takes 128 bytes and a
    // locked pointer stays good for as long as the texture does.
    MaskTexture(uint32_t width, uint32_t height) : Texture2D(1), width(width), height(height), bytes(width * height * 4)
    {
        SetFormat(3);
    }
    int32_t GetWidth() override { return int32_t(width); }
    int32_t GetHeight() override { return int32_t(height); }
    int32_t GetBytesPerTexel() override { return 4; }
    int32_t GetPool() override { return 1; }
    bool HasDeviceTexture() override { return true; }
    // Lock returns nothing, so null bits are the only sign of a refusal. The result is therefore
    // cleared before the refusal is tested, and only a granted lock is counted.
    void Lock(uint32_t, const RECT*, Graphics::LockedRect& locked, uint32_t) override
    {
        locked = Graphics::LockedRect{};
        if (refuse)
            return;
        locked.pitch = int32_t(width * 4);
        locked.bits = bytes.data();
        ++openLocks;
    }
    // Not guarded on purpose of counting: an unlock without a matching lock takes the count below
    // 0, which a check for 0 reports just as it reports a lock left open.
    void Unlock(uint32_t) override { --openLocks; }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t&) override { systemBytes += sizeof(*this); }

    const uint32_t width;
    const uint32_t height;
    std::vector<uint8_t> bytes;
    bool refuse = false;
    int openLocks = 0;
};

// Makes the mask textures and keeps a record of the living ones, so that a test can look at the
// locks of them all, whatever holds them.
class MaskDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    Graphics::TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t,
                                               uint32_t) override
    {
        auto* texture = new MaskTexture(width, height);
        made.insert(texture);
        return texture;
    }
    void DestroyTexture(Graphics::TextureInternal* texture) override
    {
        // Only a texture found in the set is deleted, and it leaves the set first. One that this
        // driver did not make, or has already destroyed, is left alone.
        if (made.erase(static_cast<MaskTexture*>(texture)))
            delete texture;
    }
    std::set<MaskTexture*> made;
};

class TerrainNodes : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // Both driver roles go to the same object, so textures and streams end up in one place
        // whichever role creates them.
        frontEnd.threadDriver = &masks;
        frontEnd.submissionDriver = &masks;
        using namespace Fixtures::MaterialLibraryXml;
        // Default_Miss01 has to be among the objects because a tile falls back to it when its own
        // material cannot be found.
        std::vector<Fixtures::MaterialSetFile> files = SceneTest::SetWithObjects(
            {Fixtures::MaterialObjectFile{"Ground", "TerrainPlain.mat", {}},
             Fixtures::MaterialObjectFile{"Default_Miss01", "TerrainPlain.mat", {}}});
        files.push_back({"TerrainPlain.mat.xml",
                         Library("TerrainPlain.mat", {SimpleSemantic("Default", "opaque",
                                                                     Pass("Set.vsh", "Set.psh", "Opaque.sta", {}))})
                             .Document()});
        for (const Fixtures::MaterialSetFile& file : files)
            WriteFile(file.name, file.bytes);
    }

    // Builds a tile through a blueprint, as a loaded model would be, but leaves it without
    // geometry. The name given is that of a material object; one that does not exist still yields
    // a tile.
    std::unique_ptr<Object> MakeTile(const char* material = "Ground.mao")
    {
        auto model = std::make_shared<ObjectBlueprint>();
        // The fixture shares ownership of every blueprint, so it outlives the objects a test makes
        // from it.
        models.push_back(model);
        model->name = u"tile";
        model->driver = &masks;
        auto node = std::make_unique<ObjectNodeTerrainBlueprint>(u"Tile");
        node->materialObject = Wide(material);
        model->rootNode = std::move(node);
        return std::unique_ptr<Object>(model->CreateObject(u"t", 0, 0, 0));
    }
    static ObjectNodeTerrain& TerrainOf(Object& object)
    {
        // The cast is unchecked and holds because MakeTile gives each model a terrain node as its
        // root.
        return static_cast<ObjectNodeTerrain&>(*object.GetRootNode());
    }

    // Declared before the models that point to it, so it is destroyed after them.
    MaskDriver masks;
    std::vector<std::shared_ptr<ObjectBlueprint>> models;
    // Position only: 12 bytes a vertex.
    const VertexElement declaration[2] = {{0, 0, 2, 0, 0, 0}, {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
};

TEST_F(TerrainNodes, ATileWithoutGeometryExistsIsRegisteredAndDrawsNothing)
{
    std::unique_ptr<Object> object = MakeTile();
    ASSERT_NE(object, nullptr);
    ObjectNodeTerrain& tile = TerrainOf(*object);
    EXPECT_EQ(tile.GetKind(), ObjectNode::kKindTerrain);
    EXPECT_EQ(tile.GetNodeType(), 8u);
    // The node counts as renderable even with no geometry, so a tile that is filled later need not
    // be registered again.
    EXPECT_EQ(object->GetRenderableNodeCount(), 1);
    ASSERT_NE(tile.GetMaterialInstance(), nullptr);
    EXPECT_TRUE(tile.GetMaterialInstance()->GetMaterialObjectName().EqualsNoCase(u"Ground.mao"));
    Renderer::RenderContext context;
    // Emptied just before the call, so the log holds only what Render itself sends.
    masks.ClearLog();
    tile.Render(context);
    EXPECT_TRUE(masks.Log("DrawBatch").empty());
    EXPECT_EQ(tile.LockVertices(1), nullptr);
    EXPECT_EQ(tile.LockIndices(1), nullptr);
    // Nothing is locked at this point; the call must simply return.
    tile.UnlockVertices();

    std::unique_ptr<Object> missing = MakeTile("NoSuchGround.mao");
    ASSERT_NE(TerrainOf(*missing).GetMaterialInstance(), nullptr);
    EXPECT_TRUE(TerrainOf(*missing).GetMaterialInstance()->GetMaterialObjectName().EqualsNoCase(u"Default_Miss01.mao"))
        << "a tile whose material cannot be had is drawn with the fallback";
}

TEST_F(TerrainNodes, TheIndexWidthFollowsTheVertexCountAndTheIndexSize)
{
    struct Case
    {
        uint32_t vertexCount;
        uint32_t indexSize;
        uint32_t format;
    };
    // Indices take 32 bits if the caller's are 4 bytes wide or there are more than 65535 vertices.
    // The first two cases lie on either side of that limit, and the last two show that the index
    // size decides for a small tile.
    const Case cases[] = {{65535, 2, Mesh::kIndex16}, {65536, 2, Mesh::kIndex32}, {3, 4, Mesh::kIndex32}, {3, 2, Mesh::kIndex16}};
    std::unique_ptr<Object> object = MakeTile();
    ObjectNodeTerrain& tile = TerrainOf(*object);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertexCount);
        std::vector<float> vertices(size_t(c.vertexCount) * 3, 1.0f);
        // Both arrays hold the same numbers, so 16-bit input that has been widened must match the
        // 32-bit array byte for byte. Index 65534 lies outside the tiles of 3 vertices and is
        // still accepted: keeping indices in range is up to the caller.
        const uint16_t narrow[3] = {0, 1, 65534};
        const uint32_t wide[3] = {0, 1, 65534};
        const void* indices = c.indexSize == 2 ? static_cast<const void*>(narrow) : static_cast<const void*>(wide);
        ASSERT_TRUE(tile.SetGeometry(vertices.data(), c.vertexCount, indices, 3, declaration, c.indexSize, 0));
        const std::shared_ptr<Mesh>& mesh = tile.GetTileMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->indexFormat, c.format);
        EXPECT_EQ(mesh->name, u"TerrainTile");
        ASSERT_EQ(mesh->chunks.size(), 1u);
        const MeshChunk& chunk = *mesh->chunks[0];
        EXPECT_EQ(chunk.vertexSize, 12u);
        EXPECT_EQ(chunk.indexCount, 3u);
        EXPECT_EQ(chunk.indexRange, c.vertexCount);
        EXPECT_EQ(chunk.vertexCount, c.vertexCount);
        // Three floats make 12 bytes a vertex, the size derived from the declaration, since
        // SetGeometry is not given one.
        EXPECT_EQ(mesh->vertexDataSize, c.vertexCount * 12u);
        const uint8_t* stored = masks.StreamBytes(mesh->indexStream);
        ASSERT_NE(stored, nullptr);
        if (c.format == Mesh::kIndex32)
        {
            // Three indices of 4 bytes; in the narrow case below the same three take 6.
            EXPECT_EQ(mesh->indexDataSize, 12u);
            EXPECT_EQ(std::memcmp(stored, wide, sizeof wide), 0) << "16-bit indices are widened, never over-read";
        }
        else
        {
            EXPECT_EQ(mesh->indexDataSize, 6u);
            EXPECT_EQ(std::memcmp(stored, narrow, sizeof narrow), 0);
        }
        EXPECT_NE(tile.GetBatch(), nullptr);
    }
    // Four tiles were set in turn. If the old buffers were not released, the count would be 12
    // instead of the 3 of one tile.
    EXPECT_EQ(masks.LiveBufferCount(), 3u) << "each new tile replaces the streams and batch of the last";
    void* locked = tile.LockVertices(1);
    EXPECT_NE(locked, nullptr);
    tile.UnlockVertices();
    EXPECT_NE(tile.LockIndices(1), nullptr);
    tile.UnlockIndices();
    EXPECT_EQ(masks.OpenLockCount(), 0);

    Renderer::RenderContext context;
    masks.ClearLog();
    tile.Render(context);
    EXPECT_FALSE(masks.Log("DrawBatch").empty()) << "a tile with geometry and a material is drawn";
    // Destroying the object must give back the streams and the batch too, so no buffer may be
    // left.
    object.reset();
    EXPECT_EQ(masks.LiveBufferCount(), 0u);
}

TEST_F(TerrainNodes, RefusedGeometryKeepsTheTileItHad)
{
    std::unique_ptr<Object> object = MakeTile();
    ObjectNodeTerrain& tile = TerrainOf(*object);
    const float vertices[9] = {};
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(tile.SetGeometry(vertices, 3, indices, 3, declaration, 2, 0));
    // A plain pointer is enough to recognise the mesh, because the tile goes on holding it as long
    // as every later call is refused.
    Mesh* kept = tile.GetTileMesh().get();
    // Holds only the end marker, so no element gives the vertex a size.
    const VertexElement noSize[1] = {{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
    struct Case
    {
        const char* what;
        const void* vertices;
        uint32_t vertexCount;
        const void* indices;
        uint32_t indexCount;
        const VertexElement* declaration;
        uint32_t indexSize;
    };
    // Each case spoils one argument of the call accepted above, so a refusal can have only that
    // one cause.
    const Case cases[] = {
        {"no vertices", nullptr, 3, indices, 3, declaration, 2},
        {"no indices", vertices, 3, nullptr, 3, declaration, 2},
        {"no declaration", vertices, 3, indices, 3, nullptr, 2},
        {"no vertex count", vertices, 0, indices, 3, declaration, 2},
        {"no index count", vertices, 3, indices, 0, declaration, 2},
        {"index size 3", vertices, 3, indices, 3, declaration, 3},
        {"a declaration without a vertex size", vertices, 3, indices, 3, noSize, 2},
        // 12 bytes times 2^32 - 1 wraps in 32 bits; in 64 it is past the stream limit.
        {"streams past the limit", vertices, 0xFFFFFFFFu, indices, 3, declaration, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Validation has to come before any copying: the last case claims over four billion
        // vertices while the array holds three. In 32 bits its size would wrap to 4294967284
        // bytes.
        EXPECT_FALSE(tile.SetGeometry(c.vertices, c.vertexCount, c.indices, c.indexCount, c.declaration, c.indexSize, 0));
        EXPECT_EQ(tile.GetTileMesh().get(), kept);
    }
}

TEST_F(TerrainNodes, MasksAreNamedFromTheSharedCounterAndLockedAllOrNone)
{
    std::unique_ptr<Object> first = MakeTile();
    std::unique_ptr<Object> second = MakeTile();
    ObjectNodeTerrain& a = TerrainOf(*first);
    ObjectNodeTerrain& b = TerrainOf(*second);
    int32_t width = 0, height = 0, pitch = 0;
    void *v = nullptr, *al = nullptr, *a2 = nullptr;
    EXPECT_FALSE(a.LockMasks(width, height, pitch, v, al, a2)) << "no masks before they are made";
    EXPECT_FALSE(a.UnlockMasks());

    // The counter is shared by all tiles and may already have been advanced by another test, so
    // the names are worked out from its present value.
    const int32_t c = ObjectNodeTerrain::PeekMaskCounter();
    // Each call uses two numbers: V and A share the first and A2 takes the second. With the
    // counter at c, the first tile gets c and c + 1 and the second c + 2 and c + 3.
    ASSERT_TRUE(a.CreateMasks(8, 4, u"tMaskV", u"tMaskA", u"tMaskA2"));
    ASSERT_TRUE(b.CreateMasks(8, 4, u"tMaskV", u"tMaskA", u"tMaskA2"));
    TexManager::TextureManager& textures = *TexManager::TextureManager::GetInstance();
    // Looks the mask up by its full name, so the comparisons below show that the material
    // parameter and the texture manager refer to the same texture.
    const auto named = [&](int32_t number, const char* suffix)
    {
        return textures.FindTexture(Wide("ObjectNodeTerrain Mask " + std::to_string(number) + " " + suffix)).Get();
    };
    const Graphics::MaterialObjectInstance& instance = *a.GetMaterialInstance();
    EXPECT_EQ(instance.GetTextureParameter(u"tMaskV")->Get(), named(c, "V"));
    EXPECT_EQ(instance.GetTextureParameter(u"tMaskA")->Get(), named(c, "A"));
    EXPECT_EQ(instance.GetTextureParameter(u"tMaskA2")->Get(), named(c + 1, "A2"));
    EXPECT_EQ(b.GetMaterialInstance()->GetTextureParameter(u"tMaskV")->Get(), named(c + 2, "V"));
    EXPECT_EQ(b.GetMaterialInstance()->GetTextureParameter(u"tMaskA2")->Get(), named(c + 3, "A2"));
    EXPECT_EQ(ObjectNodeTerrain::PeekMaskCounter(), c + 4);

    ASSERT_TRUE(a.LockMasks(width, height, pitch, v, al, a2));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    // 8 texels of 4 bytes each.
    EXPECT_EQ(pitch, 32);
    EXPECT_TRUE(v && al && a2);
    EXPECT_TRUE(a.UnlockMasks());

    // The A2 mask refuses its lock: V and A are given back and nothing is handed out.
    auto* refusing = static_cast<MaskTexture*>(named(c + 1, "A2")->GetDeviceTexture());
    refusing->refuse = true;
    // The pointers still hold the addresses from the lock that succeeded, so finding them null
    // afterwards shows that the failed call clears them.
    EXPECT_FALSE(a.LockMasks(width, height, pitch, v, al, a2));
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(al, nullptr);
    for (MaskTexture* texture : masks.made)
        EXPECT_EQ(texture->openLocks, 0);
}

TEST_F(TerrainNodes, AMaskNameTakenAlreadyFailsAndLeavesNoMaskBehind)
{
    std::unique_ptr<Object> object = MakeTile();
    ObjectNodeTerrain& tile = TerrainOf(*object);
    // Read without advancing it, so the name taken below is the one the next CreateMasks will try
    // to use.
    const int32_t c = ObjectNodeTerrain::PeekMaskCounter();
    TexManager::TextureManager& textures = *TexManager::TextureManager::GetInstance();
    // Whoever holds the A mask's name first makes the tile's creation fail at its second texture.
    const TexManager::TexturePointer taken =
        textures.CreateNamedTexture(Wide("ObjectNodeTerrain Mask " + std::to_string(c) + " A"), 4, 4, 1, 0, 3);
    ASSERT_NE(taken.Get(), nullptr);
    EXPECT_FALSE(tile.CreateMasks(4, 4, u"tMaskV", u"tMaskA", u"tMaskA2"));
    // The V mask had been made by then, yet the material must not show it: parameters may not be
    // left set after a failure.
    EXPECT_EQ(tile.GetMaterialInstance()->GetTextureParameter(u"tMaskV"), nullptr);
    // Releases are queued rather than carried out at once. Without the flush the V mask could
    // still be found by name.
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_EQ(textures.FindTexture(Wide("ObjectNodeTerrain Mask " + std::to_string(c) + " V")).Get(), nullptr)
        << "the mask made before the failure is released";

    EXPECT_FALSE(tile.CreateMasks(0, 4, u"tMaskV", u"tMaskA", u"tMaskA2"));
    // With the material instance gone the masks have nothing to be bound to, so valid sizes and
    // names are refused as well.
    object->GetRootNode()->SetMaterialInstance(nullptr);
    EXPECT_FALSE(tile.CreateMasks(4, 4, u"tMaskV", u"tMaskA", u"tMaskA2")) << "no material";
}

TEST_F(TerrainNodes, BoundsPlaceTheOcclusionObjectWhateverTheRadius)
{
    struct Seen
    {
        std::vector<std::pair<int32_t, bool>> properties;
        std::vector<std::vector<float>> cells;
    };
    // Static, so the handlers can reach it without capturing anything. It is cleared on the next
    // line because a static keeps its contents if the test runs again in the same process.
    static Seen seen;
    seen = Seen();
    ObjectOcclusionHandler handler;
    handler.setProperty = [](void*, int32_t property, bool on) { seen.properties.emplace_back(property, on); };
    // The 16 floats are copied out at once, so the checks do not depend on the matrix outliving
    // the call.
    handler.setObjectToCell = [](void*, const float* matrix) { seen.cells.emplace_back(matrix, matrix + 16); };
    SetObjectOcclusionHandler(handler);

    std::unique_ptr<Object> object = MakeTile();
    ObjectNodeTerrain& tile = TerrainOf(*object);
    Math::Sphere sphere;
    sphere.Set(Math::Vector4f(1.0f, 2.0f, 3.0f, 1.0f), 2.0f);
    tile.SetBounds(sphere);
    EXPECT_TRUE(tile.HasBounds());
    EXPECT_TRUE(seen.cells.empty()) << "nothing to place without an occlusion object";
    // Only the address is used, as a handle that is not null; the handlers ignore it.
    int mainObject = 0;
    // Allocated here but not deleted here: the record is handed to the tile.
    auto* record = new Graphics::OcclusionRecord();
    record->mainObject = &mainObject;
    tile.SetOcclusionRecord(record);
    tile.SetBounds(sphere);
    sphere.Set(Math::Vector4f(4.0f, 5.0f, 6.0f, 1.0f), 0.0f);
    tile.SetBounds(sphere);
    // The handlers are removed before the checks, so nothing that happens when the tile is
    // destroyed is added to the record of calls.
    SetObjectOcclusionHandler({});
    EXPECT_EQ(seen.properties, (std::vector<std::pair<int32_t, bool>>{{7, false}, {7, false}}));
    ASSERT_EQ(seen.cells.size(), 2u) << "a radius of 0 is placed too";
    // The radius becomes the scale in the first element, and the centre goes into elements 3, 7
    // and 11. The first sphere gives 2 and (1, 2, 3); the second gives a scale of 0 but still
    // moves the object.
    EXPECT_FLOAT_EQ(seen.cells[0][0], 2.0f);
    EXPECT_FLOAT_EQ(seen.cells[0][3], 1.0f);
    EXPECT_FLOAT_EQ(seen.cells[0][7], 2.0f);
    EXPECT_FLOAT_EQ(seen.cells[0][11], 3.0f);
    EXPECT_FLOAT_EQ(seen.cells[1][0], 0.0f);
    EXPECT_FLOAT_EQ(seen.cells[1][11], 6.0f);
    // The tile keeps the last sphere it was given, even though its radius is 0.
    EXPECT_FLOAT_EQ(tile.GetBoundingSphere()->GetCentre().y, 5.0f);
}
}
