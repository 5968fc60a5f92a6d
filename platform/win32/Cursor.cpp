#include "platform/win32/Cursor.h"

#include "platform/win32/Files.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

struct Win32::CursorObject
{
};

namespace Win32
{
namespace
{
std::mutex g_cursorsLock;
std::map<uintptr_t, std::u16string> g_cursors;
uintptr_t g_nextCursorId = 1;
uintptr_t g_current = 0;
int32_t g_showCount = 0;
Point g_position{960, 540};
std::optional<Rect> g_clip;

uint32_t ReadU16(const uint8_t* p)
{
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
    const size_t directoryEnd = kHeaderSize + static_cast<size_t>(count) * kEntrySize;
    if (directoryEnd > size)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = p + kHeaderSize + static_cast<size_t>(i) * kEntrySize;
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
    std::u16string name(path);
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    const uintptr_t id = g_nextCursorId++;
    g_cursors[id] = name;
    return CursorHandleOf(id);
}

bool DestroyCursor(CursorHandle cursor)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    const uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
    if (g_current == id)
        g_current = 0;
    return g_cursors.erase(id) != 0;
}

std::u16string GetCursorFileName(CursorHandle cursor)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    auto it = g_cursors.find(reinterpret_cast<uintptr_t>(cursor));
    return it == g_cursors.end() ? std::u16string() : it->second;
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
        g_current = it == g_cursors.end() ? 0 : id;
        if (g_current == previous)
            return CursorHandleOf(previous);
        name = it == g_cursors.end() ? u"none" : it->second;
    }
    TraceEvent("cursor changed", std::u16string_view(name));
    return CursorHandleOf(previous);
}

CursorHandle GetCursor()
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    return CursorHandleOf(g_current);
}

int32_t ShowCursor(bool show)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    g_showCount += show ? 1 : -1;
    return g_showCount;
}

bool GetCursorPos(Point& point)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    point = g_position;
    return true;
}

bool SetCursorPos(int32_t x, int32_t y)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    const Rect area = ClipArea();
    // The cursor's pixel lies inside the rectangle: right and bottom are outside it.
    g_position.x = std::clamp(x, area.left, std::max(area.left, area.right - 1));
    g_position.y = std::clamp(y, area.top, std::max(area.top, area.bottom - 1));
    return true;
}

bool ClipCursor(const Rect* rect)
{
    std::lock_guard<std::mutex> guard(g_cursorsLock);
    if (!rect)
    {
        g_clip.reset();
        return true;
    }
    Rect desktop;
    GetDesktopWorkArea(desktop);
    // The system keeps the clip inside the desktop.
    Rect clip{std::max(rect->left, desktop.left), std::max(rect->top, desktop.top),
              std::min(rect->right, desktop.right), std::min(rect->bottom, desktop.bottom)};
    if (clip.right < clip.left)
        clip.right = clip.left;
    if (clip.bottom < clip.top)
        clip.bottom = clip.top;
    g_clip = clip;
    g_position.x = std::clamp(g_position.x, clip.left, std::max(clip.left, clip.right - 1));
    g_position.y = std::clamp(g_position.y, clip.top, std::max(clip.top, clip.bottom - 1));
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
