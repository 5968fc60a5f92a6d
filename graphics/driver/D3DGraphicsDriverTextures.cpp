// The Direct3D driver's textures and render targets: creation in the engine's formats, pools and
// usages, destruction, copies between textures and targets, and binding.

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DRenderTarget.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/DriverTables.h"
#include "platform/d3d9/D3DX9Tex.h"
#include "platform/d3d9/D3DXImageDecode.h"

#include <algorithm>
#include <new>
#include <optional>

namespace D3DDriver
{
namespace
{
// What every texture creation checks first: a device, a known format and pool, a size, and no
// more levels than the chain has.
struct D3DTextureRequest
{
    // The engine's format number already looked up: the Direct3D format and the bytes per texel
    // that the texture objects are given.
    Graphics::TextureFormat format{};
    // Only a starting value: the 2D and cube creators overwrite it for render targets, and the
    // volume creators name the managed pool themselves.
    D3DPOOL pool = D3DPOOL_DEFAULT;
};

// Shared gate of the creators that are given a format number. The two sides serve different
// checks: the smallest one finds a zero in any dimension, the largest one sets the length of the
// mip chain. An empty result means that nothing was created, so the caller can return null without
// cleaning up.
std::optional<D3DTextureRequest> D3DDriverCheckTextureRequest(const char16_t* what, IDirect3DDevice9* device,
                                                              uint32_t largestSide, uint32_t smallestSide,
                                                              uint32_t levels, uint32_t format, uint32_t pool)
{
    if (!device)
    {
        QM_LOG(Graphics, u"%ls: no texture without a device", what);
        return std::nullopt;
    }
    // Both numbers are translated before the size checks, and an unknown one ends the request
    // without a message from here.
    const std::optional<Graphics::TextureFormat> translated = Graphics::TranslateTextureFormat(format);
    const std::optional<D3DPOOL> d3dPool = Graphics::TranslatePool(pool);
    if (!translated || !d3dPool)
        return std::nullopt;
    if (smallestSide == 0)
    {
        QM_LOG(Graphics, u"%ls: a texture needs a size of at least 1", what);
        return std::nullopt;
    }
    // The chain halves the largest side down to 1, so a 256 x 64 texture can have 9 levels (256,
    // 128, 64, 32, 16, 8, 4, 2, 1) and a request for 10 is refused. A count of 0 passes, and
    // Direct3D takes it as a request for the full chain.
    const uint32_t chain = Graphics::FullChainLength(largestSide);
    if (levels > chain)
    {
        QM_LOG(Graphics, u"%ls: %u levels are more than the %u of the chain", what, levels, chain);
        return std::nullopt;
    }
    return D3DTextureRequest{*translated, *d3dPool};
}

// The texture object around the Direct3D texture, which it takes over; without one (no memory) the
// Direct3D texture is let go.
template <class Texture, class Made>
Graphics::TextureInternal* D3DDriverFinishTexture(Made* made, Texture* texture, uint32_t format)
{
    // The callers allocate with the non-throwing new, so a null here means that the constructor
    // never ran and the reference from the device still belongs to this function.
    if (!made)
    {
        texture->Release();
        return nullptr;
    }
    // The constructors only receive the Direct3D format; the engine's own number is added here for
    // each kind of texture.
    made->SetFormat(format);
    return made;
}

// Also reached when the call reports success but hands back no texture, so the logged result is
// not necessarily an error code.
void D3DDriverLogRefused(const char16_t* what, uint32_t format, HRESULT result)
{
    QM_LOG(Graphics, u"%ls: the device refused a texture in format %u (0x%08X)", what, format,
           static_cast<uint32_t>(result));
}
}

// Checks the request, settles pool and usage, creates the Direct3D texture and wraps it. The pool
// that is used can differ from the one asked for, and the wrapper is told the one that was used.
Graphics::TextureInternal* D3DGraphicsDriver::CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels,
                                                              uint32_t usage, uint32_t format, uint32_t pool)
{
    std::optional<D3DTextureRequest> request = D3DDriverCheckTextureRequest(
        u"CreateTexture2D", m_device, std::max(width, height), std::min(width, height), levels, format, pool);
    if (!request)
        return nullptr;
    // Dynamic is the driver's choice: a render target lives in the default pool and is never
    // locked; any other default-pool texture is written through a staging copy, which needs it.
    DWORD d3dUsage = Graphics::TranslateUsageFlags(usage & ~Graphics::UsageDynamic);
    // Direct3D accepts the render target usage only in the default pool, so this flag wins over
    // the requested pool. The dynamic flag is not allowed for managed textures, which is why it
    // was stripped above and comes back only in the branch for plain default-pool textures. A
    // managed texture requested as dynamic is therefore created without it.
    if (usage & Graphics::UsageRenderTarget)
        request->pool = D3DPOOL_DEFAULT;
    else if (request->pool == D3DPOOL_DEFAULT)
        d3dUsage |= D3DUSAGE_DYNAMIC;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = m_device->CreateTexture(width, height, levels, d3dUsage, request->format.d3dFormat,
                                                   request->pool, &texture, nullptr);
    // The pointer is tested as well as the result, because the wrapper takes the texture over and
    // works on it from then on.
    if (FAILED(result) || !texture)
    {
        D3DDriverLogRefused(u"CreateTexture2D", format, result);
        return nullptr;
    }
    // The wrapper stores the usage and pool after the adjustments above, not the caller's values.
    auto* made = new (std::nothrow)
        D3DTexture2D(texture, static_cast<int32_t>(width), static_cast<int32_t>(height), levels, d3dUsage,
                     request->format.d3dFormat, static_cast<int32_t>(request->format.bytesPerTexel),
                     static_cast<int32_t>(request->pool), *this);
    return D3DDriverFinishTexture(made, texture, format);
}

