// Mesh nodes and their blueprint over the recording driver and the fixture material set: the
// material's classes and semantics on the node and its object, the tint clamp, the effect mesh's
// colour, vertex rewrites with every lock given back, per-instance data and a second mesh, bounds,
// the one shared batch of a model (also built on two threads at once), and the bone palette with
// objects that have no bones or bone indices past their table.

#include "base/app/services/IGraphicsStructures.h"
#include "base/containers/YDDynArray.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/TextureFileWriter.h"
#include "graphics/renderer/RendererSettings.h"

#include <cstring>
#include <limits>
#include <map>

namespace MeshNodeTestLocal
{
using namespace MaterialTest;
using namespace GraphicsStructures;
using Graphics::IRenderableNode;
using Graphics::VertexElement;

// Five floats of four bytes: three for the position, two for the texture coordinate. The quad's
// vertex stream is therefore 4 * 20 = 80 bytes.
constexpr uint32_t kVertexSize = 20;
constexpr uint32_t kVertexCount = 4;

// The fixture set plus three libraries of the classes and semantics the node reads, and a
// material object over each.
std::vector<Fixtures::MaterialSetFile> MeshMaterialSet()
{
    using namespace Fixtures::MaterialLibraryXml;
    // One pass shared by the three libraries. It declares the float "Glow" with 0.5, which lets
    // the parameter tests set that name on these materials.
    auto pass = [] { return Pass("Set.vsh", "Set.psh", "Opaque.sta", {Parameter("Glow", "Float", "0.5")}); };
    std::vector<Fixtures::MaterialSetFile> files = SceneTest::SetWithObjects(
        {Fixtures::MaterialObjectFile{"Ground", "MeshClasses.mat", {}},
         Fixtures::MaterialObjectFile{"Shadowed", "MeshShadowed.mat", {}},
         Fixtures::MaterialObjectFile{"Plain", "MeshPlain.mat", {}},
         Fixtures::MaterialObjectFile{"Skin", "Static.mat", {}},
         Fixtures::MaterialObjectFile{"Painted", "MeshPlain.mat", {}}.Texture("mml_tDiffuse", "stone.dds")
             .Texture("mml_tNormal", "ridge.dds")});
    // Class names are a comma-separated list. This material carries two, so one node has to set
    // two flags on its object.
    files.push_back({"MeshClasses.mat.xml", Library("MeshClasses.mat", {SimpleSemantic("Default", "terrain, prop", pass())})
                                                .Document()});
    // The only one of the three libraries with a "PSSM" semantic, which is what keeps its node
    // from being marked as an unsupported caster.
    files.push_back({"MeshShadowed.mat.xml",
                     Library("MeshShadowed.mat", {SimpleSemantic("Default", "opaque", pass()),
                                                  SimpleSemantic("PSSM", "opaque", pass())})
                         .Document()});
    files.push_back({"MeshPlain.mat.xml", Library("MeshPlain.mat", {SimpleSemantic("Default", "opaque", pass())}).Document()});
    return files;
}

// A bone that hands out skinning rows of its own.
class TestBone final : public ObjectNode
{
public:
    // The twelve floats count up from the mark, so a value found in a palette tells both its bone
    // and its place: 211 is the last float of the bone marked 200.
    TestBone(Object* owner, float mark) : ObjectNode(owner, nullptr)
    {
        for (int i = 0; i < 12; ++i)
            rows[i] = mark + static_cast<float>(i);
    }
    const float* GetSkinningRows() const override { return rows; }

    // Three rows of four floats, the amount each bone takes in the palette. Public and writable,
    // so that a test can move the bone between two copies.
    float rows[12];
};

class MeshNodes : public MaterialFixture
{
protected:
    // The base goes first, since it prepares what WriteFile uses. The files are in place before a
    // test body builds a model that names one of these materials.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : MeshMaterialSet())
            WriteFile(file.name, file.bytes);
    }

