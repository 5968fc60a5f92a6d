#include "platform/win32/Bitmaps.h"

#include <map>
#include <mutex>

namespace Win32
{
namespace
{
std::mutex g_bitmapsLock;
std::map<int32_t, Bitmap> g_bitmaps;
}

bool RegisterBitmapResource(int32_t id, const Bitmap& bitmap)
{
    if (bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
        return false;
    std::lock_guard<std::mutex> guard(g_bitmapsLock);
    g_bitmaps[id] = bitmap;
    return true;
}

void UnregisterBitmapResource(int32_t id)
{
    std::lock_guard<std::mutex> guard(g_bitmapsLock);
    g_bitmaps.erase(id);
}

bool LoadBitmapResource(int32_t id, Bitmap& bitmap)
{
    std::lock_guard<std::mutex> guard(g_bitmapsLock);
    auto it = g_bitmaps.find(id);
    if (it == g_bitmaps.end())
        return false;
    bitmap = it->second;
    return true;
}
}