// Same path as CreateTexture2D with one edge for both sides, as cube faces are square. The usage
// flags are translated as they come: a dynamic flag is neither removed nor added here.
Graphics::TextureInternal* D3DGraphicsDriver::CreateTextureCubeMap(uint32_t edge, uint32_t levels, uint32_t usage,
                                                                   uint32_t format, uint32_t pool)
{
    std::optional<D3DTextureRequest> request =
        D3DDriverCheckTextureRequest(u"CreateTextureCubeMap", m_device, edge, edge, levels, format, pool);
    if (!request)
        return nullptr;
    const DWORD d3dUsage = Graphics::TranslateUsageFlags(usage);
    // As for 2D textures, a render target has to live in the default pool, whatever the caller
    // named.
    if (usage & Graphics::UsageRenderTarget)
        request->pool = D3DPOOL_DEFAULT;
    IDirect3DCubeTexture9* texture = nullptr;
    const HRESULT result =
        m_device->CreateCubeTexture(edge, levels, d3dUsage, request->format.d3dFormat, request->pool, &texture, nullptr);
    if (FAILED(result) || !texture)
    {
        D3DDriverLogRefused(u"CreateTextureCubeMap", format, result);
        return nullptr;
    }
    auto* made = new (std::nothrow)
        D3DTextureCubeMap(texture, static_cast<int32_t>(edge), levels, d3dUsage, request->format.d3dFormat,
                          static_cast<int32_t>(request->format.bytesPerTexel), static_cast<int32_t>(request->pool),
                          *this);
    return D3DDriverFinishTexture(made, texture, format);
}

// Volume textures take no pool from the caller and are always managed, so the Direct3D runtime
// keeps a system memory copy and restores them after a device reset.
Graphics::TextureInternal* D3DGraphicsDriver::CreateTextureVolume(uint32_t width, uint32_t height, uint32_t depth,
                                                                  uint32_t levels, uint32_t usage, uint32_t format)
{
    // All three dimensions take part: 64 x 64 x 16 is measured by 64 and may have 7 levels, while
    // a depth of 0 is refused through the smallest side.
    std::optional<D3DTextureRequest> request =
        D3DDriverCheckTextureRequest(u"CreateTextureVolume", m_device, std::max({width, height, depth}),
                                     std::min({width, height, depth}), levels, format, Graphics::PoolManaged);
    if (!request)
        return nullptr;
    IDirect3DVolumeTexture9* texture = nullptr;
    const HRESULT result =
        m_device->CreateVolumeTexture(width, height, depth, levels, Graphics::TranslateUsageFlags(usage),
                                      request->format.d3dFormat, D3DPOOL_MANAGED, &texture, nullptr);
    if (FAILED(result) || !texture)
    {
        D3DDriverLogRefused(u"CreateTextureVolume", format, result);
        return nullptr;
    }
    auto* made = new (std::nothrow)
        D3DTextureVolume(texture, static_cast<int32_t>(width), static_cast<int32_t>(height),
                         static_cast<int32_t>(depth), levels, request->format.d3dFormat,
                         static_cast<int32_t>(request->format.bytesPerTexel), *this);
    return D3DDriverFinishTexture(made, texture, format);
}

