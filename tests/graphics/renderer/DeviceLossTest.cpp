// The front end over the driver manager: the device is opened for the window through the manager,
// every frame begins, clears, ends and presents on the Direct3D driver, the frame's render step
// after a present that found the device lost recovers the device first, the video options' facts
// come from the manager, and shutdown releases, destroys and shuts down in that order.

#include "graphics/renderer/GraphicsInternal.h"
#include "base/app/services/IGameRenderOperation.h"
#include "tests/graphics/driver/FrameCalls.h"
#include "tests/graphics/driver/ManagerFixture.h"

#include <string>
#include <vector>

namespace DeviceLossTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;

class FrontEndDevice : public DriverTest::ManagerFixture
{
protected:
    void TearDown() override
    {
        frontEnd.Shutdown();
        // Whatever a test left: the manager outlives the test, its Direct3D object must not.
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    static D3DDriver::D3DGraphicsDriver* Driver() { return D3DGraphicsDriverManager::GetInstance()->GetDriver(); }

    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(FrontEndDevice, AFrameAfterALostPresentRecoversTheDevice)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    D3DDriver::D3DGraphicsDriver* driver = Driver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(frontEnd.GetDriverForCurrentThread(), driver);
    IDirect3DDevice9* device = driver->GetDevice();

    frontEnd.RenderFrame();
    frontEnd.EndFrame();
    EXPECT_TRUE(frontEnd.IsDeviceValid());
    Control::LoseAtPresent(device, 1);
    Control::NotResetAfterPolls(device, 1);
    driver->SetRecoverySleep([](uint32_t) {});
    frontEnd.EndFrame();
    EXPECT_FALSE(frontEnd.IsDeviceValid());
    EXPECT_TRUE(Control::Journal("Reset").empty());

    // The frame's update leaves the device alone; its render step recovers it before drawing.
    frontEnd.RenderFrame();
    EXPECT_TRUE(Control::Journal("Reset").empty());
    frontEnd.EndFrame();
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
    EXPECT_TRUE(frontEnd.IsDeviceValid());

    const std::vector<std::string> frame = DriverTest::FrameCalls();
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(frame.end() - 4, frame.end()),
              (std::vector<std::string>{"BeginScene", "Clear", "EndScene", "Present"}));

    D3DGraphicsDriverManager* manager = D3DGraphicsDriverManager::GetInstance();
    frontEnd.Shutdown();
    EXPECT_EQ(manager->GetDriver(), nullptr);
    EXPECT_EQ(manager->GetDirect3D(), nullptr);
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::Direct3D).empty());
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(FrontEndDevice, AFullScreenSizeWithoutADisplayModeTakesTheNearestMode)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1366, 768, true, false));
    ASSERT_NE(Driver(), nullptr);
    EXPECT_FALSE(Driver()->IsWindowed());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 1280);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 720);
}

TEST_F(FrontEndDevice, OutsideSizesStillOpenADevice)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        bool fullScreen;
        int32_t renderWidth;
        int32_t renderHeight;
    };
    // A window never exceeds the desktop, nor is it below 200 x 200; full screen takes the nearest mode.
    for (const Case& c : {Case{-5, 0, false, 200, 200}, Case{100000, 100000, false, 1920, 1080},
                          Case{0, 0, true, 1920, 1080}, Case{-1, 99999, true, 1920, 1080}})
    {
        ASSERT_TRUE(frontEnd.OpenDevice(window, c.width, c.height, c.fullScreen, !c.fullScreen)) << c.width;
        EXPECT_EQ(frontEnd.GetRenderWidth(), c.renderWidth) << c.width;
        EXPECT_EQ(frontEnd.GetRenderHeight(), c.renderHeight) << c.width;
        frontEnd.Shutdown();
    }
}

TEST_F(FrontEndDevice, ADeviceWithoutShaderModelTwoIsRefused)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // The hardware device offers pixel shader 1.4 only: no combination of it is acceptable.
    profile.adapters[0].caps[0].PixelShaderVersion = D3DPS_VERSION(1, 4);
    Control::SetProfile(profile);
    EXPECT_FALSE(frontEnd.OpenDevice(window, 640, 480, false, true));
    EXPECT_EQ(Driver(), nullptr);
    EXPECT_FALSE(frontEnd.IsDeviceOpen());
}

TEST_F(FrontEndDevice, TheVideoOptionsFactsComeFromTheManager)
{
    EXPECT_TRUE(frontEnd.GetDisplayModes().empty());
    EXPECT_EQ(frontEnd.GetVideoMemoryMegabytes(), 0u);
    DDrawStandIn::Control::SetDefaultTotal(120u << 20);
    frontEnd.SetMultisampleLevel(4);
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    EXPECT_EQ(frontEnd.GetDisplayModes().size(), 4u);
    EXPECT_EQ(frontEnd.GetDisplayModes()[0].width, 800);
    for (int32_t count : {0, 2, 4, 8})
        EXPECT_TRUE(frontEnd.SupportsMultisampleCount(count)) << count;
    EXPECT_FALSE(frontEnd.SupportsMultisampleCount(16));
    EXPECT_EQ(frontEnd.GetMaxAnisotropy(), 16u);
    EXPECT_EQ(frontEnd.GetVideoMemoryMegabytes(), 128u);
    EXPECT_EQ(frontEnd.GetEffectiveMultisampleType(), 4u);
    EXPECT_EQ(Driver()->GetDeviceSettings().presentParameters.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);

    // The options' new type and vertical sync reach the device through an in-place reset.
    frontEnd.SetMultisampleLevel(2);
    frontEnd.SetVerticalSync(true);
    frontEnd.ResetDevice();
    const D3DPRESENT_PARAMETERS& p = Driver()->GetDeviceSettings().presentParameters;
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(Control::Journal("CreateDevice").size(), 1u);
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
}

TEST_F(FrontEndDevice, ADisplayChangeGoesThroughTheDriver)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    EXPECT_TRUE(frontEnd.ChangeDisplayMode(window, 700, 1000, true));
    EXPECT_FALSE(Driver()->IsWindowed());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 1024);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 768);
    EXPECT_TRUE(Win32::IsWindowVisible(window));
}

// The game's frame work: pending operations run inside the frame in the order they were added and
// clear their mark; a reset device tells every one that its drawing is gone.
TEST_F(FrontEndDevice, PendingGameOperationsRunInTheFrameAndHearOfLostResources)
{
    struct Operation final : IGameRenderOperation
    {
        std::vector<std::string>* log = nullptr;
        std::string name;
        void Render() override
        {
            log->push_back("render " + name);
            m_pending = false;
        }
        void OnResourcesLost() override { log->push_back("lost " + name); }
    };
    std::vector<std::string> log;
    Operation first, second;
    first.log = second.log = &log;
    first.name = "first";
    second.name = "second";
    frontEnd.AddGameRenderOperation(&first);
    frontEnd.AddGameRenderOperation(&second);
    frontEnd.AddGameRenderOperation(&first);
    EXPECT_EQ(frontEnd.GetGameRenderOperationCount(), 2u);
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));

    second.SetPending(true);
    first.SetPending(true);
    frontEnd.RenderFrame();
    frontEnd.EndFrame();
    frontEnd.RenderFrame();
    frontEnd.EndFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"render first", "render second"}));

    log.clear();
    frontEnd.RemoveGameRenderOperation(&first);
    frontEnd.ResetDevice();
    EXPECT_EQ(log, (std::vector<std::string>{"lost second"}));
    frontEnd.RemoveGameRenderOperation(&second);
    EXPECT_EQ(frontEnd.GetGameRenderOperationCount(), 0u);
}
}
