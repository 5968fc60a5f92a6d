// Loads a DDS file through LoadDDS into the headless device, in the default and the managed pool
// and with a device limit small enough that volumes take the D3DX path: whatever the bytes, the
// loader reads only inside them (the input is copied into a buffer of exactly its size) and a
// texture it hands out has a device texture.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
D3DDriver::D3DGraphicsDriver& FuzzDDSDriver()
{
    static D3DDriver::D3DGraphicsDriver* driver =
        DriverTest::MakeHeadlessDriver(u"DDSLoadFuzzWindow", D3DCREATE_HARDWARE_VERTEXPROCESSING);
    return *driver;
}

void FuzzDDSLoadOnce(const uint8_t* bytes, uint32_t size, uint32_t pool, uint32_t volumeExtent)
{
    D3DDriver::D3DGraphicsDriver& driver = FuzzDDSDriver();
    driver.GetCapabilitiesDriver()->maxVolumeExtent = volumeExtent;
    Graphics::TextureInternal* texture = TexManager::LoadDDS(bytes, size, driver, pool);
    if (!texture)
        return;
    if (!texture->HasDeviceTexture())
        std::abort();
    driver.DestroyTexture(texture);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    // A heap block of exactly the input's size, so that a read past it is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    const auto length = static_cast<uint32_t>(size);
    FuzzDDSLoadOnce(bytes.get(), length, Graphics::PoolManaged, 4096);
    FuzzDDSLoadOnce(bytes.get(), length, Graphics::PoolDefault, 4096);
    FuzzDDSLoadOnce(bytes.get(), length, Graphics::PoolManaged, 2);
    return 0;
}
