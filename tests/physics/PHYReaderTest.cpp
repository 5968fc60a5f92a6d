/*
 * Checks how PHY documents are walked and what the walk builds. Small trees of PhyFileStruct are
 * written to bytes, and the reader turns those into a sequence of builder calls. The first tests
 * record the calls as text, so order, defaults and skipped parts can be compared literally. Later
 * ones read the same bytes into a blueprint, or drive the blueprint builder by hand, and look at
 * the bodies, shapes and joints on its nodes. The calls carry no handles, so the builder works on
 * whatever was begun last: begin and end calls must nest, and the tests give a shape's or joint's
 * type before its values.
 */
#include "physics/PHYReader.h"

#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PHYToBlueprintBuilder.h"
#include "physics/PhysicsManager.h"
#include "tools/fixtures/PhyRecordingBuilder.h"
#include "tools/fixtures/PhyFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Fixtures::PhyFileStruct;

// A shape that sets few fields, so the walk has to supply the rest. Field 6058 comes out as
// SetShapeType(2) and 6241 as SetShapeName, while the dimensions lie one level deeper, in a struct
// of their own under 6998.
PhyFileStruct PhyTestBox()
{
    PhyFileStruct shape{"shap"};
    shape.ints = {{6058, 2}};
    shape.strings = {{6241, "lid"}};
    shape.flags = {{6069, 1}};
    PhyFileStruct values{"boxs"};
    values.vectors = {{6071, {1.0f, 2.0f, 3.0f}}};
    shape.values.push_back({6998, values});
    return shape;
}

PhyFileStruct PhyTestRevolute()
{
    PhyFileStruct joint{"jnt "};
    // The trailing space belongs to the tag, which is four characters long.
    joint.ints = {{6079, 8}};
    joint.strings = {{6078, "door"}};
    // As with shapes, the values of one joint kind sit in a nested struct, here under 6080; its
    // 6109 comes out as SetRevoluteFlags(3).
    PhyFileStruct values{"revj"};
    values.ints = {{6109, 3}};
    joint.values.push_back({6080, values});
    return joint;
}

// A model with one node holding a body of a box and a revolute joint.
PhyFileStruct PhyTestAsset()
{
    PhyFileStruct body{"cobj"};
    body.ints = {{6057, 2}};
    // The order matters: other tests reach the box as child 0 of the body and the joint as child
    // 1, and the walk reports them in this order.
    body.children = {PhyTestBox(), PhyTestRevolute()};
    PhyFileStruct node{"node"};
    node.strings = {{6000, "root"}};
    node.children = {body};
    PhyFileStruct root{"mdlh"};
    // The ending is dropped on the way out, so the walk reports the name as chest.
    root.strings = {{6000, "chest.MMH"}};
    root.floats = {{6237, 0.5f}};
    root.children = {node};
    return root;
}

// Returns the recorded calls, and through the optional pointer whether the document was accepted.
// A refused document gives an empty list, so callers can tell it from one that was walked.
std::vector<std::string> PhyRead(const std::vector<uint8_t>& bytes, bool* result = nullptr)
{
    Fixtures::PhyRecordingBuilder builder;
    const bool read = GraphicsStructures::PHYReader::Walk(bytes.data(), bytes.size(), builder);
    if (result)
        *result = read;
    return builder.calls;
}

