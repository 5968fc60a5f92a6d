/*
 * Turns the bytes of a GFF V4.0 buffer into a Mesh. The span Load checks the header, then the two
 * byte lists, then each chunk, and creates device streams only after all of them have passed; the
 * mesh stays in a local until then, so an early return leaves m_mesh null. ReadMeshGroupChunk uses
 * the same chunk and byte-list readers but keeps the bytes in the chunk itself. Byte lists point
 * into the caller's buffer, which must outlive the read.
 */
#include "graphics/models/MeshBuilderGFF.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"

#include <cstring>

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kMeshLoadPriority = 3;
constexpr uint32_t kWriteOnlyUsage = 2;

// Fields are looked up in the file by these numbers, so a changed value would make the reader miss
// its field.
enum MeshLabel : uint32_t
{
    kLabelName = 2,
    kLabelVertexSize = 8000,
    kLabelVertexCount = 8001,
    kLabelIndexCount = 8002,
    kLabelPrimitiveType = 8003,
    kLabelChunkIndexFormat = 8004,
    kLabelBaseVertex = 8005,
    kLabelVertexOffset = 8006,
    kLabelMinimumIndex = 8007,
    kLabelIndexRange = 8008,
    kLabelStartIndex = 8009,
    kLabelBoxMinimum = 8017,
    kLabelBoxMaximum = 8018,
    kLabelSphere = 8019,
    kLabelBounds = 8020,
    kLabelChunks = 8021,
    kLabelVertexData = 8022,
    kLabelIndexData = 8023,
    kLabelDeclaration = 8025,
    kLabelElementStream = 8026,
    kLabelElementOffset = 8027,
    kLabelElementType = 8028,
    kLabelElementUsage = 8029,
    kLabelElementUsageIndex = 8030,
    kLabelElementReserved = 8031,
    kLabelIndexFormat = 8032,
    kLabelInstanceData = 8033,
    kLabelInstanceCount = 8034,
};

// A byte list's bytes: the count of elements inside the file, and where they start.
struct MeshByteList
{
    // Borrowed from the file's buffer, and null for an empty list.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Set when the list does not fit its buffer or its elements are not single bytes; data and
    // size must not be used then.
    bool clipped = false;
};

MeshByteList ReadMeshByteList(const GFF4StructView& root, uint32_t label)
{
    MeshByteList bytes;
    const GFF4ListView list = root.GetListByLabel(label);
    if (list.IsEmpty())
        return bytes;
    // The elements are bytes right after the count word; a stored count past the end of the file
    // is a cut file, not a smaller buffer.
    const uint64_t at = static_cast<uint64_t>(list.GetAddress() - root.GetBuffer());
    uint32_t stored = 0;
    // The count word has to lie inside the buffer before it is read below.
    if (list.GetElementSize() != 1 || at + 4 > root.GetLength())
    {
        bytes.clipped = true;
        return bytes;
    }
    std::memcpy(&stored, list.GetAddress(), 4);
    bytes.size = stored;
    bytes.data = list.GetAddress() + 4;
    // Summed in 64 bits, so a huge count cannot wrap to a small one: address 100 with a stored
    // count of 4294967295 ends at 4294967399, and that is compared with the length.
    bytes.clipped = at + 4 + bytes.size > root.GetLength();
    return bytes;
}

