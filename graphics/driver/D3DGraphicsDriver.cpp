/*
 * Drives one Direct3D 9 device for the engine: it makes streams, batches, shaders and swap chains,
 * passes states and draws on, and brings the device back after a loss. State changes and draws go
 * through m_stateCache, while clears, shader constants and gamma go straight to m_device, which
 * may be null. Resources that hold device objects register in m_resetables; they are released
 * before a Reset and made again after it, with each one's m_released flag keeping the two steps
 * paired. The manager installs the device with SetDevice and records its settings in m_settings,
 * which later resets and display switches start from.
 */
#include "graphics/driver/D3DGraphicsDriver.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/D3DGraphicsCapabilitiesDriver.h"
#include "graphics/driver/D3DBatch.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/D3DSwapChain.h"
#include "graphics/driver/D3DUmbraRenderer.h"
#include "graphics/driver/D3DShader.h"
#include "graphics/driver/D3DStagingCache.h"
#include "graphics/driver/D3DStreams.h"
#include "graphics/driver/D3DVertexDeclaration.h"
#include "graphics/driver/D3DViewport.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/XMeshLists.h"
#include "platform/d3d9/D3DX9Mesh.h"
#include "platform/d3d9/D3DX9Shader.h"
#include "platform/win32/Display.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace D3DDriver
{
namespace
{
// The default value of m_sleep, which WaitForResettableDevice calls between two polls of a lost
// device. Because it is reached through that pointer, the pause can be replaced without touching
// the loop.
void D3DDriverSleep(uint32_t milliseconds)
{
    Multithreading::Sleep(milliseconds);
}

// Without a thread manager the answer is false, so a wait for a lost device then ends only through
// what the device itself answers.
bool D3DDriverStopping()
{
    const Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return manager && manager->IsStopping();
}

// The vector of one FLOAT1..FLOAT4 element at its offset; other types leave (0, 0, 0, 1).
Graphics::XMeshVector D3DDriverReadElement(const uint8_t* vertex, const D3DVERTEXELEMENT9& element)
{
    // The type codes FLOAT1 to FLOAT4 run from 0 to 3, so type + 1 is the number of floats to
    // copy. A FLOAT3 has type 2 and copies 12 bytes, which leaves the preset 1 in the fourth
    // component; a FLOAT2 leaves 0 and 1 in the last two.
    Graphics::XMeshVector value{0.0f, 0.0f, 0.0f, 1.0f};
    if (element.Type <= D3DDECLTYPE_FLOAT4)
        std::memcpy(value.data(), vertex + element.Offset, (element.Type + 1u) * sizeof(float));
    return value;
}
}

// Registration happens in the base constructor, so a resource is in the driver's list from its
// creation on. The driver must outlive this call, but not the resource: see the destructor.
D3DResetable::D3DResetable(D3DGraphicsDriver& driver) : m_driver(driver)
{
    m_driver.RegisterResetable(this);
}

D3DResetable::~D3DResetable()
{
    // The driver's destructor clears m_registered on what is still in its list, so a resource that
    // outlives the driver skips the call through a dangling reference.
    if (m_registered)
        m_driver.UnregisterResetable(this);
}

// The settings are copied, while manager and window are kept as plain pointers and must stay valid
// as long as the driver uses them. No device exists yet after construction; it arrives through
// SetDevice.
D3DGraphicsDriver::D3DGraphicsDriver(const DeviceSettings& settings, bool windowed, D3DGraphicsDriverManager* manager,
                                     Win32::WindowObject* window)
    : m_settings(std::make_unique<DeviceSettings>(settings)), m_windowed(windowed), m_manager(manager),
      m_window(window), m_sleep(&D3DDriverSleep)
{
    m_resetables.reserve(64);
    // The window's rectangles and style are taken now, while it still has its windowed form.
    // ToggleFullScreen takes the windowed size from the client rectangle, and SetWindowStyle puts
    // the style back when full screen ends.
    Win32::GetClientRect(window, m_clientRect);
    Win32::GetWindowRect(window, m_windowRect);
    m_fullScreenRect = {0, 0, static_cast<int32_t>(settings.presentParameters.BackBufferWidth),
                        static_cast<int32_t>(settings.presentParameters.BackBufferHeight)};
    m_windowStyle = Win32::GetWindowLong(window, Win32::kGwlStyle);
    // The capabilities object is itself a resetable and registers with this driver from its
    // constructor, so the list and its lock must already be usable here.
    m_capabilities = std::make_unique<D3DGraphicsCapabilitiesDriver>(*this);
    std::copy(Graphics::kStateValueTable.begin(), Graphics::kStateValueTable.end(), m_stateValues.begin());
}

D3DGraphicsDriver::~D3DGraphicsDriver()
{
    // Before the resetables are let go, so that the renderer unregisters itself.
    m_occlusion.reset();
    // Destroyed while the list is still intact, so that it takes itself out through the normal
    // unregister path. The staging cache follows, because its entries belong to a device that must
    // still be alive when they are let go.
    m_capabilities.reset();
    D3DStagingCache::ReleaseAll(m_device);
    {
        Multithreading::ScopedLock lock(m_resetablesLock);
        for (D3DResetable* resetable : m_resetables)
        {
            // A resource already released by a recovery that failed, or by ReleaseResetables, is
            // left alone, so that its device objects are not released twice.
            if (!resetable->m_released)
                resetable->ReleaseDeviceObjects(m_device);
            resetable->m_released = true;
            // Its own destructor must not call back into a driver that is gone.
            resetable->m_registered = false;
        }
        m_resetables.clear();
    }
    if (m_device)
    {
        // Every reference still held on the device goes with the driver.
        while (m_device->Release() > 0)
        {
        }
        m_device = nullptr;
    }
}

// ---- Device and window

void D3DGraphicsDriver::GetDisplaySize(int32_t& width, int32_t& height, bool& windowed)
{
    windowed = m_windowed;
    // The back buffer size from the settings wins over the display mode. The mode is asked only
    // when there are no settings, and with no device either the answer is 0 x 0.
    if (m_settings)
    {
        width = static_cast<int32_t>(m_settings->presentParameters.BackBufferWidth);
        height = static_cast<int32_t>(m_settings->presentParameters.BackBufferHeight);
        return;
    }
    D3DDISPLAYMODE mode{};
    if (m_device)
        m_device->GetDisplayMode(0, &mode);
    width = static_cast<int32_t>(mode.Width);
    height = static_cast<int32_t>(mode.Height);
}

// False means that there is no device or that the device is lost, which is the case
// RecoverLostDevice handles. Any other error code from the device still returns true.
bool D3DGraphicsDriver::Present()
{
    if (!m_device)
        return false;
    return m_device->Present(nullptr, nullptr, nullptr, nullptr) != D3DERR_DEVICELOST;
}

void D3DGraphicsDriver::SetWindowedRects(const Win32::Rect& client, const Win32::Rect& window)
{
    m_clientRect = client;
    m_windowRect = window;
}

namespace
{
// A display change keeps the adapter and the windowed choice it asks for; the rest is taken as
// near as the adapter allows.
SelectionRules D3DDriverDisplayChangeRules(uint32_t resolution)
{
    // These rules go with each request to SelectDeviceSettings. Only the treatment of the
    // resolution varies between callers: ToggleFullScreen passes RuleIgnore when it has no usable
    // size, otherwise the nearest match is wanted.
    SelectionRules rules;
    rules.adapterOrdinal = RuleKeep;
    rules.deviceType = RuleNearest;
    rules.windowed = RuleKeep;
    rules.adapterFormat = RuleIgnore;
    rules.vertexProcessing = RuleNearest;
    rules.resolution = resolution;
    rules.backBufferFormat = RuleIgnore;
    rules.backBufferCount = RuleNearest;
    rules.multisample = RuleNearest;
    rules.swapEffect = RuleNearest;
    rules.depthFormat = RuleNearest;
    rules.stencilFormat = RuleNearest;
    rules.presentFlags = RuleNearest;
    rules.refreshRate = RuleIgnore;
    rules.presentInterval = RuleIgnore;
    return rules;
}
}

void D3DGraphicsDriver::KeepWindowedWithDevice()
{
    // A switch the manager could not make leaves the device as it was: the window style, the
    // pixel aspect ratio and the next toggle must follow the device, not the request.
    m_windowed = m_settings->presentParameters.Windowed != FALSE;
}

bool D3DGraphicsDriver::ToggleFullScreen()
{
    // The flag is turned over before the manager is asked, because SetWindowStyle, which
    // ReleaseResetables calls, picks the window style from it. A refused switch sets it back
    // through KeepWindowedWithDevice.
    m_windowed = !m_windowed;
    DeviceSettings settings = *m_settings;
    D3DPRESENT_PARAMETERS& p = settings.presentParameters;
    p.Windowed = m_windowed ? TRUE : FALSE;
    const Win32::Rect& size = m_windowed ? m_clientRect : m_fullScreenRect;
    const int32_t width = size.right - size.left;
    const int32_t height = size.bottom - size.top;
    uint32_t resolution = RuleIgnore;
    // An empty rectangle gives no size to ask for. The copied settings then keep their present
    // back buffer size, and the resolution is left out of the matching.
    if (width > 0 && height > 0)
    {
        p.BackBufferWidth = static_cast<UINT>(width);
        p.BackBufferHeight = static_cast<UINT>(height);
        resolution = RuleNearest;
    }
    const bool selected = m_manager && m_manager->SelectDeviceSettings(
                                           settings, settings, D3DDriverDisplayChangeRules(resolution), m_window, this, true);
    if (!selected)
        KeepWindowedWithDevice();
    return selected;
}

// Width and height go in as the wish and come back as the values the settings hold after the
// selection, which may differ from the request. The window is then centred, and the device states
// and the pixel aspect ratio are brought up to date, also when the selection failed.
bool D3DGraphicsDriver::SetDisplayMode(int32_t& width, int32_t& height, bool windowed)
{
    m_windowed = windowed;
    DeviceSettings settings = *m_settings;
    D3DPRESENT_PARAMETERS& p = settings.presentParameters;
    p.Windowed = windowed ? TRUE : FALSE;
    // Negative sizes become 0 before the cast, since -1 as a UINT would ask for 4294967295 pixels.
    p.BackBufferWidth = static_cast<UINT>(std::max(width, 0));
    p.BackBufferHeight = static_cast<UINT>(std::max(height, 0));
    const bool selected = m_manager && m_manager->SelectDeviceSettings(
                                           settings, settings, D3DDriverDisplayChangeRules(RuleNearest), m_window, this, true);
    if (!selected)
        KeepWindowedWithDevice();
    width = static_cast<int32_t>(settings.presentParameters.BackBufferWidth);
    height = static_cast<int32_t>(settings.presentParameters.BackBufferHeight);
    Win32::Rect desktop;
    Win32::GetClientRect(Win32::GetDesktopWindow(), desktop);
    // Only the position changes: kSwpNoSize makes the two zeros for the size count for nothing. A
    // 1280 x 720 back buffer on a 1920 x 1080 desktop puts the window at (320, 180).
    Win32::SetWindowPos(m_window, Win32::kHwndNoTopmost, (desktop.right - desktop.left - width) / 2,
                        (desktop.bottom - desktop.top - height) / 2, 0, 0, Win32::kSwpNoSize);
    m_stateCache.ApplyDefaults(*this);
    UpdatePixelAspectRatio();
    // A device whose reset for the new size failed has not taken it.
    return selected && !m_deviceLost;
}

// ---- Clearing

void D3DGraphicsDriver::Clear(uint32_t clearFlags)
{
    if (!m_device)
        return;
    // Direct3D limits a clear without rectangles to the current viewport, so the viewport decides
    // how much is cleared. With a 1280-pixel back buffer, a right-hand view at X 640 clears both
    // halves, a left-hand view at X 0 only its own.
    D3DVIEWPORT9 viewport{};
    m_device->GetViewport(&viewport);
    // A viewport that starts right of X 0 is a split-screen or inset view: the clear is of the
    // whole back buffer. One at X 0 (also with a Y offset) clears only itself.
    const bool widened = viewport.X != 0;
    if (widened)
    {
        // The depth range of the current viewport is carried over, so only the area differs. The
        // viewport is put back after the clear, since the caller goes on drawing with it.
        const D3DVIEWPORT9 whole{0, 0, m_settings->presentParameters.BackBufferWidth,
                                 m_settings->presentParameters.BackBufferHeight, viewport.MinZ, viewport.MaxZ};
        m_device->SetViewport(&whole);
    }
    m_device->Clear(0, nullptr, Graphics::ToD3DClearFlags(clearFlags), m_clearColour, m_clearDepth, m_clearStencil);
    if (widened)
        m_device->SetViewport(&viewport);
}

void D3DGraphicsDriver::SetClearColour(float red, float green, float blue, float alpha)
{
    // The colour is kept in the packed form that the device's Clear takes, with 8 bits a channel.
    // GetClearColour unpacks that value, so it may return floats slightly different from the ones
    // set here.
    m_clearColour = Graphics::MakeClearColour(red, green, blue, alpha);
}

void D3DGraphicsDriver::GetClearColour(float& red, float& green, float& blue, float& alpha)
{
    const std::array<float, 4> channels = Graphics::ReadClearColour(m_clearColour);
    red = channels[0];
    green = channels[1];
    blue = channels[2];
    alpha = channels[3];
}

void D3DGraphicsDriver::SetScissorRect(const RECT& rect)
{
    if (m_device)
        m_device->SetScissorRect(&rect);
}

// ---- Scenes

void D3DGraphicsDriver::BeginScene()
{
    if (!m_device)
        return;
    // A second call inside an open scene does not begin another one, which Direct3D would refuse,
    // but it still unbinds the textures. One EndScene closes the scene however many times this was
    // called.
    if (!m_inScene)
    {
        m_device->BeginScene();
        m_inScene = true;
    }
    m_stateCache.UnbindTextures();
}

void D3DGraphicsDriver::EndScene()
{
    if (!m_device || !m_inScene)
        return;
    // States still waiting in the cache are sent while the scene is open. Without an open scene
    // the method returns before this, and they stay in the cache.
    m_stateCache.Flush();
    m_device->EndScene();
    m_inScene = false;
}

// ---- Swap chains (the device's own and additional ones for further windows) and the occlusion
// renderer, made on first request for the device.

Graphics::SwapChain* D3DGraphicsDriver::CreateSwapChain(Win32::WindowObject* window, int32_t width, int32_t height,
                                                        bool depthSurface, uint32_t, bool copySwap)
{
    // The sizes are checked while they are still signed, because a negative one would turn into a
    // huge unsigned size in the call below. The new swap chain object receives both the chain and
    // its depth surface, and DestroySwapChain deletes it.
    if (!window || width <= 0 || height <= 0)
    {
        QM_LOG(Graphics, u"A swap chain of %d x %d for no window or no size is refused", width, height);
        return nullptr;
    }
    IDirect3DSwapChain9* chain = nullptr;
    IDirect3DSurface9* depth = nullptr;
    if (!D3DSwapChain::CreateAdditional(m_device, window, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                        depthSurface, copySwap, chain, depth))
        return nullptr;
    return new D3DSwapChain(chain, *this, window, depth, copySwap);
}

Graphics::SwapChain* D3DGraphicsDriver::CreateDefaultSwapChain(bool copySwap)
{
    IDirect3DSwapChain9* chain = nullptr;
    // GetSwapChain and GetDepthStencilSurface each add a reference to what they return, and both
    // pointers are handed on to the D3DSwapChain. A device without a depth surface is no error
    // here: the swap chain is made with a null one.
    if (!m_device || FAILED(m_device->GetSwapChain(0, &chain)) || !chain)
        return nullptr;
    IDirect3DSurface9* depth = nullptr;
    if (FAILED(m_device->GetDepthStencilSurface(&depth)))
        depth = nullptr;
    return new D3DSwapChain(chain, *this, nullptr, depth, copySwap);
}

void D3DGraphicsDriver::DestroySwapChain(Graphics::SwapChain* swapChain)
{
    // The cast is not checked, so only swap chains made by this driver may be passed. Null is
    // allowed, as deleting it does nothing.
    delete static_cast<D3DSwapChain*>(swapChain);
}

Renderer::IUmbraRenderer* D3DGraphicsDriver::GetOcclusionRenderer()
{
    // The lock keeps two threads from both finding no renderer and making one each. The returned
    // pointer is borrowed: it ends with ReleaseOcclusionRenderer or with the driver. Null means
    // that there is neither a renderer nor a device to make one for.
    Multithreading::ScopedLock lock(m_occlusionLock);
    if (!m_occlusion && m_device)
        m_occlusion = std::make_unique<D3DUmbraRenderer>(m_device, *this);
    return m_occlusion.get();
}

void D3DGraphicsDriver::ReleaseOcclusionRenderer(uint32_t)
{
    Multithreading::ScopedLock lock(m_occlusionLock);
    m_occlusion.reset();
}

void D3DGraphicsDriver::FlushOcclusionRenderer()
{
    Multithreading::ScopedLock lock(m_occlusionLock);
    // No renderer is made just for this: without one there are no lines to draw.
    if (m_occlusion)
        m_occlusion->DrawDebugLines();
}
void D3DGraphicsDriver::DestroyViewport(Graphics::IViewport* viewport)
{
    delete static_cast<D3DViewport*>(viewport);
}

Graphics::IViewport* D3DGraphicsDriver::CreateViewport()
{
    return new (std::nothrow) D3DViewport(*this);
}

// ---- Streams and batches

namespace
{
// The part of a stream's creation after the device buffer's: the answer is checked, the stream
// is built around the buffer and filled with the creation data, if any.
template <class Stream, class Buffer, class Make>
Stream* D3DDriverFinishStream(const char16_t* what, uint32_t size, HRESULT result, Buffer* buffer, bool hasData,
                              Make make)
{
    // Until make succeeds this function owns the buffer and must release it on failure. From then
    // on the stream owns it, so a failed upload deletes only the stream, and releasing the buffer
    // here as well would be one release too many.
    if (FAILED(result) || !buffer)
    {
        QM_LOG(Graphics, u"The device refused a %ls buffer of %u bytes (0x%08X)", what, size,
               static_cast<uint32_t>(result));
        return nullptr;
    }
    Stream* stream = make();
    if (!stream)
    {
        buffer->Release();
        return nullptr;
    }
    if (hasData && !stream->UploadCopyRange(0, 0, 0))
    {
        delete stream;
        return nullptr;
    }
    return stream;
}
}

Graphics::VertexRenderStream* D3DGraphicsDriver::CreateVertexStream(const void* data, uint32_t size, uint32_t usage,
                                                                    uint32_t frequencyDivider, bool perInstanceData,
                                                                    bool indexedGeometry)
{
    // A size of 0 is refused before the device sees it. Null data is allowed and gives a stream
    // without starting contents, since the upload is then skipped.
    if (!m_device || size == 0)
    {
        QM_LOG(Graphics, u"CreateVertexStream: no stream of %u bytes without a device or without a size", size);
        return nullptr;
    }
    const DWORD d3dUsage = Graphics::TranslateUsageFlags(usage);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // The buffer lies in the default pool, whose resources must all be released before a Reset, or
    // the Reset fails. The FVF code is 0 because the vertex layout comes from the batch's
    // declaration.
    const HRESULT result = m_device->CreateVertexBuffer(size, d3dUsage, 0, D3DPOOL_DEFAULT, &buffer, nullptr);
    return D3DDriverFinishStream<D3DVertexStreamDriver>(u"vertex", size, result, buffer, data != nullptr, [&] {
        return new (std::nothrow) D3DVertexStreamDriver(*this, buffer, size, d3dUsage, data, frequencyDivider,
                                                        perInstanceData, indexedGeometry);
    });
}

Graphics::IndexRenderStream* D3DGraphicsDriver::CreateIndexStream(const void* data, uint32_t size, uint32_t usage,
                                                                  uint32_t indexFormat)
{
    if (!m_device || size == 0)
    {
        QM_LOG(Graphics, u"CreateIndexStream: no stream of %u bytes without a device or without a size", size);
        return nullptr;
    }
    const DWORD d3dUsage = Graphics::TranslateUsageFlags(usage);
    // Only the value 1 chooses 32-bit indices; every other value means 16-bit. The size is in
    // bytes, so a 72-byte stream holds 36 indices of 16 bits or 18 of 32 bits.
    const D3DFORMAT format = indexFormat == 1 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    IDirect3DIndexBuffer9* buffer = nullptr;
    const HRESULT result = m_device->CreateIndexBuffer(size, d3dUsage, format, D3DPOOL_DEFAULT, &buffer, nullptr);
    return D3DDriverFinishStream<D3DIndexStreamDriver>(u"index", size, result, buffer, data != nullptr, [&] {
        return new (std::nothrow) D3DIndexStreamDriver(*this, buffer, size, d3dUsage, format, data);
    });
}

void D3DGraphicsDriver::DestroyStream(Graphics::RenderStream* stream)
{
    // The stream forgets its buffer in the state cache before releasing it.
    delete stream;
}

// The common path of the three Create...Batch methods. It checks the primitive kind, builds the
// vertex declaration and makes the batch, and only then attaches the streams. Everything is held
// by unique pointers, so an early return frees what was made; on success the caller owns the batch
// and gives it back to DestroyBatch.
Graphics::Batch* D3DGraphicsDriver::MakeBatch(int32_t kind, bool indexed, const Graphics::StreamEntry* streams,
                                              uint32_t elementCount, uint32_t primitiveKind, int32_t startVertex,
                                              const Graphics::VertexElement* elements, Graphics::IndexRenderStream* indices,
                                              uint32_t startIndex, uint32_t minimumIndex, uint32_t vertexCount)
{
    if (!m_device)
        return nullptr;
    const std::optional<D3DPRIMITIVETYPE> type = Graphics::TranslatePrimitiveKind(primitiveKind);
    if (!type)
    {
        QM_LOG(Graphics, u"A batch of primitive kind %u (none of 0 to 5) is not created", primitiveKind);
        return nullptr;
    }
    auto declaration = std::make_unique<D3DVertexDeclaration>(*this);
    if (!declaration->Build(elements, m_device))
        return nullptr;
    const uint32_t primitives = Graphics::PrimitiveCount(elementCount, *type);
    std::unique_ptr<D3DBatch> batch;
    // Only the indexed class takes the index range and the vertex count. For a plain batch
    // MakeBatch's callers pass zeros and a null index stream, and those values are not used.
    if (indexed)
        batch = std::make_unique<D3DBatchIndex>(kind, primitives, *type, startVertex, vertexCount, startIndex,
                                                minimumIndex, std::move(declaration));
    else
        batch = std::make_unique<D3DBatch>(kind, false, primitives, *type, startVertex, std::move(declaration));
    batch->SetInputMask(Graphics::BuildVertexInputMask(elements));
    // The stream list has no count of its own: it ends with the first entry without a stream.
    for (uint32_t i = 0; streams && i < StateCache::kMaxStreams && streams[i].stream; ++i)
        batch->AddStream(streams[i].stream, streams[i].streamIndex, streams[i].offset, streams[i].stride, false);
    if (indexed)
        batch->SetIndexStream(indices);
    return batch.release();
}

Graphics::Batch* D3DGraphicsDriver::CreateIndexedBatch(Graphics::IndexRenderStream* indices,
                                                       const Graphics::StreamEntry* streams, uint32_t elementCount,
                                                       uint32_t primitiveKind, int32_t baseVertex, uint32_t startIndex,
                                                       uint32_t minimumIndex, const Graphics::VertexElement* elements,
                                                       uint32_t vertexCount, uint32_t, bool driverDrawn)
{
    // The kind chosen here decides the route in DrawBatch: an indexed batch draws itself, a
    // driver-drawn one goes through DrawBatchIndexedPrimitives. The unnamed parameter has no
    // effect.
    return MakeBatch(driverDrawn ? Graphics::Batch::kDriverDrawnIndexedKind : Graphics::Batch::kIndexedKind, true,
                     streams, elementCount, primitiveKind, baseVertex, elements, indices, startIndex, minimumIndex,
                     vertexCount);
}

Graphics::Batch* D3DGraphicsDriver::CreateBatch(const Graphics::StreamEntry* streams, uint32_t elementCount,
                                                uint32_t primitiveKind, uint32_t startVertex,
                                                const Graphics::VertexElement* elements, uint32_t)
{
    // The start vertex is stored as signed, since indexed batches use the same field for a base
    // vertex that may be negative. DrawBatch casts it back, so that even 3000000000, stored as
    // -1294967296, comes out unchanged.
    return MakeBatch(Graphics::Batch::kPlainKind, false, streams, elementCount, primitiveKind,
                     static_cast<int32_t>(startVertex), elements, nullptr, 0, 0, 0);
}

Graphics::Batch* D3DGraphicsDriver::CreateDriverBatch(const Graphics::StreamEntry* streams, uint32_t elementCount,
                                                      uint32_t primitiveKind, uint32_t, uint32_t startVertex,
                                                      const Graphics::VertexElement* elements, uint32_t)
{
    return MakeBatch(Graphics::Batch::kDriverDrawnKind, false, streams, elementCount, primitiveKind,
                     static_cast<int32_t>(startVertex), elements, nullptr, 0, 0, 0);
}

void D3DGraphicsDriver::DestroyBatch(Graphics::Batch* batch)
{
    // The batch's declaration forgets itself in the state cache before it is released.
    delete batch;
}

void D3DGraphicsDriver::DrawBatch(Graphics::Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                                  const Graphics::StreamEntry* singleStreamOverride,
                                  Graphics::IndexRenderStream* indexStreamOverride)
{
    if (!batch || !m_device)
        return;
    // A batch without the driver-drawn bit knows its own ranges and draws itself. For the others
    // the ranges are read from the batch here and passed to the same methods that callers can use
    // to draw with ranges of their own.
    if (!(batch->GetKind() & Graphics::Batch::kDriverDrawnBit))
    {
        static_cast<D3DBatch*>(batch)->Draw(m_stateCache, instanceCount, offsetOverride, singleStreamOverride,
                                            indexStreamOverride);
        return;
    }
    if (batch->IsIndexed())
        DrawBatchIndexedPrimitives(batch, batch->GetStartVertex(), batch->GetMinIndex(), batch->GetVertexCount(),
                                   batch->GetStartIndex(), batch->GetPrimitiveCount(), instanceCount, offsetOverride,
                                   singleStreamOverride, indexStreamOverride);
    else
        DrawBatchPrimitives(batch, static_cast<uint32_t>(batch->GetStartVertex()), batch->GetPrimitiveCount(),
                            instanceCount, offsetOverride, singleStreamOverride, indexStreamOverride);
}

// The vertex range comes from the caller, not from the batch, so a part of a batch can be drawn.
// The cast requires a batch made by this driver.
void D3DGraphicsDriver::DrawBatchPrimitives(Graphics::Batch* batch, uint32_t startVertex, uint32_t primitiveCount,
                                            uint32_t instanceCount, uint32_t offsetOverride,
                                            const Graphics::StreamEntry* singleStreamOverride,
                                            Graphics::IndexRenderStream* indexStreamOverride)
{
    if (!batch || !m_device)
        return;
    static_cast<D3DBatch*>(batch)->DrawPrimitives(m_stateCache, startVertex, primitiveCount, instanceCount,
                                                  offsetOverride, singleStreamOverride, indexStreamOverride);
}

void D3DGraphicsDriver::DrawBatchIndexedPrimitives(Graphics::Batch* batch, int32_t baseVertex, uint32_t minimumIndex,
                                                   uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount,
                                                   uint32_t instanceCount, uint32_t offsetOverride,
                                                   const Graphics::StreamEntry* singleStreamOverride,
                                                   Graphics::IndexRenderStream* indexStreamOverride)
{
    if (!batch || !m_device)
        return;
    static_cast<D3DBatch*>(batch)->DrawIndexedPrimitives(m_stateCache, baseVertex, minimumIndex, vertexCount,
                                                         startIndex, primitiveCount, instanceCount, offsetOverride,
                                                         singleStreamOverride, indexStreamOverride);
}

// ---- Shaders and effects

Graphics::RenderFX* D3DGraphicsDriver::CreateRenderFX(const void* source, uint32_t size)
{
    if (!m_device)
        return nullptr;
    ID3DXEffect* effect = nullptr;
    const HRESULT result =
        D3DXCreateEffect(m_device, source, size, nullptr, nullptr, 0, nullptr, &effect, nullptr);
    if (FAILED(result) || !effect)
    {
        QM_LOG(Graphics, u"CreateRenderFX: no effect from %u bytes of effect data (0x%08X)", size,
               static_cast<uint32_t>(result));
        return nullptr;
    }
    return new (std::nothrow) D3DRenderFX(effect);
}

Graphics::PixelShader* D3DGraphicsDriver::CreatePixelShaderFromFile(const char16_t* fileName,
                                                                    const char16_t* entryPoint, const char16_t* profile)
{
    if (!m_device)
        return nullptr;
    // Null means that there was no device or no memory. The result of loading the file is not
    // looked at here, so a returned object alone does not show that the shader was compiled.
    return new (std::nothrow) D3DPixelShader(*this, m_device, m_stateCache, fileName, entryPoint, profile);
}

Graphics::PixelShader* D3DGraphicsDriver::CreatePixelShader(const void* code)
{
    if (!m_device)
        return nullptr;
    // Shader code needs no size argument, because Direct3D 9 byte code carries its own end token.
    // The pointer must therefore lead to complete code.
    return new (std::nothrow) D3DPixelShader(*this, m_device, m_stateCache, code);
}

Graphics::VertexShader* D3DGraphicsDriver::CreateVertexShaderFromFile(const char16_t* fileName,
                                                                      const char16_t* entryPoint,
                                                                      const char16_t* profile)
{
    if (!m_device)
        return nullptr;
    return new (std::nothrow) D3DVertexShader(*this, m_device, m_stateCache, fileName, entryPoint, profile);
}

Graphics::VertexShader* D3DGraphicsDriver::CreateVertexShader(const void* code)
{
    if (!m_device)
        return nullptr;
    return new (std::nothrow) D3DVertexShader(*this, m_device, m_stateCache, code);
}

void D3DGraphicsDriver::DestroyShader(Graphics::Shader* shader)
{
    // The shader makes the state cache forget its device shader before releasing it.
    delete shader;
}

void D3DGraphicsDriver::SetPixelShader(Graphics::PixelShader* shader)
{
    // Null is a valid choice and sets no pixel shader. The change goes through the state cache so
    // that the cache's idea of the current shader stays right; the same holds for SetVertexShader.
    m_stateCache.SetPixelShader(shader ? static_cast<D3DPixelShader*>(shader)->GetDeviceShader() : nullptr);
}

void D3DGraphicsDriver::SetVertexShader(Graphics::VertexShader* shader)
{
    m_stateCache.SetVertexShader(shader ? static_cast<D3DVertexShader*>(shader)->GetDeviceShader() : nullptr);
}

void D3DGraphicsDriver::SetTextureLoadSize(int32_t width, int32_t height)
{
    m_textureLoadWidth = width;
    m_textureLoadHeight = height;
}

// ---- States

void D3DGraphicsDriver::SetRenderState(uint32_t id, uint32_t value)
{
    m_stateCache.SetEngineRenderState(id, value);
}

void D3DGraphicsDriver::SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value)
{
    m_stateCache.SetEngineSamplerState(static_cast<uint32_t>(sampler), id, value);
}

