// One animated object's frame of tree work and the scene's frame of animation tasks, each beside
// its baseline in the same run:
// - a 60-node tree with 10 playing, bound leaves (3 of them fading) through its weight update, its
//   time update without events and its evaluation into reused blend lists, beside a plain loop
//   computing the same leaves' parent-chain weight products into a preallocated array;
// - the animation sub-manager's frame over 500 objects with real animation tasks and nothing to
//   animate (their phases run empty), on two pool workers and on the single-core path, beside the
//   same 500 task runs in a plain loop on one thread.
#include "animation/AnimationManager.h"
#include "animation/AnimationTask.h"
#include "animation/AnimationTree.h"
#include "animation/AnimationTreeFile.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kGroups = 9;
constexpr int kGroupLeaves = 5;
constexpr int kRootLeaves = 5;
constexpr int kFades = 3;
constexpr int kObjects = 500;
constexpr double kFrame = 1.0 / 60.0;

// Leaves of group g at 5g..5g+4, the root's own leaves, the groups, the root last.
Animation::AnimationTreeFile BenchTreeFile()
{
    Animation::AnimationTreeFile file;
    file.name = u"bench_tree";
    const int groupsAt = kGroups * kGroupLeaves + kRootLeaves;
    const int root = groupsAt + kGroups;
    auto node = [&](const std::u16string& name, bool leaf, int32_t parent) {
        Animation::AnimationTreeRecord record;
        record.name = YDBase::YDString(name.c_str());
        if (leaf)
            record.animation = u"bench_step.ani";
        record.parent = parent;
        file.nodes.push_back(record);
    };
    for (int g = 0; g < kGroups; ++g)
        for (int l = 0; l < kGroupLeaves; ++l)
            node(u"leaf" + std::u16string(1, char16_t(u'a' + g)) + std::u16string(1, char16_t(u'0' + l)), true,
                 groupsAt + g);
    for (int l = 0; l < kRootLeaves; ++l)
        node(u"top" + std::u16string(1, char16_t(u'0' + l)), true, root);
    for (int g = 0; g < kGroups; ++g)
    {
        node(u"group" + std::u16string(1, char16_t(u'a' + g)), false, root);
        file.nodes.back().firstChild = static_cast<uint32_t>(g * kGroupLeaves);
        file.nodes.back().childCount = kGroupLeaves;
    }
    node(u"root", false, -1);
    file.nodes.back().firstChild = static_cast<uint32_t>(kGroups * kGroupLeaves);
    file.nodes.back().childCount = kRootLeaves + kGroups;
    return file;
}

struct TreeRig
{
    std::vector<uint8_t> animationBytes;
    Multithreading::TypedSynchSafePointer<Animation::ModelAnimation> animation;
    Animation::AnimationManager::TreePointer blueprint;
    GraphicsStructures::Object object{YDBase::YDString(u"bench"), 1, 0, 0, true};
    Animation::ModelAnimationTree* tree = nullptr;
    float alpha = 0.0f;
    // The plain loop's tree: parents and weights in arrays, the bound leaves' indices.
    std::vector<int32_t> parents;
    std::vector<float> weights;
    std::vector<int32_t> bound;

    TreeRig()
    {
        QmTest::AnimationFile step;
        step.length = 1.0f;
        step.tracks = {{u"alpha", 2, QmTest::KeyBlock({{0, QmTest::FloatBytes({0.0f})}, {65535, QmTest::FloatBytes({1.0f})}})}};
        animationBytes = QmTest::MakeAnimation(step);
        // Cached under the name the tree's leaves give, so that the tree finds it there.
        animation.Assign(new Animation::ModelAnimation(animationBytes, {}));
        Animation::GetAnimationManager().RegisterAnimation(animation, YDBase::YDString(u"bench_step.ani"));
        const Animation::AnimationTreeFile file = BenchTreeFile();
        blueprint.Assign(Animation::AnimationTree::Create(Animation::WriteAnimationTreeFile(file, GFF4::PlatformPC),
                                                          YDBase::YDString(u"bench_tree.anb")));
        GraphicsStructures::ParameterBinding binding;
        binding.name = u"alpha";
        binding.target = &alpha;
        object.AddBinding(binding);
        std::unique_ptr<Animation::ModelAnimationTree> made = blueprint->CreateInstance();
        tree = made.get();
        object.AddAnimationTree(std::move(made));
        object.SetTreeUpdateSwitch(0);
        // Two leaves in each of the first four groups, two of the root's own.
        bound = {0, 1, 5, 6, 10, 11, 15, 16, 45, 46};
        for (size_t k = 0; k < bound.size(); ++k)
        {
            const char16_t* name = file.nodes[static_cast<size_t>(bound[k])].name.c_str();
            tree->PlayNode(name, 1.0f, 0.0f);
            tree->SetNodeWeight(name, 0.5f, -1.0f);
            // Fades that last the whole run.
            if (k < kFades)
                tree->SetNodeWeight(name, 1.0f, 1.0e-6f);
        }
        Animation::GetAnimationManager().AdvanceClock(10.0);
        Animation::GetAnimationManager().AdvanceClock(10.0 + kFrame);
        for (const Animation::AnimationTreeRecord& record : file.nodes)
            parents.push_back(record.parent);
        for (uint32_t i = 0; i < tree->GetNodeCount(); ++i)
            weights.push_back(tree->GetNodeWeightAt(static_cast<int32_t>(i)));
    }
};

