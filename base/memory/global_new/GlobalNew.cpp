// The engine's global operator new and delete: every allocation of the program, the standard
// library's included, goes to the engine allocator (the pools, or the C heap in a QM_SYSTEM_HEAP
// build). This file is an object library linked whole into every program, so that these
// definitions replace the C++ runtime's.
//
// The nothrow forms return null when no pool can serve. The plain forms never return null, which
// the language forbids (the compiler drops the null checks after them): they log the size and end
// the process. Code that must survive exhaustion uses the nothrow form.
//
// The build sets the default new alignment to 8 bytes, so every type aligned above that arrives
// through the aligned forms with its alignment.
#include "base/memory/Allocation.h"
#if !QM_SYSTEM_HEAP
#include "base/memory/FastPath.h"
#endif

#include <bit>
#include <cstddef>
#include <new>

namespace
{
int32_t ExponentOf(std::align_val_t alignment)
{
    return std::countr_zero(static_cast<size_t>(alignment));
}

// A request of 0 bytes must still give a distinct pointer; the allocator refuses 0.
size_t AtLeastOne(size_t size)
{
    return size ? size : 1;
}

void* AllocateOrDie(size_t size, int32_t alignmentExponent)
{
    void* p = YDPrivate::Allocate(AtLeastOne(size), alignmentExponent);
    if (!p)
        YDPrivate::OutOfMemory(size);
    return p;
}

// The forms of the default alignment try the calling thread's cache right here, which saves the
// call into the allocator for the requests that most code makes.
inline void* CachedOrNull(size_t size)
{
#if QM_SYSTEM_HEAP
    (void)size;
    return nullptr;
#else
    return YDPrivate::AllocateCached(size, YDPrivate::AlignDefault);
#endif
}

// Out of line, so that the cached path saves and restores nothing.
[[gnu::noinline]] void* AllocateDefaultOrDie(size_t size)
{
    return AllocateOrDie(size, YDPrivate::AlignDefault);
}

[[gnu::noinline]] void* AllocateDefault(size_t size)
{
    return YDPrivate::Allocate(AtLeastOne(size), YDPrivate::AlignDefault);
}

void* NewOrDie(size_t size)
{
    if (void* p = CachedOrNull(size))
        return p;
    return AllocateDefaultOrDie(size);
}

void* NewOrNull(size_t size)
{
    if (void* p = CachedOrNull(size))
        return p;
    return AllocateDefault(size);
}

// `size` is 0 where the form does not know it.
void Delete(void* p, size_t size)
{
#if !QM_SYSTEM_HEAP
    if (YDPrivate::FreeCached(p, size))
        return;
#endif
    YDPrivate::FreeSized(p, size);
}
}

void* operator new(size_t size)
{
    return NewOrDie(size);
}

void* operator new[](size_t size)
{
    return NewOrDie(size);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return AllocateOrDie(size, ExponentOf(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return AllocateOrDie(size, ExponentOf(alignment));
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return YDPrivate::Allocate(AtLeastOne(size), ExponentOf(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return YDPrivate::Allocate(AtLeastOne(size), ExponentOf(alignment));
}

// Every block knows its pool and size, so all the delete forms are one; the size a caller passes
// only lets the fast path file a small block without waiting for its footer.
void operator delete(void* p) noexcept
{
    Delete(p, 0);
}

void operator delete[](void* p) noexcept
{
    Delete(p, 0);
}

void operator delete(void* p, size_t size) noexcept
{
    Delete(p, size);
}

void operator delete[](void* p, size_t size) noexcept
{
    Delete(p, size);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    YDPrivate::Free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    YDPrivate::Free(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    YDPrivate::Free(p);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    YDPrivate::Free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Delete(p, 0);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Delete(p, 0);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    YDPrivate::Free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    YDPrivate::Free(p);
}
