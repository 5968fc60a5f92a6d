/*
 * Turns PHY files built in memory, and direct builder calls, into XML text and compares that text
 * with literals written out by hand. File tests describe an asset as nested tagged structs,
 * serialise it and let the reader drive the XML builder; direct tests call the builder themselves
 * to reach kinds and masks a file does not lead to. The fixture brings the physics manager up
 * before a test and shuts it down after, then requires that no XML object is left alive, so
 * builders and readers must be gone by the end of the test body. A separate table checks which
 * mesh descriptions may be printed at all.
 */
#include "physics/PHYToXMLBuilder.h"

#include "graphics/scene/ObjectBlueprint.h"
#include "physics/MemoryStream.h"
#include "physics/PHYReader.h"
#include "physics/PhysicsManager.h"
#include "platform/msxml/StandIn.h"
#include "platform/physx/PhysX.h"
#include "tools/fixtures/PhyFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Fixtures::PhyFileStruct;
using GraphicsStructures::PHYReader;
using GraphicsStructures::PHYToXMLBuilder;

// Takes the builder by its base type, so it serves both the builder owned by a reader and one
// declared in a test. The text is copied by length, not up to a terminator.
std::u16string PhyXmlText(GraphicsStructures::PHYBuilder& builder)
{
    YDBase::YDString xml;
    builder.GetXML(xml);
    return std::u16string(xml.c_str(), xml.size());
}

// Runs the whole path from file bytes to XML text. The builder belongs to the reader, so the text
// has to be taken out before the reader goes out of scope.
std::u16string PhyXmlOf(const std::vector<uint8_t>& bytes)
{
    PHYReader reader(std::make_shared<GraphicsStructures::ObjectBlueprint>());
    EXPECT_TRUE(reader.ReadFromMemory(bytes.data(), bytes.size(), PHYReader::kModeXML));
    EXPECT_NE(reader.GetBuilder(), nullptr);
    // The expectation above records a missing builder but does not stop the test, so the null case
    // is tested again here and gives an empty string instead of a crash.
    return reader.GetBuilder() ? PhyXmlText(*reader.GetBuilder()) : std::u16string();
}

// A node holding a static body of a box and a revolute joint, the node's name needing escapes.
PhyFileStruct PhyXmlTestAsset()
{
    // Numbers in this asset show up again in the expected text: shape kind 2 prints as Box, the
    // vector as DimX, DimY and DimZ, and the string 6241 as the shape's name.
    PhyFileStruct box{"shap"};
    box.ints = {{6058, 2}};
    box.strings = {{6241, "lid"}};
    box.flags = {{6069, 1}};
    PhyFileStruct dimensions{"boxs"};
    dimensions.vectors = {{6071, {1.0f, 2.0f, 3.0f}}};
    box.values.push_back({6998, dimensions});
    PhyFileStruct joint{"jnt "};
    // Joint kind 8 prints as Revolute and goes with the nested struct tagged revj, whose value 3
    // becomes RevoluteFlags. Everything the joint leaves out is printed with a default, such as
    // LocalAxis1 at 0 0 1 or the infinite first number of Motor.
    joint.ints = {{6079, 8}};
    joint.strings = {{6078, "door"}};
    PhyFileStruct revolute{"revj"};
    revolute.ints = {{6109, 3}};
    joint.values.push_back({6080, revolute});
    PhyFileStruct body{"cobj"};
    body.ints = {{6057, 2}};
    body.children = {box, joint};
    PhyFileStruct node{"node"};
    node.strings = {{6000, "hinge & <\"lid's\">"}};
    node.children = {body};
    PhyFileStruct root{"mdlh"};
    // The root's own name does not reach the XML: the expected text has a plain PHY element
    // without attributes.
    root.strings = {{6000, "chest.MMH"}};
    root.children = {node};
    return root;
}

// The physics manager is the process-wide one, so it is started and stopped around each test and
// no state of it carries over from one test to the next.
class PhyXmlBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears a failure count that an earlier test may have armed and not used up; otherwise
        // this test's first XML object could fail to be created.
        MsXmlStandIn::Control::FailNextCreations(0);
        ASSERT_TRUE(Physics::GetPhysicsManager().Initialize(0, 0));
    }
    void TearDown() override
    {
        Physics::GetPhysicsManager().Shutdown();
        EXPECT_EQ(MsXmlStandIn::Control::LiveObjects(), 0u);
    }
};

