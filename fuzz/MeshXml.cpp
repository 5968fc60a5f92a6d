// Reads a mesh's XML form (".msh.xml", which add-in content brings) with a recording of the
// streams it makes, then walks what it built as the mesh nodes do: every chunk's vertex and index
// ranges read inside the streams' bytes. A refused document leaves no stream behind.
#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/scene/Mesh.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the precision the reading thread keeps.
    if (size > 0 && (data[0] & 1))
        GraphicsStructures::SetKeepFullPrecisionFlag();
    else
        GraphicsStructures::ClearKeepFullPrecisionFlag();
    QmTest::RecordingGraphicsDriver driver;
    {
        const std::shared_ptr<GraphicsStructures::Mesh> mesh =
            GraphicsStructures::ReadMeshXML(std::span<const uint8_t>(data, size), &driver);
        GraphicsStructures::ClearKeepFullPrecisionFlag();
        if (!mesh)
        {
            if (driver.LiveBufferCount() != 0)
                std::abort();
            return 0;
        }
        const uint8_t* vertices = mesh->vertexStream ? driver.StreamBytes(mesh->vertexStream) : nullptr;
        const uint8_t* indices = mesh->indexStream ? driver.StreamBytes(mesh->indexStream) : nullptr;
        const uint32_t width = mesh->indexFormat == GraphicsStructures::Mesh::kIndex32 ? 4 : 2;
        uint32_t sum = 0;
        for (const std::unique_ptr<GraphicsStructures::MeshChunk>& chunk : mesh->chunks)
        {
            if (chunk->indexFormat != mesh->indexFormat ||
                !GraphicsStructures::ValidateMeshChunk(*chunk, mesh->vertexDataSize, mesh->indexDataSize,
                                                       mesh->indexFormat))
                std::abort();
            const uint64_t vertexEnd =
                chunk->vertexOffset + (uint64_t(chunk->minimumIndex) + chunk->indexRange) * chunk->vertexSize;
            if (vertices && vertexEnd > 0)
                sum += vertices[vertexEnd - 1];
            // Every index stays inside the chunk's vertices.
            for (uint32_t i = 0; indices && i < chunk->indexCount; ++i)
            {
                uint32_t value = 0;
                std::memcpy(&value, indices + (uint64_t(chunk->startIndex) + i) * width, width);
                if (value >= chunk->vertexCount)
                    std::abort();
            }
        }
        if (sum == 0xFFFFFFFFu)
            return 1;
    }
    if (driver.LiveBufferCount() != 0)
        std::abort();
    return 0;
}