void D3DGraphicsDriver::SetSamplerState(int32_t sampler, uint32_t id, uint32_t value)
{
    // A sampler of -1 means that there is none, and the call is ignored. Passed on, it would
    // become sampler 4294967295 in the unsigned cast of SetSamplerStateUnchecked, which leaves
    // this check to its callers.
    if (sampler != -1)
        SetSamplerStateUnchecked(sampler, id, value);
}

Graphics::GraphicsCapabilitiesDriver* D3DGraphicsDriver::GetCapabilitiesDriver()
{
    // The pointer is borrowed. The object is made in the constructor and lives as long as the
    // driver, also across a change of device.
    return m_capabilities.get();
}

uint32_t D3DGraphicsDriver::PackColour(const float* channels)
{
    return Graphics::PackColourChannels(channels);
}

// ---- Shader constants

void D3DGraphicsDriver::SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex, bool isFloat)
{
    if (vertex)
        isFloat ? SetVertexShaderConstantF(start, static_cast<const float*>(data), count)
                : SetVertexShaderConstantI(start, static_cast<const int32_t*>(data), count);
    else
        isFloat ? SetPixelShaderConstantF(start, static_cast<const float*>(data), count)
                : SetPixelShaderConstantI(start, static_cast<const int32_t*>(data), count);
}

