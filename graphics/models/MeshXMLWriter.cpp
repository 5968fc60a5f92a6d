/*
 * Builds the XML text of mesh groups and, separately, reads a chunk's values back out of the
 * device buffers. Writing is a fixed sequence on one MeshXMLFile: OpenMeshXMLFile puts the
 * document head in its text, WriteMeshGroup appends to that text once per group, and
 * CloseMeshXMLFile adds the end tag and passes the whole text to the file layer. A file marked
 * failed passes through the later steps without effect. ReadMeshChunkData stands outside that
 * sequence and fills a MeshGroupData, whose members match the value arguments of WriteMeshGroup.
 */
#include "graphics/models/MeshXMLWriter.h"

#include "base/files/FileAccess.h"
#include "base/math/HalfFloat.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/scene/Mesh.h"

#include <charconv>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
// Compared directly with the usage of a vertex element in ReadMeshChunkData, so these numbers must
// stay equal to the ones the chunk declarations carry.
enum MeshXMLWriterUsage : int32_t
{
    kWriterPosition = 0,
    kWriterNormal = 3,
    kWriterTexcoord = 5,
    kWriterTangent = 6,
    kWriterBinormal = 7,
};

// Texture-coordinate sets past this usage index are not read back.
constexpr int32_t kWriterMaxTexcoordSets = 16;

