/*
 * Holds one flag word, zero at start, which each Set replaces whole.
 */
#include "world/items/ItemTransferFlags.h"

namespace
{
uint32_t s_flags = 0;
}

uint32_t ItemTransferFlags::Get()
{
    return s_flags;
}

void ItemTransferFlags::Set(uint32_t flags)
{
    s_flags = flags;
}
