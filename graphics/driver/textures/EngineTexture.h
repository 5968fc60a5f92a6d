#pragma once
// Graphics::Texture: the engine texture object that the texture manager hands out by name and the
// materials, models and interface hold through safe pointers. It points at a device texture
// (Graphics::TextureInternal) that a background load may put in later, under the object's lock.
// An owned device texture goes back through the texture manager when the object lets it go (to
// the pool, or destroyed through the submission driver); a borrowed one (the 1 x 1 placeholder)
// is left alone.

#include "base/threads/Mutex.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>

namespace Graphics
{
class TextureInternal;

class Texture : public Multithreading::SynchSafePointerList<Texture>, public IMemoryFootprint
{
public:
    Texture() = default;
    explicit Texture(TextureInternal* deviceTexture, bool owns = true)
        : m_deviceTexture(deviceTexture), m_ownsDeviceTexture(owns)
    {
    }
    ~Texture() override;

    void LockTexture() { m_lock.Lock(); }
    void UnlockTexture() { m_lock.Unlock(); }

    TextureInternal* GetDeviceTexture() const { return m_deviceTexture; }
    bool OwnsDeviceTexture() const { return m_ownsDeviceTexture; }
    // Puts in another device texture (under the lock); the previous one is not released.
    void SetDeviceTexture(TextureInternal* deviceTexture, bool owns);
    // Lets the device texture go: an owned one goes back through the texture manager.
    void ReleaseDeviceTexture();
    // Gives up the device texture without releasing it (another object has taken it).
    TextureInternal* DetachDeviceTexture();

    uint32_t GetOverrideWord() const { return m_overrideWord; }
    void SetOverrideWord(uint32_t word) { m_overrideWord = word; }

    // The object itself and its pointer list; the device texture's bytes when it owns one.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

private:
    Multithreading::Mutex m_lock{true};
    TextureInternal* m_deviceTexture = nullptr;
    bool m_ownsDeviceTexture = true;
    uint32_t m_overrideWord = 0;
};
}
