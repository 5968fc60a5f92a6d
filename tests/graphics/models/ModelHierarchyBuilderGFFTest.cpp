// The model hierarchy reader: ".mmh" files written with the fixture model set become blueprints
// with the root's settings and defaults, the node tree (skipped and nested types, the root among
// top-level nodes), exports at model and node level, mesh nodes resolved against the meshes the
// manager loads, and rest transforms; damaged, cyclic and runaway files are refused. An emitter's
// mesh-particle model is made through the manager, and one naming its own model loads once.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "graphics/scene/ObjectServices.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/support/LogCapture.h"
#include "tools/fixtures/CampaignMaterials.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace GraphicsStructures;
using Fixtures::ModelFile;
using Fixtures::ModelFileExport;
using Fixtures::ModelFileNode;

namespace
{
// Narrows character by character, which is enough for the ASCII names used here.
std::string HierarchyText(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// Copies the bytes, so a hold stays valid even if the map entry it came from is changed or
// removed.
class HierarchyBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit HierarchyBytesHold(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// A manager over a folder of files held in memory.
struct HierarchyFiles
{
    // The lambda keeps the address of this struct, so the struct must stay in place and outlive
    // the manager that uses the fetch.
    ResourceFetch Fetch()
    {
        return [this](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            // Counted before the lookup, so requests for absent files are counted too.
            ++requests[HierarchyText(name)];
            const auto found = files.find(HierarchyText(name));
            return found == files.end() ? nullptr : std::make_unique<HierarchyBytesHold>(found->second);
        };
    }
    // A file added under a name already present replaces the earlier one.
    void Add(const std::vector<Fixtures::ModelSetFile>& set)
    {
        for (const Fixtures::ModelSetFile& file : set)
            files[file.name] = file.bytes;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, int> requests;
};

// Checks on each read that the answer and the blueprint agree: true comes with a blueprint, false
// without. Without a manager no meshes are loaded, and the returned reference keeps the blueprint
// alive after the builder is gone.
std::shared_ptr<ObjectBlueprint> ReadModel(const ModelFile& file, GraphicsStructuresManager* meshes = nullptr)
{
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr, meshes);
    const bool read = builder.ReadFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(read, builder.GetBlueprint() != nullptr);
    return builder.GetBlueprint();
}

// A refusal needs both signs, a false answer and no half-built blueprint left behind in the
// builder.
bool Refuses(const std::vector<uint8_t>& bytes)
{
    ModelHierarchyBuilderGFF builder(nullptr);
    const bool read = builder.ReadFromMemory(bytes.data(), bytes.size());
    return !read && builder.GetBlueprint() == nullptr;
}

ModelFileNode HierarchyNode(const std::string& name, const std::string& type = "node")
{
    ModelFileNode node;
    node.type = type;
    node.name = name;
    return node;
}

std::vector<std::string> ExportNames(const std::vector<ExportRecord>& exports)
{
    std::vector<std::string> names;
    for (const ExportRecord& record : exports)
        names.push_back(HierarchyText(record.exportName));
    return names;
}

// The first occurrence of the words in the bytes, or npos.
size_t FindWords(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& words)
{
    // The words are laid out in the machine's own byte order and searched at every byte offset, so
    // the match doesn't depend on alignment. Four words make a 16-byte pattern; in 100 bytes the
    // last offset tried is 84, and bytes shorter than the pattern end the loop at once.
    std::vector<uint8_t> pattern(words.size() * 4);
    std::memcpy(pattern.data(), words.data(), pattern.size());
    for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, pattern.data(), pattern.size()) == 0)
            return at;
    return std::string::npos;
}
}

