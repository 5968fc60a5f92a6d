#pragma once
// GraphicsStructures::MeshBuilderXML2: reads a mesh's XML form (".msh.xml"), the editable text
// form of the GFF mesh. The root "ModelMeshData" (Name, Version) holds one "MeshGroup" (Name,
// optimize) per chunk, and each group one "Data" element per vertex attribute stream plus one for
// its indices; "Meta" elements hold free text and are skipped whole.
//
// Each chunk interleaves its per-vertex streams into one vertex layout, takes its bounds from its
// POSITION values and its index range from its indices; the mesh packs every chunk into one vertex
// and one index buffer, each chunk's block starting on a 16-byte boundary, and makes the device
// streams through the driver given at construction.
//
// What does not hold gives no mesh and leaves no device stream: a document that breaks the
// nesting (a "MeshGroup" outside the root, a "Data" outside a "MeshGroup", anything of the mesh
// inside an unknown element), a chunk whose per-vertex streams disagree in length or whose
// indices reach past its vertices is left out, and a mesh left without chunks is refused. When any
// chunk keeps 32-bit indices, every chunk is widened to them, so the whole index buffer has one
// width.
//
// One builder per document, on the parsing thread.

#include "graphics/models/XMLBuilder.h"
#include "resources/xml/XMLBuilderBase.h"

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
}

namespace GraphicsStructures
{
class Mesh;
class MeshChunk;
class StreamDataXMLBuilder;

class MeshChunkXMLBuilder final : public XMLBuilder
{
public:
    MeshChunkXMLBuilder();
    ~MeshChunkXMLBuilder() override;

    // "Name", and "optimize": "Indices" mode 1, "All" mode 2, anything else 0.
    void SetAttributes(const XMLParser2::AttributeMap& attributes) override;
    // Builds the chunk's declaration, vertex block, index block, bounds and index range; marks the
    // builder failed when the streams cannot make a chunk.
    void Finish() override;
    void SetName(const YDBase::YDString& name) { m_name = name; }
    std::unique_ptr<MeshChunk> TakeChunk();
    void AddStream(std::unique_ptr<StreamDataXMLBuilder> stream);
    // A stream of the chunk that could not be read: the chunk cannot be built without it.
    void MarkStreamFailed() { m_streamFailed = true; }

    bool HasFailed() const { return m_failed; }
    bool IsInstanced() const { return m_instanced; }
    int32_t GetIndexType() const { return m_indexType; }
    int32_t GetIndexCount() const { return m_indexCount; }
    uint32_t GetIndexSize() const { return m_indexType == 0 ? 2u : 4u; }
    const std::vector<uint8_t>& GetVertexData() const { return m_vertexData; }
    const std::vector<uint8_t>& GetIndexData() const { return m_indexData; }
    // Rewrites 16-bit indices as 32-bit ones, so that the chunk can share a 32-bit index buffer.
    void WidenIndices();
    int32_t GetOptimiseMode() const { return m_optimiseMode; }

private:
    bool Assemble();

    std::unique_ptr<MeshChunk> m_chunk;
    YDBase::YDString m_name;
    int32_t m_indexType = 1;
    std::vector<std::unique_ptr<StreamDataXMLBuilder>> m_streams;
    int32_t m_indexCount = 0;
    int32_t m_vertexCount = 0;
    std::vector<uint8_t> m_vertexData;
    std::vector<uint8_t> m_indexData;
    int32_t m_primitiveType = 0;
    int32_t m_optimiseMode = 0;
    bool m_failed = false;
    bool m_instanced = false;
    bool m_hasIndexStream = false;
    bool m_streamFailed = false;
};

class MeshXMLBuilder final : public XMLBuilder
{
public:
    explicit MeshXMLBuilder(std::shared_ptr<Mesh> mesh);
    ~MeshXMLBuilder() override;

    // "Name", and "Version" as a decimal number.
    void SetAttributes(const XMLParser2::AttributeMap& attributes) override;
    // Packs the chunks into the mesh's buffers and makes its device streams. Marks the mesh
    // failed when no chunk was kept or the buffers would pass the largest device stream.
    void Finish() override;
    void AddChunkBuilder(std::unique_ptr<MeshChunkXMLBuilder> chunk);
    // The mesh; null when Finish refused it.
    std::shared_ptr<Mesh> TakeMesh();

private:
    YDBase::YDString m_name;
    int32_t m_version = 1;
    std::shared_ptr<Mesh> m_mesh;
    std::vector<std::unique_ptr<MeshChunkXMLBuilder>> m_chunkBuilders;
    uint64_t m_keptVertexBytes = 0;
    uint64_t m_keptIndexBytes = 0;
    bool m_failed = false;
};

class MeshBuilderXML2 final : public XMLParser2::XMLBuilderBase
{
public:
    // A null driver builds meshes without device streams.
    MeshBuilderXML2(XMLParser2::IXMLParser* parser, Graphics::GraphicsDriver* driver);
    ~MeshBuilderXML2() override;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    // The mesh of a completed "ModelMeshData" (the builder then forgets it); null otherwise, and
    // always null for a document that broke the nesting.
    std::shared_ptr<Mesh> GetResult();

private:
    void StartKnownElement(const YDBase::YDString& name, const char16_t** attributes);
    void EndBuilder(std::unique_ptr<XMLBuilder> builder);

    std::shared_ptr<Mesh> m_result;
    Graphics::GraphicsDriver* m_driver;
    bool m_hasResult = false;
    // One entry per open element; null for an element the reader does not build.
    std::vector<std::unique_ptr<XMLBuilder>> m_stack;
    // The depth inside "Meta" elements, whose whole content is skipped.
    int32_t m_metaDepth = 0;
    int32_t m_largestElementCount = 0;
    bool m_refused = false;
};

// The mesh of a ".msh.xml" document's bytes; null when the XML is malformed or the document gives
// no mesh. The keep-full-precision flag of the reading thread is the caller's to set.
std::shared_ptr<Mesh> ReadMeshXML(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver);
}
