/*
 * Keeps registered bitmaps in a map under one lock and gives out copies, either into a caller's
 * Bitmap or in a heap object behind a handle. LoadBitmapHandle builds on LoadBitmapResource and
 * raises an atomic count that DeleteBitmap lowers, so handles work without the lock once loaded.
 */
#include "platform/win32/Bitmaps.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Win32
{
namespace
{
std::mutex g_bitmapsLock;
std::map<int32_t, Bitmap> g_bitmaps;
std::atomic<int32_t> g_liveBitmapHandles{0};
}

struct BitmapObject
{
    Bitmap bitmap;
};

bool RegisterBitmapResource(int32_t id, const Bitmap& bitmap)
{
    // The sides are tested first because a negative one cast to size_t would become a huge number
    // in the product.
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

BitmapHandle LoadBitmapHandle(int32_t id)
{
    Bitmap bitmap;
    if (!LoadBitmapResource(id, bitmap))
        return nullptr;
    ++g_liveBitmapHandles;
    return new BitmapObject{std::move(bitmap)};
}

void DeleteBitmap(BitmapHandle handle)
{
    if (!handle)
        return;
    --g_liveBitmapHandles;
    delete handle;
}

const Bitmap* GetBitmap(BitmapHandle handle)
{
    return handle ? &handle->bitmap : nullptr;
}

int32_t LiveBitmapHandles()
{
    return g_liveBitmapHandles.load();
}
}