TEST(ModelHierarchyGFF, TheRootsFieldsAndTheirDefaults)
{
    ModelFile full;
    // The extension is removed whatever its case, so "Lamp.MMH" gives "Lamp" with the rest of the
    // spelling kept.
    full.name = "Lamp.MMH";
    full.modelDataName = "lamp_body";
    full.referencedMeshes = {"lamp_glass", "lamp_base"};
    full.boneCount = 3;
    full.exportCount = 2;
    // The tint decides whether the other remote-material fields count, as the second half of the
    // test shows by leaving it out.
    full.remoteTint = std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f};
    full.remoteDecal = "decal_soot";
    full.remoteFresnel = 2.5f;
    full.remoteAlpha = 0.3f;
    // Any non-zero value means true, hence 7 and not 1.
    full.remoteInvertFresnel = 7;
    full.preSimulateTime = 1.5f;
    full.fxActorName = "lamp_face";
    full.nodes.push_back(HierarchyNode("root"));
    const std::shared_ptr<ObjectBlueprint> lamp = ReadModel(full);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(HierarchyText(lamp->name), "Lamp");
    // One name from the model's data plus two referenced meshes make three, and a mesh node's
    // index counts in this combined list.
    EXPECT_EQ(lamp->referencedMeshNames.size(), 3u);
    EXPECT_EQ(HierarchyText(lamp->referencedMeshNames[0]), "lamp_body") << "the model's data comes first";
    EXPECT_EQ(HierarchyText(lamp->referencedMeshNames[2]), "lamp_base");
    EXPECT_EQ(lamp->meshes.size(), 3u) << "one entry per name, empty without a manager";
    EXPECT_EQ(lamp->boneCount, 3u);
    EXPECT_EQ(lamp->exportCount, 2u);
    EXPECT_TRUE(lamp->useRemoteMaterial);
    EXPECT_EQ(lamp->remoteMaterialTintColor.y, 0.25f);
    EXPECT_EQ(HierarchyText(lamp->remoteMaterialDecalName), "decal_soot");
    EXPECT_EQ(lamp->remoteMaterialFresnelFalloff, 2.5f);
    EXPECT_FLOAT_EQ(lamp->remoteMaterialAlpha, 0.3f);
    EXPECT_TRUE(lamp->remoteMaterialInvertFresnel);
    EXPECT_EQ(lamp->preSimulateTime, 1.5f);
    EXPECT_EQ(HierarchyText(lamp->fxActorName), "lamp_face");
    EXPECT_EQ(lamp->facialAnimationBlueprint, nullptr) << "no facial animation is installed";
    EXPECT_FALSE(lamp->sortExports);

    // Without the tint the remote-material fields are not read at all; ".mmh" inside the name
    // stays.
    ModelFile bare;
    bare.name = "lamp.mmh.old";
    bare.remoteDecal = "decal_soot";
    bare.remoteFresnel = 2.5f;
    bare.remoteAlpha = 0.3f;
    bare.remoteInvertFresnel = 1;
    bare.nodes.push_back(HierarchyNode("root"));
    const std::shared_ptr<ObjectBlueprint> old = ReadModel(bare);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(HierarchyText(old->name), "lamp.mmh.old");
    EXPECT_FALSE(old->useRemoteMaterial);
    EXPECT_TRUE(old->remoteMaterialDecalName.IsEmpty());
    // These are the blueprint's own defaults, 1 and 0, and differ from the 2.5 and 0.3 in the
    // file, so a stray read of either field would show.
    EXPECT_EQ(old->remoteMaterialFresnelFalloff, 1.0f);
    EXPECT_EQ(old->remoteMaterialAlpha, 0.0f);
    EXPECT_FALSE(old->remoteMaterialInvertFresnel);
    EXPECT_TRUE(old->meshes.empty());

    // The same file was accepted a moment ago, so the missing node alone causes the refusal.
    bare.nodes.clear();
    EXPECT_EQ(ReadModel(bare), nullptr) << "a model without a node has nothing to build from";
}

