/*
 * Locks, unlocks, measures and releases Direct3D 9 textures of the 2D, cube and volume kinds. For
 * 2D and cube textures m_poolKind picks the path in both Lock and Unlock, so it must not change
 * between the two; the default pool goes through m_staged and the rest straight to the device. A
 * null texture pointer is the released state, which each method here that uses the pointer tests
 * for. Release runs through ReleaseBaseTexture in the shared mix-in, and a destructor ends the
 * render target before it. Footprints are worked out from the stored sizes, not asked of the
 * device.
 */
#include "graphics/driver/D3DTexture.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/StateCache.h"

#include <algorithm>
#include <limits>

namespace D3DDriver
{
namespace
{
// Footprints are reported in 32 bits, and a plain cast would wrap to a small number. A cube of
// edge 16384 with 4 bytes per texel has 6442450944 bytes in level 0 alone and is reported as
// 4294967295.
uint32_t D3DTextureClampBytes(uint64_t bytes)
{
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
}

// The sum of base / ratio^i for the levels after the first: each term divided on its own.
uint64_t D3DTextureLevelSum(uint64_t base, uint32_t levelCount, uint64_t ratio, uint64_t wholeChainNumerator,
                            uint64_t wholeChainDenominator)
{
    // Level count 0 stands for the whole chain, taken as the limit of the series instead of a
    // loop. With ratio 4, a base of 262144 gives 262144 * 4 / 3 = 349525.
    if (levelCount == 0)
        return base * wholeChainNumerator / wholeChainDenominator;
    uint64_t total = base;
    uint64_t divisor = 1;
    for (uint32_t level = 1; level < levelCount; ++level)
    {
        // Stops once the next divisor would exceed base, since that term and the later ones divide
        // to 0; it also keeps divisor from overflowing on a large level count. Base 64, ratio 4
        // and 5 levels add 64 + 16 + 4 + 1 = 85, then stop because 64 > 16. A base of 0 stops at
        // once with 0.
        if (divisor > base / ratio)
            break;
        divisor *= ratio;
        total += base / divisor;
    }
    return total;
}

// For log text only; a value that is none of the three named pools also reads as scratch.
const char16_t* D3DTexturePoolName(int32_t poolKind)
{
    switch (poolKind)
    {
    case Graphics::PoolDefault: return u"default";
    case Graphics::PoolManaged: return u"managed";
    case Graphics::PoolSystemMemory: return u"system-memory";
    default: return u"scratch";
    }
}

// A surface the staging upload writes into, or null.
template <class Get>
IDirect3DSurface9* D3DTextureSurface(Get get)
{
    // The getters passed in (GetSurfaceLevel, GetCubeMapSurface) add a reference to the surface,
    // so whoever receives the result has one to release.
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(get(&surface)))
        return nullptr;
    return surface;
}
}

uint64_t TextureDeviceBytes(uint32_t width, uint32_t height, uint32_t faces, uint32_t levelCount,
                            int32_t bytesPerTexel, D3DFORMAT format)
{
    // For block formats bytesPerTexel is multiplied by the number of blocks, so it has to be the
    // bytes of one block. 256 x 256 at 8 bytes gives 64 * 64 * 8 = 32768 for level 0.
    if (Graphics::IsBlockCompressed(format))
    {
        width /= 4;
        height /= 4;
    }
    // Widening width first makes the whole product 64-bit. A negative bytesPerTexel counts as 0;
    // cast directly, it would become a huge number.
    const uint64_t base = uint64_t{width} * height * static_cast<uint64_t>(std::max(bytesPerTexel, 0)) * faces;
    return D3DTextureLevelSum(base, levelCount, 4, 4, 3);
}

// Three dimensions halve per level, hence ratio 8 and the limit 8/7. A 64 x 64 x 64 volume at 4
// bytes with 2 levels is 1048576 + 131072 = 1179648.
uint64_t VolumeDeviceBytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount,
                           int32_t bytesPerTexel)
{
    const uint64_t base = uint64_t{width} * height * depth * static_cast<uint64_t>(std::max(bytesPerTexel, 0));
    return D3DTextureLevelSum(base, levelCount, 8, 8, 7);
}

// ---- D3DTextureMixIn

D3DTextureMixIn::D3DTextureMixIn(D3DGraphicsDriver& driver) : m_d3dDriver(driver), m_samplerCache(driver.GetStateCache())
{
}