TEST(PHYReader, ReportsTheWholeAssetInWalkOrderWithDefaults)
{
    // The asset sets just a handful of these values. The others are reported all the same with
    // their defaults, such as density 10, collision group 31 and infinite joint force, so a
    // builder hears a full set of values for each body, shape and joint. The body's own values
    // come before its children.
    const std::vector<std::string> expected = {
        "BeginPHY(\"chest\")", "SetRootValue(0.5)", "BeginNode(\"root\")", "BeginCollisionObject()",
        "SetDensity(10)", "SetBodyValue(0)", "SetBodyType(2)", "SetBodyCollisionGroup(0)",
        // The box: only the static-geometry flag, so the "any" and solid bits join it.
        "BeginShape()", "SetShapeType(2)", "SetShapeName(\"lid\")", "SetShapeTransform((0 0 0 1),(0 0 0 1))",
        "SetMaterialName(\"\")", "SetVolume(0)", "SetShapeCollisionGroup(31)", "SetAllowEmitterSpawn(0)",
        "SetGroupMask(0x80002020)", "SetFadeable(0)", "SetBoxDimensions(1,2,3)", "EndShape()",
        "BeginJoint()", "SetJointType(8)", "SetJointTarget(\"door\")", "SetLocalNormals((1 0 0),(1 0 0))",
        "SetLocalAnchors((0 0 0),(0 0 0))", "SetLocalAxes((0 0 1),(0 0 1))", "SetMaxForce(inf)",
        "SetMaxTorque(inf)", "SetCollisionEnabled(1)", "SetRevoluteLimit((0 0 1),(0 0 1))",
        "SetRevoluteProjection(0,1,0.0872664)", "SetRevoluteFlags(3)", "SetRevoluteSpring((0 0 0))",
        "SetRevoluteMotor(inf,0,0)", "EndJoint()", "EndCollisionObject()", "EndNode()"};
    bool read = false;
    EXPECT_EQ(PhyRead(Fixtures::WritePhyFile(PhyTestAsset()), &read), expected);
    EXPECT_TRUE(read);
}

TEST(PHYReader, RefusesWhatIsNoDocumentWithoutACall)
{
    std::vector<uint8_t> bytes = Fixtures::WritePhyFile(PhyTestAsset());
    // Set to true so that the false below has to come from the reader.
    bool read = true;
    // 28 bytes is the longest prefix taken here as too short to be a document; the test of every
    // cut starts at 29.
    const std::vector<uint8_t> shortBuffer(bytes.begin(), bytes.begin() + 28);
    EXPECT_TRUE(PhyRead(shortBuffer, &read).empty());
    EXPECT_FALSE(read);
    std::vector<uint8_t> foreign = bytes;
    // Four changed bytes at offset 4 are enough to refuse a document that is otherwise intact.
    std::memcpy(foreign.data() + 4, "V3.2", 4);
    EXPECT_TRUE(PhyRead(foreign, &read).empty());
    EXPECT_FALSE(read);
    Fixtures::PhyRecordingBuilder builder;
    // A null pointer is refused even when the size claims 100 bytes.
    EXPECT_FALSE(GraphicsStructures::PHYReader::Walk(nullptr, 100, builder));
    EXPECT_TRUE(builder.calls.empty());
}

// A whole asset walks whole; one cut inside its data walks what lies in its bytes and says it was
// not whole; one whose field tables are damaged is refused before the builder hears anything.
TEST(PHYReader, ACutAssetIsReportedAndOneWithDamagedDefinitionsIsRefused)
{
    const std::vector<uint8_t> bytes = Fixtures::WritePhyFile(PhyTestAsset());
    Fixtures::PhyRecordingBuilder builder;
    bool whole = false;
    // This overload answers two questions: the return value says whether the document was walked
    // at all, and the last argument whether everything it names lay within its bytes.
    EXPECT_TRUE(GraphicsStructures::PHYReader::Walk(bytes.data(), bytes.size(), builder, whole));
    EXPECT_TRUE(whole);

    // Cut where the walk still finds the root, but not every child it names.
    bool anyShort = false;
    for (size_t size = bytes.size() - 1; size > bytes.size() / 2; --size)
    {
        Fixtures::PhyRecordingBuilder cut;
        // Both conditions are needed, since a refused document is not a cut one: the walk has to
        // succeed and still report that something was missing.
        if (GraphicsStructures::PHYReader::Walk(bytes.data(), size, cut, whole) && !whole)
            anyShort = true;
    }
    EXPECT_TRUE(anyShort) << "a cut asset is never whole";

    // The first field entry's type word with reserved bits set.
    std::vector<uint8_t> damaged = bytes;
    uint32_t tableOffset = 0;
    // The field table's offset is stored 8 bytes into the data that follows the first 28 bytes, so
    // at bytes 36 to 39. It is copied out because a byte buffer gives no promise of alignment.
    std::memcpy(&tableOffset, damaged.data() + 28 + 8, 4);
    // The type word starts 4 bytes into the field entry, and + 3 picks its last byte. In a
    // little-endian word the XOR with 0x0F therefore flips bits 24 to 27.
    damaged[tableOffset + 4 + 3] ^= 0x0F;
    Fixtures::PhyRecordingBuilder refused;
    EXPECT_FALSE(GraphicsStructures::PHYReader::Walk(damaged.data(), damaged.size(), refused, whole));
    EXPECT_TRUE(refused.calls.empty());
}

