// Reads a mesh's GFF form (".msh", which add-in content brings) from the bytes with a recording
// of the streams it makes, then walks what it built as the mesh nodes do: every chunk found by
// its name, its vertex and index ranges read inside the streams' bytes.
#include "graphics/models/MeshBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QmTest::RecordingGraphicsDriver driver;
    {
        GraphicsStructures::MeshBuilderGFF builder(&driver);
        const bool loaded = builder.Load(std::span<const uint8_t>(data, size));
        const std::shared_ptr<GraphicsStructures::Mesh> mesh = builder.GetMesh();
        if (loaded != (mesh != nullptr))
            std::abort();
        if (!mesh)
        {
            if (driver.LiveBufferCount() != 0)
                std::abort();
            return 0;
        }
        uint32_t sum = 0;
        const uint8_t* vertices = mesh->vertexStream ? driver.StreamBytes(mesh->vertexStream) : nullptr;
        const uint8_t* indices = mesh->indexStream ? driver.StreamBytes(mesh->indexStream) : nullptr;
        for (const std::unique_ptr<GraphicsStructures::MeshChunk>& chunk : mesh->chunks)
        {
            if (!chunk->name.IsEmpty() && !mesh->FindChunk(chunk->name))
                std::abort();
            // What the chunk claims lies inside the streams: read its last vertex and index byte.
            const uint64_t reached = chunk->indexCount ? uint64_t(chunk->minimumIndex) + chunk->indexRange
                                                       : uint64_t(chunk->vertexCount);
            const uint64_t vertexEnd = chunk->vertexOffset + reached * chunk->vertexSize;
            if (vertices && vertexEnd > 0)
                sum += vertices[vertexEnd - 1];
            const uint64_t indexEnd = (uint64_t(chunk->startIndex) + chunk->indexCount) * (mesh->indexFormat ? 4 : 2);
            if (indices && indexEnd > 0)
                sum += indices[indexEnd - 1];
            uint32_t system = 0;
            uint32_t video = 0;
            chunk->GetMemoryFootprint(system, video);
        }
        if (sum == 0xFFFFFFFFu)
            return 1;
    }
    // The mesh gave its streams back.
    if (driver.LiveBufferCount() != 0)
        std::abort();
    return 0;
}
