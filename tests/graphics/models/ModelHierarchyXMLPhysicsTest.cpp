// The physics and cloth elements of the model XML: the physics document (node skeleton,
// collision objects, shape volumes, joint defaults), shape and cloth cooking through a recording
// physics manager whose cooker writes deterministic bytes and fails on request, the validation in
// front of the cooker, and the physics document reaching the manager's read once per XML load.

#include "base/app/services/ISystems.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/support/ScopedAppService.h"
#include "tools/fixtures/ModelXmlFixtureSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace GraphicsStructures;

// Its own namespace: the test program is built as one unit with the compiler's other tests.
namespace ModelXmlPhysicsTest
{
namespace
{
using Compiler = ModelHierarchyXMLCompiler;
// The value joints are expected to hold for a force or torque limit that the text does not give.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A flat copy of what a cook was given. The prototypes point at the caller's memory, which may be
// gone by the time a test looks, so the numbers are copied out during the call.
struct CookCall
{
    // 'C' for a convex, 'T' for a triangle mesh, 'L' for a cloth. It is also the first byte of the
    // cooked output, so a test can tell from a document which cook filled a list.
    char kind = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t bytesPerVertex = 0;
    uint32_t bytesPerIndex = 0;
    uint32_t flags = 0;
    int32_t heightAxis = 0;
    std::vector<float> points;
    std::vector<uint32_t> indices;
    // Records only whether the pointer was given, not the values behind it.
    bool masses = false;
    bool vertexFlags = false;
    float weldingDistance = 0.0f;
};

// Cooks into a tag, the counts and a hash of the inputs; refuses every cook while `fail` is set.
class RecordingPhysics final : public Ydrin::IPhysicsManager
{
public:
    bool CookConvexMesh(const Physics::ConvexShapePrototype& shape, std::vector<uint8_t>& cooked) override
    {
        return Shape('C', shape, 0, cooked);
    }
    bool CookTriangleMesh(const Physics::MeshShapePrototype& shape, std::vector<uint8_t>& cooked) override
    {
        // The axis is passed on only for a height field and is 0 otherwise, so a non-zero
        // heightAxis in a call also proves that isHeightField was set.
        return Shape('T', shape, shape.isHeightField ? shape.heightFieldAxis : 0, cooked);
    }
    // A cloth arrives as raw pointers with strides, where shapes arrive as byte vectors, so it
    // fills its call here and joins the shapes only in Finish.
    bool CookClothMesh(const Physics::ClothMeshPrototype& cloth, std::vector<uint8_t>& cooked) override
    {
        CookCall call;
        call.kind = 'L';
        call.vertexCount = cloth.vertexCount;
        call.triangleCount = cloth.triangleCount;
        call.bytesPerVertex = cloth.bytesPerVertex;
        call.bytesPerIndex = cloth.bytesPerIndex;
        call.flags = cloth.flags;
        call.masses = cloth.vertexMasses != nullptr;
        call.vertexFlags = cloth.vertexFlags != nullptr;
        call.weldingDistance = cloth.weldingDistance;
        // Every position and index the cooker may read, so a bad pointer shows under the sanitizers.
        for (uint32_t v = 0; v < cloth.vertexCount; ++v)
        {
            float p[3];
            // Steps by the vertex stride and copies 12 bytes, three floats. memcpy puts no
            // alignment demand on the source.
            std::memcpy(p, static_cast<const uint8_t*>(cloth.vertices) + size_t(v) * cloth.bytesPerVertex, 12);
            call.points.insert(call.points.end(), p, p + 3);
        }
        // Three indices per triangle, read as 32-bit when bytesPerIndex is 4 and as 16-bit
        // otherwise, and widened so tests compare one type.
        for (uint32_t i = 0; i < cloth.triangleCount * 3; ++i)
            call.indices.push_back(cloth.bytesPerIndex == 4 ? static_cast<const uint32_t*>(cloth.indices)[i]
                                                            : static_cast<const uint16_t*>(cloth.indices)[i]);
        return Finish(call, cooked);
    }
    // The document is copied, because the pointer is only known to be good during the call. The
    // blueprint is kept as an address to compare and is not read.
    void ReadModelPhysicsFromMemory(ObjectBlueprint& blueprint, const uint8_t* bytes, size_t size) override
    {
        reads.push_back({bytes, bytes + size});
        readInto.push_back(&blueprint);
    }

