/*
 * Implements the resources a Direct3D 9 device hands out, from creation through locking and
 * copying to final release. Creation calls check their arguments, give injected faults a chance to
 * fail them, test the size where memory matters, then register an object with World, which keeps
 * the record after release. Texels and buffer bytes live in ordinary memory; an unlock that ends a
 * writing lock passes the changed range to the renderer, and a surface lock first fetches what GL
 * has drawn. Without a renderer the same calls work on that memory alone. Objects reach their
 * device through a check that it is not gone, so they can outlive it.
 */
#include "platform/d3d9/Objects.h"

#include "platform/d3d9/Arguments.h"
#include "platform/d3d9/ShaderTranslator.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace D3D9StandIn
{
namespace
{
DeviceImpl* D3D9LiveDevice(const ObjectBase& object)
{
    return object.device && !object.device->gone ? object.device : nullptr;
}

// Clears the caller's pointer before anything can fail, so a failed call leaves null there and not
// an old value.
HRESULT D3D9DeviceOut(const ObjectBase& object, IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    DeviceImpl* device = D3D9LiveDevice(object);
    if (!device)
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DDevice9>(device, out);
}

// Journals a call on an object as its id followed by the arguments: object 7 with arguments "0,
// 16" gives "#7, 0, 16", and with none just "#7". The text is built inside a lambda that Note
// receives. An object whose device is gone journals nothing.
void D3D9NoteOn(const ObjectBase& object, const char* name, const std::string& arguments)
{
    if (DeviceImpl* device = D3D9LiveDevice(object))
        device->Note(name, [&] { return "#" + std::to_string(object.id) + (arguments.empty() ? "" : ", ") + arguments; });
}

// An injected lock failure: the real result, and nothing to write through.
std::optional<HRESULT> D3D9LockFault(DWORD flags)
{
    // The code offered as the failure depends on the flags: a caller that asked not to wait is
    // told the resource is busy, others get an invalid call.
    return World::Get().TakeFault(FaultPoint::Lock,
                                  (flags & D3DLOCK_DONOTWAIT) ? D3DERR_WASSTILLDRAWING : D3DERR_INVALIDCALL);
}

// Copies a rectangle between texels of one format (block formats in whole blocks).
void D3D9CopyTexels(const Texels& source, RECT rect, Texels& dest, LONG destX, LONG destY, uint32_t slice = 0)
{
    const FormatInfo info = DescribeFormat(source.format);
    if (info.block)
    {
        rect = RECT{rect.left / 4, rect.top / 4, (rect.right + 3) / 4, (rect.bottom + 3) / 4};
        destX /= 4;
        destY /= 4;
    }
    // From here on a unit is a texel or a block, whichever info.bytes measures, and Row takes the
    // row in that same unit. Copying row by row allows the two sides to have different pitches.
    const size_t bytes = size_t(rect.right - rect.left) * info.bytes;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        std::memcpy(dest.Row(static_cast<uint32_t>(destY + y - rect.top), slice) + size_t(destX) * info.bytes,
                    source.Row(static_cast<uint32_t>(y), slice) + size_t(rect.left) * info.bytes, bytes);
}

// The extent comes from the source alone, so the destination must have at least its width, height
// and depth. Callers compare the sizes beforehand.
void D3D9CopyWhole(const Texels& source, Texels& dest)
{
    const RECT all{0, 0, static_cast<LONG>(source.width), static_cast<LONG>(source.height)};
    for (uint32_t slice = 0; slice < source.depth; ++slice)
        D3D9CopyTexels(source, all, dest, 0, 0, slice);
}

// True for a non-empty rectangle within 0,0 to width,height, with right and bottom exclusive. The
// sign tests come first: once left is at least 0 and right is greater, the casts to unsigned
// cannot turn a negative edge into a large value.
bool D3D9RectInside(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// For block formats the near edges must be multiples of 4, and the far ones too unless they touch
// the texture's edge. On a level 6 texels wide, 4 to 6 passes and 0 to 5 does not. Other formats
// pass with no condition.
bool D3D9BlockAligned(const RECT& rect, const Texels& texels)
{
    if (!DescribeFormat(texels.format).block)
        return true;
    return rect.left % 4 == 0 && rect.top % 4 == 0 &&
           (rect.right % 4 == 0 || static_cast<UINT>(rect.right) == texels.width) &&
           (rect.bottom % 4 == 0 || static_cast<UINT>(rect.bottom) == texels.height);
}

// Counts the levels down to 1 by 1 by 1, halving the largest side and rounding down. 256 by 64
// gives 9 levels, and a largest side of 5 gives 3 (5, 2, 1).
UINT D3D9MipCount(UINT width, UINT height, UINT depth)
{
    UINT largest = std::max({width, height, depth}), count = 1;
    while (largest > 1)
    {
        largest /= 2;
        ++count;
    }
    return count;
}

// The tightly packed size of a level, without pitch padding. A block format takes at least one
// block each way, so a 2 by 2 level still costs a whole block. The first factor is widened to 64
// bits so that the product is not computed in 32.
uint64_t D3D9LevelBytes(D3DFORMAT format, UINT width, UINT height, UINT depth)
{
    const FormatInfo info = DescribeFormat(format);
    if (info.block)
        return uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4) * info.bytes * depth;
    return uint64_t(width) * height * depth * info.bytes;
}

// Starts with a reference count of 1, which stands for the reference the creating call gives its
// caller.
template <class T>
ObjectRecord D3D9ResourceRecord(ObjectKind kind, T width, T height, T depth, T levels, D3DFORMAT format, DWORD usage,
                                D3DPOOL pool, uint32_t deviceId)
{
    ObjectRecord record;
    record.kind = kind;
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.levels = levels;
    record.format = format;
    record.usage = usage;
    record.pool = pool;
    record.refCount = 1;
    record.deviceId = deviceId;
    return record;
}

// The checks every texture creation makes; `levels` comes back as the count to create.
HRESULT D3D9CheckTexture(DeviceImpl& device, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT& levels,
                         DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    // A usage bit outside this set is refused. The later format query gets the same bits without
    // D3DUSAGE_DMAP.
    constexpr DWORD kTextureUsage =
        D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP;
    const D3DCAPS9& caps = device.caps;
    // One limit serves every side: the volume extent for volumes, and the texture width for the
    // others, whose heights are held to it as well.
    const UINT largest = type == D3DRTYPE_VOLUMETEXTURE ? caps.MaxVolumeExtent : caps.MaxTextureWidth;
    if (width == 0 || height == 0 || depth == 0 || width > largest || height > largest || depth > largest ||
        pool > D3DPOOL_SCRATCH || (usage & ~kTextureUsage) != 0)
        return D3DERR_INVALIDCALL;
    const DWORD targetUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    // Render targets and depth buffers live in the default pool, one texture cannot be both, and a
    // volume can be neither. Dynamic use is refused for managed textures.
    if ((targetUsage && pool != D3DPOOL_DEFAULT) ||
        targetUsage == (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) ||
        (type == D3DRTYPE_VOLUMETEXTURE && targetUsage))
        return D3DERR_INVALIDCALL;
    // A generated chain has one level as far as the caller can see, so 0 and 1 are the only counts
    // accepted with this usage.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (levels > 1 || pool == D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL;
    const FormatInfo info = DescribeFormat(format);
    if (!info.known)
        return D3DERR_INVALIDCALL;
    // Scratch textures skip the adapter's answer, so any known format will do for them if the
    // other checks pass.
    if (pool != D3DPOOL_SCRATCH &&
        FAILED(device.direct3D->CheckDeviceFormat(device.creation.AdapterOrdinal, device.creation.DeviceType,
                                                  device.displayMode.Format,
                                                  usage & (kTextureUsage & ~D3DUSAGE_DMAP), type, format)))
        return D3DERR_INVALIDCALL;
    if (info.block && (width % 4 != 0 || height % 4 != 0))
        return D3DERR_INVALIDCALL;
    const UINT most = D3D9MipCount(width, height, depth);
    if (levels > most)
        return D3DERR_INVALIDCALL;
    // Resolves the request for a full chain. With 64 by 64, 0 becomes 7, 3 stays 3, and automatic
    // mip generation gives 1. Callers use the result for sizes, images and surfaces, so this must
    // run before any of those.
    levels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? most : levels);
    return D3D_OK;
}

// The memory a new resource may take: the machine's texture memory bounds any single one.
bool D3D9Affordable(const DeviceImpl& device, uint64_t bytes)
{
    return bytes <= device.direct3D->Adapter(device.creation.AdapterOrdinal)->textureMemoryBytes;
}

// Turns an optional injected failure into a plain result, with D3D_OK meaning that creation goes
// on. The failure offered matches the pool: video memory for default, system memory for the rest.
HRESULT D3D9CreationFault(FaultPoint point, D3DPOOL pool)
{
    const std::optional<HRESULT> fault =
        World::Get().TakeFault(point, pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY);
    return fault ? *fault : D3D_OK;
}

// A default pool texture can be locked only if it is dynamic, and a depth texture in no pool.
// Textures in the other pools are otherwise lockable, and their level surfaces take this answer at
// creation.
bool D3D9LevelLockable(const TextureCommon& common)
{
    return (common.pool != D3DPOOL_DEFAULT || (common.usage & D3DUSAGE_DYNAMIC)) &&
           !(common.usage & D3DUSAGE_DEPTHSTENCIL);
}
}

