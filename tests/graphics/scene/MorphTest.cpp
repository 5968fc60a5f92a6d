// Morphs over the recording driver and the fixture material set: the material parameters of a
// description by component index, the node infos (absent look-ups, move-only ownership, the
// footprint), the position blend of a mesh node (duplicate pairing, a target of another distinct
// count, the moves flag, rewriting an existing stream with several elements), and a description
// applied to objects: translations below "headBase" only, the second description in mode 1, the
// mesh node's material values and own batch, and two threads composing two heads at once.

#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

#include <array>
#include <climits>
#include <cstring>
#include <thread>

namespace MorphTestLocal
{
using namespace MaterialTest;
using namespace GraphicsStructures;
using Graphics::VertexElement;
using Position = std::array<float, 3>;

// Position (four floats) and a texture coordinate (two): 24 bytes a vertex.
constexpr uint32_t kMorphVertexSize = 24;

// The material object "Skin" names the library MorphSkin.mat, so the library's document has to be
// pushed as well, under that name with ".xml" added. "Skin" is the material that MakeHead gives
// its face node by default, and a head built with another name would not be served by this set.
std::vector<Fixtures::MaterialSetFile> MorphMaterialSet()
{
    using namespace Fixtures::MaterialLibraryXml;
    std::vector<Fixtures::MaterialSetFile> files =
        SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"Skin", "MorphSkin.mat", {}}});
    auto pass = [] { return Pass("Set.vsh", "Set.psh", "Opaque.sta", {Parameter("Glow", "Float", "0.5")}); };
    files.push_back(
        {"MorphSkin.mat.xml", Library("MorphSkin.mat", {SimpleSemantic("Default", "opaque", pass())}).Document()});
    return files;
}

