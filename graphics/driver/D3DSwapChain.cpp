/*
 * Wraps a Direct3D 9 swap chain with its back buffer and optional depth surface: it presents them,
 * makes them the render target, saves them as images and makes them again after a device reset. An
 * object without a window stands for the device's own chain, which is merely fetched again after a
 * reset; one with a window has its chain built anew by CreateAdditional. ReleaseDeviceObjects must
 * run before OnResetDevice, as the new pointers overwrite the members. Screenshots are either
 * written at once from the back buffer or copied to system memory and handed to a task.
 */
#include "graphics/driver/D3DSwapChain.h"

#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DSaveSurfaceTask.h"
#include "graphics/driver/DriverTables.h"
#include "platform/d3d9/D3DX9Tex.h"
#include "platform/win32/Window.h"

#include <algorithm>

namespace D3DDriver
{
namespace
{
// Takes the pointer by reference and nulls it, so releasing twice does no harm and a later null
// test tells the truth.
template <class T>
void SwapChainRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The smallest power of two not below the side.
uint32_t SwapChainPowerOfTwo(uint32_t side)
{
    uint32_t raised = 1;
    // For example 800 becomes 1024, 512 stays 512 and 0 becomes 1. The second condition stops at
    // the highest bit: one more shift would give 0, and the loop would never end.
    while (raised < side && raised < 0x80000000u)
        raised <<= 1;
    return raised;
}
}

// On success the caller owns a reference on the chain and, if asked for, on the depth surface. On
// failure both come back null and nothing is left to release.
bool D3DSwapChain::CreateAdditional(IDirect3DDevice9* device, Win32::WindowObject* window, uint32_t width,
                                    uint32_t height, bool withDepth, bool copyOnPresent,
                                    IDirect3DSwapChain9*& swapChain, IDirect3DSurface9*& depthSurface)
{
    swapChain = nullptr;
    depthSurface = nullptr;
    if (!device || width == 0 || height == 0)
        return false;
    // The chain matches the device's back buffer in format and multisampling.
    IDirect3DSurface9* deviceBack = nullptr;
    D3DSURFACE_DESC back{};
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &deviceBack)) || !deviceBack)
        return false;
    deviceBack->GetDesc(&back);
    // GetBackBuffer added a reference; just the description is needed, and a reference kept here
    // would block a later device reset.
    deviceBack->Release();
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = back.Format;
    // Direct3D 9 takes a count of 0 as one back buffer.
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = back.MultiSampleType;
    parameters.MultiSampleQuality = back.MultiSampleQuality;
    // With the copy effect the back buffer keeps its contents after a present; with discard they
    // are undefined, so the whole frame must be drawn again.
    parameters.SwapEffect = copyOnPresent ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.PresentationInterval = 0;
    if (withDepth)
    {
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Multisampling follows the back buffer because Direct3D 9 needs a render target and its
        // depth surface to agree on it. The surface is made by hand so that MakeCurrent can bind
        // it along with the chain.
        const HRESULT made = device->CreateDepthStencilSurface(width, height, D3DFMT_D24S8, back.MultiSampleType,
                                                               back.MultiSampleQuality, TRUE, &depthSurface, nullptr);
        if (FAILED(made) || !depthSurface)
        {
            QM_LOG(Graphics, u"A swap chain's depth surface of %u x %u could not be made (0x%08X)", width, height,
                   static_cast<uint32_t>(made));
            depthSurface = nullptr;
            return false;
        }
    }
    const HRESULT made = device->CreateAdditionalSwapChain(&parameters, &swapChain);
    if (FAILED(made) || !swapChain)
    {
        QM_LOG(Graphics, u"A swap chain of %u x %u could not be made (0x%08X)", width, height,
               static_cast<uint32_t>(made));
        swapChain = nullptr;
        // The depth surface was made first, so it has to be given back when the chain fails.
        SwapChainRelease(depthSurface);
        return false;
    }
    return true;
}

// Takes over the caller's references on the chain and the depth surface without adding its own.
// m_hasDepth remembers the wish for depth, since the surface pointer itself is null between a
// release and the reset that follows.
D3DSwapChain::D3DSwapChain(IDirect3DSwapChain9* swapChain, D3DGraphicsDriver& driver, Win32::WindowObject* window,
                           IDirect3DSurface9* depthSurface, bool copyOnPresent)
    : D3DResetable(driver), m_swapChain(swapChain), m_window(window), m_depthSurface(depthSurface),
      m_hasDepth(depthSurface != nullptr), m_copyOnPresent(copyOnPresent)
{
    TakeBackBuffer();
}

D3DSwapChain::~D3DSwapChain()
{
    SwapChainRelease(m_depthSurface);
    SwapChainRelease(m_backBuffer);
    SwapChainRelease(m_swapChain);
}

