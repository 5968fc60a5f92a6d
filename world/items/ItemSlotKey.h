#pragma once
// The key that names one place of an item location: six 32-bit words of which the third is the
// kind of place (an equipment slot, a backpack page, ...) and the fourth its index; the others
// are set by the location for items it holds and stay 0 and -1 in a key asked for by place.

#include <array>
#include <cstdint>

using ItemLocationKey = std::array<int32_t, 6>;

constexpr ItemLocationKey ItemSlotKey(int32_t kind, int32_t index)
{
    return {0, 0, kind, index, -1, -1};
}