    // A quad mesh: four vertices of position and texture coordinate, six indices, chunk "Body".
    std::shared_ptr<Mesh> MakeMesh(uint32_t indexCount = 6)
    {
        // The mesh is handed the fixture's driver, which also makes its streams, so their locks
        // and buffers can be counted there.
        auto mesh = std::make_shared<Mesh>(&driver);
        // Float k of vertex v holds 5 * v + k, so each value differs from the rest and a write to
        // the wrong place shows up.
        float vertices[kVertexCount * 5] = {};
        for (uint32_t i = 0; i < kVertexCount * 5; ++i)
            vertices[i] = static_cast<float>(i);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        mesh->vertexStream = driver.CreateVertexStream(vertices, sizeof vertices, 0, 0, false, true);
        mesh->vertexDataSize = sizeof vertices;
        // With an index count of 0 no index stream is made at all, which is how a test asks for a
        // chunk drawn without indices.
        if (indexCount > 0)
        {
            mesh->indexStream = driver.CreateIndexStream(indices, sizeof indices, 0, 0);
            mesh->indexDataSize = sizeof indices;
        }
        auto chunk = std::make_unique<MeshChunk>();
        chunk->name = u"Body";
        // The capacity counts the end marker too: two real elements and the entry that closes the
        // list.
        chunk->declarationCapacity = 3;
        chunk->declaration = std::make_unique<VertexElement[]>(3);
        chunk->declaration[0] = VertexElement{0, 0, 2, 0, 0, 0};
        // Offset 12 is just past the three floats of the position.
        chunk->declaration[1] = VertexElement{0, 12, 1, 5, 0, 0};
        chunk->declaration[2] = VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
        chunk->vertexSize = kVertexSize;
        chunk->vertexCount = kVertexCount;
        chunk->indexCount = indexCount;
        chunk->indexRange = kVertexCount;
        // A count other than 1, so a node that takes its instance count from the chunk can be told
        // from one that assumes a single instance.
        chunk->instanceCount = 2;
        Math::Sphere sphere;
        // The sphere sits off the origin and agrees with the box: centre x 1 and radius 2 span -1
        // to 3. A bounds test can then see the centre being moved by the node's world transform.
        sphere.Set(Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f), 2.0f);
        chunk->SetBounds(sphere, Math::Vector4f(-1, -2, -2, 1), Math::Vector4f(3, 2, 2, 1));
        mesh->chunks.push_back(std::move(chunk));
        return mesh;
    }

    // A model of one mesh node of the material over the quad.
    std::shared_ptr<ObjectBlueprint> MakeModel(const char* material, uint32_t indexCount = 6,
                                               std::vector<uint32_t> bones = {}, uint32_t boneCount = 0)
    {
        auto model = std::make_shared<ObjectBlueprint>();
        model->name = u"quad";
        model->driver = &driver;
        // The size of the bone table in objects of this model. It is separate from the bones a
        // node lists, so a test can list indices past the table.
        model->boneCount = boneCount;
        model->meshes.push_back(MakeMesh(indexCount));
        auto node = std::make_unique<ObjectNodeMeshBlueprint>(u"QuadMesh");
        // Spelled with a small b while the chunk is "Body"; Resolve below has to succeed, so case
        // does not matter in the match.
        node->meshGroupName = u"body";
        node->materialObject = Wide(material);
        // This id shows up twice: as the node's mesh name and as the ending of its texture variant
        // files.
        node->id = u"Q1";
        node->bonesUsed = std::move(bones);
        // Resolve needs the model's meshes, so the mesh is added first. It runs before the node is
        // moved into the model, as the local pointer is empty after that. A failure marks the test
        // but still returns the model.
        EXPECT_TRUE(node->Resolve(*model));
        model->rootNode = std::move(node);
        return model;
    }

    // The cast is unchecked. It holds for models from MakeModel, whose root is a mesh node
    // blueprint.
    static ObjectNodeMeshBlueprint& MeshBlueprintOf(ObjectBlueprint& model)
    {
        return static_cast<ObjectNodeMeshBlueprint&>(*model.rootNode);
    }
    static ObjectNodeMesh& MeshOf(Object& object) { return static_cast<ObjectNodeMesh&>(*object.GetRootNode()); }

    // Made anew for each test with the fixture, so a colour left in it by one test does not reach
    // the next.
    Renderer::RenderContext context;
};

