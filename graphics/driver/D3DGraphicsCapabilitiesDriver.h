#pragma once
// D3DDriver::D3DGraphicsCapabilitiesDriver: the capabilities of the Direct3D driver's device. It
// keeps a copy of the device caps (read again after every device reset), answers the shader-model,
// texture-count and anisotropy questions from them, and when a device arrives detects the GPU
// vendor and how many GPUs work together: NVIDIA through the NVIDIA driver interface, ATI through
// the display driver's escapes. Every failure of that detection counts one GPU. Its log lines go
// to kind Graphics with the source D3DGraphicsCapabilities.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>

namespace D3DDriver
{
class D3DGraphicsCapabilitiesDriver final : public Graphics::GraphicsCapabilitiesDriver, public D3DResetable
{
public:
    static constexpr uint32_t kVendorIdNvidia = 0x10DE;
    static constexpr uint32_t kVendorIdAti = 0x1002;

    explicit D3DGraphicsCapabilitiesDriver(D3DGraphicsDriver& driver);

    bool IsAvailable() override { return true; }
    bool IsShaderModel(uint32_t major) override;
    bool SupportsShaderModel(uint32_t major) override;
    uint32_t GetMaxSimultaneousTextures() override { return deviceCaps.MaxSimultaneousTextures; }
    uint32_t GetMaxAnisotropy() override { return deviceCaps.MaxAnisotropy; }

    // The caps of the driver's new device: sizes, vendor and GPU count.
    void SetDeviceCaps(const D3DCAPS9& caps);

    void OnResetDevice(IDirect3DDevice9* device) override;
    void ReleaseDeviceObjects(IDirect3DDevice9*) override {}

    // The id the NVIDIA driver knows this application by, passed when registering with it. A
    // setting: the driver's maker assigns it.
    static void SetNvidiaApplicationId(uint32_t id);
    static uint32_t GetNvidiaApplicationId();

    D3DCAPS9 deviceCaps{};
    bool capsValid = false;

private:
    void DetectNvidiaGpus(IDirect3DDevice9* device);
};

// The number of ATI GPUs working together, at least 1: the kernel escape from Windows Vista on,
// the display escape before.
int32_t QueryAtiGpuCount();
}