// Overwrites m_backBuffer without releasing it, so it may be called only while no back buffer is
// held: at construction, or after ReleaseDeviceObjects.
void D3DSwapChain::TakeBackBuffer()
{
    if (m_swapChain && FAILED(m_swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_backBuffer)))
        m_backBuffer = nullptr;
}

// Shows the top left part of the back buffer, unscaled, at the given place in the window. Note the
// argument order: left 100, right 300, top 50, bottom 150 presents {0, 0, 200, 100} into {100, 50,
// 300, 150}. Direct3D 9 accepts such rectangles just on chains made with the copy effect.
bool D3DSwapChain::PresentRect(int32_t left, int32_t right, int32_t top, int32_t bottom,
                               Win32::WindowObject* windowOverride)
{
    if (!m_swapChain)
        return true;
    const RECT source{0, 0, right - left, bottom - top};
    const RECT destination{left, top, right, bottom};
    return m_swapChain->Present(&source, &destination, windowOverride, nullptr, 0) != D3DERR_DEVICELOST;
}

bool D3DSwapChain::Present()
{
    // A chain released by a reset that could not make it again has nothing to show; only a lost
    // device answers false.
    if (!m_swapChain)
        return true;
    return m_swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0) != D3DERR_DEVICELOST;
}

// SetRenderTarget also resets the viewport to the whole new target, so a caller sets its own
// viewport afterwards. Without a depth surface here, the one bound before stays bound.
bool D3DSwapChain::MakeCurrent()
{
    IDirect3DDevice9* device = GetDriver().GetDevice();
    if (!m_swapChain || !device)
        return false;
    device->SetRenderTarget(0, m_backBuffer);
    if (m_depthSurface)
        device->SetDepthStencilSurface(m_depthSurface);
    return true;
}

// Finds the largest centred part of the back buffer that has the target's shape. A square target
// on 1920 x 1080 gives a band 1080 wide with 420 cut from each side, {420, 0, 1500, 1080}; a 2:1
// target on 1024 x 1024 gives {0, 256, 1024, 768}. Both margins are equal, so an odd remainder
// leaves the band one pixel larger.
RECT D3DSwapChain::ThumbnailBand(uint32_t backWidth, uint32_t backHeight, uint32_t targetWidth, uint32_t targetHeight)
{
    const double ratio = double(targetWidth) / double(targetHeight);
    if (ratio > double(backWidth) / double(backHeight))
    {
        // The minimum guards against rounding: a band larger than the back buffer would make the
        // unsigned subtraction below wrap round.
        const uint32_t band = std::min(backHeight, static_cast<uint32_t>(double(backWidth) / ratio));
        const LONG top = static_cast<LONG>((backHeight - band) / 2);
        return RECT{0, top, static_cast<LONG>(backWidth), static_cast<LONG>(backHeight) - top};
    }
    const uint32_t band = std::min(backWidth, static_cast<uint32_t>(double(backHeight) * ratio));
    const LONG left = static_cast<LONG>((backWidth - band) / 2);
    return RECT{left, 0, static_cast<LONG>(backWidth) - left, static_cast<LONG>(backHeight)};
}

void D3DSwapChain::SaveScreenshot(const YDBase::YDString& fileName, int32_t imageType, int32_t thumbnail,
                                  const Graphics::ImageRegion& region, Graphics::ImageMetadataPointer metadata,
                                  bool inBackground, int32_t formatIndex)
{
    D3DPRESENT_PARAMETERS parameters{};
    if (!m_swapChain || !m_backBuffer || !GetDriver().GetDevice() ||
        FAILED(m_swapChain->GetPresentParameters(&parameters)))
    {
        QM_LOG(Graphics, u"Screenshot %ls: the swap chain has no back buffer", fileName.c_str());
        return;
    }
    // The background path takes ownership of the metadata, as its task may outlive this call; the
    // direct path just borrows it. `thumbnail` and `formatIndex` have no effect on the direct
    // path.
    if (inBackground)
        SaveInBackground(fileName, imageType, thumbnail, region, std::move(metadata), formatIndex, parameters);
    else
        SaveAtOnce(fileName, imageType, region, metadata.get(), parameters);
}

