// A drawn frame of one cloth: the cloth node's upload of what a step wrote into its receive buffers,
// for a cape of 4,000 vertices (widened position, a normal, two touching texture coordinates, a
// colour) and 7,800 triangles. Its baseline in the same run is a memcpy of the same vertex and
// index bytes into two buffers of the same sizes: the upload is meant to be those two block copies
// and nothing per vertex. The table after the run gives both and their ratio.

#include "FigureReporter.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/scene/ClothMeshBuffers.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectNodeCloth.h"
#include "graphics/scene/ObjectServices.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 4000;
constexpr uint32_t kIndices = 7800 * 3;

// Takes the node's buffers and reports a whole step in them.
class ClothBenchCloth final : public Physics::IPhysicsCloth
{
public:
    explicit ClothBenchCloth(std::unique_ptr<Physics::ClothMeshBuffers> owned) : buffers(std::move(owned))
    {
        *buffers->GetVertexCountOut() = kVertices;
        *buffers->GetIndexCountOut() = kIndices;
    }
    bool IsSimulated() const override { return true; }
    void Freeze() override {}
    void Unfreeze() override {}
    void WakeUp() override {}
    void PutToSleep() override {}
    void GetBoundingSphere(Math::Sphere&) const override {}
    uint32_t GetCurrentIndexCount() const override { return buffers->GetClampedIndexCount(); }
    std::unique_ptr<Physics::ClothMeshBuffers> buffers;
};

class ClothBenchSimulation final : public GraphicsStructures::SimulationObject
{
public:
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override { bytes = secondCount = 0; }
    void SetSimulatable(Physics::ISimulatable*) override {}
    void Move(const Math::Vector4f&) override {}
    void Rotate(const Math::Quaternion&, const Math::Quaternion&) override {}
    void MakeKinematic() override {}
    void MakeDynamic() override {}
    void AddFlags(uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    void SetFlags(uint32_t) override {}
    void SetValue(int32_t) override {}
    Physics::IPhysicsCloth* CreateCloth(GraphicsStructures::ObjectNode& node) override
    {
        cloth = std::make_unique<ClothBenchCloth>(node.TakeClothReceiveBuffers());
        return cloth.get();
    }
    std::unique_ptr<ClothBenchCloth> cloth;
};

std::unique_ptr<GraphicsStructures::MeshChunk> ClothBenchChunk()
{
    auto chunk = std::make_unique<GraphicsStructures::MeshChunk>();
    const Graphics::VertexElement elements[] = {
        {0, 0, 3, 0, 0, 0}, {0, 16, 2, 3, 0, 0}, {0, 28, 1, 5, 0, 0}, {0, 36, 1, 5, 1, 0}, {0, 44, 4, 10, 0, 0},
        {-1, 0, 17, 0, 0, 0}};
    chunk->declaration = std::make_unique<Graphics::VertexElement[]>(std::size(elements));
    std::copy(std::begin(elements), std::end(elements), chunk->declaration.get());
    chunk->declarationCapacity = std::size(elements);
    chunk->vertexSize = 48;
    chunk->vertexCount = kVertices;
    chunk->indexCount = kIndices;
    chunk->vertexCopy.assign(size_t(kVertices) * 48, 7);
    return chunk;
}

// A cloth is simulated only where its driver can draw it: the node makes its two dynamic streams
// through the calling thread's driver, here a headless device's.
class ClothBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver.get(); }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver.get(); }
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
};

ClothBenchFrontEnd& ClothBenchDevice()
{
    static ClothBenchFrontEnd* frontEnd = []
    {
        auto* made = new ClothBenchFrontEnd();
        made->driver.reset(DriverTest::MakeHeadlessDriver(
            u"ClothUploadBench", D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED));
        D3D9StandIn::Control::SetJournalEnabled(false);
        Ydrin::AppServices services;
        services.graphics = made;
        Ydrin::RegisterAppServices(services);
        return made;
    }();
    return *frontEnd;
}

struct ClothBenchScene
{
    ClothBenchScene() : device(ClothBenchDevice()), node(nullptr, &blueprint)
    {
        blueprint.SetMeshChunk(ClothBenchChunk());
        node.SetMeshChunk(blueprint.GetMeshChunk(), false);
        node.CreatePhysicsActors(simulation);
    }
    ClothBenchFrontEnd& device;
    GraphicsStructures::ObjectNodeClothBlueprint blueprint;
    ClothBenchSimulation simulation;
    GraphicsStructures::ObjectNodeCloth node;
};

void BM_ClothUploadVertices(benchmark::State& state)
{
    ClothBenchScene scene;
    if (!scene.simulation.cloth)
    {
        state.SkipWithError("no cloth was made");
        return;
    }
    for (auto _ : state)
    {
        scene.node.UploadVertices();
        benchmark::DoNotOptimize(scene.node.GetVertexStreamCopy().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            int64_t(scene.node.GetUploadedVertexBytes() + scene.node.GetUploadedIndexBytes()));
}

void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    ClothBenchScene scene;
    const uint32_t vertexBytes = kVertices * scene.node.GetLayout().stride;
    const uint32_t indexBytes = kIndices * 4;
    std::vector<uint8_t> vertices(vertexBytes, 1), indices(indexBytes, 2);
    std::vector<uint8_t> vertexCopy(vertexBytes), indexCopy(indexBytes);
    for (auto _ : state)
    {
        std::memcpy(vertexCopy.data(), vertices.data(), vertexBytes);
        std::memcpy(indexCopy.data(), indices.data(), indexBytes);
        benchmark::DoNotOptimize(vertexCopy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(vertexBytes + indexBytes));
}

BENCHMARK(BM_ClothUploadVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ClothUploadVertices", "BM_MemcpyOfTheSameBytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
