#pragma once
// YDBase::YDDynArray: the engine's dynamic array.
//
// A contiguous array that grows like a standard vector (to 1.5 times its capacity, or to the size
// needed when that is more). Its storage comes from the global operator new, that is from the
// engine's pools.
//
// Indexing is forgiving by design: operator[] with an index outside the array does not fail but
// yields a dummy element, so engine code that looks up an id that was never registered reads a
// default value and a write through such an index changes no array. The dummy is value-initialised
// afresh on every out-of-range access and belongs to the calling thread, so one caller can never see
// what another wrote into it. Code that must tell the cases apart checks IsValidIndex first.
//
// Sizes and indices are 32-bit signed, as ids and counts are throughout the engine; an array never
// holds more than INT32_MAX elements (asking for more ends the process like any allocation that
// cannot be served).

#include "base/memory/Allocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace YDBase
{
template <class T>
class YDDynArray
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    YDDynArray() noexcept = default;

    YDDynArray(std::initializer_list<T> values)
    {
        Reserve(static_cast<int32_t>(values.size()));
        for (const T& v : values)
            Add(v);
    }

    YDDynArray(const YDDynArray& other)
    {
        Reserve(other.Size());
        m_end = std::uninitialized_copy(other.m_begin, other.m_end, m_begin);
    }

    YDDynArray(YDDynArray&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)),
          m_end(std::exchange(other.m_end, nullptr)),
          m_capacityEnd(std::exchange(other.m_capacityEnd, nullptr))
    {
    }

    YDDynArray& operator=(const YDDynArray& other)
    {
        if (this != &other)
        {
            YDDynArray copy(other);
            Swap(copy);
        }
        return *this;
    }

    YDDynArray& operator=(YDDynArray&& other) noexcept
    {
        if (this != &other)
        {
            YDDynArray moved(std::move(other));
            Swap(moved);
        }
        return *this;
    }

    ~YDDynArray()
    {
        Clear();
        Deallocate(m_begin, Capacity());
    }

    void Swap(YDDynArray& other) noexcept
    {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capacityEnd, other.m_capacityEnd);
    }

    // --- size and storage ---------------------------------------------------------------------

    int32_t Size() const noexcept { return static_cast<int32_t>(m_end - m_begin); }
    int32_t Capacity() const noexcept { return static_cast<int32_t>(m_capacityEnd - m_begin); }
    bool IsEmpty() const noexcept { return m_begin == m_end; }
    bool IsValidIndex(int64_t index) const noexcept { return index >= 0 && index < Size(); }

    T* Data() noexcept { return m_begin; }
    const T* Data() const noexcept { return m_begin; }

    // Makes room for at least `count` elements without changing the size.
    void Reserve(int32_t count)
    {
        if (count > Capacity())
            Reallocate(count);
    }

    // Grows with value-initialised elements or shrinks from the end.
    void Resize(int32_t count)
    {
        ResizeWith(count, [](T* p) { ::new (static_cast<void*>(p)) T(); });
    }

    void Resize(int32_t count, const T& fill)
    {
        if (count > Capacity() && IsInside(&fill))
        {
            // The fill value lives in the storage about to be replaced.
            T copy(fill);
            Resize(count, copy);
            return;
        }
        ResizeWith(count, [&fill](T* p) { ::new (static_cast<void*>(p)) T(fill); });
    }

    // Destroys every element; the storage is kept for reuse.
    void Clear() noexcept
    {
        std::destroy(m_begin, m_end);
        m_end = m_begin;
    }

    // Gives the storage back as well.
    void ClearAndFree() noexcept
    {
        Clear();
        Deallocate(m_begin, Capacity());
        m_begin = m_end = m_capacityEnd = nullptr;
    }

    // --- element access ------------------------------------------------------------------------

    // The element at `index`, or the calling thread's dummy (freshly value-initialised) when the
    // index is outside the array.
    T& operator[](int64_t index)
    {
        if (index >= 0 && index < Size())
            return m_begin[index];
        return FreshDummy();
    }

    const T& operator[](int64_t index) const
    {
        if (index >= 0 && index < Size())
            return m_begin[index];
        return FreshDummy();
    }

    // First and last element; the dummy for an empty array, like any index outside it.
    T& Front() { return (*this)[0]; }
    const T& Front() const { return (*this)[0]; }
    T& Back() { return (*this)[static_cast<int64_t>(Size()) - 1]; }
    const T& Back() const { return (*this)[static_cast<int64_t>(Size()) - 1]; }

    // --- adding ----------------------------------------------------------------------------------

    T& Add(const T& value) { return Emplace(value); }
    T& Add(T&& value) { return Emplace(std::move(value)); }

    // Constructs an element at the end; the arguments may refer to elements of this array.
    template <class... Args>
    T& Emplace(Args&&... args)
    {
        if (m_end != m_capacityEnd)
        {
            ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
            return *m_end++;
        }
        // Grow: the new element is built in the new storage before the old one goes away, so
        // arguments that refer into this array stay valid while it is built.
        const int32_t size = Size();
        const int32_t newCapacity = GrownCapacity(size + 1);
        T* storage = Allocate(newCapacity);
        ::new (static_cast<void*>(storage + size)) T(std::forward<Args>(args)...);
        Relocate(storage);
        m_begin = storage;
        m_end = storage + size + 1;
        m_capacityEnd = storage + newCapacity;
        return m_end[-1];
    }

    // Inserts before `index` (0 to Size()); false and nothing changed for an index outside that.
    bool Insert(int32_t index, const T& value)
    {
        if (index < 0 || index > Size())
            return false;
        if (index == Size())
        {
            Add(value);
            return true;
        }
        T copy(value); // may alias an element that is about to move
        Add(std::move(Back()));
        std::move_backward(m_begin + index, m_end - 2, m_end - 1);
        m_begin[index] = std::move(copy);
        return true;
    }

    // --- removing --------------------------------------------------------------------------------

    // Removes the element at `index`, keeping the order of the others; false when out of range.
    bool RemoveAt(int32_t index)
    {
        if (!IsValidIndex(index))
            return false;
        std::move(m_begin + index + 1, m_end, m_begin + index);
        PopBack();
        return true;
    }

    // Removes the element at `index` by moving the last one into its place (order not kept).
    bool RemoveAtSwap(int32_t index)
    {
        if (!IsValidIndex(index))
            return false;
        if (index != Size() - 1)
            m_begin[index] = std::move(m_end[-1]);
        PopBack();
        return true;
    }

    // Erases every element equal to `value`, keeping the order of the others. Returns how many
    // were removed.
    int32_t Remove(const T& value)
    {
        if (IsInside(&value))
        {
            // The value would be overwritten as the kept elements move down.
            const T copy(value);
            return Remove(copy);
        }
        T* out = m_begin;
        for (T* in = m_begin; in != m_end; ++in)
        {
            if (!(*in == value))
            {
                if (out != in)
                    *out = std::move(*in);
                ++out;
            }
        }
        const int32_t removed = static_cast<int32_t>(m_end - out);
        std::destroy(out, m_end);
        m_end = out;
        return removed;
    }

    void PopBack() noexcept
    {
        if (m_end != m_begin)
            std::destroy_at(--m_end);
    }

    // --- searching -------------------------------------------------------------------------------

    // Index of the first element equal to `value`, or -1.
    int32_t Find(const T& value) const
    {
        for (const T* p = m_begin; p != m_end; ++p)
        {
            if (*p == value)
                return static_cast<int32_t>(p - m_begin);
        }
        return -1;
    }

    bool Contains(const T& value) const { return Find(value) >= 0; }

    bool operator==(const YDDynArray& other) const
    {
        if (Size() != other.Size())
            return false;
        for (int32_t i = 0; i < Size(); ++i)
        {
            if (!(m_begin[i] == other.m_begin[i]))
                return false;
        }
        return true;
    }

    // --- standard iteration (range-for, algorithms, std::span) ---------------------------------

    T* begin() noexcept { return m_begin; }
    T* end() noexcept { return m_end; }
    const T* begin() const noexcept { return m_begin; }
    const T* end() const noexcept { return m_end; }
    T* data() noexcept { return m_begin; }
    const T* data() const noexcept { return m_begin; }
    size_t size() const noexcept { return static_cast<size_t>(m_end - m_begin); }
    bool empty() const noexcept { return m_begin == m_end; }