// Finds the part the three texture kinds share by trying each type in turn. A null pointer or an
// object that is not a texture gives null, and callers use that as their type check.
TextureCommon* CommonOf(ObjectBase* texture)
{
    if (auto* t = dynamic_cast<TextureImpl*>(texture))
        return &t->common;
    if (auto* c = dynamic_cast<CubeTextureImpl*>(texture))
        return &c->common;
    if (auto* v = dynamic_cast<VolumeTextureImpl*>(texture))
        return &v->common;
    return nullptr;
}

// ---- Surfaces -----------------------------------------------------------------------------------------

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

// A lock has to show what GL drew, so the texels are refreshed before LockTexels hands out a
// pointer into them. The rectangle is then remembered for UnlockRect, which uploads just that
// part.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    DeviceCall call(D3D9LiveDevice(*this));
    D3D9NoteOn(*this, "LockRect", rect ? Arguments(rect->left, rect->top, rect->right, rect->bottom, flags)
                                       : Arguments("null", flags));
    if (!locked)
        return D3DERR_INVALIDCALL;
    if (std::optional<HRESULT> fault = D3D9LockFault(flags))
    {
        *locked = D3DLOCKED_RECT{0, nullptr};
        return *fault;
    }
    DeviceImpl* live = D3D9LiveDevice(*this);
    // A read-back into texels that are already locked would overwrite what the holder of that lock
    // is writing, and a surface that cannot be locked has no use for one.
    if (live && lockable && !texels.locked)
        live->ReadTexels(*this);
    const HRESULT result = LockTexels(texels, locked, rect, flags, lockable);
    if (result == D3D_OK)
    {
        // Recorded only on success. A refused second lock must not replace the area of the lock
        // still held, because the coming unlock uploads by these numbers.
        const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(texels.width), static_cast<LONG>(texels.height)};
        texels.lockLeft = static_cast<uint32_t>(r.left);
        texels.lockTop = static_cast<uint32_t>(r.top);
        texels.lockRight = static_cast<uint32_t>(r.right);
        texels.lockBottom = static_cast<uint32_t>(r.bottom);
        texels.lockWrites = !(flags & D3DLOCK_READONLY);
    }
    return result;
}

HRESULT SurfaceImpl::UnlockRect()
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    DeviceCall call(live);
    D3D9NoteOn(*this, "UnlockRect", std::string());
    // Taken before UnlockTexels ends the lock. A read-only lock leaves this false, and its unlock
    // uploads nothing.
    const bool writes = texels.locked && texels.lockWrites;
    const HRESULT result = UnlockTexels(texels);
    // The memory lock ends even when the device is gone; only the upload depends on a live one.
    if (result == D3D_OK && writes && live)
        live->WroteTexels(*this, RECT{static_cast<LONG>(texels.lockLeft), static_cast<LONG>(texels.lockTop),
                                      static_cast<LONG>(texels.lockRight), static_cast<LONG>(texels.lockBottom)});
    return result;
}

// ---- Textures -----------------------------------------------------------------------------------------

namespace
{
// Only stores the choice. D3DTEXF_NONE is refused because generating levels needs some filter.
HRESULT D3D9SetAutoGenFilter(TextureCommon& common, D3DTEXTUREFILTERTYPE filter)
{
    if (filter == D3DTEXF_NONE || filter > D3DTEXF_GAUSSIANQUAD)
        return D3DERR_INVALIDCALL;
    common.autoGenFilter = filter;
    return D3D_OK;
}

// Ends the level surfaces along with their owner: each record is marked dead through World and its
// texels are emptied. The vector keeps its pointers, so the surfaces are still reachable
// afterwards but hold no contents.
void D3D9KillLevels(std::vector<SurfaceImpl*>& surfaces)
{
    for (SurfaceImpl* surface : surfaces)
    {
        World::Get().Kill(surface->id);
        surface->texels.bytes = {};
    }
}
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT TextureImpl::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    return D3D9SetAutoGenFilter(common, filter);
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= surfaces.size())
        return D3DERR_INVALIDCALL;
    *desc = surfaces[level]->desc;
    return D3D_OK;
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= surfaces.size())
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DSurface9>(surfaces[level], out);
}

// A valid level is journaled by the surface itself, under the surface's id. Only the refused case
// is noted here, as no surface exists that could do it.
HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level >= surfaces.size())
    {
        DeviceCall call(D3D9LiveDevice(*this));
        D3D9NoteOn(*this, "LockRect", Arguments(level));
        return D3DERR_INVALIDCALL;
    }
    return surfaces[level]->LockRect(locked, rect, flags);
}

HRESULT TextureImpl::UnlockRect(UINT level)
{
    if (level >= surfaces.size())
        return D3DERR_INVALIDCALL;
    return surfaces[level]->UnlockRect();
}

HRESULT CubeTextureImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT CubeTextureImpl::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    return D3D9SetAutoGenFilter(common, filter);
}

// Surfaces lie face by face with all levels of a face together, in the order CreateCubeTexture
// adds them. With 3 levels, face 2 at level 1 is entry 2 * 3 + 1 = 7. Changing either place alone
// would hand out the wrong surfaces. Out of range gives null.
SurfaceImpl* CubeTextureImpl::Face(DWORD face, UINT level) const
{
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= common.levels)
        return nullptr;
    return surfaces[size_t(face) * common.levels + level];
}

HRESULT CubeTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    // Face 0 answers for all six, since the faces of a level are created with the same size and
    // format.
    SurfaceImpl* surface = Face(0, level);
    if (!desc || !surface)
        return D3DERR_INVALIDCALL;
    *desc = surface->desc;
    return D3D_OK;
}

HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    SurfaceImpl* surface = Face(face, level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DSurface9>(surface, out);
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags)
{
    SurfaceImpl* surface = Face(face, level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->LockRect(locked, rect, flags);
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    SurfaceImpl* surface = Face(face, level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->UnlockRect();
}

HRESULT VolumeTextureImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT VolumeTextureImpl::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    return D3D9SetAutoGenFilter(common, filter);
}

HRESULT VolumeTextureImpl::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    if (!desc || level >= volumes.size())
        return D3DERR_INVALIDCALL;
    const Texels& v = volumes[level];
    *desc = D3DVOLUME_DESC{common.format, D3DRTYPE_VOLUME, common.usage, common.pool, v.width, v.height, v.depth};
    return D3D_OK;
}