TEST_F(PhyXmlBuilderTest, WritesTheAssetInTheVocabularysOrderAndFormats)
{
    // Checked by hand against the element and attribute order, and by xmllint.
    const std::u16string golden =
        u"<PHY>\n"
        u"\t<Node Name=\"hinge &amp; &lt;&quot;lid&apos;s&quot;&gt;\">\n"
        u"\t\t<CollisionObject Static=\"true\">\n"
        u"\t\t\t<Shape Type=\"Box\" Name=\"lid\" Position=\"0.000000 0.000000 0.000000 1.000000\""
        u" Rotation=\"0.000000 0.000000 0.000000 1.000000\" AllowEmitterSpawn=\"false\""
        u" GROUP_MASK_STATICGEOMETRY=\"true\" Fadeable=\"false\" DimX=\"1.000000\" DimY=\"2.000000\""
        u" DimZ=\"3.000000\"/>\n"
        u"\t\t\t<Joint Type=\"Revolute\" Target=\"door\" LocalNormal1=\"1.000000 0.000000 0.000000\""
        u" LocalNormal2=\"1.000000 0.000000 0.000000\" LocalAnchor1=\"0.000000 0.000000 0.000000\""
        u" LocalAnchor2=\"0.000000 0.000000 0.000000\" LocalAxis1=\"0.000000 0.000000 1.000000\""
        u" LocalAxis2=\"0.000000 0.000000 1.000000\" CollisionEnabled=\"1\""
        u" Limit=\"0.000000 0.000000 1.000000 0.000000 0.000000 1.000000\" RevoluteFlags=\"3\""
        u" Spring=\"0.000000 0.000000 0.000000\" Motor=\"inf 0.000000 0\"/>\n"
        u"\t\t</CollisionObject>\n"
        u"\t</Node>\n"
        u"</PHY>\n";
    // An exact comparison: a changed attribute order, number format, tab or final newline fails
    // here.
    EXPECT_EQ(PhyXmlOf(Fixtures::WritePhyFile(PhyXmlTestAsset())), golden);
}

TEST_F(PhyXmlBuilderTest, TriangleMeshPrintsItsVerticesAndSixteenBitTriangles)
{
    // Four points of three floats and two triangles of three indices. The second triangle starts
    // at index 2, so the two printed lines differ and a repeated first triangle would be noticed.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    Physics::TriangleCookData floor;
    floor.vertexCount = 4;
    floor.triangleCount = 2;
    floor.bytesPerVertex = 12;
    floor.bytesPerIndex = 2;
    floor.vertices = points;
    floor.indices = indices;
    Physics::MemoryStream cooked;
    // The file format carries cooked bytes, not raw points, so the mesh has to go through the
    // manager's cooking first. An assertion is used because the rest of the test has nothing to
    // read without it.
    ASSERT_TRUE(Physics::GetPhysicsManager().CookTriangleMesh(floor, &cooked));
    Physics::MemoryReadStream read;
    cooked.CreateReadStream(read);
    PhyFileStruct mesh{"shap"};
    mesh.ints = {{6058, 5}};
    PhyFileStruct values{"mshs"};
    // The iterator range covers exactly the stream's size and copies it into the struct, which
    // from then on holds its own bytes.
    values.bytes = {{6077, std::vector<uint8_t>(read.GetStart(), read.GetStart() + read.GetSize())}};
    mesh.values.push_back({6998, values});
    PhyFileStruct body{"cobj"};
    body.ints = {{6057, 3}};
    body.children = {mesh};
    PhyFileStruct node{"node"};
    node.strings = {{6000, "floor"}};
    node.children = {body};
    PhyFileStruct root{"mdlh"};
    root.children = {node};

    const std::u16string xml = PhyXmlOf(Fixtures::WritePhyFile(root));
    // Body type 3 has no attribute; the mesh is made only to be read back, then released.
    EXPECT_NE(xml.find(u"<CollisionObject>\n"), std::u16string::npos) << std::string(xml.begin(), xml.end());
    // The length attribute is the number of vertices, 4, not the 12 floats or their 48 bytes.
    // Lines inside the two data elements end in a newline but carry no tabs, while the elements
    // themselves are indented by four.
    EXPECT_NE(xml.find(u"\t\t\t\t<VertexData length=\"4\">0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n"
                       u"0.000000 1.000000 0.000000\n1.000000 1.000000 0.000000\n</VertexData>\n"
                       u"\t\t\t\t<IndexData>0 1 2\n2 1 3\n</IndexData>\n"),
              std::u16string::npos)
        << std::string(xml.begin(), xml.end());
}