TEST_F(MeshNodes, TheMaterialsClassesAndSemanticsMarkTheNodeAndItsObject)
{
    struct Case
    {
        const char* material;
        uint32_t objectFlags;
        bool characterFlag;
        bool unsupportedCaster;
    };
    // Masks the object's flags down to the material classes, so other bits an object may have do
    // not disturb the comparison.
    const uint32_t classFlags = ObjectNodeMesh::kObjectFlagTerrain | ObjectNodeMesh::kObjectFlagWater |
                                ObjectNodeMesh::kObjectFlagVista | ObjectNodeMesh::kObjectFlagCharacter |
                                ObjectNodeMesh::kObjectFlagProp;
    // "Ground" has two classes and sets both flags. "Skin" also marks the node itself as a
    // character. "Shadowed" and "Plain" have the same class and differ only in the "PSSM"
    // semantic, so the caster flag must come from that.
    const Case cases[] = {
        {"Ground", ObjectNodeMesh::kObjectFlagTerrain | ObjectNodeMesh::kObjectFlagProp, false, true},
        {"Skin", ObjectNodeMesh::kObjectFlagCharacter, true, true},
        {"Shadowed", 0, false, false},
        {"Plain", 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        std::shared_ptr<ObjectBlueprint> model = MakeModel(c.material);
        // CreateObject hands back a raw pointer that the caller owns.
        std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
        ASSERT_NE(object, nullptr);
        ObjectNodeMesh& mesh = MeshOf(*object);
        ASSERT_NE(mesh.GetMaterialInstance(), nullptr);
        EXPECT_EQ(object->GetFlags() & classFlags, c.objectFlags);
        EXPECT_EQ((mesh.GetRenderFlags() & ObjectNodeMesh::kFlagCharacter) != 0, c.characterFlag);
        EXPECT_EQ((mesh.GetRenderFlags() & IRenderableNode::kFlagUnsupportedCaster) != 0, c.unsupportedCaster);
        EXPECT_EQ(object->GetRenderableNodeCount(), 1) << "a node with a chunk and a material is drawn";
        EXPECT_EQ(mesh.GetInstanceCount(), 2) << "the chunk's instance count";
        EXPECT_EQ(mesh.GetMeshName(), u"Q1");
    }
}

TEST_F(MeshNodes, TheTintIsClampedInTheCallersVectorAndReachesTheMaterial)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    struct Case
    {
        Math::VectorUA4f in;
        Math::VectorUA4f out;
    };
    // A colour component of 1 or more drops to 0.98, while 0.999 stays although it is greater than
    // 0.98: the limit is tested at 1, not at the value written. The fourth component is left
    // alone, even at 3.
    const Case cases[] = {
        {{1.0f, 0.5f, 2.0f, 1.0f}, {0.98f, 0.5f, 0.98f, 1.0f}},
        {{0.97f, 0.0f, 0.999f, 3.0f}, {0.97f, 0.0f, 0.999f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        // A copy, because SetTint writes the clamped values back into its argument.
        Math::VectorUA4f tint = c.in;
        EXPECT_TRUE(mesh.SetTint(tint));
        const Math::VectorUA4f* stored = mesh.GetMaterialInstance()->GetVector4fParameter(u"mml_vTintColor");
        ASSERT_NE(stored, nullptr);
        // The caller's vector and the material's stored one are held to the same numbers, so the
        // clamp has to come before the value is passed on.
        for (const Math::VectorUA4f* v : {static_cast<const Math::VectorUA4f*>(&tint), stored})
        {
            EXPECT_FLOAT_EQ(v->x, c.out.x);
            EXPECT_FLOAT_EQ(v->y, c.out.y);
            EXPECT_FLOAT_EQ(v->z, c.out.z);
            EXPECT_FLOAT_EQ(v->w, c.out.w);
        }
    }
    // Without a material the clamp still happens, but nothing took the colour.
    ObjectNodeMesh bare(nullptr, nullptr, u"bare");
    Math::VectorUA4f tint{5.0f, 1.0f, 0.2f, 1.0f};
    EXPECT_FALSE(bare.SetTint(tint));
    EXPECT_FLOAT_EQ(tint.x, 0.98f);
    EXPECT_FLOAT_EQ(tint.y, 0.98f);
    EXPECT_FALSE(bare.SetFloatParameter(u"Glow", 1.0f));
    EXPECT_TRUE(bare.RemoveTextureParameter(u"Glow")) << "removal answers true without a material";
    // An override of the material's own 0.5, kept in this node's instance.
    EXPECT_TRUE(mesh.SetFloatParameter(u"Glow", 0.25f));
    ASSERT_NE(mesh.GetMaterialInstance()->GetFloatParameter(u"Glow"), nullptr);
    EXPECT_FLOAT_EQ(*mesh.GetMaterialInstance()->GetFloatParameter(u"Glow"), 0.25f);
    // Despite its name the call removes a float as well: it goes by the parameter's name, and
    // afterwards the instance has no value of its own for it.
    EXPECT_TRUE(mesh.RemoveTextureParameter(u"Glow"));
    EXPECT_EQ(mesh.GetMaterialInstance()->GetFloatParameter(u"Glow"), nullptr);
    // A name no material declares registers nothing, in the instance or the process's names.
    EXPECT_FALSE(mesh.SetFloatParameter(u"NoMaterialNamesThis", 1.0f));
    Math::VectorUA4f vector{1, 2, 3, 4};
    EXPECT_FALSE(mesh.SetVector4fParameter(u"NoMaterialNamesThis", &vector));
    EXPECT_FALSE(mesh.SetTextureParameterByName(u"NoMaterialNamesThis", u"rock.dds"));
    // FindId answers kNoId for a name that was not registered, so this catches a setter that adds
    // names as a side effect of looking them up.
    EXPECT_EQ(Graphics::MaterialParameterNames::GetInstance().FindId(u"NoMaterialNamesThis"),
              Graphics::MaterialParameterNames::kNoId);
}

TEST_F(MeshNodes, TheEffectMeshCarriesItsColourIntoEveryDraw)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    ObjectNodeMeshBlueprint& blueprint = MeshBlueprintOf(*model);
    // The flag decides which node class CreateObject makes, so it is set first. GetNodeSize has to
    // follow it, as it reports the size of the class that will be made.
    blueprint.isVFXMesh = 1;
    blueprint.materialColor = Math::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(blueprint.GetNodeSize(), sizeof(ObjectNodeVFXMesh));
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    auto* effect = dynamic_cast<ObjectNodeVFXMesh*>(object->GetRootNode());
    ASSERT_NE(effect, nullptr);
    // Starts as true so that the false expected below must have been written by the call.
    bool objectProperty = true;
    auto* colour = static_cast<Math::Vector4f*>(effect->GetPropertyAddress(36, &objectProperty));
    // The address is that of the node's own colour, not the blueprint's, so writing through it
    // changes this one node.
    ASSERT_EQ(colour, &effect->GetMaterialColor());
    EXPECT_FALSE(objectProperty);
    EXPECT_FLOAT_EQ(colour->x, 0.5f);

    const float red[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    effect->SetExtraVector(red);
    // Values the effect does not use, so finding red afterwards proves that Render wrote the
    // context's colour.
    context.externalColour = Math::Vector4f(9, 9, 9, 9);
    effect->Render(context);
    EXPECT_FLOAT_EQ(context.externalColour.x, 1.0f);
    EXPECT_FLOAT_EQ(context.externalColour.w, 0.25f);

    // The same blueprint now makes the plain class. The effect node made earlier is still alive
    // and is not touched by the change.
    blueprint.isVFXMesh = 0;
    EXPECT_EQ(blueprint.GetNodeSize(), sizeof(ObjectNodeMesh));
    std::unique_ptr<Object> plain(model->CreateObject(u"p", 0, 0, 0));
    EXPECT_EQ(MeshOf(*plain).GetPropertyAddress(36, nullptr), nullptr) << "a plain mesh has no colour property";
}

TEST_F(MeshNodes, VertexPositionsAreWrittenOnlyForWholeTriplesCoveringEveryVertex)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    Graphics::RenderStream* stream = model->meshes[0]->vertexStream;
    // A copy of all 80 bytes before any write, to compare with after each refusal.
    std::vector<uint8_t> before(driver.StreamBytes(stream), driver.StreamBytes(stream) + kVertexSize * kVertexCount);

    struct Case
    {
        const char* what;
        uint32_t floats;
        bool accepted;
    };
    // Four vertices need 12 floats. 7 is no multiple of three, 9 covers only three vertices, and
    // 18 has two triples to spare, which are ignored. The refused cases come first because they
    // are compared with the bytes as they were at the start; after "exact" those are gone.
    const Case cases[] = {
        {"ragged", 7, false}, {"short", 9, false}, {"none", 0, false}, {"exact", 12, true}, {"long", 18, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<float> values(c.floats);
        for (uint32_t i = 0; i < c.floats; ++i)
            values[i] = 100.0f + static_cast<float>(i);
        EXPECT_EQ(mesh.SetVertexPositions(values.data(), c.floats), c.accepted);
        // Checked in the refused cases too: a return after locking must still unlock.
        EXPECT_EQ(driver.OpenLockCount(), 0);
        const uint8_t* bytes = driver.StreamBytes(stream);
        if (!c.accepted)
        {
            EXPECT_EQ(std::memcmp(bytes, before.data(), before.size()), 0) << "the vertices are unchanged";
            continue;
        }
        // For vertex 2 the position becomes 106, 107, 108 and the texture coordinate still begins
        // with 13, its value from MakeMesh. The write has to step by the vertex size, not by three
        // floats.
        for (uint32_t v = 0; v < kVertexCount; ++v)
        {
            float written[5];
            std::memcpy(written, bytes + v * kVertexSize, sizeof written);
            EXPECT_FLOAT_EQ(written[0], 100.0f + 3 * v);
            EXPECT_FLOAT_EQ(written[2], 102.0f + 3 * v);
            EXPECT_FLOAT_EQ(written[3], static_cast<float>(v * 5 + 3)) << "the texture coordinate stays";
        }
    }

    // A mesh index past the object's meshes locks nothing.
    MeshBlueprintOf(*model).meshIndex = 5;
    // Starts at -1 so that the 0 expected below must come from the failed lock. The node was made
    // before the index changed, so it reads the mesh index from its blueprint at the time of the
    // call.
    int32_t bytes = -1;
    const VertexElement* declaration = nullptr;
    EXPECT_EQ(mesh.LockVertices(&declaration, bytes), nullptr);
    EXPECT_EQ(bytes, 0);
    const float twelve[12] = {};
    EXPECT_FALSE(mesh.SetVertexPositions(twelve, 12));
    EXPECT_EQ(driver.OpenLockCount(), 0);
    // Back to the only mesh, so that the index lock below has something to lock.
    MeshBlueprintOf(*model).meshIndex = 0;
    uint32_t format = 9;
    ASSERT_NE(mesh.LockIndices(format, bytes), nullptr);
    EXPECT_EQ(format, 0u);
    // Six indices of two bytes each.
    EXPECT_EQ(bytes, 12);
    mesh.UnlockIndices();
    EXPECT_EQ(driver.OpenLockCount(), 0);
}

TEST_F(MeshNodes, InstanceDataRebuildsTheNodesBatchAndOversizedDataIsRefused)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    // The batch belongs to the blueprint; a node without instance data or a second mesh draws with
    // this one.
    Graphics::Batch* shared = MeshBlueprintOf(*model).GetSharedBatch();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(mesh.GetBatch(), shared);

    // A count without data is allowed: the node needs its own batch to carry the count, but no
    // stream.
    EXPECT_TRUE(mesh.SetInstanceData(5, nullptr, nullptr));
    EXPECT_NE(mesh.GetBatch(), shared) << "the node draws through a batch of its own";
    EXPECT_EQ(mesh.GetInstanceStream(), nullptr);
    // Empties the log of what building left there, so the first entry is this draw. Its text must
    // contain the instance count 5.
    driver.ClearLog();
    mesh.Render(context);
    const std::vector<std::string> draws = driver.Log("DrawBatch");
    ASSERT_FALSE(draws.empty());
    EXPECT_NE(draws[0].find(", 5, "), std::string::npos) << draws[0];

    // One element of four floats, 16 bytes for each instance. Three instances take 48 bytes, while
    // the largest int32_t count would take about 34 billion, more than 32 bits can hold; the size
    // has to be worked out in 64.
    const VertexElement perInstance[2] = {{0, 0, 3, 10, 0, 0}, {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
    const float colours[3 * 4] = {};
    EXPECT_TRUE(mesh.SetInstanceData(3, colours, perInstance));
    EXPECT_NE(mesh.GetInstanceStream(), nullptr);
    EXPECT_EQ(mesh.GetInstanceCount(), 3);
    // Past the largest stream in 64 bits: refused before anything is made.
    EXPECT_FALSE(mesh.SetInstanceData(std::numeric_limits<int32_t>::max(), colours, perInstance));
    EXPECT_FALSE(mesh.SetInstanceData(2, colours, nullptr)) << "data without a layout";
    // Both refusals leave the count of the last accepted call in place, so a caller may go on
    // drawing after one.
    EXPECT_EQ(mesh.GetInstanceCount(), 3);

    // Instance count 0 draws nothing and leaves the palette alone.
    EXPECT_TRUE(mesh.SetInstanceData(0, nullptr, nullptr));
    driver.ClearLog();
    mesh.Render(context);
    // The pass is null here, so a node with no instances has to return before it looks at the
    // pass.
    mesh.RenderPass(context, nullptr, 0);
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
    // The object goes before the model, since its nodes use the blueprint's batch and the mesh's
    // streams. Only with both gone can the driver's count of live buffers reach 0.
    object.reset();
    model.reset();
    EXPECT_EQ(driver.LiveBufferCount(), 0u) << "node, blueprint and mesh gave back everything";
}

// The manager's mesh reading as the node sees it: the meshes it was given, by exact name.
class MeshReadingManager final : public Graphics::IGraphicsStructuresManager
{
public:
    // The name is noted before the lookup, so requests that find nothing are listed as well. An
    // unknown name gives null.
    std::shared_ptr<Mesh> ReadMeshFile(const YDBase::YDString& name) override
    {
        asked.push_back(name);
        auto found = meshes.find(name);
        return found != meshes.end() ? found->second : nullptr;
    }

    std::map<YDBase::YDString, std::shared_ptr<Mesh>> meshes;
    std::vector<YDBase::YDString> asked;
};

TEST_F(MeshNodes, ASecondMeshDrawsAsStreamOneAndOneWithoutChunksChangesNothing)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    Graphics::Batch* shared = mesh.GetBatch();

    // Without a manager's reader nothing is read and the node stays as it was.
    mesh.LoadSecondaryMesh(u"missing.msh");
    EXPECT_EQ(mesh.GetSecondaryMesh(), nullptr);
    EXPECT_EQ(mesh.GetBatch(), shared);

    MeshReadingManager manager;
    std::shared_ptr<Mesh> second = MakeMesh();
    // Differs from the 2 of the first mesh, so the count shows which mesh it was taken from.
    second->chunks[0]->instanceCount = 4;
    std::shared_ptr<Mesh> empty = MakeMesh();
    // Keeps its streams but loses its only chunk, so the mesh is read successfully and still
    // cannot be drawn.
    empty->chunks.clear();
    manager.meshes[u"second.msh"] = second;
    manager.meshes[u"empty.msh"] = empty;
    // Installed for the whole process, with the former manager kept for the end of the test.
    Graphics::IGraphicsStructuresManager* previous = Graphics::IGraphicsStructuresManager::Install(&manager);

    mesh.LoadSecondaryMesh(u"empty.msh");
    EXPECT_EQ(mesh.GetBatch(), shared) << "a mesh without a chunk has no layout to draw with";
    EXPECT_EQ(mesh.GetInstanceCount(), 2);

    // Cleared after the mesh without chunks, so the single batch creation below belongs to
    // "second.msh" alone.
    driver.ClearLog();
    mesh.LoadSecondaryMesh(u"second.msh");
    EXPECT_EQ(mesh.GetSecondaryMesh(), second);
    EXPECT_NE(mesh.GetBatch(), shared);
    EXPECT_EQ(driver.Log("CreateIndexedBatch").size(), 1u);
    EXPECT_EQ(mesh.GetInstanceCount(), 4) << "the second mesh's first chunk's count";
    // "missing.msh" is not in the list, as that request was made before this manager was
    // installed.
    EXPECT_EQ(manager.asked, (std::vector<YDBase::YDString>{u"empty.msh", u"second.msh"}));

    // Its streams are counted with the node's.
    Graphics::DeviceMemoryCollector collector;
    // At least 92 bytes must be found: 80 of vertices and 12 of indices. Adding the second mesh to
    // the same collector must then change nothing, which holds only if the node had already passed
    // on those very streams.
    object->GetRootNode()->TallyMemory(collector);
    const uint64_t total = collector.GetTotal();
    EXPECT_GE(total, kVertexSize * kVertexCount + 12u);
    second->AccumulateVideoMemory(collector);
    EXPECT_EQ(collector.GetTotal(), total) << "already counted";
    // The manager is a local, so the former one goes back before it is destroyed. The checks since
    // the install are EXPECTs, which do not leave the test early.
    Graphics::IGraphicsStructuresManager::Install(previous);
}

// An object's texture variant reaches its mesh nodes' materials followed by each node's "ID": a
// texture with a variant of that name takes it, one without keeps its own, and the empty name or
// the material option off gives every texture back. A new node draws with its material's own.
TEST_F(MeshNodes, AnObjectsTextureVariantSwapsTheTexturesThatHaveOne)
{
    // The third name is built from the texture "stone", the variant "snow" and the node's id "Q1".
    // There is no such file for "ridge", so the normal map has nothing to change to.
    for (const char* name : {"stone.dds", "ridge.dds", "stone_snowQ1.dds"})
    {
        const TextureFileWriter::Bytes dds = TextureFileWriter::MakeDDS({});
        WriteFile(name, std::string(dds.begin(), dds.end()));
    }
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Painted");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    Graphics::MaterialObjectInstance* instance = MeshOf(*object).GetMaterialInstance();
    ASSERT_NE(instance, nullptr);
    // The recording driver decodes no texture: a variant shows as the instance's own value for
    // the parameter, which only "stone_snowQ1" has.
    auto textureOf = [&](const char* parameter) {
        // The instance answers null while it has no value of its own and the material's texture is
        // used.
        return std::string(instance->GetTextureParameter(Wide(parameter)) ? "variant" : "own");
    };
    EXPECT_EQ(textureOf("mml_tDiffuse"), "own");

    // The order matters: "rain" has no file and must undo "snow" instead of leaving it, the second
    // "snow" shows that the swap works again afterwards, and the empty name then clears it.
    const std::pair<const char*, const char*> steps[] = {{"snow", "variant"}, {"rain", "own"}, {"snow", "variant"},
                                                         {"", "own"}};
    for (const auto& [variant, diffuse] : steps)
    {
        SCOPED_TRACE(variant);
        object->SetTextureVariant(Wide(variant));
        EXPECT_EQ(textureOf("mml_tDiffuse"), diffuse);
        EXPECT_EQ(textureOf("mml_tNormal"), "own") << "no variant of its own";
    }
    // With the material option off a variant gives the material's own textures.
    object->SetTextureVariant(u"snow");
    ASSERT_EQ(textureOf("mml_tDiffuse"), "variant");
    // A setting of the whole process, so it is turned on again at the end. The ASSERT stands
    // before it is turned off; an early exit after this line would leave it off for later tests.
    Renderer::SetMaterialOption(false);
    // Called directly, so the node applies the variant again under the changed option without the
    // object's name being set anew.
    MeshOf(*object).ApplyTextureVariant();
    EXPECT_EQ(textureOf("mml_tDiffuse"), "own");
    Renderer::SetMaterialOption(true);
    // The object keeps the variant's name while its textures are the material's own, so the name
    // can be applied again later.
    EXPECT_EQ(object->GetTextureVariant(), u"snow");
}

// What the occlusion scene's handler was told about a node's main object.
struct OcclusionCalls
{
    // The number of the property and whether it was switched on, in the order of the calls.
    std::vector<std::pair<int32_t, bool>> properties;
    // Each entry is a copy of the 16 floats of a matrix, as the pointer given to the handler need
    // not stay valid after the call.
    std::vector<std::vector<float>> cells;
};
// Global because the handler's lambdas capture nothing and have no other place to write to. The
// test clears it before use.
OcclusionCalls g_occlusionCalls;

TEST_F(MeshNodes, BoundsFollowTheNodeUntilTheyAreInitialised)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    EXPECT_EQ(mesh.GetBoundingSphere(), nullptr) << "no bounds before the first update";
    g_occlusionCalls = {};
    ObjectOcclusionHandler handler;
    handler.setProperty = [](void*, int32_t property, bool on) { g_occlusionCalls.properties.emplace_back(property, on); };
    handler.setObjectToCell = [](void*, const float* matrix) { g_occlusionCalls.cells.emplace_back(matrix, matrix + 16); };
    SetObjectOcclusionHandler(handler);
    // Only its address matters: it stands for the main object, and the handlers here ignore that
    // argument.
    int mainObject = 0;
    auto* record = new Graphics::OcclusionRecord();
    record->mainObject = &mainObject;
    mesh.SetOcclusionRecord(record);

    object->SetPosition(Math::Vector4f(10, 0, 0, 1));
    object->UpdateTransform(nullptr);
    // The position takes effect with UpdateTransform, and one update must report the main object
    // exactly once.
    ASSERT_EQ(g_occlusionCalls.cells.size(), 1u) << "the main object follows the node";
    EXPECT_EQ(std::memcmp(g_occlusionCalls.cells[0].data(), mesh.GetWorldMatrix().m, 16 * sizeof(float)), 0);
    // Setting instance data also reports to the occlusion handler: one property call and no other.
    EXPECT_TRUE(mesh.SetInstanceData(1, nullptr, nullptr));
    EXPECT_EQ(g_occlusionCalls.properties, (std::vector<std::pair<int32_t, bool>>{{7, true}}));
    // Taken out again as soon as the recorded calls are checked, so the later transform updates no
    // longer reach it.
    SetObjectOcclusionHandler({});
    ASSERT_NE(mesh.GetBoundingSphere(), nullptr);
    // The chunk's centre x of 1 plus the object's 10. The radius stays 2, as the transform has no
    // scale.
    EXPECT_FLOAT_EQ(mesh.GetBoundingSphere()->GetCentre().x, 11.0f) << "the chunk's centre moved by the world";
    EXPECT_FLOAT_EQ(mesh.GetBoundingSphere()->GetRadius(), 2.0f);
    mesh.InitialiseBounds();
    EXPECT_TRUE(mesh.HasFixedBounds());
    // If the bounds still followed the node, the centre would now be at 51.
    object->SetPosition(Math::Vector4f(50, 0, 0, 1));
    object->UpdateTransform(nullptr);
    EXPECT_FLOAT_EQ(mesh.GetBoundingSphere()->GetCentre().x, 11.0f) << "fixed bounds stay";
    Math::Sphere sphere;
    EXPECT_TRUE(mesh.GetWorldBoundingSphere(sphere));
    EXPECT_FLOAT_EQ(sphere.GetCentre().x, 11.0f);
}

TEST_F(MeshNodes, TheBlueprintsMaterialNamesHiddenFlagPaletteAndNonIndexedChunks)
{
    ObjectNodeMeshBlueprint names(u"n");
    struct Case
    {
        const char16_t* material;
        const char16_t* listed;
    };
    // ".mao" is added only where it is missing. The check ignores case, and an ending that is
    // already there keeps its spelling.
    const Case cases[] = {{u"Rock", u"Rock.mao"}, {u"Rock.MAO", u"Rock.MAO"}, {u"Rock.mao", u"Rock.mao"}};
    for (const Case& c : cases)
    {
        names.materialObject = c.material;
        std::vector<YDBase::YDString> listed;
        names.CollectMaterialNames(listed);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0], c.listed);
    }
    names.materialObject = YDBase::YDString();
    std::vector<YDBase::YDString> none;
    names.CollectMaterialNames(none);
    EXPECT_TRUE(none.empty());

    // An index count of 0 gives a chunk without indices, and the ten bones set the palette's size.
    // The model's own bone count stays 0, so the size must come from the node's list.
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ObjectNodeMeshBlueprint& blueprint = MeshBlueprintOf(*model);
    // Both flags are set before CreateObject, because the node takes them over when it is made.
    blueprint.defaultHidden = 1;
    blueprint.castBakedShadow = 1;
    driver.ClearLog();
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    EXPECT_NE(mesh.GetRenderFlags() & IRenderableNode::kFlagHidden, 0u);
    EXPECT_FALSE(mesh.CastsShadows()) << "a baked shadow is not a runtime one";
    // Ten bones of three rows each.
    EXPECT_EQ(mesh.GetPaletteRowCount(), 30);
    EXPECT_EQ(mesh.GetBonePaletteRegisters(), 30);
    const std::vector<std::string> batches = driver.Log("CreateBatch");
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(driver.Log("CreateIndexedBatch").empty());
    EXPECT_EQ(batches[0], "CreateBatch(0, 4)") << "the chunk's index range is its vertex count";

    // A blueprint whose chunk is missing still makes its node, never drawn.
    auto lost = std::make_shared<ObjectBlueprint>();
    lost->meshes.push_back(MakeMesh());
    auto node = std::make_unique<ObjectNodeMeshBlueprint>(u"lost");
    // The mesh is there but has no chunk of this name. The second Resolve fails in another way,
    // with a mesh index of 3 where the model has one mesh.
    node->meshGroupName = u"NoSuchChunk";
    node->materialObject = u"Plain";
    EXPECT_FALSE(node->Resolve(*lost));
    node->meshIndex = 3;
    EXPECT_FALSE(node->Resolve(*lost));
    lost->rootNode = std::move(node);
    std::unique_ptr<Object> shape(lost->CreateObject(u"s", 0, 0, 0));
    // Failing to resolve does not stop the object from being made. The node exists without a
    // material, although "Plain" is a valid one, and is left out of the render list, so it is not
    // counted as renderable.
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->GetRootNode()->IsNotInRenderList());
    EXPECT_EQ(shape->GetRenderableNodeCount(), 0);
    EXPECT_EQ(MeshOf(*shape).GetMaterialInstance(), nullptr);
}

