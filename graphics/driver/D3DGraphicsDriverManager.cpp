#include "graphics/driver/D3DGraphicsDriverManager.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DeviceSettings.h"
#include "platform/d3d9/D3D9.h"

namespace D3DDriver
{
D3DGraphicsDriverManager::D3DGraphicsDriverManager() = default;

D3DGraphicsDriverManager::~D3DGraphicsDriverManager()
{
    DestroyDriver();
}

void D3DGraphicsDriverManager::SetGammaRamp(float brightness, float contrast, float gamma)
{
    m_ramp = Graphics::BuildGammaRamp(brightness, contrast, gamma);
    m_rampSet = true;
    if (m_driver)
        m_driver->SetGammaRamp(m_ramp.data(), m_ramp.data(), m_ramp.data());
}

D3DGraphicsDriver* D3DGraphicsDriverManager::CreateDriver(Win32::WindowObject* window, int32_t width, int32_t height,
                                                          bool windowed)
{
    DestroyDriver();
    m_direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_direct3D)
    {
        QM_LOG(Graphics, u"Direct3D 9 is not available");
        return nullptr;
    }
    DeviceSettings settings;
    settings.adapterOrdinal = D3DADAPTER_DEFAULT;
    settings.deviceType = D3DDEVTYPE_HAL;
    settings.adapterFormat = D3DFMT_X8R8G8B8;
    settings.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    D3DPRESENT_PARAMETERS& p = settings.presentParameters;
    p.BackBufferWidth = width > 0 ? static_cast<UINT>(width) : 0;
    p.BackBufferHeight = height > 0 ? static_cast<UINT>(height) : 0;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = windowed ? TRUE : FALSE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    HRESULT created = m_direct3D->CreateDevice(settings.adapterOrdinal, settings.deviceType, window,
                                               settings.behaviorFlags, &p, &device);
    if (FAILED(created) && !windowed)
    {
        // No display mode of that size: until modes are chosen from the adapter's list, the game
        // runs in a window of the size rather than not at all.
        QM_LOG(Graphics, u"No full-screen mode of %d x %d (0x%08X); the game runs in a window", width, height,
               static_cast<uint32_t>(created));
        windowed = true;
        p.Windowed = TRUE;
        created = m_direct3D->CreateDevice(settings.adapterOrdinal, settings.deviceType, window, settings.behaviorFlags,
                                           &p, &device);
    }
    if (FAILED(created) || !device)
    {
        QM_LOG(Graphics, u"The graphics device could not be created (0x%08X)", static_cast<uint32_t>(created));
        DestroyDriver();
        return nullptr;
    }
    m_driver = std::make_unique<D3DGraphicsDriver>(settings, windowed, this, window);
    m_driver->SetDevice(device);
    m_driver->ReadFilterCaps();
    m_driver->UpdatePixelAspectRatio();
    if (m_rampSet)
        m_driver->SetGammaRamp(m_ramp.data(), m_ramp.data(), m_ramp.data());
    return m_driver.get();
}

void D3DGraphicsDriverManager::DestroyDriver()
{
    m_driver.reset();
    if (m_direct3D)
        m_direct3D->Release();
    m_direct3D = nullptr;
}
}
