/*
 * Moves texel rows between caller memory, a CPU copy and locked device levels. ReadRect,
 * WriteRect, CopyFrom and CopyRegionFrom share one path: check the rectangle against the level,
 * Lock through the device class, copy row by row between the two pitches, then Unlock. The CPU
 * copy is used in steps: LockCopyRect takes the texture's recursive mutex and remembers the
 * rectangle, TakeLockedCopyRect hands it back, UploadCopyRect writes it to a level, and UnlockCopy
 * releases the mutex. Failures are reported as false or null bits, and a lock that yields null
 * bits is never unlocked.
 */
#include "graphics/driver/Texture.h"

#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/DriverTables.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
// How the rows of a rectangle lie in memory: block formats count in rows of 4 x 4 blocks.
struct TextureRowLayout
{
    uint32_t rows = 0;
    uint32_t rowBytes = 0;
};

bool TextureFormatIsBlock(uint32_t format)
{
    // The range test must come first, as it guards the table index; a format number outside the
    // table counts as not block-compressed.
    return format < kTextureFormatCount && IsBlockCompressed(kTextureFormatTable[format].d3dFormat);
}

// A rectangle of a block-compressed level starts on a block and ends on one or on the level's edge.
bool TextureRectOnBlocks(const RECT& rect, uint32_t width, uint32_t height)
{
    // The edge case is needed for levels whose size is no multiple of 4: in a level 10 wide, right
    // may be 4, 8 or 10 but not 6, and a 2 x 2 level can only be taken whole.
    const auto ends = [](LONG end, uint32_t edge) { return end % 4 == 0 || static_cast<uint32_t>(end) == edge; };
    return rect.left % 4 == 0 && rect.top % 4 == 0 && ends(rect.right, width) && ends(rect.bottom, height);
}

// For block formats bytesPerTexel is the size of one block, and partial blocks round up. With
// 8-byte blocks, 10 x 6 texels give (6 + 3) / 4 = 2 rows of (10 + 3) / 4 * 8 = 24 bytes.
TextureRowLayout TextureRowsOf(uint32_t format, uint32_t bytesPerTexel, uint32_t width, uint32_t height)
{
    if (TextureFormatIsBlock(format))
        return {(height + 3) / 4, (width + 3) / 4 * bytesPerTexel};
    return {height, width * bytesPerTexel};
}

// Copies `rows` rows of `rowBytes` between two pitches.
void TextureCopyRows(uint8_t* to, int64_t toPitch, const uint8_t* from, int64_t fromPitch, TextureRowLayout layout)
{
    // Only rowBytes of each row are written, so padding between the end of a row and the next
    // pitch step keeps its contents.
    for (uint32_t row = 0; row < layout.rows; ++row)
        std::memcpy(to + row * toPitch, from + row * fromPitch, layout.rowBytes);
}
}

uint32_t FullChainLength(uint32_t largestSide)
{
    // Halving rounds down until the side is 1: 256 gives 9 levels, 100 gives 7 (100, 50, 25, 12,
    // 6, 3, 1), and both 0 and 1 give 1.
    uint32_t levels = 1;
    while (largestSide > 1)
    {
        largestSide /= 2;
        ++levels;
    }
    return levels;
}

// A rectangle of no texels (left == right or top == bottom) within the level: copies of it touch
// nothing and succeed.
bool EmptyRectInsideLevel(const RECT& rect, uint32_t width, uint32_t height)
{
    // The sign and order tests come before the casts: once left and top are known not to be
    // negative and right and bottom not to be smaller, the casts to unsigned cannot wrap.
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           (rect.left == rect.right || rect.top == rect.bottom) && static_cast<uint32_t>(rect.right) <= width &&
           static_cast<uint32_t>(rect.bottom) <= height;
}

bool RectInsideLevel(const RECT& rect, uint32_t width, uint32_t height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<uint32_t>(rect.right) <= width && static_cast<uint32_t>(rect.bottom) <= height;
}

// ---- TextureInternal

TextureInternal::TextureInternal(TextureKind kind, uint32_t levelCount)
    : m_levelCount(levelCount), m_kind(kind), m_lock(std::make_unique<Multithreading::Mutex>(true))
{
}

// Defined here, where Mutex is a complete type, because the header only declares it and the
// unique_ptr needs the full type to delete it.
TextureInternal::~TextureInternal() = default;

uint32_t TextureInternal::GetChainLength()
{
    if (m_levelCount)
        return m_levelCount;
    // Sizes a kind does not have answer -1, so they drop out of the maximum; the 1 keeps the cast
    // from ever seeing a negative number.
    const int32_t largest = std::max({GetWidth(), GetHeight(), GetDepth(), GetEdgeLength(), 1});
    return FullChainLength(static_cast<uint32_t>(largest));
}

// ---- Texture2D

