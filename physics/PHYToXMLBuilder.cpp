/*
 * Turns the callbacks of a physics-asset read into an XML tree held by an MSXML document. The open
 * elements form a stack: a Begin call pushes a child of the current top, a setter writes an
 * attribute on the top, and an End call pops it, so the nesting of the calls becomes the nesting
 * of the XML. Numeric values are first printed as text by Number. A cooked mesh takes a longer
 * way: the physics manager rebuilds it, and its vertices and triangles become text elements inside
 * the open shape. GetXML can then fetch the whole tree as one string.
 */
#include "physics/PHYToXMLBuilder.h"

#include "base/log/Log.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsManager.h"
#include "platform/msxml/MsXml.h"
#include "platform/physx/PhysX.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
// A mesh read back for printing larger than this is taken for a broken description, not data.
constexpr uint64_t kPhyXmlMaxMeshBytes = uint64_t{1} << 28;

std::u16string PhyXmlWiden(const char* text)
{
    // The numbers printed are ASCII.
    std::u16string out;
    // The cast through unsigned char keeps a byte above 0x7F from being sign-extended where char
    // is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* c = text; *c; ++c)
        out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return out;
}

const char16_t* PhyXmlJointName(int32_t kind)
{
    static const char16_t* const names[] = {u"Cylindrical", u"6DOF",      u"Distance",  u"Fixed",    u"PointInPlane",
                                            u"PointOnLine", u"Prismatic", u"Pulley",    u"Revolute", u"Spherical"};
    // Joint kinds count from 0, so 0 is Cylindrical and 9 is Spherical. Null for anything else
    // lets SetJointType leave the attribute out.
    return kind >= 0 && kind < 10 ? names[kind] : nullptr;
}

const char16_t* PhyXmlShapeName(int32_t kind)
{
    static const char16_t* const names[] = {u"Sphere", u"Box", u"Capsule", u"Convex", u"Mesh"};
    // Shape kinds count from 1, hence the shift: 4 reads names[3], Convex. Kind 0 or 6 gives an
    // empty string rather than null.
    return kind >= 1 && kind <= 5 ? names[kind - 1] : u"";
}

}

bool PHYToXMLBuilder::IsPrintableMesh(const NxSimpleTriangleMesh& desc)
{
    const uint64_t indexBytes = (desc.flags & NX_MF_16_BIT_INDICES) ? 2 : 4;
    // A count of zero excuses a null buffer and a zero stride, as nothing would be read from it.
    // Otherwise the stride has to hold three floats, 12 bytes, because MeshData copies that much
    // from each vertex.
    if (desc.numVertices > 0 && (!desc.points || desc.pointStrideBytes < 3 * sizeof(float)))
        return false;
    if (desc.numTriangles > 0 && (!desc.triangles || desc.triangleStrideBytes < 3 * indexBytes))
        return false;
    // The counts are widened before the multiplication. In 32 bits, 0x10000 vertices with a stride
    // of 0x10000 would come out as 0 bytes and pass the limit.
    const uint64_t bytes = uint64_t{desc.numVertices} * desc.pointStrideBytes +
                           uint64_t{desc.numTriangles} * desc.triangleStrideBytes;
    return bytes <= kPhyXmlMaxMeshBytes;
}

PHYToXMLBuilder::PHYToXMLBuilder()
{
    // Without a document the element stack stays empty, and Push, Pop and Attribute each test for
    // that, so the reader can go on calling as usual.
    if (!MsXml::Succeeded(MsXml::CoCreateInstance(MsXml::CLSID_DOMDocument, nullptr, MsXml::CLSCTX_ALL, &m_document)) ||
        !m_document)
    {
        m_document = nullptr;
        QM_LOG(Physics, u"Physics asset XML: no XML document could be made; the asset is not written.");
        return;
    }
    MsXml::IXMLDOMElement* root = nullptr;
    // The document takes its own reference to the root. The one from createElement stays in
    // m_elements and is released by the destructor.
    if (MsXml::Succeeded(m_document->createElement(u"PHY", &root)) && root &&
        !MsXml::Succeeded(m_document->putref_documentElement(root)))
    {
        root->Release();
        root = nullptr;
    }
    // Pushed even when null: a failed root then swallows the elements below it while the depth of
    // the stack still follows the calls.
    m_elements.push_back(root);
}

