#pragma once
// A Direct3D driver over a fresh device of the headless Direct3D 9, with the engine log captured,
// the display and NVIDIA driver stand-ins at their defaults and a recovery sleep that only counts.

#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DeviceSettings.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/nvapi/NvApi.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "tests/graphics/driver/DriverTestSupport.h"
#include "tests/platform/d3d9/D3D9Fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace DriverTest
{
// The recovery's sleeps of the running test, in milliseconds.
inline std::vector<uint32_t>& RecordedSleeps()
{
    static std::vector<uint32_t> sleeps;
    return sleeps;
}

inline void RecordSleep(uint32_t milliseconds)
{
    RecordedSleeps().push_back(milliseconds);
}

inline D3DDriver::DeviceSettings WindowedSettings(Win32::WindowObject* window, UINT width = 640, UINT height = 480)
{
    D3DDriver::DeviceSettings settings;
    settings.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    settings.adapterFormat = D3DFMT_X8R8G8B8;
    settings.presentParameters = D3D9Test::WindowedParameters(window, width, height);
    return settings;
}

class D3DDriverFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kWindowStyle = Win32::kWsCaption | Win32::kWsSysMenu;

    void SetUp() override
    {
        D3D9StandIn::Control::ResetAll();
        Win32::DisplayControl::Reset();
        NvApiStandIn::Control::ResetAll();
        RecordedSleeps().clear();
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"D3DDriverTestWindow";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"D3DDriverTestWindow", u"Test", kWindowStyle, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        driver.reset();
        if (direct3D)
            direct3D->Release();
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"D3DDriverTestWindow");
        D3D9StandIn::Control::ResetAll();
        Win32::DisplayControl::Reset();
        NvApiStandIn::Control::ResetAll();
    }

    // The machine is read when the Direct3D object is made: set a profile before.
    void MakeDriver(bool withDevice = true, UINT width = 640, UINT height = 480)
    {
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
        D3DDriver::DeviceSettings settings = WindowedSettings(window, width, height);
        driver = std::make_unique<D3DDriver::D3DGraphicsDriver>(settings, true, nullptr, window);
        driver->SetRecoverySleep(&RecordSleep);
        if (!withDevice)
            return;
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, settings.behaviorFlags,
                                         &settings.presentParameters, &device),
                  D3D_OK);
        driver->SetDevice(device);
    }

    IDirect3DDevice9* Device() { return driver->GetDevice(); }

    LogCapture log;
    Win32::WindowObject* window = nullptr;
    IDirect3D9* direct3D = nullptr;
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
};
}
