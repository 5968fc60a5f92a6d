// Runs the device-independent rectangle operations of 2D textures (read, write, region copy, the
// CPU copy's lock and upload, whole levels) with rectangles, levels and pitches from the input,
// over small textures kept in main memory: two 8 x 8 textures of 4 bytes a texel with two levels
// and one 8 x 8 DXT1 texture. Their lock hands out any rectangle it is given without checking it,
// and each level is its own allocation with no room to spare, so a copy that reaches outside a
// level is an overrun the sanitizers see.
#include "graphics/driver/Texture.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kRegionsA8R8G8B8 = 3;
constexpr uint32_t kRegionsDxt1 = 22;

class MemoryTexture final : public Graphics::Texture2D
{
public:
    MemoryTexture(int32_t side, uint32_t levels, uint32_t format, int32_t bytesPerTexel)
        : Texture2D(levels), m_side(side), m_bytes(bytesPerTexel), m_block(format == kRegionsDxt1)
    {
        SetFormat(format);
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t size = static_cast<uint32_t>(std::max(1, side >> level));
            const uint32_t rows = m_block ? (size + 3) / 4 : size;
            m_levels.emplace_back(static_cast<size_t>(Pitch(level)) * rows, static_cast<uint8_t>(level + 1));
        }
    }
    int32_t GetWidth() override { return m_side; }
    int32_t GetHeight() override { return m_side; }
    int32_t GetBytesPerTexel() override { return m_bytes; }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override
    {
        systemBytes = sizeof *this;
        videoBytes = 0;
    }
    void Lock(uint32_t level, const RECT* rect, Graphics::LockedRect& locked, uint32_t) override
    {
        locked = Graphics::LockedRect{};
        if (level >= m_levels.size())
            return;
        const int64_t left = rect ? rect->left : 0, top = rect ? rect->top : 0;
        const int64_t offset = m_block ? top / 4 * Pitch(level) + left / 4 * m_bytes : top * Pitch(level) + left * m_bytes;
        locked.pitch = static_cast<int32_t>(Pitch(level));
        locked.bits = m_levels[level].data() + offset;
    }
    void Unlock(uint32_t) override {}

private:
    uint32_t Pitch(uint32_t level) const
    {
        const uint32_t size = static_cast<uint32_t>(std::max(1, m_side >> level));
        return (m_block ? (size + 3) / 4 : size) * static_cast<uint32_t>(m_bytes);
    }

    int32_t m_side;
    int32_t m_bytes;
    bool m_block;
    std::vector<std::vector<uint8_t>> m_levels;
};

// Reads the input a byte at a time; 0 once it is used up.
struct RegionInput
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
    // Coordinates from -2 to 13 around the 8 x 8 level.
    LONG Coordinate() { return static_cast<LONG>(Byte() % 16) - 2; }
    RECT Rect()
    {
        RECT rect;
        rect.left = Coordinate();
        rect.top = Coordinate();
        rect.right = Coordinate();
        rect.bottom = Coordinate();
        return rect;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryTexture first(8, 2, kRegionsA8R8G8B8, 4);
    MemoryTexture second(8, 2, kRegionsA8R8G8B8, 4);
    MemoryTexture blocks(8, 1, kRegionsDxt1, 8);
    Graphics::Texture2D* const textures[3] = {&first, &second, &blocks};
    // The caller's side: room for a whole level at the largest pitch asked for.
    constexpr uint32_t kCallerBytes = 64 * 8;
    std::vector<uint8_t> caller(kCallerBytes, 0x5A);

    RegionInput in{data, size};
    for (int operation = 0; operation < 64 && in.More(); ++operation)
    {
        const uint8_t op = in.Byte();
        Graphics::Texture2D& target = *textures[in.Byte() % 3];
        const uint32_t level = in.Byte() % 3;
        const RECT rect = in.Rect();
        // A pitch no smaller than the widest row the caller's buffer is laid out for.
        const uint32_t pitch = 32 + in.Byte() % 33;
        switch (op % 5)
        {
        case 0: target.ReadRect(level, rect, caller.data(), pitch); break;
        case 1: target.WriteRect(level, rect, caller.data(), pitch); break;
        case 2:
        {
            Graphics::Texture2D& source = *textures[in.Byte() % 3];
            const RECT from = in.Rect();
            target.CopyRegionFrom(source, from, rect, level);
            break;
        }
        case 3:
        {
            Graphics::LockedRect locked;
            if (target.LockCopyRect(level, &rect, locked))
            {
                RECT held{};
                uint32_t span = 0;
                if (!target.TakeLockedCopyRect(held, span))
                    std::abort();
                target.UploadCopyRect(level, held, 0);
                target.UnlockCopy();
            }
            break;
        }
        default: target.UploadLevel(level, caller.data(), pitch); break;
        }
    }
    return 0;
}