TEST(PHYReader, EmptyRootGivesOnlyTheNameAndValue)
{
    PhyFileStruct root{"mdlh"};
    // A root without fields or children is still a valid document: the name defaults to empty and
    // the value to 0, and no node is begun.
    EXPECT_EQ(PhyRead(Fixtures::WritePhyFile(root)),
              (std::vector<std::string>{"BeginPHY(\"\")", "SetRootValue(0)"}));
    // The ending is removed at the end of the name alone; in the middle it stays.
    root.strings = {{6000, "a.mmh.b"}};
    EXPECT_EQ(PhyRead(Fixtures::WritePhyFile(root)).front(), "BeginPHY(\"a.mmh.b\")");
}

TEST(PHYReader, GroupMasksComposeFromTheirFlags)
{
    struct Case
    {
        std::vector<std::pair<uint32_t, uint8_t>> flags;
        const char* mask;
    };
    // The flags do not simply add up. 6069 alone gives 0x80002020, but with 6252 beside it the bit
    // 0x2000 is gone and 0x80000020 is left. 6063 sets all the bits, and 6064 by itself gives
    // none.
    const Case cases[] = {
        {{}, "SetGroupMask(0x0)"},
        {{{6063, 1}}, "SetGroupMask(0xffffffff)"},
        {{{6069, 1}}, "SetGroupMask(0x80002020)"},
        {{{6069, 1}, {6252, 1}}, "SetGroupMask(0x80000020)"},
        {{{6064, 1}}, "SetGroupMask(0x0)"},
        {{{6068, 1}, {6305, 1}}, "SetGroupMask(0x82000008)"},
    };
    for (const Case& c : cases)
    {
        PhyFileStruct root = PhyTestAsset();
        PhyFileStruct& shape = root.children[0].children[0].children[0];
        // Replaces the box's own flags instead of adding to them, or its 6069 would show up in
        // every mask.
        shape.flags = c.flags;
        const std::vector<std::string> calls = PhyRead(Fixtures::WritePhyFile(root));
        // The asset has a single shape, so finding the mask anywhere in the calls is enough to tie
        // it to that shape.
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.mask), calls.end()) << c.mask;
    }
}

TEST(PHYReader, UnsupportedKindsAbortAndMisplacedStructsAreSkipped)
{
    PhyFileStruct root = PhyTestAsset();
    PhyFileStruct& body = root.children[0].children[0];
    // The struct keeps its box values, but with kind 6 the shape is aborted before they are read,
    // hence no SetBoxDimensions below.
    body.children[0].ints = {{6058, 6}};
    body.children[1].ints = {{6079, -1}};
    PhyFileStruct fixed{"jnt "};
    // Kind 3 needs no values struct, so this joint ends normally while the one of kind -1 is
    // aborted.
    fixed.ints = {{6079, 3}};
    body.children.push_back(fixed);
    PhyFileStruct convex{"shap"};
    // A convex shape without cooked data is not aborted: the builder is told of a mesh of size 0
    // and the shape ends as usual.
    convex.ints = {{6058, 4}};
    body.children.push_back(convex);
    // A body at the root and a shape under a node are not where they may stand.
    root.children.push_back(body);
    // This goes through root again and not through body, because the push above may have moved the
    // nodes body refers into.
    root.children[0].children.push_back(PhyTestBox());
    const std::vector<std::string> calls = PhyRead(Fixtures::WritePhyFile(root));
    const auto count = [&](const char* call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_EQ(count("AbortShape()"), 1);
    EXPECT_EQ(count("AbortJoint()"), 1);
    EXPECT_EQ(count("EndJoint()"), 1);
    EXPECT_EQ(count("EndShape()"), 1);
    EXPECT_EQ(count("SetCookedMesh(0)"), 1);
    EXPECT_EQ(count("BeginCollisionObject()"), 1);
    // The two are the shape of kind 6 and the convex one. The box under the node and the shapes in
    // the body at the root are never begun.
    EXPECT_EQ(count("BeginShape()"), 2);
    EXPECT_EQ(count("SetBoxDimensions(1,2,3)"), 0);
}

TEST(PHYReader, CyclesAndDeepChainsAreSkippedAndTheReadStillEnds)
{
    // Node 1 lists the root's own node again: the second visit is refused.
    PhyFileStruct root = PhyTestAsset();
    // Struct 1 is the node itself, the root being struct 0, so the node becomes its own child.
    root.children[0].links = {1};
    bool read = false;
    std::vector<std::string> calls = PhyRead(Fixtures::WritePhyFile(root), &read);
    EXPECT_TRUE(read);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginNode(\"root\")"), 1);

    PhyFileStruct deep{"mdlh"};
    // Follows the newest node down. Each child list gets one element and never grows again, so the
    // pointer stays valid.
    PhyFileStruct* at = &deep;
    for (uint32_t i = 0; i < GraphicsStructures::PHYReader::kMaxDepth + 10; ++i)
    {
        at->children.push_back(PhyFileStruct{"node"});
        at = &at->children.back();
    }
    calls = PhyRead(Fixtures::WritePhyFile(deep), &read);
    EXPECT_TRUE(read);
    // Of kMaxDepth + 10 nested nodes the first kMaxDepth are reported and the last 10 skipped.
    // Going too deep does not fail the read, and each node begun is also ended.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginNode(\"\")"), GraphicsStructures::PHYReader::kMaxDepth);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndNode()"), GraphicsStructures::PHYReader::kMaxDepth);
}

