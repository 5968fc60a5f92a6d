#pragma once
// A window and a device of the headless Direct3D 9, fresh for every test.

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

namespace D3D9Test
{
inline D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width = 640, UINT height = 480)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

class DeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9StandIn::Control::ResetAll();
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"D3D9TestWindow";
        Win32::RegisterClass(windowClass);
        // A popup has no frame, so its client area is the full 800 x 600, a size that tests of
        // zero-sized back buffers count on.
        window = Win32::CreateWindow(0, u"D3D9TestWindow", u"Test", Win32::kWsPopup, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }

    void TearDown() override
    {
        // The window goes before its class, since a class with open windows cannot be
        // unregistered.
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"D3D9TestWindow");
        D3D9StandIn::Control::ResetAll();
    }

    // Returns null after a recorded failure, so callers check the result themselves.
    IDirect3DDevice9* MakeDevice(DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED)
    {
        D3DPRESENT_PARAMETERS p = WindowedParameters(window);
        IDirect3DDevice9* made = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &p, &made), D3D_OK);
        return made;
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
};
}
