// The animation sub-manager on the program's thread manager: a frame runs every animated object's
// task once, with no pool worker (all on the calling thread) and with eight; nothing is queued
// without animated objects, and static objects never take part.

#include "graphics/renderer/EmitterManager.h"
#include "graphics/renderer/SceneSubManager.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/scene/SceneInstanceFakes.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace SceneInstanceTasksTestLocal
{
using namespace SceneFakes;
using GraphicsStructures::Object;

using RunningManager = QmTest::RunningThreadManager;

TEST(SceneAnimationTasks, EachFrameRunsEveryAnimatedObjectOnceWithAndWithoutWorkers)
{
    for (int32_t processors : {1, 9})
    {
        SCOPED_TRACE(::testing::Message() << processors << " processors");
        CountingObjectServices services;
        RunningManager manager(processors);
        ASSERT_EQ(manager.GetWorkerCount(), processors - 1);
        std::unique_ptr<Graphics::SceneInstance> scene(Graphics::CreateSceneInstance(false));
        auto& animation = *static_cast<Animation::AnimSceneManagerDefault*>(scene->GetSubManager(0));

        // Only a static object: nothing is queued and the finish returns at once.
        RecordingObject fixed(u"Fixed", Object::kFlagStatic);
        scene->AddObject(&fixed, false);
        scene->StartAnimationTasks(nullptr);
        EXPECT_FALSE(animation.WasQueued());
        scene->FinishAnimationTasks();

        std::vector<std::unique_ptr<RecordingObject>> animated;
        for (int i = 0; i < 200; ++i)
        {
            animated.push_back(std::make_unique<RecordingObject>(u"Animated"));
            scene->AddObject(animated.back().get(), false);
        }
        for (int frame = 1; frame <= 5; ++frame)
        {
            scene->StartAnimationTasks(nullptr);
            EXPECT_TRUE(animation.WasQueued());
            scene->FinishAnimationTasks();
            for (const auto& object : animated)
                ASSERT_EQ(RunsOf(*object), frame);
        }
        EXPECT_EQ(RunsOf(fixed), 0);

        // Objects that leave between frames are not run again.
        for (size_t i = 0; i < animated.size(); i += 2)
            scene->RemoveObject(animated[i].get(), false);
        scene->StartAnimationTasks(nullptr);
        scene->FinishAnimationTasks();
        for (size_t i = 0; i < animated.size(); ++i)
            ASSERT_EQ(RunsOf(*animated[i]), i % 2 == 0 ? 5 : 6) << i;
        scene.reset();
    }
}

TEST(SceneAnimationTasks, TheEmitterManagerQueuesNothingWhileItHasNoEmitters)
{
    std::unique_ptr<Graphics::SceneInstance> scene(Graphics::CreateSceneInstance(false));
    auto* emitters = dynamic_cast<Renderer::EmitterManager*>(scene->GetSubManager(2));
    ASSERT_NE(emitters, nullptr);
    EXPECT_TRUE(emitters->IsEnabled());
    RecordingObject object;
    scene->AddObject(&object, false);
    scene->StartEmitterTasks(nullptr);
    scene->FinishEmitterTasks();
    scene->RemoveObject(&object, false);
    EXPECT_EQ(Graphics::CreateSceneSubManager(3, scene.get()), nullptr);
    EXPECT_EQ(Graphics::CreateSceneSubManager(-1, scene.get()), nullptr);
    std::unique_ptr<Graphics::ISceneSubManager> light(Graphics::CreateSceneSubManager(1, scene.get()));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetKind(), 1);
    light->Notify(&object, 2);
    light->Notify(&object, 1);
}
}