TEST(PHYReader, EveryCutOfTheAssetReadsWithinItsBytes)
{
    const std::vector<uint8_t> whole = Fixtures::WritePhyFile(PhyTestAsset());
    // Whether a cut is accepted is left open: a refused one makes no calls, and the counts below
    // then match at zero.
    for (size_t size = 29; size < whole.size(); ++size)
    {
        // A copy of exactly that size, so a read past it is seen by the sanitizers.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::vector<std::string> calls = PhyRead(cut);
        const auto count = [&](const char* call) { return std::count(calls.begin(), calls.end(), call); };
        // BeginNode carries the node's name, so it is matched by prefix; rfind with position 0
        // tests just the start of the string.
        const auto nodes = std::count_if(calls.begin(), calls.end(),
                                         [](const std::string& call) { return call.rfind("BeginNode(", 0) == 0; });
        // A builder keeps track of nesting by these pairs, so even a walk that runs out of bytes
        // must close what it opened. A shape may close either way, by EndShape or AbortShape.
        EXPECT_EQ(nodes, count("EndNode()"));
        EXPECT_EQ(count("BeginShape()"), count("EndShape()") + count("AbortShape()"));
    }
}

// ---- Into a blueprint

std::shared_ptr<GraphicsStructures::ObjectBlueprint> PhyTestBlueprint()
{
    // The name matches the asset's without its ending, and the tree is a bare root, so any other
    // node a test names is unknown to it.
    auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    blueprint->name = u"chest";
    blueprint->rootNode = std::make_unique<GraphicsStructures::ObjectNodeBlueprint>(u"root");
    return blueprint;
}

TEST(PHYToBlueprintBuilder, PlacesTheBodyOnTheNamedNode)
{
    auto blueprint = PhyTestBlueprint();
    GraphicsStructures::PHYReader reader(blueprint);
    const std::vector<uint8_t> bytes = Fixtures::WritePhyFile(PhyTestAsset());
    ASSERT_TRUE(reader.ReadFromMemory(bytes.data(), bytes.size(), GraphicsStructures::PHYReader::kModeBlueprint));
    const Physics::RigidBodyPrototype* body = blueprint->rootNode->GetRigidBodyPrototype();
    ASSERT_NE(body, nullptr);
    // A body is named after the asset and its node, joined by a dot.
    EXPECT_EQ(body->name, YDBase::YDString(u"chest.root"));
    EXPECT_EQ(body->motionKind, Physics::RigidBodyPrototype::kStatic);
    EXPECT_FLOAT_EQ(blueprint->physicsAssetValue, 0.5f);
    ASSERT_EQ(body->GetShapes().size(), 1u);
    const auto& box = static_cast<const Physics::BoxShapePrototype&>(*body->GetShapes()[0]);
    EXPECT_EQ(box.GetKind(), Physics::ShapePrototype::kBox);
    // The dimensions are taken as half extents as they stand: 3 stays 3 and is not halved.
    EXPECT_FLOAT_EQ(box.halfExtents.z, 3.0f);
    EXPECT_EQ(box.collisionGroupsMask, 0x80002020u);
    EXPECT_EQ(box.collisionGroup, 31);
    // The walk reports a material name even when it is empty, and the shape still counts as having
    // a material.
    EXPECT_EQ(box.hasMaterial, 1);
    ASSERT_EQ(body->GetJoints().size(), 1u);
    const auto& joint = static_cast<const Physics::RevoluteJointPrototype&>(*body->GetJoints()[0]);
    EXPECT_EQ(joint.GetKind(), Physics::JointPrototype::kRevolute);
    // The joint's name is the target given by SetJointTarget.
    EXPECT_EQ(joint.name, YDBase::YDString(u"door"));
    EXPECT_EQ(joint.flags, 3u);
    EXPECT_TRUE(std::isinf(joint.maxForce));
}

