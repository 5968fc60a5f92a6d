#pragma once
// A Direct3D driver over a device of the headless Direct3D 9 in a small popup window, for the fuzz
// targets and benchmarks that need a driver for the whole process. Aborts when no device opens.
// The device only counts: what these measure is the driver, not OpenGL.

#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DeviceSettings.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"

#include <cstdlib>

namespace DriverTest
{
inline D3DDriver::D3DGraphicsDriver* MakeHeadlessDriver(const char16_t* windowClassName, DWORD behaviorFlags)
{
    Win32::WindowClass windowClass;
    windowClass.procedure = &Win32::DefWindowProc;
    windowClass.name = windowClassName;
    Win32::RegisterClass(windowClass);
    Win32::WindowObject* window =
        Win32::CreateWindow(0, windowClassName, u"Headless", Win32::kWsPopup, 0, 0, 64, 64, nullptr, nullptr);
    D3DDriver::DeviceSettings settings;
    settings.behaviorFlags = behaviorFlags;
    D3DPRESENT_PARAMETERS& p = settings.presentParameters;
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    D3D9StandIn::Control::SetDrawing(false);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = nullptr;
    if (!direct3D || direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, settings.behaviorFlags,
                                            &settings.presentParameters, &device) != D3D_OK)
        std::abort();
    auto* driver = new D3DDriver::D3DGraphicsDriver(settings, true, nullptr, window);
    driver->SetDevice(device);
    return driver;
}
}
