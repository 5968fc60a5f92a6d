// Marker nodes read from model files: bones with their indices (0 when the file has none) in the
// object's bone table and skin transforms that are the identity at rest, use points, snap-to
// points and emitter targets as their own node kinds, none of them drawn; weapon trails and terrain
// tiles with their fields, made as drawable nodes of their kinds; an emitter target tied to a node
// of another object following it with its subtree; the markers' memory figures; emitter groups
// gathering the emitters among their children.

#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterGroupBlueprint.h"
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
// Sends the fixture through the file writer and the reader, so the tests see what a stored model
// yields. A failed read is reported here without ending the test; the callers that check the
// result for null stop there.
std::shared_ptr<ObjectBlueprint> ReadMarkerModel(const Fixtures::ModelFile& file)
{
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(file);
    ModelHierarchyBuilderGFF builder(nullptr);
    EXPECT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    return builder.GetBlueprint();
}

TEST(MarkerBlueprintGFF, BonesRegisterAtTheirIndexAndSkinToTheIdentityAtRest)
{
    // The chain supplies bones with indices 0, 1 and 2, the root being index 0.
    Fixtures::ModelFile file = Fixtures::FixtureBoneChainModel("chain", 3);
    ModelFileNode unindexed;
    unindexed.name = "unindexed";
    unindexed.full = false;  // no 6254: index 0, not the constructed -1
    unindexed.translation = std::vector<float>{0.0f, 2.0f, 0.0f, 1.0f};
    // Hung below the root next to the chain, so that two bones of one model claim index 0.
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
    // Four bones give three slots: the indices are 0, 1, 2 and, for the unindexed bone, 0 again.
    ASSERT_EQ(object->GetBoneCount(), 3);
    // Starts at 1 because slot 0 is claimed by both the root and the unindexed bone; the test does
    // not fix which of them holds it.
    for (int32_t i = 1; i < 3; ++i)
    {
        ObjectNode* bone = object->GetBone(i);
        ASSERT_NE(bone, nullptr) << i;
        EXPECT_EQ(bone->GetName(), YDBase::YDString(u"chain_bone") + YDBase::YDString(std::to_string(i).c_str()));
        EXPECT_EQ(bone->GetKind(), ObjectNode::kKindBone);
        EXPECT_TRUE(bone->IsNotInRenderList());
    }
    object->GetRootNode()->UpdateObjectTransforms();
    // Slot 0 is included this time, since whichever bone holds it must also be at rest.
    for (int32_t i = 0; i < 3; ++i)
    {
        const auto* bone = dynamic_cast<const ObjectNodeBone*>(object->GetBone(i));
        ASSERT_NE(bone, nullptr);
        const Math::Matrix4x4f product =
            Math::Matrix4x4f::Multiply(bone->GetBindMatrix(), bone->GetInverseRestTransform());
        for (int k = 0; k < 16; ++k)
        {
            // In a flat 4x4 matrix the diagonal lies at 0, 5, 10 and 15, the multiples of 5. The
            // tolerance absorbs rounding from the chain's rotations. The identity equals its own
            // transpose, so this check says nothing about whether the skinning values are stored
            // by rows or by columns.
            EXPECT_NEAR(product.m[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;
            EXPECT_NEAR(bone->GetSkinningRows()[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i << " " << k;
        }
    }
}

TEST(MarkerBlueprintGFF, UsePointsSnapPointsAndEmitterTargetsAreTheirOwnKinds)
{
    // Pairs a node type in the file with the kind expected of the built node. The table is walked
    // twice, once to write the model and once to check it, and the name "at_" plus the type links
    // the two passes.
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
        // The marker is written without its optional fields, so its kind has to follow from the
        // type alone.
        marker.full = false;
        // An ordinary node under the marker, there to show that building goes on below it.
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
        // The one child is the "below_" node, so a marker does not end the walk through the tree.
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
    // Copied once the good trail is complete, so the two differ in name and duration only.
    ModelFileNode badTrail = trail;
    badTrail.name = "forever";
    // A negative duration must not keep the node from being made; below it is found by name and
    // holds no samples.
    badTrail.duration = -3.0f;
    ModelFileNode bare;
    bare.type = "wtrl";
    bare.name = "bare";
    // Leaves the trail's own fields out of the file, which lets the test read the blueprint's
    // defaults: duration 0 and an empty material.
    bare.full = false;
    ModelFileNode tile;
    tile.type = "ntrn";
    tile.name = "tile";
    tile.id = "T7";
    tile.materialObject = "Ground.mao";
    tile.materialLibrary = "Ground.mat";
    // The root receives copies, so changes to these four nodes after this loop would not reach the
    // file.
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
    // The blueprint reports the size of the node class it will make, not its own size.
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
    // Three trails and one tile. The trail with the negative duration and the one without fields
    // count too; the plain root does not.
    EXPECT_EQ(object->GetRenderableNodeCount(), 4);
    auto* made = dynamic_cast<ObjectNodeWeapontrail*>(object->GetRootNode()->FindNode(u"swing"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), ObjectNode::kKindWeaponTrail);
    // A new trail has gathered no samples yet, since the object has not been updated.
    EXPECT_EQ(made->GetSampleCount(), 0u);
    auto* forever = dynamic_cast<ObjectNodeWeapontrail*>(object->GetRootNode()->FindNode(u"forever"));
    ASSERT_NE(forever, nullptr);
    EXPECT_EQ(forever->GetSampleCount(), 0u);
    EXPECT_EQ(object->GetRootNode()->FindNode(u"tile")->GetKind(), ObjectNode::kKindTerrain);
}

TEST(MarkerBlueprintGFF, AnEmitterTargetTiedToAnotherObjectMovesItsSubtreeAfterTheNodeItFollows)
{
    Fixtures::ModelFile file = Fixtures::FixtureEmitterModel("torch");
    // This must come before the target is appended further down: until then the last child is the
    // emitter, afterwards it would be the target, which is no emitter.
    file.nodes[0].children.back().emitter->targetName = "aim";
    ModelFileNode aim;
    aim.type = "emtg";
    aim.name = "aim";
    aim.full = false;
    // Placed 2 units along the target's own z axis, to show later that children move and turn with
    // the followed node.
    ModelFileNode tip;
    tip.name = "tip";
    tip.translation = std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f};
    aim.children.push_back(tip);
    file.nodes[0].children.push_back(aim);
    const std::shared_ptr<ObjectBlueprint> model = ReadMarkerModel(file);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> torch(model->CreateObject(u"torch", 0, 0, 0));
    ASSERT_NE(torch, nullptr);
    EXPECT_TRUE(torch->IsAttachmentChanged()) << "an emitter target sets the node-dependency flag";
    // A second object without any emitter target, so its flag stays clear and contrasts with the
    // torch's.
    const std::shared_ptr<ObjectBlueprint> handModel = ReadMarkerModel(Fixtures::FixtureBoneChainModel("arm", 2));
    std::unique_ptr<Object> arm(handModel->CreateObject(u"arm", 0, 0, 0));
    ASSERT_NE(arm, nullptr);
    EXPECT_FALSE(arm->IsAttachmentChanged());
    // The two objects are moved apart, the arm to y = 3 and the torch to x = -7, so a target still
    // following its own object would end up visibly away from the hand.
    arm->SetPosition(Math::Vector4f(0.0f, 3.0f, 0.0f, 1.0f));

    auto* emitter = dynamic_cast<ObjectNodeEmitter*>(torch->GetRootNode()->FindNode(u"torch_sparks"));
    ObjectNode* target = torch->GetRootNode()->FindNode(u"aim");
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(target, nullptr);
    // The emitter must know its target node before the attach call, which is given the emitter's
    // name and not the target's.
    emitter->SetTargetNode(target);
    ObjectNode* hand = arm->GetBone(1);
    ASSERT_NE(hand, nullptr);
    ASSERT_TRUE(torch->AttachEmitterTarget(u"torch_sparks", arm.get(), hand));
    torch->SetPosition(Math::Vector4f(-7.0f, 0.0f, 0.0f, 1.0f));
    // Marks the torch so that the update below recomputes its transforms after the move. The null
    // argument means no list of drawable nodes is asked for.
    torch->MarkForUpdate();
    torch->UpdateTransform(nullptr);
    Math::Vector4f handAt;
    Math::Vector4f targetAt;
    Math::Vector4f tipAt;
    hand->GetWorldPosition(handAt);
    target->GetWorldPosition(targetAt);
    target->GetChild(0)->GetWorldPosition(tipAt);
    EXPECT_NEAR(targetAt.x, handAt.x, 1e-5f) << "the target stands on the hand, not in its own object";
    EXPECT_NEAR(targetAt.y, handAt.y, 1e-5f);
    EXPECT_NEAR(targetAt.z, handAt.z, 1e-5f);
    // The tip keeps its offset in the hand's frame (the chain's second bone is a quarter turn).
    const Math::Vector4f offset = hand->GetWorldMatrix().GetColumn(2);
    // The tip's local offset is (0, 0, 2), so in the world it is the hand's position plus twice
    // the third column of the hand's matrix. Had the target taken over the position without the
    // rotation, the quarter turn would make these checks fail.
    EXPECT_NEAR(tipAt.x, handAt.x + 2.0f * offset.x, 1e-5f);
    EXPECT_NEAR(tipAt.y, handAt.y + 2.0f * offset.y, 1e-5f);
    EXPECT_NEAR(tipAt.z, handAt.z + 2.0f * offset.z, 1e-5f);

    // Passing null for both object and node undoes the tie and still returns true. Both ends have
    // to let go: the target its dependency and the arm its entry for the attachment. The arm is
    // declared after the torch and so is destroyed first.
    EXPECT_TRUE(torch->AttachEmitterTarget(u"torch_sparks", nullptr, nullptr));
    EXPECT_EQ(target->GetHeldDependency(), nullptr);
    EXPECT_TRUE(arm->GetParentAttachments().empty());
}

TEST(MarkerBlueprintGFF, MarkersCountTheirOwnBytesOverThePlainNodes)
{
    // The names are one character long throughout, so name length cannot cause a difference
    // between the figures.
    ObjectNodeBoneBlueprint bone(u"b");
    ObjectNodeUsePointBlueprint use(u"u");
    ObjectNodeSnaptoPointBlueprint snap(u"s");
    ObjectNodeEmitterTargetBlueprint target(u"t");
    ObjectNodeBlueprint plain(u"p");
    // Starts both totals at 0 and returns the first; the second is needed for the call but not
    // compared.
    const auto figure = [](Graphics::IMemoryFootprint& of)
    {
        uint32_t bytes = 0;
        uint32_t second = 0;
        of.GetMemoryFootprint(bytes, second);
        return bytes;
    };
    const uint32_t base = figure(plain);
    // A marker blueprint adds the full size of its own class on top of the plain figure, not just
    // the difference between the two classes.
    EXPECT_EQ(figure(bone), base + sizeof(ObjectNodeBoneBlueprint));
    EXPECT_EQ(figure(use), base + sizeof(ObjectNodeUsePointBlueprint));
    EXPECT_EQ(figure(snap), base + sizeof(ObjectNodeSnaptoPointBlueprint));
    EXPECT_EQ(figure(target), base + sizeof(ObjectNodeEmitterTargetBlueprint));

    // The nodes are made without an object, which is enough for asking their size.
    ObjectNode plainNode(nullptr, &plain);
    ObjectNodeBone boneNode(nullptr, &bone);
    ObjectNodeEmitterTarget targetNode(nullptr, &target);
    // Nodes count differently from blueprints: a bone node adds just what its class has beyond
    // ObjectNode, and the emitter target node adds nothing.
    EXPECT_EQ(figure(boneNode), figure(plainNode) + sizeof(ObjectNodeBone) - sizeof(ObjectNode));
    EXPECT_EQ(figure(targetNode), figure(plainNode));
}

TEST(MarkerBlueprintGFF, EmitterGroupsGatherTheEmittersAmongTheirChildrenAndDrawThemTogether)
{
    Fixtures::ModelFile file = Fixtures::FixtureEmitterModel("brazier");
    // The emitter is copied out before it is removed from the root, since it is to sit under the
    // group instead.
    ModelFileNode sparks = file.nodes[0].children.back();
    file.nodes[0].children.pop_back();
    ModelFileNode group;
    group.type = "nemg";
    group.name = "flames";
    group.materialObject = Fixtures::FixtureModelMaterial;
    ModelFileNode plain;
    plain.name = "holder";
    // The same emitter under another name, placed inside a plain holder. It is a grandchild of the
    // group and must not become a member.
    ModelFileNode deeper = sparks;
    deeper.name = "deeper";
    plain.children.push_back(deeper);
    // Assigned after the holder has received its child, because the list stores copies.
    group.children = {sparks, plain};
    // A group with neither material nor children, to show that the material reads as empty when
    // the file has none.
    ModelFileNode bare;
    bare.type = "nemg";
    bare.name = "bare";
    bare.full = false;
    file.nodes[0].children.push_back(group);
    file.nodes[0].children.push_back(bare);
    const std::shared_ptr<ObjectBlueprint> model = ReadMarkerModel(file);
    ASSERT_NE(model, nullptr);
    const ObjectNodeEmitterGroupBlueprint* read = model->FindNode(u"flames")->AsEmitterGroupBlueprint();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEmitterGroup());
    EXPECT_EQ(read->materialObject, YDBase::YDString(Fixtures::FixtureModelMaterial));
    EXPECT_EQ(read->GetNodeSize(), sizeof(ObjectNodeEmitterGroup));
    EXPECT_TRUE(model->FindNode(u"bare")->AsEmitterGroupBlueprint()->materialObject.IsEmpty());

    std::unique_ptr<Object> brazier(model->CreateObject(u"brazier", 0, 0, 0));
    ASSERT_NE(brazier, nullptr);
    auto* made = dynamic_cast<ObjectNodeEmitterGroup*>(brazier->GetRootNode()->FindNode(u"flames"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), ObjectNode::kKindEmitterGroup);
    // Child 0 is the sparks emitter, because it comes first in the group's list; the holder
    // follows it.
    auto* member = dynamic_cast<ObjectNodeEmitter*>(made->GetChild(0));
    ASSERT_NE(member, nullptr);
    // Compares the whole list, so a second entry for the same emitter or an entry for the deeper
    // one would fail.
    ASSERT_EQ(made->GetMembers(), std::vector<ObjectNodeEmitter*>{member}) << "its children only, each once";
    EXPECT_NE(member->GetRenderFlags() & ObjectNodeEmitterGroupBlueprint::kDrawnByGroupFlag, 0u);
    auto* below = dynamic_cast<ObjectNodeEmitter*>(brazier->GetRootNode()->FindNode(u"deeper"));
    ASSERT_NE(below, nullptr);
    // The emitter below the holder lacks the flag, so being somewhere under a group is not enough
    // to hand over its drawing.
    EXPECT_EQ(below->GetRenderFlags() & ObjectNodeEmitterGroupBlueprint::kDrawnByGroupFlag, 0u);
    // Starts as null so that the check after the update proves the call set it.
    Object::RenderableArray* drawn = nullptr;
    brazier->UpdateTransform(&drawn);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->Contains(made)) << "the group draws as one of the object's nodes";
    // Bound again (a rebuilt tree binds its nodes again), the members stay as they were.
    brazier->GetRootNode()->BindToObject();
    // Binding gathers the members, so a second run that simply appended would give 2 here.
    EXPECT_EQ(made->GetMembers().size(), 1u);
}
}