void D3DGraphicsDriver::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    if (m_device)
        m_device->SetVertexShaderConstantF(start, data, count);
}

void D3DGraphicsDriver::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    if (m_device)
        m_device->SetVertexShaderConstantI(start, data, count);
}

void D3DGraphicsDriver::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    if (m_device)
        m_device->SetPixelShaderConstantF(start, data, count);
}

void D3DGraphicsDriver::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    if (m_device)
        m_device->SetPixelShaderConstantI(start, data, count);
}

// ---- Gamma

void D3DGraphicsDriver::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    if (!m_device || !red || !green || !blue)
        return;
    // Each channel of the ramp has 256 entries of 16 bits, so each of the three arrays must hold
    // 512 bytes. The sizes are taken from the ramp, not from the caller.
    D3DGAMMARAMP ramp;
    std::memcpy(ramp.red, red, sizeof ramp.red);
    std::memcpy(ramp.green, green, sizeof ramp.green);
    std::memcpy(ramp.blue, blue, sizeof ramp.blue);
    m_device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

// ---- The driver manager's operations

void D3DGraphicsDriver::SetDevice(IDirect3DDevice9* device)
{
    // What the staging cache holds for the old device has to go before the driver gives up its
    // reference, after which that device may no longer exist.
    if (m_device && m_device != device)
        D3DStagingCache::ReleaseAll(m_device);
    // The driver takes over the caller's reference without adding one. Setting the same device
    // again therefore needs a further reference from the caller, as the one held so far is
    // released here.
    if (m_device)
        m_device->Release();
    m_device = device;
    // Null leaves the driver without a device. The capabilities then keep the values of the last
    // one.
    if (!device)
        return;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    m_capabilities->SetDeviceCaps(caps);
    m_stateCache.Attach(device, caps);
}

