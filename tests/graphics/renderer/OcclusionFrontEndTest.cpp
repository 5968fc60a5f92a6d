// The front end starts the occlusion services with the device it opens, over the headless
// Direct3D, and ends them at its shutdown.

#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "platform/umbra/Umbra.h"
#include "tests/graphics/driver/ManagerFixture.h"

namespace OcclusionFrontEndTestLocal
{
// Runs one front end over the headless device and checks that the occlusion services start in
// OpenDevice, use the driver's own occlusion renderer, and are gone again after Shutdown.
class OcclusionFrontEnd : public DriverTest::ManagerFixture
{
protected:
    void TearDown() override
    {
        // Runs for a second time when the test reached its own Shutdown; it is the first one when
        // an ASSERT ended the test early.
        frontEnd.Shutdown();
        // The base teardown follows, so its manager pointer is read again after the shutdown.
        manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(OcclusionFrontEnd, TheDeviceBringsTheOcclusionLibraryAndShutdownEndsIt)
{
    EXPECT_FALSE(Renderer::IsOcclusionInitialised());
    ASSERT_TRUE(frontEnd.OpenDevice(window, 800, 600, false, true));
    EXPECT_TRUE(Renderer::IsOcclusionInitialised());
    EXPECT_TRUE(Umbra::Library::isInitialised());
    D3DDriver::D3DGraphicsDriver* driver = D3DDriver::D3DGraphicsDriverManager::GetInstance()->GetDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(Renderer::GetOcclusionRenderer(), nullptr);
    EXPECT_EQ(Renderer::GetOcclusionRenderer(), driver->GetOcclusionRenderer());
    // The run number is non-zero while the services run and 0 once they have ended.
    EXPECT_NE(Renderer::GetOcclusionRun(), 0u);
    frontEnd.Shutdown();
    EXPECT_FALSE(Renderer::IsOcclusionInitialised());
    EXPECT_FALSE(Umbra::Library::isInitialised());
    EXPECT_EQ(Renderer::GetOcclusionRun(), 0u);
}
}
