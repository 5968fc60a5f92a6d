#pragma once
// AddressSanitizer's view of the pools. In a build with AddressSanitizer the pools keep every byte
// that no caller owns poisoned: free blocks, the headers and footers of all blocks, and the tail of
// a live block past the size its caller asked for. A stray write past a block, or a use after it
// was freed, is then reported at the faulting instruction as it would be for the C heap. Without
// AddressSanitizer the marks compile to nothing.
//
// The pools read and write their own tags in poisoned memory, so the functions that do (and only
// those) are built without the checks: QM_POOL_TAGS marks them.

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

#include <cstddef>

#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QM_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_POOL_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QM_POOL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_POOL_TSAN 1
#endif
#endif

#define QM_POOL_TAGS __attribute__((no_sanitize_address))

namespace YDPrivate
{
#if QM_POOL_ASAN
constexpr bool PoolPoisoning = true;
#else
constexpr bool PoolPoisoning = false;
#endif

inline void PoisonBytes(const void* at, size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(at, bytes);
}

inline void UnpoisonBytes(const void* at, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
}
}
