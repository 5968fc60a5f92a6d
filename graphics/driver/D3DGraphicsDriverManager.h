#pragma once
// D3DDriver::D3DGraphicsDriverManager as the application frame and the graphics front end use it:
// the threaded driver's flush, the gamma ramp of the first frame, the render thread's busy state,
// and the Direct3D driver it creates for the main window and destroys at shutdown.
//
// Creation is the least form until adapter enumeration and device-settings selection are built:
// the default adapter's hardware device with a 32-bit back buffer of the window's size and a
// 24-bit depth buffer with stencil, created multi-threaded, presenting at once. The command buffer
// comes with the threaded driver; until then nothing is queued, so the render thread is never busy.

#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/DriverTables.h"

#include <cstdint>
#include <memory>

struct IDirect3D9;
namespace Win32
{
struct WindowObject;
}

namespace D3DDriver
{
class D3DGraphicsDriver;

class D3DGraphicsDriverManager final : public Ydrin::IGraphicsDriver
{
public:
    static constexpr int kRampSize = Graphics::kGammaRampSize;

    D3DGraphicsDriverManager();
    ~D3DGraphicsDriverManager() override;
    D3DGraphicsDriverManager(const D3DGraphicsDriverManager&) = delete;
    D3DGraphicsDriverManager& operator=(const D3DGraphicsDriverManager&) = delete;

    void FlushThreadedDriver() override { ++m_flushes; }
    // Builds the 256-entry ramp of the three channels from brightness, contrast and gamma, as the
    // driver's SetGamma does (Graphics::BuildGammaRamp); it is kept, and set on the device once a
    // driver exists.
    void SetGammaRamp(float brightness, float contrast, float gamma) override;
    bool IsRenderThreadBusy() const override { return false; }

    // The device for the window and the driver over it (the kept ramp set, the filter caps and the
    // pixel aspect ratio read). A full-screen size the adapter has no mode of gives a window of
    // that size. Null, logged, when Direct3D or the device cannot be created; a driver made before
    // is destroyed first.
    D3DGraphicsDriver* CreateDriver(Win32::WindowObject* window, int32_t width, int32_t height, bool windowed);
    void DestroyDriver();
    D3DGraphicsDriver* GetDriver() const { return m_driver.get(); }

    const Graphics::GammaRamp& GetGammaRamp() const { return m_ramp; }
    uint32_t GetFlushCount() const { return m_flushes; }

private:
    Graphics::GammaRamp m_ramp{};
    bool m_rampSet = false;
    uint32_t m_flushes = 0;
    IDirect3D9* m_direct3D = nullptr;
    std::unique_ptr<D3DGraphicsDriver> m_driver;
};
}
