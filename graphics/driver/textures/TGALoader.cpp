// TGA files into device textures: the accepted headers, uncompressed and run-length decoding into
// level 0 (TextureFileLoading.h).

#include "base/log/Log.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>

namespace TexManager
{
namespace
{
// No image ID, no colour map, run-length true colour, image origin 0, 0.
constexpr uint8_t kTGARunLengthTemplate[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kTGATypeTrueColour = 2;
constexpr uint8_t kTGATopFirst = 0x20;

uint32_t TGAWidth(const uint8_t* header)
{
    return uint32_t{header[12]} | uint32_t{header[13]} << 8;
}

uint32_t TGAHeight(const uint8_t* header)
{
    return uint32_t{header[14]} | uint32_t{header[15]} << 8;
}

bool TGAIsRunLength(const uint8_t* header)
{
    return std::memcmp(header, kTGARunLengthTemplate, sizeof kTGARunLengthTemplate) == 0;
}

// Level 0 as it is locked: `height` rows of `rowBytes` texel bytes, each `pitch` bytes after the
// one before. The decoders write straight into it, so the image is never held twice.
struct TGALevelRows
{
    uint8_t* bits;
    size_t pitch;
    size_t rowBytes;
    uint32_t height;
};

// One texel of the file into one of the device; the bytes the file lacks (a 24-bit alpha) are 255.
void TGAWidenTexel(const uint8_t* source, uint8_t* target, const TGADescriptor& descriptor)
{
    std::memcpy(target, source, descriptor.sourceBytes);
    std::memset(target + descriptor.sourceBytes, 255, descriptor.deviceBytes - descriptor.sourceBytes);
}

// `count` texels of the file, one after the other, into one stretch of a row.
void TGAWidenTexels(const uint8_t* source, uint8_t* target, size_t count, const TGADescriptor& descriptor)
{
    if (descriptor.sourceBytes == descriptor.deviceBytes)
    {
        std::memcpy(target, source, count * descriptor.deviceBytes);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        TGAWidenTexel(source + i * descriptor.sourceBytes, target + i * descriptor.deviceBytes, descriptor);
}

// `count` copies of one device texel into one stretch of a row.
void TGARepeatTexel(const uint8_t* texel, uint8_t* target, size_t count, uint32_t deviceBytes)
{
    if (deviceBytes == 4)
    {
        uint32_t value;
        std::memcpy(&value, texel, 4);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(target + i * 4, &value, 4);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        std::memcpy(target + i * deviceBytes, texel, deviceBytes);
}

bool TGADecodeUncompressed(const uint8_t* file, uint32_t size, const TGADescriptor& descriptor,
                           const TGALevelRows& level)
{
    const uint32_t width = TGAWidth(file), height = TGAHeight(file);
    // The image ID, as long as byte 0 says, comes before the texels.
    const uint64_t start = uint64_t{kTGAHeaderSize} + file[0];
    const uint64_t rowBytes = uint64_t{width} * descriptor.sourceBytes;
    if (start > size || rowBytes * height > size - start)
    {
        QM_LOG(Graphics, u"LoadTGA: the file ends before the %u x %u image (%u bytes)", width, height, size);
        return false;
    }
    const uint8_t* source = file + start;
    const bool topFirst = (file[17] & kTGATopFirst) != 0;
    for (uint32_t row = 0; row < height; ++row)
    {
        // Rows are stored bottom first unless bit 5 says otherwise: the image is turned top side up.
        const uint8_t* from = source + size_t(topFirst ? row : height - 1 - row) * rowBytes;
        TGAWidenTexels(from, level.bits + size_t(row) * level.pitch, width, descriptor);
    }
    return true;
}

bool TGADecodeRunLength(const uint8_t* file, uint32_t size, const TGADescriptor& descriptor, const TGALevelRows& level)
{
    const size_t end = level.rowBytes * level.height;
    size_t written = 0;
    // Where the next texel goes: a packet may run on from one row into the next.
    uint32_t row = 0;
    size_t column = 0;
    uint64_t read = kTGAHeaderSize;
    while (written < end)
    {
        if (read >= size)
        {
            QM_LOG(Graphics, u"LoadTGA: the run-length image ends after %zu of its %zu bytes", written, end);
            return false;
        }
        const uint8_t packet = file[read++];
        const bool run = packet >= 128;
        const uint32_t count = run ? packet - 127u : packet + 1u;
        const uint64_t sourceBytes = uint64_t{run ? 1u : count} * descriptor.sourceBytes;
        if (uint64_t{count} * descriptor.deviceBytes > end - written)
        {
            QM_LOG(Graphics, u"LoadTGA: a packet of %u texels runs past the image", count);
            return false;
        }
        if (sourceBytes > size - read)
        {
            QM_LOG(Graphics, u"LoadTGA: the run-length image ends inside a packet");
            return false;
        }
        uint8_t repeated[4];
        if (run)
            TGAWidenTexel(file + read, repeated, descriptor);
        const uint8_t* from = file + read;
        for (size_t left = count; left > 0;)
        {
            const size_t stretch = std::min(left, (level.rowBytes - column) / descriptor.deviceBytes);
            uint8_t* to = level.bits + size_t(row) * level.pitch + column;
            if (run)
                TGARepeatTexel(repeated, to, stretch, descriptor.deviceBytes);
            else
            {
                TGAWidenTexels(from, to, stretch, descriptor);
                from += stretch * descriptor.sourceBytes;
            }
            left -= stretch;
            column += stretch * descriptor.deviceBytes;
            if (column == level.rowBytes)
            {
                column = 0;
                ++row;
            }
        }
        written += size_t{count} * descriptor.deviceBytes;
        read += sourceBytes;
    }
    return true;
}
}

Graphics::TextureInternal* LoadTGA(const void* bytes, uint32_t size, Graphics::GraphicsDriver& driver)
{
    const auto* file = static_cast<const uint8_t*>(bytes);
    if (!file || size < kTGAHeaderSize)
    {
        QM_LOG(Graphics, u"LoadTGA: %u bytes are too few for a TGA header", size);
        return nullptr;
    }
    TGADescriptor descriptor{};
    if (file[16] == 24)
        descriptor = TGADescriptor{3, 4, 4};
    else if (file[16] == 32)
        descriptor = TGADescriptor{4, 4, 3};
    // A colour map would be read as texels: only true-colour images without one are taken.
    const bool accepted = TGAIsRunLength(file) || (file[2] == kTGATypeTrueColour && file[1] == 0);
    if (descriptor.sourceBytes == 0 || !accepted)
    {
        QM_LOG(Graphics, u"LoadTGA: image type %u with colour map %u and %u bits per texel is refused", file[2], file[1],
               file[16]);
        return nullptr;
    }
    const uint32_t width = TGAWidth(file), height = TGAHeight(file);
    if (width == 0 || height == 0)
    {
        QM_LOG(Graphics, u"LoadTGA: an image of %u x %u has no texels", width, height);
        return nullptr;
    }
    Graphics::TextureInternal* texture = driver.CreateTexture2D(
        width, height, 0, Graphics::UsageAutoGenMipMap, descriptor.engineFormat, Graphics::PoolManaged);
    // A texture whose level 0 was never filled would show whatever the device left in it: a
    // cut or undecodable image gives null, so that the caller's missing-texture fallback shows.
    if (texture && !FillTGADataOp(texture, file, size, descriptor).Execute())
    {
        driver.DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

bool FillTGADataOp::Execute()
{
    auto* texture = dynamic_cast<Graphics::Texture2D*>(m_texture);
    if (!texture || !m_bytes || m_size < kTGAHeaderSize)
        return false;
    const uint32_t width = TGAWidth(m_header), height = TGAHeight(m_header);
    const RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    Graphics::LockedRect locked;
    texture->Lock(0, &rect, locked, 0);
    const size_t rowBytes = size_t{width} * m_descriptor.deviceBytes;
    if (!locked.bits || locked.pitch < 0 || size_t(locked.pitch) < rowBytes)
    {
        if (locked.bits)
            texture->Unlock(0);
        QM_LOG(Graphics, u"LoadTGA: level 0 of %u x %u did not lock", width, height);
        return false;
    }
    // A decode that fails half-way leaves the level half written: the caller lets the texture go.
    const TGALevelRows level{static_cast<uint8_t*>(locked.bits), size_t(locked.pitch), rowBytes, height};
    const bool decoded = TGAIsRunLength(m_header) ? TGADecodeRunLength(m_bytes, m_size, m_descriptor, level)
                                                  : TGADecodeUncompressed(m_bytes, m_size, m_descriptor, level);
    texture->Unlock(0);
    return decoded;
}
}
