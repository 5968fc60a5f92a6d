// Marker nodes read from model files: bones with their indices (0 when the file has none) in the
// object's bone table and skin transforms that are the identity at rest, use points, snap-to
// points and emitter targets as their own node kinds, none of them drawn; weapon trails and terrain
// tiles with their fields, made as drawable nodes of their kinds.

#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMarkers.h"
#include "graphics/scene/ObjectNodeTerrain.h"
#include "graphics/scene/ObjectNodeWeapontrail.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GraphicsStructures;
using Fixtures::ModelFileNode;

namespace
{
std::shared_ptr<ObjectBlueprint> ReadMarkerModel(const Fixtures::ModelFile& file)
{
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr);
    EXPECT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    return builder.GetBlueprint();
}

TEST(MarkerBlueprintGFF, BonesRegisterAtTheirIndexAndSkinToTheIdentityAtRest)
{
    Fixtures::ModelFile file = Fixtures::FixtureBoneChainModel("chain", 3);
    ModelFileNode unindexed;
    unindexed.name = "unindexed";
    unindexed.full = false;  // no 6254: index 0, not the constructed -1
    unindexed.translation = std::vector<float>{0.0f, 2.0f, 0.0f, 1.0f};
    file.nodes[0].children.push_back(unindexed);
    const std::shared_ptr<ObjectBlueprint> model = ReadMarkerModel(file);
    ASSERT_NE(model, nullptr);
    const auto* root = model->rootNode->AsBoneBlueprint();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->boneIndex, 0);
    EXPECT_TRUE(root->IsBone());
    EXPECT_EQ(root->GetNodeSize(), sizeof(ObjectNodeBone));
    const ObjectNodeBlueprint* last = root->FindChildBlueprint(u"unindexed");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->AsBoneBlueprint()->boneIndex, 0);

    std::unique_ptr<Object> object(model->CreateObject(u"chain", 0, 0, 0));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetBoneCount(), 3);
    for (int32_t i = 1; i < 3; ++i)
    {
        ObjectNode* bone = object->GetBone(i);
        ASSERT_NE(bone, nullptr) << i;
        EXPECT_EQ(bone->GetName(), YDBase::YDString(u"chain_bone") + YDBase::YDString(std::to_string(i).c_str()));
        EXPECT_EQ(bone->GetKind(), ObjectNode::kKindBone);
        EXPECT_TRUE(bone->IsNotInRenderList());
    }
    object->GetRootNode()->UpdateObjectTransforms();
    for (int32_t i = 0; i < 3; ++i)
    {
        const auto* bone = dynamic_cast<const ObjectNodeBone*>(object->GetBone(i));
        ASSERT_NE(bone, nullptr);
        const Math::Matrix4x4f product =
            Math::Matrix4x4f::Multiply(bone->GetBindMatrix(), bone->GetInverseRestTransform());
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_NEAR(product.m[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;
            EXPECT_NEAR(bone->GetSkinningRows()[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;
        }
    }
}

TEST(MarkerBlueprintGFF, UsePointsSnapPointsAndEmitterTargetsAreTheirOwnKinds)
{
    struct Case
    {
        const char* type;
        uint32_t kind;
    };
    const Case cases[] = {{"usrp", ObjectNode::kKindUsePoint},
                          {"snap", ObjectNode::kKindSnapToPoint},
                          {"emtg", ObjectNode::kKindEmitterTarget}};
    Fixtures::ModelFile file;
    file.name = "markers";
    ModelFileNode root;
    root.name = "root";
    for (const Case& c : cases)
    {
        ModelFileNode marker;
        marker.type = c.type;
        marker.name = std::string("at_") + c.type;
        marker.full = false;
        ModelFileNode below;
        below.name = std::string("below_") + c.type;
        marker.children.push_back(below);
        root.children.push_back(marker);
    }
    file.nodes.push_back(root);
    const std::shared_ptr<ObjectBlueprint> model = ReadMarkerModel(file);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object(model->CreateObject(u"markers", 0, 0, 0));
    ASSERT_NE(object, nullptr);
    for (const Case& c : cases)
    {
        const std::string name = std::string("at_") + c.type;
        ObjectNode* node = object->GetRootNode()->FindNode(YDBase::YDString(name.c_str()));
        ASSERT_NE(node, nullptr) << c.type;
        EXPECT_EQ(node->GetKind(), c.kind) << c.type;
        EXPECT_TRUE(node->IsNotInRenderList()) << c.type;
        ASSERT_EQ(node->GetChildCount(), 1u) << "the subtree below a marker is made";
    }
}

TEST(MarkerBlueprintGFF, WeaponTrailsAndTerrainTilesCarryTheirFieldsAndAreDrawableNodes)
{
    Fixtures::ModelFile file;
    file.name = "blade";
    ModelFileNode root;
    root.name = "root";
    ModelFileNode trail;
    trail.type = "wtrl";
    trail.name = "swing";
    trail.materialObject = "Weapontrail.mao";
    trail.segmentLength = 1.5f;
    trail.duration = 0.25f;
    trail.useVariationTint = 1;
    ModelFileNode badTrail = trail;
    badTrail.name = "forever";
    badTrail.duration = -3.0f;
    ModelFileNode bare;
    bare.type = "wtrl";
    bare.name = "bare";
    bare.full = false;
    ModelFileNode tile;
    tile.type = "ntrn";
    tile.name = "tile";
    tile.id = "T7";
    tile.materialObject = "Ground.mao";
    tile.materialLibrary = "Ground.mat";
    for (const ModelFileNode& node : {trail, badTrail, bare, tile})
        root.children.push_back(node);
    file.nodes.push_back(root);
    const std::shared_ptr<ObjectBlueprint> model = ReadMarkerModel(file);
    ASSERT_NE(model, nullptr);

    const ObjectNodeBlueprint* swing = model->rootNode->FindChildBlueprint(u"swing");
    ASSERT_NE(swing, nullptr);
    const ObjectNodeWeapontrailBlueprint* read = swing->AsWeapontrailBlueprint();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsWeapontrail());
    EXPECT_FLOAT_EQ(read->segmentLength, 1.5f);
    EXPECT_FLOAT_EQ(read->duration, 0.25f);
    EXPECT_EQ(read->materialObject, u"Weapontrail.mao");
    EXPECT_TRUE(read->UsesVariationTint());
    EXPECT_EQ(read->GetNodeSize(), sizeof(ObjectNodeWeapontrail));
    const ObjectNodeWeapontrailBlueprint* defaults = model->rootNode->FindChildBlueprint(u"bare")->AsWeapontrailBlueprint();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->duration, 0.0f);
    EXPECT_TRUE(defaults->materialObject.IsEmpty());
    const ObjectNodeTerrainBlueprint* terrain = model->rootNode->FindChildBlueprint(u"tile")->AsTerrainBlueprint();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->id, u"T7");
    EXPECT_EQ(terrain->materialObject, u"Ground.mao");
    EXPECT_EQ(terrain->materialLibrary, u"Ground.mat");
    EXPECT_EQ(terrain->GetNodeSize(), sizeof(ObjectNodeTerrain));

    // No driver: the trails keep no streams and nothing is drawn, yet every node is there.
    std::unique_ptr<Object> object(model->CreateObject(u"blade", 0, 0, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRenderableNodeCount(), 4);
    auto* made = dynamic_cast<ObjectNodeWeapontrail*>(object->GetRootNode()->FindNode(u"swing"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), ObjectNode::kKindWeaponTrail);
    EXPECT_EQ(made->GetSampleCount(), 0u);
    auto* forever = dynamic_cast<ObjectNodeWeapontrail*>(object->GetRootNode()->FindNode(u"forever"));
    ASSERT_NE(forever, nullptr);
    EXPECT_EQ(forever->GetSampleCount(), 0u);
    EXPECT_EQ(object->GetRootNode()->FindNode(u"tile")->GetKind(), ObjectNode::kKindTerrain);
}
}
