#pragma once
// The writer of the mesh XML form (".msh.xml"): a mesh's groups as text that the XML reader
// (MeshBuilderXML2.h) reads back. OpenMeshXMLFile begins the document, WriteMeshGroup adds one
// "MeshGroup" of four-float positions, normals, tangents and binormals, two-float texture
// coordinates and 32-bit triangle indices, and CloseMeshXMLFile ends it and writes the file.
//
// The text is gathered in memory and written whole at the close, to a file beside the target that
// is then renamed over it, so a failed write keeps the file that was there. The name is the
// caller's text and must be a plain file name: one with a folder separator, "..", a drive prefix
// or a control character is refused and nothing is written. Numbers are spelled the same on every
// machine (six significant digits in the "%g" form, a dot as the decimal point).

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
}

namespace GraphicsStructures
{
class Mesh;
class MeshChunk;

using MeshXMLTexcoords = std::vector<std::array<float, 2>>;

// One group's values as the writer takes them.
struct MeshGroupData
{
    std::vector<Math::Vector4f> positions;
    std::vector<Math::Vector4f> normals;
    std::vector<Math::Vector4f> tangents;
    std::vector<Math::Vector4f> binormals;
    std::vector<MeshXMLTexcoords> texcoordSets;
    std::vector<uint32_t> indices;
};

// A document being written.
class MeshXMLFile
{
public:
    MeshXMLFile(YDBase::YDString path, bool failed) : m_path(std::move(path)), m_failed(failed) {}

    bool HasFailed() const { return m_failed; }
    void MarkFailed() { m_failed = true; }
    const YDBase::YDString& GetPath() const { return m_path; }
    std::string& Text() { return m_text; }

private:
    YDBase::YDString m_path;
    std::string m_text;
    bool m_failed;
};

// The writers' spelling of attribute values (&, <, > and " escaped) and of numbers ("%g" with six
// significant digits and a dot, whatever the locale), shared by the mesh and morph text forms.
void AppendXMLEscaped(std::string& out, const YDBase::YDString& value);
void AppendXMLFloat(std::string& out, float value);

// Whether the name may become a file inside the folder: not empty, and without a separator, "..",
// a drive prefix or a control character.
bool IsPlainMeshFileName(const YDBase::YDString& name);
// The folder, a separator when it has none at its end, and the file name.
YDBase::YDString AssetFilePathIn(const YDBase::YDString& folder, const YDBase::YDString& fileName);
// The path is the folder, a separator when it has none at its end, the name and ".msh.xml". An
// unsafe name gives a file already failed, which writes nothing.
std::unique_ptr<MeshXMLFile> OpenMeshXMLFile(const YDBase::YDString& folder, const YDBase::YDString& name);
void WriteMeshGroup(MeshXMLFile& file, const YDBase::YDString& groupName, const std::vector<Math::Vector4f>& positions,
                    const std::vector<Math::Vector4f>& normals, const std::vector<Math::Vector4f>& tangents,
                    const std::vector<Math::Vector4f>& binormals, const std::vector<MeshXMLTexcoords>& texcoordSets,
                    const std::vector<uint32_t>& indices);
// Ends the document and writes the file; false when the file was failed or could not be written.
bool CloseMeshXMLFile(std::unique_ptr<MeshXMLFile> file);

// A chunk's values read back from the mesh's device streams through read-only locks of the
// driver: its POSITION, NORMAL, TANGENT, BINORMAL and TEXCOORD elements of the float and half
// types (others are not read), its indices relative to its own vertices. False when the mesh has
// no vertex stream or a lock is refused.
bool ReadMeshChunkData(Graphics::GraphicsDriver& driver, const Mesh& mesh, const MeshChunk& chunk, MeshGroupData& out);
}