bool D3DGraphicsDriver::NeedsNewDevice(const DeviceSettings& settings)
{
    // Adapter, device type and behaviour flags are fixed when Direct3D creates a device, so a
    // change in one of them needs a new device. Other differences, such as size or windowed mode,
    // can be taken over by a Reset.
    return settings.adapterOrdinal != m_settings->adapterOrdinal || settings.deviceType != m_settings->deviceType ||
           settings.behaviorFlags != m_settings->behaviorFlags;
}

bool D3DGraphicsDriver::SetDeviceSettings(const DeviceSettings& settings)
{
    // The copy becomes the base for what follows: RecoverLostDevice resets with these present
    // parameters, and KeepWindowedWithDevice reads the windowed state from them.
    m_settings = std::make_unique<DeviceSettings>(settings);
    return true;
}

void D3DGraphicsDriver::ReleaseResetables()
{
    {
        Multithreading::ScopedLock lock(m_resetablesLock);
        // The loop goes over a copy, so a change to m_resetables made from a callback would not
        // invalidate the iteration. The copy holds plain pointers, so a callback must not destroy
        // another resource of the list.
        const std::vector<D3DResetable*> resetables = m_resetables;
        for (D3DResetable* resetable : resetables)
            if (!resetable->m_released)
            {
                resetable->ReleaseDeviceObjects(m_device);
                resetable->m_released = true;
            }
    }
    // The style follows m_windowed, which must therefore already hold the mode that the coming
    // reset is meant to bring.
    SetWindowStyle();
}

