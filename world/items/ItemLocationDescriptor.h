#pragma once
// A place inside an item location: list kinds read `index` and `group`, slot kinds `slot` and
// `weaponSet`. The default names no place.

#include <cstdint>

struct ItemLocationDescriptor
{
    static constexpr int32_t NoSlot = 255;

    int32_t index = 0;
    int32_t group = 0;
    int32_t slot = NoSlot;
    int32_t weaponSet = -1;
    int32_t reserved1 = -1;
    int32_t reserved2 = -1;
};

// A place word kept in a saved float: truncated toward zero, its low 32 bits. A value no 64-bit
// integer holds comes only from a damaged save and names no place: `none` is returned.
int32_t SavedPlaceWord(float value, int32_t none);
