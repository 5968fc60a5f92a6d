// A character creator's step: the manager applies a description of 8 weighted target heads to a
// head of 6,000 vertices (one mesh node below "headBase", a few bones), which blends every node's
// translation and rewrites the head's position stream in place. Its baseline in the same run is
// the bare arithmetic of that blend: a weighted sum of 8 differences over plain float arrays of the
// same size. The table after the run gives both and their ratio; what lies between the two is the
// node walk, the target look-ups, the duplicate pairing and the stream locks.

#include "FigureReporter.h"

#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "tests/support/NullGraphicsDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 6000;
constexpr int kTargets = 8;
constexpr uint32_t kVertexSize = 32;

// Vertex streams in memory; everything else answers nothing.
class MorphBenchStream final : public Graphics::VertexRenderStream
{
public:
    MorphBenchStream(uint32_t length, const void* data)
        : VertexRenderStream(kVertexStreamKind, length, false), bytes(length)
    {
        if (data)
            std::memcpy(bytes.data(), data, length);
    }
    void* Lock(uint32_t offset, uint32_t size, uint32_t) override
    {
        return offset <= m_length && size <= m_length - offset ? bytes.data() + offset : nullptr;
    }
    void Unlock() override {}
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override { collector.Add(this, m_length); }
    uint8_t* GetCpuCopy() override { return nullptr; }
    bool UploadCopyRange(uint32_t, uint32_t, uint32_t) override { return false; }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override
    {
        systemBytes = 0;
        videoBytes = m_length;
    }

    std::vector<uint8_t> bytes;
};

class MorphBenchDriver final : public DriverTest::NullDriver
{
public:
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t, uint32_t, bool,
                                                     bool) override
    {
        return new MorphBenchStream(size, data);
    }
    void DestroyStream(Graphics::RenderStream* stream) override { delete stream; }
};

// The head's position of vertex i in head h (0 the own head): a sphere pushed out a little per head.
float HeadCoordinate(int head, uint32_t i, int axis)
{
    const float a = static_cast<float>(i) * 0.0137f;
    const float radius = 1.0f + 0.01f * static_cast<float>(head) * std::sin(a * 3.0f);
    const float value = axis == 0 ? std::cos(a) : axis == 1 ? std::sin(a) : std::cos(a * 0.5f);
    return radius * value;
}

std::shared_ptr<GraphicsStructures::ObjectBlueprint> MakeHead(MorphBenchDriver& driver, int head)
{
    using namespace GraphicsStructures;
    auto model = std::make_shared<ObjectBlueprint>();
    model->name = YDBase::YDString(u"head") + YDBase::YDString(head);
    model->driver = &driver;
    auto mesh = std::make_shared<Mesh>(&driver);
    std::vector<float> vertices(kVertices * kVertexSize / 4, 0.0f);
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        float* v = &vertices[i * kVertexSize / 4];
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = HeadCoordinate(head, i, axis);
        v[3] = 1.0f;
    }
    mesh->vertexStream = driver.CreateVertexStream(vertices.data(), kVertices * kVertexSize, 0, 0, false, false);
    auto chunk = std::make_unique<MeshChunk>();
    chunk->name = u"Face";
    chunk->declarationCapacity = 3;
    chunk->declaration = std::make_unique<Graphics::VertexElement[]>(3);
    chunk->declaration[0] = Graphics::VertexElement{0, 0, 3, 0, 0, 0};
    chunk->declaration[1] = Graphics::VertexElement{0, 16, 3, 3, 0, 0};
    chunk->declaration[2] = Graphics::VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
    chunk->vertexSize = kVertexSize;
    chunk->vertexCount = kVertices;
    chunk->indexRange = kVertices;
    mesh->chunks.push_back(std::move(chunk));
    model->meshes.push_back(mesh);

    auto root = std::make_unique<ObjectNodeBlueprint>(u"Root");
    auto headBase = std::make_unique<ObjectNodeBlueprint>(u"headBase");
    for (const char16_t* bone : {u"jaw", u"brow_l", u"brow_r", u"eye_l", u"eye_r", u"lip_u", u"lip_d"})
    {
        auto node = std::make_unique<ObjectNodeBlueprint>(bone);
        node->translation = Math::Vector4f(0.0f, 0.01f * static_cast<float>(head), 0.0f, 1.0f);
        headBase->AddChild(std::move(node));
    }
    auto face = std::make_unique<ObjectNodeMeshBlueprint>(u"face");
    face->meshGroupName = u"Face";
    face->materialObject = u"Skin";
    face->Resolve(*model);
    headBase->AddChild(std::move(face));
    root->AddChild(std::move(headBase));
    model->rootNode = std::move(root);
    return model;
}

void ManagerApplyMorph(benchmark::State& state)
{
    using namespace GraphicsStructures;
    MorphBenchDriver driver;
    GraphicsStructuresManager manager([](const YDBase::YDString&, uint32_t) { return nullptr; });
    const std::shared_ptr<ObjectBlueprint> own = MakeHead(driver, 0);
    std::unique_ptr<Object> object(own->CreateObject(u"hero", 0, 0, 0));
    MorphDescription description;
    for (int t = 1; t <= kTargets; ++t)
        description.targets.push_back({MakeHead(driver, t), 0.1f * static_cast<float>(t)});
    // The first apply makes the morph and its stream; the steps measure the creator's later ones.
    if (!object || !manager.ApplyMorph(object.get(), u"Head_Morph0", &description))
    {
        state.SkipWithError("the head could not be morphed");
        return;
    }
    for (auto _ : state)
    {
        manager.ApplyMorph(object.get(), u"Head_Morph1", &description);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void WeightedSum(benchmark::State& state)
{
    const size_t floats = kVertices * 3;
    std::vector<float> own(floats);
    std::vector<std::vector<float>> targets(kTargets, std::vector<float>(floats));
    for (uint32_t i = 0; i < kVertices; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            own[i * 3 + axis] = HeadCoordinate(0, i, axis);
            for (int t = 0; t < kTargets; ++t)
                targets[t][i * 3 + axis] = HeadCoordinate(t + 1, i, axis);
        }
    std::vector<float> out(floats);
    for (auto _ : state)
    {
        std::memcpy(out.data(), own.data(), floats * sizeof(float));
        for (int t = 0; t < kTargets; ++t)
        {
            const float weight = 0.1f * static_cast<float>(t + 1);
            const float* target = targets[t].data();
            for (size_t i = 0; i < floats; ++i)
                out[i] += weight * (target[i] - own[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

BENCHMARK(ManagerApplyMorph)->Unit(benchmark::kMicrosecond);
BENCHMARK(WeightedSum)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"ManagerApplyMorph", "WeightedSum"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