void D3DGraphicsDriver::RestoreResetables()
{
    if (!m_device)
        return;
    {
        Multithreading::ScopedLock lock(m_resetablesLock);
        const std::vector<D3DResetable*> resetables = m_resetables;
        // Only what was released is made again: a resource made after the release already has
        // its device objects.
        for (D3DResetable* resetable : resetables)
            if (resetable->m_released)
            {
                // Cleared first: a resource that cannot make its objects again marks itself.
                resetable->m_released = false;
                resetable->OnResetDevice(m_device);
            }
    }
    // A Reset puts the device's states back to Direct3D's own defaults, so the engine's defaults
    // have to be applied again, after the resources are back.
    m_stateCache.ApplyDefaults(*this);
}

void D3DGraphicsDriver::SetWindowStyle()
{
    constexpr uint32_t kFullScreenStyle = Win32::kWsPopup | Win32::kWsVisible | Win32::kWsSysMenu;
    // Windowed mode gets the style the window had when the driver was made; full screen gets a
    // plain popup without frame or caption. The window is shown only while rendering is enabled.
    Win32::SetWindowLong(m_window, Win32::kGwlStyle, m_windowed ? m_windowStyle : kFullScreenStyle);
    if (Ydrin::GetGraphics().IsRenderingEnabled())
        Win32::ShowWindow(m_window, Win32::kSwShow);
}

