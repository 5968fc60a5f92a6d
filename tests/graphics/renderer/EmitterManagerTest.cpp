// The scene's emitter manager on the program's thread manager, with no pool worker and with eight:
// every registered emitter's task runs once per frame inside the window in which the particle
// pools (on a driver that logs its stream locks) and the splat pools are open; an object
// registered twice still runs its emitters once; with emitters switched off nothing is read,
// locked or queued while objects still register. Contacts from a recording physics scene reach
// only the registered emitters that own a particle actor of the report.

#include "graphics/renderer/EmitterManager.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/renderer/EmitterTestSupport.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace EmitterManagerTestLocal
{
using namespace EmitterTest;
using GraphicsStructures::ObjectNodeEmitterBlueprint;
using CountingEmitter = TestSpriteEmitter;

// Notes every stream lock and unlock among the driver's lines.
class LockLoggingDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    void* LockStream(Graphics::RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags) override
    {
        Note("LockStream");
        return RecordingGraphicsDriver::LockStream(stream, offset, size, flags);
    }
    void UnlockStream(Graphics::RenderStream* stream) override
    {
        Note("UnlockStream");
        RecordingGraphicsDriver::UnlockStream(stream);
    }
};

class EmitterManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        splat.splat.width = 1.0f;
        splat.splat.height = 1.0f;
        splat.splat.numSamplesW = 2;
        splat.splat.numSamplesH = 2;
        frontEnd.Install(&driver, &driver);
        GraphicsStructures::CreateParticleVertexPools();
        ASSERT_NE(GraphicsStructures::GetCompactParticlePool(), nullptr);
    }
    void TearDown() override
    {
        Renderer::EmitterManager::SetEmittersEnabled(true);
        GraphicsStructures::DestroyParticleVertexPools();
        Ydrin::RegisterAppServices({});
    }

    // The first emitter of an object is a splat emitter when asked, the others plain.
    auto Kinds(bool withSplat)
    {
        return [this, withSplat](int i) { return i == 0 && withSplat ? &splat : &plain; };
    }

    ObjectNodeEmitterBlueprint plain;
    ObjectNodeEmitterBlueprint splat;
    LockLoggingDriver driver;
    MaterialTest::DriverFrontEnd frontEnd;
    PhysicsSceneInstance scene;
};

TEST_F(EmitterManagerTest, EveryEmitterRunsOncePerFrameInsideTheOpenPools)
{
    for (int32_t processors : {1, 9})
    {
        SCOPED_TRACE(::testing::Message() << processors << " processors");
        QmTest::RunningThreadManager threads(processors);
        ASSERT_EQ(threads.GetWorkerCount(), processors - 1);
        Renderer::EmitterManager manager(&scene);

        std::vector<std::unique_ptr<EmitterObject>> objects;
        for (int i = 0; i < 100; ++i)
        {
            objects.push_back(std::make_unique<EmitterObject>(4, Kinds(i % 5 == 0), &driver));
            manager.ObjectAdded(objects.back()->object.get());
        }
        // Twice registered: its emitters still run once a frame, never on two workers at once.
        manager.ObjectAdded(objects[0]->object.get());
        manager.Notify(objects[1]->object.get(), 2);
        EXPECT_EQ(manager.GetTaskCount(), 400u);
        EXPECT_EQ(manager.GetEmitterCount(), 400u);
        EXPECT_EQ(manager.GetSplatEmitters().size(), 20u);
        EXPECT_EQ(objects[3]->emitters[0]->GetManager(), &manager);

        for (int frame = 1; frame <= 5; ++frame)
        {
            driver.ClearLog();
            manager.StartFrame(&scene, nullptr);
            EXPECT_TRUE(manager.WasQueued());
            manager.FinishFrame();
            const std::vector<std::string> log = driver.Log();
            ASSERT_EQ(log.size(), 404u);
            EXPECT_EQ(log[0], "LockStream");
            EXPECT_EQ(log[1], "LockStream");
            EXPECT_EQ(log[402], "UnlockStream");
            EXPECT_EQ(log[403], "UnlockStream");
            EXPECT_EQ(std::count(log.begin(), log.end(), "update"), 400);
            for (const auto& object : objects)
                for (CountingEmitter* emitter : object->emitters)
                {
                    ASSERT_EQ(emitter->runs, frame);
                    EXPECT_TRUE(emitter->poolsOpen);
                    EXPECT_FALSE(emitter->overlapped);
                    EXPECT_EQ(emitter->splatPoolOpen, emitter->GetSplatSystem() != nullptr);
                }
            EXPECT_FALSE(GraphicsStructures::GetCompactParticlePool()->IsMapped());
            EXPECT_FALSE(manager.GetSplatEmitters()[0]->GetSplatSystem()->pool.IsLocked());
        }

        // Objects that leave are not run again; one that never came changes nothing.
        EmitterObject stranger(2, Kinds(true));
        manager.ObjectRemoved(stranger.object.get());
        for (size_t i = 0; i < objects.size(); i += 2)
            manager.Notify(objects[i]->object.get(), 1);
        EXPECT_EQ(manager.GetTaskCount(), 200u);
        EXPECT_EQ(manager.GetSplatEmitters().size(), 10u);
        EXPECT_EQ(objects[0]->emitters[0]->GetManager(), nullptr);
        manager.StartFrame(&scene, nullptr);
        manager.FinishFrame();
        for (size_t i = 0; i < objects.size(); ++i)
            ASSERT_EQ(objects[i]->emitters[3]->runs, i % 2 == 0 ? 5 : 6) << i;

        // An object deleted while registered takes its emitters off the manager.
        objects[1].reset();
        EXPECT_EQ(manager.GetTaskCount(), 196u);
        manager.StartFrame(&scene, nullptr);
        manager.FinishFrame();
    }
}