Texture2D::~Texture2D() = default;

bool Texture2D::GetLevelSize(uint32_t level, uint32_t& width, uint32_t& height)
{
    if (level >= GetChainLength() || GetWidth() <= 0 || GetHeight() <= 0)
        return false;
    // Each side shrinks on its own and stops at 1: level 5 of a 64 x 16 texture is 2 x 1, since 16
    // >> 5 is 0.
    width = std::max(1u, static_cast<uint32_t>(GetWidth()) >> level);
    height = std::max(1u, static_cast<uint32_t>(GetHeight()) >> level);
    return true;
}

bool Texture2D::UploadLevel(uint32_t level, const void* texels, uint32_t pitch)
{
    uint32_t width = 0, height = 0;
    if (!texels || !GetLevelSize(level, width, height))
        return false;
    // Only the size is worked out here; WriteRect does the locking and copying.
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return WriteRect(level, whole, texels, pitch);
}

bool Texture2D::RectFitsLevel(uint32_t level, const RECT& rect)
{
    uint32_t width = 0, height = 0;
    return GetLevelSize(level, width, height) && RectInsideLevel(rect, width, height) &&
           (!TextureFormatIsBlock(GetFormat()) || TextureRectOnBlocks(rect, width, height));
}

bool Texture2D::RectIsEmptyInLevel(uint32_t level, const RECT& rect)
{
    uint32_t width = 0, height = 0;
    return GetLevelSize(level, width, height) && EmptyRectInsideLevel(rect, width, height);
}

bool Texture2D::ReadRect(uint32_t level, const RECT& rect, void* texels, uint32_t pitch)
{
    if (!texels)
        return false;
    // Must precede the fit test, which refuses empty rectangles. An empty rectangle is therefore
    // accepted at any position in the level, even off the block grid.
    if (RectIsEmptyInLevel(level, rect))
        return true;
    // Checked here as well as by the device lock, so that no copy below relies on the device class.
    if (!RectFitsLevel(level, rect))
        return false;
    LockedRect locked;
    Lock(level, &rect, locked, LockReadOnly);
    if (!locked.bits)
        return false;
    // The locked bits already point at the rectangle's first texel, so both sides start at row 0
    // and no offset is added.
    const TextureRowLayout layout = TextureRowsOf(GetFormat(), static_cast<uint32_t>(GetBytesPerTexel()),
                                                  static_cast<uint32_t>(rect.right - rect.left),
                                                  static_cast<uint32_t>(rect.bottom - rect.top));
    TextureCopyRows(static_cast<uint8_t*>(texels), pitch, static_cast<const uint8_t*>(locked.bits), locked.pitch,
                    layout);
    Unlock(level);
    return true;
}

bool Texture2D::WriteRect(uint32_t level, const RECT& rect, const void* texels, uint32_t pitch)
{
    if (!texels)
        return false;
    if (RectIsEmptyInLevel(level, rect))
        return true;
    if (!RectFitsLevel(level, rect))
        return false;
    LockedRect locked;
    Lock(level, &rect, locked, 0);
    if (!locked.bits)
        return false;
    const TextureRowLayout layout = TextureRowsOf(GetFormat(), static_cast<uint32_t>(GetBytesPerTexel()),
                                                  static_cast<uint32_t>(rect.right - rect.left),
                                                  static_cast<uint32_t>(rect.bottom - rect.top));
    TextureCopyRows(static_cast<uint8_t*>(locked.bits), locked.pitch, static_cast<const uint8_t*>(texels), pitch,
                    layout);
    Unlock(level);
    return true;
}

bool Texture2D::CopyFrom(TextureInternal& source)
{
    // The kind test makes the cast below valid, and refusing the texture itself avoids locking the
    // same level for reading and writing at once.
    if (source.GetType() != TextureKind2D || &source == this || source.GetFormat() != GetFormat())
        return false;
    auto& from = static_cast<Texture2D&>(source);
    bool copied = false;
    const uint32_t levels = std::min(GetChainLength(), from.GetChainLength());
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint32_t width = 0, height = 0, fromWidth = 0, fromHeight = 0;
        // Levels are compared by index, not matched by size: a 256 x 256 texture copies nothing
        // from a 128 x 128 one, although its level 1 has that size. A mismatch skips the level and
        // the loop goes on.
        if (!GetLevelSize(level, width, height) || !from.GetLevelSize(level, fromWidth, fromHeight) ||
            width != fromWidth || height != fromHeight)
            continue;
        LockedRect read;
        from.Lock(level, nullptr, read, LockReadOnly);
        if (!read.bits)
            continue;
        LockedRect write;
        Lock(level, nullptr, write, 0);
        if (write.bits)
        {
            TextureCopyRows(static_cast<uint8_t*>(write.bits), write.pitch, static_cast<const uint8_t*>(read.bits),
                            read.pitch,
                            TextureRowsOf(GetFormat(), static_cast<uint32_t>(GetBytesPerTexel()), width, height));
            Unlock(level);
            // One copied level is enough for true, so the result does not tell whether the whole
            // chain was copied.
            copied = true;
        }
        // Runs even when the target could not be locked, as the source lock is held by then.
        from.Unlock(level);
    }
    return copied;
}