// Does nothing. RecoverLostDevice calls it after a successful Reset and before the resources are
// made again, and ignores the answer.
void* D3DGraphicsDriver::AfterDeviceReset(IDirect3DDevice9*)
{
    return nullptr;
}

void D3DGraphicsDriver::RegisterResetable(D3DResetable* resetable)
{
    Multithreading::ScopedLock lock(m_resetablesLock);
    // The list does not own its entries, and its order is the order of creation, in which
    // resources are released and also made again.
    m_resetables.push_back(resetable);
}

void D3DGraphicsDriver::UnregisterResetable(D3DResetable* resetable)
{
    Multithreading::ScopedLock lock(m_resetablesLock);
    // Removes each entry equal to the pointer; a pointer that is not in the list changes nothing.
    std::erase(m_resetables, resetable);
}

size_t D3DGraphicsDriver::GetResetableCount()
{
    Multithreading::ScopedLock lock(m_resetablesLock);
    return m_resetables.size();
}

void D3DGraphicsDriver::ReadFilterCaps()
{
    if (!m_device)
        return;
    D3DCAPS9 caps{};
    m_device->GetDeviceCaps(&caps);
    const DWORD filters = caps.TextureFilterCaps;
    // In this mask bits 1, 2, 4, 5 and 7 are set for filters the device lacks, not for those it
    // has, and bit 8 is set on every device. With all linear filters but no anisotropic ones the
    // result is 256 + 4 + 32 = 0x124.
    uint32_t first = 1u << 8;
    if (!(filters & D3DPTFILTERCAPS_MAGFLINEAR))
        first |= 1u << 1;
    if (!(filters & D3DPTFILTERCAPS_MAGFANISOTROPIC))
        first |= 1u << 2;
    if (!(filters & D3DPTFILTERCAPS_MINFLINEAR))
        first |= 1u << 4;
    if (!(filters & D3DPTFILTERCAPS_MINFANISOTROPIC))
        first |= 1u << 5;
    if (!(filters & D3DPTFILTERCAPS_MIPFLINEAR))
        first |= 1u << 7;
    m_filterMasks[0] = first;
    // The second mask does not depend on the device; its value is 8 + 16 + 32 = 0x38.
    m_filterMasks[1] = (1u << 3) | (1u << 4) | (1u << 5);
}

