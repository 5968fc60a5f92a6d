/*
 * Holds a colour surface and an optional depth surface as one bindable render target and carries
 * it across device resets. Both constructors hand their surfaces to TakeSurfaces, which takes over
 * the caller's references, reads the size and sets up a viewport. The flags for colour, depth and
 * stencil steer binding and outlive the surfaces, so they also tell what to restore.
 * ReleaseDeviceObjects has to run before a reset and OnResetDevice after it; the latter does
 * nothing unless surfaces were released. A back buffer target then asks the device for its
 * surfaces, while a texture target has its texture made again first.
 */
#include "graphics/driver/D3DRenderTarget.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DSaveSurfaceTask.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/Viewport.h"

#include <algorithm>

namespace D3DDriver
{
namespace
{
// Lists only formats with stencil bits; D24X8, for example, has depth alone.
bool D3DRenderTargetHasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}

// The formats with stencil appear here too, so D24S8 sets both flags and D16 only the depth flag.
bool D3DRenderTargetHasDepth(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1: case D3DFMT_D24S8: case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: case D3DFMT_D16: case D3DFMT_D32F_LOCKABLE: case D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

// Takes the pointer by reference and clears it, so that a second release of the same member does
// nothing.
void D3DRenderTargetRelease(IDirect3DSurface9*& surface)
{
    if (surface)
        surface->Release();
    surface = nullptr;
}

// A size of the back buffer scaled by a target's share; at least one texel.
int32_t D3DRenderTargetScaled(float scale, UINT backBufferSide)
{
    // The fraction is cut off: 0.5 of 1080 gives 540, and 0.001 of 720 gives 0.72, then 0, which
    // is raised to 1 because Direct3D refuses a surface without size.
    return std::max(1, static_cast<int32_t>(scale * static_cast<float>(backBufferSide)));
}
}

// Returns the device's depth surface with a reference that the caller must release, or null.
IDirect3DSurface9* D3DRenderTarget::DeviceDepthForTexture(IDirect3DDevice9* device)
{
    IDirect3DSurface9* depth = nullptr;
    if (!device || FAILED(device->GetDepthStencilSurface(&depth)) || !depth)
        return nullptr;
    D3DSURFACE_DESC desc{};
    depth->GetDesc(&desc);
    // A texture's surface is not multisampled and cannot be drawn to with a multisampled depth
    // surface. The helper also clears the pointer, so null is returned.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
        D3DRenderTargetRelease(depth);
    return depth;
}

D3DRenderTarget::D3DRenderTarget(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface, bool sharesDepth,
                                 D3DGraphicsDriver& driver, bool isBackBuffer, int32_t backBufferIndex)
    : D3DResetable(driver), m_isBackBuffer(isBackBuffer), m_backBufferIndex(backBufferIndex),
      m_sharesDepth(sharesDepth)
{
    TakeSurfaces(colourSurface, depthSurface);
}

D3DRenderTarget::D3DRenderTarget(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface, bool sharesDepth,
                                 D3DGraphicsDriver& driver, int32_t surfaceLevel, D3DTexture2D* texture,
                                 int32_t depthMode)
    : D3DResetable(driver), m_surfaceLevel(surfaceLevel), m_texture(texture), m_sharesDepth(sharesDepth),
      m_depthMode(depthMode)
{
    TakeSurfaces(colourSurface, depthSurface);
}

D3DRenderTarget::~D3DRenderTarget()
{
    // The renderer must not bind a target that is going.
    Ydrin::GetGraphics().RemoveBoundRenderTarget(this);
    // The link is cut only if the texture still names this target; another target may have been
    // set on it since.
    if (m_texture && m_texture->GetRenderTarget() == this)
        m_texture->SetRenderTarget(nullptr);
    ReleaseSurfaces();
    GetDriver().DestroyViewport(viewport);
    viewport = nullptr;
}

// Stores the references without adding to them. The colour surface decides the size; a depth
// surface does so only when there is no colour.
void D3DRenderTarget::TakeSurfaces(IDirect3DSurface9* colourSurface, IDirect3DSurface9* depthSurface)
{
    m_colourSurface = colourSurface;
    if (colourSurface)
    {
        flags |= HasColour;
        D3DSURFACE_DESC desc{};
        colourSurface->GetDesc(&desc);
        width = static_cast<int32_t>(desc.Width);
        height = static_cast<int32_t>(desc.Height);
    }
    SetDepthSurface(depthSurface);
    if (!colourSurface && depthSurface)
    {
        D3DSURFACE_DESC desc{};
        depthSurface->GetDesc(&desc);
        width = static_cast<int32_t>(desc.Width);
        height = static_cast<int32_t>(desc.Height);
    }
    viewport = GetDriver().CreateViewport();
    if (!viewport)
        return;
    // Position and depth range come from the device's current viewport, the size from the surface.
    // Without a device the range stays 0 to 1.
    D3DVIEWPORT9 current{0, 0, 0, 0, 0.0f, 1.0f};
    if (IDirect3DDevice9* device = GetDriver().GetDevice())
        device->GetViewport(&current);
    viewport->Set(current.X, current.Y, static_cast<uint32_t>(width), static_cast<uint32_t>(height), current.MinZ,
                  current.MaxZ);
}

// Replaces the pointer without releasing the old surface, so that must have happened before. Null
// clears both flags but leaves the remembered format alone.
void D3DRenderTarget::SetDepthSurface(IDirect3DSurface9* depthSurface)
{
    m_depthSurface = depthSurface;
    flags &= ~(HasStencil | HasDepth);
    if (!depthSurface)
        return;
    D3DSURFACE_DESC desc{};
    depthSurface->GetDesc(&desc);
    m_depthFormat = desc.Format;
    if (D3DRenderTargetHasStencil(desc.Format))
        flags |= HasStencil;
    if (D3DRenderTargetHasDepth(desc.Format))
        flags |= HasDepth;
}

void D3DRenderTarget::ResizeViewport()
{
    if (viewport)
        viewport->Set(viewport->GetX(), viewport->GetY(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      viewport->GetMinZ(), viewport->GetMaxZ());
}

void D3DRenderTarget::ReleaseSurfaces()
{
    D3DRenderTargetRelease(m_colourSurface);
    D3DRenderTargetRelease(m_depthSurface);
}

// The index applies to colour only, as a device has a single depth surface. Colour and depth are
// set only if requested and present in the flags.
void D3DRenderTarget::Bind(uint32_t index, bool colour, bool depth)
{
    IDirect3DDevice9* device = GetDriver().GetDevice();
    if (!device)
        return;
    if (colour && (flags & HasColour))
        device->SetRenderTarget(index, m_colourSurface);
    if (depth && (flags & HasDepth))
        device->SetDepthStencilSurface(m_depthSurface);
    // Drawing at index 0 without a depth surface of its own must not test against another one.
    if (!(flags & HasDepth) && index == 0)
        device->SetDepthStencilSurface(nullptr);
}

void D3DRenderTarget::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this));
    // Counts a depth surface of its own at 4 bytes per texel, so 1280 x 720 gives 3,686,400 bytes.
    // A shared one counts as 0.
    videoBytes = m_sharesDepth ? 0u : static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u;
}

