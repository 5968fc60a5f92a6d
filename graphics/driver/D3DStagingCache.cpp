/*
 * Lets a caller write a texture level through a lockable system-memory texture, then copies the
 * written rectangle to the real surface. D3DStagedLocks::Lock acquires an entry, locks the
 * rectangle in it and records it as pending; the matching unlock takes that record out and Finish
 * uploads it. The entry's lock is taken in Acquire and given back at the end of Finish, so it
 * spans the caller's writing. The table's lock and the pending list's lock are held just for the
 * lookups and changes they guard.
 */
#include "graphics/driver/D3DStagingCache.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/Texture.h"

#include <map>
#include <memory>
#include <tuple>

namespace D3DDriver
{
// Owns one reference on the texture. The struct has no destructor to drop it, so ReleaseAll does
// that before it erases the entry.
struct D3DStagingCache::Entry
{
    IDirect3DTexture9* texture = nullptr;
    // Recursive: a thread that locks two levels of one size at once is refused by the staging
    // texture's own lock instead of waiting for itself.
    Multithreading::Mutex lock{true};
};

namespace
{
using StagingKey = std::tuple<IDirect3DDevice9*, uint32_t, uint32_t, D3DFORMAT>;

// The lock guards the map, not the texels: those belong to whoever holds the entry's own lock.
// Each entry is a separate heap object, so a pointer from Acquire stays good while other entries
// come and go.
struct StagingTable
{
    Multithreading::Mutex lock;
    std::map<StagingKey, std::unique_ptr<D3DStagingCache::Entry>> entries;
};

StagingTable& Staging()
{
    static StagingTable table;
    return table;
}
}

D3DStagingCache::Entry* D3DStagingCache::Acquire(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                                                 D3DFORMAT format)
{
    if (!device)
        return nullptr;
    StagingTable& table = Staging();
    Entry* entry = nullptr;
    {
        Multithreading::ScopedLock guard(table.lock);
        // The lookup inserts an empty slot for a new key, so a null slot means the texture is
        // still to be made. Making it under the table's lock keeps two threads from making the
        // same one twice.
        std::unique_ptr<Entry>& slot = table.entries[StagingKey{device, width, height, format}];
        if (!slot)
        {
            IDirect3DTexture9* texture = nullptr;
            const HRESULT result =
                device->CreateTexture(width, height, 1, 0, format, D3DPOOL_SYSTEMMEM, &texture, nullptr);
            if (FAILED(result) || !texture)
            {
                // The empty slot must go again, or ReleaseAll would dereference a null entry.
                // `slot` dangles from here on.
                table.entries.erase(StagingKey{device, width, height, format});
                QM_LOG(Graphics, u"No staging texture of %u x %u in format %u (0x%08X)", width, height,
                       static_cast<uint32_t>(format), static_cast<uint32_t>(result));
                return nullptr;
            }
            slot = std::make_unique<Entry>();
            slot->texture = texture;
        }
        // The raw pointer is taken out while the table is still locked. The wait for the entry
        // comes after that lock is dropped, so a long write of one size does not hold up lookups
        // of the others.
        entry = slot.get();
    }
    // Entries are never removed while a driver lives, so the entry outlives the table's lock.
    entry->lock.Lock();
    return entry;
}

void D3DStagingCache::Release(Entry* entry)
{
    if (entry)
        entry->lock.Unlock();
}

IDirect3DTexture9* D3DStagingCache::TextureOf(Entry* entry)
{
    return entry ? entry->texture : nullptr;
}

void D3DStagingCache::ReleaseAll(IDirect3DDevice9* device)
{
    if (!device)
        return;
    StagingTable& table = Staging();
    Multithreading::ScopedLock guard(table.lock);
    for (auto it = table.entries.begin(); it != table.entries.end();)
    {
        if (std::get<0>(it->first) != device)
        {
            ++it;
            continue;
        }
        if (it->second->texture)
            it->second->texture->Release();
        it = table.entries.erase(it);
    }
}

size_t D3DStagingCache::GetEntryCount()
{
    StagingTable& table = Staging();
    Multithreading::ScopedLock guard(table.lock);
    return table.entries.size();
}

// ---- D3DStagedLocks

void D3DStagedLocks::Lock(IDirect3DDevice9* device, uint32_t face, uint32_t level, uint32_t levelWidth,
                          uint32_t levelHeight, D3DFORMAT format, const RECT& rect, DWORD flags,
                          Graphics::LockedRect& locked)
{
    // Cleared first, so that each early return below leaves the caller with null bits.
    locked = Graphics::LockedRect{};
    D3DStagingCache::Entry* entry = D3DStagingCache::Acquire(device, levelWidth, levelHeight, format);
    if (!entry)
        return;
    D3DLOCKED_RECT staged{};
    // The staging level is addressed at the caller's rectangle, which the unlock then uploads alone.
    // Discard and no-overwrite speak of a dynamic texture's renaming: a system-memory texture has
    // none and refuses them.
    const HRESULT result =
        entry->texture->LockRect(0, &staged, &rect, flags & ~static_cast<DWORD>(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE));
    if (FAILED(result) || !staged.pBits)
    {
        QM_LOG(Graphics, u"The staging texture of %u x %u would not lock (0x%08X)", levelWidth, levelHeight,
               static_cast<uint32_t>(result));
        D3DStagingCache::Release(entry);
        return;
    }
    {
        // Recorded once the staging lock has succeeded, so Take finds just the levels that really
        // are locked.
        Multithreading::ScopedLock guard(m_lock);
        m_pending.push_back(Pending{face, level, entry, rect, (flags & D3DLOCK_READONLY) != 0});
    }
    locked.pitch = staged.Pitch;
    locked.bits = staged.pBits;
}

// Finds and removes the record under one hold of the lock, so two unlocks cannot both finish the
// same one. With several records of one face and level, the oldest is taken.
bool D3DStagedLocks::Take(uint32_t face, uint32_t level, Pending& pending)
{
    Multithreading::ScopedLock guard(m_lock);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->face == face && it->level == level)
        {
            pending = *it;
            m_pending.erase(it);
            return true;
        }
    return false;
}

bool D3DStagedLocks::HasPending()
{
    Multithreading::ScopedLock guard(m_lock);
    return !m_pending.empty();
}

// The order matters: the staging level is unlocked before UpdateSurface reads it, and the entry is
// given back last, as another writer of that size could otherwise change the texels before they
// are copied.
void D3DStagedLocks::Finish(IDirect3DDevice9* device, const Pending& pending, IDirect3DSurface9* destination)
{
    IDirect3DTexture9* staging = pending.entry->texture;
    staging->UnlockRect(0);
    if (destination && device)
    {
        IDirect3DSurface9* source = nullptr;
        if (SUCCEEDED(staging->GetSurfaceLevel(0, &source)) && source)
        {
            // Source and destination share coordinates: a rectangle of {16, 32, 48, 64} is copied
            // to the point (16, 32) of the destination.
            const POINT at{pending.rect.left, pending.rect.top};
            const HRESULT result = device->UpdateSurface(source, &pending.rect, destination, &at);
            if (FAILED(result))
                QM_LOG(Graphics, u"Uploading level %u through its staging texture failed (0x%08X)", pending.level,
                       static_cast<uint32_t>(result));
            source->Release();
        }
    }
    if (destination)
        destination->Release();
    D3DStagingCache::Release(pending.entry);
}
}
