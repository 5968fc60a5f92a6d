#pragma once
// Graphics::RequiredStreams: the vertex inputs a vertex shader reads, as three bit words: usage n
// of the Direct3D 9 declaration usages (0 POSITION .. 13 SAMPLE), texture-coordinate index i and
// colour index i. A texture coordinate or colour with an index outside 0 to 31 is not recorded at
// all (neither its index nor its usage): no vertex declaration can supply it, and a shift by such
// an index would be undefined.

#include <cstdint>

namespace Graphics
{
struct RequiredStreams
{
    static constexpr uint32_t kTexCoordUsage = 5;
    static constexpr uint32_t kColourUsage = 10;

    uint32_t usages = 0;
    uint32_t texCoords = 0;
    uint32_t colours = 0;

    void SetUsage(uint32_t usage)
    {
        if (usage < 32)
            usages |= 1u << usage;
    }
    void SetTexCoord(int64_t index)
    {
        if (index < 0 || index >= 32)
            return;
        SetUsage(kTexCoordUsage);
        texCoords |= 1u << index;
    }
    void SetColour(int64_t index)
    {
        if (index < 0 || index >= 32)
            return;
        SetUsage(kColourUsage);
        colours |= 1u << index;
    }
    void Union(const RequiredStreams& other)
    {
        usages |= other.usages;
        texCoords |= other.texCoords;
        colours |= other.colours;
    }
    bool HasUsage(uint32_t usage) const { return usage < 32 && (usages >> usage) & 1u; }
    bool operator==(const RequiredStreams&) const = default;
};
}