// Volumes have no surface objects, so the checks, the pointer and the record of the locked box
// that surfaces get from their own lock are all done here. Each level allows one lock at a time.
HRESULT VolumeTextureImpl::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags)
{
    DeviceCall call(D3D9LiveDevice(*this));
    D3D9NoteOn(*this, "LockBox", Arguments(level, box ? "box" : "null", flags));
    if (!locked || level >= volumes.size())
        return D3DERR_INVALIDCALL;
    if (std::optional<HRESULT> fault = D3D9LockFault(flags))
    {
        *locked = D3DLOCKED_BOX{0, 0, nullptr};
        return *fault;
    }
    Texels& v = volumes[level];
    // D3DBOX lists left, top, right, bottom, front and back in that order, so the depth range
    // comes last.
    const D3DBOX b = box ? *box : D3DBOX{0, 0, v.width, v.height, 0, v.depth};
    const RECT face{static_cast<LONG>(b.Left), static_cast<LONG>(b.Top), static_cast<LONG>(b.Right),
                    static_cast<LONG>(b.Bottom)};
    if (v.locked || !D3D9LevelLockable(common) || b.Front >= b.Back || b.Back > v.depth ||
        !D3D9RectInside(face, v.width, v.height) || !D3D9BlockAligned(face, v))
        return D3DERR_INVALIDCALL;
    const FormatInfo info = DescribeFormat(v.format);
    // In a block format, rows and columns count blocks: top 8 and left 4 give row 2 and column 1.
    // The alignment check above makes these divisions exact.
    const uint32_t row = info.block ? b.Top / 4 : b.Top, column = info.block ? b.Left / 4 : b.Left;
    locked->pBits = v.Row(row, b.Front) + size_t(column) * info.bytes;
    locked->RowPitch = static_cast<INT>(v.pitch);
    // The distance between slices is the pitch times the stored rows, which for block formats are
    // rows of blocks and not of texels.
    locked->SlicePitch = static_cast<INT>(v.pitch * v.rows);
    v.locked = true;
    // UnlockBox uploads exactly this box, so it is kept until then along with whether the lock may
    // write.
    v.lockLeft = b.Left;
    v.lockTop = b.Top;
    v.lockRight = b.Right;
    v.lockBottom = b.Bottom;
    v.lockFront = b.Front;
    v.lockBack = b.Back;
    v.lockWrites = !(flags & D3DLOCK_READONLY);
    return D3D_OK;
}

HRESULT VolumeTextureImpl::UnlockBox(UINT level)
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    DeviceCall call(live);
    D3D9NoteOn(*this, "UnlockBox", Arguments(level));
    if (level >= volumes.size())
        return D3DERR_INVALIDCALL;
    Texels& v = volumes[level];
    // Read before the lock ends, as for surfaces, so that only a successful unlock of a writing
    // lock uploads.
    const bool writes = v.locked && v.lockWrites;
    const HRESULT result = UnlockTexels(v);
    if (result == D3D_OK && writes && live)
        live->WroteVolume(*this, level, D3DBOX{v.lockLeft, v.lockTop, v.lockRight, v.lockBottom, v.lockFront, v.lockBack});
    return result;
}

// ---- Buffers -----------------------------------------------------------------------------------------

namespace
{
// Shared by vertex and index buffers. Unlike surfaces, a buffer can be locked several times at
// once; `locks` counts them, and `lock` gathers the range and flags of the writing ones until the
// last unlock.
HRESULT D3D9LockBytes(ObjectBase& object, std::vector<uint8_t>& bytes, uint32_t& locks, BufferLock& lock, UINT offset,
                      UINT size, void** data, DWORD flags)
{
    DeviceCall call(D3D9LiveDevice(object));
    D3D9NoteOn(object, "Lock", Arguments(offset, size, flags));
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (std::optional<HRESULT> fault = D3D9LockFault(flags))
        return *fault;
    // A size of 0 locks from the offset to the end.
    if (offset > bytes.size() || (size != 0 && size > bytes.size() - offset) || (size == 0 && offset == bytes.size()))
        return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    // What the locks held at once may write, for the unlock that ends them.
    const uint32_t end = size == 0 ? static_cast<uint32_t>(bytes.size()) : offset + size;
    if (!(flags & D3DLOCK_READONLY))
    {
        if (!lock.writes)
        {
            // The first writing lock starts the range. Discard starts false and no-overwrite true
            // because the lines below join them with "or" and "and".
            lock = BufferLock{offset, end, true, false, true};
        }
        else
        {
            // The range grows to span both locks: 0 to 64 joined with 128 to 192 gives 0 to 192.
            // The gap is uploaded as well, from bytes this side holds anyway.
            lock.begin = std::min<uint32_t>(lock.begin, offset);
            lock.end = std::max(lock.end, end);
        }
        // One discarding lock is enough to mark the upload as discarding, while the promise not to
        // overwrite data in use holds only if every writing lock made it.
        lock.discard = lock.discard || (flags & D3DLOCK_DISCARD);
        lock.noOverwrite = lock.noOverwrite && (flags & D3DLOCK_NOOVERWRITE);
    }
    ++locks;
    return D3D_OK;
}

// Nothing is uploaded until the last lock ends, since another holder could still be writing within
// the joined range. An unlock with no lock held is an error and leaves the count at 0.
HRESULT D3D9UnlockBytes(ObjectBase& object, std::vector<uint8_t>& bytes, uint32_t& locks, BufferLock& lock,
                        GLBuffer* gl)
{
    DeviceImpl* live = D3D9LiveDevice(object);
    DeviceCall call(live);
    D3D9NoteOn(object, "Unlock", std::string());
    if (locks == 0)
        return D3DERR_INVALIDCALL;
    --locks;
    if (locks == 0 && lock.writes)
    {
        // Discard takes precedence over no-overwrite, so the renderer is not given both at once.
        if (live && live->renderer && gl && lock.end > lock.begin)
            live->renderer->UploadBuffer(gl, lock.begin, lock.end - lock.begin, bytes.data() + lock.begin, lock.discard,
                                         lock.noOverwrite && !lock.discard);
        // Reset even when nothing could be uploaded, or the next round of locks would inherit this
        // range and these flags.
        lock = BufferLock{};
    }
    return D3D_OK;
}
}

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT VertexBufferImpl::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    return D3D9LockBytes(*this, bytes, locks, lock, offset, size, data, flags);
}

HRESULT VertexBufferImpl::Unlock()
{
    return D3D9UnlockBytes(*this, bytes, locks, lock, gl);
}

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

HRESULT IndexBufferImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT IndexBufferImpl::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    return D3D9LockBytes(*this, bytes, locks, lock, offset, size, data, flags);
}

HRESULT IndexBufferImpl::Unlock()
{
    return D3D9UnlockBytes(*this, bytes, locks, lock, gl);
}

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

// ---- Swap chains ------------------------------------------------------------------------------------

HRESULT SwapChainImpl::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty, DWORD flags)
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    if (!live)
        return D3DERR_INVALIDCALL;
    DeviceCall call(live);
    D3D9NoteOn(*this, "SwapChainPresent", Arguments(source ? "rect" : "null", dest ? "rect" : "null",
                                                    window ? "window" : "null", dirty ? "region" : "null", flags));
    if (!live->Presented(*this))
        return D3DERR_DEVICELOST;
    live->ShowFrame(*this, window);
    return D3D_OK;
}

HRESULT SwapChainImpl::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (type != D3DBACKBUFFER_TYPE_MONO || index >= backBuffers.size())
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DSurface9>(backBuffers[index], out);
}

// The mode is the device's own and not a copy kept by the chain, so the call fails once the device
// is gone.
HRESULT SwapChainImpl::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    if (!mode || !live)
        return D3DERR_INVALIDCALL;
    *mode = live->displayMode;
    return D3D_OK;
}

HRESULT SwapChainImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT SwapChainImpl::GetPresentParameters(D3DPRESENT_PARAMETERS* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = parameters;
    return D3D_OK;
}

