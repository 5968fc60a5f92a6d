// The front end over the driver manager: the device is opened for the window through the Direct3D
// driver, every frame's end presents, and the frame after a present that found the device lost
// recovers the device first.

#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

namespace
{
using D3D9StandIn::Control;

class FrontEndDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"FrontEndDeviceWindow";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"FrontEndDeviceWindow", u"Test", Win32::kWsPopup, 0, 0, 640, 480, nullptr,
                                     nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"FrontEndDeviceWindow");
        Control::ResetAll();
    }

    Win32::WindowObject* window = nullptr;
};

TEST_F(FrontEndDevice, AFrameAfterALostPresentRecoversTheDevice)
{
    D3DDriver::D3DGraphicsDriverManager drivers;
    Ydrin::GraphicsInternal frontEnd(nullptr, &drivers);
    ASSERT_TRUE(frontEnd.OpenDevice(window, 640, 480, false, true));
    D3DDriver::D3DGraphicsDriver* driver = drivers.GetDriver();
    ASSERT_NE(driver, nullptr);
    IDirect3DDevice9* device = driver->GetDevice();

    frontEnd.EndFrame();
    EXPECT_TRUE(frontEnd.GetPresentResult());
    Control::LoseAtPresent(device, 1);
    Control::NotResetAfterPolls(device, 1);
    driver->SetRecoverySleep([](uint32_t) {});
    frontEnd.EndFrame();
    EXPECT_FALSE(frontEnd.GetPresentResult());
    EXPECT_TRUE(Control::Journal("Reset").empty());

    frontEnd.RenderFrame();
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
    EXPECT_TRUE(frontEnd.GetPresentResult());
    frontEnd.EndFrame();
    EXPECT_TRUE(frontEnd.GetPresentResult());
    frontEnd.Shutdown();
    EXPECT_EQ(drivers.GetDriver(), nullptr);
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(FrontEndDevice, AFullScreenSizeWithoutADisplayModeOpensAWindowOfThatSize)
{
    D3DDriver::D3DGraphicsDriverManager drivers;
    Ydrin::GraphicsInternal frontEnd(nullptr, &drivers);
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1366, 768, true, false));
    ASSERT_NE(drivers.GetDriver(), nullptr);
    EXPECT_TRUE(drivers.GetDriver()->IsWindowed());
    EXPECT_EQ(drivers.GetDriver()->GetDeviceSettings().presentParameters.BackBufferWidth, 1366u);
    EXPECT_TRUE(drivers.GetDriver()->GetDeviceSettings().presentParameters.Windowed);
}

TEST_F(FrontEndDevice, ADeviceWithoutShaderModelTwoIsRefused)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    profile.adapters[0].caps[0].PixelShaderVersion = D3DPS_VERSION(1, 4);
    Control::SetProfile(profile);
    D3DDriver::D3DGraphicsDriverManager drivers;
    Ydrin::GraphicsInternal frontEnd(nullptr, &drivers);
    EXPECT_FALSE(frontEnd.OpenDevice(window, 640, 480, false, true));
    EXPECT_EQ(drivers.GetDriver(), nullptr);
    EXPECT_FALSE(frontEnd.IsDeviceOpen());
}
}
