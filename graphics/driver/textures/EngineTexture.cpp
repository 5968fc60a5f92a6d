/*
 * Keeps the device texture pointer and its ownership flag together under the object's lock, and
 * hands an owned device texture back when the object lets go of it.
 */
#include "graphics/driver/textures/EngineTexture.h"

#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/driver/textures/TexturePool.h"

namespace Graphics
{
Texture::~Texture()
{
    ReleaseDeviceTexture();
}

void Texture::SetDeviceTexture(TextureInternal* deviceTexture, bool owns)
{
    LockTexture();
    m_deviceTexture = deviceTexture;
    m_ownsDeviceTexture = owns;
    UnlockTexture();
}

void Texture::ReleaseDeviceTexture()
{
    // Callers such as ReplaceDeviceTexture already hold this lock, so the mutex must let one
    // thread take it twice.
    LockTexture();
    TextureInternal* device = m_deviceTexture;
    const bool owned = m_ownsDeviceTexture;
    m_deviceTexture = nullptr;
    UnlockTexture();
    if (!device || !owned)
        return;
    // While the manager is being destroyed Exists is already false, so a texture going then is
    // destroyed directly.
    if (TexManager::TextureManager::Exists())
        TexManager::TextureManager::GetInstance()->ReleaseDeviceTexture(device);
    else
        TexManager::DestroyDeviceTexture(device);
}

TextureInternal* Texture::DetachDeviceTexture()
{
    LockTexture();
    TextureInternal* device = m_deviceTexture;
    m_deviceTexture = nullptr;
    UnlockTexture();
    return device;
}

void Texture::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(Texture)) + GetListFootprint();
    videoBytes = 0;
    LockTexture();
    // A borrowed device texture is shared, and would otherwise be counted once for each object
    // that points at it.
    if (m_deviceTexture && m_ownsDeviceTexture)
    {
        uint32_t deviceSystem = 0;
        m_deviceTexture->GetMemoryFootprint(deviceSystem, videoBytes);
        systemBytes += deviceSystem;
    }
    UnlockTexture();
}
}