// Drops the GL images of the back buffers first, then their records and texels, and last the
// device's references: each buffer is unbound and the chain leaves swapChains, so that the device
// does not go on using a released chain.
void SwapChainImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this))
        for (SurfaceImpl* back : backBuffers)
            live->ForgetSurface(*back);
    D3D9KillLevels(backBuffers);
    if (DeviceImpl* live = D3D9LiveDevice(*this))
    {
        for (SurfaceImpl* back : backBuffers)
            live->Unbind(back);
        // Other device code looks up swapChains[0], so a chain that has ended must not stay in the
        // list.
        std::erase(live->swapChains, this);
    }
}

// ---- Ends of life: contents go at once, the records stay --------------------------------------------

void SurfaceImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this))
        live->ForgetSurface(*this);
    texels.bytes = {};
}

namespace
{
// The GL image of a texture goes with it.
void D3D9ForgetTexture(ObjectBase& texture, TextureCommon& common)
{
    if (DeviceImpl* live = D3D9LiveDevice(texture); live && live->renderer)
        live->renderer->DestroyImage(common.gl);
    common.gl = nullptr;
}
}

void TextureImpl::OnFinalRelease()
{
    D3D9ForgetTexture(*this, common);
    D3D9KillLevels(surfaces);
}

void CubeTextureImpl::OnFinalRelease()
{
    D3D9ForgetTexture(*this, common);
    D3D9KillLevels(surfaces);
}

// Volume levels are plain texel blocks without records of their own, so emptying the vector is
// enough and nothing has to be killed one by one.
void VolumeTextureImpl::OnFinalRelease()
{
    D3D9ForgetTexture(*this, common);
    volumes = {};
}

// `bytes = {}` would only empty the vector and keep its capacity for as long as the record stays.
void VertexBufferImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyBuffer(gl);
    gl = nullptr;
    std::vector<uint8_t>().swap(bytes);
}

void IndexBufferImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyBuffer(gl);
    gl = nullptr;
    std::vector<uint8_t>().swap(bytes);
}

// Declarations, shaders and queries follow one pattern: the GL object goes if the device still
// draws, and the pointer is cleared either way.
void DeclarationImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyDeclaration(gl);
    gl = nullptr;
}

void VertexShaderImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyShader(gl);
    gl = nullptr;
}

void PixelShaderImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyShader(gl);
    gl = nullptr;
}

void QueryImpl::OnFinalRelease()
{
    if (DeviceImpl* live = D3D9LiveDevice(*this); live && live->renderer)
        live->renderer->DestroyQuery(gl);
    gl = nullptr;
}

// ---- Declarations, shaders, queries ----------------------------------------------------------------

HRESULT DeclarationImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

// Works in two steps: a call without `out` reports the number of elements, and a second one copies
// them. The number includes the end marker, which CreateVertexDeclaration stores with the rest, so
// two real elements report 3.
HRESULT DeclarationImpl::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    const UINT needed = static_cast<UINT>(elements.size());
    if (out)
    {
        // The count in is the room the caller has, as the count out of the first call gave it.
        if (*count < needed)
            return D3DERR_INVALIDCALL;
        std::copy(elements.begin(), elements.end(), out);
    }
    *count = needed;
    return D3D_OK;
}

namespace
{
// The same two steps for shader code, but the size is in bytes: 50 words report 200. A buffer that
// is too small is refused without changing *size.
HRESULT D3D9FunctionOut(const std::vector<DWORD>& function, void* data, UINT* size)
{
    if (!size)
        return D3DERR_INVALIDCALL;
    const UINT bytes = static_cast<UINT>(function.size() * sizeof(DWORD));
    if (data)
    {
        if (*size < bytes)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, function.data(), bytes);
    }
    *size = bytes;
    return D3D_OK;
}
}

HRESULT VertexShaderImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT VertexShaderImpl::GetFunction(void* data, UINT* size)
{
    return D3D9FunctionOut(function, data, size);
}

HRESULT PixelShaderImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

HRESULT PixelShaderImpl::GetFunction(void* data, UINT* size)
{
    return D3D9FunctionOut(function, data, size);
}

// Finds the length of shader code, which arrives without one, by walking to the end token, and
// returns a copy that includes that token. An empty result means the code is refused: wrong kind,
// a version outside 1 to maxMajor, or no end token within the limit.
std::vector<DWORD> CheckShaderCode(const DWORD* function, DWORD kindWord, DWORD maxMajor)
{
    if (!function || (function[0] >> 16) != kindWord)
        return {};
    const DWORD major = D3DSHADER_VERSION_MAJOR(function[0]);
    if (major < 1 || major > maxMajor)
        return {};
    // Instructions of shader model 2 and above carry their length; comments always do. Model 1
    // code is read word by word up to the end token.
    constexpr size_t kLongest = 1u << 20;
    // Word 0 is the version, checked above, so the walk starts behind it.
    size_t at = 1;
    while (at < kLongest)
    {
        const DWORD token = function[at];
        if (token == D3DSIO_END)
            return std::vector<DWORD>(function, function + at + 1);
        // A comment's length sits in bits 16 to 30 and does not count its own token: length 5
        // moves on by 6 words. Skipping the body matters because its words are free data and could
        // look like an end token.
        if ((token & 0xFFFF) == D3DSIO_COMMENT)
            at += 1 + ((token >> 16) & 0x7FFF);
        else if (major >= 2)
            at += 1 + ((token >> 24) & 0x0F);
        else
            ++at;
    }
    return {};
}

HRESULT QueryImpl::GetDevice(IDirect3DDevice9** out)
{
    return D3D9DeviceOut(*this, out);
}

DWORD QueryImpl::GetDataSize()
{
    return sizeof(DWORD);
}

// An event query knows only an end; an occlusion query needs a begin and then an end. A begin
// inside a running query and an end without a begin are refused. Beginning again after an end is
// allowed and starts a new count.
HRESULT QueryImpl::Issue(DWORD flags)
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    DeviceCall call(live);
    D3D9NoteOn(*this, "Issue", Arguments(flags));
    if (!live || (flags != D3DISSUE_BEGIN && flags != D3DISSUE_END))
        return D3DERR_INVALIDCALL;
    if (type == D3DQUERYTYPE_EVENT)
    {
        if (flags != D3DISSUE_END)
            return D3DERR_INVALIDCALL;
        // An event is done as soon as it is issued: no pending polls, and the answer TRUE is
        // already in place. The renderer is told of the end, but GetData does not ask it for this
        // answer.
        phase = Phase::Issued;
        pendingPolls = 0;
        result = TRUE;
        if (live->renderer)
            live->renderer->EndQuery(gl);
        return D3D_OK;
    }
    if (flags == D3DISSUE_BEGIN)
    {
        if (phase == Phase::Building)
            return D3DERR_INVALIDCALL;
        phase = Phase::Building;
        // Remembered so that the end can tell how many draws fell in between.
        drawsAtBegin = live->draws;
        if (live->renderer)
            live->renderer->BeginQuery(gl);
        return D3D_OK;
    }
    if (phase != Phase::Building)
        return D3DERR_INVALIDCALL;
    phase = Phase::Issued;
    World& world = World::Get();
    World::QueryScript script;
    {
        // The scripts belong to World and are shared, so taking one happens under its lock. Each
        // ended occlusion query uses up one entry, in order; an empty queue leaves the default
        // script.
        std::lock_guard<std::mutex> guard(world.lock);
        if (!world.queryScripts.empty())
        {
            script = world.queryScripts.front();
            world.queryScripts.pop_front();
        }
    }
    pendingPolls = script.pendingPolls;
    // Without a scripted count the answer is made up from the draws: 12 at the begin and 15 at the
    // end give 300. A drawing device replaces this number in GetData.
    result = script.count ? *script.count : static_cast<DWORD>((live->draws - drawsAtBegin) * 100);
    // A drawing device counts the samples GL let through, unless a script gives the answer.
    fromRenderer = live->renderer && !script.count;
    if (live->renderer)
        live->renderer->EndQuery(gl);
    return D3D_OK;
}