    // Can be switched between compiles, so one test sees the same input both accepted and refused.
    bool fail = false;
    std::vector<CookCall> calls;
    std::vector<std::vector<uint8_t>> reads;
    std::vector<const ObjectBlueprint*> readInto;

private:
    bool Shape(char kind, const Physics::CookedShapePrototype& shape, int32_t axis, std::vector<uint8_t>& cooked)
    {
        CookCall call;
        call.kind = kind;
        call.vertexCount = shape.vertexCount;
        call.triangleCount = shape.triangleCount;
        call.bytesPerVertex = shape.bytesPerVertex;
        call.bytesPerIndex = shape.bytesPerIndex;
        call.heightAxis = axis;
        // vertexData and indexData are bytes; dividing by 4 gives the number of floats and
        // indices. The copy size is taken from the rounded-down count, so it does not exceed the
        // source.
        call.points.resize(shape.vertexData.size() / 4);
        std::memcpy(call.points.data(), shape.vertexData.data(), call.points.size() * 4);
        call.indices.resize(shape.indexData.size() / 4);
        std::memcpy(call.indices.data(), shape.indexData.data(), call.indices.size() * 4);
        return Finish(call, cooked);
    }
    bool Finish(const CookCall& call, std::vector<uint8_t>& cooked)
    {
        // Recorded before the result is decided, so a refused cook still counts as a call.
        calls.push_back(call);
        // A failing cook leaves bytes behind, as a half-written stream would.
        cooked = {uint8_t(call.kind), uint8_t(call.vertexCount), uint8_t(call.triangleCount), Hash(call)};
        return !fail;
    }
    // Mixes in every point and index, so the same input gives the same byte and most changes give
    // another. Points count in sixteenths: 0.5 enters as 8. Only the low 8 bits are kept, so equal
    // bytes alone do not prove equal input.
    static uint8_t Hash(const CookCall& call)
    {
        uint32_t h = 2166136261u;
        for (float p : call.points)
            h = (h ^ uint32_t(p * 16.0f)) * 16777619u;
        for (uint32_t i : call.indices)
            h = (h ^ i) * 16777619u;
        return uint8_t(h);
    }
};

// Makes the recorder the application's physics service for the length of a test. The order of the
// members matters: scope is destroyed first, while the recorder it was given still exists.
struct Installed
{
    RecordingPhysics physics;
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> scope{&Ydrin::AppServices::physics, &physics};
};

std::string Model(const std::string& body)
{
    return "<ModelHierarchy Name=\"m\">" + body + "</ModelHierarchy>";
}

// Compiles one XML text into either the physics or the model document. Each Document has a
// compiler of its own, so lists left over from one compile cannot reach another. A refusal leaves
// bytes empty.
struct Document
{
    Document(const std::string& xml, bool physics)
    {
        Compiler compiler(xml.data(), static_cast<uint32_t>(xml.size()));
        std::span<const uint8_t> out;
        const bool done = physics ? compiler.CompilePhysics(GFF4::PlatformPC, out)
                                  : compiler.CompileModel(GFF4::PlatformPC, out);
        if (done)
            bytes.assign(out.begin(), out.end());
    }
    // Reads bytes in place, so views must not be used after the Document is gone.
    GFF4StructView Root() const { return GFF4StructView::GetRootStruct(bytes.data(), bytes.size()); }
    std::vector<uint8_t> bytes;
};

// 0 stands for no struct; the shape and joint tests use it for a reference that leads nowhere.
uint32_t Label(const GFF4StructView& view)
{
    return view.IsEmpty() ? 0 : view.GetStructDef().GetStructType();
}

// Resolves the references of child list 6999 in their order. No list gives an empty vector.
std::vector<GFF4StructView> Children(const GFF4StructView& view)
{
    std::vector<GFF4StructView> out;
    const GFF4ListView list = view.GetListByLabel(6999);
    for (uint32_t i = 0; !list.IsEmpty() && i < list.GetCount(); ++i)
        out.push_back(GFF4StructView::ResolveOffset(list.GetGenericReferenceAt(i)));
    return out;
}

// Depth first, the first struct of that label.
GFF4StructView Find(const GFF4StructView& view, const char (&label)[5], int skip = 0)
{
    std::vector<GFF4StructView> stack = Children(view);
    // The stack is taken from the back, so the children go in reversed and the first child comes
    // out first. The same is done for each level below, which keeps document order.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty())
    {
        const GFF4StructView at = stack.back();
        stack.pop_back();
        // The counter drops only on a matching label, since && stops before it otherwise. With
        // skip = 1 the first match lowers it to 0 and the second is returned.
        if (Label(at) == YDBase::FourCC(label) && skip-- == 0)
            return at;
        std::vector<GFF4StructView> below = Children(at);
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return GFF4StructView();
}

// Follows a field that refers to a struct, such as the typed part of a shape or joint. An
// undeclared field and one with no target both give an empty view, so callers can test either with
// Label or IsEmpty.
GFF4StructView Referenced(const GFF4StructView& view, uint32_t label)
{
    const GFF4FieldRef entry = view.GetStructDef().FindField(label);
    if (!entry)
        return GFF4StructView();
    // The reference is put together by hand from the view's buffer, the field's type and the
    // stored word, which is the target's offset. NoOffset must be caught before resolving, as it
    // points at nothing.
    GFF4UnresolvedReference reference;
    reference.buffer = view.GetBuffer();
    reference.length = view.GetLength();
    reference.typeAndFlags = view.GetFieldType(entry);
    reference.offset = view.ReadFieldWord(entry);
    return reference.offset == GFF4::NoOffset ? GFF4StructView() : GFF4StructView::ResolveOffset(reference);
}

// Three components read a vector3 field, four a vector4 or quaternion.
std::vector<float> V(const GFF4StructView& view, uint32_t label, uint32_t count)
{
    // Vector3 and vector4 fields need different getters, so the count must match the field's type
    // and not just the number of components wanted. The -9 fallback marks a missing field.
    if (count == 3)
    {
        const Math::Vector3f v = view.GetVector3ByLabel(label, Math::Vector3f(-9, -9, -9));
        return {v.x, v.y, v.z};
    }
    const Math::Vector4f v = view.GetVector4ByLabel(label, Math::Vector4f(-9, -9, -9, -9));
    const float all[4] = {v.x, v.y, v.z, v.w};
    return std::vector<float>(all, all + count);
}

// The fallback "?" tells a missing string field from an empty name.
std::string Name(const GFF4StructView& view, uint32_t label = 6000)
{
    const YDBase::YDString text = view.GetStringByLabel(label, YDBase::YDString(u"?"));
    return std::string(text.begin(), text.end());
}

// The list's elements are single bytes, so its count is also the length to copy. The result is a
// copy and may outlive the document.
std::vector<uint8_t> Bytes(const GFF4StructView& view, uint32_t label)
{
    const GFF4ListView list = view.GetListByLabel(label);
    std::vector<uint8_t> out;
    // The elements follow the list's count.
    if (!list.IsEmpty())
        out.assign(list.GetAddress() + 4, list.GetAddress() + 4 + list.GetCount());
    return out;
}

// The corners of a unit square as two triangles sharing the edge from 1 to 2: four points and six
// indices, each index below 4.
const std::string kTriangleMesh = "<VertexData>0 0 0  1 0 0  0 1 0  1 1 0</VertexData>"
                                  "<IndexData>0 1 2 1 3 2</IndexData>";
}

// Compiles one node with plain meshes, a light and a collision object holding four shapes, then
// walks the physics document from the root down. Fields are read with fallbacks that differ from
// the expected value, so an absent field does not pass.
TEST(ModelXmlPhysics, TheDocumentMirrorsTheSkeletonWithCollisionObjectsAndShapes)
{
    const Document phy(Model("<Node Name=\"root\" SoundMaterialType=\"300\">"
                             "<NodeMesh Name=\"plain\"><Node Name=\"under_plain\"/></NodeMesh>"
                             "<NodeMesh Name=\"solid\"><Node Name=\"deep\"><CollisionObject/></Node></NodeMesh>"
                             "<NodePointLight Name=\"light\"/>"
                             "<CollisionObject Density=\"\" Static=\"TRUE\" Kinematic=\"true\" CollisionGroup=\"creatures\">"
                             "<Shape Type=\"Sphere\" Radius=\"1\" Name=\"ball\" PMatName=\"stone\"/>"
                             "<Shape Type=\"Box\" DimX=\"1\" DimY=\"2\" DimZ=\"3\" AllowEmitterSpawn=\"0\""
                             " GROUP_MASK_ITEMS=\"1\" GROUP_MASK_CREATURES=\"True\" GROUP_MASK_TERRAIN_WALL=\"true\" Fadeable=\"true\""
                             " Position=\"1 2 3\" Rotation=\"0 0 1\"/>"
                             "<Shape Type=\"Capsule\" Radius=\"1\" Height=\"2\" CollisionGroup=\"unknown\"/>"
                             "<Shape Type=\"Cone\" Radius=\"4\"/>"
                             "</CollisionObject></Node>"),
                       true);
    ASSERT_FALSE(phy.bytes.empty());
    // The eight bytes behind the first twelve of the header hold the file's type and its version.
    EXPECT_EQ(std::memcmp(phy.bytes.data() + 12, "PHY V0.1", 8), 0);
    const GFF4StructView root = phy.Root();
    EXPECT_EQ(Name(root), "m");
    const GFF4StructView node = Children(root).at(0);
    EXPECT_EQ(Name(node), "root");
    EXPECT_EQ(node.GetUInt8ByLabel(6330, 0), 44) << "the low byte of 300";
    // The plain mesh and the light are not written; the mesh holding a collision object deep down is.
    const std::vector<GFF4StructView> kids = Children(node);
    // Of the four elements in the node only "solid" and the collision object remain. "under_plain"
    // goes with its mesh, as nothing below that mesh collides.
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(Label(kids[0]), YDBase::FourCC("mshh"));
    EXPECT_EQ(Name(kids[0]), "solid");
    EXPECT_EQ(Name(Children(kids[0]).at(0)), "deep");

    const GFF4StructView body = kids[1];
    EXPECT_EQ(Label(body), YDBase::FourCC("cobj"));
    // An empty Density is treated as not given and takes the default 10, not the 0 that an empty
    // number parses to.
    EXPECT_EQ(body.GetFloatByLabel(6056, 0), 10.0f);
    // The words are accepted in any case, "TRUE" as well as "true", and with both set the result
    // is one value, not a sum of two flags.
    EXPECT_EQ(body.GetUInt32ByLabel(6057, 9), 2u) << "Static and Kinematic both true";
    EXPECT_EQ(body.GetUInt32ByLabel(6245, 9), 3u);

    const std::vector<GFF4StructView> shapes = Children(body);
    ASSERT_EQ(shapes.size(), 4u);
    struct Case
    {
        uint32_t type;
        uint32_t label;
        double volume;
    };
    // Sphere: 4/3 * pi * 1 = 4.18879. Box: 1 * 2 * 3 = 6. Capsule: that sphere plus a cylinder, pi
    // * 1 * 2 = 6.28319, together 10.47198. A cone is no known type: its type is all bits set, it
    // has no typed struct and its volume is 0.
    const Case cases[] = {{1, YDBase::FourCC("sphs"), 4.18879},
                          {2, YDBase::FourCC("boxs"), 6.0},
                          {3, YDBase::FourCC("caps"), 10.47198},
                          {0xFFFFFFFFu, 0, 0.0}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i].GetUInt32ByLabel(6058, 0), cases[i].type);
        EXPECT_NEAR(shapes[i].GetFloatByLabel(6240, -1), cases[i].volume, 1e-4);
        // The common fields sit in the shape itself; what depends on the type is in a second
        // struct behind field 6998.
        const GFF4StructView typed = Referenced(shapes[i], 6998);
        EXPECT_EQ(Label(typed), cases[i].label);
    }
    EXPECT_EQ(Name(shapes[0], 6241), "ball");
    EXPECT_EQ(Name(shapes[0], 6059), "stone");
    EXPECT_EQ(Referenced(shapes[0], 6998).GetFloatByLabel(6072, 0), 1.0f);
    EXPECT_EQ(V(Referenced(shapes[1], 6998), 6071, 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Referenced(shapes[2], 6998).GetFloatByLabel(6073, 0), 2.0f);
    EXPECT_EQ(shapes[0].GetUInt8ByLabel(6244, 9), 1) << "emitters may spawn unless told not to";
    // This flag is read as a number, so "0" turns it off, while the masks below are read as words.
    EXPECT_EQ(shapes[1].GetUInt8ByLabel(6244, 9), 0);
    // GROUP_MASK_ITEMS is "1" in the text and still gives 0; "True" and "true" give 1.
    EXPECT_EQ(shapes[1].GetUInt8ByLabel(6065, 9), 0) << "a mask counts only as \"true\"";
    EXPECT_EQ(shapes[1].GetUInt8ByLabel(6066, 9), 1);
    EXPECT_EQ(shapes[1].GetUInt8ByLabel(6295, 9), 1);
    EXPECT_EQ(shapes[1].GetUInt8ByLabel(6252, 9), 1);
    EXPECT_EQ(shapes[0].GetUInt8ByLabel(6063, 9), 0);
    EXPECT_EQ(V(shapes[1], 6061, 4), (std::vector<float>{1, 2, 3, 1}));
    // The text has three numbers, "0 0 1". The fourth stays 1, so a missing component does not
    // become 0 here.
    EXPECT_EQ(V(shapes[1], 6060, 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(shapes[2].GetUInt32ByLabel(6245, 9), 0u) << "an unknown group falls back to none";
}

// Six joints, from one with hardly any attribute to one with nearly all, show which values a joint
// starts from and how partial texts are laid over them.
TEST(ModelXmlPhysics, JointsTakeTheirTypesDefaults)
{
    const Document phy(Model("<Node Name=\"n\"><CollisionObject>"
                             "<Joint Type=\"Revolute\" Target=\"door\"/>"
                             "<Joint Type=\"6dof\" XDrive=\"1 50\" D6Flags=\"3\"/>"
                             "<Joint Type=\"Wobbly\" LocalAxis1=\"1\"/>"
                             "<Joint Type=\"PointOnLine\" MaxForce=\"5\"/>"
                             "<Joint Type=\"Spherical\" TwistLimit=\"1 2 3 4\" SphereFlags=\"255\" PROJECTIONMODE=\"2\"/>"
                             "<Joint Type=\"Revolute\" Limit=\"-1 0.5 1 2\" Motor=\"3 4 1\" RevoluteFlags=\"15\" PROJECTIONMODE=\"1\"/>"
                             "</CollisionObject></Node>"),
                       true);
    const std::vector<GFF4StructView> joints = Children(Find(phy.Root(), "cobj"));
    ASSERT_EQ(joints.size(), 6u);

    const GFF4StructView& revolute = joints[0];
    EXPECT_EQ(revolute.GetUInt32ByLabel(6079, 0), 8u);
    EXPECT_EQ(Name(revolute, 6078), "door");
    // The two axes have different defaults, x for the first and z for the second, when the text
    // gives neither.
    EXPECT_EQ(V(revolute, 6081, 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(V(revolute, 6085, 3), (std::vector<float>{0, 0, 1}));
    // Without a MaxForce the joint cannot break: the limit is infinite, not 0.
    EXPECT_EQ(revolute.GetFloatByLabel(6087, 0), kInf);
    EXPECT_EQ(revolute.GetFloatByLabel(6088, 0), kInf);
    const GFF4StructView revj = Referenced(revolute, 6080);
    ASSERT_EQ(Label(revj), YDBase::FourCC("revj"));
    EXPECT_EQ(V(revj, 6100, 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(V(revj, 6101, 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(revj.GetFloatByLabel(6102, 0), 1.0f);
    EXPECT_FLOAT_EQ(revj.GetFloatByLabel(6103, 0), 0.0872664f);
    EXPECT_EQ(revj.GetFloatByLabel(6106, 0), kInf);
    EXPECT_EQ(revj.GetFloatByLabel(6107, 9), 0.0f);

    const GFF4StructView d6 = Referenced(joints[1], 6080);
    ASSERT_EQ(Label(d6), YDBase::FourCC("d6j "));
    for (uint32_t label = 6123; label <= 6128; ++label)
        EXPECT_EQ(d6.GetUInt32ByLabel(label, 0), 2u) << label;
    // Six drives of four consecutive fields each, starting at 6135, 6139 and so on up to 6155.
    // Only the first is in the text: "1 50" sets its first two fields, the third stays 0 and the
    // force limit stays infinite.
    for (uint32_t drive = 6135; drive <= 6155; drive += 4)
    {
        SCOPED_TRACE(drive);
        const bool given = drive == 6135;
        EXPECT_EQ(d6.GetUInt32ByLabel(drive, 9), given ? 1u : 0u);
        EXPECT_EQ(d6.GetFloatByLabel(drive + 1, 9), given ? 50.0f : 0.0f);
        EXPECT_EQ(d6.GetFloatByLabel(drive + 2, 9), 0.0f);
        EXPECT_EQ(d6.GetFloatByLabel(drive + 3, 0), kInf);
    }
    // Orientations that are not given are the identity quaternion, not four zeros.
    EXPECT_EQ(V(d6, 6132, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(V(d6, 6134, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(d6.GetFloatByLabel(6162, 0), 0.1f);
    EXPECT_EQ(d6.GetFloatByLabel(6164, 0), 1.0f);
    // D6Flags is 3 in the text. It is not masked down to one of the two known values but dropped
    // to 0.
    EXPECT_EQ(d6.GetUInt32ByLabel(6166, 9), 0u) << "flags other than 1 and 2 are dropped";

    EXPECT_EQ(joints[2].GetUInt32ByLabel(6079, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(Referenced(joints[2], 6080).IsEmpty()) << "an unknown type gets no type struct";
    // "1" gives (1, 0, 0). Laid over the default axis (0, 0, 1) it would have been (1, 0, 1).
    EXPECT_EQ(V(joints[2], 6085, 3), (std::vector<float>{1, 0, 0})) << "a given axis reads over zeros";
    EXPECT_EQ(joints[3].GetUInt32ByLabel(6079, 0), 5u);
    EXPECT_TRUE(Referenced(joints[3], 6080).IsEmpty()) << "a point-on-line joint has no struct of its own";
    EXPECT_EQ(joints[3].GetFloatByLabel(6087, 0), 5.0f);

    const GFF4StructView sph = Referenced(joints[4], 6080);
    ASSERT_EQ(Label(sph), YDBase::FourCC("sphj"));
    EXPECT_EQ(V(sph, 6092, 3), (std::vector<float>{1, 2, 3}));
    // One text fills both limits in turn: "1 2 3 4" gives the low one 1 2 3 and leaves the high
    // one only the 4, so its other two components keep the presets 0 and 1.
    EXPECT_EQ(V(sph, 6093, 3), (std::vector<float>{4, 0, 1})) << "the high limit over its preset";
    EXPECT_EQ(V(sph, 6090, 3), (std::vector<float>{0, 0, 1}));
    // Only the low five bits are kept: 255 & 0x1F = 31.
    EXPECT_EQ(sph.GetUInt32ByLabel(6099, 0), 0x1Fu);
    EXPECT_EQ(sph.GetUInt32ByLabel(6098, 9), 0u);

    const GFF4StructView rev2 = Referenced(joints[5], 6080);
    EXPECT_EQ(V(rev2, 6100, 3), (std::vector<float>{-1, 0.5f, 1}));
    // "-1 0.5 1 2" is shared out as the twist limit is: three numbers to the low limit, the 2 to
    // the high one, which keeps 0 and 1 for the rest.
    EXPECT_EQ(V(rev2, 6101, 3), (std::vector<float>{2, 0, 1}));
    // "3 4 1" is spread over three fields: two floats and a one-byte flag.
    EXPECT_EQ(rev2.GetFloatByLabel(6106, 0), 3.0f);
    EXPECT_EQ(rev2.GetFloatByLabel(6107, 0), 4.0f);
    EXPECT_EQ(rev2.GetUInt8ByLabel(6108, 0), 1);
    // 15 has a fourth bit that is not kept: 15 & 7 = 7.
    EXPECT_EQ(rev2.GetUInt32ByLabel(6109, 0), 7u);
    EXPECT_EQ(rev2.GetUInt32ByLabel(6104, 0), 1u);
}

// Sends seven shapes through the recorder, good ones and ones that must be stopped before it. Then
// the same text is compiled again twice, once to show equal output and once with a cooker that
// refuses.
TEST(ModelXmlPhysics, ShapeMeshesAreCookedFromTheirValidatedNumbersAndStoredOnlyWhenTheCookSucceeds)
{
    // Must be installed before the first compile, because shapes are cooked while the document is
    // being written.
    Installed installed;
    const std::string model = Model(
        "<Node Name=\"n\"><CollisionObject>"
        "<Shape Type=\"Convex\"><VertexData>0 0 0 1 0 0</VertexData><VertexData> 0 1 0\n</VertexData>"
        "<IndexData>0 1 2</IndexData></Shape>"
        "<Shape Type=\"Mesh\" MeshFlags=\"ssc\" HeightAxis=\"2\" HeightExtent=\"-5\">" + kTriangleMesh + "</Shape>"
        "<Shape Type=\"Mesh\"><VertexData>0 0 0 1 0 0 0 1 0</VertexData><IndexData>0 1 3</IndexData></Shape>"
        "<Shape Type=\"Convex\"><VertexData>0 0 0 1 0 0 0 1 0</VertexData><IndexData>0 1 2 0</IndexData></Shape>"
        "<Shape Type=\"Convex\"><VertexData>0 0 0 1 0 0 0 1 0</VertexData></Shape>"
        "<Shape Type=\"Sphere\"><IndexData>0 1 2</IndexData></Shape>"
        "<Shape Type=\"Convex\"><VertexData>0 0 0 1 0 0 0 1 0</VertexData></Shape>"
        "</CollisionObject></Node>");
    const Document phy(model, true);
    const std::vector<GFF4StructView> shapes = Children(Find(phy.Root(), "cobj"));
    ASSERT_EQ(shapes.size(), 7u);

    // Out-of-range and broken-triangle indices, and shapes missing a list, never reach the cooker;
    // the sphere's stray indices are used by nothing but the next convex (which lacks points).
    ASSERT_EQ(installed.physics.calls.size(), 3u);
    const CookCall& convex = installed.physics.calls[0];
    EXPECT_EQ(convex.kind, 'C');
    EXPECT_EQ(convex.vertexCount, 3u) << "two VertexData texts are concatenated";
    EXPECT_EQ(convex.triangleCount, 1u);
    EXPECT_EQ(convex.bytesPerVertex, 12u);
    EXPECT_EQ(convex.bytesPerIndex, 4u);
    // The numbers of both texts follow each other in document order; the blanks and the line break
    // around the second make no difference.
    EXPECT_EQ(convex.points, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const CookCall& mesh = installed.physics.calls[1];
    EXPECT_EQ(mesh.kind, 'T');
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.triangleCount, 2u);
    EXPECT_EQ(mesh.heightAxis, 2);
    EXPECT_EQ(installed.physics.calls[2].kind, 'C') << "the last convex took the sphere's left-over indices";

    const std::vector<uint8_t> cooked = Bytes(Referenced(shapes[0], 6998), 6077);
    ASSERT_EQ(cooked.size(), 4u);
    // The recorder's output is the tag, the vertex count, the triangle count and the hash, so this
    // list came from the convex cook with its 3 vertices.
    EXPECT_EQ(cooked[0], 'C');
    EXPECT_EQ(cooked[1], 3);
    const GFF4StructView mshs = Referenced(shapes[1], 6998);
    EXPECT_EQ(mshs.GetUInt32ByLabel(6074, 9), 1u);
    EXPECT_EQ(mshs.GetUInt32ByLabel(6075, 9), 2u);
    EXPECT_EQ(mshs.GetFloatByLabel(6076, 9), -5.0f);
    EXPECT_EQ(Bytes(mshs, 6077).size(), 4u);
    // A shape that is not cooked is still written with its typed struct; only the list of cooked
    // bytes is missing.
    for (size_t i : {2u, 3u, 4u})
        EXPECT_TRUE(Referenced(shapes[i], 6998).GetListByLabel(6077).IsEmpty()) << i;
    // A convex gets no computed volume, unlike the sphere, box and capsule.
    EXPECT_EQ(shapes[0].GetFloatByLabel(6240, 9), 0.0f);

    // The cooker's bytes depend only on what it was given.
    installed.physics.calls.clear();
    // The temporary Document lives until the end of this expression, and Bytes has copied the list
    // by then, so no view outlasts it.
    EXPECT_EQ(Bytes(Referenced(Children(Find(Document(model, true).Root(), "cobj"))[0], 6998), 6077), cooked);

    // The recorder leaves four bytes behind even when it refuses. An empty list therefore shows
    // that the result of the cook decides what is stored, not whether there are bytes.
    installed.physics.fail = true;
    const Document refused(model, true);
    EXPECT_FALSE(installed.physics.calls.empty());
    for (const GFF4StructView& shape : Children(Find(refused.Root(), "cobj")))
        EXPECT_TRUE(Referenced(shape, 6998).GetListByLabel(6077).IsEmpty()) << "a refused cook stores nothing";
}

// Installs no recorder on purpose. The lack of a cooker does not refuse the document, and shapes
// that need none, such as the box with 2 * 2 * 2 = 8, are complete.
TEST(ModelXmlPhysics, WithoutAnInstalledCookerTheShapesAreWrittenWithoutMeshes)
{
    const Document phy(Model("<Node Name=\"n\"><CollisionObject><Shape Type=\"Convex\">" + kTriangleMesh +
                             "</Shape><Shape Type=\"Box\" DimX=\"2\" DimY=\"2\" DimZ=\"2\"/></CollisionObject></Node>"),
                       true);
    const std::vector<GFF4StructView> shapes = Children(Find(phy.Root(), "cobj"));
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(Label(Referenced(shapes[0], 6998)), YDBase::FourCC("cvxs"));
    EXPECT_TRUE(Referenced(shapes[0], 6998).GetListByLabel(6077).IsEmpty());
    EXPECT_EQ(shapes[1].GetFloatByLabel(6240, 0), 8.0f);
}

namespace
{
// The smallest group a cloth can be cooked from: one triangle with 12-byte positions and 16-bit
// indices. The corners differ in x and y, so a wrong stride shows in the recorded points.
const std::string kClothGroup = "<MeshGroup>"
                                "<Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"3\">0 0 0 2 0 0 0 4 0</Data>"
                                "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data>"
                                "</MeshGroup>";

// Asks for match 0, 1, 2 and so on until there is none, walking the tree afresh each time. The
// views point into the Document, so it must be a named one that outlives the result, not a
// temporary.
std::vector<GFF4StructView> Cloths(const Document& model)
{
    std::vector<GFF4StructView> out;
    for (int i = 0;; ++i)
    {
        const GFF4StructView cloth = Find(model.Root(), "nclt", i);
        if (cloth.IsEmpty())
            return out;
        out.push_back(cloth);
    }
}
}

// The first cloth sets attributes and attachments, the second sets nothing and shows the defaults.
// No cooker is installed, so only the description is checked.
TEST(ModelXmlCloth, TheDescriptionMasksAndAttachmentsAreWritten)
{
    const Document model(Model("<NodeCloth Name=\"cape\" TAG_COLLISIONMASK_ITEMS=\"1\" TAG_COLLISIONMASK_CREATURES=\"true\""
                               " CF_GRAVITY=\"1\" CF_STATIC=\"0\" Density=\"3\" ExternalAcceleration=\"0 -1\">"
                               "<ClothAttachments>"
                               "<ClothAttachment Type=\"CollidingShapes\" TwoWayAttachment=\"1\" ShapeName=\"s\" VertexID=\"4\"/>"
                               "<ClothAttachment Type=\"Vertex\" ShapeName=\"hook\" VertexID=\"7\" LocalPos=\"1 2 3\" TearableAttachment=\"2\"/>"
                               "<ClothAttachment Type=\"Glue\" ShapeName=\"s\"/>"
                               "</ClothAttachments></NodeCloth>"
                               "<NodeCloth/>"),
                         false);
    const std::vector<GFF4StructView> cloths = Cloths(model);
    ASSERT_EQ(cloths.size(), 2u);
    const GFF4StructView& cape = cloths[0];
    EXPECT_EQ(Name(cape), "cape");
    // The reverse of a shape's masks: here "1" gives 1 and "true", which is no number, gives 0.
    EXPECT_EQ(cape.GetUInt8ByLabel(6065, 9), 1) << "a cloth's masks are numbers";
    EXPECT_EQ(cape.GetUInt8ByLabel(6066, 9), 0);
    EXPECT_EQ(cape.GetUInt8ByLabel(6216, 9), 1);
    EXPECT_EQ(cape.GetUInt8ByLabel(6212, 9), 0);
    EXPECT_EQ(cape.GetFloatByLabel(6196, 0), 3.0f);
    // The third number is missing from "0 -1" and reads as 0.
    EXPECT_EQ(V(cape, 6207, 3), (std::vector<float>{0, -1, 0}));
    EXPECT_TRUE(cape.GetListByLabel(6232).IsEmpty()) << "no mesh group, nothing cooked";

    const GFF4StructView& plain = cloths[1];
    // Pairs of field label and expected value for a cloth with no attributes. The fallback 9 is
    // none of the values, so a missing field fails.
    const std::pair<uint32_t, float> defaults[] = {{6195, 0.01f}, {6196, 10.0f}, {6197, 1.0f}, {6199, 0.5f},
                                                   {6201, 1.0f},  {6202, 1.5f},  {6203, 0.2f}, {6205, 1.5f},
                                                   {6208, 0.4f},  {6209, -1.0f}};
    for (const auto& [label, value] : defaults)
        EXPECT_FLOAT_EQ(plain.GetFloatByLabel(label, 9), value) << label;
    EXPECT_EQ(plain.GetUInt32ByLabel(6206, 0), 5u);

    const std::vector<GFF4StructView> attachments = Children(Find(model.Root(), "catl"));
    ASSERT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments[0].GetUInt32ByLabel(6225, 9), 1u);
    EXPECT_EQ(attachments[0].GetUInt8ByLabel(6227, 9), 1);
    EXPECT_EQ(attachments[0].GetUInt8ByLabel(6228, 9), 0);
    // The text does name a shape, "s", but this type does not take it. The fallback is not empty,
    // so an absent field cannot pass for an empty name.
    EXPECT_TRUE(attachments[0].GetStringByLabel(6229, YDBase::YDString(u"s")).IsEmpty());
    EXPECT_EQ(attachments[0].GetUInt32ByLabel(6230, 0), GFF4::NoOffset) << "a colliding-shapes attachment writes three fields";
    EXPECT_EQ(attachments[1].GetUInt32ByLabel(6225, 9), 3u);
    EXPECT_EQ(Name(attachments[1], 6229), "hook");
    EXPECT_EQ(attachments[1].GetUInt32ByLabel(6230, 0), 7u);
    EXPECT_EQ(V(attachments[1], 6231, 3), (std::vector<float>{1, 2, 3}));
    // TearableAttachment is "2" in the text: any number but 0 is stored as 1.
    EXPECT_EQ(attachments[1].GetUInt8ByLabel(6228, 9), 1);
    // "Glue" is no known type. The attachment is kept, with type 0, and does not refuse the
    // document.
    EXPECT_EQ(attachments[2].GetUInt32ByLabel(6225, 9), 0u);
}

// Three cloths share one compile, and only the first brings a mesh group. The mesh carries over to
// the later ones while the masses and flags do not.
TEST(ModelXmlCloth, TheLastMeshGroupIsCookedWithWholePerVertexListsOnly)
{
    Installed installed;
    const Document model(
        Model("<NodeCloth Name=\"a\">" + kClothGroup + "<VertexMasses> 1 2 3 </VertexMasses><VertexFlags>1 0 1</VertexFlags></NodeCloth>"
              "<NodeCloth Name=\"b\"><VertexMasses>1 2</VertexMasses><VertexFlags>1</VertexFlags></NodeCloth>"
              "<NodeCloth Name=\"c\"/>"),
        false);
    ASSERT_FALSE(model.bytes.empty());
    // One call per cloth, in document order, so the indices below stand for a, b and c.
    ASSERT_EQ(installed.physics.calls.size(), 3u) << "later cloths reuse the last mesh group";
    const CookCall& a = installed.physics.calls[0];
    EXPECT_EQ(a.kind, 'L');
    EXPECT_EQ(a.vertexCount, 3u);
    EXPECT_EQ(a.triangleCount, 1u);
    EXPECT_EQ(a.bytesPerIndex, 2u);
    EXPECT_EQ(a.bytesPerVertex, 12u);
    EXPECT_EQ(a.points, (std::vector<float>{0, 0, 0, 2, 0, 0, 0, 4, 0}));
    EXPECT_EQ(a.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(a.masses);
    EXPECT_TRUE(a.vertexFlags);
    // The flag has to go with the pointer: set when vertex flags are passed, clear for cloth b,
    // where they are not.
    EXPECT_EQ(a.flags & Physics::ClothMeshPrototype::kVertexFlagsGiven, Physics::ClothMeshPrototype::kVertexFlagsGiven);
    EXPECT_FLOAT_EQ(a.weldingDistance, 0.0001f);
    const CookCall& b = installed.physics.calls[1];
    EXPECT_FALSE(b.masses) << "two masses for three vertices would be read past their end";
    EXPECT_FALSE(b.vertexFlags);
    EXPECT_EQ(b.flags & Physics::ClothMeshPrototype::kVertexFlagsGiven, 0u);
    // Cloth c has no lists of its own, so masses here could only have come from a or b.
    EXPECT_FALSE(installed.physics.calls[2].masses) << "the lists were emptied by the cook before";

    for (const GFF4StructView& cloth : Cloths(model))
    {
        const GFF4ListView cooked = cloth.GetListByLabel(6232);
        // The four bytes are the recorder's whole output, and the first is its tag for a cloth.
        ASSERT_EQ(cooked.GetCount(), 4u);
        EXPECT_EQ(Bytes(cloth, 6232).at(0), 'L');
    }

    installed.physics.fail = true;
    const Document refused(Model("<NodeCloth>" + kClothGroup + "</NodeCloth>"), false);
    for (const GFF4StructView& cloth : Cloths(refused))
        EXPECT_TRUE(cloth.GetListByLabel(6232).IsEmpty()) << "a refused cook stores nothing";
}

// Each case puts a mesh group in a cloth with three masses, so the masses fit and only the mesh
// can be the reason for not cooking.
TEST(ModelXmlCloth, MeshesTheCookerCannotReadAreNotCooked)
{
    Installed installed;
    // The first group has four indices, one triangle and one left over. The second uses index 7
    // with vertices 0 to 2. The third has no position stream. In the last, a complete group is
    // followed by one with a single whole point and no indices.
    const struct
    {
        std::string group;
        const char* what;
    } cases[] = {
        {"<MeshGroup><Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"3\">0 0 0 2 0 0 0 4 0</Data>"
         "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"4\">0 1 2 1</Data></MeshGroup>",
         "a broken triangle"},
        {"<MeshGroup><Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"3\">0 0 0 2 0 0 0 4 0</Data>"
         "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 7</Data></MeshGroup>",
         "an index past the vertices"},
        {"<MeshGroup><Data Semantic=\"TEXCOORD\" Type=\"FLOAT2\" ElementCount=\"3\">0 0 1 0 0 1</Data>"
         "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data></MeshGroup>",
         "no positions"},
        {kClothGroup + "<MeshGroup><Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"2\">0 0 0 1</Data></MeshGroup>",
         "a later group that builds nothing hides the earlier one"},
    };
    for (const auto& c : cases)
    {
        // The recorder is shared by all cases, so calls of an earlier one must not count for the
        // next.
        installed.physics.calls.clear();
        const Document model(Model("<NodeCloth><VertexMasses>1 1 1</VertexMasses>" + c.group + "</NodeCloth>"), false);
        EXPECT_TRUE(installed.physics.calls.empty()) << c.what;
        for (const GFF4StructView& cloth : Cloths(model))
            EXPECT_TRUE(cloth.GetListByLabel(6232).IsEmpty()) << c.what;
    }
}

namespace
{
// Owns its bytes, so the hold stays valid apart from the map it was filled from.
class PhysicsBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit PhysicsBytesHold(std::string bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
};
}

// Loads a crate through the manager and looks at what reaches ReadModelPhysicsFromMemory: which
// document, for which blueprint, and how often.
TEST(ModelXmlPhysics, EachXmlLoadHandsItsPhysicsDocumentToThePhysicsRead)
{
    Installed installed;
    std::map<std::string, std::string> files = {
        {"crate.mmh.xml", Model("<Node Name=\"crate\"><CollisionObject Static=\"true\"><Shape Type=\"Convex\">" +
                                kTriangleMesh + "</Shape></CollisionObject></Node>")},
    };
    // The function holds files by reference. files is declared before the manager and so is
    // destroyed after it; keep that order.
    GraphicsStructuresManager manager(
        [&files](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            // Exact lookup. Any other file the manager asks for gets null, so the load has to
            // manage with the XML alone.
            const auto found = files.find(std::string(name.begin(), name.end()));
            return found == files.end() ? nullptr : std::make_unique<PhysicsBytesHold>(found->second);
        });
    const BlueprintReference crate = manager.LoadBlueprint(u"crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(installed.physics.reads.size(), 1u);
    // The document is read into the same blueprint that the caller gets back.
    EXPECT_EQ(installed.physics.readInto[0], crate.get());
    // A copy, because the second load appends to reads, which can move its elements and would
    // break a reference. The body view below points into this copy.
    const std::vector<uint8_t> document = installed.physics.reads[0];
    ASSERT_GT(document.size(), 16u);
    EXPECT_EQ(std::memcmp(document.data() + 12, "PHY V0.1", 8), 0);
    const GFF4StructView body = Find(GFF4StructView::GetRootStruct(document.data(), document.size()), "cobj");
    // Static alone gives the same 2 as Static and Kinematic together.
    EXPECT_EQ(body.GetUInt32ByLabel(6057, 0), 2u);
    // The one convex is cooked once for the whole load.
    EXPECT_EQ(installed.physics.calls.size(), 1u);

    // The first reference is still held, yet the load reads the physics document again, into the
    // blueprint it returns this time.
    const BlueprintReference again = manager.LoadBlueprint(u"crate");
    ASSERT_EQ(installed.physics.reads.size(), 2u) << "once per load";
    EXPECT_EQ(installed.physics.readInto[1], again.get());
    // Equal byte for byte, which needs both the compiler and the cooker to give the same output
    // for the same text.
    EXPECT_EQ(installed.physics.reads[1], document);
}

// Compiles the fixture's lantern text into both documents. The body and its hull belong to the
// physics document, the cloth to the model.
TEST(ModelXmlPhysics, TheCampaignsXmlLanternCarriesABodyAndACloth)
{
    Installed installed;
    const std::string text = Fixtures::FixtureXmlLightModelText("lantern", 0.25f, true);
    const Document phy(text, true);
    const GFF4StructView body = Find(phy.Root(), "cobj");
    ASSERT_EQ(Children(body).size(), 3u) << "a box, a hull and a joint";
    EXPECT_EQ(body.GetUInt32ByLabel(6057, 0), 2u);
    const Document model(text, false);
    // One cook from each compile, in the order the two documents are built. Swapping the two
    // Document lines would swap the calls; a third call would mean that one document also cooks
    // what belongs to the other.
    ASSERT_EQ(installed.physics.calls.size(), 2u) << "the hull, then the cloth";
    EXPECT_EQ(installed.physics.calls[0].kind, 'C');
    EXPECT_EQ(installed.physics.calls[1].kind, 'L');
    EXPECT_TRUE(installed.physics.calls[1].masses);
    ASSERT_EQ(Cloths(model).size(), 1u);
    EXPECT_EQ(Cloths(model)[0].GetListByLabel(6232).GetCount(), 4u);
}
}