private:
    static constexpr int32_t MaxElements = INT32_MAX;

    static T& FreshDummy()
    {
        thread_local T dummy{};
        std::destroy_at(&dummy);
        ::new (static_cast<void*>(&dummy)) T();
        return dummy;
    }

    bool IsInside(const T* p) const noexcept
    {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(m_begin) && at < reinterpret_cast<uintptr_t>(m_end);
    }

    int32_t GrownCapacity(int64_t needed) const
    {
        if (needed > MaxElements)
            YDPrivate::OutOfMemory(static_cast<size_t>(needed) * sizeof(T));
        const int64_t capacity = Capacity();
        const int64_t grown = capacity + capacity / 2;
        const int64_t chosen = grown > needed ? grown : needed;
        return static_cast<int32_t>(chosen > MaxElements ? MaxElements : chosen);
    }

    template <class Construct>
    void ResizeWith(int32_t count, Construct construct)
    {
        if (count < 0)
            count = 0;
        const int32_t size = Size();
        if (count <= size)
        {
            std::destroy(m_begin + count, m_end);
            m_end = m_begin + count;
            return;
        }
        if (count > Capacity())
            Reallocate(GrownCapacity(count));
        for (T* p = m_end; p != m_begin + count; ++p)
            construct(p);
        m_end = m_begin + count;
    }

    // Moves the elements into `storage` (which has room for them) and frees the old storage.
    void Relocate(T* storage)
    {
        if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
            std::uninitialized_move(m_begin, m_end, storage);
        else
            std::uninitialized_copy(m_begin, m_end, storage);
        std::destroy(m_begin, m_end);
        Deallocate(m_begin, Capacity());
    }

    void Reallocate(int32_t newCapacity)
    {
        const int32_t size = Size();
        T* storage = Allocate(newCapacity);
        Relocate(storage);
        m_begin = storage;
        m_end = storage + size;
        m_capacityEnd = storage + newCapacity;
    }

    static T* Allocate(int32_t count)
    {
        return std::allocator<T>().allocate(static_cast<size_t>(count));
    }

    static void Deallocate(T* p, int32_t count) noexcept
    {
        if (p)
            std::allocator<T>().deallocate(p, static_cast<size_t>(count));
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacityEnd = nullptr;
};
}