PHYToXMLBuilder::~PHYToXMLBuilder()
{
    // Elements still open are released here too, the root among them, so a read that stops halfway
    // leaks no references. They go before the document they belong to.
    for (MsXml::IXMLDOMElement* element : m_elements)
        if (element)
            element->Release();
    if (m_document)
        m_document->Release();
}

void PHYToXMLBuilder::GetXML(YDBase::YDString& out)
{
    // Cleared first, so a caller's old text does not survive when there is no document or it
    // cannot be read.
    out.clear();
    std::u16string text;
    if (m_document && MsXml::Succeeded(m_document->get_xml(&text)))
        out = YDBase::YDString(text.c_str(), text.size());
}

void PHYToXMLBuilder::Push(const char16_t* tag)
{
    if (!m_document)
        return;
    MsXml::IXMLDOMElement* parent = m_elements.empty() ? nullptr : m_elements.back();
    MsXml::IXMLDOMElement* element = nullptr;
    // An element joins the tree as soon as it is opened, so attributes and children are added to
    // it in place. If it cannot be appended, its reference is dropped and null stands for it.
    if (parent && MsXml::Succeeded(m_document->createElement(tag, &element)) && element &&
        !MsXml::Succeeded(parent->appendChild(element, nullptr)))
    {
        element->Release();
        element = nullptr;
    }
    // A null parent makes a null child, so a whole subtree is skipped while each later Pop still
    // removes the matching entry.
    m_elements.push_back(parent ? element : nullptr);
}

void PHYToXMLBuilder::Pop()
{
    // The root stays until the builder goes, whatever the calls: the interface is public.
    if (m_elements.size() <= 1)
        return;
    // This gives up only the builder's reference; the tree keeps the element alive.
    if (m_elements.back())
        m_elements.back()->Release();
    m_elements.pop_back();
}

void PHYToXMLBuilder::Attribute(const char16_t* name, const char16_t* value)
{
    // Writes to the innermost open element, so an attribute has to be set after its own Push and
    // before any child is pushed or the element popped.
    if (!m_elements.empty() && m_elements.back())
        m_elements.back()->setAttribute(name, value ? value : u"");
}

void PHYToXMLBuilder::Number(const char16_t* name, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Output past 511 characters would be cut. The longest format used here, six floats, stays
    // below that: a float printed with %f takes at most 47 characters, so 6 * 47 plus 5 spaces is
    // 287.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Attribute(name, PhyXmlWiden(text).c_str());
}

void PHYToXMLBuilder::Vector(const char16_t* name, const Vector3& value)
{
    Number(name, "%f %f %f", value.x, value.y, value.z);
}

// Puts both vectors into one attribute, the three numbers of the first before those of the second.
void PHYToXMLBuilder::Pair(const char16_t* name, const Vector3& first, const Vector3& second)
{
    Number(name, "%f %f %f %f %f %f", first.x, first.y, first.z, second.x, second.y, second.z);
}

void PHYToXMLBuilder::BeginNode(const Name& name)
{
    Push(u"Node");
    Attribute(u"Name", name.c_str());
}

void PHYToXMLBuilder::SetBodyType(int32_t type)
{
    static const char16_t* const names[] = {u"Dynamic", u"Kinematic", u"Static"};
    // The type picks the name of the attribute, not its value: type 1 writes Kinematic="true". An
    // unknown type writes nothing.
    if (type >= 0 && type < 3)
        Attribute(names[type], u"true");
}

void PHYToXMLBuilder::BeginShape()
{
    // Forgets the kind of the previous shape, so a cooked mesh that arrives before this shape's
    // type is ignored.
    m_shapeKind = -1;
    Push(u"Shape");
}

