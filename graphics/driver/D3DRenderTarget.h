#pragma once
// D3DDriver::D3DRenderTarget: a render target over back buffer i of swap chain 0 (with the
// device's depth-stencil surface) or over level 0 of a 2D texture (with the device's depth surface,
// a depth surface of its own, or none: the depth mode 1, 2 or anything else). Flags follow the
// surfaces it has: colour, depth and stencil by the depth format.
//
// Device reset: the surfaces (and a texture target's Direct3D texture) are released before it; after
// it a back-buffer target takes the new back buffer and its size, a texture target makes its texture
// again at its own size or, with widthScale / heightScale above 0, at that share of the new back
// buffer (at least one texel), and a depth surface of its own at the same size.
//
// Destruction first removes the target from the graphics front end's table of bound targets, then
// releases the surfaces and the viewport; the texture is not the target's.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/RenderTarget.h"
#include "platform/d3d9/D3D9.h"

namespace D3DDriver
{
class D3DGraphicsDriver;
class D3DTexture2D;

class D3DRenderTarget final : public Graphics::RenderTarget, public D3DResetable
{
public:
    enum DepthMode : int32_t
    {
        DepthNone = 0,
        DepthOfDevice = 1,
        DepthOwn = 2,
    };

    // Back-buffer form. Takes over the surfaces' references.
    D3DRenderTarget(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface, bool sharesDepth,
                    D3DGraphicsDriver& driver, bool isBackBuffer, int32_t backBufferIndex);
    // Texture form.
    D3DRenderTarget(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface, bool sharesDepth,
                    D3DGraphicsDriver& driver, int32_t surfaceLevel, D3DTexture2D* texture, int32_t depthMode);
    ~D3DRenderTarget() override;

    void Bind(uint32_t index, bool colour, bool depth) override;
    IDirect3DSurface9* GetColourSurface() override { return m_colourSurface; }
    IDirect3DSurface9* GetDepthSurface() override { return m_depthSurface; }
    // A region reaching past the surface is clipped to it; one wholly outside writes nothing.
    bool SaveToFile(const YDBase::YDString& fileName, int32_t imageType, const Graphics::ImageRegion& region,
                    Graphics::ImageMetadataPointer metadata) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void OnLostDevice(IDirect3DDevice9* device) override { ReleaseDeviceObjects(device); }
    void OnResetDevice(IDirect3DDevice9* device) override;
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;

    bool IsBackBuffer() const { return m_isBackBuffer; }
    D3DTexture2D* GetTexture() const { return m_texture; }
    D3DFORMAT GetDepthFormat() const { return m_depthFormat; }
    int32_t GetDepthMode() const { return m_depthMode; }
    bool SharesDepth() const { return m_sharesDepth; }

    // The device's depth-stencil surface for a texture target: null when the device has none or it
    // is multisampled (a texture target cannot use it then).
    static IDirect3DSurface9* DeviceDepthForTexture(IDirect3DDevice9* device);

private:
    // Flags, size, depth format and viewport from the surfaces.
    void TakeSurfaces(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface);
    void SetDepthSurface(IDirect3DSurface9* depthSurface);
    void ResizeViewport();
    void ReleaseSurfaces();

    int32_t m_surfaceLevel = 0;
    D3DFORMAT m_depthFormat = D3DFMT_UNKNOWN;
    D3DTexture2D* m_texture = nullptr;
    bool m_isBackBuffer = false;
    IDirect3DSurface9* m_colourSurface = nullptr;
    IDirect3DSurface9* m_depthSurface = nullptr;
    int32_t m_backBufferIndex = -1;
    bool m_sharesDepth = true;
    int32_t m_depthMode = DepthNone;
    // Set by the release, cleared by the re-creation that follows.
    bool m_surfacesReleased = false;
};
}