// Lets D3DX decode an image file from memory into a managed volume texture. The requested size
// still has to be at least 1 in each dimension, because the shared check runs first.
Graphics::TextureInternal* D3DGraphicsDriver::CreateTextureVolumeFromMemory(uint32_t width, uint32_t height,
                                                                            uint32_t depth, uint32_t levels,
                                                                            uint32_t usage, uint32_t format,
                                                                            const void* data, uint32_t size)
{
    // Passing 0 here skips the comparison with the chain; the caller's level count goes to D3DX
    // below.
    std::optional<D3DTextureRequest> request =
        D3DDriverCheckTextureRequest(u"CreateTextureVolumeFromMemory", m_device, std::max({width, height, depth}),
                                     std::min({width, height, depth}), 0, format, Graphics::PoolManaged);
    if (!request)
        return nullptr;
    IDirect3DVolumeTexture9* texture = nullptr;
    // The default filters leave scaling and mip generation to D3DX, and the colour key of 0 turns
    // off colour keying. No image information or palette is asked for.
    const HRESULT result = D3DXCreateVolumeTextureFromFileInMemoryEx(
        m_device, data, size, width, height, depth, levels, Graphics::TranslateUsageFlags(usage),
        request->format.d3dFormat, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    if (FAILED(result) || !texture)
    {
        D3DDriverLogRefused(u"CreateTextureVolumeFromMemory", format, result);
        return nullptr;
    }
    // The file's levels decide the size within the one asked for, and how many levels there are.
    D3DVOLUME_DESC desc{};
    // Size and level count are read back from the finished texture, so that the wrapper describes
    // what exists and not what was requested.
    texture->GetLevelDesc(0, &desc);
    auto* made = new (std::nothrow)
        D3DTextureVolume(texture, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height),
                         static_cast<int32_t>(desc.Depth), texture->GetLevelCount(), request->format.d3dFormat,
                         static_cast<int32_t>(request->format.bytesPerTexel), *this);
    return D3DDriverFinishTexture(made, texture, format);
}

// Loads an ordinary image file as a managed 32-bit 2D texture. The size may be preset through the
// two stored load sizes; each one that is not above 0 leaves that side to the file. With 256
// stored as width and -1 as height, only the width is forced.
Graphics::TextureInternal* D3DGraphicsDriver::CreateTextureFromMemory(const void* data, uint32_t size)
{
    // The stored size is used once, also by a load that fails.
    const UINT width = m_textureLoadWidth > 0 ? static_cast<UINT>(m_textureLoadWidth) : D3DX_DEFAULT;
    const UINT height = m_textureLoadHeight > 0 ? static_cast<UINT>(m_textureLoadHeight) : D3DX_DEFAULT;
    // Cleared before the first early return, otherwise a load without a device or data would leave
    // its size to the next, unrelated image.
    m_textureLoadWidth = m_textureLoadHeight = -1;
    if (!m_device || !data)
        return nullptr;
    // DDS files have their own loader, which keeps their format, levels and kind; taken here they
    // would lose all three.
    if (D3DXIsDDS(static_cast<const uint8_t*>(data), size))
    {
        QM_LOG(Graphics, u"CreateTextureFromMemory: a DDS file goes through the DDS loader, not here");
        return nullptr;
    }
    IDirect3DTexture9* texture = nullptr;
    // The level count is left at the default, which gives a full mip chain, and the format is
    // fixed, so the file's own pixel format is converted to 8 bits per channel with alpha.
    const HRESULT result =
        D3DXCreateTextureFromFileInMemoryEx(m_device, data, size, width, height, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    if (FAILED(result) || !texture)
    {
        QM_LOG(Graphics, u"CreateTextureFromMemory: %u bytes are no image this loader reads (0x%08X)", size,
               static_cast<uint32_t>(result));
        return nullptr;
    }
    // The requested sides may have been D3DX_DEFAULT, which is no usable size, so the real one is
    // taken from level 0.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // Reverse lookup from the Direct3D format to the engine's number; 0 stands in when the table
    // has no entry.
    const uint32_t format = Graphics::FindTextureFormat(D3DFMT_A8R8G8B8).value_or(0);
    // Usage 0 and 4 bytes per texel match the fixed format and pool of the load above.
    auto* made = new (std::nothrow)
        D3DTexture2D(texture, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height),
                     texture->GetLevelCount(), 0, D3DFMT_A8R8G8B8, 4, static_cast<int32_t>(D3DPOOL_MANAGED), *this);
    return D3DDriverFinishTexture(made, texture, format);
}

