// DDS files into device textures: the descriptor table, the header checks and the 2D, cube and
// volume loaders for block-compressed and uncompressed data (TextureFileLoading.h).

#include "base/log/Log.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace TexManager
{
namespace
{
constexpr uint32_t DDSFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The kinds whose texels widen from three bytes to four on the way to the device.
constexpr uint32_t kDDSKindWidened = 4;

// In the order they are tested: the first that matches wins.
constexpr DDSDescriptor kDDSDescriptors[] = {
    {0, 22, 4, 8, 8},   // DXT1
    {1, 24, 4, 16, 16}, // DXT3
    {2, 26, 4, 16, 16}, // DXT5
    {9, 40, 4, 16, 16}, // ATI2
    {3, 3, 1, 4, 4},    // A8R8G8B8
    {4, 4, 1, 3, 4},    // R8G8B8, widened to X8R8G8B8
    {5, 4, 1, 4, 4},    // X8R8G8B8
    {6, 37, 1, 2, 2},   // A4R4G4B4
    {7, 33, 1, 8, 8},   // A16B16G16R16F
    {8, 12, 1, 1, 1},   // L8
};

uint32_t DDSWord(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

uint32_t DDSHalf(uint32_t side)
{
    return std::max(1u, side / 2);
}

// What the header says, checked.
struct DDSHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t levels = 1;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    const DDSDescriptor* descriptor = nullptr;
};

bool DDSIsCompressed(const DDSDescriptor& descriptor)
{
    return descriptor.blockSize > 1;
}

// The file bytes of one level: whole blocks across and down, every slice of a volume stored on
// its own.
uint64_t DDSLevelBytes(const DDSDescriptor& descriptor, uint32_t width, uint32_t height, uint32_t depth)
{
    const uint64_t across = (uint64_t{width} + descriptor.blockSize - 1) / descriptor.blockSize;
    const uint64_t down = (uint64_t{height} + descriptor.blockSize - 1) / descriptor.blockSize;
    return across * down * depth * descriptor.sourceBytes;
}

// The file bytes of `levels` levels from a level of that size down.
uint64_t DDSChainBytes(const DDSDescriptor& descriptor, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t levels)
{
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < levels; ++level)
    {
        bytes += DDSLevelBytes(descriptor, width, height, depth);
        width = DDSHalf(width);
        height = DDSHalf(height);
        depth = DDSHalf(depth);
    }
    return bytes;
}

// The file must hold `bytes` from `offset` on; else one log line and false.
bool DDSHasBytes(uint64_t offset, uint64_t bytes, uint32_t size, const char16_t* what)
{
    if (offset <= size && bytes <= size - offset)
        return true;
    QM_LOG(Graphics, u"LoadDDS: the file ends before its %ls (%llu bytes at %llu, the file has %u)", what,
           static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(offset), size);
    return false;
}

bool DDSReadHeader(const uint8_t* bytes, uint32_t size, DDSHeader& header)
{
    if (!bytes || size < kDDSDataOffset)
    {
        QM_LOG(Graphics, u"LoadDDS: %u bytes are too few for a DDS header", size);
        return false;
    }
    const uint32_t flags = DDSWord(bytes, 8);
    if (DDSWord(bytes, 0) != kDDSMagic || DDSWord(bytes, 4) != kDDSHeaderSize ||
        (flags & (kDDSDCaps | kDDSDPixelFormat)) != (kDDSDCaps | kDDSDPixelFormat))
    {
        QM_LOG(Graphics, u"LoadDDS: not a DDS file (magic 0x%08X, header size %u, flags 0x%08X)", DDSWord(bytes, 0),
               DDSWord(bytes, 4), flags);
        return false;
    }
    header.height = DDSWord(bytes, 12);
    header.width = DDSWord(bytes, 16);
    header.depth = std::max(1u, DDSWord(bytes, 24));
    header.caps = DDSWord(bytes, 108);
    header.caps2 = DDSWord(bytes, 112);
    header.descriptor = FindDDSDescriptor(DDSWord(bytes, 80), DDSWord(bytes, 84), DDSWord(bytes, 88),
                                          DDSWord(bytes, 92), DDSWord(bytes, 96), DDSWord(bytes, 100),
                                          DDSWord(bytes, 104));
    if (!header.descriptor)
    {
        QM_LOG(Graphics, u"LoadDDS: pixel format refused (flags 0x%08X, FourCC 0x%08X, %u bits)", DDSWord(bytes, 80),
               DDSWord(bytes, 84), DDSWord(bytes, 88));
        return false;
    }
    if (header.width == 0 || header.height == 0)
    {
        QM_LOG(Graphics, u"LoadDDS: a texture of %u x %u has no texels", header.width, header.height);
        return false;
    }
    // A count of 0 is level 0 alone; the loaders cut an absurd count to the chain they have.
    header.levels = (flags & kDDSDMipMapCount) ? std::max(1u, DDSWord(bytes, 28)) : 1u;
    return true;
}

// Copies a level (all its slices) into locked texels whose rows and slices are the given pitches
// apart, row by row (of blocks, for the block-compressed kinds).
bool DDSCopyLevel(const DDSDescriptor& descriptor, const uint8_t* source, uint32_t width, uint32_t height,
                  uint32_t depth, void* bits, int32_t rowPitch, int32_t slicePitch)
{
    const uint32_t across = (width + descriptor.blockSize - 1) / descriptor.blockSize;
    const uint32_t rows = (height + descriptor.blockSize - 1) / descriptor.blockSize;
    const size_t sourceRow = size_t{across} * descriptor.sourceBytes;
    const size_t deviceRow = size_t{across} * descriptor.deviceBytes;
    if (!bits || rowPitch < 0 || size_t(rowPitch) < deviceRow ||
        (depth > 1 && (slicePitch < 0 || size_t(slicePitch) < size_t(rowPitch) * rows)))
    {
        QM_LOG(Graphics, u"LoadDDS: a level of %u x %u did not lock with room for its rows", width, height);
        return false;
    }
    for (uint32_t slice = 0; slice < depth; ++slice)
        for (uint32_t row = 0; row < rows; ++row)
        {
            uint8_t* target = static_cast<uint8_t*>(bits) + size_t(slice) * size_t(slicePitch) + size_t(row) * rowPitch;
            if (descriptor.kind == kDDSKindWidened)
                for (uint32_t x = 0; x < across; ++x)
                    std::memcpy(target + size_t(x) * 4, source + size_t(x) * 3, 3);
            else
                std::memcpy(target, source, sourceRow);
            source += sourceRow;
        }
    return true;
}

struct DDSLimits
{
    uint32_t maxWidth = 4096;
    uint32_t maxHeight = 4096;
    uint32_t maxVolumeExtent = 4096;
};

DDSLimits DDSDeviceLimits(Graphics::GraphicsDriver& driver)
{
    DDSLimits limits;
    if (Graphics::GraphicsCapabilitiesDriver* caps = driver.GetCapabilitiesDriver())
        limits = DDSLimits{caps->maxTextureWidth, caps->maxTextureHeight, caps->maxVolumeExtent};
    return limits;
}

// In the default pool, levels narrower or lower than 4 texels are left off the end (their blocks
// cannot be written through a staging copy); one level always stays.
uint32_t DDSDropSmallLevels(uint32_t width, uint32_t height, uint32_t levels)
{
    while (levels > 1 && ((width >> (levels - 1)) < 4 || (height >> (levels - 1)) < 4))
        --levels;
    return levels;
}

// Where the 2D loaders start: the top levels the mip skip and the device maxima drop.
struct DDSStart
{
    uint64_t offset = kDDSDataOffset;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;

    void DropTopLevel(const DDSDescriptor& descriptor)
    {
        offset += DDSLevelBytes(descriptor, width, height, 1);
        width = DDSHalf(width);
        height = DDSHalf(height);
        --levels;
    }
};

int32_t DDSMipSkip(TextureLoadContext& context)
{
    // Past 16 the shifts below would say nothing more: no file has that many levels to drop.
    return std::clamp(context.GetMipSkip(), 1, 16);
}

Graphics::TextureInternal* DDSFill2D(const uint8_t* bytes, const DDSDescriptor& descriptor, const DDSStart& start,
                                     Graphics::GraphicsDriver& driver, uint32_t pool, TextureLoadContext& context)
{
    Graphics::TextureInternal* made =
        context.Acquire(driver, start.width, start.height, start.levels, descriptor.engineFormat, pool);
    auto* texture = dynamic_cast<Graphics::Texture2D*>(made);
    if (!texture)
    {
        if (made)
            context.Release(driver, made);
        return nullptr;
    }
    const uint8_t* source = bytes + start.offset;
    uint32_t width = start.width, height = start.height;
    for (uint32_t level = 0; level < start.levels; ++level)
    {
        const RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        Graphics::LockedRect locked;
        texture->Lock(level, &rect, locked, 0);
        const bool copied = DDSCopyLevel(descriptor, source, width, height, 1, locked.bits, locked.pitch, 0);
        if (locked.bits)
            texture->Unlock(level);
        if (!copied)
        {
            context.Release(driver, texture);
            return nullptr;
        }
        source += DDSLevelBytes(descriptor, width, height, 1);
        width = DDSHalf(width);
        height = DDSHalf(height);
    }
    return texture;
}

Graphics::TextureInternal* DDSLoad2D(const uint8_t* bytes, uint32_t size, const DDSHeader& header,
                                     Graphics::GraphicsDriver& driver, uint32_t pool, TextureLoadContext& context)
{
    const DDSDescriptor& descriptor = *header.descriptor;
    DDSStart start{kDDSDataOffset, header.width, header.height, header.levels};
    const uint32_t mipSkip = static_cast<uint32_t>(DDSMipSkip(context));
    if (!DDSIsCompressed(descriptor))
    {
        if (start.levels > mipSkip - 1)
            for (uint32_t i = 1; i < mipSkip; ++i)
                start.DropTopLevel(descriptor);
    }
    else
    {
        if (pool == Graphics::PoolDefault)
            start.levels = DDSDropSmallLevels(start.width, start.height, start.levels);
        // The skip grows until the top level, scaled back up by the skip asked for, fits the
        // device: with a skip of 2 the loaded top level is at most a quarter of the limit.
        const DDSLimits limits = DDSDeviceLimits(driver);
        uint32_t skip = mipSkip;
        uint64_t width = uint64_t{start.width} << (skip - 1), height = uint64_t{start.height} << (skip - 1);
        while (width > limits.maxWidth || height > limits.maxHeight)
        {
            width /= 2;
            height /= 2;
            ++skip;
        }
        // A level whose side is not a multiple of 8 stays, so the new top level keeps whole blocks.
        if (start.levels > skip - 1)
            for (uint32_t i = 1; i < skip; ++i)
            {
                if ((start.width & 6) || (start.height & 6))
                    break;
                start.DropTopLevel(descriptor);
            }
    }
    // Every level to be read must be in the file before anything is made.
    if (!DDSHasBytes(start.offset, DDSChainBytes(descriptor, start.width, start.height, 1, start.levels), size,
                     u"levels"))
        return nullptr;
    return DDSFill2D(bytes, descriptor, start, driver, pool, context);
}

Graphics::TextureInternal* DDSLoadCube(const uint8_t* bytes, uint32_t size, const DDSHeader& header,
                                       Graphics::GraphicsDriver& driver, uint32_t pool)
{
    const DDSDescriptor& descriptor = *header.descriptor;
    const bool compressed = DDSIsCompressed(descriptor);
    const uint32_t edge = header.width;
    const DDSLimits limits = DDSDeviceLimits(driver);
    if (edge > limits.maxWidth || (compressed ? header.height : edge) > limits.maxHeight)
    {
        QM_LOG(Graphics, u"LoadDDS: a cube map of edge %u is larger than the device's %u x %u", edge, limits.maxWidth,
               limits.maxHeight);
        return nullptr;
    }
    // Faces follow each other with every level the file has, also those not loaded.
    const uint64_t faceBytes = DDSChainBytes(descriptor, edge, edge, 1, header.levels);
    if (!DDSHasBytes(kDDSDataOffset, faceBytes * 6, size, u"six faces"))
        return nullptr;
    const uint32_t levels =
        compressed && pool == Graphics::PoolDefault ? DDSDropSmallLevels(edge, edge, header.levels) : header.levels;
    Graphics::TextureInternal* made = driver.CreateTextureCubeMap(edge, levels, 0, descriptor.engineFormat, pool);
    auto* texture = dynamic_cast<Graphics::TextureCubeMap*>(made);
    if (!texture)
    {
        if (made)
            driver.DestroyTexture(made);
        return nullptr;
    }
    for (uint32_t face = 0; face < 6; ++face)
    {
        const uint8_t* source = bytes + kDDSDataOffset + face * faceBytes;
        uint32_t side = edge;
        for (uint32_t level = 0; level < levels; ++level)
        {
            const RECT rect{0, 0, static_cast<LONG>(side), static_cast<LONG>(side)};
            Graphics::LockedRect locked;
            texture->Lock(face, level, &rect, locked, 0);
            const bool copied = DDSCopyLevel(descriptor, source, side, side, 1, locked.bits, locked.pitch, 0);
            if (locked.bits)
                texture->Unlock(face, level);
            if (!copied)
            {
                driver.DestroyTexture(texture);
                return nullptr;
            }
            source += DDSLevelBytes(descriptor, side, side, 1);
            side = DDSHalf(side);
        }
    }
    return texture;
}

uint32_t DDSPowerOfTwoAtMost(uint32_t value)
{
    uint32_t power = 1;
    while (power <= value / 2)
        power *= 2;
    return power;
}

Graphics::TextureInternal* DDSLoadVolume(const uint8_t* bytes, uint32_t size, const DDSHeader& header,
                                         Graphics::GraphicsDriver& driver)
{
    const DDSDescriptor& descriptor = *header.descriptor;
    if (!DDSHasBytes(kDDSDataOffset,
                     DDSChainBytes(descriptor, header.width, header.height, header.depth, header.levels), size,
                     u"volume levels"))
        return nullptr;
    const uint32_t extent = DDSDeviceLimits(driver).maxVolumeExtent;
    if (header.width > extent || header.height > extent || header.depth > extent)
    {
        // Larger than the device takes: the whole file goes to the driver, which shrinks it.
        const uint32_t limit = DDSPowerOfTwoAtMost(std::max(1u, extent));
        return driver.CreateTextureVolumeFromMemory(std::min(header.width, limit), std::min(header.height, limit),
                                                    std::min(header.depth, limit), header.levels, 0,
                                                    descriptor.engineFormat, bytes, size);
    }
    Graphics::TextureInternal* made = driver.CreateTextureVolume(header.width, header.height, header.depth,
                                                                 header.levels, 0, descriptor.engineFormat);
    auto* texture = dynamic_cast<Graphics::TextureVolume*>(made);
    if (!texture)
    {
        if (made)
            driver.DestroyTexture(made);
        return nullptr;
    }
    const uint8_t* source = bytes + kDDSDataOffset;
    uint32_t width = header.width, height = header.height, depth = header.depth;
    for (uint32_t level = 0; level < header.levels; ++level)
    {
        const D3DBOX box{0, 0, width, height, 0, depth};
        Graphics::LockedBox locked;
        texture->Lock(level, &box, locked, 0);
        const bool copied =
            DDSCopyLevel(descriptor, source, width, height, depth, locked.bits, locked.rowPitch, locked.slicePitch);
        if (locked.bits)
            texture->Unlock(level);
        if (!copied)
        {
            driver.DestroyTexture(texture);
            return nullptr;
        }
        source += DDSLevelBytes(descriptor, width, height, depth);
        width = DDSHalf(width);
        height = DDSHalf(height);
        depth = DDSHalf(depth);
    }
    return texture;
}
}