// The fixture's one driver builds the meshes, is handed to the blueprints and morphs, and is read
// back for stream bytes and open locks. Everything a test makes through it must therefore be gone
// before the fixture is, which holds for the tests' local models, objects and morphs.
class Morphs : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : MorphMaterialSet())
            WriteFile(file.name, file.bytes);
    }

    // A chunk "Face" over the positions; every vertex's texture coordinate is (i, 100 + i).
    std::shared_ptr<Mesh> MakeMesh(const std::vector<Position>& positions)
    {
        // Gives a mesh with one chunk and one interleaved vertex stream. No index stream is made,
        // and the index range is simply set to the vertex count.
        auto mesh = std::make_shared<Mesh>(&driver);
        std::vector<float> vertices;
        // Six floats go in for a vertex: the position, a fourth float of 1, then the texture
        // coordinate. The position (1, 0, 0) at i = 1 becomes 1, 0, 0, 1, 1, 101. The fourth float
        // matters later, as the blend test reads it back to see that blending keeps it.
        for (size_t i = 0; i < positions.size(); ++i)
            vertices.insert(vertices.end(), {positions[i][0], positions[i][1], positions[i][2], 1.0f,
                                             static_cast<float>(i), 100.0f + static_cast<float>(i)});
        // The size is in bytes: three positions make 18 floats, 72 bytes, which is three times
        // kMorphVertexSize. The layout in the loop, the declaration and that constant have to
        // change together.
        const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(float));
        mesh->vertexStream = driver.CreateVertexStream(vertices.data(), bytes, 0, 0, false, false);
        mesh->vertexDataSize = bytes;
        auto chunk = std::make_unique<MeshChunk>();
        chunk->name = u"Face";
        // The capacity counts the end marker too, so two real elements need three entries. The
        // second element starts at byte 16, just behind the four floats of the position.
        chunk->declarationCapacity = 3;
        chunk->declaration = std::make_unique<VertexElement[]>(3);
        chunk->declaration[0] = VertexElement{0, 0, 3, 0, 0, 0};
        chunk->declaration[1] = VertexElement{0, 16, 1, 5, 0, 0};
        chunk->declaration[2] = VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
        chunk->vertexSize = kMorphVertexSize;
        chunk->vertexCount = static_cast<uint32_t>(positions.size());
        chunk->indexRange = chunk->vertexCount;
        mesh->chunks.push_back(std::move(chunk));
        return mesh;
    }

    // Root -> headBase -> {jaw, face (mesh)}, and Root -> arm. The jaw and the arm stand at the
    // given heights.
    std::shared_ptr<ObjectBlueprint> MakeHead(const char* name, const std::vector<Position>& positions,
                                              float jaw = 0.0f, float arm = 0.0f, const char* material = "Skin",
                                              const char16_t* headName = u"headBase")
    {
        // Builds a whole model around one mesh. The jaw height is given to both the jaw node and
        // the face node, so a test that raises the jaw of a target also raises its face. The head
        // node's name is a parameter so that a model without "headBase" can be made.
        auto model = std::make_shared<ObjectBlueprint>();
        model->name = Wide(name);
        model->driver = &driver;
        // The mesh is in the model before the face node resolves against that model further down.
        // The node's meshGroupName has to match the chunk name that MakeMesh sets, "Face".
        model->meshes.push_back(MakeMesh(positions));
        auto root = std::make_unique<ObjectNodeBlueprint>(u"Root");
        auto head = std::make_unique<ObjectNodeBlueprint>(headName);
        auto jawNode = std::make_unique<ObjectNodeBlueprint>(u"jaw");
        jawNode->translation = Math::Vector4f(0.0f, jaw, 0.0f, 1.0f);
        auto face = std::make_unique<ObjectNodeMeshBlueprint>(u"face");
        face->meshGroupName = u"Face";
        face->materialObject = Wide(material);
        face->translation = Math::Vector4f(0.0f, jaw, 0.0f, 1.0f);
        // A failure is recorded but the function goes on, since GoogleTest's ASSERT macros need a
        // function returning void and this one returns the model.
        EXPECT_TRUE(face->Resolve(*model));
        auto armNode = std::make_unique<ObjectNodeBlueprint>(u"arm");
        armNode->translation = Math::Vector4f(0.0f, arm, 0.0f, 1.0f);
        // The moves hand the nodes over to their parents and leave the local pointers empty, so
        // translations, names and Resolve have to be done above. The tree is closed from the
        // leaves up: the head gets its children before the root takes the head.
        head->AddChild(std::move(jawNode));
        head->AddChild(std::move(face));
        root->AddChild(std::move(head));
        root->AddChild(std::move(armNode));
        model->rootNode = std::move(root);
        return model;
    }

    // The cast is unchecked and the look-up result is dereferenced at once, so the model must come
    // from MakeHead, which always adds a mesh node "face". The reference points into the model and
    // must not outlive it.
    static const ObjectNodeMeshBlueprint& FaceOf(const ObjectBlueprint& model)
    {
        return static_cast<const ObjectNodeMeshBlueprint&>(*model.FindNode(u"face"));
    }

    // The stream's positions (x, y, z of the element at `offset`).
    std::vector<Position> PositionsOf(Graphics::RenderStream* stream, uint32_t count, uint32_t stride = 16,
                                      uint32_t offset = 0)
    {
        // The defaults fit a stream with positions alone, 16 bytes a vertex. For a stream with
        // texture coordinates in front the caller passes 24 and 8, so vertex 1 is read at byte 1 *
        // 24 + 8 = 32. Nothing checks the count against the stream's size; the caller must not ask
        // for more vertices than it holds.
        std::vector<Position> out(count);
        const uint8_t* bytes = driver.StreamBytes(stream);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(out[i].data(), bytes + i * stride + offset, sizeof(Position));
        return out;
    }
};

// The names, part lists and material parameters keep their defaults, so a test using this sees the
// effect of the targets alone unless it fills in more.
MorphDescription TargetsOnly(std::vector<MorphTarget> targets)
{
    MorphDescription description;
    description.targets = std::move(targets);
    return description;
}