TEST_F(MeshNodes, AMorphedNodeDrawsThroughABatchOfItsOwnUntilTheMorphGoes)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    ObjectNodeMeshBlueprint& blueprint = MeshBlueprintOf(*model);
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    Graphics::Batch* shared = mesh.GetBatch();
    const float positions[kVertexCount * 3] = {};
    // Made by the test and destroyed by it at the end; the morph only refers to it.
    Graphics::VertexRenderStream* stream = driver.CreateVertexStream(positions, sizeof positions, 0, 0, false, true);
    const VertexElement position[2] = {{0, 0, 2, 0, 0, 0}, {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};

    struct Case
    {
        const char* what;
        uint32_t vertexCount;
    };
    // The second case gives the morph five vertices where the chunk has four. The node still gets
    // a batch of its own, over the chunk's six indices and four vertices.
    for (const Case& c : {Case{"matching", kVertexCount}, Case{"another vertex count", kVertexCount + 1}})
    {
        SCOPED_TRACE(c.what);
        const ObjectNodeMeshBlueprint::MorphStream morph{stream, position, c.vertexCount};
        // Cleared in each round, so the log must show exactly one new batch for each call.
        driver.ClearLog();
        blueprint.CreateMorphedBatch(mesh, &morph, &driver);
        EXPECT_NE(mesh.GetBatch(), shared);
        EXPECT_EQ(driver.Log("CreateIndexedBatch"), (std::vector<std::string>{"CreateIndexedBatch(0, 6, 4)"}));
    }
    // A null morph puts the node back on the shared batch. This comes before the stream is
    // destroyed, so no node is left drawing from it.
    blueprint.CreateMorphedBatch(mesh, nullptr, &driver);
    EXPECT_EQ(mesh.GetBatch(), shared) << "without a morph the node draws with the shared batch";
    driver.DestroyStream(stream);
}

