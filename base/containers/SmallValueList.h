#pragma once
// SmallValueList: a growable list of plain values that keeps its first N elements in place and
// takes heap storage only beyond them. The values in place share their room with the heap pointer.
//
// For lists that nearly always hold a few values and are written, copied or dropped often: the
// 4-byte lists of a parameter record (a wait's duration, an event's type and result, a target's
// id) and the few steps of an object's current command. Such a list costs no allocation and no
// cache line of its own.
//
// The interface is the part of YDDynArray these lists use, with its rules: an index outside the
// list reads and writes a freshly cleared dummy, and growth value-initialises the new elements.

#include "base/memory/Allocation.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace YDBase
{
template <class T, int32_t N = 4>
class SmallValueList
{
    static_assert(std::is_trivially_copyable_v<T>, "for plain values");

public:
    static constexpr int32_t InlineCount = N;

    SmallValueList() noexcept {}
    SmallValueList(const SmallValueList& other) { CopyFrom(other); }
    SmallValueList(SmallValueList&& other) noexcept { TakeFrom(other); }
    SmallValueList& operator=(const SmallValueList& other)
    {
        if (this != &other)
        {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    SmallValueList& operator=(SmallValueList&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~SmallValueList() { Release(); }

    int32_t Size() const noexcept { return m_size; }
    size_t size() const noexcept { return static_cast<size_t>(m_size); }
    int32_t Capacity() const noexcept { return m_capacity; }
    bool IsEmpty() const noexcept { return m_size == 0; }

    T* Data() noexcept { return IsOnHeap() ? m_heap : m_inline; }
    const T* Data() const noexcept { return IsOnHeap() ? m_heap : m_inline; }
    T* begin() noexcept { return Data(); }
    T* end() noexcept { return Data() + m_size; }
    const T* begin() const noexcept { return Data(); }
    const T* end() const noexcept { return Data() + m_size; }

    T& operator[](int64_t index)
    {
        if (index >= 0 && index < m_size)
            return Data()[index];
        return FreshDummy();
    }
    const T& operator[](int64_t index) const
    {
        if (index >= 0 && index < m_size)
            return Data()[index];
        return FreshDummy();
    }

    // Grows with cleared elements or cuts the list to `count`; the storage stays.
    void Resize(int32_t count)
    {
        if (count < 0)
            count = 0;
        if (count > m_capacity)
            Reallocate(GrownCapacity(count));
        if (count > m_size)
            std::memset(static_cast<void*>(Data() + m_size), 0, sizeof(T) * static_cast<size_t>(count - m_size));
        m_size = count;
    }
    void Reserve(int32_t count)
    {
        if (count > m_capacity)
            Reallocate(count);
    }
    T& Add(const T& value)
    {
        const T copy = value; // may be one of the elements that the growth moves
        if (m_size == m_capacity)
            Reallocate(GrownCapacity(m_size + 1));
        T& slot = Data()[m_size++];
        slot = copy;
        return slot;
    }
    void Clear() noexcept { m_size = 0; }
    T& Front() { return (*this)[0]; }
    const T& Front() const { return (*this)[0]; }
    void PopBack() noexcept
    {
        if (m_size > 0)
            --m_size;
    }
    // The later elements move down one; an index outside the list changes nothing.
    void EraseAt(int32_t index) noexcept
    {
        if (index < 0 || index >= m_size)
            return;
        // Taking the last element, the common case of a queue of one, moves nothing.
        if (const int32_t later = m_size - index - 1; later > 0)
        {
            T* data = Data();
            std::memmove(static_cast<void*>(data + index), data + index + 1, sizeof(T) * static_cast<size_t>(later));
        }
        --m_size;
    }
    // The elements from the front move up one.
    void InsertFront(const T& value)
    {
        const T copy = value;
        if (m_size == m_capacity)
            Reallocate(GrownCapacity(m_size + 1));
        T* data = Data();
        std::memmove(static_cast<void*>(data + 1), data, sizeof(T) * static_cast<size_t>(m_size));
        data[0] = copy;
        ++m_size;
    }

private:
    bool IsOnHeap() const noexcept { return m_capacity > InlineCount; }

    int32_t GrownCapacity(int64_t needed) const
    {
        constexpr int64_t maxElements = INT32_MAX / static_cast<int64_t>(sizeof(T));
        if (needed > maxElements)
            YDPrivate::OutOfMemory(static_cast<size_t>(needed) * sizeof(T));
        const int64_t grown = static_cast<int64_t>(m_capacity) + m_capacity / 2;
        const int64_t chosen = grown > needed ? grown : needed;
        return static_cast<int32_t>(chosen > maxElements ? maxElements : chosen);
    }

    void Reallocate(int32_t capacity)
    {
        T* storage = std::allocator<T>().allocate(static_cast<size_t>(capacity));
        std::memcpy(static_cast<void*>(storage), Data(), sizeof(T) * static_cast<size_t>(m_size));
        Release();
        m_heap = storage;
        m_capacity = capacity;
    }

    // Frees the heap storage, if any; the size stays for the caller to set.
    void Release() noexcept
    {
        if (IsOnHeap())
            std::allocator<T>().deallocate(m_heap, static_cast<size_t>(m_capacity));
        m_capacity = InlineCount;
    }

    // Into a list without heap storage: the elements, in place when they fit.
    void CopyFrom(const SmallValueList& other)
    {
        if (other.m_size > InlineCount)
        {
            m_heap = std::allocator<T>().allocate(static_cast<size_t>(other.m_size));
            m_capacity = other.m_size;
        }
        std::memcpy(static_cast<void*>(Data()), other.Data(), sizeof(T) * static_cast<size_t>(other.m_size));
        m_size = other.m_size;
    }
    void TakeFrom(SmallValueList& other) noexcept
    {
        if (other.IsOnHeap())
            m_heap = other.m_heap;
        else
            std::memcpy(static_cast<void*>(m_inline), other.m_inline, sizeof(T) * static_cast<size_t>(other.m_size));
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, InlineCount);
    }

    static T& FreshDummy()
    {
        thread_local T dummy;
        dummy = T();
        return dummy;
    }

    union
    {
        T m_inline[InlineCount];
        T* m_heap;
    };
    int32_t m_size = 0;
    int32_t m_capacity = InlineCount;
};
}