// Returns true in every case, also for a negative stage, so the result does not tell whether
// something was bound. A released texture passes null on to the state cache.
bool D3DTextureMixIn::BindBaseTexture(int32_t stage)
{
    if (stage >= 0)
        m_samplerCache.SetTexture(static_cast<DWORD>(stage), GetBaseTexture(), false);
    return true;
}

// Forget runs before Release, while the pointer still names a live object; afterwards the cache
// could hold an address that Direct3D may reuse for another texture. Clearing the caller's pointer
// makes a second call harmless, as when a destructor follows ReleaseDeviceObjects. The template
// body is in this source file, so only code here can use it.
template <class Texture>
void D3DTextureMixIn::ReleaseBaseTexture(Texture*& texture)
{
    if (!texture)
        return;
    m_samplerCache.Forget(texture);
    texture->Release();
    texture = nullptr;
}

// Only the device bytes go to the collector; the system bytes are fetched because the call returns
// both.
void D3DTextureMixIn::ReportBaseTexture(Graphics::DeviceMemoryCollector& collector,
                                        Graphics::IMemoryFootprint& footprint)
{
    uint32_t systemBytes = 0, videoBytes = 0;
    footprint.GetMemoryFootprint(systemBytes, videoBytes);
    collector.Add(GetBaseTexture(), videoBytes);
}

void D3DTextureMixIn::DestroyRenderTarget(Graphics::TextureInternal& texture)
{
    Graphics::RenderTarget* target = texture.GetRenderTarget();
    if (!target)
        return;
    // The link is cleared before the driver destroys the target, so the texture does not point at
    // a dead target during or after that call.
    texture.SetRenderTarget(nullptr);
    m_d3dDriver.DestroyRenderTarget(target);
}

// ---- D3DTexture2D

D3DTexture2D::D3DTexture2D(IDirect3DTexture9* texture, int32_t width, int32_t height, uint32_t levelCount, DWORD usage,
                           D3DFORMAT format, int32_t bytesPerTexel, int32_t poolKind, D3DGraphicsDriver& driver)
    : Graphics::Texture2D(levelCount), D3DTextureMixIn(driver), D3DResetable(driver), m_width(width),
      m_height(height), m_texture(texture), m_usage(usage), m_d3dFormat(format), m_bytesPerTexel(bytesPerTexel),
      m_poolKind(poolKind)
{
}

// The target draws into the texture, so it has to end while the Direct3D texture is still held.
D3DTexture2D::~D3DTexture2D()
{
    DestroyRenderTarget(*this);
    ReleaseBaseTexture(m_texture);
}

void D3DTexture2D::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this));
    videoBytes = D3DTextureClampBytes(TextureDeviceBytes(static_cast<uint32_t>(m_width),
                                                         static_cast<uint32_t>(m_height), 1, m_levelCount,
                                                         m_bytesPerTexel, m_d3dFormat));
}

void D3DTexture2D::Lock(uint32_t level, const RECT* rect, Graphics::LockedRect& locked, uint32_t flags)
{
    // Cleared before the first check, so each early return leaves a null pointer. Lock returns
    // nothing, which makes that pointer the caller's only sign of failure.
    locked = Graphics::LockedRect{};
    if (!m_texture)
        return;
    uint32_t levelWidth = 0, levelHeight = 0;
    if (!GetLevelSize(level, levelWidth, levelHeight))
    {
        QM_LOG(Graphics, u"A 2D texture lock of level %u is beyond its %u levels", level, GetChainLength());
        return;
    }
    // The checks and the staging path need an actual rectangle, so a null one becomes the whole
    // level, for example (0, 0)-(64, 64) at level 2 of a 256 x 256 texture.
    const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(levelWidth), static_cast<LONG>(levelHeight)};
    if (!Graphics::RectInsideLevel(area, levelWidth, levelHeight))
    {
        QM_LOG(Graphics, u"A 2D texture lock of (%d, %d)-(%d, %d) is empty or outside level %u of %u x %u", area.left,
               area.top, area.right, area.bottom, level, levelWidth, levelHeight);
        return;
    }
    const DWORD d3dFlags = Graphics::TranslateLockFlags(flags);
    if (m_poolKind != Graphics::PoolDefault)
    {
        D3DLOCKED_RECT direct{};
        // The device gets null when the caller gave no rectangle, not the filled-in area, and so
        // locks the full level.
        const HRESULT result = m_texture->LockRect(level, &direct, rect ? &area : nullptr, d3dFlags);
        if (FAILED(result) || !direct.pBits)
        {
            QM_LOG(Graphics, u"The device refused a lock of level %u of a %ls texture (0x%08X)", level,
                   D3DTexturePoolName(m_poolKind), static_cast<uint32_t>(result));
            return;
        }
        locked = Graphics::LockedRect{direct.Pitch, direct.pBits};
        return;
    }
    // A default-pool lock hands out staging memory; the texels reach the level only in Unlock for
    // the same level. Face is 0 because a 2D texture has just one.
    m_staged.Lock(m_d3dDriver.GetDevice(), 0, level, levelWidth, levelHeight, m_d3dFormat, area, d3dFlags, locked);
}