void D3DSwapChain::SaveAtOnce(const YDBase::YDString& fileName, int32_t imageType, const Graphics::ImageRegion& region,
                              const YDFileAccess::ImageMetadata* metadata, const D3DPRESENT_PARAMETERS& parameters)
{
    // Without a region: the back buffer at the display's pixel shape, never more than it holds.
    Graphics::ImageRegion wanted = region;
    // A back buffer 1280 wide with a pixel aspect ratio of 0.75 gives a region 960 wide, counted
    // from the left edge.
    if (!wanted.IsGiven())
        wanted = Graphics::ImageRegion{
            0, 0, static_cast<int32_t>(float(parameters.BackBufferWidth) * GetDriver().GetPixelAspectRatio()),
            static_cast<int32_t>(parameters.BackBufferHeight)};
    RECT rect{};
    if (!ClipImageRegion(wanted, parameters.BackBufferWidth, parameters.BackBufferHeight, rect))
    {
        QM_LOG(Graphics, u"Screenshot %ls: the region lies outside the back buffer", fileName.c_str());
        return;
    }
    // Failures are logged; a success is not, as movie capture writes one image every frame.
    WriteSurfaceImage(fileName, imageType, m_backBuffer, &rect, metadata);
}

// The device work, from the copy to the read-back, is done on the calling thread, and just the
// writing of the finished image is left to the task. Along the way `source` is the part read from
// the back buffer and `width` and `height` are the size of the image; where they differ, the copy
// stretches.
void D3DSwapChain::SaveInBackground(const YDBase::YDString& fileName, int32_t imageType, int32_t thumbnail,
                                    const Graphics::ImageRegion& region, Graphics::ImageMetadataPointer metadata,
                                    int32_t formatIndex, const D3DPRESENT_PARAMETERS& parameters)
{
    IDirect3DDevice9* device = GetDriver().GetDevice();
    const uint32_t backWidth = parameters.BackBufferWidth, backHeight = parameters.BackBufferHeight;
    RECT source{0, 0, static_cast<LONG>(backWidth), static_cast<LONG>(backHeight)};
    uint32_t width = static_cast<uint32_t>(float(backWidth) * GetDriver().GetPixelAspectRatio()), height = backHeight;
    if (region.IsGiven())
    {
        // A region reaching past the back buffer keeps its part inside, at its own size.
        if (!ClipImageRegion(region, backWidth, backHeight, source))
        {
            QM_LOG(Graphics, u"Screenshot %ls: the region lies outside the back buffer", fileName.c_str());
            return;
        }
        width = static_cast<uint32_t>(source.right - source.left);
        height = static_cast<uint32_t>(source.bottom - source.top);
    }
    // The value 1 forces the fixed thumbnail size. Other non-zero values keep the size found so
    // far, but without a region they still crop the source to that shape. A given region is never
    // cropped; it is stretched to fit.
    if (thumbnail == 1)
    {
        width = kThumbnailWidth;
        height = kThumbnailHeight;
    }
    if (thumbnail != 0 && !region.IsGiven())
        source = ThumbnailBand(backWidth, backHeight, width, height);
    // The width is truncated after scaling by the pixel aspect ratio, so it can come out as 0.
    if (width == 0 || height == 0)
    {
        QM_LOG(Graphics, u"Screenshot %ls: the image would be empty", fileName.c_str());
        return;
    }
    D3DFORMAT format = parameters.BackBufferFormat;
    // An index of -1 keeps the back buffer's own format.
    if (formatIndex != -1)
    {
        const std::optional<Graphics::TextureFormat> engineFormat = Graphics::TranslateTextureFormat(static_cast<uint32_t>(formatIndex));
        if (!engineFormat)
        {
            QM_LOG(Graphics, u"Screenshot %ls: format %d cannot be captured", fileName.c_str(), formatIndex);
            return;
        }
        format = engineFormat->d3dFormat;
    }
    // Comes after the format index on purpose of order: for a PNG this format replaces whichever
    // one was chosen above.
    if (imageType == Graphics::ImageTypePng)
        format = D3DFMT_X8R8G8B8;
    if (imageType == Graphics::ImageTypeDds)
    {
        // The picture is stretched to the raised size, not padded: 1280 x 720 is saved as 2048 x
        // 1024.
        width = SwapChainPowerOfTwo(width);
        height = SwapChainPowerOfTwo(height);
    }

    // All start as null, so that releaseAll can run at any stage and passes over what was not made
    // yet.
    IDirect3DTexture9* capture = nullptr;
    IDirect3DSurface9* captureSurface = nullptr;
    IDirect3DTexture9* copy = nullptr;
    IDirect3DSurface9* copySurface = nullptr;
    IDirect3DTexture9* dxt1 = nullptr;
    IDirect3DSurface9* dxt1Surface = nullptr;
    const auto releaseAll = [&] {
        SwapChainRelease(captureSurface);
        SwapChainRelease(capture);
        SwapChainRelease(copySurface);
        SwapChainRelease(copy);
        SwapChainRelease(dxt1Surface);
        SwapChainRelease(dxt1);
    };
    const auto giveUp = [&](const char16_t* what, HRESULT result) {
        QM_LOG(Graphics, u"Screenshot %ls given up: %ls (0x%08X)", fileName.c_str(), what, static_cast<uint32_t>(result));
        releaseAll();
    };
    // The capture has to be a render target, as GetRenderTargetData reads from nothing else. Going
    // through it also resolves a multisampled back buffer, which could not be read back directly.
    HRESULT result = D3DXCreateTexture(device, width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &capture);
    if (FAILED(result) || !capture || FAILED(result = capture->GetSurfaceLevel(0, &captureSurface)))
        return giveUp(u"the capture texture could not be made", result);
    result = device->StretchRect(m_backBuffer, &source, captureSurface, nullptr, D3DTEXF_NONE);
    if (FAILED(result))
        return giveUp(u"the back buffer could not be copied", result);
    // The capture lives in the default pool, which a device reset wipes before the file thread
    // would read it: the task gets a copy in system memory instead.
    D3DSURFACE_DESC captured{};
    // D3DX may adjust the size or format it was asked for, and GetRenderTargetData needs both
    // surfaces to match exactly, so the copy is made from what the capture really is.
    captureSurface->GetDesc(&captured);
    result = device->CreateTexture(captured.Width, captured.Height, 1, 0, captured.Format, D3DPOOL_SYSTEMMEM, &copy,
                                   nullptr);
    if (FAILED(result) || !copy || FAILED(result = copy->GetSurfaceLevel(0, &copySurface)) ||
        FAILED(result = device->GetRenderTargetData(captureSurface, copySurface)))
        return giveUp(u"the capture could not be read back", result);
    // A plain alias so far; it holds no reference of its own until the AddRef below.
    IDirect3DTexture9* image = copy;
    if (imageType == Graphics::ImageTypeDds)
    {
        // In system memory too, for the same reason; D3DX encodes the blocks on the CPU.
        result = D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &dxt1);
        // Both surfaces were asked for at the same width and height, so the load converts the
        // format without any scaling or filter.
        if (FAILED(result) || !dxt1 || FAILED(result = dxt1->GetSurfaceLevel(0, &dxt1Surface)) ||
            FAILED(result = D3DXLoadSurfaceFromSurface(dxt1Surface, nullptr, nullptr, copySurface, nullptr, nullptr,
                                                       D3DX_FILTER_NONE, 0)))
            return giveUp(u"the DXT1 texture could not be made", result);
        image = dxt1;
    }
    // The task takes over the image's reference.
    image->AddRef();
    // Must follow the AddRef: this drops the local references, and the added one is what keeps the
    // image alive for the task.
    releaseAll();
    auto* task = new D3DSaveSurfaceTask();
    task->SetImage(fileName, imageType, image);
    task->SetMetadata(std::move(metadata));
    // With no thread manager, or when the queue refuses the task, the task is run on this thread
    // so that the screenshot is not lost.
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager || !manager->QueueTask(task))
        task->RunNow();
}