void D3DGraphicsDriver::UpdatePixelAspectRatio()
{
    // The ratio starts at 1, and each early return below leaves it there: windowed mode, the
    // option that turns the correction off, or a desktop mode that cannot be read.
    m_pixelAspectRatio = 1.0f;
    if (!m_settings || m_settings->presentParameters.Windowed || Ydrin::GetOptions().GetBool(u"DisableAspectRatioCorrection"))
        return;
    Win32::DisplaySettings registry;
    // The stored desktop mode is read, not the current one, which in full screen would be the back
    // buffer's own mode and give a ratio of 1.
    if (!Win32::EnumDisplaySettings(nullptr, Win32::kEnumRegistrySettings, registry))
        return;
    // The size counts only if the fields mask says that both width and height were filled in.
    if ((registry.fields & (Win32::kDmPelsWidth | Win32::kDmPelsHeight)) != (Win32::kDmPelsWidth | Win32::kDmPelsHeight))
        return;
    const double W = registry.pelsWidth, H = registry.pelsHeight;
    const double w = m_settings->presentParameters.BackBufferWidth, h = m_settings->presentParameters.BackBufferHeight;
    // A size of 0 from a broken driver or settings would divide by zero: no correction then.
    if (W == 0 || H == 0 || w == 0 || h == 0)
        return;
    const bool rotated = (registry.fields & Win32::kDmDisplayOrientation) &&
                         (registry.displayOrientation == Win32::kDmdo90 || registry.displayOrientation == Win32::kDmdo270);
    // The ratio tells how much wider than high a back buffer pixel appears when stretched over the
    // desktop. A 1024 x 768 buffer on 1920 x 1080 gives 1.875 / 1.40625 = 1.333. A quarter turn
    // takes the reciprocal: a stored 1080 x 1920 with a 768 x 1024 buffer gives 1.333 instead of
    // 0.75.
    const double ratio = rotated ? (H / h) / (W / w) : (W / w) / (H / h);
    // Differences of up to 5 per cent are rounding between similar sizes and leave the ratio at 1.
    // A 1280 x 720 buffer on a 1366 x 768 desktop gives about 1.0005 and needs no correction.
    if (std::fabs(1.0 - ratio) > 0.05)
        m_pixelAspectRatio = static_cast<float>(ratio);
}

// ---- Device loss

bool D3DGraphicsDriver::WaitForResettableDevice()
{
    while (true)
    {
        const HRESULT result = m_device->TestCooperativeLevel();
        if (result == D3D_OK || result == D3DERR_DEVICENOTRESET)
            return true;
        if (result != D3DERR_DEVICELOST)
        {
            QM_LOG(Graphics, u"Device recovery: the device answered 0x%08X; it cannot be reset now",
                   static_cast<uint32_t>(result));
            return false;
        }
        if (D3DDriverStopping())
        {
            QM_LOG(Graphics, u"Device recovery: the program is stopping while the device is lost");
            return false;
        }
        m_sleep(kRecoveryPollMilliseconds);
    }
}

bool D3DGraphicsDriver::RecoverLostDevice()
{
    // A scene that was open when the device was lost cannot be ended any more. With the flag
    // cleared, the next BeginScene opens a new one.
    m_inScene = false;
    if (!m_device)
        return false;
    {
        // Held from the release to the end of the restore, so no other thread can add or remove a
        // resource while the copied list is in use.
        Multithreading::ScopedLock lock(m_resetablesLock);
        // Stays true on every failed way out, so that SetDisplayMode can report that a new size
        // was not taken. Only a complete recovery clears it.
        m_deviceLost = true;
        const std::vector<D3DResetable*> resetables = m_resetables;
        // A resetable released by an earlier attempt that failed is not released twice.
        for (D3DResetable* resetable : resetables)
            if (!resetable->m_released)
            {
                resetable->OnLostDevice(m_device);
                resetable->m_released = true;
            }
        if (!WaitForResettableDevice())
            return false;
        // This has to come after the release loop: Reset fails as long as a default-pool resource
        // still exists. The present parameters are those of the last settings recorded.
        const HRESULT reset = m_device->Reset(&m_settings->presentParameters);
        if (FAILED(reset))
        {
            // The resetables stay released; the front end tries again on a later frame.
            QM_LOG(Graphics, u"Device recovery: Reset failed with 0x%08X", static_cast<uint32_t>(reset));
            return false;
        }
        AfterDeviceReset(m_device);
        // There is no test of m_released as in RestoreResetables, because after the loop above
        // each resource in the copy is released, by this attempt or an earlier one.
        for (D3DResetable* resetable : resetables)
        {
            resetable->m_released = false;
            resetable->OnResetDevice(m_device);
        }
        m_deviceLost = false;
    }
    // Needed because the Reset cleared the device's states. The window style is set again as well,
    // so that the window matches the mode the device now has.
    m_stateCache.ApplyDefaults(*this);
    SetWindowStyle();
    return true;
}

// ---- Meshes