TEST_F(EmitterManagerTest, SwitchedOffItReadsLocksAndQueuesNothingButObjectsStillRegister)
{
    QmTest::RunningThreadManager threads(9);
    Renderer::EmitterManager manager(&scene);
    EmitterObject a(3, Kinds(true), &driver);
    Renderer::EmitterManager::SetEmittersEnabled(false);
    manager.ObjectAdded(a.object.get());
    EXPECT_EQ(manager.GetTaskCount(), 3u);
    TestActor particle(6, a.emitters[0]);
    scene.physics.reports.push_back({{&particle, nullptr}, {}, {}});
    driver.ClearLog();
    manager.StartFrame(&scene, nullptr);
    EXPECT_FALSE(manager.WasQueued());
    manager.FinishFrame();
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(scene.physics.fetches, 0);
    EXPECT_EQ(a.emitters[1]->runs, 0);
    manager.ObjectRemoved(a.object.get());
    EXPECT_EQ(manager.GetTaskCount(), 0u);

    Renderer::EmitterManager::SetEmittersEnabled(true);
    manager.ObjectAdded(a.object.get());
    manager.StartFrame(&scene, nullptr);
    manager.FinishFrame();
    EXPECT_EQ(scene.physics.fetches, 1);
    EXPECT_EQ(a.emitters[1]->runs, 1);
    EXPECT_EQ(a.emitters[0]->contacts.size(), 1u);
}

TEST_F(EmitterManagerTest, ContactsReachOnlyRegisteredEmittersThatOwnAParticleActor)
{
    Renderer::EmitterManager manager(&scene);
    EmitterObject kept(2, Kinds(false));
    auto leaving = std::make_unique<EmitterObject>(1, Kinds(false));
    auto deleted = std::make_unique<EmitterObject>(1, Kinds(false));
    manager.ObjectAdded(kept.object.get());
    manager.ObjectAdded(leaving->object.get());
    manager.ObjectAdded(deleted->object.get());
    CountingEmitter* left = leaving->emitters[0];

    TestActor first(6, kept.emitters[0]);
    TestActor second(6, kept.emitters[1]);
    TestActor wall(1, nullptr);
    TestActor crate(3, kept.emitters[0]);
    TestActor ofLeft(6, left);
    TestActor ofDeleted(6, deleted->emitters[0]);
    TestActor orphan(6, nullptr);
    auto report = [](Physics::IPhysicsActor* a, Physics::IPhysicsActor* b, float x) {
        return Physics::ParticleContactReport{{a, b}, {x, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    };
    scene.physics.reports = {
        report(&first, &wall, 1.0f),     // particle actor first
        report(&wall, &second, 2.0f),    // particle actor second
        report(&wall, &crate, 3.0f),     // no particle actor: its user data is not looked at
        report(nullptr, nullptr, 4.0f),  // no actors at all
        report(&ofLeft, &wall, 5.0f),    // its object left the scene
        report(&ofDeleted, &wall, 6.0f), // its object was deleted
        report(&orphan, &wall, 7.0f),    // a particle actor without an emitter
        report(&first, &second, 8.0f),   // two particle actors: the first is told
    };
    manager.ObjectRemoved(leaving->object.get());
    deleted.reset();

    manager.StartFrame(nullptr, nullptr);
    manager.FinishFrame();
    ASSERT_EQ(kept.emitters[0]->contacts.size(), 2u);
    EXPECT_EQ(kept.emitters[0]->contacts[0].actor, &first);
    EXPECT_EQ(kept.emitters[0]->contacts[0].point.x, 1.0f);
    EXPECT_EQ(kept.emitters[0]->contacts[1].point.x, 8.0f);
    ASSERT_EQ(kept.emitters[1]->contacts.size(), 1u);
    EXPECT_EQ(kept.emitters[1]->contacts[0].point.x, 2.0f);
    EXPECT_TRUE(left->contacts.empty());

    // Another scene's manager takes the emitters over; a scene without physics has no contacts.
    Graphics::ISceneInstance bare;
    Renderer::EmitterManager withoutPhysics(&bare);
    withoutPhysics.ObjectAdded(kept.object.get());
    withoutPhysics.StartFrame(&bare, nullptr);
    withoutPhysics.FinishFrame();
    EXPECT_EQ(kept.emitters[0]->contacts.size(), 2u);
    EXPECT_EQ(kept.emitters[0]->runs, 2);
    EXPECT_FALSE(manager.IsRegistered(kept.emitters[0]));
    EXPECT_EQ(manager.GetTaskCount(), 0u);
}

TEST(EmitterManagerInScene, TheSceneRegistersItsObjectsEmittersAndRunsThemInItsEmitterTasks)
{
    ObjectNodeEmitterBlueprint plain;
    std::unique_ptr<Graphics::SceneInstance> scene(Graphics::CreateSceneInstance(false));
    auto* manager = dynamic_cast<Renderer::EmitterManager*>(scene->GetSubManager(2));
    ASSERT_NE(manager, nullptr);
    EmitterObject object(2, [&plain](int) { return &plain; });
    scene->AddObject(object.object.get(), false);
    EXPECT_EQ(object.emitters[0]->GetManager(), manager);
    scene->StartEmitterTasks(nullptr);
    scene->FinishEmitterTasks();
    EXPECT_EQ(object.emitters[1]->runs, 1);
    scene->RemoveObject(object.object.get(), false);
    EXPECT_EQ(object.emitters[1]->GetManager(), nullptr);
}
}