void D3DTexture2D::Unlock(uint32_t level)
{
    if (m_poolKind != Graphics::PoolDefault)
    {
        if (m_texture)
            m_texture->UnlockRect(level);
        return;
    }
    // The staged unlock runs even when the texture was released after the lock. The destination
    // surface is looked up inside the callback, which gives null in that case.
    m_staged.Unlock(m_d3dDriver.GetDevice(), 0, level, [&] {
        return m_texture ? D3DTextureSurface([&](IDirect3DSurface9** out) { return m_texture->GetSurfaceLevel(level, out); })
                         : nullptr;
    });
}

void D3DTexture2D::OnLostDevice(IDirect3DDevice9* device)
{
    // Only the default pool is lost with the device; the texture manager loads such textures
    // again, a render target makes its own texture again.
    if (m_poolKind == Graphics::PoolDefault)
        ReleaseDeviceObjects(device);
}

// Releases whatever the pool; the pool test is in OnLostDevice. Size, usage, format and level
// count stay, and RecreateDeviceTexture builds on them.
void D3DTexture2D::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    ReleaseBaseTexture(m_texture);
}

bool D3DTexture2D::RecreateDeviceTexture(IDirect3DDevice9* device, int32_t width, int32_t height)
{
    // A texture still held counts as success without comparing sizes, so a resize takes effect
    // only if the old texture was released first.
    if (m_texture)
        return true;
    if (!device)
        return false;
    // Created into a local, so a refusal leaves the object released with its old size and pool.
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), m_levelCount,
                                                 m_usage, m_d3dFormat, D3DPOOL_DEFAULT, &texture, nullptr);
    if (FAILED(result) || !texture)
    {
        QM_LOG(Graphics, u"A render-target texture of %d x %d could not be made again (0x%08X)", width, height,
               static_cast<uint32_t>(result));
        return false;
    }
    // Compared before the new size is stored below; a CPU copy of the old dimensions would not
    // match the new texture.
    if (width != m_width || height != m_height)
        DiscardCpuCopy();
    m_texture = texture;
    m_width = width;
    m_height = height;
    // Lock and Unlock choose their path by this field, so it has to agree with the D3DPOOL_DEFAULT
    // used in the creation above.
    m_poolKind = Graphics::PoolDefault;
    return true;
}

// ---- D3DTextureCubeMap

D3DTextureCubeMap::D3DTextureCubeMap(IDirect3DCubeTexture9* texture, int32_t edgeLength, uint32_t levelCount,
                                     DWORD usage, D3DFORMAT format, int32_t bytesPerTexel, int32_t poolKind,
                                     D3DGraphicsDriver& driver)
    : Graphics::TextureCubeMap(levelCount), D3DTextureMixIn(driver), D3DResetable(driver), m_edgeLength(edgeLength),
      m_cubeTexture(texture), m_usage(usage), m_d3dFormat(format), m_bytesPerTexel(bytesPerTexel),
      m_poolKind(poolKind)
{
}

D3DTextureCubeMap::~D3DTextureCubeMap()
{
    DestroyRenderTarget(*this);
    ReleaseBaseTexture(m_cubeTexture);
}

void D3DTextureCubeMap::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this));
    const auto edge = static_cast<uint32_t>(m_edgeLength);
    // Cube faces are square, so the edge serves as both width and height, and the 6 faces multiply
    // level 0 before the levels are summed.
    videoBytes = D3DTextureClampBytes(TextureDeviceBytes(edge, edge, 6, m_levelCount, m_bytesPerTexel, m_d3dFormat));
}

