#pragma once
// TexManager::TexturePool: released 2D device textures kept for reuse by exact size, level count,
// engine format and pool kind. A pooled texture carries the pool mark while the pool tracks it.
// Above 150 MiB of tracked device memory every release first evicts ten free textures. Every
// texture the pool lets go is destroyed through the submission driver, so that the render thread
// never draws a texture deleted behind its back.

#include "base/threads/Mutex.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace Graphics
{
class TextureInternal;
}

namespace TexManager
{
class TexturePool
{
public:
    struct Key
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t levels = 0;
        int32_t format = 0;
        int32_t pool = 0;
        bool operator<(const Key& other) const
        {
            return std::tie(width, height, levels, format, pool) <
                   std::tie(other.width, other.height, other.levels, other.format, other.pool);
        }
    };
    struct PrefillRecord
    {
        Key key;
        int32_t count = 0;
    };

    // 150 MiB: a release above this evicts first.
    static constexpr int64_t kDeviceBytesCeiling = 157286399;
    static constexpr int32_t kEvictPerRelease = 10;

    TexturePool();
    ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // A free texture of that key, or a new one (unless no-grow); null when none can be had.
    Graphics::TextureInternal* Acquire(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                       uint32_t pool);
    // Takes a texture back: free for reuse while it still has its device object, otherwise out of
    // the pool and destroyed. A texture the pool does not track is left alone.
    void Release(Graphics::TextureInternal* texture);
    // Destroys up to `maximum` free textures, keys in order and each key's oldest first.
    void Evict(int32_t maximum);
    // Destroys the free textures and stops tracking those in use (their holders destroy them).
    void Clear();
    void Prefill();
    // Clear and Prefill, when the pool is on.
    void Reset();
    // Free default-pool textures are made anew after a device reset.
    void RecreateFreeTextures();

    void SetNoGrow(bool noGrow) { m_noGrow = noGrow; }
    void AddPrefill(const PrefillRecord& record) { m_prefill.push_back(record); }
    int64_t GetObjectBytes() const { return m_objectBytes; }
    int64_t GetDeviceBytes() const { return m_deviceBytes; }
    int32_t GetFreeCount() const { return m_freeCount; }
    // Textures tracked, free or in use.
    size_t GetTrackedCount();

    // Whether textures are pooled at all: off until the front end enables rendering.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

private:
    struct Entry
    {
        Graphics::TextureInternal* texture = nullptr;
        bool free = false;
        // The footprint counted when the texture joined: a lost texture reports less on leaving.
        uint32_t objectBytes = 0;
        uint32_t deviceBytes = 0;
    };

    Graphics::TextureInternal* CreatePooledTexture(const Key& key);
    Entry Track(Graphics::TextureInternal* texture, bool free);
    void DropTexture(const Entry& entry);

    std::vector<PrefillRecord> m_prefill;
    bool m_noGrow = false;
    std::map<Key, std::vector<Entry>> m_entries;
    Multithreading::Mutex m_lock{true};
    int64_t m_objectBytes = 0;
    int64_t m_deviceBytes = 0;
    int32_t m_freeCount = 0;
};

// Destroys a device texture through the submission driver (the calling thread's driver when
// there is none); nothing without a driver at all.
void DestroyDeviceTexture(Graphics::TextureInternal* texture);
}
