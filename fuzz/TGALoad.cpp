// Loads a TGA file through LoadTGA into the headless device: whatever the bytes, the decoder reads
// only inside them (the input is copied into a buffer of exactly its size) and a texture it hands
// out has a device texture.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static D3DDriver::D3DGraphicsDriver* driver =
        DriverTest::MakeHeadlessDriver(u"TGALoadFuzzWindow", D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (size > 1u << 20)
        return 0;
    // Sides up to 65535 would make textures of many megabytes from a few bytes: keep them small.
    if (size >= 16 && (data[13] > 4 || data[15] > 4))
        return 0;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    Graphics::TextureInternal* texture = TexManager::LoadTGA(bytes.get(), static_cast<uint32_t>(size), *driver);
    if (!texture)
        return 0;
    if (!texture->HasDeviceTexture())
        std::abort();
    driver->DestroyTexture(texture);
    return 0;
}