// Each row feeds a description to a new Morph and reads back which kind of parameter came out. The
// kind follows from the index and from how long the vector list had to grow: -1 is a plain float,
// a list of one is stored as a vector, a longer one as an array.
TEST(MorphParameters, ComponentVectorAndTextureParametersByIndex)
{
    struct Case
    {
        const char* what;
        std::vector<MorphComponentParameter> components;
        std::vector<MorphVectorParameter> vectors;
        // What "p" of node "n" ends as: 'f' float, 'v' vector, 'a' array of `count`, '-' nothing.
        char kind;
        size_t count;
        std::vector<float> expected;
    };
    const Math::Vector4f one(1.0f, 2.0f, 3.0f, 4.0f);
    const Math::Vector4f two(5.0f, 6.0f, 7.0f, 8.0f);
    // A component index counts floats through the vector list: index / 4 is the vector and index %
    // 4 the component. Index 6 is thus z of vector 1 and index 5 is y of vector 1, with untouched
    // components left at zero. The bound holds for the vector, so kMaxParameterIndex * 4 + 4 is
    // the first component of the first vector past it. Without the bound INT_MAX would ask for
    // 536870912 vectors.
    const Case cases[] = {
        {"index -1 is a float", {{u"n", u"p", -1, 0.25f}}, {}, 'f', 1, {0.25f}},
        {"index 0 alone is a vector", {{u"n", u"p", 0, 0.5f}}, {}, 'v', 1, {0.5f, 0.0f, 0.0f, 0.0f}},
        {"index 6 grows two vectors and sets z of the second",
         {{u"n", u"p", 6, 0.75f}},
         {},
         'a',
         2,
         {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f}},
        {"one vector at index 0 is a vector", {}, {{u"n", u"p", 0, one}}, 'v', 1, {1.0f, 2.0f, 3.0f, 4.0f}},
        {"vectors at 0 and 1 are an array", {}, {{u"n", u"p", 0, one}, {u"n", u"p", 1, two}}, 'a', 2,
         {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}},
        {"components and vectors meet in one list",
         {{u"n", u"p", 5, 9.0f}},
         {{u"n", u"p", 0, one}},
         'a',
         2,
         {1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 9.0f, 0.0f, 0.0f}},
        {"a component past the bound is ignored", {{u"n", u"p", Morph::kMaxParameterIndex * 4 + 4, 1.0f}}, {}, '-', 0, {}},
        {"the largest index is ignored", {{u"n", u"p", INT_MAX, 1.0f}}, {}, '-', 0, {}},
        {"a vector past the bound is ignored", {}, {{u"n", u"p", Morph::kMaxParameterIndex + 1, one}}, '-', 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Morph morph;
        MorphDescription description;
        description.componentParameters = c.components;
        description.vectorParameters = c.vectors;
        morph.SetMaterialParameters(description);
        // This look-up is made before it is known whether the node has an info. For an ignored
        // parameter it gives a default info whose material object is null, and since it adds no
        // entry, the HasNodeInfo check below still tells the truth.
        const Graphics::MaterialObject* material = morph.GetNodeInfo(u"n").materialObject.get();
        if (c.kind == '-')
        {
            EXPECT_FALSE(morph.HasNodeInfo(u"n")) << "an ignored parameter makes no node info";
            continue;
        }
        // A null here ends the whole test and not just this row, because the lines below
        // dereference the pointer.
        ASSERT_NE(material, nullptr);
        std::vector<float> actual;
        if (c.kind == 'f')
        {
            ASSERT_NE(material->GetFloatParameter(u"p"), nullptr);
            actual.push_back(*material->GetFloatParameter(u"p"));
        }
        else if (c.kind == 'v')
        {
            ASSERT_NE(material->GetVector4fParameter(u"p"), nullptr);
            // A parameter has one form at a time: a single vector must not be found as an array of
            // one as well.
            EXPECT_EQ(material->GetVector4fArrayParameter(u"p"), nullptr);
            const Math::Vector4f v = *material->GetVector4fParameter(u"p");
            actual = {v.x, v.y, v.z, v.w};
        }
        else
        {
            const std::vector<Math::Vector4f>* array = material->GetVector4fArrayParameter(u"p");
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(array->size(), c.count);
            for (const Math::Vector4f& v : *array)
                actual.insert(actual.end(), {v.x, v.y, v.z, v.w});
            // Comparing addresses shows that the node info hands out the array held by its
            // material object, not a second copy that could drift from it.
            EXPECT_EQ(morph.GetNodeInfo(u"n").GetVector4fArrayParameter(u"p"), array);
        }
        // Exact comparison is fine, as the values are stored and read back with no arithmetic and
        // are all exactly representable as floats.
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(MorphParameters, AnEmptyTextureNameLeavesTheParameterWithoutATexture)
{
    Morph morph;
    MorphDescription description;
    description.textureParameters = {{u"n", u"mml_tTattoo", u""}};
    morph.SetMaterialParameters(description);
    const Graphics::MaterialObject* material = morph.GetNodeInfo(u"n").materialObject.get();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->HasTextureParameter(u"mml_tTattoo"));
    // Two levels are told apart here: the parameter exists and gives a non-null handle, while the
    // texture behind that handle is null. Code reading a texture parameter has to check both.
    ASSERT_NE(material->GetTextureParameter(u"mml_tTattoo"), nullptr);
    EXPECT_EQ(material->GetTextureParameter(u"mml_tTattoo")->Get(), nullptr);
}

TEST(MorphNodeInfos, AbsentLookupsAddNothingAndTheMapOwnsWhatItHolds)
{
    Morph morph;
    EXPECT_FALSE(morph.HasNodeInfo(u"jaw"));
    // An absent name gives a reference to a default info rather than a null, so callers can read
    // it unchecked. Its movesVertices is true even though it has no stream, so the flag alone does
    // not prove that positions were blended.
    const Morph::NodeInfo& absent = morph.GetNodeInfo(u"jaw");
    EXPECT_EQ(absent.translation.x, 0.0f);
    EXPECT_EQ(absent.stream, nullptr);
    EXPECT_TRUE(absent.movesVertices);
    EXPECT_EQ(morph.GetNodeInfoCount(), 0u);

    morph.GetOrAddNodeInfo(u"jaw").translation.y = 2.0f;
    EXPECT_TRUE(morph.HasNodeInfo(u"jaw"));
    EXPECT_FALSE(morph.HasNodeInfo(u"Jaw")) << "node names are compared exactly";
    // Same address from both look-ups: GetOrAddNodeInfo finds the existing entry the second time
    // instead of replacing it, which would lose the translation set above.
    EXPECT_EQ(&morph.GetOrAddNodeInfo(u"jaw"), &morph.GetNodeInfo(u"jaw"));

    // A moved node info leaves nothing behind to free twice.
    Morph::NodeInfo first;
    // The two owning pointers are moved out by the constructor and back by the assignment. This
    // shows that a moved-from info can be assigned to again. No stream is set, so no driver comes
    // into play.
    first.materialObject = std::make_unique<Graphics::MaterialObject>();
    first.declaration = std::make_unique<VertexElement[]>(1);
    Morph::NodeInfo second(std::move(first));
    EXPECT_EQ(first.materialObject, nullptr);
    EXPECT_EQ(first.declaration, nullptr);
    EXPECT_NE(second.materialObject, nullptr);
    first = std::move(second);
    EXPECT_NE(first.materialObject, nullptr);
}

TEST(MorphNodeInfos, TheFootprintOfAnEmptyMorphIsItsSizeAndName)
{
    Morph morph;
    morph.SetName(u"abc");
    // Both totals start at 1 so that a call that adds to them, or leaves one unset, shows up in
    // the result.
    uint32_t system = 1;
    uint32_t video = 1;
    morph.GetMemoryFootprint(system, video);
    EXPECT_EQ(system, sizeof(Morph) + 6u);
    EXPECT_EQ(video, 0u);
    morph.GetOrAddNodeInfo(u"jaw");
    morph.GetPartNames().push_back(u"hd");
    morph.GetMemoryFootprint(system, video);
    // Text counts two bytes a character: "abc" and "jaw" give 6 each, "hd" gives 4. This second
    // call starts from the totals of the first, so it also shows that they are overwritten and not
    // summed up.
    EXPECT_EQ(system, sizeof(Morph) + 6u + sizeof(Morph::NodeInfo) + 6u + 4u);
}

// The blend is own + weight * (target - own), worked out after vertices have been paired. Pairing
// goes by distinct positions, so two meshes that split the same vertex differently still match, as
// long as their numbers of distinct positions agree.
TEST_F(Morphs, PositionsBlendWithDuplicatesPairedAndMismatchedTargetsLeftOut)
{
    const std::vector<Position> own = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    struct Case
    {
        const char* what;
        std::vector<Position> ownPositions;
        std::vector<Position> target;
        float weight;
        // Empty: no stream is made.
        std::vector<Position> expected;
    };
    // In the first row vertex 2 goes from 0 towards 4 at weight 0.5 and ends at 2. In the third
    // row the own mesh has its first position twice while the target has it once, so both copies
    // take target vertex 0 and rise to 2. The fourth row has three distinct positions against four
    // and is left out as a whole. The last overshoots its target: 0 + 2 * 1 = 2.
    const Case cases[] = {
        {"plain difference, half weight", own, {{0, 2, 0}, {1, 2, 0}, {2, 4, 0}}, 0.5f, {{0, 1, 0}, {1, 1, 0}, {2, 2, 0}}},
        {"an extra target duplicate of the first vertex is skipped",
         own,
         {{0, 2, 0}, {0, 2, 0}, {1, 2, 0}, {2, 4, 0}},
         0.5f,
         {{0, 1, 0}, {1, 1, 0}, {2, 2, 0}}},
        {"an own duplicate pairs with the target vertex before",
         {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}},
         {{0, 2, 0}, {2, 4, 0}},
         1.0f,
         {{0, 2, 0}, {0, 2, 0}, {2, 4, 0}}},
        {"a target with one more distinct vertex adds nothing", own, {{0, 2, 0}, {1, 2, 0}, {2, 4, 0}, {3, 4, 0}}, 1.0f, {}},
        {"a target equal to the own mesh makes no stream", own, own, 1.0f, {}},
        {"extrapolation by a weight above one", own, {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}, 2.0f, {{0, 2, 0}, {1, 0, 0}, {2, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ObjectBlueprint> base = MakeHead("own", c.ownPositions);
        Morph morph(&driver);
        const std::vector<MorphTarget> targets = {{MakeHead("target", c.target), c.weight}};
        // Not a precondition for blending: tests further down call BlendMorph on models without
        // it.
        morph.CacheTargetBlueprints(TargetsOnly(targets));
        // The call succeeds in the rows without a stream too, so its result does not say whether
        // any vertex was blended; the stream has to be looked at.
        EXPECT_TRUE(FaceOf(*base).BlendMorph(&morph, targets, true));
        EXPECT_EQ(driver.OpenLockCount(), 0) << "every lock is given back";
        const Morph::NodeInfo& info = morph.GetNodeInfo(u"face");
        if (c.expected.empty())
        {
            EXPECT_EQ(info.stream, nullptr);
            continue;
        }
        ASSERT_NE(info.stream, nullptr);
        ASSERT_NE(info.declaration, nullptr);
        // A stream made by the blend holds the position element alone, 16 bytes, not the 24 of the
        // mesh with its texture coordinates. That is why PositionsOf is called with its defaults
        // below.
        EXPECT_EQ(info.GetVertexSize(), 16u);
        EXPECT_EQ(info.vertexCount, c.ownPositions.size());
        EXPECT_TRUE(info.movesVertices);
        EXPECT_EQ(PositionsOf(info.stream, info.vertexCount), c.expected);
        float w = 0.0f;
        // Byte 12 of vertex 0 is the float after x, y and z, which MakeMesh sets to 1.
        std::memcpy(&w, driver.StreamBytes(info.stream) + 12, sizeof w);
        EXPECT_EQ(w, 1.0f) << "the fourth float stays the chunk's";
    }
}

TEST_F(Morphs, AnExistingStreamIsRewrittenInPlaceKeepingItsOtherElements)
{
    const std::vector<Position> own = {{0, 0, 0}, {1, 0, 0}};
    const std::shared_ptr<ObjectBlueprint> model = MakeHead("own", own);
    Morph morph(&driver);
    // As a morph file gives it: texture coordinates before the positions, 24 bytes a vertex.
    Morph::NodeInfo& info = morph.GetOrAddNodeInfo(u"face");
    // The stored positions are (9, 9, 9), unlike the own mesh's, so a blend that failed to write
    // would be seen. The texture coordinates 7, 8 and 17, 18 must survive, which a rewrite of
    // whole vertices would break.
    const float stored[12] = {7, 8, 9, 9, 9, 1, 17, 18, 9, 9, 9, 1};
    info.stream = driver.CreateVertexStream(stored, sizeof stored, 0, 0, false, false);
    // The info carries the driver its stream came from, so the two fields are set together.
    info.streamDriver = &driver;
    info.declaration = std::make_unique<VertexElement[]>(3);
    info.declaration[0] = VertexElement{0, 0, 1, 5, 0, 0};
    // The position starts at byte 8, behind two floats, so the blend has to take offset and stride
    // from this declaration rather than assume those of the mesh chunk.
    info.declaration[1] = VertexElement{0, 8, 3, 0, 0, 0};
    info.declaration[2] = VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
    info.vertexCount = 2;
    // Kept to tell a rewrite from a new stream, as info.stream itself could be replaced by the
    // blend.
    Graphics::RenderStream* stream = info.stream;

    // The first target differs with weight 0, the second equals the own mesh with weight 1: no
    // position moves, yet the flag ends set, as the difference found first carries over.
    const std::vector<MorphTarget> targets = {{MakeHead("far", {{5, 5, 5}, {6, 6, 6}}), 0.0f},
                                              {MakeHead("same", own), 1.0f}};
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, targets, false));
    EXPECT_EQ(info.stream, stream) << "rewritten, not made again";
    // The offsets are 0 * 5 and 1 * 0, so the stream ends with the own positions and the stored 9s
    // are gone.
    EXPECT_EQ(PositionsOf(stream, 2, 24, 8), (std::vector<Position>{{0, 0, 0}, {1, 0, 0}}));
    float texcoords[2][2];
    for (int i = 0; i < 2; ++i)
        std::memcpy(texcoords[i], driver.StreamBytes(stream) + i * 24, sizeof texcoords[i]);
    EXPECT_EQ(texcoords[0][0], 7.0f);
    EXPECT_EQ(texcoords[0][1], 8.0f);
    EXPECT_EQ(texcoords[1][0], 17.0f);
    EXPECT_EQ(texcoords[1][1], 18.0f);
    EXPECT_TRUE(info.movesVertices);

    // All targets equal to the own mesh: rewritten with the own positions and the flag cleared.
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, {{MakeHead("same", own), 1.0f}}, false));
    // The flag was set by the blend before, so it is worked out anew for each blend and not just
    // switched on.
    EXPECT_FALSE(info.movesVertices);
    EXPECT_EQ(driver.OpenLockCount(), 0);

    // A stream of another vertex count is left alone.
    info.vertexCount = 3;
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, {{MakeHead("far", {{5, 5, 5}, {6, 6, 6}}), 1.0f}}, false));
    EXPECT_EQ(PositionsOf(stream, 2, 24, 8), (std::vector<Position>{{0, 0, 0}, {1, 0, 0}}));
}