// Default-pool resources must be gone before a device reset. The flags and the depth format stay,
// as OnResetDevice relies on them.
void D3DRenderTarget::ReleaseDeviceObjects(IDirect3DDevice9* device)
{
    m_surfacesReleased = true;
    ReleaseSurfaces();
    if (!m_isBackBuffer && m_texture)
        m_texture->ReleaseDeviceObjects(device);
}

void D3DRenderTarget::OnResetDevice(IDirect3DDevice9* device)
{
    if (!m_surfacesReleased)
        return;
    m_surfacesReleased = false;
    if (!device)
    {
        // Without a device the released state is restored, so that a later call can try again.
        m_surfacesReleased = true;
        MarkReleased();
        return;
    }
    if (m_isBackBuffer)
    {
        if ((flags & HasColour) &&
            SUCCEEDED(device->GetBackBuffer(0, static_cast<UINT>(m_backBufferIndex), D3DBACKBUFFER_TYPE_MONO,
                                            &m_colourSurface)) &&
            m_colourSurface)
        {
            D3DSURFACE_DESC desc{};
            m_colourSurface->GetDesc(&desc);
            width = static_cast<int32_t>(desc.Width);
            height = static_cast<int32_t>(desc.Height);
        }
        if ((flags & (HasStencil | HasDepth)) && FAILED(device->GetDepthStencilSurface(&m_depthSurface)))
            m_depthSurface = nullptr;
        ResizeViewport();
        return;
    }
    if (!m_texture)
        return;
    // The texture's size applies unless a scale above 0 ties that side to the new back buffer: 0.5
    // of 1920 x 1080 gives 960 x 540.
    int32_t newWidth = m_texture->GetWidth();
    int32_t newHeight = m_texture->GetHeight();
    const D3DPRESENT_PARAMETERS& present = GetDriver().GetDeviceSettings().presentParameters;
    if (widthScale > 0.0f)
        newWidth = D3DRenderTargetScaled(widthScale, present.BackBufferWidth);
    if (heightScale > 0.0f)
        newHeight = D3DRenderTargetScaled(heightScale, present.BackBufferHeight);

    // The device's depth surface may have changed its format or multisampling in the reset, so it
    // is fetched and examined again. An own surface is rebuilt in the remembered format at the new
    // size.
    if (m_depthMode == DepthOfDevice)
        SetDepthSurface(DeviceDepthForTexture(device));
    else if (flags & (HasStencil | HasDepth))
    {
        if (FAILED(device->CreateDepthStencilSurface(static_cast<UINT>(newWidth), static_cast<UINT>(newHeight),
                                                     m_depthFormat, D3DMULTISAMPLE_NONE, 0, TRUE, &m_depthSurface,
                                                     nullptr)))
        {
            QM_LOG(Graphics, u"A render target's depth surface of %d x %d could not be made again", newWidth, newHeight);
            m_depthSurface = nullptr;
        }
    }

    // The order matters: the texture must exist again before its surface can be fetched.
    if (!m_texture->RecreateDeviceTexture(device, newWidth, newHeight) || !m_texture->GetTexture() ||
        FAILED(m_texture->GetTexture()->GetSurfaceLevel(static_cast<UINT>(m_surfaceLevel), &m_colourSurface)))
    {
        QM_LOG(Graphics, u"A render target of %d x %d has no colour surface after the device reset", newWidth,
               newHeight);
        m_colourSurface = nullptr;
    }
    // The new size is stored even when a surface could not be made, and the viewport follows it.
    width = newWidth;
    height = newHeight;
    ResizeViewport();
}

bool D3DRenderTarget::SaveToFile(const YDBase::YDString& fileName, int32_t imageType,
                                 const Graphics::ImageRegion& region, Graphics::ImageMetadataPointer metadata)
{
    D3DSURFACE_DESC desc{};
    if (!m_colourSurface || FAILED(m_colourSurface->GetDesc(&desc)))
    {
        QM_LOG(Graphics, u"Image %ls: the render target has no colour surface", fileName.c_str());
        return false;
    }
    RECT rect{};
    // The region is checked against the real surface size; one that leaves nothing to save fails
    // here, before any writing.
    if (!ClipImageRegion(region, desc.Width, desc.Height, rect))
    {
        QM_LOG(Graphics, u"Image %ls: the region lies outside the render target", fileName.c_str());
        return false;
    }
    return WriteSurfaceImage(fileName, imageType, m_colourSurface, &rect, metadata.get());
}
}
