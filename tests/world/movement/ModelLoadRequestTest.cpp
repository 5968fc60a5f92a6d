// Model load requests: the dependency loader's requests and readiness, the poll that queues the
// construction once every dependency settled and hands the object out once, merged models, and
// requests destroyed while their task waits in the queue or runs.

#include "resources/manager/Resource.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutStreamingFixture.h"
#include "world/movement/ModelDependencyLoader.h"
#include "world/movement/ModelLoadRequest.h"

#include <gtest/gtest.h>

#include <thread>

namespace ModelLoadRequestTestLocal
{
using LayoutStreamingTest::GatedModels;

constexpr int kWaitMs = 20000;

// The hierarchy of "hero" lists a material object the material system has, a mesh it does not, a
// texture that is there and one that is missing.
struct HeroAssets final : ModelDependencyServices
{
    bool RequestMaterialObject(const YDBase::YDString& name) override
    {
        asked.push_back(name);
        return name == YDBase::YDString(u"skin.mao");
    }
    bool RequestMeshBlueprint(const YDBase::YDString& name) override
    {
        asked.push_back(name);
        return false;
    }
    std::vector<YDBase::YDString> ReadDependencyList(const YDResMan::ResourceHandle&) override
    {
        return {u"skin.mao", u"body.msh", u"face.tex", u"gone.tex"};
    }
    std::vector<YDBase::YDString> asked;
};

class ModelLoadRequestTest : public ::testing::Test
{
protected:
    ModelLoadRequestTest()
    {
        Graphics::IGraphicsStructuresManager::Install(&models);
        ModelDependencyServices::Install(&assets);
        files.Add("hero.mmh", "hierarchy");
        files.Add("body.msh", "mesh");
        files.Add("face.tex", "texture");
    }
    ~ModelLoadRequestTest() override
    {
        models.OpenAll();
        ModelDependencyServices::Install(nullptr);
        Graphics::IGraphicsStructuresManager::Install(nullptr);
    }

    QmTest::ScriptFolder files;
    GatedModels models;
    HeroAssets assets;
};

TEST_F(ModelLoadRequestTest, DependenciesAreAskedOfTheirOwnersAndSettledOnesMakeTheModelReady)
{
    ModelDependencyLoader hero(u"hero");
    // The material object came from its manager; the mesh and the textures are plain requests,
    // the missing one among them (in error, so done).
    EXPECT_EQ(assets.asked, (std::vector<YDBase::YDString>{u"skin.mao", u"body.msh"}));
    EXPECT_GE(hero.GetHandleCount(), 2u);
    EXPECT_TRUE(hero.IsReady());

    // No hierarchy: nothing to hold, ready at once.
    ModelDependencyLoader nameless(u"nobody");
    EXPECT_EQ(nameless.GetHandleCount(), 0u);
    EXPECT_TRUE(nameless.IsReady());
}

TEST_F(ModelLoadRequestTest, APollQueuesOnceReadyAndHandsTheObjectOutOnce)
{
    LayoutStreamingTest::StreamingThreads threads;
    ModelLoadRequest request(u"hero", 7, u"hero_bp");
    std::unique_ptr<Graphics::IBaseObject> out;
    EXPECT_FALSE(request.Poll(out));
    EXPECT_TRUE(request.IsQueued());
    EXPECT_EQ(out, nullptr);
    models.GetGate(0).open.Set();
    ASSERT_TRUE(request.WaitForConstruction(kWaitMs));
    EXPECT_TRUE(request.Poll(out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(models.live.load(), 1);
    // Handed out once only.
    std::unique_ptr<Graphics::IBaseObject> again;
    EXPECT_TRUE(request.Poll(again));
    EXPECT_EQ(again, nullptr);
    out.reset();

    // Merged: one object from several models, a missing entry among them.
    ModelLoadRequest merged;
    GraphicsStructures::ObjectConstructionRequest values;
    merged.InitMerged({u"hero", u""}, nullptr, values);
    if (!merged.Poll(out))
    {
        ASSERT_TRUE(merged.WaitForConstruction(kWaitMs));
        EXPECT_TRUE(merged.Poll(out));
    }
    EXPECT_NE(out, nullptr);
}

TEST_F(ModelLoadRequestTest, RequestsGoWithTheirTaskQueuedOrRunning)
{
    LayoutStreamingTest::StreamingThreads threads;
    std::unique_ptr<Graphics::IBaseObject> out;
    auto running = std::make_unique<ModelLoadRequest>(u"hero", 0, u"");
    auto waiting = std::make_unique<ModelLoadRequest>(u"hero", 0, u"");
    running->Poll(out);
    ASSERT_TRUE(models.GetGate(0).entered.Wait(kWaitMs));
    waiting->Poll(out);
    ASSERT_EQ(threads.QueuedConstruction(), 1u);
    // Not started: withdrawn, never built, no wait.
    waiting.reset();
    EXPECT_EQ(threads.QueuedConstruction(), 0u);
    // Running: the destructor waits for it and deletes what it built.
    std::thread opener([this] { models.GetGate(0).open.Set(); });
    running.reset();
    opener.join();
    EXPECT_EQ(models.built.load(), 1);
    EXPECT_EQ(models.live.load(), 0);
}
}
