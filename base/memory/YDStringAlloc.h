#pragma once
// YDSTRINGALLOC: the allocator of the engine strings (wide and narrow). Their heap buffers come
// from the Strings pool, whose preformed blocks serve the common short texts in constant time;
// a buffer the Strings pool cannot hold (1536 bytes and more, or an alignment above 8) falls back
// to the Main Pool. Buffers are released through the engine's Free, which finds the owning pool,
// so a buffer may also be released with operator delete.
//
// The allocator has no state: every instance compares equal and it takes no room beside a string's
// other fields when kept with [[no_unique_address]].

#include "base/memory/Allocation.h"

#include <cstddef>
#include <type_traits>

namespace YDBase
{
template <class T>
class YDSTRINGALLOC
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    constexpr YDSTRINGALLOC() noexcept = default;
    template <class U>
    constexpr YDSTRINGALLOC(const YDSTRINGALLOC<U>&) noexcept {}

    // The engine form: null when no pool can serve the request.
    static T* TryAllocate(size_t count) noexcept
    {
        if (count > MaxCount())
            return nullptr;
        return static_cast<T*>(YDPrivate::AllocateInPool(count * sizeof(T), YDPrivate::PoolIdStrings,
                                                         u"YDSTRINGALLOC", __LINE__));
    }

    // The standard form, for containers that cannot take a null result: exhaustion ends the
    // process with a log line, as plain operator new does.
    T* allocate(size_t count)
    {
        T* p = TryAllocate(count);
        if (!p)
            YDPrivate::OutOfMemory(count * sizeof(T));
        return p;
    }

    void deallocate(T* p, size_t) noexcept { YDPrivate::Free(p); }

    static constexpr size_t MaxCount() noexcept { return size_t(0xFFFFFFFFu) / sizeof(T); }
    constexpr size_t max_size() const noexcept { return MaxCount(); }

    template <class U>
    constexpr bool operator==(const YDSTRINGALLOC<U>&) const noexcept { return true; }
};
}