void PHYToXMLBuilder::SetShapeType(int32_t kind)
{
    // Remembered for SetCookedMesh, which needs it to choose between a convex and a triangle mesh.
    m_shapeKind = kind;
    Attribute(u"Type", PhyXmlShapeName(kind));
}

void PHYToXMLBuilder::SetBoxDimensions(float x, float y, float z)
{
    Number(u"DimX", "%f", x);
    Number(u"DimY", "%f", y);
    Number(u"DimZ", "%f", z);
}

void PHYToXMLBuilder::SetShapeTransform(const Vector4& position, const Quaternion& rotation)
{
    Number(u"Position", "%f %f %f %f", position.x, position.y, position.z, position.w);
    Number(u"Rotation", "%f %f %f %f", rotation.x, rotation.y, rotation.z, rotation.w);
}

void PHYToXMLBuilder::SetGroupMask(uint32_t mask)
{
    struct PhyXmlMaskName
    {
        uint32_t bit;
        const char16_t* name;
    };
    static const PhyXmlMaskName names[] = {
        {0x1, u"GROUP_MASK_ITEMS"},           {0x2, u"GROUP_MASK_CREATURES"},   {0x4, u"GROUP_MASK_PLACEABLES"},
        {0x8, u"GROUP_MASK_TRIGGERS"},        {0x20, u"GROUP_MASK_STATICGEOMETRY"},
        {0x1000000, u"GROUP_MASK_NONWALKABLE"}, {0x2000000, u"GROUP_MASK_WALKABLE"}, {0x100, u"GROUP_MASK_WATER"},
        {0x10000, u"GROUP_MASK_TERRAIN_WALL"}};
    if (mask == 0xFFFFFFFFu)
        Attribute(u"GROUP_MASK_ALL", u"true");
    // Each set bit adds an attribute of its own, and clear bits add none: 0x22 writes the creature
    // and static geometry names. Bits without an entry, such as 0x10, are dropped. A full mask
    // gets these nine names besides GROUP_MASK_ALL.
    for (const PhyXmlMaskName& entry : names)
        if (mask & entry.bit)
            Attribute(entry.name, u"true");
}

void PHYToXMLBuilder::SetCookedMesh(std::unique_ptr<Physics::MemoryStream> stream)
{
    // Only convex (4) and triangle (5) shapes have mesh data. The stream is owned here and goes
    // when the method returns, whichever way it leaves.
    if (!stream || (m_shapeKind != 4 && m_shapeKind != 5))
        return;
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (m_shapeKind == 4)
    {
        NxConvexMesh* mesh = manager.CreateConvexMeshFromStream(stream.get());
        if (!mesh)
            return;
        NxConvexMeshDesc desc;
        if (mesh->saveToDesc(desc) && IsPrintableMesh(desc))
            MeshData(desc.numVertices, desc.numTriangles, desc.pointStrideBytes, desc.triangleStrideBytes,
                     desc.points, desc.triangles, (desc.flags & NX_CF_16_BIT_INDICES) != 0);
        else
            QM_LOG(Physics, u"Physics asset XML: a convex mesh reads back with counts its buffers cannot hold; no data written.");
        // Reached whether or not the data was printed, so the temporary mesh is given back either
        // way. MeshData has turned the buffers into text by now, and nothing reads the description
        // afterwards.
        manager.ReleaseConvexMesh(mesh);
        return;
    }
    NxTriangleMesh* mesh = manager.CreateTriangleMeshFromStream(stream.get());
    if (!mesh)
        return;
    NxTriangleMeshDesc desc;
    if (mesh->saveToDesc(desc) && IsPrintableMesh(desc))
        MeshData(desc.numVertices, desc.numTriangles, desc.pointStrideBytes, desc.triangleStrideBytes, desc.points,
                 desc.triangles, (desc.flags & NX_MF_16_BIT_INDICES) != 0);
    else
        QM_LOG(Physics, u"Physics asset XML: a triangle mesh reads back with counts its buffers cannot hold; no data written.");
    manager.ReleaseTriangleMesh(mesh);
}

