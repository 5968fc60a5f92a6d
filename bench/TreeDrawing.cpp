// The tree library's per-frame work: UpdateLighting of 10 models and DrawInstance of 2,000 placed
// trees (200 per model, all four kinds) through their materials to a driver that does nothing;
// beside as many by-reference parameter writes as the draws copy into the shared shader values,
// in the same run. That baseline is kept only as a floor: it leaves out the lighting, the level and
// the draw calls themselves.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "bench/BenchContentFolder.h"
#include "bench/FigureReporter.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/MaterialFixtureSet.h"
#include "tools/fixtures/SpeedTreeFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Builds one set of models and placed trees on first use and shares it between both benchmarks.
// Setup runs with the recording driver as the current one; the front end is then switched to the
// driver that does nothing, which the timed draws see. A timed pass updates the lighting, goes
// through models, kinds and instances in that order, then clears what the pass left behind. The
// baseline borrows the first model's branch material and writes one parameter of it over and over.
constexpr int kModels = 10;
constexpr int kInstances = 2000;
// The values DrawInstance copies per kind: offset, scale, position, rotation values, colour.
constexpr int kWritesPerDraw = 5;

class TreeBenchDriver final : public DriverTest::NullDriver
{
public:
    void SetTexture(Graphics::TextureInternal*, uint32_t) override {}
};

// Both getters return whatever current holds, so a single assignment redirects per-thread and
// submission lookups alike. The pointer starts at the object's own recorder, so a copy would still
// refer to the original's driver.
class TreeBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return current; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return current; }
    QmTest::RecordingGraphicsDriver recorder;
    TreeBenchDriver nothing;
    Graphics::GraphicsDriver* current = &recorder;
};

struct TreeBenchRig
{
    TreeBenchFrontEnd frontEnd;
    std::unique_ptr<GraphicsStructures::SpeedTreeLibrary> library;
    std::vector<GraphicsStructures::SpeedTreeInstanceState> instances;
    Renderer::RenderContext context;
};

TreeBenchRig& GetTreeBenchRig()
{
    // Created on the first call and never deleted, so the front end's address handed to the
    // services stays valid until the process ends. Later calls, including a benchmark's repeated
    // runs, pay no setup.
    static TreeBenchRig* rig = []
    {
        auto* made = new TreeBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        const QmBench::ContentFolder folder("qmbenchtrees");
        for (const char* object : {"SPT_Branch", "SPT_Fronds", "SPT_LeafCards", "SPT_LeafMeshes"})
        {
            // The library is named after its object, as in SPT_Fronds.mat, except that
            // SPT_LeafMeshes uses the singular SPT_LeafMesh.mat.
            const std::string library = std::string(object) == "SPT_LeafMeshes" ? "SPT_LeafMesh.mat"
                                                                                  : std::string(object) + ".mat";
            const Fixtures::MaterialObjectFile file{object, library, {}};
            folder.Put(file.FileName(), file.Xml());
        }
        for (int m = 0; m < kModels; ++m)
        {
            Fixtures::SpeedTreeFile tree = Fixtures::SpeedTreeFile::Sample();
            tree.branchVertices = 200 + 10 * uint32_t(m);
            tree.branchStrips = {300, 150, 60};
            folder.Put("tree" + std::to_string(m) + ".spt", tree.Bytes());
        }

        folder.Mount("BENCHTREES");

        made->library = std::make_unique<GraphicsStructures::SpeedTreeLibrary>(&made->frontEnd.recorder);
        made->library->SetDefaultWind(Math::Vector3f(1.0f, 0.0f, 0.0f), 0.5f);
        // The draw loop dereferences GetModel without a check, so a model that fails to load ends
        // the program here.
        for (int m = 0; m < kModels; ++m)
            if (!made->library->AddModel(QmBench::Wide("tree" + std::to_string(m)), -1.0f, -1.0f))
                std::abort();
        made->library->BuildGeometry();
        for (int i = 0; i < kInstances; ++i)
        {
            GraphicsStructures::SpeedTreeInstanceState instance;
            instance.position = Math::VectorUA4f(float(i), float(i % 7), 0.0f, 1.0f);
            instance.rotation = 0.01f * float(i);
            // The draw loop gives instance i to model i % 10. As 10 is a multiple of 5, all trees
            // of one model share a wind index (2 for model 7), while their branch levels still
            // cycle through 0, 1 and 2.
            instance.windIndex = i % 5;
            instance.branchLevel = i % 3;
            instance.leafLevels[1] = 1;
            made->instances.push_back(instance);
        }
        made->frontEnd.current = &made->frontEnd.nothing;
        folder.Remove();
        return made;
    }();
    return *rig;
}

void BM_TreeLightingAndDraws(benchmark::State& state)
{
    TreeBenchRig& rig = GetTreeBenchRig();
    GraphicsStructures::SpeedTreeDrawContext context{&rig.context, false, 1.0f};
    for (auto _ : state)
    {
        rig.library->UpdateLighting();
        for (int m = 0; m < kModels; ++m)
        {
            GraphicsStructures::SpeedTreeModel& model = *rig.library->GetModel(m);
            for (uint32_t kind : GraphicsStructures::SpeedTreeModel::kDrawnKinds)
            {
                if (!model.SelectGeometry(kind))
                    continue;
                // Stepping by the model count gives model 3 the instances 3, 13 and so on up to
                // 1993: 200 trees after one geometry selection.
                for (int i = m; i < kInstances; i += kModels)
                    model.DrawInstance(rig.instances[size_t(i)], context);
            }
        }
        // The library was constructed with the recorder, so anything logged there is dropped each
        // pass and cannot pile up with the iteration count.
        rig.frontEnd.recorder.ClearLog();
        // The frame's end gives back the constant blocks its draws prepared, as the renderer's does.
        Graphics::ShaderConstantBuffer::GetInstance().ResetFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances);
}

// The same number of writes through by-reference parameters, as a node that sets its values by
// name for every draw would make them.
void BM_SameNumberOfParameterWrites(benchmark::State& state)
{
    TreeBenchRig& rig = GetTreeBenchRig();
    Graphics::MaterialObjectInstance& material =
        *rig.library->GetModel(0)->GetMaterialInstance(GraphicsStructures::SpeedTreeModel::kBranches);
    const YDBase::YDString name = QmBench::Wide("g_vTreePos");
    Math::VectorUA4f value;
    for (auto _ : state)
    {
        // 2,000 trees times 4 kinds times 5 values makes 40,000 writes an iteration, 20 per tree.
        // The x value differs from one write to the next, so no write repeats the value before it.
        for (int i = 0; i < kInstances * 4 * kWritesPerDraw; ++i)
        {
            value.x = float(i);
            material.SetVector4fParameter(name, &value, true);
        }
        benchmark::ClobberMemory();
    }
    // Counted in trees, as the draws are, so the two item rates compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances);
}
}

BENCHMARK(BM_TreeLightingAndDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameNumberOfParameterWrites)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TreeLightingAndDraws", "BM_SameNumberOfParameterWrites"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
