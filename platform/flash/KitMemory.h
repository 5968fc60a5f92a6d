#pragma once
// The interface kit's memory: the process-wide allocators the host installs, the containers and
// objects of the kit that take their memory from them, and the intrusive reference count every
// kit object carries.
//
// Three allocators are installed apart: the global allocator serves the kit's objects' members
// (its strings, arrays and maps), the block allocator serves large byte blocks (file contents,
// image pixels, inflated containers), and the debug allocator serves the kit's objects themselves
// with the block kind and the source place of the allocation, as a debug build of a kit tags them.
// A setter given null puts the C heap back for that role. Set them before any kit object exists
// and change them only when none is left: a block is always given back to the allocator that
// served it, so an allocator must outlive its blocks.
//
// libjpeg's own working memory is the library's (its memory manager is not the host's); every
// other byte the kit keeps, including zlib's state, comes from the installed allocators.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// What a kit allocator reports of itself; the default reports nothing.
struct KitAllocatorStats
{
    uint64_t allocations = 0;
    uint64_t bytes = 0;
};

class KitAllocator
{
public:
    virtual ~KitAllocator() = default;
    virtual void* Alloc(size_t size) = 0;
    virtual void Free(void* block) = 0;
    // A null block is allocated; size 0 frees it and answers null.
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual bool GetStats(KitAllocatorStats* stats) const
    {
        (void)stats;
        return false;
    }
    // size + extra bytes at the alignment (a power of two); given back only through FreeAligned.
    virtual void* AllocAligned(size_t size, size_t alignment, size_t extra) = 0;
    virtual void FreeAligned(void* block) = 0;
};

// The kind of block a debug allocation is for.
enum class KitBlockKind : uint32_t
{
    Object = 1,
    Movie = 2,
    View = 3,
    Image = 4,
    State = 5,
};

struct KitDebugInfo
{
    KitBlockKind kind = KitBlockKind::Object;
    const char* file = "";
    int line = 0;
};

class KitDebugAllocator
{
public:
    virtual ~KitDebugAllocator() = default;
    virtual void Free(void* block, const KitDebugInfo& info) = 0;
    virtual void* Alloc(size_t size, const KitDebugInfo& info) = 0;
    virtual void* Realloc(void* block, size_t size, const KitDebugInfo& info) = 0;
    virtual void FreeAligned(void* block, const KitDebugInfo& info) = 0;
    virtual void* AllocAligned(size_t size, size_t alignment, const KitDebugInfo& info) = 0;
    virtual bool GetStats(KitAllocatorStats* stats) const
    {
        (void)stats;
        return false;
    }
    // Blocks the allocator still holds; the default does not track them.
    virtual size_t CountLiveBlocks() const { return 0; }
};

namespace KitMemory
{
void SetGlobalAllocator(KitAllocator* allocator);
void SetBlockAllocator(KitAllocator* allocator);
void SetDebugAllocator(KitDebugAllocator* allocator);
KitAllocator* GetGlobalAllocator();
KitAllocator* GetBlockAllocator();
KitDebugAllocator* GetDebugAllocator();

// Through the global allocator.
void* Alloc(size_t size);
void Free(void* block);
// Byte blocks through the block allocator, 16-byte aligned.
void* AllocBlock(size_t size);
void FreeBlock(void* block);
// Kit objects through the debug allocator.
void* AllocObject(size_t size, const KitDebugInfo& info);
void FreeObject(void* block);
}

// An allocator for the standard containers that takes its memory from the global kit allocator.
template <class T>
struct KitStlAllocator
{
    using value_type = T;
    KitStlAllocator() noexcept = default;
    template <class U>
    KitStlAllocator(const KitStlAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        void* p = KitMemory::Alloc(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { KitMemory::Free(p); }
    template <class U>
    bool operator==(const KitStlAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using KitVector = std::vector<T, KitStlAllocator<T>>;
using KitString = std::basic_string<char, std::char_traits<char>, KitStlAllocator<char>>;
using KitWideString = std::basic_string<char16_t, std::char_traits<char16_t>, KitStlAllocator<char16_t>>;
template <class K, class V>
using KitMap = std::map<K, V, std::less<>, KitStlAllocator<std::pair<const K, V>>>;
// For stores read by key alone, never in order.
template <class K, class V>
using KitHashMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, KitStlAllocator<std::pair<const K, V>>>;

// The base of every heap object of the kit: new and delete go to the debug allocator.
class KitNewOverride
{
public:
    static void* operator new(size_t size) { return Allocate(size, KitBlockKind::Object); }
    static void operator delete(void* block) noexcept { KitMemory::FreeObject(block); }

protected:
    static void* Allocate(size_t size, KitBlockKind kind);
};

// The intrusive reference count: one reference at creation; the last Release deletes.
class KitRefCountBase : public KitNewOverride
{
public:
    KitRefCountBase() = default;
    KitRefCountBase(const KitRefCountBase&) = delete;
    KitRefCountBase& operator=(const KitRefCountBase&) = delete;

    void AddRef() const { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    virtual ~KitRefCountBase() = default;

private:
    mutable std::atomic<int32_t> refCount_{1};
};

// A counted reference held by pointer: Adopt takes over a creation reference, Share adds one.
template <class T>
class KitPtr
{
public:
    KitPtr() = default;
    KitPtr(std::nullptr_t) {}
    static KitPtr Adopt(T* object)
    {
        KitPtr p;
        p.object_ = object;
        return p;
    }
    static KitPtr Share(T* object)
    {
        if (object)
            object->AddRef();
        return Adopt(object);
    }
    KitPtr(const KitPtr& other) : object_(other.object_)
    {
        if (object_)
            object_->AddRef();
    }
    KitPtr(KitPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    KitPtr& operator=(KitPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~KitPtr()
    {
        if (object_)
            object_->Release();
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands the reference to the caller.
    T* Detach()
    {
        T* o = object_;
        object_ = nullptr;
        return o;
    }

private:
    T* object_ = nullptr;
};
