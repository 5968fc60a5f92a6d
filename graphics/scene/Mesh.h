#pragma once
// GraphicsStructures::Mesh: the geometry resource of a model, shared by every node that draws it.
// It owns one vertex stream and at most one index stream on the device and its chunks, each a
// separately drawable part with its own vertex layout, vertex range, index range, primitive type,
// bounds and name. The readers fill the fields and make the streams; afterwards the mesh is read
// only. Held as std::shared_ptr (the manager's cache keeps std::weak_ptr).
//
// Built on the thread that asks for it; read from any thread once built.

#include "base/math/Sphere.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/VertexInput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class IndexRenderStream;
class VertexRenderStream;
}

namespace GraphicsStructures
{
class MeshChunk : public Graphics::IMemoryFootprint
{
public:
    MeshChunk() = default;
    MeshChunk(const MeshChunk&) = delete;
    MeshChunk& operator=(const MeshChunk&) = delete;
    ~MeshChunk() override = default;

    // Its own size, the name's characters and the declaration's elements; the copies are not
    // counted. No video bytes.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    void SetBounds(const Math::Sphere& sphere, const Math::Vector4f& boxMinimum, const Math::Vector4f& boxMaximum);
    // The bytes of the vertices the chunk's indices reach.
    uint64_t GetVertexRangeSize() const { return static_cast<uint64_t>(indexRange) * vertexSize; }
    // Index count times 2 or 4 by the index format; 0 for any other format.
    uint32_t GetIndexDataSize() const;
    // The declaration's elements with the end marker; 0 without a declaration.
    uint32_t GetDeclarationLength() const;

    YDBase::YDString name;
    // Ended by an element of stream -1; null until a reader sets it.
    std::unique_ptr<Graphics::VertexElement[]> declaration;
    uint32_t declarationCapacity = 0;
    uint32_t vertexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // 0 a triangle list; -1 a name the reader did not know.
    int32_t primitiveType = 0;
    uint32_t indexFormat = 0;
    // Main-memory copies of the chunk's vertices and indices; only the XML reader fills them.
    std::vector<uint8_t> vertexCopy;
    std::vector<uint8_t> indexCopy;
    int32_t baseVertex = 0;
    uint32_t vertexOffset = 0;
    uint32_t minimumIndex = 0;
    uint32_t indexRange = 0;
    uint32_t startIndex = 0;
    int32_t instanceCount = 1;
    Math::Sphere sphere;
    Math::Vector4f boxMinimum{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f boxMaximum{0.0f, 0.0f, 0.0f, 0.0f};
    bool boundsSet = false;
};

class Mesh : public Graphics::IMemoryFootprint
{
public:
    // Index formats: 16-bit and 32-bit indices.
    static constexpr uint32_t kIndex16 = 0;
    static constexpr uint32_t kIndex32 = 1;
    // The largest device stream a mesh may have: sizes from files above it are refused.
    static constexpr uint64_t kMaxStreamBytes = 256ull * 1024 * 1024;

    // A null driver makes a mesh without device streams (main-memory uses only).
    explicit Mesh(Graphics::GraphicsDriver* driver) : driver(driver) {}
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    // Gives the streams back through ReleaseDriverForCurrentThread (ReleaseDriver.h): on the
    // update thread behind the draws already recorded.
    ~Mesh() override;

    // Both figures set, not added to: the mesh, its name, chunks and streams.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // The first chunk whose name equals the name ignoring the case of A to Z; null for an empty
    // name or none.
    virtual MeshChunk* FindChunk(const YDBase::YDString& chunkName) const;
    virtual const YDBase::YDString& GetName() const { return name; }
    // Hands the vertex stream, then the index stream, to the tally, which counts each buffer once.
    virtual void AccumulateVideoMemory(Graphics::DeviceMemoryCollector& collector) const;

    YDBase::YDString name;
    int32_t version = 1;
    Graphics::GraphicsDriver* driver;
    Graphics::VertexRenderStream* vertexStream = nullptr;
    Graphics::IndexRenderStream* indexStream = nullptr;
    uint32_t indexFormat = kIndex16;
    std::vector<std::unique_ptr<MeshChunk>> chunks;
    uint32_t vertexDataSize = 0;
    uint32_t indexDataSize = 0;
};

// Whether the chunk stays inside a mesh of these vertex and index bytes: its vertices (by its
// index range, or its vertex count without indices) from its vertex offset, its indices from its
// start index, every stream-0 element inside one vertex with a known type and usage, and a
// POSITION element among them. Every reader of meshes refuses a chunk that fails it.
bool ValidateMeshChunk(const MeshChunk& chunk, uint64_t vertexBytes, uint64_t indexBytes, uint32_t indexFormat);
}