TEST_F(Morphs, MorphTargetsGiveTheirWeightedOffsetsAndPositionDifferences)
{
    const std::vector<Position> own = {{0, 0, 0}, {1, 0, 0}};
    const std::shared_ptr<ObjectBlueprint> model = MakeHead("own", own);
    // A head shape kept as a morph over the own model: the face 2 up, its vertices too.
    const auto shape = [this](const std::vector<Position>& positions, float up) {
        auto morph = std::make_shared<Morph>(&driver);
        Morph::NodeInfo& info = morph->GetOrAddNodeInfo(u"face");
        info.translation = Math::Vector4f(0.0f, up, 0.0f, 0.0f);
        std::vector<float> floats;
        for (const Position& p : positions)
            floats.insert(floats.end(), {p[0], p[1], p[2], 1.0f});
        info.stream = driver.CreateVertexStream(floats.data(), static_cast<uint32_t>(floats.size() * sizeof(float)),
                                                0, 0, false, false);
        info.streamDriver = &driver;
        info.declaration = std::make_unique<VertexElement[]>(2);
        info.declaration[0] = VertexElement{0, 0, 3, 0, 0, 0};
        info.declaration[1] = VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
        info.vertexCount = static_cast<uint32_t>(positions.size());
        return morph;
    };
    const std::shared_ptr<Morph> raised = shape({{0, 2, 0}, {1, 2, 0}}, 2.0f);
    const std::shared_ptr<Morph> base = shape(own, 0.0f);
    // Three vertices against the model's two. Its translation is zero, so the offset checked below
    // does not depend on whether this shape's translation is taken.
    const std::shared_ptr<Morph> other = shape({{0, 9, 0}, {1, 9, 0}, {2, 9, 0}}, 0.0f);

    // The target gains 0.5 and its base head loses as much: only the difference counts.
    Morph morph(&driver);
    // The offset is 0.5 * 2 - 0.5 * 0 = 1, and the vertices rise by the same sum. Had the third
    // shape been counted, its 9 at weight 1 would bring the first vertex to 10.
    const std::vector<MorphTarget> targets = {
        {nullptr, 0.5f, raised}, {nullptr, -0.5f, base}, {nullptr, 1.0f, other}};
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, targets, true));
    EXPECT_EQ(driver.OpenLockCount(), 0);
    const Morph::NodeInfo& info = morph.GetNodeInfo(u"face");
    EXPECT_EQ(info.translation, Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    ASSERT_NE(info.stream, nullptr);
    EXPECT_EQ(PositionsOf(info.stream, info.vertexCount), (std::vector<Position>{{0, 1, 0}, {1, 1, 0}}))
        << "a shape of another vertex count adds nothing";
    EXPECT_TRUE(info.movesVertices);

    // Blending again reads the targets, never the morph being filled.
    const std::vector<MorphTarget> again = {{nullptr, 1.0f, raised}, {nullptr, 1.0f, std::shared_ptr<Morph>(&morph, [](Morph*) {})}};
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, again, true));
    EXPECT_EQ(morph.GetNodeInfo(u"face").translation, Math::Vector4f(0.0f, 2.0f, 0.0f, 0.0f));
    EXPECT_EQ(PositionsOf(info.stream, info.vertexCount), (std::vector<Position>{{0, 2, 0}, {1, 2, 0}}));
}

