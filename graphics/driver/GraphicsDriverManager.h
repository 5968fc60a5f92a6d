#pragma once
// Graphics::GraphicsDriverManager: the one object through which the program reaches the graphics
// driver: it creates the driver for the game window, hands out the driver the calling thread must
// use, releases and destroys it at shutdown, and publishes the device facts that the video
// options show (Graphics::ExternalDeviceCaps: display modes, multisample types, the maximum
// anisotropy) and the video memory. The Direct3D manager (D3DDriver::D3DGraphicsDriverManager)
// is the one implementation.

#include <cstdint>
#include <vector>

namespace Win32
{
struct WindowObject;
}

namespace D3DDriver
{
// One display mode as the video options list it.
struct DisplayModeInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
};
}

namespace Graphics
{
class GraphicsDriver;

class IExternalDeviceCaps
{
public:
    virtual ~IExternalDeviceCaps() = default;
    virtual uint32_t GetMaxAnisotropy() = 0;
    virtual const std::vector<uint32_t>* GetMultisampleTypes() = 0;
    virtual const std::vector<D3DDriver::DisplayModeInfo>* GetDisplayModes() = 0;
};

class ExternalDeviceCaps : public IExternalDeviceCaps
{
public:
    uint32_t GetMaxAnisotropy() override { return maxAnisotropy; }
    const std::vector<uint32_t>* GetMultisampleTypes() override { return &multisampleTypes; }
    const std::vector<D3DDriver::DisplayModeInfo>* GetDisplayModes() override { return &displayModes; }

    // D3DMULTISAMPLE_TYPE values.
    std::vector<uint32_t> multisampleTypes;
    std::vector<D3DDriver::DisplayModeInfo> displayModes;
    uint32_t maxAnisotropy = 0;
};

class GraphicsCapabilitiesDriverManager
{
public:
    GraphicsCapabilitiesDriverManager() = default;
    GraphicsCapabilitiesDriverManager(const GraphicsCapabilitiesDriverManager&) = delete;
    GraphicsCapabilitiesDriverManager& operator=(const GraphicsCapabilitiesDriverManager&) = delete;
    virtual ~GraphicsCapabilitiesDriverManager() = default;
    virtual bool IsSupported() = 0;
};

class GraphicsDriverManager
{
public:
    GraphicsDriverManager() = default;
    GraphicsDriverManager(const GraphicsDriverManager&) = delete;
    GraphicsDriverManager& operator=(const GraphicsDriverManager&) = delete;
    virtual ~GraphicsDriverManager() = default;

    // The window, the wanted back-buffer width and height (only read), one value not read, the
    // windowed, depth-buffer, stencil and hardware-device flags, and two values not read. The
    // driver, or null when no device can be made.
    virtual GraphicsDriver* CreateDriver(Win32::WindowObject* window, const uint32_t* width, const uint32_t* height,
                                         uint32_t unused, bool windowed, bool depthBuffer, bool stencil,
                                         bool hardwareDevice, uint32_t unused2, uint32_t unused3) = 0;
    virtual void ReleaseDriver() = 0;
    virtual bool CreateDirect3D() = 0;
    virtual void Shutdown() {}
    virtual GraphicsCapabilitiesDriverManager* GetCapabilitiesDriverManager() = 0;
    virtual void DestroyDriver() = 0;
    // The driver the calling thread must use.
    virtual GraphicsDriver* GetGraphicsDriver() = 0;
    virtual ExternalDeviceCaps& GetExternalDeviceCaps() { return caps; }
    virtual uint32_t GetVideoMemoryMB() { return 0; }

protected:
    ExternalDeviceCaps caps;
};
}
