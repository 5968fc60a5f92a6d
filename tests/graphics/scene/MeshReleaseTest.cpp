// A mesh's device streams go back through the driver of the thread that lets the mesh go: a mesh
// a loading thread built with the device's own driver and the update thread lets go must not free
// its streams under the render thread's feet, so the front end's driver of that thread (which
// queues the release behind the draws it recorded) takes them; without one the mesh's own does.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/scene/Mesh.h"
#include "tests/support/NullGraphicsDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace MeshReleaseTestLocal
{
struct ReleasingDriver final : DriverTest::NullDriver
{
    void DestroyStream(Graphics::RenderStream* stream) override { destroyed.push_back(stream); }
    std::vector<Graphics::RenderStream*> destroyed;
};

struct ThreadDriverFrontEnd final : Ydrin::IGraphicsInternal
{
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

struct MeshRelease : ::testing::Test
{
    MeshRelease() : previous(Ydrin::GetAppServices())
    {
        Ydrin::AppServices services = previous;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
    }
    ~MeshRelease() override { Ydrin::RegisterAppServices(previous); }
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
    ThreadDriverFrontEnd frontEnd;
    ReleasingDriver built;
    ReleasingDriver threadDriver;
    alignas(16) char vertexToken[16] = {};
    alignas(16) char indexToken[16] = {};
};

TEST_F(MeshRelease, TheStreamsGoThroughTheLettingGoThreadsDriverElseTheMeshsOwn)
{
    frontEnd.driver = &threadDriver;
    DropMesh();
    EXPECT_EQ(threadDriver.destroyed, Tokens());
    EXPECT_TRUE(built.destroyed.empty());

    frontEnd.driver = nullptr;
    threadDriver.destroyed.clear();
    DropMesh();
    EXPECT_EQ(built.destroyed, Tokens());
    EXPECT_TRUE(threadDriver.destroyed.empty());
}
}
