#pragma once
// Graphics::GraphicsCapabilitiesDriver: what the engine asks of the device's abilities. The
// Direct3D driver owns one (D3DDriver::D3DGraphicsCapabilitiesDriver) and hands it out through
// GetCapabilitiesDriver; the graphics front end refuses a device without shader model 2.0, the
// texture loader clamps sizes to the maxima, the renderer reads the GPU count, the vendor and the
// driver multisample flag. Until the device's caps arrive the fields hold the values below.

#include <cstdint>

namespace Graphics
{
class GraphicsCapabilitiesDriver
{
public:
    enum Vendor : int32_t
    {
        VendorNvidia = 0,
        VendorAti = 1,
        VendorOther = 2,
    };

    GraphicsCapabilitiesDriver() = default;
    GraphicsCapabilitiesDriver(const GraphicsCapabilitiesDriver&) = delete;
    GraphicsCapabilitiesDriver& operator=(const GraphicsCapabilitiesDriver&) = delete;
    virtual ~GraphicsCapabilitiesDriver() = default;

    virtual bool IsAvailable() = 0;
    // Both the vertex and the pixel shader major version equal `major`.
    virtual bool IsShaderModel(uint32_t major) = 0;
    // Both major versions are at least `major`.
    virtual bool SupportsShaderModel(uint32_t major) = 0;
    virtual uint32_t GetMaxSimultaneousTextures() = 0;
    virtual uint32_t GetMaxAnisotropy() = 0;

    uint32_t maxTextureWidth = 4096;
    uint32_t maxTextureHeight = 4096;
    uint32_t maxVolumeExtent = 4096;
    // GPUs working together (alternate-frame rendering); more than 1 marks a multi-GPU system.
    int32_t gpuCount = 1;
    // The display driver forces multisampling; the renderer treats it like an active level.
    bool driverMultisample = false;
    int32_t vendor = VendorOther;
    // The device renders into floating-point targets (the shadow maps then take G16R16F).
    bool floatRenderTargets = false;
    // The device cannot draw into more than one target at once: the depth pre-pass then writes
    // depth only, and the effects that read the colour-depth target stay off.
    bool mrtLimited = false;
};
}
