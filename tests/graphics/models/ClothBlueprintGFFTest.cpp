// Cloths read from model files: the "nclt" fields with what missing ones give, the attachments, and
// mesh groups whose counts claim more than their lists hold.
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeCloth.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// The file's cloth blueprint; the model is kept alive by `model`.
const ObjectNodeClothBlueprint* ReadCloth(const Fixtures::ModelFile& file, std::shared_ptr<ObjectBlueprint>& model)
{
    // The model goes through the real byte format in memory, so a test has to finish changing the
    // file structure before calling this.
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr);
    // ASSERT macros cannot be used in a function that returns a value, so a failed read is
    // recorded here and the caller's check on the result ends the test.
    EXPECT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    model = builder.GetBlueprint();
    if (!model || !model->rootNode)
        return nullptr;
    // Only direct children of the root are searched, and the first cloth wins. The returned
    // pointer belongs to the tree, so it is valid only as long as the caller's `model`.
    for (const auto& child : model->rootNode->children)
        if (const ObjectNodeClothBlueprint* cloth = child->AsClothBlueprint())
            return cloth;
    return nullptr;
}
}

TEST(ClothBlueprintGFF, FieldsAttachmentsAndTheMeshGroup)
{
    Fixtures::ModelFile file = Fixtures::FixtureClothModel("caped");
    Fixtures::ModelFileCloth& cloth = *file.nodes[0].children.back().cloth;
    cloth.tearable = 1;
    cloth.cooked = {1, 2, 3};
    cloth.attachments = {{1, ""}, {2, "shoulder"}};
    std::shared_ptr<ObjectBlueprint> model;
    const ObjectNodeClothBlueprint* b = ReadCloth(file, model);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetName(), YDBase::YDString(u"caped_cape"));
    EXPECT_FLOAT_EQ(b->description.thickness, 0.01f);
    EXPECT_FLOAT_EQ(b->description.wakeUpCounter, 0.4f);
    // Missing physical fields read as 0, not as the constructed values.
    EXPECT_EQ(b->description.bendingStiffness, 0.0f);
    EXPECT_EQ(b->description.solverIterations, 0u);
    // The file's tearable field arrives as a bit in the flags, and no other bit may be set.
    EXPECT_EQ(b->description.flags, ObjectNodeClothBlueprint::kFlagTearable);
    EXPECT_EQ(b->description.groupsMask, 0u);
    EXPECT_EQ(b->description.cookedMesh, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(b->description.attachments.size(), 2u);
    EXPECT_EQ(b->description.attachments[1].kind, 2);
    EXPECT_EQ(b->description.attachments[1].shapeName, YDBase::YDString(u"shoulder"));
    EXPECT_TRUE(b->description.attachments[0].shapeName.IsEmpty()) << "type 1 reads no shape name";
    const MeshChunk* chunk = b->GetMeshChunk();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->name, YDBase::YDString(u"caped_cape_group"));
    EXPECT_EQ(chunk->vertexCount, 4u);
    // This is not the number of indices: the group has 6 of them but spans 4 vertices.
    EXPECT_EQ(chunk->indexRange, 4u);
    // 4 vertices of 32 bytes make 128, and 6 indices of 4 bytes make 24. The damaged groups in the
    // next test are measured against these sizes.
    EXPECT_EQ(chunk->vertexCopy.size(), 128u);
    EXPECT_EQ(chunk->indexCopy.size(), 24u);
    EXPECT_EQ(b->description.vertexCount, 4u);
    int32_t counter = 0;
    // A usable mesh chunk is enough to build a node, even with null for every pointer argument.
    // This is the counterpart to the null results below.
    EXPECT_NE(b->CreateNode(counter, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(ClothBlueprintGFF, GroupsClaimingMoreThanTheirListsGiveNoChunkAndNoNode)
{
    struct Case
    {
        const char* what;
        void (*damage)(Fixtures::ModelFileCloth&);
    };
    // Each entry spoils one thing in an otherwise good cloth, so a failure has a single cause. The
    // claims pass the stored bytes by little: 5 * 32 = 160 and 4 * 36 = 144 against 128, and 7 * 4
    // = 28 against 24.
    const Case cases[] = {
        {"a vertex more than the bytes", [](Fixtures::ModelFileCloth& c) { c.vertexCount = 5; }},
        {"a larger vertex than the bytes", [](Fixtures::ModelFileCloth& c) { c.vertexSize = 36; }},
        {"an index more than the bytes", [](Fixtures::ModelFileCloth& c) { c.indexCount = 7; }},
        {"no vertex bytes", [](Fixtures::ModelFileCloth& c) { c.vertices.clear(); }},
        {"no declaration", [](Fixtures::ModelFileCloth& c) { c.declaration.clear(); }},
        {"no mesh group", [](Fixtures::ModelFileCloth& c) { c.meshGroup = false; }},
    };
    for (const Case& c : cases)
    {
        // A fresh model for each case keeps one damage from carrying over into the next.
        Fixtures::ModelFile file = Fixtures::FixtureClothModel("caped");
        c.damage(*file.nodes[0].children.back().cloth);
        std::shared_ptr<ObjectBlueprint> model;
        const ObjectNodeClothBlueprint* b = ReadCloth(file, model);
        // Damage costs the cloth its chunk, not its place in the tree: the blueprint is still
        // found.
        ASSERT_NE(b, nullptr) << c.what << ": the model still loads";
        EXPECT_EQ(b->GetMeshChunk(), nullptr) << c.what;
        int32_t counter = 0;
        // Without a chunk CreateNode answers null, so whoever builds nodes from a loaded model has
        // to expect that.
        EXPECT_EQ(b->CreateNode(counter, nullptr, nullptr, nullptr, nullptr), nullptr) << c.what;
    }
}