TreeRig& GetTreeRig()
{
    static TreeRig* rig = new TreeRig();
    return *rig;
}

void BM_TreeFrame(benchmark::State& state)
{
    TreeRig& rig = GetTreeRig();
    std::vector<GraphicsStructures::BlendEntry> entries;
    std::vector<GraphicsStructures::BlendContribution> overlays;
    std::vector<GraphicsStructures::BlendContribution> additives;
    int64_t growths = -1;
    size_t capacity = 0;
    for (auto _ : state)
    {
        rig.tree->WeightUpdate();
        rig.tree->TimeUpdate(kFrame, false);
        entries.clear();
        overlays.clear();
        additives.clear();
        rig.tree->Gather(entries, overlays, additives, rig.object.GetAnimationVector());
        rig.tree->AppendRootEntry(entries);
        if (entries.capacity() != capacity)
        {
            capacity = entries.capacity();
            ++growths;
        }
        benchmark::DoNotOptimize(entries.data());
    }
    if (entries.empty())
        state.SkipWithError("the tree gave no entries");
    // Growths after the first frame's.
    state.counters["growths"] = static_cast<double>(growths);
}

void BM_PlainParentChainProducts(benchmark::State& state)
{
    TreeRig& rig = GetTreeRig();
    std::vector<float> products(rig.bound.size());
    for (auto _ : state)
    {
        for (size_t k = 0; k < rig.bound.size(); ++k)
        {
            float v = rig.weights[static_cast<size_t>(rig.bound[k])];
            for (int32_t p = rig.parents[static_cast<size_t>(rig.bound[k])]; p >= 0 && v > 0.0f;
                 p = rig.parents[static_cast<size_t>(p)])
                v *= rig.weights[static_cast<size_t>(p)];
            products[k] = v;
        }
        benchmark::DoNotOptimize(products.data());
        benchmark::ClobberMemory();
    }
}

class TaskServices final : public GraphicsStructures::ObjectServices
{
public:
    std::unique_ptr<GraphicsStructures::ObjectAnimationTask> CreateAnimationTask(GraphicsStructures::Object& object) override
    {
        return std::make_unique<Animation::AnimationTask>(object);
    }
};

struct TaskRig
{
    TaskServices services;
    std::vector<std::unique_ptr<GraphicsStructures::Object>> objects;

    TaskRig()
    {
        GraphicsStructures::ObjectServices* previous = GraphicsStructures::ObjectServices::Install(&services);
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(std::make_unique<GraphicsStructures::Object>(YDBase::YDString(u"bench"), i, 0, 0, true));
        GraphicsStructures::ObjectServices::Install(previous);
    }
};

TaskRig& GetTaskRig()
{
    static TaskRig* rig = new TaskRig();
    return *rig;
}

// The sub-manager's frames on a thread manager started for this benchmark alone.
void RunSubManagerFrames(benchmark::State& state, int32_t processors, bool singleCore)
{
    TaskRig& rig = GetTaskRig();
    QmTest::ProgramThreadManager threads(processors, true, singleCore);
    Animation::AnimSceneManagerDefault animation(nullptr);
    for (const auto& object : rig.objects)
        animation.ObjectAdded(object.get());
    for (auto _ : state)
    {
        animation.StartFrame(nullptr, nullptr);
        animation.FinishFrame();
    }
    for (const auto& object : rig.objects)
        animation.ObjectRemoved(object.get());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}

void BM_AnimationTasksOnTwoWorkers(benchmark::State& state)
{
    RunSubManagerFrames(state, 3, false);
}

void BM_AnimationTasksOnTheSingleCorePath(benchmark::State& state)
{
    RunSubManagerFrames(state, 1, true);
}

void BM_AnimationTaskRunsInAPlainLoop(benchmark::State& state)
{
    TaskRig& rig = GetTaskRig();
    for (auto _ : state)
    {
        for (const auto& object : rig.objects)
            object->GetAnimationTask()->GetUpdateTask()->Run(0.0f);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
}

BENCHMARK(BM_TreeFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlainParentChainProducts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_AnimationTasksOnTwoWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AnimationTasksOnTheSingleCorePath)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AnimationTaskRunsInAPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TreeFrame", "BM_PlainParentChainProducts"},
                                         {"BM_AnimationTasksOnTwoWorkers", "BM_AnimationTaskRunsInAPlainLoop"},
                                         {"BM_AnimationTasksOnTheSingleCorePath", "BM_AnimationTaskRunsInAPlainLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