TEST_F(Morphs, AMeshWithoutMaterialNameGetsNoStreamButItsTranslation)
{
    // The empty string is the material name of the own model. The target's vertex lies 4 higher,
    // so a stream would have been made otherwise. The face node still moves by 0.5 * 2 = 1.
    const std::shared_ptr<ObjectBlueprint> model = MakeHead("own", {{0, 0, 0}}, 0.0f, 0.0f, "");
    Morph morph(&driver);
    EXPECT_TRUE(FaceOf(*model).BlendMorph(&morph, {{MakeHead("target", {{0, 4, 0}}, 2.0f), 0.5f}}, true));
    EXPECT_EQ(morph.GetNodeInfo(u"face").stream, nullptr);
    EXPECT_EQ(morph.GetNodeInfo(u"face").translation.y, 1.0f);
}

TEST_F(Morphs, ADescriptionBlendsTranslationsBelowTheHeadAndASecondOneReusesTheMorph)
{
    const std::vector<Position> own = {{0, 0, 0}, {1, 0, 0}};
    const std::shared_ptr<ObjectBlueprint> model = MakeHead("own", own, 1.0f, 1.0f);
    // Declared after the model and therefore destroyed before it. The batch taken just below is
    // the one the node draws with before any morph, and RemoveMorph has to bring it back.
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ASSERT_NE(object, nullptr);
    ObjectNodeMesh& face = static_cast<ObjectNodeMesh&>(*object->FindNode(u"face"));
    Graphics::Batch* shared = face.GetBatch();

    // The target's jaw stands at 3 against 1, its arm at 5 against 1. Half weight moves the jaw by
    // 1 to a rest height of 2; the arm would go to 3 if it were blended, but it hangs beside
    // "headBase" and stays at 1.
    MorphDescription description = TargetsOnly({{MakeHead("t", {{0, 2, 0}, {1, 2, 0}}, 3.0f, 5.0f), 0.5f}});
    description.partNames = {u"hd_head"};
    description.tintFileNames = {u"skin.tnt"};
    description.componentParameters = {{u"face", u"mml_fSkin", -1, 0.25f}};
    // A null description is refused before any morph exists, and the object can still take a real
    // one right after.
    EXPECT_FALSE(object->ApplyMorph(u"Head_Morph1", nullptr));
    ASSERT_TRUE(object->ApplyMorph(u"Head_Morph1", &description));
    const MorphReference morph = *object->GetMorph();
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->GetName(), YDBase::YDString(u"Head_Morph1"));
    EXPECT_EQ(morph->GetPartNames(), description.partNames);
    EXPECT_EQ(morph->GetTintFileNames(), description.tintFileNames);
    EXPECT_EQ(morph->GetNodeInfo(u"jaw").translation.y, 1.0f) << "below headBase the jaw moves half of 2";
    EXPECT_FALSE(morph->HasNodeInfo(u"arm")) << "above headBase nothing is blended";
    EXPECT_EQ(object->FindNode(u"jaw")->GetRestTranslation().y, 2.0f);
    EXPECT_EQ(object->FindNode(u"arm")->GetRestTranslation().y, 1.0f);
    ASSERT_NE(morph->GetNodeInfo(u"face").stream, nullptr);
    EXPECT_EQ(PositionsOf(morph->GetNodeInfo(u"face").stream, 2), (std::vector<Position>{{0, 1, 0}, {1, 1, 0}}));
    EXPECT_NE(face.GetBatch(), shared) << "the node draws the blended positions";
    ASSERT_NE(face.GetMaterialInstance(), nullptr);
    ASSERT_NE(face.GetMaterialInstance()->GetFloatParameter(u"mml_fSkin"), nullptr);
    EXPECT_EQ(*face.GetMaterialInstance()->GetFloatParameter(u"mml_fSkin"), 0.25f);

    // The second description keeps the morph, recomputes the jaw (zero weight: zero) and keeps
    // the earlier material value; mode 1 leaves the draw data alone.
    Graphics::Batch* morphed = face.GetBatch();
    // Parts of the morph are treated differently on reuse. Name and part names are replaced, here
    // by an empty list, and the jaw is recomputed as 0 * 2 = 0, while the new material value joins
    // the old one.
    MorphDescription second = TargetsOnly({{MakeHead("t", {{0, 2, 0}, {1, 2, 0}}, 3.0f, 5.0f), 0.0f}});
    second.componentParameters = {{u"face", u"mml_fTint", -1, 0.5f}};
    ASSERT_TRUE(object->ApplyMorph(u"Head_Morph2", &second));
    EXPECT_EQ(*object->GetMorph(), morph);
    EXPECT_EQ(morph->GetName(), YDBase::YDString(u"Head_Morph2"));
    EXPECT_TRUE(morph->GetPartNames().empty());
    EXPECT_EQ(morph->GetNodeInfo(u"jaw").translation.y, 0.0f);
    EXPECT_EQ(face.GetBatch(), morphed);
    EXPECT_NE(face.GetMaterialInstance()->GetFloatParameter(u"mml_fSkin"), nullptr);
    EXPECT_NE(face.GetMaterialInstance()->GetFloatParameter(u"mml_fTint"), nullptr);

    EXPECT_FALSE(object->ApplyMorph(std::make_shared<Morph>(), 0.0f)) << "another morph is refused";
    // Removal undoes all that was applied: the shared batch is back, the parameter is gone from
    // the node's material instance, and the jaw rests at the blueprint's 1 again.
    EXPECT_TRUE(object->RemoveMorph());
    EXPECT_EQ(face.GetBatch(), shared);
    EXPECT_EQ(face.GetMaterialInstance()->GetFloatParameter(u"mml_fSkin"), nullptr);
    EXPECT_EQ(object->FindNode(u"jaw")->GetRestTranslation().y, 1.0f);
}