bool Texture2D::CopyRegionFrom(TextureInternal& source, const RECT& from, const RECT& to, uint32_t level)
{
    if (source.GetType() != TextureKind2D || &source == this)
    {
        QM_LOG(Graphics, u"CopyRegionFrom: the source must be another 2D texture");
        return false;
    }
    if (source.GetFormat() != GetFormat())
    {
        QM_LOG(Graphics, u"CopyRegionFrom: the source's format %u differs from the target's %u", source.GetFormat(),
               GetFormat());
        return false;
    }
    auto& sourceTexture = static_cast<Texture2D&>(source);
    uint32_t fromWidth = 0, fromHeight = 0, toWidth = 0, toHeight = 0;
    if (!sourceTexture.GetLevelSize(level, fromWidth, fromHeight) || !GetLevelSize(level, toWidth, toHeight))
    {
        QM_LOG(Graphics, u"CopyRegionFrom: level %u is beyond a texture's chain", level);
        return false;
    }
    const bool sameSize = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    // Both rectangles must be empty and of equal size to succeed here; an empty one paired with a
    // different shape falls through to the logged refusal.
    if (sameSize && sourceTexture.RectIsEmptyInLevel(level, from) && RectIsEmptyInLevel(level, to))
        return true;
    if (!sourceTexture.RectFitsLevel(level, from) || !RectFitsLevel(level, to) ||
        from.right - from.left != to.right - to.left || from.bottom - from.top != to.bottom - to.top)
    {
        QM_LOG(Graphics,
               u"CopyRegionFrom: (%d, %d)-(%d, %d) of level %u (%u x %u) cannot go to (%d, %d)-(%d, %d) (%u x %u)",
               from.left, from.top, from.right, from.bottom, level, fromWidth, fromHeight, to.left, to.top, to.right,
               to.bottom, toWidth, toHeight);
        return false;
    }
    LockedRect read;
    sourceTexture.Lock(level, &from, read, LockReadOnly);
    if (!read.bits)
        return false;
    LockedRect write;
    Lock(level, &to, write, 0);
    if (!write.bits)
    {
        // The source is already locked at this point and has to be given back before leaving.
        sourceTexture.Unlock(level);
        return false;
    }
    // Block formats copy rows of blocks; a texel's bytes are then a block's.
    TextureCopyRows(static_cast<uint8_t*>(write.bits), write.pitch, static_cast<const uint8_t*>(read.bits), read.pitch,
                    TextureRowsOf(GetFormat(), static_cast<uint32_t>(GetBytesPerTexel()),
                                  static_cast<uint32_t>(from.right - from.left),
                                  static_cast<uint32_t>(from.bottom - from.top)));
    Unlock(level);
    sourceTexture.Unlock(level);
    return true;
}

// Width and height are filled in even when the lock fails, so callers must test the returned
// pointer. Call UnlockLevelZero only after a non-null result.
void* Texture2D::LockLevelZero(int32_t& width, int32_t& height, int32_t& pitch)
{
    LockedRect locked;
    Lock(0, nullptr, locked, 0);
    width = GetWidth();
    height = GetHeight();
    pitch = locked.pitch;
    return locked.bits;
}

void Texture2D::UnlockLevelZero()
{
    Unlock(0);
}

// ---- The CPU copy