TEST(ModelHierarchyGFF, TheLastTopLevelNodeIsTheRootAndUnknownTypesAreSkippedWithTheirSubtrees)
{
    ModelFile file;
    file.name = "cart";
    file.referencedMeshes = {"cart_wheel"};
    ModelFileNode first = HierarchyNode("first");
    first.children.push_back(HierarchyNode("first_child"));
    // A struct type no reader handles.
    ModelFileNode unknown = HierarchyNode("ground", "zzzz");
    // The child has an ordinary type that would be read anywhere else; it disappears because its
    // parent is skipped.
    unknown.children.push_back(HierarchyNode("below_ground"));
    ModelFileNode wheel = HierarchyNode("wheel", "mshh");
    // Upper case against "cart_wheel" in the model's list, to show that the match ignores case.
    wheel.meshName = "CART_WHEEL";
    wheel.meshGroup = "rim";
    wheel.materialObject = "Surface1";
    wheel.id = "w1";
    wheel.castRuntimeShadow = 1;
    wheel.cutAway = 9;
    wheel.defaultHidden = 1;
    wheel.isVFXMesh = 1;
    wheel.materialColor[0] = 0.5f;
    wheel.bonesUsed = {4, 2};
    wheel.scale = 2.0f;
    ModelFileNode plain = HierarchyNode("plain", "mshh");
    // The shorter form of a mesh node, used to see which values remain when the optional fields
    // are absent.
    plain.full = false;
    plain.scale = 3.0f;
    ModelFileNode second = HierarchyNode("second");
    second.soundMaterial = 6;
    second.scale = 4.0f;
    // The nodes are copied into the lists here and in the next statement, so each has to be
    // finished before it is added; later changes to the locals would not reach the file.
    second.children = {unknown, wheel, plain};
    // Three top-level nodes of which the last becomes the root; the other two, with first_child,
    // take no part in the tree checked below.
    file.nodes = {first, HierarchyNode("snap_root", "snap"), second};
    const std::shared_ptr<ObjectBlueprint> cart = ReadModel(file);
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(cart->rootNode, nullptr);
    const ObjectNodeBlueprint& root = *cart->rootNode;
    EXPECT_EQ(HierarchyText(root.name), "second");
    EXPECT_EQ(root.soundMaterialType, 6);
    EXPECT_EQ(root.scale.x, 1.0f) << "only mesh nodes take a scale";
    ASSERT_EQ(root.children.size(), 2u) << "the unknown struct and what hangs below it are skipped";
    EXPECT_EQ(cart->FindNode(u"below_ground"), nullptr);

    // The skipped struct leaves no gap: the wheel was written as the second child and is read as
    // the first.
    const ObjectNodeMeshBlueprint* mesh = root.children[0]->AsMeshBlueprint();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(HierarchyText(mesh->name), "wheel");
    EXPECT_EQ(mesh->meshIndex, 0u) << "matched ignoring case";
    EXPECT_EQ(HierarchyText(mesh->meshGroupName), "rim");
    EXPECT_EQ(HierarchyText(mesh->materialObject), "Surface1");
    EXPECT_EQ(HierarchyText(mesh->id), "w1");
    EXPECT_EQ(mesh->castRuntimeShadow, 1);
    EXPECT_EQ(mesh->cutAway, 1) << "a flag is whether its byte is non-zero";
    EXPECT_EQ(mesh->defaultHidden, 1);
    // This flag was not set in the file, so a zero among flags that are set shows that the bytes
    // are not mixed up.
    EXPECT_EQ(mesh->receiveRuntimeShadow, 0);
    EXPECT_EQ(mesh->isVFXMesh, 1);
    EXPECT_EQ(mesh->materialColor.x, 0.5f);
    EXPECT_EQ(mesh->bonesUsed, (std::vector<uint32_t>{4, 2}));
    EXPECT_EQ(mesh->scale.y, 2.0f);
    // The index is resolved from the names alone, while the chunk needs a loaded mesh, and no
    // manager was given.
    EXPECT_EQ(mesh->GetChunk(), nullptr) << "no mesh was loaded";

    const ObjectNodeMeshBlueprint* defaults = root.children[1]->AsMeshBlueprint();
    ASSERT_NE(defaults, nullptr);
    // This node names no mesh and still has index 0, the same as the wheel's real match, so an
    // index of 0 does not prove that a mesh was found.
    EXPECT_EQ(defaults->meshIndex, 0u);
    EXPECT_TRUE(defaults->materialObject.IsEmpty());
    EXPECT_EQ(defaults->isVFXMesh, 0);
    EXPECT_EQ(defaults->materialColor.x, 1.0f);
    EXPECT_TRUE(defaults->bonesUsed.empty());
    EXPECT_EQ(defaults->scale.z, 3.0f);
}

