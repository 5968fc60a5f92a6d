// The animation sub-manager's frame: StartFrame and FinishFrame over the update tasks of 1,000
// animated objects on eight pool workers, beside the same tasks run one after another in a plain
// loop on one thread, in the same run. Each task does a small fixed amount of arithmetic, about
// what a light animation update costs.
#include "base/app/QMThreadManager.h"
#include "base/threads/Task.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"

#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 1000;

class WorkTask final : public Multithreading::Task
{
public:
    WorkTask() : Task(Multithreading::TaskKindPool) {}
    Multithreading::TaskResult Run(float) override
    {
        float value = m_value;
        for (int i = 0; i < 400; ++i)
            value = std::sqrt(value * 1.0001f + 1.0f);
        m_value = value;
        return Multithreading::TaskResultSucceeded;
    }
    float m_value = 1.0f;
};

class WorkAnimationTask final : public GraphicsStructures::ObjectAnimationTask
{
public:
    void RunNow(double) override { task.Run(0.0f); }
    Multithreading::Task* GetUpdateTask() override { return &task; }
    WorkTask task;
};

class WorkServices final : public GraphicsStructures::ObjectServices
{
public:
    std::unique_ptr<GraphicsStructures::ObjectAnimationTask> CreateAnimationTask(GraphicsStructures::Object&) override
    {
        return std::make_unique<WorkAnimationTask>();
    }
};

struct TaskBenchRig
{
    WorkServices services;
    // Nine processors: eight pool workers.
    QmTest::ProgramThreadManager threads{9};
    std::vector<std::unique_ptr<GraphicsStructures::Object>> objects;
    std::unique_ptr<Animation::AnimSceneManagerDefault> animation;

    TaskBenchRig()
    {
        GraphicsStructures::ObjectServices::Install(&services);
        animation = std::make_unique<Animation::AnimSceneManagerDefault>(nullptr);
        for (int i = 0; i < kObjects; ++i)
        {
            objects.push_back(std::make_unique<GraphicsStructures::Object>(YDBase::YDString(u"Bench"), 0, 0, 0, true));
            animation->ObjectAdded(objects.back().get());
        }
    }
};

TaskBenchRig& GetTaskBenchRig()
{
    // Kept for the whole run: the pool threads end with the process.
    static TaskBenchRig* rig = new TaskBenchRig();
    return *rig;
}

void BM_AnimationFrameOnEightWorkers(benchmark::State& state)
{
    TaskBenchRig& rig = GetTaskBenchRig();
    for (auto _ : state)
    {
        rig.animation->StartFrame(nullptr, nullptr);
        rig.animation->FinishFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}

void BM_AnimationTasksInAPlainLoop(benchmark::State& state)
{
    TaskBenchRig& rig = GetTaskBenchRig();
    for (auto _ : state)
    {
        for (const auto& object : rig.objects)
            object->GetAnimationTask()->GetUpdateTask()->Run(0.0f);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
}

BENCHMARK(BM_AnimationFrameOnEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AnimationTasksInAPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_AnimationFrameOnEightWorkers", "BM_AnimationTasksInAPlainLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
