/*
 * Keeps the loaded cursor files, the current cursor, the show counter, the position and the clip
 * as one shared state behind g_cursorsLock. A file is checked on load and stored as raw bytes,
 * which are decoded into pixels only when a picture is asked for. Functions that change what is
 * shown alter the state under the lock, release it, and then notify the desktop, so code reached
 * by the notice can read the new state through the getters.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/DesktopLink.h"
#include "platform/win32/Files.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

// Empty because a handle is a map id cast to a pointer; it is looked up, not dereferenced.
struct Win32::CursorObject
{
};

namespace Win32
{
namespace
{
std::mutex g_cursorsLock;
struct LoadedCursor
{
    std::u16string name;
    std::string bytes;
};
std::map<uintptr_t, LoadedCursor> g_cursors;
// Starts at 1 because id 0 is the null handle and means no cursor in g_current. Ids count upwards,
// so a destroyed handle misses in the map instead of finding a newer cursor.
uintptr_t g_nextCursorId = 1;
uintptr_t g_current = 0;
int32_t g_showCount = 0;
Point g_position{960, 540};
// Empty means no clip; ClipArea then asks for the desktop area afresh on each call.
std::optional<Rect> g_clip;

uint32_t ReadU16(const uint8_t* p)
{
    // Joins the bytes low one first, so the data needs no alignment: 0x34, 0x12 gives 0x1234.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t ReadU32(const uint8_t* p)
{
    return ReadU16(p) | (ReadU16(p + 2) << 16);
}

CursorHandle CursorHandleOf(uintptr_t id)
{
    return reinterpret_cast<CursorHandle>(id);
}

// Under g_cursorsLock.
Rect ClipArea()
{
    if (g_clip)
        return *g_clip;
    Rect desktop;
    GetDesktopWorkArea(desktop);
    return desktop;
}
}

bool IsValidCursorFile(const void* bytes, size_t size)
{
    constexpr size_t kHeaderSize = 6;
    constexpr size_t kEntrySize = 16;
    if (!bytes || size < kHeaderSize || size > kMaxCursorFileSize)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint32_t count = ReadU16(p + 4);
    if (ReadU16(p) != 0 || ReadU16(p + 2) != 2 || count == 0)
        return false;
    // The images must start after the whole directory: with two entries it ends at 6 + 2 * 16 =
    // 38, so an offset of 30 is refused.
    const size_t directoryEnd = kHeaderSize + static_cast<size_t>(count) * kEntrySize;
    if (directoryEnd > size)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = p + kHeaderSize + static_cast<size_t>(i) * kEntrySize;
        // Both values are widened to 64 bits so that their sum below cannot wrap round and pass
        // the size test.
        const uint64_t imageSize = ReadU32(entry + 8);
        const uint64_t imageOffset = ReadU32(entry + 12);
        if (imageSize == 0 || imageOffset < directoryEnd || imageOffset + imageSize > size)
            return false;
    }
    return true;
}

CursorHandle LoadCursorFromFile(const char16_t* path)
{
    if (!path)
        return nullptr;
    std::string bytes;
    if (!ReadWholeFile(NativePath(path), bytes, kMaxCursorFileSize) || !IsValidCursorFile(bytes.data(), bytes.size()))
        return nullptr;
    // Only the part after the last slash or backslash is kept, since this name goes into the
    // trace.
    std::u16string name(path);
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    const uintptr_t id = g_nextCursorId++;
    g_cursors[id] = LoadedCursor{name, std::move(bytes)};
    return CursorHandleOf(id);
}

bool DestroyCursor(CursorHandle cursor)
{
    bool wasCurrent = false;
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        const uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
        if (g_cursors.erase(id) == 0)
            return false;
        // Clearing g_current in the same locked step as the erase keeps it from naming a cursor
        // that is no longer in the map.
        wasCurrent = g_current == id;
        if (wasCurrent)
            g_current = 0;
    }
    DesktopCursorDestroyed(cursor);
    if (wasCurrent)
        DesktopCursorChanged();
    return true;
}

std::u16string GetCursorFileName(CursorHandle cursor)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    auto it = g_cursors.find(reinterpret_cast<uintptr_t>(cursor));
    return it == g_cursors.end() ? std::u16string() : it->second.name;
}

bool GetCursorImage(CursorHandle cursor, CursorImage& image)
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        auto it = g_cursors.find(reinterpret_cast<uintptr_t>(cursor));
        if (it == g_cursors.end())
            return false;
        // Copying the bytes lets the slow decoding run without the lock, even if the cursor is
        // destroyed meanwhile.
        bytes = it->second.bytes;
    }
    return DecodeCursorImage(bytes.data(), bytes.size(), image);
}

bool DecodeCursorImage(const void* bytes, size_t size, CursorImage& image)
{
    if (!IsValidCursorFile(bytes, size))
        return false;
    const uint8_t* file = static_cast<const uint8_t*>(bytes);
    // The first directory entry: its hot spot, and where its image lies (checked inside the file).
    const uint8_t* entry = file + 6;
    const size_t imageSize = ReadU32(entry + 8);
    const uint8_t* p = file + ReadU32(entry + 12);
    constexpr size_t kHeaderSize = 40;
    // The fields read below reach byte 35 of the header, so 40 bytes must be present. A longer
    // header is accepted and moves the palette back by its size.
    if (imageSize < kHeaderSize || ReadU32(p) < kHeaderSize || ReadU32(p) > imageSize)
        return false; // a PNG image (its signature is no header size) or a cut header
    // Read as signed, so a negative width or height fails the range test below.
    const int32_t width = static_cast<int32_t>(ReadU32(p + 4));
    const int32_t doubledHeight = static_cast<int32_t>(ReadU32(p + 8));
    const uint32_t bits = ReadU16(p + 14);
    const uint32_t compression = ReadU32(p + 16);
    const uint32_t paletteUsed = ReadU32(p + 32);
    // The height counts the colour rows and the mask rows.
    if (width < 1 || width > kMaxCursorSide || doubledHeight < 2 || doubledHeight > 2 * kMaxCursorSide ||
        doubledHeight % 2 != 0 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const int32_t height = doubledHeight / 2;
    size_t paletteEntries = 0;
    if (bits <= 8)
    {
        // Zero stands for a full palette, 16 entries at 4 bits. A larger count than the bits can
        // index is refused.
        paletteEntries = paletteUsed != 0 ? paletteUsed : (size_t(1) << bits);
        if (paletteEntries > (size_t(1) << bits))
            return false;
    }
    const size_t paletteOffset = ReadU32(p);
    const size_t colourOffset = paletteOffset + paletteEntries * 4;
    // Rows are padded to whole 4-byte units. For 32 x 32 at 4 bits with a 40-byte header and 16
    // colours, a colour row is 16 bytes and a mask row 4; colours start at 104, the mask at 616,
    // and the image must hold 744 bytes.
    const size_t colourRow = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t maskOffset = colourOffset + colourRow * static_cast<size_t>(height);
    if (maskOffset + maskRow * static_cast<size_t>(height) > imageSize)
        return false;

    image.width = width;
    image.height = height;
    // A hot spot outside the picture is pulled to its edge: 40 in a 32-pixel width becomes 31.
    // From here on the caller's image is being changed, so its contents count only when the result
    // is true.
    image.hotX = std::min<int32_t>(static_cast<int32_t>(ReadU16(entry + 4)), width - 1);
    image.hotY = std::min<int32_t>(static_cast<int32_t>(ReadU16(entry + 6)), height - 1);
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y)
    {
        // Rows are stored from the bottom.
        const uint8_t* colour = p + colourOffset + colourRow * static_cast<size_t>(height - 1 - y);
        const uint8_t* mask = p + maskOffset + maskRow * static_cast<size_t>(height - 1 - y);
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t pixel = 0;
            if (bits == 32)
            {
                const uint8_t* c = colour + 4 * x;
                pixel = static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) |
                        (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[3]) << 24);
                anyAlpha = anyAlpha || c[3] != 0;
            }
            else if (bits == 24)
            {
                const uint8_t* c = colour + 3 * x;
                pixel = static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) | (static_cast<uint32_t>(c[2]) << 16);
            }
            else
            {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts
                // at bit 8 and shifts byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
                const uint32_t index = (colour[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette may be shorter than the bits allow: with 10 entries at 4 bits, index
                // 12 would read past it.
                if (index >= paletteEntries)
                    return false;
                pixel = ReadU32(p + paletteOffset + 4 * index) & 0x00FFFFFFu;
            }
            // Below 32 bits the mask alone says what shows; a 32-bit image says it by its alpha.
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            if (bits != 32)
                pixel = transparent ? (pixel & 0x00FFFFFFu) : (pixel | 0xFF000000u);
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
        }
    }
    // A 32-bit image without any alpha is opaque where its mask says so.
    if (bits == 32 && !anyAlpha)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            const uint8_t* mask = p + maskOffset + maskRow * static_cast<size_t>(height - 1 - y);
            for (int32_t x = 0; x < width; ++x)
            {
                // Pixels whose mask bit is set keep alpha 0. This needs a second pass because only
                // the complete first one shows that no pixel had alpha.
                uint32_t& pixel = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                if (!((mask[x / 8] >> (7 - x % 8)) & 1))
                    pixel |= 0xFF000000u;
            }
        }
    }
    return true;
}

CursorHandle SetCursor(CursorHandle cursor)
{
    std::u16string name;
    uintptr_t previous = 0;
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        const uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
        auto it = g_cursors.find(id);
        previous = g_current;
        // An unknown or destroyed handle counts as null and leaves no current cursor. Setting the
        // cursor that is already current returns early, without trace or notice.
        g_current = it == g_cursors.end() ? 0 : id;
        if (g_current == previous)
            return CursorHandleOf(previous);
        name = it == g_cursors.end() ? u"none" : it->second.name;
    }
    TraceEvent("cursor changed", std::u16string_view(name));
    DesktopCursorChanged();
    return CursorHandleOf(previous);
}

CursorHandle GetCursor()
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    return CursorHandleOf(g_current);
}

int32_t ShowCursor(bool show)
{
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        // Calls add up: two hides from 0 give -2, and one show then gives -1, which is still
        // hidden.
        g_showCount += show ? 1 : -1;
        count = g_showCount;
    }
    DesktopCursorChanged();
    return count;
}

bool IsCursorShown()
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    return g_showCount >= 0;
}

bool GetCursorPos(Point& point)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    point = g_position;
    return true;
}

bool SetCursorPos(int32_t x, int32_t y)
{
    Point position;
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        // Needs the lock held here. GetDesktopWorkArea may run inside it, so that function must
        // not call back into anything that takes g_cursorsLock.
        const Rect area = ClipArea();
        // The cursor's pixel lies inside the rectangle: right and bottom are outside it.
        g_position.x = std::clamp(x, area.left, std::max(area.left, area.right - 1));
        g_position.y = std::clamp(y, area.top, std::max(area.top, area.bottom - 1));
        position = g_position;
    }
    DesktopCursorMoved(position.x, position.y);
    return true;
}

bool ClipCursor(const Rect* rect)
{
    {
        std::lock_guard<std::mutex> guard(g_cursorsLock);
        if (!rect)
        {
            g_clip.reset();
        }
        else
        {
            Rect desktop;
            GetDesktopWorkArea(desktop);
            // The system keeps the clip inside the desktop.
            Rect clip{std::max(rect->left, desktop.left), std::max(rect->top, desktop.top),
                      std::min(rect->right, desktop.right), std::min(rect->bottom, desktop.bottom)};
            // A reversed rectangle becomes an empty one at its left or top edge: left 500 and
            // right 300 give right 500. The max in the clamps below then keeps the upper bound
            // from falling under the lower, which std::clamp does not allow.
            if (clip.right < clip.left)
                clip.right = clip.left;
            if (clip.bottom < clip.top)
                clip.bottom = clip.top;
            g_clip = clip;
            // The position is moved into the new clip at once; with left 100 and right 200, x =
            // 250 becomes 199. Removing a clip leaves the position alone.
            g_position.x = std::clamp(g_position.x, clip.left, std::max(clip.left, clip.right - 1));
            g_position.y = std::clamp(g_position.y, clip.top, std::max(clip.top, clip.bottom - 1));
        }
    }
    DesktopCursorChanged();
    return true;
}

bool GetClipCursor(Rect& rect)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    rect = ClipArea();
    return true;
}

bool IsCursorClipped()
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    return g_clip.has_value();
}
}