void D3DGraphicsDriver::DestroyTexture(Graphics::TextureInternal* texture)
{
    // The texture makes the state cache forget its Direct3D texture before releasing it.
    delete texture;
}

// Copies through the device, which demands a source in system memory and a destination in the
// default pool. Other pairs are refused by Direct3D and only logged; the caller gets no result.
void D3DGraphicsDriver::UpdateTexture(Graphics::TextureInternal* source, Graphics::TextureInternal* destination)
{
    // The cast reaches the Direct3D side of any texture kind that has this mix-in and gives null
    // for a null argument or a foreign texture, so the test below covers all these cases.
    auto* from = dynamic_cast<D3DTextureMixIn*>(source);
    auto* to = dynamic_cast<D3DTextureMixIn*>(destination);
    if (!m_device || !from || !to || !from->GetBaseTexture() || !to->GetBaseTexture())
        return;
    const HRESULT result = m_device->UpdateTexture(from->GetBaseTexture(), to->GetBaseTexture());
    if (FAILED(result))
        QM_LOG(Graphics, u"UpdateTexture: the device refused the copy (0x%08X)", static_cast<uint32_t>(result));
}

void D3DGraphicsDriver::SetTexture(Graphics::TextureInternal* texture, uint32_t stage)
{
    // Null means unbinding the stage. That goes straight to the state cache, since there is no
    // texture object for the base class to work with.
    if (!texture)
    {
        m_stateCache.SetTexture(stage, nullptr, false);
        return;
    }
    Graphics::GraphicsDriver::SetTexture(texture, stage);
}

// Copies the whole back buffer onto the whole colour surface of the target. Nothing happens when
// the target, its colour surface, the device or the back buffer is not there.
void D3DGraphicsDriver::CopyBackBuffer(Graphics::RenderTarget* target, uint32_t backBufferIndex)
{
    if (!target || !m_device || !target->GetColourSurface())
        return;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, backBufferIndex, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return;
    const HRESULT result = m_device->StretchRect(backBuffer, nullptr, target->GetColourSurface(), nullptr, D3DTEXF_NONE);
    if (FAILED(result))
        QM_LOG(Graphics, u"CopyBackBuffer: the device refused the copy of back buffer %u (0x%08X)", backBufferIndex,
               static_cast<uint32_t>(result));
    // GetBackBuffer added a reference. It has to go after a refused copy too, because a back
    // buffer that is still referenced makes a later device reset fail.
    backBuffer->Release();
}

// Wraps a back buffer and the device's current depth surface. The references obtained here pass to
// the target, which releases them itself. The second parameter is not used.
Graphics::RenderTarget* D3DGraphicsDriver::CreateBackBufferTarget(uint32_t backBufferIndex, uint32_t)
{
    if (!m_device)
        return nullptr;
    IDirect3DSurface9* colour = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, backBufferIndex, D3DBACKBUFFER_TYPE_MONO, &colour)) || !colour)
    {
        QM_LOG(Graphics, u"CreateBackBufferTarget: swap chain 0 has no back buffer %u", backBufferIndex);
        return nullptr;
    }
    // A device without a depth surface reports a failure here. That is a valid case, and the
    // target is then made with colour only.
    IDirect3DSurface9* depth = nullptr;
    if (FAILED(m_device->GetDepthStencilSurface(&depth)))
        depth = nullptr;
    // The depth surface is marked as shared because it belongs to the device. The index is kept so
    // that the target can fetch the same back buffer again after a reset.
    auto* target = new (std::nothrow) D3DRenderTarget(colour, depth, true, *this, true,
                                                      static_cast<int32_t>(backBufferIndex));
    // Without a target nobody has taken over the two references, so they are given back here.
    if (!target)
    {
        colour->Release();
        if (depth)
            depth->Release();
    }
    return target;
}

