#pragma once
// The image decoders behind D3DXCreateTextureFromFileInMemoryEx, apart so that the fuzz targets
// and tests reach them without a device. Each answers the texels as A8R8G8B8 words (blue first in
// memory), rows top to bottom, or false for anything it does not read; it never reads past
// `size` and refuses images whose texels would not fit kD3DXDecodeMaxTexels.
//  - PNG: 8-bit grey, RGB and RGBA, not interlaced; a critical chunk must match its checksum, a
//    damaged ancillary chunk is dropped.
//  - JPEG: baseline and progressive, grey or colour (not CMYK); a file cut short is refused.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint64_t kD3DXDecodeMaxTexels = uint64_t(4096) * 4096;

struct D3DXDecodedImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> texels;
};

bool D3DXDecodePNG(const uint8_t* data, size_t size, D3DXDecodedImage& out);
bool D3DXDecodeJPEG(const uint8_t* data, size_t size, D3DXDecodedImage& out);
bool D3DXIsPNG(const uint8_t* data, size_t size);
bool D3DXIsJPEG(const uint8_t* data, size_t size);
bool D3DXIsDDS(const uint8_t* data, size_t size);
