#pragma once
// DDS and TGA files made in memory from the published header layouts, for the texture loader's
// tests, the D3DX stand-in's tests and the benchmarks. Texel bytes count up from 1 (wrapping), so
// every level and face of a file is told apart. Kept free of the test framework.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TextureFileWriter
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRGB = 0x40, kAlpha = 0x1, kFourCC = 0x4;
constexpr uint32_t kCubeAllFaces = 0xFE00;
constexpr uint32_t kVolume = 0x200000;

constexpr uint32_t FourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// A pixel format as the file states it, with what one block (one texel when `block` is 1) takes.
struct PixelFormat
{
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bits;
    uint32_t masks[4];
    uint32_t block;
    uint32_t blockBytes;
};
constexpr PixelFormat kArgb32{kRGB | kAlpha, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 1, 4};
constexpr PixelFormat kRgb24{kRGB, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 1, 3};
constexpr PixelFormat kDxt1{kFourCC, FourCC("DXT1"), 0, {}, 4, 8};
constexpr PixelFormat kDxt5{kFourCC, FourCC("DXT5"), 0, {}, 4, 16};

// The header words that matter; `dataBytes` below 0 is the whole chain (every face of a cube).
struct DDSFile
{
    PixelFormat format = kArgb32;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t levels = 1;
    bool mipFlag = true;
    uint32_t caps2 = 0;
    uint32_t magic = 0x20534444;
    uint32_t headerSize = 124;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    int64_t dataBytes = -1;
};

inline uint64_t LevelSize(const PixelFormat& format, uint32_t width, uint32_t height, uint32_t depth = 1)
{
    return uint64_t((width + format.block - 1) / format.block) * ((height + format.block - 1) / format.block) * depth *
           format.blockBytes;
}

inline uint64_t ChainSize(const PixelFormat& format, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels)
{
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < levels; ++level)
        bytes += LevelSize(format, std::max(1u, width >> level), std::max(1u, height >> level),
                           std::max(1u, depth >> level));
    return bytes;
}

inline void PutWord(Bytes& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

inline Bytes MakeDDS(const DDSFile& file)
{
    const bool cube = (file.caps2 & 0x200) != 0;
    const uint64_t data =
        file.dataBytes >= 0
            ? uint64_t(file.dataBytes)
            : ChainSize(file.format, file.width, file.height, std::max(1u, file.depth), file.levels) * (cube ? 6 : 1);
    Bytes bytes(128 + data);
    PutWord(bytes, 0, file.magic);
    PutWord(bytes, 4, file.headerSize);
    PutWord(bytes, 8, file.flags | (file.mipFlag ? 0x20000 : 0));
    PutWord(bytes, 12, file.height);
    PutWord(bytes, 16, file.width);
    PutWord(bytes, 24, file.depth);
    PutWord(bytes, 28, file.levels);
    PutWord(bytes, 76, 32);
    PutWord(bytes, 80, file.format.flags);
    PutWord(bytes, 84, file.format.fourCC);
    PutWord(bytes, 88, file.format.bits);
    for (int i = 0; i < 4; ++i)
        PutWord(bytes, 92 + 4 * size_t(i), file.format.masks[i]);
    PutWord(bytes, 108, 0x1000 | (file.caps2 ? 0x8 : 0));
    PutWord(bytes, 112, file.caps2);
    for (size_t i = 128; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i - 127);
    return bytes;
}

// A true-colour TGA header (type 10 when run-length, else 2) followed by `body`.
inline Bytes MakeTGA(uint16_t width, uint16_t height, uint8_t bits, bool runLength, const Bytes& body)
{
    Bytes bytes(18 + body.size(), 0);
    bytes[2] = runLength ? 10 : 2;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = bits;
    bytes[17] = bits == 32 ? 8 : 0;
    if (!body.empty())
        std::memcpy(bytes.data() + 18, body.data(), body.size());
    return bytes;
}
}
