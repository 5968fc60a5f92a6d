/*
 * Keeps physics actors as plain records and carries them between a live scene and a block of
 * bytes, in a binary or an XML form. addActor copies an actor's description into a collection, and
 * saveCollectionToMemory writes that out; loadCollection reads either form back, and
 * instantiateCollection makes the meshes and actors from it. Triangle meshes sit in one list and
 * shapes refer to them by index, so the order of that list has to survive every step. Both readers
 * end in the same validity check, on which instantiation relies. Failures are told through one
 * process-wide error report, if one is set.
 */
#include "platform/nxu/NxuStream.h"

#include "base/text/Utf8Text.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NXU
{
namespace
{
// Four characters without a terminator, so it is written and compared by length and not as a C
// string.
constexpr char kNxuTag[4] = {'Y', 'N', 'X', 'U'};
constexpr uint32_t kNxuVersion = 1;
// Smallest encodings, to bound counts by the bytes left before allocating for them.
constexpr size_t kNxuMinActorBytes = 48 + 1 + 4 + 2 + 4 + 4 + 4;
// A shape has no variable part, so this is its exact size: type 4, pose 48, group 2, material 2,
// mask 16, flags 4, skin width 4, sizes 16 and mesh index 4 make 100 bytes. An actor with empty
// texts and no shapes takes 67. Whoever changes the layout in Binary must change these sums too,
// or NxuReader::Count refuses good data or lets too large a count through.
constexpr size_t kNxuMinShapeBytes = 4 + 48 + 2 + 2 + 16 + 4 + 4 + 16 + 4;
// An empty mesh is still written as its 4-byte length.
constexpr size_t kNxuMinMeshBytes = 4;
// The SDK layer's actor takes at most this many shapes.
constexpr uint32_t kNxuMaxShapes = NxActorDesc::kMaxShapes;

// Borrowed, not owned: the report must stay alive until setErrorReport replaces it. While it is
// null, messages are dropped and only the return values tell of a failure.
NXU_errorReport* g_nxuErrors = nullptr;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void NxuError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NxuError(const char* format, ...)
{
    if (!g_nxuErrors)
        return;
    // vsnprintf cuts a longer message to 511 characters and a terminator, so a long collection
    // name cannot overrun the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_nxuErrors->NXU_errorMessage(true, text);
}

// One record for all kept shape types. What `sizes` holds depends on `type`: a plane's normal and
// then its d, a sphere's radius, a box's three dimensions, or a capsule's radius and then its
// height; unused entries stay 0. `mesh` is an index into the collection's meshes for a mesh shape
// and -1 for the others, which Valid insists on after reading.
struct NxuShape
{
    NxU32 type = NX_SHAPE_BOX;
    NxMat34 pose;
    NxU16 group = 0;
    NxU16 material = 0;
    NxGroupsMask groupsMask;
    NxU32 flags = 0;
    NxReal skinWidth = -1;
    NxReal sizes[4] = {0, 0, 0, 0};
    int32_t mesh = -1;
};

// Owns its texts, so a record outlives the actor it was copied from. `mass` means something only
// when `dynamic` is set; addActor stores 0 for a static actor.
struct NxuActor
{
    NxMat34 pose;
    bool dynamic = false;
    NxReal mass = 0;
    NxU16 group = 0;
    std::string name;
    std::string userProperties;
    std::vector<NxuShape> shapes;
};

// Must name the same types as the switches in addActor and instantiateCollection. The latter
// treats whatever is not a plane, sphere, box or capsule as a mesh, so a type added here alone
// would be used there with a mesh index of -1.
bool NxuKeptShapeType(NxU32 type)
{
    return type == NX_SHAPE_PLANE || type == NX_SHAPE_SPHERE || type == NX_SHAPE_BOX || type == NX_SHAPE_CAPSULE ||
           type == NX_SHAPE_MESH;
}

// ---- Bytes out and in

class NxuWriter
{
public:
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    // Low byte first on any host: 0x1234 is written as 34 12. NxuReader puts the bytes together in
    // the same order.
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Copies the bit pattern, so the float comes back exactly, negative zero included.
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // The length in bytes and then the bytes, without a terminator; an empty text is four zero
    // bytes.
    void Text(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        Raw(text.data(), text.size());
    }
    // Twelve floats, 48 bytes: the matrix row by row and then the translation. NxuReader::Pose and
    // the XML form use the same order.
    void Pose(const NxMat34& pose)
    {
        for (const auto& row : pose.M)
            for (NxReal v : row)
                F32(v);
        F32(pose.t.x);
        F32(pose.t.y);
        F32(pose.t.z);
    }
};

// Reads what NxuWriter wrote from borrowed bytes, which must outlive the reader. Failure sticks:
// after one read past the end, later reads give 0 or empty, so a caller can read a whole run of
// fields and ask Failed once at the end. The position does not pass the size, so Left cannot wrap
// around.
class NxuReader
{
public:
    NxuReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Failed() const { return m_failed; }
    size_t Left() const { return m_size - m_at; }
    const uint8_t* Take(size_t n)
    {
        // Compared with the bytes left rather than by adding to the position, so a huge length
        // from the data cannot overflow the sum. With 10 bytes and the position at 8, Take(4)
        // fails and moves nothing, and a following Take(1) fails too although 2 bytes are left.
        if (m_failed || n > Left())
        {
            m_failed = true;
            return nullptr;
        }
        const uint8_t* p = m_data + m_at;
        m_at += n;
        return p;
    }
    uint8_t U8()
    {
        const uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    uint16_t U16()
    {
        const uint8_t* p = Take(2);
        return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
    }
    uint32_t U32()
    {
        const uint8_t* p = Take(4);
        // Each byte is widened before its shift; a plain byte would become a signed int, and one
        // of 0x80 or more shifted by 24 would not fit it.
        return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
                 : 0;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    std::string Text()
    {
        const uint32_t n = U32();
        // The length is checked against the bytes left before the string is allocated.
        const uint8_t* p = Take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
    NxMat34 Pose()
    {
        NxMat34 pose;
        for (auto& row : pose.M)
            for (NxReal& v : row)
                v = F32();
        pose.t.x = F32();
        pose.t.y = F32();
        pose.t.z = F32();
        return pose;
    }
    // A count of items of at least `itemBytes` each that the bytes left can hold.
    bool Count(uint32_t& count, size_t itemBytes)
    {
        // Dividing avoids the overflow that count times itemBytes could have. With 200 bytes left
        // and 67 per actor, 2 is accepted and 3 fails. `count` holds the value read even on
        // failure, so callers must go by the result before they allocate. `itemBytes` must not be
        // 0.
        count = U32();
        if (!m_failed && count > Left() / itemBytes)
            m_failed = true;
        return !m_failed;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// The SDK layer's cooked triangle record of a mesh, from the mesh's own arrays.
bool NxuCookedMesh(const NxTriangleMesh& mesh, std::vector<uint8_t>& out)
{
    // Both arrays are read as tightly packed, the points as NxVec3 and the indices as 32-bit
    // numbers. The record is a 28-byte head, 12 bytes per vertex and 12 per triangle: 4 vertices
    // and 4 triangles give 28 + 48 + 48 = 124 bytes. `out` is left alone when the mesh cannot be
    // described.
    NxTriangleMeshDesc desc;
    if (!mesh.saveToDesc(desc))
        return false;
    NxuWriter w;
    w.Raw("YTRI", 4);
    w.U32(1);
    w.U32(desc.numVertices);
    w.U32(desc.numTriangles);
    w.U32(desc.flags);
    w.U32(desc.heightFieldVerticalAxis);
    w.F32(desc.heightFieldVerticalExtent);
    const auto* points = static_cast<const NxVec3*>(desc.points);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        w.F32(points[i].x);
        w.F32(points[i].y);
        w.F32(points[i].z);
    }
    const auto* indices = static_cast<const NxU32*>(desc.triangles);
    for (NxU32 i = 0; i < 3 * desc.numTriangles; ++i)
        w.U32(indices[i]);
    out = std::move(w.bytes);
    return true;
}

// Cooked bytes fed to the SDK's mesh creation.
class NxuMeshStream final : public NxStream
{
public:
    explicit NxuMeshStream(const std::vector<uint8_t>& bytes) : m_reader(bytes.data(), bytes.size()) {}
    NxU8 readByte() const override { return m_reader.U8(); }
    NxU16 readWord() const override { return m_reader.U16(); }
    NxU32 readDword() const override { return m_reader.U32(); }
    NxF32 readFloat() const override { return m_reader.F32(); }
    NxF64 readDouble() const override
    {
        m_reader.Take(8);
        return 0;
    }
    void readBuffer(void* buffer, NxU32 size) const override
    {
        // On a short read the caller's buffer keeps what it held.
        if (const uint8_t* p = m_reader.Take(size))
            std::memcpy(buffer, p, size);
    }
    NxStream& storeByte(NxU8) override { return *this; }
    NxStream& storeWord(NxU16) override { return *this; }
    NxStream& storeDword(NxU32) override { return *this; }
    NxStream& storeFloat(NxF32) override { return *this; }
    NxStream& storeDouble(NxF64) override { return *this; }
    NxStream& storeBuffer(const void*, NxU32) override { return *this; }
    bool hasFailed() const override { return m_reader.Failed(); }

private:
    // Mutable because the interface's read methods are const, yet each read moves the position.
    mutable NxuReader m_reader;
};

// ---- Text numbers for the XML form

std::string NxuJoin(const float* values, size_t count)
{
    std::string out;
    char item[32];
    for (size_t i = 0; i < count; ++i)
    {
        // Nine significant digits are enough for a 32-bit float to come back unchanged: 0.1f is
        // written as 0.100000001. The separator goes before each item but the first, so 1 and 0.5
        // give "1 0.5". The longest item fits well within 32 characters.
        std::snprintf(item, sizeof(item), "%s%.9g", i ? " " : "", static_cast<double>(values[i]));
        out += item;
    }
    return out;
}

// Wants exactly `count` numbers: "1 2 3" fails for 2, because "3" is left over, and for 4, because
// a number is missing. Only spaces may follow the last one. strtof also takes "inf" and "nan";
// these pass here and are refused later by Valid. On failure `values` may be partly written.
bool NxuSplitFloats(const char* text, float* values, size_t count)
{
    if (!text)
        return false;
    const char* p = text;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        if (end == p)
            return false;
        p = end;
    }
    while (*p == ' ')
        ++p;
    return *p == '\0';
}

bool NxuUnsigned(const TiXmlElement& e, const char* name, uint64_t limit, uint64_t& out)
{
    const char* text = e.Attribute(name);
    // strtoull by itself would skip leading blanks and accept a minus sign, turning "-1" into a
    // huge value, so the text must start with a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // A number too large for strtoull comes back as the greatest value it can give, which is above
    // the limits used here, so overflow is refused as well. With a limit of 0xFFFF, "65535" passes
    // and "65536" does not.
    if (*end != '\0' || v > limit)
        return false;
    out = v;
    return true;
}

std::string NxuPoseText(const NxMat34& pose)
{
    // The order must stay the one NxuPoseFrom takes apart: entry 3 * r + c is row r, column c, so
    // M[1][2] is entry 5, and the translation fills 9 to 11.
    const float v[12] = {pose.M[0][0], pose.M[0][1], pose.M[0][2], pose.M[1][0], pose.M[1][1], pose.M[1][2],
                         pose.M[2][0], pose.M[2][1], pose.M[2][2], pose.t.x,     pose.t.y,     pose.t.z};
    return NxuJoin(v, 12);
}

bool NxuPoseFrom(const char* text, NxMat34& pose)
{
    float v[12];
    // Parsed into a local array first, so a bad text leaves `pose` as it was.
    if (!NxuSplitFloats(text, v, 12))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose.M[r][c] = v[3 * r + c];
    pose.t = {v[9], v[10], v[11]};
    return true;
}

// Two lower-case digits per byte, high half first: the byte 167 becomes "a7".
std::string NxuHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (uint8_t b : bytes)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The reverse of NxuHex, taking upper-case digits too: "a7" gives 10 << 4 | 7 = 167. A missing
// text, an odd length or a foreign character fails, while an empty text gives no bytes. On a
// foreign character `out` is partly filled; ReadXml then fails as a whole.
bool NxuUnhex(const char* text, std::vector<uint8_t>& out)
{
    if (!text)
        return false;
    const size_t n = std::strlen(text);
    if (n % 2)
        return false;
    out.resize(n / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < n / 2; ++i)
    {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}
}

// The records behind the opaque pointer that callers hold. Shapes refer to `meshes` by position,
// so entries may be appended but not moved or removed while an actor uses them. The two readers
// fill the members as they go, so an object whose read failed is half filled and has to be thrown
// away, as loadCollection does.
class NxuPhysicsCollection
{
public:
    std::string name;
    std::string userProperties;
    std::vector<std::vector<uint8_t>> meshes;
    std::vector<NxuActor> actors;
    // Meshes already in `meshes` while actors are added.
    std::map<const NxTriangleMesh*, int32_t> meshIndex;

    std::vector<uint8_t> Binary() const;
    std::string Xml() const;
    bool ReadBinary(const uint8_t* data, size_t size);
    bool ReadXml(const char* data, size_t size);
    bool Valid() const;
};

// ReadBinary reads the same fields in the same order; change both together, and raise kNxuVersion
// so that older bytes are refused instead of misread.
std::vector<uint8_t> NxuPhysicsCollection::Binary() const
{
    NxuWriter w;
    w.Raw(kNxuTag, 4);
    w.U32(kNxuVersion);
    w.Text(name);
    w.U32(static_cast<uint32_t>(meshes.size()));
    for (const auto& mesh : meshes)
    {
        w.U32(static_cast<uint32_t>(mesh.size()));
        w.Raw(mesh.data(), mesh.size());
    }
    w.U32(static_cast<uint32_t>(actors.size()));
    for (const NxuActor& actor : actors)
    {
        w.Pose(actor.pose);
        w.U8(actor.dynamic ? 1 : 0);
        w.F32(actor.mass);
        w.U16(actor.group);
        w.Text(actor.name);
        w.Text(actor.userProperties);
        w.U32(static_cast<uint32_t>(actor.shapes.size()));
        for (const NxuShape& shape : actor.shapes)
        {
            w.U32(shape.type);
            w.Pose(shape.pose);
            w.U16(shape.group);
            w.U16(shape.material);
            w.U32(shape.groupsMask.bits0);
            w.U32(shape.groupsMask.bits1);
            w.U32(shape.groupsMask.bits2);
            w.U32(shape.groupsMask.bits3);
            w.U32(shape.flags);
            w.F32(shape.skinWidth);
            for (NxReal v : shape.sizes)
                w.F32(v);
            // An index of -1 goes out as 0xFFFFFFFF, and ReadBinary's cast turns it back into -1.
            w.U32(static_cast<uint32_t>(shape.mesh));
        }
    }
    // `bytes` is a member and not a local variable, so without the explicit move the return would
    // copy it.
    return std::move(w.bytes);
}

bool NxuPhysicsCollection::ReadBinary(const uint8_t* data, size_t size)
{
    NxuReader r(data, size);
    // Fewer than 4 bytes give null here, and that counts as a foreign tag.
    const uint8_t* tag = r.Take(4);
    if (!tag || std::memcmp(tag, kNxuTag, 4) != 0)
    {
        NxuError("NXU: the collection is not one of ours (foreign or original contents cannot be read)");
        return false;
    }
    if (r.U32() != kNxuVersion)
    {
        NxuError("NXU: the collection's version is not %u", kNxuVersion);
        return false;
    }
    name = r.Text();
    uint32_t count = 0;
    // The count is bounded before the resize, so a few damaged bytes cannot ask for millions of
    // entries.
    if (r.Count(count, kNxuMinMeshBytes))
    {
        meshes.resize(count);
        for (auto& mesh : meshes)
        {
            const uint32_t n = r.U32();
            if (const uint8_t* p = r.Take(n))
                mesh.assign(p, p + n);
        }
    }
    if (!r.Failed() && r.Count(count, kNxuMinActorBytes))
    {
        actors.resize(count);
        for (NxuActor& actor : actors)
        {
            actor.pose = r.Pose();
            actor.dynamic = r.U8() != 0;
            actor.mass = r.F32();
            actor.group = r.U16();
            actor.name = r.Text();
            actor.userProperties = r.Text();
            uint32_t shapes = 0;
            // Leaving the loop is enough: the reader stays failed, and the check after the loops
            // reports it.
            if (!r.Count(shapes, kNxuMinShapeBytes))
                break;
            actor.shapes.resize(shapes);
            for (NxuShape& shape : actor.shapes)
            {
                shape.type = r.U32();
                shape.pose = r.Pose();
                shape.group = r.U16();
                shape.material = r.U16();
                shape.groupsMask.bits0 = r.U32();
                shape.groupsMask.bits1 = r.U32();
                shape.groupsMask.bits2 = r.U32();
                shape.groupsMask.bits3 = r.U32();
                shape.flags = r.U32();
                shape.skinWidth = r.F32();
                for (NxReal& v : shape.sizes)
                    v = r.F32();
                shape.mesh = static_cast<int32_t>(r.U32());
            }
        }
    }
    // The single check for the reads above. Values read after the data ran out are zeros and must
    // not be used, so this comes before Valid.
    if (r.Failed())
    {
        NxuError("NXU: the binary collection ends early or holds more than its bytes can (%zu bytes)", size);
        return false;
    }
    // Leftover bytes mean that the layout was not the one expected, even though every read
    // succeeded.
    if (r.Left() != 0)
    {
        NxuError("NXU: %zu bytes follow the binary collection", r.Left());
        return false;
    }
    return Valid();
}

std::string NxuPhysicsCollection::Xml() const
{
    // The document owns the elements linked into it and frees them at the end, so none is deleted
    // here.
    TiXmlDocument doc;
    auto* root = new TiXmlElement("NxuCollection");
    root->SetAttribute("name", name.c_str());
    root->SetAttribute("version", static_cast<int>(kNxuVersion));
    doc.LinkEndChild(root);
    for (const auto& mesh : meshes)
    {
        auto* e = new TiXmlElement("Mesh");
        e->SetAttribute("cooked", NxuHex(mesh).c_str());
        root->LinkEndChild(e);
    }
    for (const NxuActor& actor : actors)
    {
        auto* a = new TiXmlElement("Actor");
        a->SetAttribute("pose", NxuPoseText(actor.pose).c_str());
        a->SetAttribute("dynamic", actor.dynamic ? 1 : 0);
        a->SetAttribute("mass", NxuJoin(&actor.mass, 1).c_str());
        a->SetAttribute("group", actor.group);
        a->SetAttribute("name", actor.name.c_str());
        a->SetAttribute("userProperties", actor.userProperties.c_str());
        for (const NxuShape& shape : actor.shapes)
        {
            auto* s = new TiXmlElement("Shape");
            s->SetAttribute("type", static_cast<int>(shape.type));
            s->SetAttribute("pose", NxuPoseText(shape.pose).c_str());
            s->SetAttribute("group", shape.group);
            s->SetAttribute("material", shape.material);
            const std::string mask = std::to_string(shape.groupsMask.bits0) + " " +
                                     std::to_string(shape.groupsMask.bits1) + " " +
                                     std::to_string(shape.groupsMask.bits2) + " " +
                                     std::to_string(shape.groupsMask.bits3);
            s->SetAttribute("groupsMask", mask.c_str());
            // Written as text because an int attribute would show a set top bit as a negative
            // number, which NxuUnsigned refuses on reading.
            s->SetAttribute("flags", std::to_string(shape.flags).c_str());
            s->SetAttribute("skinWidth", NxuJoin(&shape.skinWidth, 1).c_str());
            s->SetAttribute("sizes", NxuJoin(shape.sizes, 4).c_str());
            // Written as a signed number, since -1 stands for no mesh; ReadXml reads it with
            // QueryIntAttribute and not NxuUnsigned for that reason.
            s->SetAttribute("mesh", shape.mesh);
            a->LinkEndChild(s);
        }
        root->LinkEndChild(a);
    }
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

bool NxuPhysicsCollection::ReadXml(const char* data, size_t size)
{
    // TinyXML reads a terminated text; an embedded terminator would hide the rest, so it is refused.
    if (std::memchr(data, '\0', size))
    {
        NxuError("NXU: the XML collection holds a zero byte");
        return false;
    }
    const std::string text = YDBase::XmlParserText(std::string_view(data, size));
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    // A parse error is treated like a missing root, so both end in the same message.
    const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
    if (!root || std::strcmp(root->Value(), "NxuCollection") != 0)
    {
        NxuError("NXU: the XML collection is not one of ours (foreign or original contents cannot be read)");
        return false;
    }
    uint64_t number = 0;
    if (!NxuUnsigned(*root, "version", 0xFFFFFFFFu, number) || number != kNxuVersion)
    {
        NxuError("NXU: the XML collection's version is not %u", kNxuVersion);
        return false;
    }
    name = root->Attribute("name") ? root->Attribute("name") : "";
    bool good = true;
    // Meshes and actors may come in any order, because mesh indexes are checked by Valid after
    // everything is read. An unknown element ends the read as a failure and is not skipped.
    for (const TiXmlElement* e = root->FirstChildElement(); e && good; e = e->NextSiblingElement())
    {
        if (std::strcmp(e->Value(), "Mesh") == 0)
        {
            meshes.emplace_back();
            good = NxuUnhex(e->Attribute("cooked"), meshes.back());
            continue;
        }
        if (std::strcmp(e->Value(), "Actor") != 0)
        {
            good = false;
            break;
        }
        NxuActor& actor = actors.emplace_back();
        uint64_t dynamic = 0, group = 0;
        // The chain stops at the first bad attribute, leaving the later values at their zero
        // defaults. They are still copied below, but `good` is then false and the read fails.
        good = NxuPoseFrom(e->Attribute("pose"), actor.pose) && NxuUnsigned(*e, "dynamic", 1, dynamic) &&
               NxuSplitFloats(e->Attribute("mass"), &actor.mass, 1) && NxuUnsigned(*e, "group", 0xFFFF, group);
        actor.dynamic = dynamic != 0;
        actor.group = static_cast<NxU16>(group);
        actor.name = e->Attribute("name") ? e->Attribute("name") : "";
        actor.userProperties = e->Attribute("userProperties") ? e->Attribute("userProperties") : "";
        for (const TiXmlElement* s = e->FirstChildElement(); s && good; s = s->NextSiblingElement())
        {
            NxuShape& shape = actor.shapes.emplace_back();
            uint64_t type = 0, sgroup = 0, material = 0, flags = 0;
            int mesh = -1;
            // The shape has already been added, so its count includes this one: exactly
            // kNxuMaxShapes pass, and the next one stops the loop before a long list can grow
            // further.
            good = std::strcmp(s->Value(), "Shape") == 0 && actor.shapes.size() <= kNxuMaxShapes &&
                   NxuUnsigned(*s, "type", 0xFFFFFFFFu, type) && NxuPoseFrom(s->Attribute("pose"), shape.pose) &&
                   NxuUnsigned(*s, "group", 0xFFFF, sgroup) && NxuUnsigned(*s, "material", 0xFFFF, material) &&
                   NxuUnsigned(*s, "flags", 0xFFFFFFFFu, flags) &&
                   NxuSplitFloats(s->Attribute("skinWidth"), &shape.skinWidth, 1) &&
                   NxuSplitFloats(s->Attribute("sizes"), shape.sizes, 4) &&
                   s->QueryIntAttribute("mesh", &mesh) == TIXML_SUCCESS;
            if (good)
            {
                // The mask words are written as integers; read them as such so no bit is lost.
                unsigned long words[4] = {0, 0, 0, 0};
                const char* p = s->Attribute("groupsMask");
                char* end = nullptr;
                for (int i = 0; i < 4 && good; ++i)
                {
                    words[i] = p ? std::strtoul(p, &end, 10) : 0;
                    // Each word needs at least one digit and must fit 32 bits, which matters where
                    // unsigned long has 64. A missing attribute leaves `p` null and fails in the
                    // first round.
                    good = p && end != p && words[i] <= 0xFFFFFFFFul;
                    p = end;
                }
                // Testing `good` first keeps a null `p` from being read. Nothing may follow the
                // fourth word.
                good = good && *p == '\0';
                shape.groupsMask = {static_cast<NxU32>(words[0]), static_cast<NxU32>(words[1]),
                                    static_cast<NxU32>(words[2]), static_cast<NxU32>(words[3])};
            }
            shape.type = static_cast<NxU32>(type);
            shape.group = static_cast<NxU16>(sgroup);
            shape.material = static_cast<NxU16>(material);
            shape.flags = static_cast<NxU32>(flags);
            shape.mesh = mesh;
        }
    }
    if (!good)
    {
        NxuError("NXU: the XML collection has an element or attribute that cannot be read");
        return false;
    }
    return Valid();
}

static bool NxuFinitePose(const NxMat34& pose)
{
    for (const auto& row : pose.M)
        for (NxReal v : row)
            if (!std::isfinite(v))
                return false;
    return std::isfinite(pose.t.x) && std::isfinite(pose.t.y) && std::isfinite(pose.t.z);
}

// What both readers must establish before instantiateCollection may use the data: finite numbers,
// 1 to kNxuMaxShapes shapes per actor, kept types only, and mesh indexes that exist. A collection
// without actors passes.
bool NxuPhysicsCollection::Valid() const
{
    for (const NxuActor& actor : actors)
    {
        bool finite = NxuFinitePose(actor.pose) && std::isfinite(actor.mass);
        for (const NxuShape& shape : actor.shapes)
            finite = finite && NxuFinitePose(shape.pose) && std::isfinite(shape.skinWidth) &&
                     std::isfinite(shape.sizes[0]) && std::isfinite(shape.sizes[1]) &&
                     std::isfinite(shape.sizes[2]) && std::isfinite(shape.sizes[3]);
        if (!finite)
        {
            // The collision library takes no infinite or undefined pose or size.
            NxuError("NXU: an actor of the collection has a number that is not finite");
            return false;
        }
        if (actor.shapes.empty() || actor.shapes.size() > kNxuMaxShapes)
        {
            NxuError("NXU: an actor of the collection has %zu shapes", actor.shapes.size());
            return false;
        }
        for (const NxuShape& shape : actor.shapes)
        {
            const bool meshShape = shape.type == NX_SHAPE_MESH;
            // The sign is tested before the cast to size_t. With 2 meshes a mesh shape may hold 0
            // or 1 but not 2 or -1, and a box with index 0 is refused because it must hold -1.
            if (!NxuKeptShapeType(shape.type) ||
                (meshShape ? shape.mesh < 0 || static_cast<size_t>(shape.mesh) >= meshes.size() : shape.mesh != -1))
            {
                NxuError("NXU: a shape of the collection has type %u and mesh %d", shape.type, shape.mesh);
                return false;
            }
        }
    }
    return true;
}

// Null switches the messages off.
void setErrorReport(NXU_errorReport* report)
{
    g_nxuErrors = report;
}

// Null texts become empty ones. The caller owns the result and gives it back through
// releaseCollection.
NxuPhysicsCollection* createCollection(const char* collectionId, const char* userProperties)
{
    auto* collection = new NxuPhysicsCollection();
    collection->name = collectionId ? collectionId : "";
    collection->userProperties = userProperties ? userProperties : "";
    return collection;
}

// Copies what the actor's descriptions tell into a record and leaves the actor as it is. Shapes of
// other types, and meshes that cannot be described, are left out; the call fails, and adds no
// actor, only if the actor itself cannot be described or no shape remains.
bool addActor(NxuPhysicsCollection& collection, NxActor& actor, const char* userProperties)
{
    NxActorDesc desc;
    if (!actor.saveToDesc(desc))
        return false;
    NxuActor record;
    record.pose = desc.globalPose;
    record.group = desc.group;
    record.name = desc.name ? desc.name : "";
    record.userProperties = userProperties ? userProperties : "";
    NxBodyDesc body;
    // The result of saveBodyDesc decides between dynamic and static; `body` is used only when it
    // succeeded.
    record.dynamic = actor.saveBodyDesc(body);
    record.mass = record.dynamic ? body.mass : 0;
    for (NxU32 i = 0; i < actor.getNbShapes(); ++i)
    {
        const NxShape& shape = *actor.getShapes()[i];
        NxuShape out;
        out.type = shape.getType();
        std::unique_ptr<NxShapeDesc> shapeDesc;
        switch (shape.getType())
        {
        case NX_SHAPE_PLANE:
        {
            auto plane = std::make_unique<NxPlaneShapeDesc>();
            shape.saveToDesc(*plane);
            out.sizes[0] = plane->normal.x;
            out.sizes[1] = plane->normal.y;
            out.sizes[2] = plane->normal.z;
            out.sizes[3] = plane->d;
            shapeDesc = std::move(plane);
            break;
        }
        case NX_SHAPE_SPHERE:
        {
            auto sphere = std::make_unique<NxSphereShapeDesc>();
            shape.saveToDesc(*sphere);
            out.sizes[0] = sphere->radius;
            shapeDesc = std::move(sphere);
            break;
        }
        case NX_SHAPE_BOX:
        {
            auto box = std::make_unique<NxBoxShapeDesc>();
            shape.saveToDesc(*box);
            out.sizes[0] = box->dimensions.x;
            out.sizes[1] = box->dimensions.y;
            out.sizes[2] = box->dimensions.z;
            shapeDesc = std::move(box);
            break;
        }
        case NX_SHAPE_CAPSULE:
        {
            auto capsule = std::make_unique<NxCapsuleShapeDesc>();
            shape.saveToDesc(*capsule);
            out.sizes[0] = capsule->radius;
            out.sizes[1] = capsule->height;
            shapeDesc = std::move(capsule);
            break;
        }
        case NX_SHAPE_MESH:
        {
            auto mesh = std::make_unique<NxTriangleMeshShapeDesc>();
            shape.saveToDesc(*mesh);
            // Inside the switch, `continue` goes on with the next shape of the loop, so this one
            // is left out of the record.
            if (!mesh->meshData)
                continue;
            // A mesh used by several shapes or actors is cooked once: the first use stores it, say
            // at index 0, and later uses find that index in the map.
            auto found = collection.meshIndex.find(mesh->meshData);
            if (found == collection.meshIndex.end())
            {
                std::vector<uint8_t> cooked;
                if (!NxuCookedMesh(*mesh->meshData, cooked))
                    continue;
                collection.meshes.push_back(std::move(cooked));
                // Entered after the push, so the index of the new record is the size less one.
                found = collection.meshIndex
                            .emplace(mesh->meshData, static_cast<int32_t>(collection.meshes.size() - 1))
                            .first;
            }
            out.mesh = found->second;
            shapeDesc = std::move(mesh);
            break;
        }
        default:
            continue;
        }
        // The fields common to all types are read through the base description, which is why each
        // case hands its own over to `shapeDesc` before it ends.
        out.pose = shapeDesc->localPose;
        out.group = shapeDesc->group;
        out.material = shapeDesc->materialIndex;
        out.groupsMask = shapeDesc->groupsMask;
        out.flags = shapeDesc->shapeFlags;
        out.skinWidth = shapeDesc->skinWidth;
        record.shapes.push_back(out);
    }
    if (record.shapes.empty())
        return false;
    collection.actors.push_back(std::move(record));
    return true;
}

uint32_t getActorCount(const NxuPhysicsCollection& collection)
{
    return static_cast<uint32_t>(collection.actors.size());
}

// The block comes from malloc and must go back through releaseCollectionMemory. The collection
// stays with the caller but takes `collectionId` as its name, or an empty one for null. Any
// failure gives null and a length of 0.
void* saveCollectionToMemory(NxuPhysicsCollection* collection, const char* collectionId, NXU_FileType type,
                             bool /*saveDefaults*/, bool /*cook*/, int32_t& outLength)
{
    outLength = 0;
    if (!collection)
        return nullptr;
    collection->name = collectionId ? collectionId : "";
    std::vector<uint8_t> bytes;
    if (type == FT_XML)
    {
        const std::string text = collection->Xml();
        bytes.assign(text.begin(), text.end());
    }
    else
        bytes = collection->Binary();
    // The length is handed out as a signed 32-bit number, so anything larger is refused before the
    // cast.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        NxuError("NXU: the collection is too large to write (%zu bytes)", bytes.size());
        return nullptr;
    }
    // malloc(0) may answer null, which would look like a failure. An XML block has no terminator,
    // so its reader has to go by the length.
    auto* memory = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!memory)
        return nullptr;
    std::memcpy(memory, bytes.data(), bytes.size());
    outLength = static_cast<int32_t>(bytes.size());
    return memory;
}

void releaseCollectionMemory(void* memory)
{
    std::free(memory);
}

// Any type but FT_XML is read as binary. The caller owns the result and frees it with
// releaseCollection.
NxuPhysicsCollection* loadCollection(const char* collectionId, NXU_FileType type, const void* memory,
                                     size_t length)
{
    if (!memory)
    {
        NxuError("NXU: no bytes to load the collection \"%s\" from", collectionId ? collectionId : "");
        return nullptr;
    }
    // Held by a unique_ptr until the read succeeds, so a half-filled collection is freed on
    // failure.
    auto collection = std::make_unique<NxuPhysicsCollection>();
    const bool read = type == FT_XML ? collection->ReadXml(static_cast<const char*>(memory), length)
                                     : collection->ReadBinary(static_cast<const uint8_t*>(memory), length);
    if (!read)
        return nullptr;
    // The name asked for is the one the caller knows the collection by.
    collection->name = collectionId ? collectionId : "";
    return collection.release();
}

// Meshes come first and then actors, each announced to `notify`, if given, as soon as it exists.
// The collection is only read, so it can be instantiated again, which makes new meshes and actors
// each time. A mesh index is used here without a check, so the records must come from addActor or
// have passed Valid.
bool instantiateCollection(NxuPhysicsCollection* collection, NxPhysicsSDK& sdk, NxScene* scene,
                           const NxMat34* rootNode, NXU_userNotify* notify)
{
    if (!collection || !scene)
        return false;
    std::vector<NxTriangleMesh*> meshes;
    for (const auto& cooked : collection->meshes)
    {
        NxuMeshStream stream(cooked);
        NxTriangleMesh* mesh = sdk.createTriangleMesh(stream);
        // Going on without the mesh would shift the later ones and make the shapes' indexes point
        // at the wrong mesh.
        if (!mesh)
        {
            NxuError("NXU: a triangle mesh of the collection \"%s\" cannot be made", collection->name.c_str());
            return false;
        }
        meshes.push_back(mesh);
        if (notify)
            notify->NXU_notifyTriangleMesh(mesh, nullptr);
    }
    for (const NxuActor& actor : collection->actors)
    {
        // `desc` holds plain pointers to the shape descriptions; this vector owns them and keeps
        // them alive until createActor has returned.
        std::vector<std::unique_ptr<NxShapeDesc>> shapes;
        NxActorDesc desc;
        for (const NxuShape& shape : actor.shapes)
        {
            std::unique_ptr<NxShapeDesc> made;
            switch (shape.type)
            {
            case NX_SHAPE_PLANE:
            {
                auto plane = std::make_unique<NxPlaneShapeDesc>();
                plane->normal = {shape.sizes[0], shape.sizes[1], shape.sizes[2]};
                plane->d = shape.sizes[3];
                made = std::move(plane);
                break;
            }
            case NX_SHAPE_SPHERE:
            {
                auto sphere = std::make_unique<NxSphereShapeDesc>();
                sphere->radius = shape.sizes[0];
                made = std::move(sphere);
                break;
            }
            case NX_SHAPE_BOX:
            {
                auto box = std::make_unique<NxBoxShapeDesc>();
                box->dimensions = {shape.sizes[0], shape.sizes[1], shape.sizes[2]};
                made = std::move(box);
                break;
            }
            case NX_SHAPE_CAPSULE:
            {
                auto capsule = std::make_unique<NxCapsuleShapeDesc>();
                capsule->radius = shape.sizes[0];
                capsule->height = shape.sizes[1];
                made = std::move(capsule);
                break;
            }
            // Only mesh shapes are left at this point. `meshes` has the same order as the
            // collection's list, so the stored index fits.
            default:
            {
                auto mesh = std::make_unique<NxTriangleMeshShapeDesc>();
                mesh->meshData = meshes[static_cast<size_t>(shape.mesh)];
                made = std::move(mesh);
                break;
            }
            }
            made->localPose = shape.pose;
            made->group = shape.group;
            made->materialIndex = shape.material;
            made->groupsMask = shape.groupsMask;
            made->shapeFlags = shape.flags;
            made->skinWidth = shape.skinWidth;
            desc.shapes[desc.shapeCount++] = made.get();
            shapes.push_back(std::move(made));
        }
        desc.globalPose = actor.pose;
        // The root pose is applied on the left: its rotation multiplies the actor's rotation and
        // position, and then its translation is added. With an unrotated root at (10, 0, 0), an
        // actor at (1, 2, 3) ends up at (11, 2, 3). Without a root the stored pose is used as it
        // is.
        if (rootNode)
        {
            NxMat34 pose;
            for (int r = 0; r < 3; ++r)
            {
                for (int c = 0; c < 3; ++c)
                    pose.M[r][c] = rootNode->M[r][0] * actor.pose.M[0][c] + rootNode->M[r][1] * actor.pose.M[1][c] +
                                   rootNode->M[r][2] * actor.pose.M[2][c];
            }
            const NxVec3& t = actor.pose.t;
            pose.t = {rootNode->M[0][0] * t.x + rootNode->M[0][1] * t.y + rootNode->M[0][2] * t.z + rootNode->t.x,
                      rootNode->M[1][0] * t.x + rootNode->M[1][1] * t.y + rootNode->M[1][2] * t.z + rootNode->t.y,
                      rootNode->M[2][0] * t.x + rootNode->M[2][1] * t.y + rootNode->M[2][2] * t.z + rootNode->t.z};
            desc.globalPose = pose;
        }
        desc.group = actor.group;
        desc.name = actor.name.empty() ? nullptr : actor.name.c_str();
        // Declared outside the `if` because `desc` keeps its address until createActor is called.
        // A static actor leaves desc.body as the description's constructor set it.
        NxBodyDesc body;
        if (actor.dynamic)
        {
            body.mass = actor.mass;
            desc.body = &body;
        }
        NxActor* made = scene->createActor(desc);
        if (!made)
        {
            NxuError("NXU: an actor of the collection \"%s\" cannot be made", collection->name.c_str());
            return false;
        }
        if (notify)
            notify->NXU_notifyActor(made, actor.userProperties.c_str());
    }
    return true;
}

void releaseCollection(NxuPhysicsCollection* collection)
{
    delete collection;
}

// Nothing to free: the only state kept here between calls is the error report pointer, which is
// not owned.
void releasePersistentMemory() {}
}
