// The animation task on real objects in a real scene, run by the scene's animation sub-manager on
// the program's thread manager with no pool worker, with two and started as "-singlecore": each
// frame runs every animated object's phases once in their order (the pose phases only when the
// pose is needed), static objects and objects without a task take no part, a stopping manager
// queues nothing, and trees and flicker controllers sharing their blueprint and generator advance
// on the workers by the clock's step.

#include "animation/AnimationManager.h"
#include "animation/AnimationTask.h"
#include "animation/AnimationTree.h"
#include "animation/AnimationTreeFile.h"
#include "animation/RandomWaveController.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/SceneInstance.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ProgramThreadManager.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace AnimationTaskTestLocal
{
namespace
{
using Animation::AnimationTask;
using GraphicsStructures::Object;

// Every object made while installed gets the real animation task.
class TaskServices final : public GraphicsStructures::ObjectServices
{
public:
    TaskServices() { m_previous = Install(this); }
    ~TaskServices() override { Install(m_previous); }
    std::unique_ptr<GraphicsStructures::ObjectAnimationTask> CreateAnimationTask(Object& object) override
    {
        return std::make_unique<AnimationTask>(object);
    }

private:
    GraphicsStructures::ObjectServices* m_previous = nullptr;
};

// A real object that writes down the phases it is asked to run, and what its record of phases
// run held when phase 0 cleared it. Only the thread running its task touches the record.
class PhaseObject final : public Object
{
public:
    explicit PhaseObject(uint32_t flags = 0) : Object(YDBase::YDString(u"phases"), 0, 0, 0, true)
    {
        if (flags)
            SetFlags(flags);
    }
    void Update(double timeStep, uint32_t phase) override
    {
        phases.push_back(phase);
        steps.push_back(timeStep);
        if (phase == 0)
            doneAtReset.push_back(GetPhasesDone());
        Object::Update(timeStep, phase);
    }
    void Forget()
    {
        phases.clear();
        steps.clear();
        doneAtReset.clear();
    }
    std::vector<uint32_t> phases;
    std::vector<double> steps;
    std::vector<uint32_t> doneAtReset;
};

const std::vector<uint32_t> PosePhases = {0x100, 0x1, 0x10000, 0x10, 0x1000, 0};
const std::vector<uint32_t> TimePhases = {0x100, 0x1, 0};

struct ThreadCase
{
    const char* what;
    int32_t processors;
    bool singleCore;
};
const ThreadCase ThreadCases[] = {{"no pool worker", 1, false}, {"two workers", 3, false}, {"single core", 4, true}};

// Sets the clock's step: the next advance is `step` seconds after the last.
void StepClock(double step)
{
    Animation::AnimationManager& clock = Animation::GetAnimationManager();
    static double now = 1000.0;
    clock.AdvanceClock(now);
    now += step;
    clock.AdvanceClock(now);
}

TEST(AnimationTasks, EachFrameRunsThePhasesInOrderAndThePoseOnlyWhenItIsNeeded)
{
    for (const ThreadCase& threads : ThreadCases)
    {
        SCOPED_TRACE(threads.what);
        TaskServices services;
        QmTest::ProgramThreadManager manager(threads.processors, true, threads.singleCore);
        ASSERT_EQ(manager.GetWorkerCount(), threads.singleCore ? 0 : threads.processors - 1);
        // Made before the services: no task, so nothing to queue for it.
        GraphicsStructures::ObjectServices* installed = GraphicsStructures::ObjectServices::Install(nullptr);
        PhaseObject untasked;
        GraphicsStructures::ObjectServices::Install(installed);
        EXPECT_EQ(untasked.GetAnimationTask(), nullptr);

        std::unique_ptr<Graphics::SceneInstance> scene(Graphics::CreateSceneInstance(false));
        auto& animation = *static_cast<Animation::AnimSceneManagerDefault*>(scene->GetSubManager(0));
        scene->AddObject(&untasked, false);
        scene->StartAnimationTasks(nullptr);
        EXPECT_FALSE(animation.WasQueued()) << "a scene without animated objects queues nothing";
        scene->FinishAnimationTasks();

        PhaseObject fixed(Object::kFlagStatic);
        std::vector<std::unique_ptr<PhaseObject>> posed;
        std::vector<std::unique_ptr<PhaseObject>> unposed;
        for (int i = 0; i < 40; ++i)
        {
            posed.push_back(std::make_unique<PhaseObject>());
            posed.back()->EnableAnimation();
            unposed.push_back(std::make_unique<PhaseObject>());
        }
        EXPECT_EQ(posed[0]->phases, PosePhases) << "enabling the animation runs a frame at once";
        EXPECT_EQ(posed[0]->steps, std::vector<double>(PosePhases.size(), 0.0));
        scene->AddObject(&fixed, false);
        for (size_t i = 0; i < posed.size(); ++i)
        {
            posed[i]->Forget();
            scene->AddObject(posed[i].get(), false);
            scene->AddObject(unposed[i].get(), false);
            // The scene's visibility marks an object without nodes seen as it joins; these stay
            // out of sight.
            unposed[i]->ClearFlags(Object::kFlagAnimationEnabled);
        }
        EXPECT_EQ(animation.GetTaskCount(), 80u) << "the static object gets no place in the group";

        for (int frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(frame);
            StepClock(0.025);
            scene->StartAnimationTasks(nullptr);
            EXPECT_TRUE(animation.WasQueued());
            scene->FinishAnimationTasks();
            const double step = Animation::GetAnimationManager().GetFrameDelta(true);
            for (size_t i = 0; i < posed.size(); ++i)
            {
                ASSERT_EQ(posed[i]->phases, PosePhases) << i;
                ASSERT_EQ(posed[i]->doneAtReset, std::vector<uint32_t>{0x11111}) << i;
                ASSERT_EQ(posed[i]->steps.front(), step);
                // A new object is posed once; after that its pose is not needed.
                ASSERT_EQ(unposed[i]->phases, frame == 0 ? PosePhases : TimePhases) << i;
                ASSERT_EQ(unposed[i]->doneAtReset, std::vector<uint32_t>{frame == 0 ? 0x11111u : 0x101u}) << i;
                posed[i]->Forget();
                unposed[i]->Forget();
            }
            ASSERT_TRUE(fixed.phases.empty());
            ASSERT_TRUE(untasked.phases.empty());
        }

        // A stopping thread manager: nothing is queued, nothing runs, and the finish returns.
        manager.Get().StopAll();
        scene->StartAnimationTasks(nullptr);
        EXPECT_FALSE(animation.WasQueued());
        scene->FinishAnimationTasks();
        for (size_t i = 0; i < posed.size(); ++i)
            ASSERT_TRUE(posed[i]->phases.empty() && unposed[i]->phases.empty()) << i;
        scene.reset();
        EXPECT_TRUE(manager.Stop());
    }
}

TEST(AnimationTasks, TheStepIsTheClocksGameOrUnpausedStepTimesTheSpeedFactor)
{
    TaskServices services;
    Animation::AnimationManager& clock = Animation::GetAnimationManager();
    PhaseObject game;
    PhaseObject unpaused(AnimationTask::kFlagUnpausedTime);
    unpaused.SetAnimationSpeed(2.0);
    auto* gameTask = static_cast<AnimationTask*>(game.GetAnimationTask());
    auto* unpausedTask = static_cast<AnimationTask*>(unpaused.GetAnimationTask());
    ASSERT_NE(gameTask, nullptr);
    ASSERT_NE(unpausedTask, nullptr);
    ASSERT_NE(gameTask->GetUpdateTask(), nullptr);

    StepClock(0.05);
    EXPECT_DOUBLE_EQ(gameTask->GetFrameStep(), clock.GetFrameDelta(true));
    EXPECT_DOUBLE_EQ(unpausedTask->GetFrameStep(), 2.0 * clock.GetFrameDelta(false));
    clock.SetPaused(true);
    StepClock(0.05);
    EXPECT_EQ(gameTask->GetFrameStep(), 0.0) << "game time stands still while paused";
    EXPECT_GT(unpausedTask->GetFrameStep(), 0.0);
    EXPECT_EQ(unpausedTask->GetUpdateTask()->Run(1.0f), Multithreading::TaskResultSucceeded);
    EXPECT_EQ(unpaused.steps.front(), unpausedTask->GetFrameStep());
    clock.SetPaused(false);
    StepClock(0.05);
}

class SharedTrees : public ::testing::Test
{
protected:
    SharedTrees()
    {
        QmTest::AnimationFile step;
        step.length = 1.0f;
        const std::vector<uint8_t> low = QmTest::FloatBytes({1.0f});
        const std::vector<uint8_t> high = QmTest::FloatBytes({3.0f});
        step.tracks = {{u"alpha", 2, QmTest::KeyBlock({{0, low}, {65535, high}})}};
        folder.Add("task_step.ani", QmTest::AsText(QmTest::MakeAnimation(step)));
        Animation::AnimationTreeFile tree;
        tree.name = u"task_tree";
        Animation::AnimationTreeRecord walk;
        walk.name = u"walk";
        walk.animation = u"task_step.ani";
        walk.parent = 1;
        Animation::AnimationTreeRecord root;
        root.name = u"root";
        root.childCount = 1;
        tree.nodes = {walk, root};
        folder.Add("task_tree.anb", QmTest::AsText(Animation::WriteAnimationTreeFile(tree, GFF4::PlatformPC)));
    }
    ~SharedTrees() override
    {
        Animation::GetAnimationManager().ClearEvents(1);
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        Animation::GetAnimationManager().PurgeCaches();
    }
    QmTest::ScriptFolder folder;
};

TEST_F(SharedTrees, TreesAndFlickerAdvanceOnTheWorkersByTheClock)
{
    TaskServices services;
    QmTest::ProgramThreadManager manager(3);
    Animation::AnimationManager::TreePointer blueprint = Animation::GetAnimationManager().GetAnimationTree(u"task_tree.anb");
    ASSERT_NE(blueprint.Get(), nullptr);
    std::unique_ptr<Graphics::SceneInstance> scene(Graphics::CreateSceneInstance(false));

    struct Animated
    {
        std::unique_ptr<Object> object;
        Animation::ModelAnimationTree* tree = nullptr;
        float alpha = 0.0f;
        float flicker = 1.0f;
        float flickerBase = 1.0f;
    };
    std::vector<std::unique_ptr<Animated>> animated;
    for (int i = 0; i < 64; ++i)
    {
        auto each = std::make_unique<Animated>();
        each->object = std::make_unique<Object>(YDBase::YDString(u"animated"), i, 0, 0, true);
        GraphicsStructures::ParameterBinding alpha;
        alpha.name = u"alpha";
        alpha.target = &each->alpha;
        each->object->AddBinding(alpha);
        std::unique_ptr<Animation::ModelAnimationTree> tree = blueprint->CreateInstance();
        each->tree = tree.get();
        each->object->AddAnimationTree(std::move(tree));
        each->object->AddController(
            Animation::CreateRandomWaveController(&each->flicker, &each->flickerBase, 0.5f, 0.2f, 0.1f));
        // No events: the clock's queues stay empty whatever the machine's pace.
        each->object->SetTreeUpdateSwitch(0);
        each->tree->PlayNode(u"walk", 1.0f, 0.0f);
        each->tree->SetNodeWeight(u"walk", 1.0f, -1.0f);
        each->object->EnableAnimation();
        scene->AddObject(each->object.get(), false);
        animated.push_back(std::move(each));
    }
    uint32_t expected = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        StepClock(0.05);
        expected += static_cast<uint32_t>(Animation::AnimationUnits::RateFor(1.0, 1.0) *
                                          Animation::GetAnimationManager().GetFrameDelta(true));
        scene->StartAnimationTasks(nullptr);
        scene->FinishAnimationTasks();
    }
    for (const auto& each : animated)
    {
        const uint16_t position = each->tree->GetNodeAt(0).position;
        ASSERT_EQ(position, expected % 65536u);
        // The blended value of this frame's position: 1 at the start, 3 at the end.
        ASSERT_NEAR(each->alpha, 1.0f + 2.0f * static_cast<float>(position) / 65535.0f, 1e-3f);
        ASSERT_GE(each->flicker, 0.5f);
        ASSERT_LE(each->flicker, 1.5f);
        ASSERT_EQ(each->object->GetPhasesDone(), 0u);
    }
    for (const auto& each : animated)
        scene->RemoveObject(each->object.get(), false);
    scene.reset();
    EXPECT_TRUE(manager.Stop());
}
}
}
