#pragma once
// GraphicsStructures::MeshBuilderGFF: reads a mesh's GFF V4.0 form (".msh") into a Mesh. The root
// struct carries the name, the index width, the chunk references and the vertex and index bytes,
// which go to the driver unchanged; each "chnk" struct carries a chunk's counts, ranges,
// declaration and bounds. A file whose frame, index width, sizes or chunk ranges do not hold
// gives no mesh, and no device stream is left behind. Nothing is logged.
//
// One builder per mesh, on one thread.

#include "graphics/scene/Mesh.h"

#include <cstdint>
#include <memory>
#include <span>

class GFF4StructView;

namespace GraphicsStructures
{
// A cloth's mesh group ("msgr"): one chunk with its own copies of the vertex and index bytes,
// named by field 6000. Null when the counts claim more bytes than the lists hold, or the chunk
// fails ValidateMeshChunk over its own copies.
std::unique_ptr<MeshChunk> ReadMeshGroupChunk(const GFF4StructView& view);

class MeshBuilderGFF
{
public:
    // The driver of the loading thread; null builds meshes without device streams.
    explicit MeshBuilderGFF(Graphics::GraphicsDriver* driver) : m_driver(driver) {}

    // Requests the resource at priority 3, waits for it and reads it.
    bool Load(const YDBase::YDString& resourceName);
    bool Load(std::span<const uint8_t> bytes);
    // The mesh read; null when the last Load failed.
    std::shared_ptr<Mesh> GetMesh() const { return m_mesh; }

private:
    Graphics::GraphicsDriver* m_driver;
    std::shared_ptr<Mesh> m_mesh;
};
}
