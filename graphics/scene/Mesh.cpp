/*
 * Sizes, searches, checks and releases the geometry of a model: a mesh with its two device
 * streams, and the chunks that each describe a drawable part of them. Readers fill the public
 * fields first and then have each chunk judged by ValidateMeshChunk against the stream sizes. The
 * memory figures are built bottom up, the mesh adding what its chunks and streams report. On
 * destruction the streams go back through a driver chosen by the calling thread, which need not be
 * the one that made them.
 */
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ReleaseDriver.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"

namespace GraphicsStructures
{
namespace
{
constexpr int32_t kMeshPositionUsage = 0;
constexpr int32_t kMeshLastUsage = 13;
constexpr int32_t kMeshLastType = 16;

// Bytes per index; 0 marks an unknown format, which gives a chunk no index data and makes
// ValidateMeshChunk refuse it.
uint32_t MeshIndexWidth(uint32_t indexFormat)
{
    return indexFormat == Mesh::kIndex16 ? 2 : indexFormat == Mesh::kIndex32 ? 4 : 0;
}
}

void MeshChunk::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    // A name character counts as two bytes.
    systemBytes = static_cast<uint32_t>(sizeof(*this) + 2 * name.Length() +
                                        sizeof(Graphics::VertexElement) * GetDeclarationLength());
    videoBytes = 0;
}

void MeshChunk::SetBounds(const Math::Sphere& bounds, const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    sphere = bounds;
    boxMinimum = minimum;
    boxMaximum = maximum;
    // Tells bounds that were really given from the zero box a new chunk starts with.
    boundsSet = true;
}

uint32_t MeshChunk::GetIndexDataSize() const
{
    return indexCount * MeshIndexWidth(indexFormat);
}

uint32_t MeshChunk::GetDeclarationLength() const
{
    // The capacity bounds the search for the end marker, so a declaration without one is not read
    // past its array.
    return declaration ? Graphics::CountVertexElements(declaration.get(), declarationCapacity) : 0;
}

Graphics::GraphicsDriver* ReleaseDriverForCurrentThread(Graphics::GraphicsDriver* maker)
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    // The update thread takes the submission driver, any other thread its own; the maker serves
    // only when that lookup yields null.
    Graphics::GraphicsDriver* releasing =
        Multithreading::IsUpdateThread() ? graphics.GetSubmissionDriver() : graphics.GetDriverForCurrentThread();
    return releasing ? releasing : maker;
}

Mesh::~Mesh()
{
    // A mesh made without a driver has no device streams to give back.
    if (!driver)
        return;
    // A loading thread builds with the device's own driver, yet the last user may let go on the
    // update thread (a display creature of the character screens as they close, say) while the
    // render thread still replays a frame that draws with the streams.
    Graphics::GraphicsDriver* releasing = ReleaseDriverForCurrentThread(driver);
    if (vertexStream)
        releasing->DestroyStream(vertexStream);
    if (indexStream)
        releasing->DestroyStream(indexStream);
}

void Mesh::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this) + 2 * name.Length());
    videoBytes = 0;
    for (const std::unique_ptr<MeshChunk>& chunk : chunks)
    {
        // Chunk and stream calls set their figures instead of adding to them, so each gets fresh
        // locals that are then summed.
        uint32_t system = 0;
        uint32_t video = 0;
        chunk->GetMemoryFootprint(system, video);
        systemBytes += system;
        videoBytes += video;
    }
    for (Graphics::RenderStream* stream :
         {static_cast<Graphics::RenderStream*>(vertexStream), static_cast<Graphics::RenderStream*>(indexStream)})
    {
        if (!stream)
            continue;
        uint32_t system = 0;
        uint32_t video = 0;
        stream->GetMemoryFootprint(system, video);
        systemBytes += system;
        videoBytes += video;
    }
}

void Mesh::AccumulateVideoMemory(Graphics::DeviceMemoryCollector& collector) const
{
    if (vertexStream)
        vertexStream->ReportDeviceMemory(collector);
    if (indexStream)
        indexStream->ReportDeviceMemory(collector);
}

MeshChunk* Mesh::FindChunk(const YDBase::YDString& chunkName) const
{
    // Chunks may be unnamed; without this test an empty name would match the first of them.
    if (chunkName.IsEmpty())
        return nullptr;
    for (const std::unique_ptr<MeshChunk>& chunk : chunks)
        if (chunk->name.EqualsNoCase(chunkName))
            return chunk.get();
    return nullptr;
}

bool ValidateMeshChunk(const MeshChunk& chunk, uint64_t vertexBytes, uint64_t indexBytes, uint32_t indexFormat)
{
    const uint64_t width = MeshIndexWidth(indexFormat);
    if (width == 0)
        return false;
    // Worked in 64 bits so that the sum cannot wrap. With minimum index 10 and range 20 the chunk
    // reaches 30 vertices; at 32 bytes each from offset 64 it needs 64 + 960 = 1024 vertex bytes.
    const uint64_t reached = chunk.indexCount > 0
                                 ? static_cast<uint64_t>(chunk.minimumIndex) + chunk.indexRange
                                 : static_cast<uint64_t>(chunk.vertexCount);
    if (chunk.vertexOffset + reached * chunk.vertexSize > vertexBytes)
        return false;
    // The division drops an incomplete last index: 7 bytes of 16-bit indices hold 3, so start 1
    // with count 2 fits and count 3 does not.
    if (static_cast<uint64_t>(chunk.startIndex) + chunk.indexCount > indexBytes / width)
        return false;
    bool position = false;
    const uint32_t length = chunk.GetDeclarationLength();
    for (uint32_t i = 0; i < length; ++i)
    {
        const Graphics::VertexElement& element = chunk.declaration[i];
        // Passes over other streams and the end marker, whose stream is -1.
        if (element.stream != 0)
            continue;
        // Must come before the size lookup and the cast below: the type has to be a known one, and
        // a negative offset would turn into a huge unsigned number.
        if (element.type < 0 || element.type > kMeshLastType || element.usage < 0 || element.usage > kMeshLastUsage ||
            element.offset < 0)
            return false;
        const uint64_t end = static_cast<uint64_t>(element.offset) + Graphics::GetVertexElementSize(element.type);
        if (end > chunk.vertexSize)
            return false;
        position = position || element.usage == kMeshPositionUsage;
    }
    return position;
}
}
