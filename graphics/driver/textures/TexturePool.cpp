/*
 * Keeps device textures for reuse, grouped in buckets by width, height, level count, format and
 * pool. Acquire hands out a free entry of the exact key or creates one, and Release marks it free
 * again, so an entry stays in its bucket while its texture is in use. The free count and the two
 * byte totals must change together with the entries, which is why the bucket work runs under
 * m_lock. While the pool is disabled, textures are created and destroyed directly and no entry is
 * made.
 */
#include "graphics/driver/textures/TexturePool.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Texture.h"

#include <atomic>

namespace TexManager
{
namespace
{
// One flag for every pool object, readable without a pool's lock. It starts false, so nothing is
// tracked until SetEnabled(true).
std::atomic<bool> g_texturePoolEnabled{false};

// Rebuilds the bucket key from the texture itself, so Release needs no key from its caller. The
// lookup works only if the texture reports the same five values it was acquired with.
TexturePool::Key TexturePoolKeyOf(Graphics::TextureInternal& texture)
{
    TexturePool::Key key;
    key.width = texture.GetWidth();
    key.height = texture.GetHeight();
    key.levels = static_cast<int32_t>(texture.GetLevelCount());
    key.format = static_cast<int32_t>(texture.GetFormat());
    key.pool = texture.GetPool();
    return key;
}
}

// Prefers the submission driver and falls back to the calling thread's driver. Null is accepted
// and ignored.
void DestroyDeviceTexture(Graphics::TextureInternal* texture)
{
    if (!texture)
        return;
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    Graphics::GraphicsDriver* driver = graphics.GetSubmissionDriver();
    if (!driver)
        driver = graphics.GetDriverForCurrentThread();
    if (driver)
    {
        driver->DestroyTexture(texture);
        return;
    }
    // No driver is left to order the destruction after (the front end has shut down), so nothing
    // can still draw the texture.
    delete texture;
}

TexturePool::TexturePool()
{
    m_prefill.reserve(32);
}

TexturePool::~TexturePool()
{
    Clear();
}

void TexturePool::SetEnabled(bool enabled)
{
    g_texturePoolEnabled.store(enabled);
}

bool TexturePool::IsEnabled()
{
    return g_texturePoolEnabled.load();
}

// Marks the texture as pooled but makes no entry; the caller must pass it to Track or clear the
// mark. Gives null when the calling thread has no driver or creation fails.
Graphics::TextureInternal* TexturePool::CreatePooledTexture(const Key& key)
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (!driver)
        return nullptr;
    Graphics::TextureInternal* texture =
        driver->CreateTexture2D(static_cast<uint32_t>(key.width), static_cast<uint32_t>(key.height),
                                static_cast<uint32_t>(key.levels), 0, static_cast<uint32_t>(key.format),
                                static_cast<uint32_t>(key.pool));
    if (texture)
        texture->SetPooled(true);
    return texture;
}

// Stores the measured sizes in the entry, so that DropTexture later subtracts exactly what was
// added here, even if the texture's footprint has changed since.
TexturePool::Entry TexturePool::Track(Graphics::TextureInternal* texture, bool free)
{
    Entry entry{texture, free, 0, 0};
    texture->GetMemoryFootprint(entry.objectBytes, entry.deviceBytes);
    m_objectBytes += entry.objectBytes;
    m_deviceBytes += entry.deviceBytes;
    return entry;
}

// Leaves the entry in its bucket and the free count as it was; both are the caller's job. The
// pooled mark goes first because the texture is no longer the pool's.
void TexturePool::DropTexture(const Entry& entry)
{
    entry.texture->SetPooled(false);
    m_objectBytes -= entry.objectBytes;
    m_deviceBytes -= entry.deviceBytes;
    DestroyDeviceTexture(entry.texture);
}

Graphics::TextureInternal* TexturePool::Acquire(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                uint32_t pool)
{
    const Key key{static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(levels),
                  static_cast<int32_t>(format), static_cast<int32_t>(pool)};
    Multithreading::ScopedLock guard(m_lock);
    if (!IsEnabled())
    {
        Graphics::TextureInternal* texture = CreatePooledTexture(key);
        if (texture)
            texture->SetPooled(false);
        return texture;
    }
    std::vector<Entry>& entries = m_entries[key];
    // The first free entry wins. With entries {in use, free, free}, the second is returned and
    // m_freeCount falls from 2 to 1.
    for (Entry& entry : entries)
    {
        if (entry.free)
        {
            entry.free = false;
            --m_freeCount;
            return entry.texture;
        }
    }
    // With growth barred, a key without a free entry gives null, so callers must expect that as
    // well as a failed creation.
    if (m_noGrow)
        return nullptr;
    Graphics::TextureInternal* texture = CreatePooledTexture(key);
    if (!texture)
        return nullptr;
    entries.push_back(Track(texture, false));
    return texture;
}

