#pragma once
// Atomic operations on plain 32-bit integers shared between threads.

#include <atomic>
#include <cstdint>

namespace Multithreading
{
// Stores value; returns the previous value.
inline int32_t InterlockedExchange(int32_t& target, int32_t value)
{
    return std::atomic_ref<int32_t>(target).exchange(value, std::memory_order_acq_rel);
}

// Lowers target by one; returns the value before the decrement.
inline int32_t InterlockedDecrement(int32_t& target)
{
    return std::atomic_ref<int32_t>(target).fetch_sub(1, std::memory_order_acq_rel);
}

// Raises target by one; returns the value before the increment.
inline int32_t InterlockedIncrement(int32_t& target)
{
    return std::atomic_ref<int32_t>(target).fetch_add(1, std::memory_order_acq_rel);
}

// Reads target with the same ordering as the operations above.
inline int32_t InterlockedRead(const int32_t& target)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(target)).load(std::memory_order_acquire);
}
}