TEST_F(PhyXmlBuilderTest, DirectCallsCoverTheKindsAndMasksTheReaderCannotReach)
{
    PHYToXMLBuilder builder;
    builder.BeginNode(u"n");
    builder.BeginCollisionObject();
    builder.SetBodyType(3);
    builder.BeginShape();
    // Kind 6 has no name, so Type is printed empty instead of being left out. The empty cooked
    // stream set next adds no vertex or index element.
    builder.SetShapeType(6);
    builder.SetCookedMesh(std::make_unique<Physics::MemoryStream>());
    // Of the three bits set here, one leads to an attribute, GROUP_MASK_STATICGEOMETRY; bits
    // without a name are dropped silently. The full mask on the next shape prints all ten names.
    builder.SetGroupMask(0x80002020u);
    builder.EndShape();
    builder.BeginShape();
    builder.SetShapeType(3);
    builder.SetGroupMask(0xFFFFFFFFu);
    builder.SetRadius(0.5f);
    builder.SetHeight(2.0f);
    // Aborting closes the shape but does not take it back: the capsule is still expected in the
    // text with the attributes set so far.
    builder.AbortShape();
    builder.BeginJoint();
    builder.SetJointType(2);
    // The arguments are minimum then maximum, but the text has MaxDistance 5 before MinDistance 1,
    // so attribute order does not follow argument order.
    builder.SetDistanceLimits(1.0f, 5.0f);
    builder.SetDistanceFlags(7);
    builder.SetDistanceSpring({1.0f, 0.5f, 0.25f});
    builder.EndJoint();
    builder.BeginJoint();
    builder.SetJointType(9);
    builder.SetSphericalSwingAxis({0.0f, 1.0f, 0.0f});
    builder.SetSphericalTwistLimit({-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f});
    builder.SetSphericalSwingLimit({0.5f, 0.0f, 1.0f});
    builder.SetSphericalTwistSpring({1.0f, 2.0f, 3.0f});
    builder.SetSphericalSwingSpring({4.0f, 5.0f, 6.0f});
    // Flags are printed as unsigned, so -1 comes out as 4294967295.
    builder.SetSphericalFlags(-1);
    // This spring has no attribute in the expected text. The value 9 occurs nowhere else, so it
    // would stand out if it were printed.
    builder.SetSphericalJointSpring({9.0f, 9.0f, 9.0f});
    builder.EndJoint();
    builder.BeginJoint();
    builder.SetJointType(12);
    // A kind without a name writes no Type, and aborting keeps the element, which leaves a bare
    // Joint.
    builder.AbortJoint();
    builder.EndCollisionObject();
    builder.EndNode();
    // Unpaired ends leave the root in place.
    builder.EndNode();
    builder.EndShape();
    // Shows where the surplus ends left the builder: this node must land directly under the root,
    // beside the first one. With nothing inside it, it closes itself.
    builder.BeginNode(u"after");
    builder.EndNode();

    EXPECT_EQ(PhyXmlText(builder),
              u"<PHY>\n"
              u"\t<Node Name=\"n\">\n"
              u"\t\t<CollisionObject>\n"
              u"\t\t\t<Shape Type=\"\" GROUP_MASK_STATICGEOMETRY=\"true\"/>\n"
              u"\t\t\t<Shape Type=\"Capsule\" GROUP_MASK_ALL=\"true\" GROUP_MASK_ITEMS=\"true\""
              u" GROUP_MASK_CREATURES=\"true\" GROUP_MASK_PLACEABLES=\"true\" GROUP_MASK_TRIGGERS=\"true\""
              u" GROUP_MASK_STATICGEOMETRY=\"true\" GROUP_MASK_NONWALKABLE=\"true\" GROUP_MASK_WALKABLE=\"true\""
              u" GROUP_MASK_WATER=\"true\" GROUP_MASK_TERRAIN_WALL=\"true\" Radius=\"0.500000\" Height=\"2.000000\"/>\n"
              u"\t\t\t<Joint Type=\"Distance\" MaxDistance=\"5.000000\" MinDistance=\"1.000000\" DistanceFlags=\"7\""
              u" Spring=\"1.000000 0.500000 0.250000\"/>\n"
              u"\t\t\t<Joint Type=\"Spherical\" SwingAxis=\"0.000000 1.000000 0.000000\""
              u" TwistLimit=\"-1.000000 0.000000 1.000000 1.000000 0.000000 1.000000\""
              u" SwingLimit=\"0.500000 0.000000 1.000000\" TwistSpring=\"1.000000 2.000000 3.000000\""
              u" SwingSpring=\"4.000000 5.000000 6.000000\" SphereFlags=\"4294967295\"/>\n"
              u"\t\t\t<Joint/>\n"
              u"\t\t</CollisionObject>\n"
              u"\t</Node>\n"
              u"\t<Node Name=\"after\"/>\n"
              u"</PHY>\n");
}

