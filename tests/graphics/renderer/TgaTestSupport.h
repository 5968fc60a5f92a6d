#pragma once
// Reads the uncompressed true-colour TGA files that the driver saves, for tests that look at a
// picture's header and pixels.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace GraphicsTest
{
using Bytes = std::vector<uint8_t>;

struct TgaImage
{
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    // 0x00RRGGBB of every pixel.
    std::vector<uint32_t> rgb;
};

// An uncompressed true-colour TGA file of 24 or 32 bits.
inline TgaImage ReadTga(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TgaImage image;
    if (file.size() < 18 || file[1] != 0 || file[2] != 2 || (file[16] != 24 && file[16] != 32))
        return image;
    image.width = file[12] | file[13] << 8;
    image.height = file[14] | file[15] << 8;
    const size_t bytes = file[16] / 8;
    const size_t start = 18 + file[0];
    if (file.size() < start + size_t(image.width) * image.height * bytes)
        return image;
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
    {
        const uint8_t* p = &file[start + i * bytes];
        image.rgb.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    image.valid = true;
    return image;
}
}
