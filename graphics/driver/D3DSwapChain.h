#pragma once
// D3DDriver::D3DSwapChain: a swap chain on the Direct3D device, the device's own (no window) or an
// additional one for a further window. It presents, makes its back buffer current, follows device
// resets (an additional chain is made again at its window's current size) and saves screenshots.
//
// A background screenshot captures the back buffer into a render-target texture, copies that into
// system memory (a device reset before the file thread writes would otherwise wipe it) and, for a
// DDS image, encodes the copy as DXT1; the file thread writes what it is handed. A region reaching
// past the back buffer is clipped to it. A save that cannot be made is given up, logged, with
// everything it made released and its metadata destroyed.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/SwapChain.h"
#include "platform/d3d9/D3D9.h"

namespace D3DDriver
{
class D3DGraphicsDriver;

class D3DSwapChain final : public Graphics::SwapChain, public D3DResetable
{
public:
    static constexpr uint32_t kThumbnailWidth = 436;
    static constexpr uint32_t kThumbnailHeight = 256;

    // Takes over the references on the chain and the depth surface; takes back buffer 0 itself.
    D3DSwapChain(IDirect3DSwapChain9* swapChain, D3DGraphicsDriver& driver, Win32::WindowObject* window,
                 IDirect3DSurface9* depthSurface, bool copyOnPresent);
    ~D3DSwapChain() override;

    bool PresentRect(int32_t left, int32_t right, int32_t top, int32_t bottom,
                     Win32::WindowObject* windowOverride) override;
    bool Present() override;
    bool MakeCurrent() override;
    void SaveScreenshot(const YDBase::YDString& fileName, int32_t imageType, int32_t thumbnail,
                        const Graphics::ImageRegion& region, Graphics::ImageMetadataPointer metadata,
                        bool inBackground, int32_t formatIndex) override;

    void OnResetDevice(IDirect3DDevice9* device) override;
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;

    IDirect3DSwapChain9* GetSwapChain() const { return m_swapChain; }
    IDirect3DSurface9* GetBackBuffer() const { return m_backBuffer; }
    IDirect3DSurface9* GetDepthSurface() const { return m_depthSurface; }
    Win32::WindowObject* GetWindow() const { return m_window; }

    // An additional chain for the window at the size, in the device back buffer's format and
    // multisampling, with a D24S8 depth surface when asked; false (logged, nothing made) when the
    // device refuses either.
    static bool CreateAdditional(IDirect3DDevice9* device, Win32::WindowObject* window, uint32_t width,
                                 uint32_t height, bool withDepth, bool copyOnPresent, IDirect3DSwapChain9*& swapChain,
                                 IDirect3DSurface9*& depthSurface);
    // The source band of a thumbnail: the largest centred part of the back buffer with the
    // target's aspect ratio.
    static RECT ThumbnailBand(uint32_t backWidth, uint32_t backHeight, uint32_t targetWidth, uint32_t targetHeight);

private:
    void TakeBackBuffer();
    void SaveInBackground(const YDBase::YDString& fileName, int32_t imageType, int32_t thumbnail,
                          const Graphics::ImageRegion& region, Graphics::ImageMetadataPointer metadata,
                          int32_t formatIndex, const D3DPRESENT_PARAMETERS& parameters);
    void SaveAtOnce(const YDBase::YDString& fileName, int32_t imageType, const Graphics::ImageRegion& region,
                    const YDFileAccess::ImageMetadata* metadata, const D3DPRESENT_PARAMETERS& parameters);

    IDirect3DSwapChain9* m_swapChain = nullptr;
    Win32::WindowObject* m_window = nullptr;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_depthSurface = nullptr;
    bool m_hasDepth = false;
    bool m_copyOnPresent = false;
};
}
