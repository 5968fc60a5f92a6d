// The physics-asset reader: a ".phy" of 200 bodies (one per node), 400 boxes and 150 revolute
// joints read into a model blueprint of 200 nodes, against the fair baseline of a walk reading
// every field of the same file once through the same views. Models are read on construction
// tasks, so this is what a model with physics adds to its load.

#include "FigureReporter.h"
#include "GffFieldWalk.h"

#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "physics/PHYReader.h"
#include "tools/fixtures/PhyFileWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds one asset in memory and times two ways of going through it: the full read into a
// blueprint and a bare walk over its fields. Both take the same static bytes, so their rates per
// byte can be compared. The node names written to the asset and those given to the blueprint
// follow the same pattern and count, which must stay in step.
constexpr int kBodies = 200;
constexpr int kJoints = 150;

// The lambda runs on the first call only, and both benchmarks make that call before their timing
// loops.
const std::vector<uint8_t>& BigAssetBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        Fixtures::PhyFileStruct root{"mdlh"};
        root.strings = {{6000, "bench.mmh"}};
        for (int i = 0; i < kBodies; ++i)
        {
            Fixtures::PhyFileStruct body{"cobj"};
            body.ints = {{6057, 0}};
            // Two shapes for each of the 200 bodies make the 400 boxes.
            for (int s = 0; s < 2; ++s)
            {
                Fixtures::PhyFileStruct shape{"shap"};
                shape.ints = {{6058, 2}};
                shape.strings = {{6241, "box" + std::to_string(s)}};
                shape.flags = {{6067, 1}};
                Fixtures::PhyFileStruct values{"boxs"};
                values.vectors = {{6071, {0.5f, 0.5f, 0.5f}}};
                shape.values.push_back({6998, values});
                body.children.push_back(shape);
            }
            // Only the first 150 bodies get a joint, each naming the next node. The last names
            // node150, which exists because there are more bodies than joints.
            if (i < kJoints)
            {
                Fixtures::PhyFileStruct joint{"jnt "};
                joint.ints = {{6079, 8}};
                joint.strings = {{6078, "node" + std::to_string(i + 1)}};
                Fixtures::PhyFileStruct values{"revj"};
                values.ints = {{6109, 1}};
                joint.values.push_back({6080, values});
                body.children.push_back(joint);
            }
            Fixtures::PhyFileStruct node{"node"};
            node.strings = {{6000, "node" + std::to_string(i)}};
            node.children = {body};
            root.children.push_back(node);
        }
        return Fixtures::WritePhyFile(root);
    }();
    return bytes;
}

// Puts node0 to node199 directly under the root, with no deeper nesting.
std::shared_ptr<GraphicsStructures::ObjectBlueprint> BenchBlueprint()
{
    auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    blueprint->name = u"bench";
    blueprint->rootNode = std::make_unique<GraphicsStructures::ObjectNodeBlueprint>(u"root");
    for (int i = 0; i < kBodies; ++i)
    {
        YDBase::YDString name(u"node");
        name.AppendInt(i);
        blueprint->rootNode->AddChild(std::make_unique<GraphicsStructures::ObjectNodeBlueprint>(name));
    }
    return blueprint;
}

void BM_ReadPhysicsAsset(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigAssetBytes();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every read gets a fresh blueprint, so none starts from one that an earlier read has
        // filled. Building it happens while the clock is stopped.
        std::shared_ptr<GraphicsStructures::ObjectBlueprint> blueprint = BenchBlueprint();
        state.ResumeTiming();
        GraphicsStructures::PHYReader reader(blueprint);
        benchmark::DoNotOptimize(
            reader.ReadFromMemory(bytes.data(), bytes.size(), GraphicsStructures::PHYReader::kModeBlueprint));
        state.PauseTiming();
        blueprint.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadPhysicsAsset);

void BM_WalkEveryFieldOfTheAsset(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigAssetBytes();
    // The root view is made anew in each pass, so opening the asset is part of the baseline's time
    // too.
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchSupport::WalkEveryField(GFF4StructView::GetRootStruct(bytes.data(), bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WalkEveryFieldOfTheAsset);
}

int main(int argc, char** argv)
{
    // Both strings must equal the registered function names.
    BenchSupport::PairReporter reporter({{"BM_ReadPhysicsAsset", "BM_WalkEveryFieldOfTheAsset"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