// Answers S_FALSE while scripted polls remain, then the result. A size of 0 with no data pointer
// only asks whether the query has finished. A lost device is reported ahead of a query that was
// not issued.
HRESULT QueryImpl::GetData(void* data, DWORD size, DWORD flags)
{
    DeviceImpl* live = D3D9LiveDevice(*this);
    DeviceCall call(live);
    D3D9NoteOn(*this, "GetData", Arguments(size, flags));
    if (!live || (flags & ~D3DGETDATA_FLUSH) != 0 || (size != 0 && size != GetDataSize()) || (size != 0 && !data))
        return D3DERR_INVALIDCALL;
    if (live->cooperative != DeviceImpl::Cooperative::Ok)
        return D3DERR_DEVICELOST;
    if (phase != Phase::Issued)
        return D3DERR_INVALIDCALL;
    if (pendingPolls > 0)
    {
        // Each call uses up one poll, whatever its flags: with 2 pending, the third call gets the
        // answer.
        --pendingPolls;
        return S_FALSE;
    }
    if (fromRenderer && live->renderer)
    {
        // The renderer is asked once and the value kept, so repeated calls return the same count.
        result = live->renderer->QueryResult(gl);
        fromRenderer = false;
    }
    if (data)
        std::memcpy(data, &result, sizeof result);
    return S_OK;
}

// ---- Creation on the device ------------------------------------------------------------------------

HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateTexture", [&] { return Arguments(width, height, levels, usage, format, pool); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (sharedHandle ||
        D3D9CheckTexture(*this, D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool) != D3D_OK)
        return D3DERR_INVALIDCALL;
    if (HRESULT fault = D3D9CreationFault(FaultPoint::CreateTexture, pool); fault != D3D_OK)
        return fault;
    // Adds up the whole chain, each side stopping at 1: 8 by 2 with 4 levels counts 8 by 2, 4 by
    // 1, 2 by 1 and 1 by 1.
    uint64_t bytes = 0;
    for (UINT level = 0; level < levels; ++level)
        bytes += D3D9LevelBytes(format, std::max(1u, width >> level), std::max(1u, height >> level), 1);
    if (!D3D9Affordable(*this, bytes))
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    try
    {
        auto owned = std::make_unique<TextureImpl>();
        TextureImpl* texture = owned.get();
        texture->device = this;
        // Filled before MirrorTexture, which reads pool, format, usage and levels from it. Linear
        // is the filter for generated levels until the program picks another.
        texture->common = TextureCommon{format, usage, pool, levels, D3DTEXF_LINEAR};
        texture->common.gl = MirrorTexture(ImageKind::Flat, texture->common, width, height, 1);
        World::Get().Register(std::move(owned), D3D9ResourceRecord<uint32_t>(ObjectKind::Texture, width, height, 1,
                                                                             levels, format, usage, pool, id));
        for (UINT level = 0; level < levels; ++level)
        {
            texture->surfaces.push_back(NewSurface(std::max(1u, width >> level), std::max(1u, height >> level),
                                                   format, usage, pool, D3D9LevelLockable(texture->common),
                                                   D3DMULTISAMPLE_NONE, true, texture));
            // Each surface is a view of one level of the shared image. If the pool has no image
            // the view holds null, and uploads and read-backs pass it by.
            texture->surfaces.back()->gl = SurfaceView{texture->common.gl, level, 0};
        }
        *out = texture;
        if (usage & D3DUSAGE_RENDERTARGET)
            Win32::TraceEvent("graphics render texture created", std::to_string(width) + " x " + std::to_string(height));
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT DeviceImpl::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateCubeTexture", [&] { return Arguments(edgeLength, levels, usage, format, pool); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Cube textures need the capability as well as the common checks, so a device set up without
    // it refuses them whatever the arguments.
    if (sharedHandle || !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) ||
        D3D9CheckTexture(*this, D3DRTYPE_CUBETEXTURE, edgeLength, edgeLength, 1, levels, usage, format, pool) !=
            D3D_OK)
        return D3DERR_INVALIDCALL;
    if (HRESULT fault = D3D9CreationFault(FaultPoint::CreateCubeTexture, pool); fault != D3D_OK)
        return fault;
    uint64_t bytes = 0;
    // Every face has a full chain of its own, hence the factor of 6 on each level.
    for (UINT level = 0; level < levels; ++level)
        bytes += 6 * D3D9LevelBytes(format, std::max(1u, edgeLength >> level), std::max(1u, edgeLength >> level), 1);
    if (!D3D9Affordable(*this, bytes))
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    try
    {
        auto owned = std::make_unique<CubeTextureImpl>();
        CubeTextureImpl* texture = owned.get();
        texture->device = this;
        texture->common = TextureCommon{format, usage, pool, levels, D3DTEXF_LINEAR};
        texture->common.gl = MirrorTexture(ImageKind::Cube, texture->common, edgeLength, edgeLength, 1);
        World::Get().Register(std::move(owned),
                              D3D9ResourceRecord<uint32_t>(ObjectKind::CubeTexture, edgeLength, edgeLength, 1, levels,
                                                           format, usage, pool, id));
        // Faces outside and levels inside: CubeTextureImpl::Face computes its index from this
        // order.
        for (UINT face = 0; face < 6; ++face)
            for (UINT level = 0; level < levels; ++level)
            {
                const UINT edge = std::max(1u, edgeLength >> level);
                texture->surfaces.push_back(NewSurface(edge, edge, format, usage, pool,
                                                       D3D9LevelLockable(texture->common), D3DMULTISAMPLE_NONE, true,
                                                       texture));
                texture->surfaces.back()->gl = SurfaceView{texture->common.gl, level, face};
            }
        *out = texture;
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT DeviceImpl::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out,
                                        void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateVolumeTexture", [&] { return Arguments(width, height, depth, levels, usage, format, pool); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (sharedHandle || !(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ||
        D3D9CheckTexture(*this, D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, usage, format, pool) != D3D_OK)
        return D3DERR_INVALIDCALL;
    if (HRESULT fault = D3D9CreationFault(FaultPoint::CreateVolumeTexture, pool); fault != D3D_OK)
        return fault;
    uint64_t bytes = 0;
    // Depth halves along with width and height, so 16 by 16 by 4 goes on as 8 by 8 by 2, 4 by 4 by
    // 1 and so on.
    for (UINT level = 0; level < levels; ++level)
        bytes += D3D9LevelBytes(format, std::max(1u, width >> level), std::max(1u, height >> level),
                                std::max(1u, depth >> level));
    if (!D3D9Affordable(*this, bytes))
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    try
    {
        auto owned = std::make_unique<VolumeTextureImpl>();
        VolumeTextureImpl* texture = owned.get();
        texture->device = this;
        texture->common = TextureCommon{format, usage, pool, levels, D3DTEXF_LINEAR};
        texture->common.gl = MirrorTexture(ImageKind::Volume, texture->common, width, height, depth);
        const uint32_t alignment = World::Get().PitchAlignment();
        // The levels are allocated before the object is registered, so running out of memory here
        // leaves no record of a half-built texture in World.
        for (UINT level = 0; level < levels; ++level)
        {
            texture->volumes.emplace_back();
            texture->volumes.back().Allocate(format, std::max(1u, width >> level), std::max(1u, height >> level),
                                             std::max(1u, depth >> level), alignment);
        }
        World::Get().Register(std::move(owned), D3D9ResourceRecord<uint32_t>(ObjectKind::VolumeTexture, width, height,
                                                                             depth, levels, format, usage, pool, id));
        *out = texture;
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

namespace
{
// The part of a buffer's creation after its checks: the injected failure, the memory, the object.
template <class Impl, class Desc, class Interface>
HRESULT D3D9CreateBuffer(DeviceImpl& device, FaultPoint point, ObjectKind kind, const Desc& desc, Interface** out)
{
    if (HRESULT fault = D3D9CreationFault(point, desc.Pool); fault != D3D_OK)
        return fault;
    if (!D3D9Affordable(device, desc.Size))
        return desc.Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    try
    {
        auto owned = std::make_unique<Impl>();
        Impl* buffer = owned.get();
        buffer->device = &device;
        buffer->desc = desc;
        // Contents start as zeros, so a buffer that is read or uploaded before it is fully written
        // has defined bytes.
        buffer->bytes.assign(desc.Size, 0);
        if (device.renderer)
            buffer->gl = device.renderer->CreateBuffer(desc.Size);
        // The record describes a buffer as one row: its width is the size in bytes and the other
        // extents are 1.
        World::Get().Register(std::move(owned), D3D9ResourceRecord<uint32_t>(kind, desc.Size, 1, 1, 1, desc.Format,
                                                                             desc.Usage, desc.Pool, device.id));
        *out = buffer;
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateVertexBuffer", [&] { return Arguments(length, usage, fvf, pool); });
    constexpr DWORD kBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                   D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Dynamic buffers are refused in the managed pool, as dynamic textures are. The FVF code is
    // kept in the description and is not compared with the length.
    if (sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH || (usage & ~kBufferUsage) != 0 ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (fvf & D3DFVF_RESERVED0))
        return D3DERR_INVALIDCALL;
    return D3D9CreateBuffer<VertexBufferImpl>(*this, FaultPoint::CreateVertexBuffer, ObjectKind::VertexBuffer,
                            D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf},
                            out);
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateIndexBuffer", [&] { return Arguments(length, usage, format, pool); });
    constexpr DWORD kBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                   D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Indices are 16 or 32 bits wide and no other format is accepted. SendAllStates later gives
    // the renderer this format with the buffer.
    if (sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH || (usage & ~kBufferUsage) != 0 ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return D3D9CreateBuffer<IndexBufferImpl>(*this, FaultPoint::CreateIndexBuffer, ObjectKind::IndexBuffer,
                            D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length}, out);
}

namespace
{
// A stand-alone surface: size, format answer, multisampling, memory, then the surface itself.
HRESULT D3D9CreateSurface(DeviceImpl& device, FaultPoint point, UINT width, UINT height, D3DFORMAT format,
                          DWORD usage, D3DPOOL pool, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, bool lockable,
                          IDirect3DSurface9** out, void** sharedHandle)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    constexpr UINT kLargest = 16384;
    if (sharedHandle || width == 0 || height == 0 || width > kLargest || height > kLargest ||
        pool > D3DPOOL_SCRATCH || !DescribeFormat(format).known)
        return D3DERR_INVALIDCALL;
    const bool depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    // Usage and format have to agree both ways: a depth format without depth usage is refused, and
    // so is a colour format with it.
    if (depth != DescribeFormat(format).depth)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH &&
        FAILED(device.direct3D->CheckDeviceFormat(device.creation.AdapterOrdinal, device.creation.DeviceType,
                                                  device.displayMode.Format, usage, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    if (multiSample != D3DMULTISAMPLE_NONE)
    {
        DWORD levels = 0;
        // A multisampled surface cannot be lockable. The adapter reports how many quality levels
        // it has, and `quality` counts from 0, so with 2 levels only 0 and 1 pass.
        if (lockable ||
            device.direct3D->CheckDeviceMultiSampleType(device.creation.AdapterOrdinal, device.creation.DeviceType,
                                                        format, TRUE, multiSample, &levels) != D3D_OK ||
            quality >= levels)
            return D3DERR_INVALIDCALL;
    }
    if (HRESULT fault = D3D9CreationFault(point, pool); fault != D3D_OK)
        return fault;
    if (!D3D9Affordable(device, D3D9LevelBytes(format, width, height, 1)))
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    try
    {
        *out = device.NewSurface(width, height, format, usage, pool, lockable, multiSample, false, nullptr);
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
}

HRESULT DeviceImpl::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD quality, BOOL lockable, IDirect3DSurface9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateRenderTarget", [&] { return Arguments(width, height, format, multiSample, quality, lockable); });
    return D3D9CreateSurface(*this, FaultPoint::CreateRenderTarget, width, height, format, D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, multiSample, quality, lockable != 0, out, sharedHandle);
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateDepthStencilSurface", [&] { return Arguments(width, height, format, multiSample, quality, discard); });
    // Depth surfaces have no lockable argument; the two formats made for locking decide it.
    // `discard` is journaled and has no other effect here.
    const bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
    return D3D9CreateSurface(*this, FaultPoint::CreateDepthStencilSurface, width, height, format,
                             D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample, quality, lockable, out,
                             sharedHandle);
}

HRESULT DeviceImpl::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** out, void** sharedHandle)
{
    DeviceCall call(this);
    Note("CreateOffscreenPlainSurface", [&] { return Arguments(width, height, format, pool); });
    // Managed memory and depth formats are turned away before the shared creation code, so `out`
    // has to be cleared here, with its own null test.
    if (pool == D3DPOOL_MANAGED || DescribeFormat(format).depth)
    {
        if (out)
            *out = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return D3D9CreateSurface(*this, FaultPoint::CreateOffscreenPlainSurface, width, height, format, 0, pool,
                             D3DMULTISAMPLE_NONE, 0, true, out, sharedHandle);
}

// Copies the caller's elements up to and including the end marker. The array comes without a
// length, so the marker is the only sign of its end, and the stored list keeps it for
// GetDeclaration and the renderer.
HRESULT DeviceImpl::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    DeviceCall call(this);
    Note("CreateVertexDeclaration", [] { return std::string(); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!elements)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i)
    {
        // The limit allows MAXD3DDECLLENGTH elements plus the marker. The test comes before the
        // read, so no element past that point is looked at.
        if (i >= MAXD3DDECLLENGTH + 1)
            return D3DERR_INVALIDCALL;
        const D3DVERTEXELEMENT9& e = elements[i];
        list.push_back(e);
        if (e.Stream == 0xFF)
        {
            if (e.Type != D3DDECLTYPE_UNUSED)
                return D3DERR_INVALIDCALL;
            break;
        }
        // Streams are limited by the reported capability and by the number of slots the state
        // block holds, whichever is smaller. Offsets must be multiples of 4.
        if (e.Stream >= std::min<DWORD>(caps.MaxStreams, kStreamCount) || e.Type >= D3DDECLTYPE_UNUSED ||
            e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED || e.Usage > D3DDECLUSAGE_SAMPLE || e.Offset % 4 != 0)
            return D3DERR_INVALIDCALL;
    }
    if (std::optional<HRESULT> fault = World::Get().TakeFault(FaultPoint::CreateVertexDeclaration, E_OUTOFMEMORY))
        return *fault;
    auto owned = std::make_unique<DeclarationImpl>();
    DeclarationImpl* declaration = owned.get();
    declaration->device = this;
    declaration->elements = std::move(list);
    if (renderer)
        declaration->gl = renderer->CreateDeclaration(declaration->elements);
    ObjectRecord record;
    record.kind = ObjectKind::VertexDeclaration;
    // The record has no field for a number of elements, so `levels` carries it, end marker
    // included.
    record.levels = static_cast<uint32_t>(declaration->elements.size());
    record.refCount = 1;
    record.deviceId = id;
    World::Get().Register(std::move(owned), record);
    *out = declaration;
    return D3D_OK;
}

namespace
{
// A drawing device translates the code once, at creation; code it cannot translate is refused
// with one line naming what is missing.
bool D3D9TranslateForDrawing(DeviceImpl& device, const std::vector<DWORD>& code, GLShader*& gl)
{
    if (!device.renderer)
        return true;
    TranslatedShader translated = TranslateShader(code);
    if (!translated.error.empty())
    {
        ReportDrawing("shader refused: " + translated.error);
        return false;
    }
    gl = device.renderer->CreateShader(std::move(translated));
    return true;
}
}

HRESULT DeviceImpl::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out)
{
    DeviceCall call(this);
    Note("CreateVertexShader", [&] { return Arguments(function ? function[0] : 0u); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The upper half of the version word tells the kinds apart, 0xFFFE for vertex and 0xFFFF for
    // pixel code, so neither creation call accepts the other's. The highest major version comes
    // from the device's caps.
    std::vector<DWORD> code = CheckShaderCode(function, 0xFFFE, D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion));
    if (code.empty())
        return D3DERR_INVALIDCALL;
    GLShader* gl = nullptr;
    // Translation runs before the object is made, so refused code leaves no record behind.
    if (!D3D9TranslateForDrawing(*this, code, gl))
        return D3DERR_INVALIDCALL;
    auto owned = std::make_unique<VertexShaderImpl>();
    VertexShaderImpl* shader = owned.get();
    shader->device = this;
    shader->function = std::move(code);
    shader->gl = gl;
    ObjectRecord record;
    record.kind = ObjectKind::VertexShader;
    // For shaders the record's width holds the size of the code in bytes.
    record.width = static_cast<uint32_t>(shader->function.size() * sizeof(DWORD));
    record.refCount = 1;
    record.deviceId = id;
    World::Get().Register(std::move(owned), record);
    *out = shader;
    return D3D_OK;
}

HRESULT DeviceImpl::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out)
{
    DeviceCall call(this);
    Note("CreatePixelShader", [&] { return Arguments(function ? function[0] : 0u); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<DWORD> code = CheckShaderCode(function, 0xFFFF, D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion));
    if (code.empty())
        return D3DERR_INVALIDCALL;
    GLShader* gl = nullptr;
    if (!D3D9TranslateForDrawing(*this, code, gl))
        return D3DERR_INVALIDCALL;
    auto owned = std::make_unique<PixelShaderImpl>();
    PixelShaderImpl* shader = owned.get();
    shader->device = this;
    shader->function = std::move(code);
    shader->gl = gl;
    ObjectRecord record;
    record.kind = ObjectKind::PixelShader;
    record.width = static_cast<uint32_t>(shader->function.size() * sizeof(DWORD));
    record.refCount = 1;
    record.deviceId = id;
    World::Get().Register(std::move(owned), record);
    *out = shader;
    return D3D_OK;
}

HRESULT DeviceImpl::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out)
{
    DeviceCall call(this);
    Note("CreateQuery", [&] { return Arguments(type); });
    // The type is judged before `out` is looked at, so an unsupported type gives the same answer
    // to a program that only asks and to one that wants a query.
    if (type != D3DQUERYTYPE_OCCLUSION && type != D3DQUERYTYPE_EVENT)
    {
        if (out)
            *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    // Without an out pointer the call only asks whether the type is supported.
    if (!out)
        return D3D_OK;
    *out = nullptr;
    if (std::optional<HRESULT> fault = World::Get().TakeFault(FaultPoint::CreateQuery, D3DERR_NOTAVAILABLE))
        return *fault;
    auto owned = std::make_unique<QueryImpl>();
    QueryImpl* query = owned.get();
    query->device = this;
    query->type = type;
    if (renderer)
        query->gl = renderer->CreateQuery(type);
    ObjectRecord record;
    record.kind = ObjectKind::Query;
    // The record stores the query type in its format field, by a cast; it is not a pixel format.
    record.format = static_cast<D3DFORMAT>(type);
    record.refCount = 1;
    record.deviceId = id;
    World::Get().Register(std::move(owned), record);
    *out = query;
    return D3D_OK;
}

// ---- Copies between surfaces ------------------------------------------------------------------------

namespace
{
// Rectangles as "left top right bottom" and points as "x y" in the journal, so that tests can see
// which part was copied or filled where.
std::string CopyRectArg(const RECT* rect)
{
    return rect ? std::to_string(rect->left) + " " + std::to_string(rect->top) + " " + std::to_string(rect->right) +
                      " " + std::to_string(rect->bottom)
                : std::string("null");
}

std::string CopyPointArg(const POINT* point)
{
    return point ? std::to_string(point->x) + " " + std::to_string(point->y) : std::string("null");
}
}

namespace
{
// A whole level copied from the caller's texels: what GL had of it before no longer counts.
void D3D9UpdateLevel(DeviceImpl& device, const Texels& from, SurfaceImpl& to)
{
    D3D9CopyWhole(from, to.texels);
    to.gpuNewer = false;
    device.WroteTexels(to, RECT{0, 0, static_cast<LONG>(to.texels.width), static_cast<LONG>(to.texels.height)});
}
}

// Copies from system memory to a default pool surface without scaling: the destination takes the
// size of the source rectangle, at the given point or at 0,0.
HRESULT DeviceImpl::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint)
{
    DeviceCall call(this);
    Note("UpdateSurface", [&] {
        return Arguments(ObjectArg(source), ObjectArg(dest), CopyRectArg(sourceRect), CopyPointArg(destPoint));
    });
    auto* from = dynamic_cast<SurfaceImpl*>(BaseOf(source));
    auto* to = dynamic_cast<SurfaceImpl*>(BaseOf(dest));
    // The casts give null for anything that is not a surface, so IsInside has to be asked before
    // the description is touched.
    if (!IsInside(from) || !IsInside(to) || from == to || from->desc.Pool != D3DPOOL_SYSTEMMEM ||
        to->desc.Pool != D3DPOOL_DEFAULT || from->desc.Format != to->desc.Format ||
        DescribeFormat(from->desc.Format).depth || from->texels.locked || to->texels.locked ||
        from->desc.MultiSampleType != D3DMULTISAMPLE_NONE || to->desc.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    const RECT rect =
        sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from->desc.Width), static_cast<LONG>(from->desc.Height)};
    const POINT at = destPoint ? *destPoint : POINT{0, 0};
    // A source of 64 by 32 copied to 16,8 covers 16,8 to 80,40. Both rectangles are checked, since
    // a block format needs whole blocks on both sides.
    const RECT target{at.x, at.y, at.x + (rect.right - rect.left), at.y + (rect.bottom - rect.top)};
    if (!D3D9RectInside(rect, from->desc.Width, from->desc.Height) ||
        !D3D9RectInside(target, to->desc.Width, to->desc.Height) || !D3D9BlockAligned(rect, from->texels) ||
        !D3D9BlockAligned(target, to->texels))
        return D3DERR_INVALIDCALL;
    D3D9CopyTexels(from->texels, rect, to->texels, at.x, at.y);
    // Only the target rectangle goes to GL, and gpuNewer stays as it was: if GL had newer pixels
    // elsewhere in the surface, a later read-back still has to fetch them.
    WroteTexels(*to, target);
    return D3D_OK;
}

HRESULT DeviceImpl::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    DeviceCall call(this);
    Note("UpdateTexture", [&] { return Arguments(ObjectArg(source), ObjectArg(dest)); });
    ObjectBase* from = BaseOf(source);
    ObjectBase* to = BaseOf(dest);
    const TextureCommon* a = CommonOf(from);
    const TextureCommon* b = CommonOf(to);
    // The type comparison is what makes the static casts below valid, since only the source's
    // class is tested by a dynamic cast.
    if (!IsInside(from) || !IsInside(to) || !a || !b || source->GetType() != dest->GetType() ||
        a->pool != D3DPOOL_SYSTEMMEM || b->pool != D3DPOOL_DEFAULT || a->format != b->format)
        return D3DERR_INVALIDCALL;
    // The source may have more levels than the destination: the destination's first level
    // matches the source level of its size.
    const UINT destLevels = (b->usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : b->levels;
    if (auto* src = dynamic_cast<TextureImpl*>(from))
    {
        auto* dst = static_cast<TextureImpl*>(to);
        UINT skip = 0;
        // Looks for the source level as large as the destination's first. A 256 source with 9
        // levels and a 64 destination with 7 gives skip 2, and 2 + 7 fits. Without a match skip
        // ends at the level count, and the test after the loop refuses the call.
        while (skip < src->surfaces.size() && (src->surfaces[skip]->desc.Width != dst->surfaces[0]->desc.Width ||
                                               src->surfaces[skip]->desc.Height != dst->surfaces[0]->desc.Height))
            ++skip;
        if (skip + destLevels > src->surfaces.size())
            return D3DERR_INVALIDCALL;
        for (UINT level = 0; level < destLevels; ++level)
            D3D9UpdateLevel(*this, src->surfaces[skip + level]->texels, *dst->surfaces[level]);
        return D3D_OK;
    }
    if (auto* src = dynamic_cast<CubeTextureImpl*>(from))
    {
        auto* dst = static_cast<CubeTextureImpl*>(to);
        UINT skip = 0;
        // Comparing one side of one face is enough, since cube faces are square and all six have
        // the same size.
        while (skip < a->levels && src->Face(0, skip)->desc.Width != dst->Face(0, 0)->desc.Width)
            ++skip;
        if (skip + destLevels > a->levels)
            return D3DERR_INVALIDCALL;
        for (DWORD face = 0; face < 6; ++face)
            for (UINT level = 0; level < destLevels; ++level)
                D3D9UpdateLevel(*this, src->Face(face, skip + level)->texels, *dst->Face(face, level));
        return D3D_OK;
    }
    auto* src = static_cast<VolumeTextureImpl*>(from);
    auto* dst = static_cast<VolumeTextureImpl*>(to);
    UINT skip = 0;
    while (skip < src->volumes.size() &&
           (src->volumes[skip].width != dst->volumes[0].width || src->volumes[skip].height != dst->volumes[0].height ||
            src->volumes[skip].depth != dst->volumes[0].depth))
        ++skip;
    if (skip + destLevels > src->volumes.size())
        return D3DERR_INVALIDCALL;
    for (UINT level = 0; level < destLevels; ++level)
    {
        // Volume levels have no gpuNewer flag, so this is the copy and the upload without the step
        // D3D9UpdateLevel adds for surfaces.
        D3D9CopyWhole(src->volumes[skip + level], dst->volumes[level]);
        const Texels& v = dst->volumes[level];
        WroteVolume(*dst, level, D3DBOX{0, 0, v.width, v.height, 0, v.depth});
    }
    return D3D_OK;
}

// Copies a whole render target to system memory. Size and format must be equal, because
// D3D9CopyWhole neither scales nor converts.
HRESULT DeviceImpl::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest)
{
    DeviceCall call(this);
    Note("GetRenderTargetData", [&] { return Arguments(ObjectArg(renderTarget), ObjectArg(dest)); });
    auto* from = dynamic_cast<SurfaceImpl*>(BaseOf(renderTarget));
    auto* to = dynamic_cast<SurfaceImpl*>(BaseOf(dest));
    if (!IsInside(from) || !IsInside(to) || !(from->desc.Usage & D3DUSAGE_RENDERTARGET) ||
        from->desc.Pool != D3DPOOL_DEFAULT || from->desc.MultiSampleType != D3DMULTISAMPLE_NONE ||
        to->desc.Pool != D3DPOOL_SYSTEMMEM || from->desc.Format != to->desc.Format ||
        from->desc.Width != to->desc.Width || from->desc.Height != to->desc.Height || to->texels.locked)
        return D3DERR_INVALIDCALL;
    // The texels of a drawn target are usually older than GL's; copying without this step would
    // return the picture from before the drawing.
    ReadTexels(*from);
    D3D9CopyWhole(from->texels, to->texels);
    return D3D_OK;
}

