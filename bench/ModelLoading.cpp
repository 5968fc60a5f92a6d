// Reading a model hierarchy (".mmh") of 300 nodes from memory into a blueprint, its one mesh
// already in the manager's cache, against the fair baseline of a GFF V4.0 cursor walk over the
// same file that reads every field once: what any reader of the file costs at the least. The
// table after the run gives the ratio.

#include "FigureReporter.h"
#include "GffFieldWalk.h"

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int kChains = 15;
constexpr int kChainLength = 10;

// Fifteen chains of ten bones under one root, a mesh node on every bone: 301 nodes, each with its
// rotation and translation, the bones with an export.
const std::vector<uint8_t>& BigModelBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        Fixtures::ModelFile model;
        model.name = "bench_model.mmh";
        model.referencedMeshes = {"bench_mesh"};
        model.boneCount = kChains * kChainLength + 1;
        Fixtures::ModelFileNode root;
        root.name = "root";
        for (int c = 0; c < kChains; ++c)
        {
            Fixtures::ModelFileNode chain;
            // Runs from the tip (b = 9) up to b = 0, because children are stored by value and a
            // bone must be complete before it is copied into its parent. After each pass chain
            // holds the subtree built so far; after the last it is the chain's top bone, ready to
            // go under the root.
            for (int b = kChainLength; b-- > 0;)
            {
                const std::string name = "chain" + std::to_string(c) + "_" + std::to_string(b);
                Fixtures::ModelFileNode bone;
                bone.name = name;
                bone.rotation = std::vector<float>{0.0f, 0.0f, 0.1f, 0.995f};
                bone.translation = std::vector<float>{0.0f, 0.2f, 0.0f, 1.0f};
                // The last number is unique across the model, 0 to 149: bone 3 of chain 2 gets 23.
                bone.exports = {{name + "_turn", 0, 2, uint32_t(c * kChainLength + b)}};
                Fixtures::ModelFileNode mesh;
                mesh.type = "mshh";
                mesh.name = name + "_mesh";
                mesh.meshName = "bench_mesh";
                mesh.meshGroup = "bench_chunk";
                mesh.materialObject = "Surface1";
                // Counted within the chain, so each chain repeats the values 0 to 9.
                mesh.bonesUsed = {uint32_t(b)};
                mesh.rotation = bone.rotation;
                mesh.translation = bone.translation;
                bone.children.push_back(mesh);
                // False only for the tip, where chain is still an empty node that must not be
                // added. The tip therefore has one child, its mesh, and every other bone has two.
                if (b + 1 < kChainLength)
                    bone.children.push_back(chain);
                chain = bone;
            }
            root.children.push_back(chain);
        }
        model.nodes.push_back(root);
        return Fixtures::WriteModelFile(model);
    }();
    return bytes;
}

// Owns its copy of the bytes, so the pointer from GetData holds only as long as this object does.
class BenchModelHold final : public XMLParser2::IResourceHold
{
public:
    explicit BenchModelHold(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

void BM_ReadModelHierarchy(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigModelBytes();
    const std::vector<uint8_t> mesh = Fixtures::WriteMeshFile(Fixtures::FixtureTriangleMesh("bench_mesh", "bench_chunk"));
    // The loader captures the mesh bytes by reference, so they are declared before the manager and
    // outlive it. It answers to one file name, in any case, with a hold on a fresh copy of the
    // bytes, and gives null for every other name.
    GraphicsStructures::GraphicsStructuresManager manager(
        [&](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        { return name.EqualsNoCase(u"bench_mesh.msh") ? std::make_unique<BenchModelHold>(mesh) : nullptr; });
    // Loaded ahead of the timed loop and held until the function ends. The shared pointer keeps
    // the mesh alive between passes, so the loop measures reading the hierarchy and not loading a
    // mesh.
    const std::shared_ptr<GraphicsStructures::Mesh> cached = manager.GetMesh(u"bench_mesh");
    if (!cached)
        state.SkipWithError("the mesh did not load");
    for (auto _ : state)
    {
        // A new builder for each pass, so no pass starts from an earlier one's blueprint; making
        // and destroying it is part of the measured time.
        GraphicsStructures::ModelHierarchyBuilderGFF builder(nullptr, &manager);
        benchmark::DoNotOptimize(builder.ReadFromMemory(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(builder.GetBlueprint().get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadModelHierarchy);

void BM_WalkEveryFieldOfTheModel(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigModelBytes();
    // The root view is made anew in each pass and so is timed with the walk. Handing on the walk's
    // result stops the compiler from dropping the reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchSupport::WalkEveryField(GFF4StructView::GetRootStruct(bytes.data(), bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WalkEveryFieldOfTheModel);
}

int main(int argc, char** argv)
{
    // The measured benchmark comes first and its baseline second.
    BenchSupport::PairReporter reporter({{"BM_ReadModelHierarchy", "BM_WalkEveryFieldOfTheModel"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
