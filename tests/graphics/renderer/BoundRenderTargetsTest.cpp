// The program's graphics front end keeps the renderer's table of bound render targets: a target
// destroyed through the driver, also by destroying the texture it draws into, leaves the table
// first.

#include "base/app/services/AppServices.h"
#include "graphics/driver/BoundRenderTargets.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "tests/graphics/driver/ManagerFixture.h"

namespace BoundRenderTargetsTestLocal
{
using D3DDriver::D3DGraphicsDriverManager;

// Opens the real front end on the manager fixture's window and checks that destroying a target
// empties the table slots that hold it. The front end is registered as the graphics service before
// a test runs. Teardown shuts it down first, then clears the registration, and the base fixture
// finishes last.
class FrontEndTargets : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
    }
    void TearDown() override
    {
        frontEnd.Shutdown();
        Ydrin::RegisterAppServices({});
        // The manager pointer is fetched again after the shutdown, so that the base teardown works
        // with the current instance.
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(FrontEndTargets, ADestroyedTargetLeavesTheTableOfBoundTargets)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 800, 600, false, true));
    Graphics::GraphicsDriver* driver = frontEnd.GetDriverForCurrentThread();
    ASSERT_NE(driver, nullptr);
    Graphics::BoundRenderTargets& table = frontEnd.GetBoundRenderTargets();

    Graphics::TextureInternal* texture = driver->CreateTexture2D(64, 64, 1, Graphics::UsageRenderTarget, 3, 0);
    ASSERT_NE(texture, nullptr);
    Graphics::RenderTarget* drawn = driver->CreateRenderTarget(texture, 1, 0);
    Graphics::RenderTarget* backBuffer = driver->CreateBackBufferTarget(0, 0);
    ASSERT_TRUE(drawn && backBuffer);
    // This link is what lets destroying the texture take the target along.
    texture->SetRenderTarget(drawn);
    EXPECT_TRUE(table.Set(0, backBuffer));
    EXPECT_TRUE(table.Set(3, drawn));
    EXPECT_TRUE(table.Set(4, drawn));
    // The same target may fill two slots at once, but index 5 is refused right after 4 was
    // accepted.
    EXPECT_FALSE(table.Set(5, drawn));

    // The target is also bound on the driver, so it is destroyed while in use.
    driver->SetRenderTarget(drawn, 0, true, true);
    EXPECT_TRUE(drawn->IsBound());
    // The texture takes its render target with it.
    driver->DestroyTexture(texture);
    EXPECT_EQ(table.Get(3), nullptr);
    EXPECT_EQ(table.Get(4), nullptr);
    // Only the slots holding the destroyed target are emptied.
    EXPECT_EQ(table.Get(0), backBuffer);
    driver->DestroyRenderTarget(backBuffer);
    EXPECT_EQ(table.Get(0), nullptr);
}
}