TEST_F(Morphs, WithoutAHeadNodeOnlyPositionsAndParametersAreBlended)
{
    // With the head node called "skull" there is no "headBase" to start from. Jaw and arm differ
    // from the target by 2 and 4 at full weight, so any blending of translations would leave a
    // node info for them.
    const std::shared_ptr<ObjectBlueprint> model = MakeHead("own", {{0, 0, 0}}, 1.0f, 1.0f, "Skin", u"skull");
    std::unique_ptr<Object> object(model->CreateObject(u"o", 0, 0, 0));
    ASSERT_NE(object, nullptr);
    MorphDescription description = TargetsOnly({{MakeHead("t", {{0, 2, 0}}, 3.0f, 5.0f, "Skin", u"skull"), 1.0f}});
    description.componentParameters = {{u"face", u"mml_fSkin", -1, 0.25f}};
    ASSERT_TRUE(object->ApplyMorph(u"m", &description));
    const MorphReference morph = *object->GetMorph();
    EXPECT_FALSE(morph->HasNodeInfo(u"jaw"));
    EXPECT_FALSE(morph->HasNodeInfo(u"arm"));
    ASSERT_NE(morph->GetNodeInfo(u"face").stream, nullptr);
    EXPECT_EQ(PositionsOf(morph->GetNodeInfo(u"face").stream, 1), (std::vector<Position>{{0, 2, 0}}));
}