TEST(ModelHierarchyGFF, ExportsGoToTheirNodeOrTheModelAndTheGameObjectsTransformIsDropped)
{
    ModelFile file;
    file.name = "banner";
    // Each entry is name, tag, controller type and export index. At model level tag 33 is kept;
    // tag 24 belongs to a node and tag 4 is dropped, so neither "loose" entry arrives anywhere.
    file.exports = {{"model_tint", 33, 9, 0}, {"loose_colour", 24, 9, 1}, {"loose_rotation", 4, 2, 2}};
    ModelFileNode cloth = HierarchyNode("cloth");
    // At node level tag 24 stays with the node and tag 35 moves up to the model, while tags 4 and
    // 5, the turn and the move, are dropped.
    cloth.exports = {{"wave", 24, 9, 3}, {"turn", 4, 2, 4}, {"move", 5, 0, 5}, {"alpha", 35, 3, 6}};
    file.nodes.push_back(cloth);
    const std::shared_ptr<ObjectBlueprint> banner = ReadModel(file);
    ASSERT_NE(banner, nullptr);
    // The model's own export comes first, followed by the one that moved up from the node.
    EXPECT_EQ(ExportNames(banner->exports), (std::vector<std::string>{"model_tint", "alpha"}));
    ASSERT_NE(banner->rootNode, nullptr);
    ASSERT_EQ(ExportNames(banner->rootNode->exports), std::vector<std::string>{"wave"});
    const ExportRecord& wave = banner->rootNode->exports[0];
    EXPECT_EQ(wave.tagName, 24u);
    EXPECT_EQ(wave.controllerType, 9u);
    EXPECT_EQ(wave.exportIndex, 3u);
}