void TexturePool::Release(Graphics::TextureInternal* texture)
{
    if (!texture)
        return;
    if (!IsEnabled())
    {
        // Destroyed in command order like every other path: the render thread may still draw it.
        texture->SetPooled(false);
        DestroyDeviceTexture(texture);
        return;
    }
    // Evict takes the lock itself, so it runs before the guard below. The texture being released
    // is still marked in use at this point and is passed over.
    if (m_deviceBytes > kDeviceBytesCeiling)
        Evict(kEvictPerRelease);
    Multithreading::ScopedLock guard(m_lock);
    const auto found = m_entries.find(TexturePoolKeyOf(*texture));
    if (found == m_entries.end())
        return;
    std::vector<Entry>& entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->texture != texture)
            continue;
        // Only a texture that still has its device object may be handed out again; one that lost
        // it leaves the pool.
        if (texture->HasDeviceTexture())
        {
            // A second release of an entry already free must not raise the count again.
            if (!it->free)
            {
                it->free = true;
                ++m_freeCount;
            }
        }
        else
        {
            if (it->free)
                --m_freeCount;
            // Copied first, because erase invalidates the iterator and DropTexture still needs the
            // recorded sizes.
            const Entry lost = *it;
            entries.erase(it);
            DropTexture(lost);
        }
        return;
    }
}

// Removes at most the given number of free entries, bucket by bucket in map order and not by age.
// With 3 free and a maximum of 2, two go and one stays.
void TexturePool::Evict(int32_t maximum)
{
    Multithreading::ScopedLock guard(m_lock);
    int32_t removed = 0;
    for (auto& [key, entries] : m_entries)
    {
        for (auto it = entries.begin(); it != entries.end() && m_freeCount > 0 && removed < maximum;)
        {
            if (!it->free)
            {
                ++it;
                continue;
            }
            const Entry evicted = *it;
            it = entries.erase(it);
            --m_freeCount;
            ++removed;
            DropTexture(evicted);
        }
        if (m_freeCount <= 0 || removed >= maximum)
            break;
    }
}

void TexturePool::Clear()
{
    Multithreading::ScopedLock guard(m_lock);
    for (auto& [key, entries] : m_entries)
    {
        for (const Entry& entry : entries)
        {
            if (entry.free)
            {
                DropTexture(entry);
                continue;
            }
            // A texture in use still belongs to its texture object, which destroys it when it
            // lets go; the pool only stops tracking it.
            entry.texture->SetPooled(false);
            m_objectBytes -= entry.objectBytes;
            m_deviceBytes -= entry.deviceBytes;
        }
    }
    m_entries.clear();
    m_freeCount = 0;
}

void TexturePool::Prefill()
{
    Multithreading::ScopedLock guard(m_lock);
    for (const PrefillRecord& record : m_prefill)
    {
        for (int32_t i = 0; i < record.count; ++i)
        {
            Graphics::TextureInternal* texture = CreatePooledTexture(record.key);
            if (!texture)
            {
                QM_LOG(Graphics, u"TexturePool: a prefilled %dx%d texture could not be made", record.key.width,
                       record.key.height);
                // Gives up on this record only; the next one is still tried.
                break;
            }
            m_entries[record.key].push_back(Track(texture, true));
            ++m_freeCount;
        }
    }
}

// Textures in use survive this but are no longer tracked, so the prefilled ones come on top of
// them.
void TexturePool::Reset()
{
    if (!IsEnabled())
        return;
    Clear();
    Prefill();
}

void TexturePool::RecreateFreeTextures()
{
    if (!Ydrin::GetGraphics().UsesDefaultPoolTextures())
        return;
    Multithreading::ScopedLock guard(m_lock);
    for (auto& [key, entries] : m_entries)
    {
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (!it->free)
            {
                ++it;
                continue;
            }
            // The old texture is dropped before its replacement is created, so the two are not
            // both counted. On success the slot stays free and m_freeCount is unchanged; on
            // failure the entry goes and the count falls by one.
            DropTexture(*it);
            Graphics::TextureInternal* fresh = CreatePooledTexture(key);
            if (!fresh)
            {
                it = entries.erase(it);
                --m_freeCount;
                continue;
            }
            *it = Track(fresh, true);
            ++it;
        }
    }
}

size_t TexturePool::GetTrackedCount()
{
    Multithreading::ScopedLock guard(m_lock);
    size_t count = 0;
    for (const auto& [key, entries] : m_entries)
        count += entries.size();
    return count;
}
}
