// The program's graphics front end and driver manager behind the options: once the device is open
// on the headless adapter, the video options list the adapter's display modes (nothing below
// 800 x 600), the multisample types of the chosen combination and the anisotropy levels of the
// device, and the options' multisample type reaches the device.

#include "base/app/services/AppServices.h"
#include "client/CClientOptions.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "platform/d3d9/StandIn.h"
#include "platform/ddraw/DDraw.h"
#include "platform/win32/Window.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace VideoOptionsDeviceTestLocal
{
using D3D9StandIn::Control;

// Simulated adapter, window, device and options are set up in that order, because each step uses
// the one before it. The expected lists follow from the changes made to the adapter profile.
TEST(VideoOptionsDevice, TheOptionsListWhatTheOpenedDeviceOffers)
{
    // Both XDG folders point into the scratch folder, so files looked up or written through them
    // stay out of the real home.
    QmTest::ScratchFolder scratch;
    ::setenv("XDG_DOCUMENTS_DIR", (scratch / "docs").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    Control::ResetAll();
    DDrawStandIn::Control::Reset();
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // This mode gives 1280 x 720 a 75 Hz rate, which the refresh list below must show beside 60.
    profile.adapters[0].modes.push_back({1280, 720, 75, D3DFMT_X8R8G8B8});
    // Without an answer for 8 samples, the antialiasing list has to end at 4.
    std::erase_if(profile.adapters[0].multiSample,
                  [](const auto& answer) { return answer.type == D3DMULTISAMPLE_8_SAMPLES; });
    Control::SetProfile(profile);

    Win32::WindowClass windowClass;
    windowClass.procedure = &Win32::DefWindowProc;
    windowClass.name = u"VideoOptionsWindow";
    Win32::RegisterClass(windowClass);
    Win32::WindowObject* window =
        Win32::CreateWindow(0, u"VideoOptionsWindow", u"Test", Win32::kWsPopup, 0, 0, 1280, 720, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The inner scope ends the life of the graphics object before the window it draws to is
        // destroyed.
        Ydrin::GraphicsInternal graphics;
        Ydrin::AppServices services;
        services.graphics = &graphics;
        Ydrin::RegisterAppServices(services);
        ASSERT_TRUE(graphics.OpenDevice(window, 1280, 720, false, true));

        CreateClientOptions();
        CClientOptions& live = *GetLiveClientOptions();
        // The level is set as text before the snapshot, and the selected list index checked below
        // comes from it.
        live.SetText(YDBase::YDString(u"AntialiasingLevel"), YDBase::YDString(u"4"));
        live.TakeSnapshot(true);
        std::vector<std::string> labels;
        const auto& list = live.GetScreenResList().Value();
        for (int32_t i = 0; i < list.Size(); ++i)
            labels.push_back(list.Data()[i].Value().ToMultiByte().c_str());
        EXPECT_EQ(labels, (std::vector<std::string>{"800 x 600 (4:3)", "1024 x 768 (4:3)", "1280 x 720 (16:9)",
                                                    "1920 x 1080 (16:9)"}));
        // Index 2 is "1280 x 720 (16:9)", the size the device was opened with, so the refresh
        // rates checked next belong to that mode.
        EXPECT_EQ(live.GetScreenResIndex().Value(), 2);
        EXPECT_EQ(live.GetRefreshRates(), (std::vector<int32_t>{60, 75}));
        std::vector<int32_t> antialias;
        const auto& levels = live.GetAntialiasList().Value();
        for (int32_t i = 0; i < levels.Size(); ++i)
            antialias.push_back(levels.Data()[i].Value());
        EXPECT_EQ(antialias, (std::vector<int32_t>{0, 2, 4}));
        // Level 4 stands at index 2 of {0, 2, 4}: the index is a place in the list, not the sample
        // count.
        EXPECT_EQ(live.GetAntialiasIndex().Value(), 2);
        EXPECT_EQ(live.GetAnisotropyLevels(), (std::vector<int32_t>{0, 2, 4, 8, 16}));

        // The chosen level is the device's after the reset the options ask for.
        live.ApplyListSelections();
        graphics.ResetDevice();
        EXPECT_EQ(D3DDriver::D3DGraphicsDriverManager::GetInstance()->GetDriver()->GetDeviceSettings()
                      .presentParameters.MultiSampleType,
                  D3DMULTISAMPLE_4_SAMPLES);

        DeleteClientOptions();
        graphics.Shutdown();
        // The registered services point at the local graphics object. Empty services replace them
        // before the scope ends, so no dangling pointer stays registered.
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
    }
    // The requested type outlives the graphics object, so it goes back to 0 for later tests in the
    // same process.
    D3DDriver::SetRequestedMultisampleType(0);
    Win32::DestroyWindow(window);
    Win32::UnregisterClass(u"VideoOptionsWindow");
    Control::ResetAll();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
}
}