// A corner divided by its own w unless that is 0.
Math::Vector4f MeshCorner(const GFF4StructView& bounds, uint32_t label)
{
    Math::Vector4f corner = bounds.GetVector4ByLabel(label, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    // (2, 4, 6, 2) becomes (1, 2, 3, 1); a corner with w 0 is returned as it was read.
    if (corner.w != 0.0f)
        corner = Math::Vector4f(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w, 1.0f);
    return corner;
}

GFF4StructView MeshChunkAt(const GFF4ListView& list, uint32_t i)
{
    // A chunk list may hold the structs in place or references to them.
    if (GFF4::IsReference(list.GetElementType()))
        return GFF4StructView::ResolveOffset(list.GetReferenceAt(i));
    return list.GetElement(i);
}

// Copies the fields as they stand, with 0 as the fallback for numbers; both callers pass the
// result to ValidateMeshChunk before they keep it.
void ReadMeshChunk(const GFF4StructView& view, MeshChunk& chunk)
{
    chunk.name = view.GetStringByLabel(kLabelName, YDBase::YDString());
    chunk.vertexSize = view.GetUInt32ByLabel(kLabelVertexSize, 0);
    chunk.vertexCount = view.GetUInt32ByLabel(kLabelVertexCount, 0);
    chunk.indexCount = view.GetUInt32ByLabel(kLabelIndexCount, 0);
    chunk.primitiveType = view.GetInt32ByLabel(kLabelPrimitiveType, 0);
    chunk.indexFormat = view.GetUInt32ByLabel(kLabelChunkIndexFormat, 0);
    chunk.baseVertex = view.GetInt32ByLabel(kLabelBaseVertex, 0);
    chunk.vertexOffset = view.GetUInt32ByLabel(kLabelVertexOffset, 0);
    chunk.minimumIndex = view.GetUInt32ByLabel(kLabelMinimumIndex, 0);
    chunk.indexRange = view.GetUInt32ByLabel(kLabelIndexRange, 0);
    chunk.startIndex = view.GetUInt32ByLabel(kLabelStartIndex, 0);

    const GFF4ListView elements = view.GetListByLabel(kLabelDeclaration);
    const uint32_t count = elements.IsEmpty() ? 0 : elements.GetCount();
    // One slot more than the file's elements, for the closing entry: 3 elements give 4 slots, and
    // slot 3 keeps stream -1.
    chunk.declarationCapacity = count + 1;
    chunk.declaration = std::make_unique<Graphics::VertexElement[]>(count + 1);
    for (uint32_t j = 0; j <= count; ++j)
        chunk.declaration[j] = Graphics::VertexElement{0, 0, -1, -1, 0, 0};
    for (uint32_t j = 0; j < count; ++j)
    {
        const GFF4StructView element = elements.GetElement(j);
        Graphics::VertexElement& out = chunk.declaration[j];
        out.stream = element.GetInt32ByLabel(kLabelElementStream, 0);
        out.offset = element.GetInt32ByLabel(kLabelElementOffset, 0);
        out.type = static_cast<int32_t>(element.GetUInt32ByLabel(kLabelElementType, 0));
        out.usage = static_cast<int32_t>(element.GetUInt32ByLabel(kLabelElementUsage, 0));
        out.usageIndex = static_cast<int32_t>(element.GetUInt32ByLabel(kLabelElementUsageIndex, 0));
        out.reserved = static_cast<int32_t>(element.GetUInt32ByLabel(kLabelElementReserved, 0));
    }
    chunk.declaration[count].stream = -1;

    // Only a bounds field that is an embedded struct is read as one; otherwise an empty view
    // stands in, and its lookups are given fallback values.
    const GFF4FieldRef boundsField = view.GetStructDef().FindField(kLabelBounds);
    const GFF4StructView bounds = boundsField && GFF4::IsEmbeddedStruct(boundsField->typeAndFlags)
                                      ? view.GetFieldView(boundsField)
                                      : GFF4StructView();
    const Math::Vector4f sphere = bounds.GetVector4ByLabel(kLabelSphere, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    Math::Sphere chunkSphere;
    // The file packs centre and radius in one vector: (1, 2, 3, 5) is centre (1, 2, 3) with radius
    // 5.
    chunkSphere.Set(Math::Vector4f(sphere.x, sphere.y, sphere.z, 1.0f), sphere.w);
    chunk.SetBounds(chunkSphere, MeshCorner(bounds, kLabelBoxMinimum), MeshCorner(bounds, kLabelBoxMaximum));
    // Zero or a negative count leaves the chunk's own default in place.
    const int32_t instances = view.GetInt32ByLabel(kLabelInstanceCount, 0);
    if (instances > 0)
        chunk.instanceCount = instances;
}
}

std::unique_ptr<MeshChunk> ReadMeshGroupChunk(const GFF4StructView& view)
{
    constexpr uint32_t kGroupLabelName = 6000;
    if (view.IsEmpty())
        return nullptr;
    auto chunk = std::make_unique<MeshChunk>();
    ReadMeshChunk(view, *chunk);
    // Replaces the name that ReadMeshChunk took from field 2.
    chunk->name = view.GetStringByLabel(kGroupLabelName, YDBase::YDString());
    // A group's indices reach all its vertices; where they start is the chunk's default.
    chunk->baseVertex = 0;
    chunk->vertexOffset = 0;
    chunk->minimumIndex = 0;
    chunk->startIndex = 0;
    chunk->indexRange = chunk->vertexCount;
    const MeshByteList vertices = ReadMeshByteList(view, kLabelVertexData);
    const MeshByteList indices = ReadMeshByteList(view, kLabelIndexData);
    // Formats above kIndex32 are refused before the width is chosen, since everything but kIndex16
    // counts as 4 bytes there.
    if (vertices.clipped || indices.clipped || vertices.size > Mesh::kMaxStreamBytes ||
        indices.size > Mesh::kMaxStreamBytes || chunk->indexFormat > Mesh::kIndex32)
        return nullptr;
    // The cloth reads count x size bytes from the copies: the counts may claim no more than the
    // lists hold.
    const uint64_t width = chunk->indexFormat == Mesh::kIndex16 ? 2 : 4;
    // Multiplied in 64 bits: 70000 vertices of 70000 bytes are 4900000000, which would wrap to
    // 605032704 in 32 bits and could pass as small enough.
    if (uint64_t(chunk->vertexCount) * chunk->vertexSize > vertices.size ||
        uint64_t(chunk->indexCount) * width > indices.size)
        return nullptr;
    // The chunk gets its own bytes here, so it does not depend on the view's buffer for them
    // afterwards.
    chunk->vertexCopy.assign(vertices.data, vertices.data + vertices.size);
    chunk->indexCopy.assign(indices.data, indices.data + indices.size);
    if (!ValidateMeshChunk(*chunk, vertices.size, indices.size, chunk->indexFormat))
        return nullptr;
    return chunk;
}

bool MeshBuilderGFF::Load(const YDBase::YDString& resourceName)
{
    m_mesh.reset();
    // The handle stays in scope until the span Load returns, because that call reads straight from
    // the resource's data.
    const YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(resourceName, kMeshLoadPriority);
    if (!resource.GetData())
        return false;
    return Load(std::span<const uint8_t>(resource.GetData(), resource.GetSize()));
}

bool MeshBuilderGFF::Load(std::span<const uint8_t> bytes)
{
    m_mesh.reset();
    // The length comes first: the comparison and the definitions check then run only on a buffer
    // longer than the header.
    if (bytes.size() <= GFF4::HeaderSize || std::memcmp(bytes.data(), "GFF V4.0", 8) != 0 ||
        !GFF4StructView::HasSoundDefinitions(bytes.data(), bytes.size()))
        return false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    if (root.IsEmpty())
        return false;
    auto mesh = std::make_shared<Mesh>(m_driver);
    mesh->name = root.GetStringByLabel(kLabelName, YDBase::YDString());
    mesh->indexFormat = root.GetUInt32ByLabel(kLabelIndexFormat, 0);
    const MeshByteList indices = ReadMeshByteList(root, kLabelIndexData);
    const MeshByteList vertices = ReadMeshByteList(root, kLabelVertexData);
    const bool instanceData = root.GetUInt8ByLabel(kLabelInstanceData, 0) != 0;
    const uint32_t width = mesh->indexFormat == Mesh::kIndex16 ? 2 : 4;
    // An index block must hold whole indices: 7 bytes of 16-bit indices are refused.
    if (mesh->indexFormat > Mesh::kIndex32 || indices.clipped || vertices.clipped || indices.size % width != 0 ||
        indices.size > Mesh::kMaxStreamBytes || vertices.size > Mesh::kMaxStreamBytes)
        return false;
    mesh->indexDataSize = static_cast<uint32_t>(indices.size);
    mesh->vertexDataSize = static_cast<uint32_t>(vertices.size);

    const GFF4ListView chunks = root.GetListByLabel(kLabelChunks);
    // A mesh without chunks is accepted and has an empty chunk list.
    const uint32_t chunkCount = chunks.IsEmpty() ? 0 : chunks.GetCount();
    // One refused chunk refuses the whole mesh; the chunks read so far go with the local mesh.
    for (uint32_t i = 0; i < chunkCount; ++i)
    {
        const GFF4StructView view = MeshChunkAt(chunks, i);
        auto chunk = std::make_unique<MeshChunk>();
        ReadMeshChunk(view, *chunk);
        // The driver draws, and the morph blend writes, inside what each chunk claims.
        if (view.IsEmpty() || chunk->indexFormat != mesh->indexFormat ||
            !ValidateMeshChunk(*chunk, vertices.size, indices.size, mesh->indexFormat))
            return false;
        mesh->chunks.push_back(std::move(chunk));
    }

    // No failure return follows this point, so a refused file never creates a stream. An empty
    // block gets no stream either.
    if (m_driver)
    {
        if (indices.size > 0)
            mesh->indexStream =
                m_driver->CreateIndexStream(indices.data, mesh->indexDataSize, kWriteOnlyUsage, mesh->indexFormat);
        if (vertices.size > 0)
            mesh->vertexStream = m_driver->CreateVertexStream(vertices.data, mesh->vertexDataSize, kWriteOnlyUsage, 1,
                                                              instanceData, false);
    }
    m_mesh = std::move(mesh);
    return true;
}
}
