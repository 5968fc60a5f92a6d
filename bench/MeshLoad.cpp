// Loading a 20 MB mesh (".msh", 64 chunks in one vertex and one index buffer) from memory into a
// mesh with its device streams, against the fair baseline of copying its vertex and index bytes
// into two buffers of their size, which is what the driver's streams cost at the least. The table
// after the run gives the ratio.

#include "FigureReporter.h"

#include "graphics/models/MeshBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/MeshFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kChunks = 64;
constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kVerticesPerChunk = 8192;
constexpr uint32_t kIndicesPerChunk = 3 * 8000;

const Fixtures::MeshFile& BigMesh()
{
    static const Fixtures::MeshFile file = []
    {
        Fixtures::MeshFile mesh;
        mesh.name = "bench_mesh";
        mesh.indexFormat = 1;
        mesh.vertices.resize(size_t(kChunks) * kVerticesPerChunk * kVertexSize);
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.vertices[i] = static_cast<uint8_t>(i * 31);
        mesh.indices.resize(size_t(kChunks) * kIndicesPerChunk * 4);
        for (uint32_t c = 0; c < kChunks; ++c)
        {
            Fixtures::MeshFileChunk chunk;
            chunk.name = "chunk" + std::to_string(c);
            chunk.vertexSize = kVertexSize;
            chunk.vertexCount = kVerticesPerChunk;
            chunk.indexCount = kIndicesPerChunk;
            chunk.indexFormat = 1;
            chunk.indexRange = kVerticesPerChunk;
            chunk.vertexOffset = c * kVerticesPerChunk * kVertexSize;
            chunk.startIndex = c * kIndicesPerChunk;
            chunk.declaration = {{0, 0, 2, 0, 0}, {0, 12, 2, 3, 0}, {0, 24, 1, 5, 0}};
            mesh.chunks.push_back(chunk);
        }
        return mesh;
    }();
    return file;
}

const std::vector<uint8_t>& BigMeshBytes()
{
    static const std::vector<uint8_t> bytes = Fixtures::WriteMeshFile(BigMesh());
    return bytes;
}

void BM_LoadMeshGff(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigMeshBytes();
    QmTest::RecordingGraphicsDriver driver;
    for (auto _ : state)
    {
        GraphicsStructures::MeshBuilderGFF builder(&driver);
        benchmark::DoNotOptimize(builder.Load(bytes));
        benchmark::DoNotOptimize(builder.GetMesh().get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadMeshGff);

void BM_MemcpyOfTheMeshBytes(benchmark::State& state)
{
    const Fixtures::MeshFile& mesh = BigMesh();
    for (auto _ : state)
    {
        // Made as the stand-in driver makes its streams: zeroed, then copied.
        auto vertices = std::make_unique<uint8_t[]>(mesh.vertices.size());
        auto indices = std::make_unique<uint8_t[]>(mesh.indices.size());
        std::memcpy(vertices.get(), mesh.vertices.data(), mesh.vertices.size());
        std::memcpy(indices.get(), mesh.indices.data(), mesh.indices.size());
        benchmark::DoNotOptimize(vertices.get());
        benchmark::DoNotOptimize(indices.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BigMeshBytes().size()));
}
BENCHMARK(BM_MemcpyOfTheMeshBytes);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_LoadMeshGff", "BM_MemcpyOfTheMeshBytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
