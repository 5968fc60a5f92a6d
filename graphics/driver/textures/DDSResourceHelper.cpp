/*
 * Turns a resource's bytes into a heap-allocated TexturePointer in Process and deletes that same
 * pointer in Release, so the two must agree on its type.
 */
#include "graphics/driver/textures/DDSResourceHelper.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "graphics/driver/textures/TextureManager.h"

namespace TexManager
{
bool DDSResourceHelper::Process(uint8_t* data, uint32_t size, YDResMan::Resource* /*entry*/, uint8_t** outData,
                                uint32_t* outSize)
{
    // GetInstance would create a manager where there is none, so Exists is asked first and the
    // load fails instead.
    if (!TextureManager::Exists() || !outData || !outSize)
        return false;
    const int32_t poolKind = Ydrin::GetGraphics().UsesDefaultPoolTextures() ? 0 : 1;
    TexturePointer texture = TextureManager::GetInstance()->LoadDDSTexture(data, size, nullptr, poolKind);
    if (!texture.Get())
        return false;
    *outData = reinterpret_cast<uint8_t*>(new TexturePointer(texture));
    *outSize = sizeof(void*);
    return true;
}

void DDSResourceHelper::Release(uint8_t* data, uint32_t /*size*/, YDResMan::Resource* /*entry*/)
{
    delete reinterpret_cast<TexturePointer*>(data);
}
}