TEST(ModelHierarchyGFF, AModelOfBonesAndMeshesLoadsThroughTheManagerWithItsRestTransforms)
{
    HierarchyFiles folder;
    folder.Add(Fixtures::FixtureBoneChainModelFiles("arm", 4));
    folder.Add(Fixtures::FixtureMeshModelFiles("cup"));
    // A second mesh node of the arm names a mesh that is not there.
    ModelFile arm = Fixtures::FixtureBoneChainModel("arm", 4);
    // Starts from the same fixture model as the files above, so the replacement written below
    // differs just by one mesh name and one node.
    arm.referencedMeshes.push_back("arm_missing");
    ModelFileNode lost = HierarchyNode("lost", "mshh");
    lost.meshName = "arm_missing";
    lost.meshGroup = "arm_chunk";
    arm.nodes[0].children.push_back(lost);
    // Replaces the model file before the manager has asked for it; after a load the manager could
    // answer from its cache.
    folder.files["arm.mmh"] = Fixtures::WriteModelFile(arm);
    GraphicsStructuresManager manager(folder.Fetch());

    ObjectConstructionRequest request;
    // The folder's map is case-sensitive and holds "arm.mmh", so an upper-case request succeeds
    // because the manager folds the name.
    request.modelName = u"ARM";
    // Ownership passes from the interface pointer to one of the concrete type. A failed creation
    // gives null here too, which the assertion catches. The object is declared after the manager
    // and so is destroyed before it.
    std::unique_ptr<Object> object(static_cast<Object*>(manager.CreateObjectNow(request, -1).release()));
    ASSERT_NE(object, nullptr);
    const std::shared_ptr<ObjectBlueprint> blueprint = manager.FindBlueprint(u"arm");
    ASSERT_NE(blueprint, nullptr);
    // The arm's own mesh and the missing one: the failed load keeps its place in the list, so the
    // indices of mesh nodes stay right.
    ASSERT_EQ(blueprint->meshes.size(), 2u);
    ASSERT_NE(blueprint->meshes[0], nullptr);
    EXPECT_EQ(blueprint->meshes[1], nullptr) << "a mesh that cannot be had leaves an empty entry";
    EXPECT_EQ(manager.FindMesh(u"arm"), blueprint->meshes[0]) << "the mesh is the manager's cached one";
    const auto* skin = blueprint->FindNode(u"arm_skin")->AsMeshBlueprint();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetChunk(), blueprint->meshes[0]->FindChunk(u"arm_chunk"));
    // The comparison above would also hold for two null pointers; this check rules that out.
    EXPECT_NE(skin->GetChunk(), nullptr);
    EXPECT_EQ(blueprint->FindNode(u"lost")->AsMeshBlueprint()->GetChunk(), nullptr);

    // Bone k sits at the sum of unit steps along x, each turned a further quarter about z.
    const float steps[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 0.0f}};
    // Bone 0 sits at the origin turned by 90 degrees, so its x axis points along y and bone 1
    // lands at (0, 1). That one is turned by 180 in total, which puts bone 2 at (-1, 1), and at
    // 270 the step goes down y to (-1, 0).
    for (int k = 0; k < 4; ++k)
    {
        const YDBase::YDString name = YDBase::YDString::Formatted(u"arm_bone%d", k);
        const ObjectNode* node = object->FindNode(name);
        ASSERT_NE(node, nullptr) << k;
        // The turn is the one accumulated down to and including this bone, hence k + 1 quarters:
        // bone 0 already has one.
        const float angle = static_cast<float>(M_PI / 2.0 * (k + 1));
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Rows follow one another, with the translation in elements 3, 7 and 11.
        const float expected[16] = {c, -s, 0, steps[k][0], s, c, 0, steps[k][1], 0, 0, 1, 0, 0, 0, 0, 1};
        const ObjectNodeBlueprint* bone = blueprint->FindNode(name);
        for (int i = 0; i < 16; ++i)
        {
            // The object's node and the blueprint's node are both compared, since animation and
            // skinning rely on the two describing the same rest pose.
            EXPECT_NEAR(node->GetBindMatrix().m[i], expected[i], 1e-5f) << k << " element " << i;
            EXPECT_NEAR(bone->restTransform.m[i], expected[i], 1e-5f) << k << " element " << i;
        }
        // Multiplying by the stored inverse must give the identity. Its diagonal lies at elements
        // 0, 5, 10 and 15, the multiples of five tested below.
        const Math::Matrix4x4f identity = Math::Matrix4x4f::Multiply(bone->restTransform, bone->inverseRestTransform);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(identity.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f);
    }
    EXPECT_EQ(object->GetRenderableNodeCount(), 0) << "without material instances nothing is drawn";

    // The one-mesh model: its node hangs half a unit above the root and draws its chunk.
    request.modelName = u"cup";
    std::unique_ptr<Object> cup(static_cast<Object*>(manager.CreateObjectNow(request, -1).release()));
    ASSERT_NE(cup, nullptr);
    const ObjectNode* cupMesh = cup->FindNode(u"cup_mesh");
    ASSERT_NE(cupMesh, nullptr);
    // Element 11 is the z translation.
    EXPECT_NEAR(cupMesh->GetBindMatrix().m[11], 0.5f, 1e-6f);
    EXPECT_EQ(manager.FindBlueprint(u"cup")->GetBoxMaximum().x, 1.0f);
}

