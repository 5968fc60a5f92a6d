// Decodes a PNG file with the headless D3DX loader's decoder: whatever the bytes, it reads only
// inside them (the input is copied into a buffer of exactly its size) and an image it accepts has
// a size and one texel per pixel.
#include "platform/d3d9/D3DXImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    D3DXDecodedImage image;
    if (!D3DXDecodePNG(bytes.get(), size, image))
        return 0;
    if (image.width == 0 || image.height == 0 || image.texels.size() != size_t(image.width) * image.height)
        std::abort();
    return 0;
}
