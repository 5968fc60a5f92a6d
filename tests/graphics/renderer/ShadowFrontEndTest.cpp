// The front end starts the shadow maps with the device it opens, over the headless Direct3D, with
// the detail level's quality, and ends them at its shutdown.

#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "platform/umbra/Umbra.h"
#include "tests/graphics/driver/ManagerFixture.h"

namespace ShadowFrontEndTestLocal
{
// Each test opens a device through its own front end, and the teardown closes that front end
// before the base fixture ends.
class ShadowFrontEnd : public DriverTest::ManagerFixture
{
protected:
    void TearDown() override
    {
        // Runs for every test, so after a test that ended the front end itself this is a second
        // shutdown.
        frontEnd.Shutdown();
        // Taken again after the front end's shutdown, so the base teardown doesn't work with the
        // pointer from before it.
        manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        // The detail level is global and the test leaves it at 3.
        Renderer::SetGraphicsDetailLevel(Renderer::kDefaultDetailLevel);
        ManagerFixture::TearDown();
    }

    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(ShadowFrontEnd, TheDeviceBringsTheShadowMapsWithCullingCamerasAndShutdownEndsThem)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 800, 600, false, true));
    EXPECT_TRUE(Renderer::GetShadowFlags() & Renderer::ShadowInitialised);
    EXPECT_TRUE(Renderer::ShadowsEnabled());
    ASSERT_EQ(Renderer::GetShadowMapCount(), 2u);
    EXPECT_NE(Renderer::GetNearShadowMap()->occlusionCamera, nullptr);

    frontEnd.SetShadowsEnabled(false);
    EXPECT_FALSE(Renderer::ShadowsEnabled());
    frontEnd.SetShadowsEnabled(true);
    // Level 0 switches the shadows off and drops both maps. Level 3 must bring both back without
    // another SetShadowsEnabled call.
    frontEnd.SetDetailLevel(0);
    EXPECT_FALSE(Renderer::ShadowsEnabled());
    EXPECT_EQ(Renderer::GetShadowMapCount(), 0u);
    frontEnd.SetDetailLevel(3);
    EXPECT_TRUE(Renderer::ShadowsEnabled());
    ASSERT_EQ(Renderer::GetShadowMapCount(), 2u);
    EXPECT_EQ(Renderer::GetShadowMapSettings(0)->size, 1024);

    frontEnd.Shutdown();
    EXPECT_FALSE(Renderer::GetShadowFlags() & Renderer::ShadowInitialised);
    EXPECT_EQ(Renderer::GetShadowMapCount(), 0u);
}
}
