#pragma once
// The driver manager over the headless Direct3D 9 and DirectDraw: a machine profile set before the
// manager makes its Direct3D object, a captioned window, the process-wide multisample request
// and vertical sync cleared, and the manager shut down after each test (the singleton outlives
// the test; its Direct3D object must not outlive the layer's reset).

#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "platform/d3d9/StandIn.h"
#include "platform/ddraw/DDraw.h"
#include "platform/nvapi/NvApi.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "tests/graphics/driver/DriverTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DriverTest
{
class ManagerFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kWindowStyle = Win32::kWsCaption | Win32::kWsSysMenu;

    void SetUp() override
    {
        D3D9StandIn::Control::ResetAll();
        DDrawStandIn::Control::Reset();
        Win32::DisplayControl::Reset();
        NvApiStandIn::Control::ResetAll();
        D3DDriver::SetRequestedMultisampleType(0);
        D3DDriver::SetVerticalSyncOn(false);
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"ManagerTestWindow";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"ManagerTestWindow", u"Test", kWindowStyle, 40, 30, 800, 600, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        if (manager)
            manager->Shutdown();
        manager = nullptr;
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"ManagerTestWindow");
        D3D9StandIn::Control::ResetAll();
        DDrawStandIn::Control::Reset();
        D3DDriver::SetRequestedMultisampleType(0);
        D3DDriver::SetVerticalSyncOn(false);
    }

    // The machine is read when the manager makes its Direct3D object: set a profile before.
    D3DDriver::D3DGraphicsDriverManager& Manager()
    {
        if (!manager)
            manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    D3DDriver::D3DGraphicsDriver* Create(uint32_t width, uint32_t height, bool windowed, bool hardware = true)
    {
        return Manager().CreateDriver(window, &width, &height, 0, windowed, true, true, hardware, 0, 0);
    }

    static std::vector<std::string> CreateDeviceCalls()
    {
        std::vector<std::string> calls;
        for (const D3D9StandIn::JournalEntry& entry : D3D9StandIn::Control::Journal("CreateDevice"))
            calls.push_back(entry.arguments);
        return calls;
    }

    LogCapture log;
    Win32::WindowObject* window = nullptr;
    D3DDriver::D3DGraphicsDriverManager* manager = nullptr;
};
}