TEST_F(Morphs, TwoThreadsComposeTwoHeadsAtOnce)
{
    // Each thread composes its own head from its own models, as the character creator's worker
    // does while the update thread works on another object.
    struct Head
    {
        std::shared_ptr<ObjectBlueprint> model;
        std::shared_ptr<ObjectBlueprint> target;
        // Last in the struct, so it is destroyed first, ahead of the models it was made from.
        std::unique_ptr<Object> object;
    };
    Head heads[2];
    for (int h = 0; h < 2; ++h)
    {
        heads[h].model = MakeHead(h ? "b" : "a", {{0, 0, 0}, {1, 0, 0}}, 1.0f);
        // The targets lie at heights 2 and 3, so a result that crossed over from the other head
        // shows as a wrong number and not as a match.
        heads[h].target = MakeHead(h ? "tb" : "ta", {{0, 2.0f + h, 0}, {1, 2.0f + h, 0}}, 3.0f);
        heads[h].object.reset(heads[h].model->CreateObject(u"o", 0, 0, 0));
        ASSERT_NE(heads[h].object, nullptr);
    }
    // The weights cycle through 0, 0.5 and 1, and the component index through 0 to 7, so the
    // parameter spans two vectors. The heads are captured by reference and used without a lock:
    // each index belongs to one thread. What they do share is the fixture's driver, which both
    // threads call at once.
    auto compose = [&](int h) {
        for (int round = 0; round < 20; ++round)
        {
            MorphDescription description = TargetsOnly({{heads[h].target, 0.5f * static_cast<float>(round % 3)}});
            description.componentParameters = {{u"face", u"mml_vSkin", round % 8, 1.0f}};
            heads[h].object->ApplyMorph(YDBase::YDString(u"Head_Morph") + YDBase::YDString(round), &description);
        }
    };
    std::thread other(compose, 1);
    compose(0);
    // The join has to come before the heads are read, as it is what makes the other thread's
    // writes visible here.
    other.join();
    for (int h = 0; h < 2; ++h)
    {
        const MorphReference morph = *heads[h].object->GetMorph();
        ASSERT_NE(morph, nullptr);
        // The last round (19) had weight 0.5.
        EXPECT_EQ(morph->GetNodeInfo(u"jaw").translation.y, 1.0f);
        // Round 19 gives 19 % 3 = 1 and so weight 0.5. The jaw moves by 0.5 * (3 - 1) = 1 in both
        // heads, while vertex 0 ends at 1.0 for the first head and 1.5 for the second.
        EXPECT_EQ(PositionsOf(morph->GetNodeInfo(u"face").stream, 1)[0][1], 0.5f * (2.0f + h));
    }
    EXPECT_EQ(driver.OpenLockCount(), 0);
}
}