TEST_F(MeshNodes, ObjectsOfOneModelShareOneBatchAlsoWhenBuiltOnTwoThreads)
{
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain");
    // The material object is cached before the builders start, as the model's dependencies are.
    std::unique_ptr<Graphics::MaterialObjectInstance> held(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(u"Plain.mao"));
    // Held until the end of the test, so the material object stays loaded while the two threads
    // build.
    ASSERT_NE(held, nullptr);
    driver.ClearLog();
    std::unique_ptr<Object> objects[2];
    // Each thread writes only its own slot of the array, so the results need no lock. They are
    // read after both have finished.
    RunTogether(2, [&](int t) { objects[t].reset(model->CreateObject(t ? u"b" : u"a", t, 0, 0)); });
    ASSERT_NE(objects[0], nullptr);
    ASSERT_NE(objects[1], nullptr);
    // Two threads asking for the batch at once must not each create one. The log is not cleared
    // after this, so the same count of 1 further down also covers the third object.
    EXPECT_EQ(driver.Log("CreateIndexedBatch").size(), 1u);
    EXPECT_EQ(MeshOf(*objects[0]).GetBatch(), MeshOf(*objects[1]).GetBatch());
    EXPECT_NE(MeshOf(*objects[0]).GetBatch(), nullptr);
    std::unique_ptr<Object> third(model->CreateObject(u"c", 0, 0, 0));
    EXPECT_EQ(driver.Log("CreateIndexedBatch").size(), 1u);
    EXPECT_EQ(MeshOf(*third).GetBatch(), MeshOf(*objects[0]).GetBatch());
}

