#pragma once
// A count that every change able to alter the flags an effect list adds up moves on: an effect's
// flags or removed mark written (assignment and loads included), an effect joining or leaving a
// list. A list's sum taken at one count holds while the count stays.

#include <atomic>
#include <cstdint>

namespace EffectFlagsEpoch
{
inline std::atomic<uint64_t> g_count{1};

inline uint64_t Current()
{
    return g_count.load(std::memory_order_relaxed);
}

inline void NoteChange()
{
    g_count.fetch_add(1, std::memory_order_relaxed);
}
}