Graphics::TextureInternal* TextureLoadContext::Acquire(Graphics::GraphicsDriver& driver, uint32_t width,
                                                       uint32_t height, uint32_t levels, uint32_t format, uint32_t pool)
{
    return driver.CreateTexture2D(width, height, levels, 0, format, pool);
}

void TextureLoadContext::Release(Graphics::GraphicsDriver& driver, Graphics::TextureInternal* texture)
{
    driver.DestroyTexture(texture);
}

TextureLoadContext& TextureLoadContext::Default()
{
    static TextureLoadContext context;
    return context;
}

const DDSDescriptor* FindDDSDescriptor(uint32_t flags, uint32_t fourCC, uint32_t bitCount, uint32_t redMask,
                                       uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
{
    const bool hasFourCC = (flags & kDDPFFourCC) != 0;
    const bool rgb = (flags & kDDPFRGB) != 0;
    const bool alpha = (flags & kDDPFAlphaPixels) != 0;
    const bool colourMasks = redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF;
    const bool tests[] = {
        hasFourCC && fourCC == DDSFourCC('D', 'X', 'T', '1'),
        hasFourCC && fourCC == DDSFourCC('D', 'X', 'T', '3'),
        hasFourCC && fourCC == DDSFourCC('D', 'X', 'T', '5'),
        hasFourCC && fourCC == DDSFourCC('A', 'T', 'I', '2'),
        rgb && alpha && bitCount == 32 && colourMasks && alphaMask == 0xFF000000,
        rgb && !alpha && bitCount == 24 && colourMasks,
        rgb && !alpha && bitCount == 32 && colourMasks,
        rgb && alpha && bitCount == 16 && redMask == 0xF00 && greenMask == 0xF0 && blueMask == 0xF &&
            alphaMask == 0xF000,
        hasFourCC && fourCC == 113,
        bitCount == 8 && redMask == 0xFF && greenMask == 0 && blueMask == 0,
    };
    static_assert(std::size(tests) == std::size(kDDSDescriptors));
    for (size_t i = 0; i < std::size(tests); ++i)
        if (tests[i])
            return &kDDSDescriptors[i];
    return nullptr;
}

Graphics::TextureInternal* LoadDDS(const void* bytes, uint32_t size, Graphics::GraphicsDriver& driver, uint32_t pool,
                                   TextureLoadContext& context)
{
    const auto* file = static_cast<const uint8_t*>(bytes);
    DDSHeader header;
    if (!DDSReadHeader(file, size, header))
        return nullptr;
    // An absurd mip count loads the chain that the sides have.
    if ((header.caps & kDDSCapsComplex) && (header.caps2 & kDDSCaps2CubeMap) &&
        (header.caps2 & kDDSCaps2AllFaces) == kDDSCaps2AllFaces)
    {
        header.levels = std::min(header.levels, Graphics::FullChainLength(header.width));
        return DDSLoadCube(file, size, header, driver, pool);
    }
    if ((header.caps2 & kDDSCaps2Volume) && header.depth >= 2)
    {
        header.levels =
            std::min(header.levels, Graphics::FullChainLength(std::max({header.width, header.height, header.depth})));
        return DDSLoadVolume(file, size, header, driver);
    }
    // Only a volume has slices: the depth word of any other file is not read.
    header.depth = 1;
    header.levels = std::min(header.levels, Graphics::FullChainLength(std::max(header.width, header.height)));
    return DDSLoad2D(file, size, header, driver, pool, context);
}
}