TEST_F(MeshNodes, ThePaletteIsCopiedOncePerFrameAndBadBoneIndicesReadNothingOutside)
{
    // Palette rows 0 and 1 name bones 1 and 7; bone 7 is past the object's table of two.
    std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain", 6, {1, 7}, 2);
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ObjectNodeMesh& mesh = MeshOf(*object);
    // The marks are far enough apart to tell the bones by their values: 100 to 111 and 200 to 211.
    auto first = std::make_unique<TestBone>(object.get(), 100.0f);
    auto second = std::make_unique<TestBone>(object.get(), 200.0f);
    object->RegisterBone(0, first.get());
    object->RegisterBone(1, second.get());
    // Fetched once and read after every update below, so the palette has to stay in the same
    // memory when it is copied again.
    const float* rows = mesh.GetPaletteRows();
    ASSERT_NE(rows, nullptr);

    // Starts a new frame, so the palette does not count as already copied.
    ObjectNodeMesh::AdvancePaletteFrame();
    mesh.UpdateBonePalette();
    EXPECT_FLOAT_EQ(rows[0], 200.0f) << "bone 1";
    EXPECT_FLOAT_EQ(rows[11], 211.0f);
    // The second palette entry begins at float 12, after three rows of four. Its index 7 lies
    // outside the table of two, so it takes the rows of bone 0.
    EXPECT_FLOAT_EQ(rows[12], 100.0f) << "an index past the table takes the first bone node";
    EXPECT_EQ(mesh.GetPaletteRowFrame(), ObjectNodeMesh::GetPaletteFrame());

    // The bone changes after the copy. Neither call below may copy again in the same frame; the
    // change shows only once the frame has advanced.
    second->rows[0] = -1.0f;
    mesh.UpdateBonePalette();
    mesh.BeginPasses();
    EXPECT_FLOAT_EQ(rows[0], 200.0f) << "once per frame";
    ObjectNodeMesh::AdvancePaletteFrame();
    mesh.BeginPasses();
    EXPECT_FLOAT_EQ(rows[0], -1.0f);

    // The frame counter wraps past 65535 to 1, never to 0.
    for (int i = 0; i < 70000; ++i)
    {
        ObjectNodeMesh::AdvancePaletteFrame();
        ASSERT_NE(ObjectNodeMesh::GetPaletteFrame(), 0);
    }
    // The bones are locals declared after the object and are destroyed before it. Clearing the
    // table keeps the object from holding pointers to bones that are gone.
    object->RegisterBone(0, nullptr);
    object->RegisterBone(1, nullptr);
}

