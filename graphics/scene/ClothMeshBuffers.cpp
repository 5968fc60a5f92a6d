/*
 * Works out the vertex layout a simulated cloth writes and holds the memory for it.
 * BuildClothVertexLayout copies a declaration, widens its positions and normals, and calls
 * ClothStaticRanges on the result to find the bytes the simulation leaves alone. The stride and
 * normal offset it yields are the kind of values the longer ClothMeshBuffers constructor takes;
 * the shorter constructor supplies a fixed packed layout instead. The counts are written through
 * pointers from outside, so code that walks the arrays should use the clamped getters.
 */
#include "graphics/scene/ClothMeshBuffers.h"

#include "graphics/driver/DriverTables.h"
#include "graphics/driver/VertexInput.h"

#include <algorithm>
#include <cstring>

namespace Physics
{
namespace
{
constexpr int32_t kClothUsagePosition = 0;
constexpr int32_t kClothUsageNormal = 3;
constexpr int32_t kClothUsageTexcoord = 5;
constexpr int32_t kClothTypeFloat3 = 2;
constexpr uint32_t kClothFloat3Size = 12;
// Positions then normals: the packed layout of a cloth without a drawing node.
constexpr uint32_t kClothPackedStride = 24;
}

std::vector<ClothVertexRange> ClothStaticRanges(const Graphics::VertexElement* declaration, uint32_t length,
                                                int32_t* firstNormalOffset)
{
    std::vector<ClothVertexRange> ranges;
    int32_t normal = -1;
    // The test for a null declaration sits in the loop condition, so a missing one yields no
    // ranges and a normal offset of -1.
    for (uint32_t i = 0; declaration && i < length && declaration[i].stream != Graphics::kVertexElementEnd; ++i)
    {
        const Graphics::VertexElement& e = declaration[i];
        if (e.usage == kClothUsageNormal && normal < 0)
            normal = e.offset;
        if (e.usage == kClothUsageTexcoord && e.stream == 0 && e.offset >= 0)
            ranges.push_back({static_cast<uint32_t>(e.offset), Graphics::GetVertexElementSize(uint32_t(e.type))});
    }
    // Joining compares a range only with the last one kept, so it depends on this order. Ranges
    // {24, 8}, {32, 8} and {48, 4} become {24, 16} and {48, 4}.
    std::sort(ranges.begin(), ranges.end(),
              [](const ClothVertexRange& a, const ClothVertexRange& b) { return a.offset < b.offset; });
    std::vector<ClothVertexRange> joined;
    for (const ClothVertexRange& r : ranges)
    {
        if (!joined.empty() && joined.back().offset + joined.back().size == r.offset)
            joined.back().size += r.size;
        else
            joined.push_back(r);
    }
    if (firstNormalOffset)
        *firstNormalOffset = normal;
    return joined;
}

bool BuildClothVertexLayout(const Graphics::VertexElement* declaration, uint32_t length, ClothVertexLayout& out)
{
    // Emptied first, so that each early return leaves nothing of an earlier layout behind.
    out = ClothVertexLayout();
    const uint32_t count = Graphics::CountVertexElements(declaration, length);
    if (count == 0 || declaration[count - 1].stream != Graphics::kVertexElementEnd)
        return false;
    out.declaration.assign(declaration, declaration + count);
    // The end marker is counted in count but has no size, so the loops leave it out.
    const uint32_t elements = count - 1;
    for (uint32_t i = 0; i < elements; ++i)
    {
        Graphics::VertexElement& e = out.declaration[i];
        const uint32_t size = Graphics::GetVertexElementSize(uint32_t(e.type));
        if (size == 0)
        {
            out = ClothVertexLayout();
            return false;
        }
        if (e.usage != kClothUsagePosition && e.usage != kClothUsageNormal)
            continue;
        // A normal of 4 bytes at offset 12 grows by 8, which moves a texture coordinate from 16 to
        // 24. A position of 16 bytes gives -4 and pulls the later elements back. "Later" goes by
        // the order in the declaration, not by offset.
        const int32_t shift = int32_t(kClothFloat3Size) - int32_t(size);
        e.type = kClothTypeFloat3;
        for (uint32_t later = i + 1; later < elements; ++later)
            out.declaration[later].offset += shift;
    }
    if (elements > 0)
    {
        const Graphics::VertexElement& last = out.declaration[elements - 1];
        // The vertex ends where its last listed element ends: offset 24 plus 8 bytes gives a
        // stride of 32. The sum is made in 64 bits so that a large offset cannot wrap.
        const int64_t stride = int64_t(last.offset) + Graphics::GetVertexElementSize(uint32_t(last.type));
        if (last.offset < 0 || stride <= 0)
        {
            out = ClothVertexLayout();
            return false;
        }
        out.stride = static_cast<uint32_t>(stride);
    }
    // Has to run after the widening, since the ranges and the normal offset must refer to the
    // moved elements.
    out.staticRanges = ClothStaticRanges(out.declaration.data(), count, &out.normalOffset);
    return true;
}

ClothMeshBuffers::ClothMeshBuffers(uint32_t maxVertices, uint32_t maxIndices, std::string name)
    : ClothMeshBuffers(maxVertices, maxIndices, kClothPackedStride, int32_t(kClothFloat3Size), false, std::move(name))
{
}

ClothMeshBuffers::ClothMeshBuffers(uint32_t maxVertices, uint32_t maxIndices, uint32_t stride, int32_t normalOffset,
                                   bool withParents, std::string name)
    : m_vertices(size_t(maxVertices) * stride), m_indices(maxIndices), m_parents(withParents ? maxVertices : 0),
      m_maxVertices(maxVertices), m_stride(stride), m_normalOffset(normalOffset), m_name(std::move(name))
{
    // A stride that cannot hold a position, or a normal that runs past the vertex, gives a cloth
    // that holds no vertex rather than writes outside one.
    if (stride < kClothFloat3Size || (normalOffset >= 0 && uint64_t(normalOffset) + kClothFloat3Size > stride))
    {
        // With a maximum of 0 the clamped vertex count is 0 whatever the simulation reports, and
        // HasParents, which tests for an empty array, turns false. The index array keeps its size.
        m_vertices.clear();
        m_parents.clear();
        m_maxVertices = 0;
        m_normalOffset = -1;
    }
}

uint32_t ClothMeshBuffers::GetClampedIndexCount() const
{
    const uint32_t most = GetMaxIndices();
    return m_indexCount < most ? m_indexCount : most;
}

void ClothMeshBuffers::GetPosition(uint32_t v, float out[3]) const
{
    // The position is taken from the first 12 bytes of the vertex. The buffer holds plain bytes,
    // so memcpy avoids reading floats through a byte pointer.
    std::memcpy(out, m_vertices.data() + size_t(v) * m_stride, kClothFloat3Size);
}

uint64_t ClothMeshBuffers::GetByteSize() const
{
    // Counts the elements held, not the capacity the vectors may have reserved.
    return sizeof(*this) + m_vertices.size() + (m_indices.size() + m_parents.size()) * sizeof(uint32_t) +
           m_name.size();
}
}