bool Texture2D::LockCopyRect(uint32_t level, const RECT* rect, LockedRect& locked)
{
    // Cleared before any check, so every refusal leaves null bits and a zero pitch.
    locked = LockedRect{};
    Multithreading::Mutex& lock = GetCopyLock();
    lock.Lock();
    // Each refusal after the mutex is taken must leave through here; a plain return false would
    // keep other threads locked out.
    const auto refuse = [&lock] {
        lock.Unlock();
        return false;
    };
    uint32_t levelWidth = 0, levelHeight = 0;
    if (!GetLevelSize(level, levelWidth, levelHeight))
    {
        QM_LOG(Graphics, u"LockTextureRect: level %u is beyond the texture's %u levels", level, GetChainLength());
        return refuse();
    }
    const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(levelWidth), static_cast<LONG>(levelHeight)};
    if (!RectInsideLevel(area, levelWidth, levelHeight))
    {
        QM_LOG(Graphics, u"LockTextureRect: the rectangle (%d, %d)-(%d, %d) is empty or outside level %u of %u x %u",
               area.left, area.top, area.right, area.bottom, level, levelWidth, levelHeight);
        return refuse();
    }
    const uint32_t format = GetFormat();
    if (format >= kTextureFormatCount || TextureFormatIsBlock(format))
    {
        QM_LOG(Graphics, u"LockTextureRect: format %u has no CPU copy; the texture is written through Lock", format);
        return refuse();
    }
    // The mutex is recursive, so a second lock on the same thread gets this far. Without the flag
    // it would overwrite the rectangle remembered for the first; other threads wait at the mutex
    // instead.
    if (m_copyLocked)
    {
        QM_LOG(Graphics, u"LockTextureRect: the texture's copy is already locked by this thread");
        return refuse();
    }
    const size_t bytesPerTexel = static_cast<size_t>(std::max(GetBytesPerTexel(), 0));
    // The pitch comes from the full width whichever level is locked. One buffer serves all levels,
    // with smaller ones lying in its top left corner, and UploadCopyRect computes the same pitch
    // to find the texels again.
    const size_t pitch = bytesPerTexel * static_cast<size_t>(GetWidth());
    if (!m_copy)
    {
        // The trailing parentheses zero the buffer, so texels not yet written read as 0. Later
        // locks reuse it with its earlier contents.
        m_copy.reset(new (std::nothrow) uint8_t[pitch * static_cast<size_t>(GetHeight())]());
        if (!m_copy)
        {
            QM_LOG(Graphics, u"LockTextureRect: no memory for the CPU copy of a %d x %d texture", GetWidth(),
                   GetHeight());
            return refuse();
        }
    }
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = m_copy.get() + static_cast<size_t>(area.top) * pitch + static_cast<size_t>(area.left) * bytesPerTexel;
    m_lockedLeft = area.left;
    m_lockedTop = area.top;
    m_lockedRight = area.right;
    m_lockedBottom = area.bottom;
    // The span runs from the first texel to the end of the last row, without that row's remainder.
    // For a 64-wide texture of 4 bytes per texel the pitch is 256; rectangle (8, 4)-(16, 8) starts
    // at 4 * 256 + 8 * 4 = 1056 and spans 3 * 256 + 4 * 8 = 800 bytes.
    m_lockedSpan = static_cast<uint32_t>(static_cast<size_t>(area.bottom - area.top - 1) * pitch +
                                         bytesPerTexel * static_cast<size_t>(area.right - area.left));
    m_copyLocked = true;
    return true;
}

// Clears only the mark, not the mutex: UnlockCopy must still follow. On false, rect and span are
// left untouched.
bool Texture2D::TakeLockedCopyRect(RECT& rect, uint32_t& span)
{
    if (!m_copyLocked)
        return false;
    rect = RECT{m_lockedLeft, m_lockedTop, m_lockedRight, m_lockedBottom};
    span = m_lockedSpan;
    m_copyLocked = false;
    return true;
}

// Does not take the copy lock itself, so the caller must hold it while the rows are read. The
// rectangle is checked again against the level's current size, and false is returned when no copy
// exists.
bool Texture2D::UploadCopyRect(uint32_t level, const RECT& rect, uint32_t flags)
{
    uint32_t levelWidth = 0, levelHeight = 0;
    if (!m_copy || !GetLevelSize(level, levelWidth, levelHeight) || !RectInsideLevel(rect, levelWidth, levelHeight))
        return false;
    LockedRect device;
    Lock(level, &rect, device, flags);
    if (!device.bits)
        return false;
    const auto bytesPerTexel = static_cast<uint32_t>(GetBytesPerTexel());
    // Worked out in 64 bits, so the offset of a low row in a large texture does not overflow.
    const int64_t pitch = int64_t{bytesPerTexel} * GetWidth();
    const uint8_t* from = m_copy.get() + rect.top * pitch + int64_t{rect.left} * bytesPerTexel;
    // The device's pitch may be wider than the copy's: one row at a time.
    TextureCopyRows(static_cast<uint8_t*>(device.bits), device.pitch, from, pitch,
                    TextureRowLayout{static_cast<uint32_t>(rect.bottom - rect.top),
                                     static_cast<uint32_t>(rect.right - rect.left) * bytesPerTexel});
    Unlock(level);
    return true;
}

// The mark is dropped with the buffer because the remembered rectangle belongs to the old size;
// TakeLockedCopyRect then answers false. Pointers handed out by LockCopyRect are invalid
// afterwards.
void Texture2D::DiscardCpuCopy()
{
    GetCopyLock().Lock();
    m_copy.reset();
    m_copyLocked = false;
    GetCopyLock().Unlock();
}

// Call once for each LockCopyRect that returned true, on the same thread; a refused lock has
// already released the mutex.
void Texture2D::UnlockCopy()
{
    GetCopyLock().Unlock();
}
}