TEST_F(PhyXmlBuilderTest, WithoutADocumentEveryCallIsANoOpAndTheTextIsEmpty)
{
    // Has to come before the builder is declared, so that the failure meets the builder's own
    // document.
    MsXmlStandIn::Control::FailNextCreations(1);
    PHYToXMLBuilder builder;
    builder.BeginNode(u"n");
    builder.BeginShape();
    builder.SetShapeName(u"s");
    builder.EndShape();
    builder.EndNode();
    EXPECT_TRUE(PhyXmlText(builder).empty());
    // An XML builder makes text, not a scene blueprint, so there is none to hand out.
    EXPECT_EQ(builder.GetBlueprint(), nullptr);
}

// Needs neither the fixture nor a running physics manager, because the check is static and looks
// at the description alone.
TEST(PhyXmlMeshCheck, RefusesDescriptionsItsBuffersCannotHold)
{
    // Sized for the good cases: 4 points of 12 bytes and 2 triangles of three 32-bit indices, also
    // 12 bytes each. The 16-bit case reuses the same array with a stride of 6.
    const float points[12] = {};
    const uint32_t triangles[6] = {};
    struct Case
    {
        const char* what;
        NxU32 vertices, triangleCount, pointStride, triangleStride;
        const void* points;
        const void* triangles;
        NxU32 flags;
        bool printable;
    };
    // The bad rows mostly change one thing about the first row, so a failure points to one rule. A
    // point needs three floats, so a stride of 8 is short of 12; null pointers are accepted when
    // the counts are 0. In the last row, count times stride wraps to 1 in 32-bit arithmetic, so a
    // check done in that width would see a tiny buffer.
    const Case cases[] = {
        {"sound", 4, 2, 12, 12, points, triangles, 0, true},
        {"sound, 16-bit", 4, 2, 12, 6, points, triangles, NX_MF_16_BIT_INDICES, true},
        {"empty", 0, 0, 0, 0, nullptr, nullptr, 0, true},
        {"no points", 4, 2, 12, 12, nullptr, triangles, 0, false},
        {"no triangles", 4, 2, 12, 12, points, nullptr, 0, false},
        {"point stride short", 4, 2, 8, 12, points, triangles, 0, false},
        {"32-bit triangles in a 16-bit stride", 4, 2, 12, 6, points, triangles, 0, false},
        {"counts past any buffer", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, points, triangles, 0, false},
    };
    for (const Case& c : cases)
    {
        NxSimpleTriangleMesh desc;
        desc.numVertices = c.vertices;
        desc.numTriangles = c.triangleCount;
        desc.pointStrideBytes = c.pointStride;
        desc.triangleStrideBytes = c.triangleStride;
        desc.points = c.points;
        desc.triangles = c.triangles;
        desc.flags = c.flags;
        EXPECT_EQ(PHYToXMLBuilder::IsPrintableMesh(desc), c.printable) << c.what;
    }
}
}