void D3DTextureCubeMap::Lock(uint32_t face, uint32_t level, const RECT* rect, Graphics::LockedRect& locked,
                             uint32_t flags)
{
    locked = Graphics::LockedRect{};
    if (!m_cubeTexture)
        return;
    // Faces run from 0 to 5, negative Z being the last. The level is checked here as well, before
    // it is used as a shift count below.
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= GetChainLength())
    {
        QM_LOG(Graphics, u"A cube-map lock of face %u level %u is outside its 6 faces of %u levels", face, level,
               GetChainLength());
        return;
    }
    // Each level halves the edge, rounding down but never below 1: an edge of 256 is 32 at level
    // 3.
    const uint32_t edge = std::max(1u, static_cast<uint32_t>(m_edgeLength) >> level);
    const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(edge), static_cast<LONG>(edge)};
    if (!Graphics::RectInsideLevel(area, edge, edge))
    {
        QM_LOG(Graphics, u"A cube-map lock of (%d, %d)-(%d, %d) is empty or outside level %u of edge %u", area.left,
               area.top, area.right, area.bottom, level, edge);
        return;
    }
    const DWORD d3dFlags = Graphics::TranslateLockFlags(flags);
    if (m_poolKind != Graphics::PoolDefault)
    {
        D3DLOCKED_RECT direct{};
        const HRESULT result = m_cubeTexture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &direct,
                                                       rect ? &area : nullptr, d3dFlags);
        if (FAILED(result) || !direct.pBits)
        {
            QM_LOG(Graphics, u"The device refused a lock of face %u level %u of a cube map (0x%08X)", face, level,
                   static_cast<uint32_t>(result));
            return;
        }
        locked = Graphics::LockedRect{direct.Pitch, direct.pBits};
        return;
    }
    // Face and level together identify the staged lock, so Unlock has to be given the same pair.
    m_staged.Lock(m_d3dDriver.GetDevice(), face, level, edge, edge, m_d3dFormat, area, d3dFlags, locked);
}

void D3DTextureCubeMap::Unlock(uint32_t face, uint32_t level)
{
    if (m_poolKind != Graphics::PoolDefault)
    {
        if (m_cubeTexture)
            m_cubeTexture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        return;
    }
    m_staged.Unlock(m_d3dDriver.GetDevice(), face, level, [&] {
        return m_cubeTexture ? D3DTextureSurface([&](IDirect3DSurface9** out) {
            return m_cubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, out);
        })
                             : nullptr;
    });
}

// The lost-device handler of this class is empty, so the texture goes only through this call or
// the destructor.
void D3DTextureCubeMap::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    ReleaseBaseTexture(m_cubeTexture);
}

// ---- D3DTextureVolume

D3DTextureVolume::D3DTextureVolume(IDirect3DVolumeTexture9* texture, int32_t width, int32_t height, int32_t depth,
                                   uint32_t levelCount, D3DFORMAT format, int32_t bytesPerTexel,
                                   D3DGraphicsDriver& driver)
    : Graphics::TextureVolume(levelCount), D3DTextureMixIn(driver), D3DResetable(driver), m_width(width),
      m_height(height), m_depth(depth), m_volumeTexture(texture), m_d3dFormat(format), m_bytesPerTexel(bytesPerTexel)
{
}

D3DTextureVolume::~D3DTextureVolume()
{
    DestroyRenderTarget(*this);
    ReleaseBaseTexture(m_volumeTexture);
}

void D3DTextureVolume::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this));
    videoBytes = D3DTextureClampBytes(VolumeDeviceBytes(static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height),
                                                        static_cast<uint32_t>(m_depth), m_levelCount,
                                                        m_bytesPerTexel));
}

// There is no pool choice and no staging here. The box is not checked against the level but handed
// to the device as it is, and null locks the whole level.
void D3DTextureVolume::Lock(uint32_t level, const D3DBOX* box, Graphics::LockedBox& locked, uint32_t flags)
{
    locked = Graphics::LockedBox{};
    if (!m_volumeTexture)
        return;
    if (level >= GetChainLength())
    {
        QM_LOG(Graphics, u"A volume lock of level %u is beyond its %u levels", level, GetChainLength());
        return;
    }
    D3DLOCKED_BOX direct{};
    const HRESULT result = m_volumeTexture->LockBox(level, &direct, box, Graphics::TranslateLockFlags(flags));
    if (FAILED(result) || !direct.pBits)
    {
        QM_LOG(Graphics, u"The device refused a lock of level %u of a volume texture (0x%08X)", level,
               static_cast<uint32_t>(result));
        return;
    }
    // Two pitches are needed to step through a volume: the texel row y of slice z starts at z *
    // SlicePitch + y * RowPitch bytes from the pointer.
    locked = Graphics::LockedBox{direct.RowPitch, direct.SlicePitch, direct.pBits};
}

void D3DTextureVolume::Unlock(uint32_t level)
{
    if (m_volumeTexture)
        m_volumeTexture->UnlockBox(level);
}

void D3DTextureVolume::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    ReleaseBaseTexture(m_volumeTexture);
}
}
