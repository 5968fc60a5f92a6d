// The scene's emitter manager on the program's thread manager, with no pool worker and with eight:
// every registered emitter's task runs once per frame inside the window in which the particle
// pools (on a driver that logs its stream locks) and the splat pools are open; an object
// registered twice still runs its emitters once; with emitters switched off nothing is read,
// locked or queued while objects still register. Contacts from a recording physics scene reach
// only the registered emitters that own a particle actor of the report. Real sprite emitters on
// eight workers draw from their generators exactly what one thread draws, and face the camera the
// frame was started with.

#include "base/math/SharedRandom.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/renderer/EmitterTestSupport.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A sprite emitter on a fixed frame step, as if the front end drew frames.
class SteppedSprites final : public GraphicsStructures::ObjectNodeEmitterSprites
{
public:
    using ObjectNodeEmitterSprite::ObjectNodeEmitterSprite;

protected:
    float GetFrameStep() const override { return 0.05f; }
    bool IsRenderingEnabled() const override { return true; }
};

// Objects of four real sprite emitters each.
struct SpriteObject
{
    explicit SpriteObject(const ObjectNodeEmitterBlueprint* blueprint)
        : object(std::make_unique<GraphicsStructures::Object>(u"Sparking", 0, 0, 0, true))
    {
        auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
        GraphicsStructures::ObjectNode* rootNode = root.get();
        object->SetRootNode(std::move(root));
        for (int i = 0; i < 4; ++i)
        {
            auto emitter = std::make_unique<SteppedSprites>(object.get(), blueprint);
            emitter->PrepareRenderResources();
            emitters.push_back(emitter.get());
            object->AddEmitterNode(emitter.get());
            rootNode->AddChild(std::move(emitter));
        }
    }
    std::unique_ptr<GraphicsStructures::Object> object;
    std::vector<SteppedSprites*> emitters;
};

class SpriteEmitterFrames : public EmitterManagerTest
{
protected:
    void SetUp() override
    {
        EmitterManagerTest::SetUp();
        // Two births a step at any rate of drawing: the generators are drawn a fixed number of
        // times per birth (no spread turns, no volume), so the draws add up the same in any order.
        sparks.emitterType = 0;
        sparks.birthrate = 40.0f;
        sparks.life = 10.0f;
        sparks.lifeRange = 2.0f;
        sparks.scaleRange = 0.5f;
        sparks.initialSpeed = 1.0f;
        sparks.initialSpeedRange = 0.5f;
        sparks.spawnSpreadX = 0.5f;
        sparks.spawnSpreadY = 0.25f;
        sparks.initialRotationRange = 1.0f;
        sparks.ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
        sparks.Finalise();
    }
    static void ResetGenerators()
    {
        GraphicsStructures::SeedRandom(0);
        GraphicsStructures::SpriteSpawnRandom().Seed(0);
        GraphicsStructures::SpriteSpreadRandom().Seed(0);
    }

    ObjectNodeEmitterBlueprint sparks;
};

TEST_F(SpriteEmitterFrames, OnEightWorkersTheGeneratorsEndWhereOneThreadLeavesThem)
{
    struct Run
    {
        uint32_t shared = 0;
        uint32_t spawn = 0;
        uint32_t spread = 0;
        uint32_t particles = 0;
        uint32_t quads = 0;
    };
    const auto run = [this](int32_t processors) {
        QmTest::RunningThreadManager threads(processors);
        Renderer::EmitterManager manager(&scene);
        std::vector<std::unique_ptr<SpriteObject>> objects;
        for (int i = 0; i < 64; ++i)
        {
            objects.push_back(std::make_unique<SpriteObject>(&sparks));
            manager.ObjectAdded(objects.back()->object.get());
        }
        ResetGenerators();
        Run result;
        for (int frame = 0; frame < 6; ++frame)
        {
            manager.StartFrame(&scene, nullptr);
            manager.FinishFrame();
            // As the front end does once the frame is drawn.
            GraphicsStructures::ClearParticleVertexPools();
        }
        result.shared = GraphicsStructures::SharedRandom().GetState();
        result.spawn = GraphicsStructures::SpriteSpawnRandom().GetState();
        result.spread = GraphicsStructures::SpriteSpreadRandom().GetState();
        for (const auto& object : objects)
            for (SteppedSprites* emitter : object->emitters)
            {
                result.particles += emitter->GetParticleCount();
                result.quads += emitter->GetWrittenQuads();
            }
        return result;
    };
    const Run alone = run(1);
    ASSERT_EQ(alone.particles, 64u * 4u * 6u * 2u);
    EXPECT_EQ(alone.quads, alone.particles) << "every particle written in the last frame";
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        const Run workers = run(9);
        EXPECT_EQ(workers.shared, alone.shared);
        EXPECT_EQ(workers.spawn, alone.spawn);
        EXPECT_EQ(workers.spread, alone.spread);
        EXPECT_EQ(workers.particles, alone.particles);
        EXPECT_EQ(workers.quads, alone.quads) << "no two emitters were given the same quads or lost any";
    }
    EXPECT_NE(alone.spread, 0u);
}

TEST_F(SpriteEmitterFrames, ParticlesFaceTheCameraTheFrameWasStartedWith)
{
    QmTest::RunningThreadManager threads(1);
    Renderer::EmitterManager manager(&scene);
    sparks.initialRotationRange = 0.0f;
    SpriteObject object(&sparks);
    manager.ObjectAdded(object.object.get());

    // Turned a quarter about z: its up and right are the default view's -x and +y.
    Renderer::PerspectiveCamera camera(u"view", false, Renderer::SubmissionQueue::kNull);
    camera.SetTransform(Math::Vector3f(5.0f, 6.0f, 7.0f),
                        Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
    const Math::Vector3f forward = camera.GetDirection();
    const Math::Vector3f up = camera.GetUp();
    const Math::Vector3f right = camera.GetRight();
    ASSERT_GT(std::fabs(up.x), 0.99f);
    ASSERT_GT(std::fabs(right.y), 0.99f);

    struct Case
    {
        Renderer::ICameraInternal* camera;
        Math::Vector3f up;
        Math::Vector3f right;
        Math::Vector3f forward;
    };
    const Case cases[] = {
        {&camera, up, right, forward},
        // Without a camera the default view along +y.
        {nullptr, Math::Vector3f(0.0f, 0.0f, 1.0f), Math::Vector3f(1.0f, 0.0f, 0.0f), Math::Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.camera ? "the scene camera" : "no camera");
        manager.StartFrame(&scene, c.camera);
        manager.FinishFrame();
        SteppedSprites& emitter = *object.emitters[0];
        ASSERT_GT(emitter.GetParticleCount(), 0u);
        for (const GraphicsStructures::SpriteParticle& particle : emitter.GetParticles())
        {
            EXPECT_NEAR(particle.axisA.x, -c.up.x, 1e-5f);
            EXPECT_NEAR(particle.axisA.z, -c.up.z, 1e-5f);
            EXPECT_NEAR(particle.axisB.x, c.right.x, 1e-5f);
            EXPECT_NEAR(particle.axisB.y, c.right.y, 1e-5f);
        }
        // Born this frame: its normal points back at the camera.
        const GraphicsStructures::SpriteParticle& newest = emitter.GetParticles().back();
        EXPECT_NEAR(newest.axisN.x, -c.forward.x, 1e-5f);
        EXPECT_NEAR(newest.axisN.y, -c.forward.y, 1e-5f);
    }
}
}