// The test campaign's creatures are skinned figures: their model carries the skin's box, so the
// object's bounding sphere, by which the scene culls it and places its visibility and shadow
// records, stands where the creature stands (without a box there is no sphere, and those records
// stay at the origin: a creature away from it vanished whenever the origin was out of view).
TEST(ModelHierarchyGFF, ACampaignFiguresBoundingSphereGoesWhereTheFigureStands)
{
    HierarchyFiles folder;
    folder.Add(Fixtures::CampaignMaterial::BoneChainModelFiles("figure", 3, "", true, Fixtures::CampaignMaterial::kHero));
    GraphicsStructuresManager manager(folder.Fetch());
    ObjectConstructionRequest request;
    request.modelName = u"figure";
    std::unique_ptr<Object> object(static_cast<Object*>(manager.CreateObjectNow(request, -1).release()));
    ASSERT_NE(object, nullptr);
    const std::shared_ptr<ObjectBlueprint> blueprint = manager.FindBlueprint(u"figure");
    ASSERT_NE(blueprint, nullptr);
    // A box of real height is the precondition for the sphere checks below, since an empty one
    // would say nothing about where the figure stands.
    EXPECT_GT(blueprint->GetBoxMaximum().z - blueprint->GetBoxMinimum().z, 1.0f) << "the box is the figure's height";

    // Far enough from the origin that a sphere left behind there would miss the tolerance of 1 on
    // both axes.
    object->SetPositionImmediate(Math::Vector4f(30.0f, -12.0f, 0.0f, 1.0f));
    float centre[3] = {};
    float radius = 0.0f;
    ASSERT_TRUE(object->GetBoundingSphere(centre, radius));
    EXPECT_NEAR(centre[0], 30.0f, 1.0f);
    EXPECT_NEAR(centre[1], -12.0f, 1.0f);
    // The figure is placed by its feet at z = 0 and its box rises from there, so the sphere's
    // centre is higher than the position.
    EXPECT_GT(centre[2], 0.0f);
    // A sphere around a box more than 1 high has a radius above 0.5; the upper limit guards
    // against a sphere far larger than one figure.
    EXPECT_GT(radius, 0.5f);
    EXPECT_LT(radius, 3.0f);
}

