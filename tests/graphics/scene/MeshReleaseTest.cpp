// A mesh's device streams (and a node's own batch) go back through a driver that knows what the render thread still draws:
// a mesh a loading thread built with the device's own driver and the update thread lets go (a
// display creature of the character screens as they close, between two frames, while the render
// thread replays the last one) must not free its streams under the render thread's feet, so on
// the update thread the front end's submission driver, which queues the release behind the draws
// it recorded, takes them. Any other thread gives them to its own driver; without either, the
// mesh's own driver takes them.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/Thread.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectNode.h"
#include "tests/support/NullGraphicsDriver.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace MeshReleaseTestLocal
{
struct ReleasingDriver final : DriverTest::NullDriver
{
    void DestroyStream(Graphics::RenderStream* stream) override { destroyed.push_back(stream); }
    void DestroyBatch(Graphics::Batch* batch) override { batches.push_back(batch); }
    std::vector<Graphics::RenderStream*> destroyed;
    std::vector<Graphics::Batch*> batches;
};

// Between two frames: the update thread draws through the device's driver, frames are submitted
// through the recording one.
struct BetweenFramesFrontEnd final : Ydrin::IGraphicsInternal
{
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return submission; }
    Graphics::GraphicsDriver* driver = nullptr;
    Graphics::GraphicsDriver* submission = nullptr;
};

// A manager that starts no threads: it only says which thread is the update thread.
struct UpdateThreadOnly final : Multithreading::ThreadManager
{
    void StartThreads(bool) override {}
};

struct MeshRelease : ::testing::Test
{
    MeshRelease() : previous(Ydrin::GetAppServices()), previousThreads(Multithreading::GetThreadManager())
    {
        Ydrin::AppServices services = previous;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        Multithreading::SetThreadManager(&threads);
        threads.SetUpdateThreadId(Multithreading::GetCurrentThreadId());
    }
    ~MeshRelease() override
    {
        Multithreading::SetThreadManager(previousThreads);
        Ydrin::RegisterAppServices(previous);
    }
    // Streams that are only handed on, never used.
    void DropMesh()
    {
        auto mesh = std::make_unique<GraphicsStructures::Mesh>(&built);
        mesh->vertexStream = reinterpret_cast<Graphics::VertexRenderStream*>(&vertexToken);
        mesh->indexStream = reinterpret_cast<Graphics::IndexRenderStream*>(&indexToken);
        mesh.reset();
    }
    std::vector<Graphics::RenderStream*> Tokens()
    {
        return {reinterpret_cast<Graphics::RenderStream*>(&vertexToken),
                reinterpret_cast<Graphics::RenderStream*>(&indexToken)};
    }

    Ydrin::AppServices previous;
    Multithreading::ThreadManager* previousThreads;
    UpdateThreadOnly threads;
    BetweenFramesFrontEnd frontEnd;
    ReleasingDriver built;
    ReleasingDriver threadDriver;
    ReleasingDriver recording;
    alignas(16) char vertexToken[16] = {};
    alignas(16) char indexToken[16] = {};
};

TEST_F(MeshRelease, TheStreamsGoBehindTheRecordedDrawsOnTheUpdateThreadElseToTheThreadsOrTheMeshsDriver)
{
    struct Case
    {
        const char* what;
        bool updateThread;
        bool threadDriver;
        bool submission;
        ReleasingDriver MeshRelease::*taker;
    };
    const Case cases[] = {
        {"the update thread between two frames", true, true, true, &MeshRelease::recording},
        {"the update thread without a submission driver", true, true, false, &MeshRelease::built},
        {"a loading thread", false, true, true, &MeshRelease::threadDriver},
        {"a thread without a driver", false, false, true, &MeshRelease::built},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (ReleasingDriver* driver : {&built, &threadDriver, &recording})
            driver->destroyed.clear();
        frontEnd.driver = c.threadDriver ? &threadDriver : nullptr;
        frontEnd.submission = c.submission ? &recording : nullptr;
        if (c.updateThread)
            DropMesh();
        else
            std::thread([this] { DropMesh(); }).join();
        for (ReleasingDriver* driver : {&built, &threadDriver, &recording})
            EXPECT_EQ(driver->destroyed.size(), driver == &(this->*c.taker) ? 2u : 0u);
        EXPECT_EQ((this->*c.taker).destroyed, Tokens());
    }
}

TEST_F(MeshRelease, ANodesOwnBatchReplacedOrGoneWithTheNodeGoesBehindTheRecordedDrawsOnTheUpdateThread)
{
    frontEnd.driver = &threadDriver;
    frontEnd.submission = &recording;
    alignas(16) char first[16] = {};
    alignas(16) char second[16] = {};
    auto* morphed = reinterpret_cast<Graphics::Batch*>(&first);
    auto* remorphed = reinterpret_cast<Graphics::Batch*>(&second);
    auto node = std::make_unique<GraphicsStructures::ObjectNode>(nullptr, nullptr);
    node->SetOwnBatch(morphed, &built);
    node->SetOwnBatch(remorphed, &built);
    EXPECT_EQ(recording.batches, std::vector<Graphics::Batch*>{morphed});
    node.reset();
    EXPECT_EQ(recording.batches, (std::vector<Graphics::Batch*>{morphed, remorphed}));
    EXPECT_TRUE(built.batches.empty());
    EXPECT_TRUE(threadDriver.batches.empty());
}
}