TEST(PHYToBlueprintBuilder, UnknownNodesBecomeMeshNodesThatLaterNodesReuse)
{
    auto blueprint = PhyTestBlueprint();
    GraphicsStructures::PHYToBlueprintBuilder builder;
    builder.Attach(blueprint);
    builder.BeginPHY(u"chest");
    // Round one finds no lid under the root and creates it; round two has to find that same node,
    // so the root still has one child afterwards. The densities 1 and 2 tell the two bodies apart.
    for (int i = 0; i < 2; ++i)
    {
        builder.BeginNode(u"root");
        builder.BeginNode(u"lid");
        builder.BeginCollisionObject();
        builder.SetDensity(static_cast<float>(i + 1));
        builder.EndCollisionObject();
        builder.EndNode();
        builder.EndNode();
    }
    ASSERT_EQ(blueprint->rootNode->children.size(), 1u);
    const GraphicsStructures::ObjectNodeBlueprint& lid = *blueprint->rootNode->children[0];
    EXPECT_NE(dynamic_cast<const GraphicsStructures::ObjectNodeMeshBlueprint*>(&lid), nullptr);
    ASSERT_NE(lid.GetRigidBodyPrototype(), nullptr);
    // The second body replaced the first.
    EXPECT_FLOAT_EQ(lid.GetRigidBodyPrototype()->density, 2.0f);
    EXPECT_EQ(lid.GetRigidBodyPrototype()->name, YDBase::YDString(u"chest.lid"));
    // The body goes to the innermost open node, so the root above it gets none.
    EXPECT_EQ(blueprint->rootNode->GetRigidBodyPrototype(), nullptr);
}

TEST(PHYToBlueprintBuilder, CapsuleRestsOnItsOriginAndKindsAreChecked)
{
    auto blueprint = PhyTestBlueprint();
    GraphicsStructures::PHYToBlueprintBuilder builder;
    builder.Attach(blueprint);
    builder.BeginPHY(u"chest");
    builder.BeginNode(u"root");
    builder.BeginCollisionObject();
    builder.BeginShape();
    builder.SetShapeType(3);
    builder.SetRadius(0.5f);
    builder.SetHeight(2.0f);
    // A capsule has no use for a cooked mesh. The stream's ownership passes to the builder all the
    // same, and the capsule must come out unchanged.
    builder.SetCookedMesh(std::make_unique<Physics::MemoryStream>());
    builder.EndShape();
    builder.BeginShape();
    builder.SetShapeType(1);
    builder.SetRadius(0.25f);
    // A sphere has no height, so this value is ignored and the radius stays 0.25.
    builder.SetHeight(9.0f);
    builder.EndShape();
    builder.BeginJoint();
    builder.SetJointType(3);
    // Values of another kind than the current joint's are ignored.
    builder.SetRevoluteFlags(7);
    builder.SetSphericalFlags(7);
    builder.EndJoint();
    builder.EndCollisionObject();
    builder.EndNode();
    const Physics::RigidBodyPrototype* body = blueprint->rootNode->GetRigidBodyPrototype();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->GetShapes().size(), 2u);
    const auto& capsule = static_cast<const Physics::CapsuleShapePrototype&>(*body->GetShapes()[0]);
    // Half the height plus the radius, 2 / 2 + 0.5 = 1.5, lifts the capsule so that its lowest
    // point lies at z = 0.
    EXPECT_FLOAT_EQ(capsule.intrinsicTranslation.z, 1.5f);
    EXPECT_FLOAT_EQ(capsule.intrinsicTranslation.w, 1.0f);
    const auto& sphere = static_cast<const Physics::SphereShapePrototype&>(*body->GetShapes()[1]);
    EXPECT_FLOAT_EQ(sphere.radius, 0.25f);
    ASSERT_EQ(body->GetJoints().size(), 1u);
    // Neither the revolute nor the spherical flags may change the joint's kind, which was fixed by
    // SetJointType(3).
    EXPECT_EQ(body->GetJoints()[0]->GetKind(), Physics::JointPrototype::kFixed);
}