// Goes through the text once, character by character, so an ampersand it adds is not escaped
// again: a&b becomes a&amp;b. The single quote passes unchanged because attribute values here
// stand between double quotes.
void AppendEscaped(std::string& out, const YDBase::YDString& value)
{
    const std::string text(value.ToMultiByte().c_str());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

// The value goes out unescaped, so this is only for fixed words and numbers; text from a caller
// belongs in AppendNameAttribute.
void AppendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void AppendNameAttribute(std::string& out, const char* name, const YDBase::YDString& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

// to_chars with a precision spells a number as printf's "%g" does in the C locale, whatever
// locale the program runs in.
void AppendFloat(std::string& out, float value)
{
    char buffer[32];
    // Six significant digits round the value: 0.1f gives 0.1, and 1234567 gives 1.23457e+06, so a
    // float with more digits does not come back bit for bit. The longest finite results, such as
    // -1.17549e-38, take 12 characters and fit the buffer easily.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

void AppendUnsigned(std::string& out, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the buffer cannot run out.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

std::string UnsignedText(uint64_t value)
{
    std::string text;
    AppendUnsigned(text, value);
    return text;
}

// The count is in rows, not floats: three Float4 vectors give an ElementCount of 3. The CDATA
// section opened here is closed by AppendDataTail, so the two calls must come as a pair with only
// number rows between them.
void AppendDataHead(std::string& out, const char* semantic, const char* type, size_t count)
{
    out += "<Data";
    AppendAttribute(out, "Semantic", semantic);
    AppendAttribute(out, "Type", type);
    AppendAttribute(out, "ElementCount", UnsignedText(count));
    out += ">\n<![CDATA[";
}

void AppendDataTail(std::string& out)
{
    out += "]]>\n</Data>\n";
}

void AppendVectors(std::string& out, const char* semantic, const std::vector<Math::Vector4f>& values)
{
    // An absent stream leaves no element at all, rather than one with a count of zero.
    if (values.empty())
        return;
    AppendDataHead(out, semantic, "Float4", values.size());
    for (const Math::Vector4f& v : values)
    {
        AppendFloat(out, v.x);
        out += ' ';
        AppendFloat(out, v.y);
        out += ' ';
        AppendFloat(out, v.z);
        out += ' ';
        AppendFloat(out, v.w);
        out += '\n';
    }
    AppendDataTail(out);
}

void AppendTexcoords(std::string& out, const MeshXMLTexcoords& values)
{
    AppendDataHead(out, "TEXCOORD", "Float2", values.size());
    for (const std::array<float, 2>& uv : values)
    {
        AppendFloat(out, uv[0]);
        out += ' ';
        AppendFloat(out, uv[1]);
        out += '\n';
    }
    AppendDataTail(out);
}

// The first `count` floats of an element of a float or half type; false for any other type.
bool ReadElementFloats(const uint8_t* at, int32_t type, float* out, int count)
{
    int stored = 0;
    bool half = false;
    switch (type)
    {
    case StreamTypeFloat1: stored = 1; break;
    case StreamTypeFloat2: stored = 2; break;
    case StreamTypeFloat3: stored = 3; break;
    case StreamTypeFloat4: stored = 4; break;
    case StreamTypeFloat16x2: stored = 2; half = true; break;
    case StreamTypeFloat16x4: stored = 4; half = true; break;
    default: return false;
    }
    // Components the type does not store keep what the caller put in the output: a Float3 read
    // with a count of 4 sets three floats and leaves the fourth alone.
    for (int i = 0; i < count && i < stored; ++i)
    {
        if (half)
        {
            uint16_t value = 0;
            // Copying bytes works at any offset, whatever the alignment of the element inside the
            // vertex.
            std::memcpy(&value, at + 2 * i, 2);
            out[i] = Math::HalfToFloat(value);
        }
        else
        {
            std::memcpy(&out[i], at + 4 * i, 4);
        }
    }
    return true;
}

// Locks a range of a stream read-only for the scope and gives it back at the end.
class MeshXMLStreamLock
{
public:
    MeshXMLStreamLock(Graphics::GraphicsDriver& driver, Graphics::RenderStream* stream, uint32_t offset, uint32_t size)
        : m_driver(driver), m_stream(stream)
    {
        // A null stream or an empty range takes no lock and leaves Data() null, just as a refused
        // lock does, so a caller tests Data() alone.
        if (stream && size > 0)
            m_data = static_cast<const uint8_t*>(driver.LockStream(stream, offset, size, Graphics::LockReadOnly));
    }
    ~MeshXMLStreamLock()
    {
        if (m_data)
            m_driver.UnlockStream(m_stream);
    }
    // A copy would unlock the same stream a second time.
    MeshXMLStreamLock(const MeshXMLStreamLock&) = delete;
    MeshXMLStreamLock& operator=(const MeshXMLStreamLock&) = delete;
    const uint8_t* Data() const { return m_data; }

private:
    Graphics::GraphicsDriver& m_driver;
    Graphics::RenderStream* m_stream;
    const uint8_t* m_data = nullptr;
};
}

void AppendXMLEscaped(std::string& out, const YDBase::YDString& value)
{
    AppendEscaped(out, value);
}

void AppendXMLFloat(std::string& out, float value)
{
    AppendFloat(out, value);
}

bool IsPlainMeshFileName(const YDBase::YDString& name)
{
    // Two dots are refused anywhere in the name, so a..b fails too, while a single dot as in
    // rock.v2 passes.
    if (name.IsEmpty() || name.Find(u"..") >= 0)
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':')
            return false;
    return true;
}

YDBase::YDString AssetFilePathIn(const YDBase::YDString& folder, const YDBase::YDString& fileName)
{
    YDBase::YDString path = folder;
    // The emptiness test must come first, since the others read the last character. An empty
    // folder gives the bare file name; art with rock.msh.xml gives art\rock.msh.xml.
    if (!path.IsEmpty() && path[path.Length() - 1] != u'\\' && path[path.Length() - 1] != u'/')
        path += u"\\";
    return path + fileName;
}

std::unique_ptr<MeshXMLFile> OpenMeshXMLFile(const YDBase::YDString& folder, const YDBase::YDString& name)
{
    const YDBase::YDString path = AssetFilePathIn(folder, name + u".msh.xml");
    // A refused name still gives an object, not null, with its failed flag set from the start. The
    // head is added to its text all the same, but CloseMeshXMLFile returns before that text
    // reaches the disk.
    auto file = std::make_unique<MeshXMLFile>(path, !IsPlainMeshFileName(name));
    std::string& out = file->Text();
    out += "<?xml";
    AppendAttribute(out, "version", "1.0");
    out += " ?>\n<ModelMeshData";
    AppendNameAttribute(out, "Name", name);
    AppendAttribute(out, "Version", "1");
    out += ">\n";
    return file;
}

void WriteMeshGroup(MeshXMLFile& file, const YDBase::YDString& groupName, const std::vector<Math::Vector4f>& positions,
                    const std::vector<Math::Vector4f>& normals, const std::vector<Math::Vector4f>& tangents,
                    const std::vector<Math::Vector4f>& binormals, const std::vector<MeshXMLTexcoords>& texcoordSets,
                    const std::vector<uint32_t>& indices)
{
    if (file.HasFailed())
        return;
    std::string& out = file.Text();
    out += "<MeshGroup";
    AppendNameAttribute(out, "Name", groupName);
    out += ">\n";
    AppendVectors(out, "POSITION", positions);
    // The elements carry no set number, so the order of this vector is the only thing that tells
    // one set from another.
    for (const MeshXMLTexcoords& set : texcoordSets)
        AppendTexcoords(out, set);
    AppendVectors(out, "TANGENT", tangents);
    AppendVectors(out, "BINORMAL", binormals);
    AppendVectors(out, "NORMAL", normals);
    if (!indices.empty())
    {
        out += "<Data";
        AppendAttribute(out, "Semantic", "Indices");
        // The indices arrive as 32-bit values, so the label is the same whatever width the source
        // buffer had.
        AppendAttribute(out, "IndexType", "Index32");
        AppendAttribute(out, "IndexCount", UnsignedText(indices.size()));
        out += ">\n<![CDATA[";
        for (size_t i = 0; i + 3 <= indices.size(); i += 3)
        {
            AppendUnsigned(out, indices[i]);
            out += ' ';
            AppendUnsigned(out, indices[i + 1]);
            out += ' ';
            AppendUnsigned(out, indices[i + 2]);
            out += '\n';
        }
        AppendDataTail(out);
    }
    out += "</MeshGroup>";
}

// Takes ownership, so the gathered text is gone after the call even when the write failed. A null
// file counts as a failure.
bool CloseMeshXMLFile(std::unique_ptr<MeshXMLFile> file)
{
    if (!file || file->HasFailed())
        return false;
    file->Text() += "</ModelMeshData>";
    return YDFileAccess::WriteFileSafely(file->GetPath(), file->Text().data(), file->Text().size());
}

bool ReadMeshChunkData(Graphics::GraphicsDriver& driver, const Mesh& mesh, const MeshChunk& chunk, MeshGroupData& out)
{
    // Old contents are dropped before any check. A refused index lock returns false with the
    // vertex values already filled in, so the output is only complete on true.
    out = MeshGroupData();
    // The product is formed in 64 bits so that a large chunk cannot wrap round and pass the range
    // check below. For example, 100 vertices of 32 bytes at offset 64 need at least 3264 bytes of
    // vertex data. A chunk without vertex bytes is refused.
    const uint64_t vertexBytes = uint64_t(chunk.vertexCount) * chunk.vertexSize;
    if (!mesh.vertexStream || vertexBytes == 0 || uint64_t(chunk.vertexOffset) + vertexBytes > mesh.vertexDataSize)
        return false;
    // The start index counts indices, not bytes, so it is scaled by this width: a start of 300 is
    // byte 600 for 16-bit indices and byte 1200 for 32-bit ones.
    const uint32_t width = mesh.indexFormat == Mesh::kIndex32 ? 4 : 2;
    const uint64_t indexBytes = uint64_t(chunk.indexCount) * width;
    if (indexBytes > 0 && (!mesh.indexStream || uint64_t(chunk.startIndex) * width + indexBytes > mesh.indexDataSize))
        return false;

    {
        // The enclosing braces release this lock before the index lock is taken, so the two are
        // not held together.
        MeshXMLStreamLock vertices(driver, mesh.vertexStream, chunk.vertexOffset, static_cast<uint32_t>(vertexBytes));
        if (!vertices.Data())
            return false;
        const uint32_t length = chunk.GetDeclarationLength();
        for (uint32_t e = 0; e < length; ++e)
        {
            const Graphics::VertexElement& element = chunk.declaration[e];
            // The offsets below are applied to the one block locked above, so elements of another
            // stream are passed over.
            if (element.stream != 0)
                continue;
            std::vector<Math::Vector4f>* target = nullptr;
            switch (element.usage)
            {
            case kWriterPosition: target = element.usageIndex == 0 ? &out.positions : nullptr; break;
            case kWriterNormal: target = element.usageIndex == 0 ? &out.normals : nullptr; break;
            case kWriterTangent: target = element.usageIndex == 0 ? &out.tangents : nullptr; break;
            case kWriterBinormal: target = element.usageIndex == 0 ? &out.binormals : nullptr; break;
            default: break;
            }
            const bool texcoord =
                element.usage == kWriterTexcoord && element.usageIndex >= 0 && element.usageIndex < kWriterMaxTexcoordSets;
            if (!target && !texcoord)
                continue;
            // A count of zero copies nothing and only asks whether the type can be read. Asking
            // before the set is looked up keeps an unreadable element from growing the set list.
            float probe[4];
            if (!ReadElementFloats(vertices.Data(), element.type, probe, 0))
                continue;
            MeshXMLTexcoords* set = nullptr;
            if (texcoord)
            {
                // Elements may come in any order: usage index 2 arriving first makes three sets,
                // with 0 and 1 empty for now. Growing can move the sets, so the pointer is taken
                // afterwards.
                if (out.texcoordSets.size() <= static_cast<size_t>(element.usageIndex))
                    out.texcoordSets.resize(static_cast<size_t>(element.usageIndex) + 1);
                set = &out.texcoordSets[static_cast<size_t>(element.usageIndex)];
            }
            for (uint32_t v = 0; v < chunk.vertexCount; ++v)
            {
                // Positions are points; the other vectors are directions.
                float values[4] = {0.0f, 0.0f, 0.0f, element.usage == kWriterPosition ? 1.0f : 0.0f};
                // Missing components keep the defaults above: a Float3 of 1, 2, 3 becomes 1, 2, 3,
                // 1 as a position and 1, 2, 3, 0 as a normal.
                ReadElementFloats(vertices.Data() + size_t(v) * chunk.vertexSize + size_t(element.offset), element.type,
                                  values, 4);
                if (set)
                    set->push_back({values[0], values[1]});
                else
                    target->push_back(Math::Vector4f(values[0], values[1], values[2], values[3]));
            }
        }
        // A set the declaration skipped is not written as an empty one.
        std::erase_if(out.texcoordSets, [](const MeshXMLTexcoords& set) { return set.empty(); });
    }
    if (indexBytes > 0)
    {
        MeshXMLStreamLock indices(driver, mesh.indexStream, chunk.startIndex * width, static_cast<uint32_t>(indexBytes));
        if (!indices.Data())
            return false;
        out.indices.resize(chunk.indexCount);
        for (uint32_t i = 0; i < chunk.indexCount; ++i)
        {
            if (width == 4)
                std::memcpy(&out.indices[i], indices.Data() + size_t(i) * 4, 4);
            else
            {
                // Narrow indices are widened with zeros, so 65535 stays 65535 and the caller sees
                // a single width.
                uint16_t narrow = 0;
                std::memcpy(&narrow, indices.Data() + size_t(i) * 2, 2);
                out.indices[i] = narrow;
            }
        }
    }
    return true;
}
}