// A cut model, a cut mesh, a model whose only node is a cloth without its mesh (the root makes no
// node) and a missing model give no object; each damaged file is named in the log.
TEST(ModelHierarchyGFF, AModelThatCannotBeReadGivesNoObject)
{
    // Created before the manager so that the messages of the loads are caught.
    QmTest::LogCapture log;
    HierarchyFiles folder;
    folder.Add(Fixtures::FixtureMeshModelFiles("crate"));
    // References into a std::map survive later insertions, so adding the barrel's files below
    // doesn't disturb this one.
    std::vector<uint8_t>& crate = folder.files["crate.mmh"];
    crate.resize(crate.size() / 2);
    folder.Add(Fixtures::FixtureMeshModelFiles("barrel"));
    // Just the mesh is cut here; the barrel's model file stays whole, which is why an object is
    // still expected from it.
    std::vector<uint8_t>& barrel = folder.files["barrel.msh"];
    barrel.resize(barrel.size() / 2);
    ModelFile torn = Fixtures::FixtureClothModel("torn");
    // Taken as a copy because the tree it hangs in is replaced below, where the cloth becomes the
    // only node.
    ModelFileNode cloth = torn.nodes[0].children.back();
    // Without its mesh group the cloth can be read but makes no node, so the failure comes while
    // building the object and not while reading the file.
    cloth.cloth->meshGroup = false;
    torn.nodes = {cloth};
    folder.files["torn.mmh"] = Fixtures::WriteModelFile(torn);
    GraphicsStructuresManager manager(folder.Fetch());
    ObjectConstructionRequest request;
    // The order matters, because the log lines are compared in sequence. "absent" adds no error
    // line: a missing file isn't a damaged one.
    for (const char16_t* name : {u"crate", u"absent", u"torn"})
    {
        request.modelName = name;
        EXPECT_EQ(manager.CreateObjectNow(request, -1), nullptr) << HierarchyText(name);
    }
    request.modelName = u"barrel";
    std::unique_ptr<Graphics::IBaseObject> meshless = manager.CreateObjectNow(request, -1);
    EXPECT_NE(meshless, nullptr) << "a model whose mesh is damaged is built without it";
    const std::vector<std::string> lines = log.Lines("Error");
    // Three lines for four requests, and each damaged file is reported once. The barrel's line
    // names the mesh, not the model.
    const std::vector<std::string> expected = {
        "Models: \"crate.mmh\" is refused: it is cut or damaged",
        "Models: \"torn.mmh\" builds no object (its root node makes none); it shows as missing",
        "Models: \"barrel.msh\" is refused: it is cut or damaged",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ModelHierarchyGFF, DamagedCyclicAndRunawayDocumentsAreRefused)
{
    ModelFile good;
    good.name = "good";
    good.nodes.push_back(HierarchyNode("root"));
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(good);
    // The base document must be accepted first; otherwise the refusals of its altered copies would
    // prove nothing.
    ASSERT_FALSE(Refuses(bytes));

    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 28);
    std::vector<uint8_t> older = bytes;
    // The version text follows the four-byte file type, so it occupies bytes 4 to 7. Nothing else
    // changes, and the version alone has to cause the refusal.
    std::memcpy(older.data() + 4, "V3.2", 4);
    // A well-formed file of another kind, in contrast to the damaged ones.
    const std::vector<uint8_t> mesh = Fixtures::WriteMeshFile(Fixtures::FixtureTriangleMesh("m", "c"));

    // A node that lists its own parent, and one that lists a node of another branch.
    ModelFile cyclic = good;
    cyclic.nodes[0].children.push_back(HierarchyNode("child"));
    // Links are node numbers. The root is 0, so its child lists its own parent, and a reader that
    // followed it would go round without end.
    cyclic.nodes[0].children[0].links = {0};
    ModelFile shared = good;
    shared.nodes[0].children = {HierarchyNode("a"), HierarchyNode("b")};
    shared.nodes[0].children[1].children.push_back(HierarchyNode("c"));
    // Numbered root 0, a 1, b 2 and c 3, so "a" also lists the child of "b" and c would have two
    // parents.
    shared.nodes[0].children[0].links = {3};

    // Builds the tree from the leaf upwards: each turn wraps the present node in a new parent. A
    // depth of 1 is the leaf alone, and 257 adds 256 parents.
    const auto chain = [](uint32_t depth)
    {
        ModelFile deep;
        deep.name = "deep";
        ModelFileNode node = HierarchyNode("leaf");
        for (uint32_t i = 1; i < depth; ++i)
        {
            ModelFileNode parent = HierarchyNode("n" + std::to_string(i));
            // The node is moved into its parent before the parent takes its place, so the growing
            // tree isn't copied at each level.
            parent.children.push_back(std::move(node));
            node = std::move(parent);
        }
        deep.nodes.push_back(std::move(node));
        return Fixtures::WriteModelFile(deep);
    };

    ModelFile bones = good;
    // One more than the largest table the blueprint allows.
    bones.boneCount = ObjectBlueprint::kMaxTableSize + 1;
    ModelFile exports = good;
    // The largest 32-bit count; a table sized from it would need over four billion entries.
    exports.exportCount = 0xFFFFFFFFu;
    // A bone list whose stored count runs past the bytes.
    ModelFile skinned = good;
    ModelFileNode skin = HierarchyNode("skin", "mshh");
    // Unusual values, so that the search for the count followed by these three finds the bone list
    // and not some other data.
    skin.bonesUsed = {7001, 7002, 7003};
    skinned.nodes[0].children.push_back(skin);
    std::vector<uint8_t> longList = Fixtures::WriteModelFile(skinned);
    const size_t list = FindWords(longList, {3, 7001, 7002, 7003});
    ASSERT_NE(list, std::string::npos);
    const uint32_t huge = 60000;
    // Just the stored count changes, from 3 to 60000. At four bytes an entry the list would need
    // 240000 bytes, far beyond the end of this small file.
    std::memcpy(longList.data() + list, &huge, 4);

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"the header alone", header},
        {"GFF V3.2", older},
        {"a mesh file", mesh},
        {"cut in half", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
        {"a cycle", Fixtures::WriteModelFile(cyclic)},
        {"a shared subtree", Fixtures::WriteModelFile(shared)},
        {"257 levels", chain(257)},
        {"too many bones", Fixtures::WriteModelFile(bones)},
        {"too many exports", Fixtures::WriteModelFile(exports)},
        {"a list past the bytes", longList},
    };
    // The label is printed with a failure, since the bytes themselves would not tell which case it
    // was.
    for (const auto& entry : refused)
        EXPECT_TRUE(Refuses(entry.bytes)) << entry.what;
    // Together with the refused 257 this fixes the limit exactly.
    EXPECT_FALSE(Refuses(chain(256))) << "256 levels are read";
    ModelHierarchyBuilderGFF builder(nullptr);
    // A null pointer with a non-zero size has to be refused without being read.
    EXPECT_FALSE(builder.ReadFromMemory(nullptr, 100));

    // Every prefix of a model with each kind of field reads without a fault: refused, or read with
    // what lies inside the bytes.
    const std::vector<uint8_t> whole = Fixtures::WriteModelFile(Fixtures::FixtureBoneChainModel("arm", 3));
    // Starts with no bytes at all and stops one short of the whole file. The answer is ignored on
    // purpose, because a cut near the end may still leave a readable model.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        // Each prefix has an allocation of its own size, so a memory checker can notice a read
        // past the cut that would go unseen inside the full buffer.
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + size);
        ModelHierarchyBuilderGFF cut(nullptr);
        cut.ReadFromMemory(prefix.data(), prefix.size());
    }
}

