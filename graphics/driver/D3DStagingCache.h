#pragma once
// The system-memory staging textures through which default-pool textures are written: one per
// (width, height, Direct3D format) of a device, one level, no usage, made on first use and kept
// until the Direct3D driver lets go of its device (they live in system memory and outlive device
// resets). The device is part of the key so that a texture never stages through another device's
// texture when the driver manager replaces the device. The loaders
// of the file and streaming threads share them, so each entry has its own lock, held by a writer
// from its Lock to its Unlock: two writes of one size and format never interleave, while writes of
// other sizes go on beside them.
//
// D3DStagedLocks is what a texture keeps of its own locks that go through a staging texture: which
// face and level, the entry and the rectangle, until the matching unlock uploads that rectangle.

#include "base/threads/Mutex.h"
#include "platform/d3d9/D3D9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Graphics
{
struct LockedRect;
}
namespace D3DDriver
{
class D3DStagingCache
{
public:
    struct Entry;

    // The entry of that size and format, made on the device when missing, with its lock taken for
    // the caller; null (logged) when the staging texture cannot be made.
    static Entry* Acquire(IDirect3DDevice9* device, uint32_t width, uint32_t height, D3DFORMAT format);
    // Gives back the lock Acquire took.
    static void Release(Entry* entry);
    static IDirect3DTexture9* TextureOf(Entry* entry);
    // Releases every staging texture of the device (the Direct3D driver's destruction, or its
    // change of device).
    static void ReleaseAll(IDirect3DDevice9* device);
    static size_t GetEntryCount();
};

class D3DStagedLocks
{
public:
    // Locks the rectangle of the staging texture of the level's size (the lock on the entry is held
    // until Unlock). Nothing handed out (logged) when there is no staging texture or it will not lock.
    void Lock(IDirect3DDevice9* device, uint32_t face, uint32_t level, uint32_t levelWidth, uint32_t levelHeight,
              D3DFORMAT format, const RECT& rect, DWORD flags, Graphics::LockedRect& locked);
    // Unlocks the staging texture of that face and level and copies the locked rectangle into the
    // same place of `destination` (a read-only lock copies nothing); false when nothing was locked.
    // The destination surface is fetched only when there is something to copy.
    template <class GetSurface>
    bool Unlock(IDirect3DDevice9* device, uint32_t face, uint32_t level, GetSurface getDestination)
    {
        Pending pending;
        if (!Take(face, level, pending))
            return false;
        IDirect3DSurface9* destination = pending.readOnly ? nullptr : getDestination();
        Finish(device, pending, destination);
        return true;
    }
    bool HasPending();

private:
    struct Pending
    {
        uint32_t face = 0;
        uint32_t level = 0;
        D3DStagingCache::Entry* entry = nullptr;
        RECT rect{};
        bool readOnly = false;
    };
    bool Take(uint32_t face, uint32_t level, Pending& pending);
    // Unlocks the staging level, uploads into the destination (released here) and frees the entry.
    static void Finish(IDirect3DDevice9* device, const Pending& pending, IDirect3DSurface9* destination);

    Multithreading::Mutex m_lock;
    std::vector<Pending> m_pending;
};
}