// Makes level 0 of a 2D texture drawable and adds depth according to the kind. A failure to get
// the colour surface ends the creation, while a failure to get depth still yields a target.
Graphics::RenderTarget* D3DGraphicsDriver::CreateRenderTarget(Graphics::TextureInternal* texture, uint32_t depthKind,
                                                              uint32_t depthFormat)
{
    // Cube and volume textures turn into null here and are refused together with a null argument.
    auto* texture2D = dynamic_cast<D3DTexture2D*>(texture);
    if (!m_device || !texture2D || !texture2D->GetTexture())
    {
        QM_LOG(Graphics, u"CreateRenderTarget: a render target needs a 2D texture with its device texture");
        return nullptr;
    }
    IDirect3DSurface9* colour = nullptr;
    if (FAILED(texture2D->GetTexture()->GetSurfaceLevel(0, &colour)) || !colour)
    {
        QM_LOG(Graphics, u"CreateRenderTarget: level 0 of the texture has no surface");
        return nullptr;
    }
    // DepthOfDevice borrows the device's depth surface and still ends with none if that one is
    // multisampled. DepthOwn creates a surface, and any other kind leaves the target without
    // depth.
    IDirect3DSurface9* depth = nullptr;
    if (depthKind == D3DRenderTarget::DepthOfDevice)
        depth = D3DRenderTarget::DeviceDepthForTexture(m_device);
    else if (depthKind == D3DRenderTarget::DepthOwn)
    {
        // The depth surface has the texture's size and no multisampling, because colour and depth
        // have to agree in multisample type when drawing. The TRUE lets the driver discard the
        // depth contents when another depth surface is set, so they must not be expected to
        // survive a switch of targets.
        const std::optional<Graphics::TextureFormat> format = Graphics::TranslateTextureFormat(depthFormat);
        if (!format || FAILED(m_device->CreateDepthStencilSurface(
                           static_cast<UINT>(texture2D->GetWidth()), static_cast<UINT>(texture2D->GetHeight()),
                           format->d3dFormat, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr)))
        {
            QM_LOG(Graphics, u"CreateRenderTarget: no depth surface in format %u; the target has none", depthFormat);
            depth = nullptr;
        }
    }
    // Everything except DepthOwn counts as shared, also a target with no depth at all. The kind
    // itself is stored too, since it decides how depth is obtained again after a reset.
    auto* target = new (std::nothrow)
        D3DRenderTarget(colour, depth, depthKind != D3DRenderTarget::DepthOwn, *this, 0, texture2D,
                        static_cast<int32_t>(depthKind));
    // The constructor did not run, so both surface references are still held here.
    if (!target)
    {
        colour->Release();
        if (depth)
            depth->Release();
    }
    return target;
}

void D3DGraphicsDriver::DestroyRenderTarget(Graphics::RenderTarget* target)
{
    // The target leaves the front end's table of bound targets before its surfaces go.
    delete target;
}

// Takes the render target off the given index. Direct3D 9 accepts null only for indices above 0,
// as target 0 has to stay set.
void D3DGraphicsDriver::ResetRenderTarget(uint32_t index)
{
    if (m_device)
        m_device->SetRenderTarget(index, nullptr);
}

// Copies between the colour surfaces of two targets, scaling where the rectangles differ in size.
// A null rectangle stands for the whole surface.
void D3DGraphicsDriver::StretchRenderTarget(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                                            const RECT* sourceRect, const RECT* destinationRect, uint32_t filter)
{
    if (!m_device || !source || !destination || !source->GetColourSurface() || !destination->GetColourSurface())
        return;
    // A filter number without a Direct3D counterpart drops the copy without a message from here.
    const std::optional<D3DTEXTUREFILTERTYPE> d3dFilter = Graphics::TranslateFilter(filter);
    if (!d3dFilter)
        return;
    const HRESULT result = m_device->StretchRect(source->GetColourSurface(), sourceRect,
                                                 destination->GetColourSurface(), destinationRect, *d3dFilter);
    if (FAILED(result))
        QM_LOG(Graphics, u"StretchRenderTarget: the device refused the copy (0x%08X)", static_cast<uint32_t>(result));
}
}