TEST(ModelHierarchyGFF, EmitterMeshParticleModelsAreOwnedAndAModelNamingItselfLoadsOnce)
{
    HierarchyFiles resources;
    Fixtures::ModelFileEmitter selfish;
    // The emitter asks for the very model it is part of, which without a guard would start loading
    // that model again while it is still being read.
    selfish.meshParticleModel = "selfish";
    resources.files["selfish.mmh"] = Fixtures::WriteModelFile(Fixtures::EmitterOnlyModel("selfish", selfish));
    Fixtures::ModelFileEmitter chunky;
    chunky.meshParticleModel = "rock";
    resources.files["chunky.mmh"] = Fixtures::WriteModelFile(Fixtures::EmitterOnlyModel("chunky", chunky));
    ModelFile rock;
    rock.name = "rock";
    // A bare root is enough for an object; this model needs no mesh, so no mesh file is added.
    rock.nodes.emplace_back();
    rock.nodes.back().name = "root";
    resources.files["rock.mmh"] = Fixtures::WriteModelFile(rock);

    GraphicsStructuresManager manager(resources.Fetch());
    // Emitters get their particle model through the installed interface, so the manager has to be
    // installed before the first load.
    Graphics::IGraphicsStructuresManager::Install(&manager);
    {
        const BlueprintReference self = manager.LoadBlueprint(u"selfish");
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(resources.requests["selfish.mmh"], 1) << "the model it names is the one being read";
        const ObjectNodeEmitterBlueprint* e = self->rootNode->children[0]->AsEmitterBlueprint();
        ASSERT_NE(e, nullptr);
        // The inner request, made while the model is still being read, gives no model, and the
        // emitter falls back to sprites.
        EXPECT_EQ(e->GetMeshParticleModel(), nullptr);
        EXPECT_EQ(e->GetNodeClass(), ObjectNodeEmitterBlueprint::NodeClass::kSprites) << "no model: sprites";
    }
    // Taken after the first blueprint's scope has closed, so the difference measured below comes
    // from "chunky" alone.
    const size_t before = manager.GetObjectCount();
    {
        const BlueprintReference model = manager.LoadBlueprint(u"chunky");
        ASSERT_NE(model, nullptr);
        const ObjectNodeEmitterBlueprint* e = model->rootNode->children[0]->AsEmitterBlueprint();
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->GetMeshParticleModel(), nullptr);
        EXPECT_EQ(e->GetNodeClass(), ObjectNodeEmitterBlueprint::NodeClass::kMeshParticles);
        // The particle object's name is a fixed prefix followed by the name of the model it was
        // made from.
        EXPECT_EQ(e->GetMeshParticleModel()->GetName(), YDBase::YDString(u"ChunkyParticle_rock"));
        // The blueprint creates one object for its emitter, although nobody has asked for an
        // object of "chunky" itself.
        EXPECT_EQ(manager.GetObjectCount(), before + 1);
    }
    // Dropping the reference at the end of the scope is enough. Had the manager kept the blueprint
    // alive in its cache, the count would still be one higher.
    EXPECT_EQ(manager.GetObjectCount(), before) << "the blueprint took its model with it";
    // The interface must be cleared before the manager goes out of scope, or it would be left
    // pointing at a destroyed object for the tests that follow.
    Graphics::IGraphicsStructuresManager::Install(nullptr);
}