bool D3DGraphicsDriver::LoadXMesh(const char* fileName, Graphics::XMeshLists& lists)
{
    if (!m_device || !fileName)
        return false;
    const std::u16string wideName = Win32::FromUtf8(fileName);
    ID3DXMesh* mesh = nullptr;
    const HRESULT loaded =
        D3DXLoadMeshFromXW(wideName.c_str(), D3DXMESH_MANAGED, m_device, nullptr, nullptr, nullptr, nullptr, &mesh);
    if (FAILED(loaded) || !mesh)
    {
        const char16_t* why = loaded == D3DXFERR_BADFILETYPE    ? u"only the text form is read"
                              : loaded == D3DXFERR_FILENOTFOUND ? u"the file cannot be read"
                                                                : u"the file is cut or malformed";
        QM_LOG(Graphics, u"LoadXMesh: \"%hs\" is not loaded: %ls (0x%08X)", fileName, why, static_cast<uint32_t>(loaded));
        return false;
    }

    // Read into a copy: the caller's lists change only when the whole mesh was read.
    Graphics::XMeshLists read;
    bool ok = true;
    const DWORD vertexCount = mesh->GetNumVertices();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    uint32_t elementCount = 0;
    if (FAILED(mesh->GetDeclaration(declaration)))
        ok = false;
    // The declaration ends with an entry of stream 0xFF and type UNUSED. The limit on the count
    // keeps the loop inside the array if that entry is not found.
    while (ok && elementCount < MAX_FVF_DECL_SIZE && declaration[elementCount].Stream != 0xFF &&
           declaration[elementCount].Type != D3DDECLTYPE_UNUSED)
    {
        const D3DVERTEXELEMENT9& element = declaration[elementCount];
        // With a 32-byte vertex, a FLOAT2 at offset 24 ends at 32 and fits, while a FLOAT3 there
        // would end at 36 and is refused. This check is what allows D3DDriverReadElement to copy
        // without testing bounds.
        if (uint32_t(element.Offset) + Graphics::GetVertexElementSize(element.Type) > stride)
        {
            QM_LOG(Graphics, u"LoadXMesh: \"%hs\": element %u (usage %u) at offset %u does not fit the %u-byte vertex",
                   fileName, elementCount, uint32_t(element.Usage), uint32_t(element.Offset), stride);
            ok = false;
        }
        ++elementCount;
    }

    // The vertices read must lie inside the vertex buffer, as the indices inside the index buffer.
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    if (ok && SUCCEEDED(mesh->GetVertexBuffer(&vertexBuffer)))
    {
        D3DVERTEXBUFFER_DESC desc{};
        vertexBuffer->GetDesc(&desc);
        // GetVertexBuffer added a reference, which is given back as soon as the size is known. The
        // mesh keeps the buffer alive for the lock below.
        vertexBuffer->Release();
        // The product is taken in 64 bits, because in 32 bits 100000000 vertices of 64 bytes would
        // wrap from 6400000000 to 2105032704 and might pass the check.
        if (uint64_t(vertexCount) * stride > desc.Size)
        {
            QM_LOG(Graphics, u"LoadXMesh: \"%hs\": %u vertices of %u bytes overrun the %u-byte vertex buffer", fileName,
                   vertexCount, stride, desc.Size);
            ok = false;
        }
    }
    else
        ok = false;

    void* vertexData = nullptr;
    if (ok && SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertexData)))
    {
        const auto* bytes = static_cast<const uint8_t*>(vertexData);
        for (DWORD v = 0; v < vertexCount; ++v)
        {
            const uint8_t* vertex = bytes + size_t(v) * stride;
            // Counts the texture coordinate elements met within this vertex, so the first one goes
            // to list 0 and the second to list 1, in the order of the declaration. The usage index
            // is not looked at.
            uint32_t texcoordList = 0;
            for (uint32_t e = 0; e < elementCount; ++e)
            {
                const D3DVERTEXELEMENT9& element = declaration[e];
                // An element that is not of a float type still yields a value, (0, 0, 0, 1), so
                // each list keeps one entry per vertex and stays in step with the others.
                const Graphics::XMeshVector value = D3DDriverReadElement(vertex, element);
                switch (element.Usage)
                {
                case D3DDECLUSAGE_POSITION: read.positions.push_back(value); break;
                case D3DDECLUSAGE_NORMAL: read.normals.push_back(value); break;
                case D3DDECLUSAGE_TANGENT: read.tangents.push_back(value); break;
                case D3DDECLUSAGE_BINORMAL: read.binormals.push_back(value); break;
                case D3DDECLUSAGE_TEXCOORD:
                    // A list is added when the first vertex reaches it; later vertices find it
                    // there.
                    if (read.textureCoordinates.size() <= texcoordList)
                        read.textureCoordinates.resize(texcoordList + 1);
                    read.textureCoordinates[texcoordList++].push_back(value);
                    break;
                default: break;
                }
            }
        }
        mesh->UnlockVertexBuffer();
    }
    else
        ok = false;

    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    if (ok && SUCCEEDED(mesh->GetIndexBuffer(&indexBuffer)))
    {
        D3DINDEXBUFFER_DESC desc{};
        indexBuffer->GetDesc(&desc);
        const uint32_t indexSize = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
        // Three indices a face: 12 faces with 16-bit indices need 72 bytes. As with the vertices,
        // the sum is made in 64 bits and compared with the buffer's size before anything is read.
        const uint64_t needed = uint64_t(mesh->GetNumFaces()) * 3 * indexSize;
        void* indexData = nullptr;
        if (needed > desc.Size)
        {
            QM_LOG(Graphics, u"LoadXMesh: \"%hs\": %u faces need %llu index bytes; the index buffer holds %u", fileName,
                   mesh->GetNumFaces(), static_cast<unsigned long long>(needed), desc.Size);
            ok = false;
        }
        else if (SUCCEEDED(indexBuffer->Lock(0, 0, &indexData, D3DLOCK_READONLY)))
        {
            const size_t count = size_t(mesh->GetNumFaces()) * 3;
            read.indices.reserve(count);
            for (size_t i = 0; i < count; ++i)
            {
                // Both index widths end up in the same list, so callers need not know how the mesh
                // stored them.
                if (indexSize == 4)
                    read.indices.push_back(static_cast<const uint32_t*>(indexData)[i]);
                else
                    read.indices.push_back(static_cast<const uint16_t*>(indexData)[i]);
            }
            indexBuffer->Unlock();
        }
        else
            ok = false;
        // Reached whether the size check, the lock or the copying decided the outcome, so the
        // reference from GetIndexBuffer is given back in each case.
        indexBuffer->Release();
    }
    else
        ok = false;
    mesh->Release();
    if (!ok)
        return false;

    auto append = [](std::vector<Graphics::XMeshVector>& to, std::vector<Graphics::XMeshVector>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    // From here on nothing is refused any more. The new values go after what the lists already
    // hold, so one set of lists can take several meshes.
    append(lists.positions, read.positions);
    append(lists.normals, read.normals);
    append(lists.tangents, read.tangents);
    append(lists.binormals, read.binormals);
    // The outer list only grows. If the caller already has more texture coordinate lists than this
    // mesh, the extra ones are left as they are.
    if (lists.textureCoordinates.size() < read.textureCoordinates.size())
        lists.textureCoordinates.resize(read.textureCoordinates.size());
    for (size_t i = 0; i < read.textureCoordinates.size(); ++i)
        append(lists.textureCoordinates[i], read.textureCoordinates[i]);
    // The indices are appended as they were read, counted from this mesh's own first vertex.
    lists.indices.insert(lists.indices.end(), read.indices.begin(), read.indices.end());
    return true;
}
}
