#pragma once
// Physics::ClothMeshBuffers: where a physics cloth writes its simulated mesh, in the layout its cloth
// node draws. Positions and normals land straight in a vertex buffer of the node's widened vertex
// layout (three floats each, at their offsets within one vertex), so that drawing copies the buffer
// as it stands; indices go to their own array, and a tearable cloth also gets a parent index per
// possible vertex (the vertex a torn vertex was split from). The counts are what the simulation
// reports after a step; readers clamp them to the buffers' sizes, since they come from the other
// side.
//
// The cloth node builds the buffers; once its physics cloth exists the cloth owns them.

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
struct VertexElement;
}

namespace Physics
{
// A block of bytes within one vertex.
struct ClothVertexRange
{
    uint32_t offset = 0;
    uint32_t size = 0;
    bool operator==(const ClothVertexRange&) const = default;
};

// A chunk's vertex layout as the cloth receives it: positions and normals widened to three floats
// and every later element moved by what they lost or gained.
struct ClothVertexLayout
{
    // With its end marker.
    std::vector<Graphics::VertexElement> declaration;
    uint32_t stride = 0;
    // -1 without a normal element.
    int32_t normalOffset = -1;
    // The texture coordinates of stream 0, sorted, touching ranges joined: the bytes the cloth never
    // writes and the node fills in itself.
    std::vector<ClothVertexRange> staticRanges;
};

// The stream-0 texture coordinate ranges of a declaration (to its end marker or `length`
// elements), sorted and joined where one ends where the next begins; `firstNormalOffset` gets the
// offset of the first NORMAL element, -1 without one.
std::vector<ClothVertexRange> ClothStaticRanges(const Graphics::VertexElement* declaration, uint32_t length,
                                                int32_t* firstNormalOffset = nullptr);
// The widened layout of a chunk's declaration; false (and `out` empty) for a missing declaration,
// one without its end marker or one holding a type of unknown size.
bool BuildClothVertexLayout(const Graphics::VertexElement* declaration, uint32_t length, ClothVertexLayout& out);

class ClothMeshBuffers
{
public:
    // Positions then normals, three floats each, packed: the layout of a cloth no node draws.
    ClothMeshBuffers(uint32_t maxVertices, uint32_t maxIndices, std::string name = {});
    // `normalOffset` -1: the simulation writes no normals.
    ClothMeshBuffers(uint32_t maxVertices, uint32_t maxIndices, uint32_t stride, int32_t normalOffset,
                     bool withParents, std::string name = {});

    uint8_t* GetVertexBytes() { return m_vertices.data(); }
    const uint8_t* GetVertexBytes() const { return m_vertices.data(); }
    uint32_t GetStride() const { return m_stride; }
    int32_t GetNormalOffset() const { return m_normalOffset; }
    uint32_t GetMaxVertices() const { return m_maxVertices; }
    uint32_t GetMaxIndices() const { return static_cast<uint32_t>(m_indices.size()); }
    bool HasParents() const { return !m_parents.empty(); }
    uint32_t* GetIndices() { return m_indices.data(); }
    const std::vector<uint32_t>& GetIndexArray() const { return m_indices; }
    uint32_t* GetParents() { return m_parents.empty() ? nullptr : m_parents.data(); }
    const std::vector<uint32_t>& GetParentArray() const { return m_parents; }
    // Where the simulation writes its counts.
    uint32_t* GetVertexCountOut() { return &m_vertexCount; }
    uint32_t* GetIndexCountOut() { return &m_indexCount; }
    uint32_t* GetParentCountOut() { return &m_parentCount; }
    // As reported, unclamped.
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    // As reported, held to what the buffers hold.
    uint32_t GetClampedVertexCount() const { return m_vertexCount < m_maxVertices ? m_vertexCount : m_maxVertices; }
    uint32_t GetClampedIndexCount() const;
    // Vertex v's position (three floats); v must be below the maximum.
    void GetPosition(uint32_t v, float out[3]) const;
    const std::string& GetName() const { return m_name; }
    uint64_t GetByteSize() const;

private:
    std::vector<uint8_t> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_parents;
    uint32_t m_maxVertices = 0;
    uint32_t m_stride = 0;
    int32_t m_normalOffset = -1;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_parentCount = 0;
    std::string m_name;
};
}