// A device reset fails while any of these references is held, the device's own back buffer
// included. The window, m_hasDepth and m_copyOnPresent stay, as OnResetDevice builds the new chain
// from them.
void D3DSwapChain::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    SwapChainRelease(m_swapChain);
    SwapChainRelease(m_backBuffer);
    SwapChainRelease(m_depthSurface);
}

void D3DSwapChain::OnResetDevice(IDirect3DDevice9* device)
{
    if (!device)
        return MarkReleased();
    // The reset itself has already made the device's own chain again, so its parts are just
    // fetched. A missing depth surface is accepted; only a missing chain marks the object
    // released.
    if (!m_window)
    {
        if (FAILED(device->GetSwapChain(0, &m_swapChain)))
            m_swapChain = nullptr;
        TakeBackBuffer();
        if (FAILED(device->GetDepthStencilSurface(&m_depthSurface)))
            m_depthSurface = nullptr;
        if (!m_swapChain)
            MarkReleased();
        return;
    }
    // An additional chain takes its window's present size.
    Win32::Rect rect;
    // Empty or inverted rectangles are turned away before the casts, where a negative difference
    // would become a huge unsigned size. A window at {100, 100, 900, 700} gets a chain of 800 x
    // 600.
    if (!Win32::GetWindowRect(m_window, rect) || rect.right <= rect.left || rect.bottom <= rect.top ||
        !CreateAdditional(device, m_window, static_cast<uint32_t>(rect.right - rect.left),
                          static_cast<uint32_t>(rect.bottom - rect.top), m_hasDepth, m_copyOnPresent, m_swapChain,
                          m_depthSurface))
    {
        QM_LOG(Graphics, u"A window's swap chain could not be made again after the device reset");
        return MarkReleased();
    }
    TakeBackBuffer();
}
}