// Walks both buffers by their strides without checking them, so the description must have passed
// IsPrintableMesh.
void PHYToXMLBuilder::MeshData(uint32_t vertices, uint32_t triangles, uint32_t pointStride, uint32_t triangleStride,
                               const void* points, const void* indices, bool shortIndices)
{
    char line[160];
    std::string text;
    const auto* point = static_cast<const uint8_t*>(points);
    for (uint32_t i = 0; i < vertices; ++i, point += pointStride)
    {
        float v[3];
        // Copied rather than read through a float pointer, as the stride need not keep vertices
        // aligned. With a stride of 16, 12 bytes are read and 4 skipped.
        std::memcpy(v, point, sizeof(v));
        std::snprintf(line, sizeof(line), "%f %f %f\n", v[0], v[1], v[2]);
        text += line;
    }
    TextElement(u"VertexData", u"length", vertices, text);
    text.clear();
    const auto* triangle = static_cast<const uint8_t*>(indices);
    for (uint32_t i = 0; i < triangles; ++i, triangle += triangleStride)
    {
        if (shortIndices)
        {
            uint16_t t[3];
            std::memcpy(t, triangle, sizeof(t));
            std::snprintf(line, sizeof(line), "%hu %hu %hu\n", t[0], t[1], t[2]);
        }
        else
        {
            uint32_t t[3];
            std::memcpy(t, triangle, sizeof(t));
            std::snprintf(line, sizeof(line), "%u %u %u\n", t[0], t[1], t[2]);
        }
        text += line;
    }
    // The triangle list carries no length attribute, unlike the vertex list. With no triangles the
    // element is still written, empty.
    TextElement(u"IndexData", nullptr, 0, text);
}

void PHYToXMLBuilder::TextElement(const char16_t* tag, const char16_t* lengthAttribute, uint32_t length,
                                  const std::string& text)
{
    Push(tag);
    if (lengthAttribute)
        Number(lengthAttribute, "%u", length);
    // The text goes in before Pop, which would release the element and make its parent the top of
    // the stack.
    if (!m_elements.empty() && m_elements.back())
        m_elements.back()->put_text(PhyXmlWiden(text.c_str()).c_str());
    Pop();
}

void PHYToXMLBuilder::EndShape()
{
    // After this a stray cooked mesh is ignored instead of landing in the enclosing element.
    // AbortShape comes through here as well, so what an aborted shape has already written stays in
    // the document.
    m_shapeKind = -1;
    Pop();
}

void PHYToXMLBuilder::BeginJoint()
{
    m_jointKind = -1;
    Push(u"Joint");
}

void PHYToXMLBuilder::SetJointType(int32_t kind)
{
    m_jointKind = kind;
    // An unknown kind leaves Type out altogether, whereas an unknown shape kind writes it empty.
    if (const char16_t* name = PhyXmlJointName(kind))
        Attribute(u"Type", name);
}

void PHYToXMLBuilder::SetLocalAnchors(const Vector3& first, const Vector3& second)
{
    Vector(u"LocalAnchor1", first);
    Vector(u"LocalAnchor2", second);
}

void PHYToXMLBuilder::SetLocalAxes(const Vector3& first, const Vector3& second)
{
    Vector(u"LocalAxis1", first);
    Vector(u"LocalAxis2", second);
}

void PHYToXMLBuilder::SetLocalNormals(const Vector3& first, const Vector3& second)
{
    Vector(u"LocalNormal1", first);
    Vector(u"LocalNormal2", second);
}

void PHYToXMLBuilder::EndJoint()
{
    m_jointKind = -1;
    Pop();
}

void PHYToXMLBuilder::SetDistanceLimits(float minimum, float maximum)
{
    Number(u"MaxDistance", "%f", maximum);
    Number(u"MinDistance", "%f", minimum);
}

void PHYToXMLBuilder::SetRevoluteMotor(float velocityTarget, float maxForce, int32_t freeSpin)
{
    // Three values share one attribute: 1.5, 10 and 1 give "1.500000 10.000000 1".
    Number(u"Motor", "%f %f %d", velocityTarget, maxForce, freeSpin);
}
}