// With a renderer the copy happens in GL and the destination is only marked as newer there.
// Without one it is done on the texels, taking the nearest source texel whatever the filter.
HRESULT DeviceImpl::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    DeviceCall call(this);
    Note("StretchRect", [&] {
        return Arguments(ObjectArg(source), ObjectArg(dest), filter, CopyRectArg(sourceRect), CopyRectArg(destRect));
    });
    auto* from = dynamic_cast<SurfaceImpl*>(BaseOf(source));
    auto* to = dynamic_cast<SurfaceImpl*>(BaseOf(dest));
    if (!IsInside(from) || !IsInside(to) || from == to || from->desc.Pool != D3DPOOL_DEFAULT ||
        to->desc.Pool != D3DPOOL_DEFAULT || filter > D3DTEXF_LINEAR || from->texels.locked || to->texels.locked)
        return D3DERR_INVALIDCALL;
    // The destination is a render target or a plain surface; formats match, or differ only in alpha.
    const bool sameFormat = from->desc.Format == to->desc.Format;
    // The two 32-bit layouts differ only in whether alpha counts, so their texels can be copied
    // without conversion.
    const bool eightBits = (from->desc.Format == D3DFMT_A8R8G8B8 || from->desc.Format == D3DFMT_X8R8G8B8) &&
                           (to->desc.Format == D3DFMT_A8R8G8B8 || to->desc.Format == D3DFMT_X8R8G8B8);
    const FormatInfo info = DescribeFormat(from->desc.Format);
    if ((to->desc.Usage & ~D3DUSAGE_RENDERTARGET & ~D3DUSAGE_DEPTHSTENCIL) != 0 || (!sameFormat && !eightBits) ||
        info.block)
        return D3DERR_INVALIDCALL;
    const RECT s =
        sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from->desc.Width), static_cast<LONG>(from->desc.Height)};
    const RECT d =
        destRect ? *destRect : RECT{0, 0, static_cast<LONG>(to->desc.Width), static_cast<LONG>(to->desc.Height)};
    if (!D3D9RectInside(s, from->desc.Width, from->desc.Height) || !D3D9RectInside(d, to->desc.Width, to->desc.Height))
        return D3DERR_INVALIDCALL;
    // Depth can be copied only outside a scene, as a whole and at equal size.
    if (info.depth && (inScene || sourceRect || destRect || from->desc.Width != to->desc.Width ||
                       from->desc.Height != to->desc.Height))
        return D3DERR_INVALIDCALL;
    if (renderer)
    {
        renderer->Blit(ViewOf(from), s, ViewOf(to), d, filter);
        GpuWrote(to);
        return D3D_OK;
    }
    const LONG sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    for (LONG y = 0; y < dh; ++y)
    {
        // Maps each destination row to a source row by integer division. Going from 4 rows to 2
        // reads rows 0 and 2; going from 2 to 4 reads 0, 0, 1 and 1. Since y stays below dh, the
        // result stays inside the source rectangle.
        const LONG sy = s.top + y * sh / dh;
        for (LONG x = 0; x < dw; ++x)
        {
            const LONG sx = s.left + x * sw / dw;
            std::memcpy(to->texels.Row(static_cast<uint32_t>(d.top + y)) + size_t(d.left + x) * info.bytes,
                        from->texels.Row(static_cast<uint32_t>(sy)) + size_t(sx) * info.bytes, info.bytes);
        }
    }
    return D3D_OK;
}

