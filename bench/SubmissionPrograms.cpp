// 5,000 visible nodes through a submission program of 6 groups and 14 instructions (keep-copy
// shadow instructions first), the nodes' Render a no-op: once with every node's classification
// cached and once with every node stale, beside the same sorting done by hand into plain vectors
// and drawn, and beside the floor of the null queue over the same nodes, in the same run.
#include "bench/FigureReporter.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/IRenderableNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kNodes = 5000;

class BenchNode final : public Graphics::IRenderableNode
{
public:
    explicit BenchNode(Graphics::MaterialObjectInstance* instance) : m_instance(instance) {}
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return m_instance; }
    uint32_t GetNodeType() override { return kTypeMesh; }

private:
    Math::Matrix4x4f m_world = Math::Matrix4x4f::Identity();
    YDBase::YDString m_name;
    Graphics::MaterialObjectInstance* m_instance;
};

struct SubmissionBenchRig
{
    std::unique_ptr<Graphics::MaterialObjectInstance> instance;
    std::vector<std::unique_ptr<BenchNode>> owned;
    std::vector<Graphics::IRenderableNode*> nodes;
    Renderer::SubmissionQueueProgram program;
    Renderer::SubmissionQueueNULL null;
    Renderer::RenderContext context;
};

// Shadow partitions 0 to 3 (keep copy), then scene groups that split the nodes by flag bits.
void BuildProgram(Renderer::SubmissionQueueProgram& program)
{
    using namespace Renderer;
    program.Clear(true);
    SQGroup* shadows = program.AddGroup();
    for (int32_t partition = 0; partition < 4; ++partition)
    {
        SQInstruction* instruction = shadows->AddInstruction();
        instruction->AddIncludeDirective(new ADNodeShadowCasterAffinity(partition));
        instruction->flags |= SQInstruction::kKeepCopy;
    }
    const uint32_t bits[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x8000};
    for (int g = 0; g < 4; ++g)
    {
        SQGroup* group = program.AddGroup();
        group->AddExcludeDirective(new ADAttributeAffinity(0x400));
        for (int i = 0; i < 2; ++i)
            group->AddInstruction()->AddIncludeDirective(new ADAttributeAffinity(bits[g * 2 + i]));
    }
    SQGroup* rest = program.AddGroup();
    rest->AddInstruction()->AddIncludeDirective(new ADNodeInvisibleShadowCasterAffinity(-1));
    rest->AddInstruction()->AddIncludeDirective(new ADAlways());
}

SubmissionBenchRig& GetSubmissionBenchRig()
{
    static SubmissionBenchRig* rig = []
    {
        auto* made = new SubmissionBenchRig();
        made->instance = std::make_unique<Graphics::MaterialObjectInstance>(Graphics::MaterialObjectPointer());
        const uint32_t bits[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x8000, 0x0, 0x0};
        for (int i = 0; i < kNodes; ++i)
        {
            auto node = std::make_unique<BenchNode>(made->instance.get());
            node->SetRenderFlags(bits[i % 10]);
            node->SetShadowMask(i % 3 == 0 ? 1u << (i % 4) : 0u, 0);
            made->nodes.push_back(node.get());
            made->owned.push_back(std::move(node));
        }
        BuildProgram(made->program);
        return made;
    }();
    return *rig;
}

// One frame through the program; with `stale` every node is first left to be classified again.
void RunProgram(benchmark::State& state, bool stale)
{
    SubmissionBenchRig& rig = GetSubmissionBenchRig();
    for (auto _ : state)
    {
        if (stale)
            for (Graphics::IRenderableNode* node : rig.nodes)
                node->SetCachedProgramVersion(-1);
        rig.program.Reset();
        rig.program.SubmitNodes(rig.nodes);
        rig.program.Execute(rig.context);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}

void BM_ProgramCached(benchmark::State& state)
{
    RunProgram(state, false);
}

void BM_ProgramEveryNodeStale(benchmark::State& state)
{
    RunProgram(state, true);
}

// The same sorting the plain way: each node tested by hand against the program's rules in one
// pass (a copy into each shadow partition it casts in, then the first flag bit of the scene groups
// unless excluded, else the rest), into fourteen std::vectors, then every list drawn in order.
void BM_PlainSortIntoLists(benchmark::State& state)
{
    SubmissionBenchRig& rig = GetSubmissionBenchRig();
    const uint32_t bits[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x8000};
    uint32_t partitionMasks[4];
    for (int32_t partition = 0; partition < 4; ++partition)
        partitionMasks[partition] = Renderer::ShadowPartitionMask(partition);
    std::vector<Graphics::IRenderableNode*> lists[14];
    for (auto _ : state)
    {
        for (auto& list : lists)
            list.clear();
        for (Graphics::IRenderableNode* node : rig.nodes)
        {
            const uint32_t mask = node->GetShadowMask();
            for (int32_t partition = 0; partition < 4; ++partition)
                if ((mask & partitionMasks[partition]) != 0)
                    lists[partition].push_back(node);
            const uint32_t flags = node->GetRenderFlags();
            int32_t list = -1;
            if ((flags & 0x400) == 0)
            {
                for (int32_t i = 0; i < 8 && list < 0; ++i)
                    if ((flags & bits[i]) != 0)
                        list = 4 + i;
            }
            if (list < 0)
                list = (mask != 0 && (flags & Renderer::kInvisibleCasterFlag) != 0) ? 12 : 13;
            lists[list].push_back(node);
        }
        for (auto& list : lists)
            for (Graphics::IRenderableNode* node : list)
                node->Render(rig.context);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}

// Kept as the floor: the front end's null queue over the same nodes.
void BM_NullQueue(benchmark::State& state)
{
    SubmissionBenchRig& rig = GetSubmissionBenchRig();
    for (auto _ : state)
    {
        rig.null.Reset();
        rig.null.SubmitNodes(rig.nodes);
        rig.null.Execute(rig.context);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
}

BENCHMARK(BM_ProgramCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramEveryNodeStale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSortIntoLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NullQueue)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ProgramCached", "BM_PlainSortIntoLists"},
                                         {"BM_ProgramEveryNodeStale", "BM_PlainSortIntoLists"},
                                         {"BM_ProgramCached", "BM_NullQueue"},
                                         {"BM_ProgramEveryNodeStale", "BM_NullQueue"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