TEST_F(MeshNodes, ObjectsWithoutBonesOrWithEveryIndexOutsideTheirTableCopyNothing)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> bones;
        uint32_t boneCount;
    };
    // No bone is registered in either case. The first object has an empty table. The second has
    // one empty slot, and both indices lie past it, so the fallback to the first bone finds
    // nothing either.
    const Case cases[] = {{"no bone nodes", {0, 1}, 0}, {"first index and fallback outside", {9, 12}, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ObjectBlueprint> model = MakeModel("Plain", 6, c.bones, c.boneCount);
        std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
        ObjectNodeMesh& mesh = MeshOf(*object);
        // Without a new frame the palette might be skipped as already copied, and the zeros would
        // prove nothing.
        ObjectNodeMesh::AdvancePaletteFrame();
        mesh.Render(context);
        const float* rows = mesh.GetPaletteRows();
        ASSERT_NE(rows, nullptr);
        // Two bones of three rows of four floats: all 24 values must still be 0, so nothing from
        // outside the table was copied.
        for (uint32_t i = 0; i < mesh.GetPaletteRowCount() * 4u; ++i)
            EXPECT_EQ(rows[i], 0.0f);
    }
}

TEST_F(MeshNodes, TheMeshTalliesItsStreamsOnce)
{
    std::shared_ptr<Mesh> mesh = MakeMesh();
    Graphics::DeviceMemoryCollector collector;
    mesh->AccumulateVideoMemory(collector);
    mesh->AccumulateVideoMemory(collector);
    // 80 bytes of vertices and 12 of indices, in two streams. The second call finds both already
    // in the collector and adds neither bytes nor objects.
    EXPECT_EQ(collector.GetTotal(), kVertexSize * kVertexCount + 12u);
    EXPECT_EQ(collector.GetObjectCount(), 2u);
}
}