TEST(PHYToBlueprintBuilder, RootlessBlueprintIsReadWithoutPrototypesAndOrphansAreDropped)
{
    auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    blueprint->name = u"chest";
    GraphicsStructures::PHYReader reader(blueprint);
    const std::vector<uint8_t> bytes = Fixtures::WritePhyFile(PhyTestAsset());
    // Having nowhere to put the bodies is not a read error, and the builder does not invent a root
    // node.
    EXPECT_TRUE(reader.ReadFromMemory(bytes.data(), bytes.size(), GraphicsStructures::PHYReader::kModeBlueprint));
    EXPECT_EQ(blueprint->rootNode, nullptr);

    GraphicsStructures::PHYToBlueprintBuilder builder;
    builder.Attach(PhyTestBlueprint());
    // No node or body is open here, so the finished shape and joint have no owner and the builder
    // must free them itself. The closing EndCollisionObject has no matching begin and must be
    // tolerated.
    builder.BeginShape();
    builder.SetShapeType(2);
    builder.EndShape();
    builder.BeginJoint();
    builder.SetJointType(8);
    builder.EndJoint();
    builder.EndCollisionObject();
    // Nothing is left to leak: the sanitizer build sees it.
}

TEST(PHYToBlueprintBuilder, AnotherAssetNameNamesTheBodiesButFillsTheAttachedTree)
{
    auto blueprint = PhyTestBlueprint();
    GraphicsStructures::PHYToBlueprintBuilder builder;
    builder.Attach(blueprint);
    // The attached blueprint is called chest, so this name differs from it.
    builder.BeginPHY(u"other");
    builder.BeginNode(u"root");
    builder.BeginCollisionObject();
    builder.EndCollisionObject();
    builder.EndNode();
    ASSERT_NE(blueprint->rootNode->GetRigidBodyPrototype(), nullptr);
    EXPECT_EQ(blueprint->rootNode->GetRigidBodyPrototype()->name, YDBase::YDString(u"other.root"));
    ASSERT_NE(builder.GetBlueprint(), nullptr);
    // For a foreign name the builder reports a blueprint other than the attached one, although the
    // bodies still land in the attached tree.
    EXPECT_NE(builder.GetBlueprint(), blueprint);
}
}

namespace
{
TEST(PHYReader, AMissingAssetOrAModeWithoutBuilderReadsNothing)
{
    auto blueprint = PhyTestBlueprint();
    Physics::PhysicsManager manager;
    // The manager was never initialized and the asset does not exist; the call must return and
    // leave the blueprint as it was.
    manager.ReadModelPhysics(*blueprint, u"qm_absent.phy");
    EXPECT_EQ(blueprint->rootNode->GetRigidBodyPrototype(), nullptr);

    // The XML mode writes a document and places nothing; a mode past both has no builder.
    GraphicsStructures::PHYReader reader(blueprint);
    const std::vector<uint8_t> bytes = Fixtures::WritePhyFile(PhyTestAsset());
    EXPECT_TRUE(reader.ReadFromMemory(bytes.data(), bytes.size(), GraphicsStructures::PHYReader::kModeXML));
    ASSERT_NE(reader.GetBuilder(), nullptr);
    // A builder without a blueprint is a normal outcome of this mode, so callers must check
    // GetBlueprint for null.
    EXPECT_EQ(reader.GetBuilder()->GetBlueprint(), nullptr);
    EXPECT_EQ(blueprint->rootNode->GetRigidBodyPrototype(), nullptr);
    // Mode 2 is refused although the bytes are good, and the builder of the previous read is
    // dropped, so GetBuilder must not return the old one.
    EXPECT_FALSE(reader.ReadFromMemory(bytes.data(), bytes.size(), 2));
    EXPECT_EQ(reader.GetBuilder(), nullptr);
}
}