// Follows the same split as StretchRect: GL fills and the surface is marked, or the texels are
// written one by one. Block formats are refused because a block covers several texels and cannot
// be written singly.
HRESULT DeviceImpl::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color)
{
    DeviceCall call(this);
    Note("ColorFill", [&] { return Arguments(ObjectArg(surface), color, CopyRectArg(rect)); });
    auto* impl = dynamic_cast<SurfaceImpl*>(BaseOf(surface));
    if (!IsInside(impl) || impl->desc.Pool != D3DPOOL_DEFAULT || (impl->desc.Usage & D3DUSAGE_DEPTHSTENCIL) ||
        DescribeFormat(impl->desc.Format).block || impl->texels.locked)
        return D3DERR_INVALIDCALL;
    const RECT r =
        rect ? *rect : RECT{0, 0, static_cast<LONG>(impl->desc.Width), static_cast<LONG>(impl->desc.Height)};
    if (!D3D9RectInside(r, impl->desc.Width, impl->desc.Height))
        return D3DERR_INVALIDCALL;
    if (renderer)
    {
        renderer->Fill(ViewOf(impl), r, color);
        GpuWrote(impl);
        return D3D_OK;
    }
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            WriteColour(impl->texels, static_cast<uint32_t>(x), static_cast<uint32_t>(y), color);
    return D3D_OK;
}
}
