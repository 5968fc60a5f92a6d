#pragma once
// YDBase::LockedObjectPool: a pool of objects of one type that any thread may take from and give
// back to. Objects are made in blocks and never destroyed before the pool: the first block holds
// the block size given at construction (at least 1), and each time every object is taken the pool
// doubles with a block as large as all the earlier ones together. Engine systems with many
// short-lived objects of one type (read requests, interning entries, list nodes, floating texts)
// keep them here so that taking one is a few instructions under a lock.
//
// An object handed back keeps its state; the owner resets what it needs to when taking it.

#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace YDBase
{
template <class T>
class LockedObjectPool
{
public:
    explicit LockedObjectPool(uint32_t blockSize)
    {
        Grow(blockSize > 1 ? blockSize : 1);
    }

    ~LockedObjectPool()
    {
        while (m_blocks)
        {
            Block* next = m_blocks->next;
            delete[] m_blocks->objects;
            delete m_blocks;
            m_blocks = next;
        }
        delete[] m_slots;
    }

    LockedObjectPool(const LockedObjectPool&) = delete;
    LockedObjectPool& operator=(const LockedObjectPool&) = delete;

    // A free object, or null when the pool cannot grow.
    T* Take()
    {
        Multithreading::ScopedLock lock(m_lock);
        if (!lock.IsLocked())
            return nullptr;
        if (m_taken == m_capacity && !GrowLocked(m_capacity))
            return nullptr;
        return m_slots[m_taken++];
    }

    // Gives a taken object back and clears the caller's pointer. Anything that is not a taken
    // object of this pool is left alone, the pointer included; false then.
    bool Return(T*& object)
    {
        return Return(object, [](T*) {});
    }
    // The same, calling `onReturn` with the object under the lock before it is free again (owners
    // that construct in place destroy it there).
    template <class F>
    bool Return(T*& object, F&& onReturn)
    {
        Multithreading::ScopedLock lock(m_lock);
        if (!object || !lock.IsLocked())
            return false;
        for (uint32_t i = 0; i < m_taken; ++i)
        {
            if (m_slots[i] != object)
                continue;
            onReturn(object);
            --m_taken;
            m_slots[i] = m_slots[m_taken];
            m_slots[m_taken] = object;
            object = nullptr;
            return true;
        }
        return false;
    }

    // Every taken object back at once, `onReturn` called with each first.
    template <class F>
    void ReturnAll(F&& onReturn)
    {
        Multithreading::ScopedLock lock(m_lock);
        if (!lock.IsLocked())
            return;
        for (uint32_t i = 0; i < m_taken; ++i)
            onReturn(m_slots[i]);
        m_taken = 0;
    }

    // Adds a block of `count` objects (at least 1). False when the memory cannot be had.
    bool Grow(uint32_t count)
    {
        Multithreading::ScopedLock lock(m_lock);
        return lock.IsLocked() && GrowLocked(count);
    }

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetTakenCount() const { return m_taken; }
    uint32_t GetBlockCount() const { return m_blockCount; }

private:
    struct Block
    {
        Block* next;
        T* objects;
    };

    bool GrowLocked(uint32_t count)
    {
        if (count == 0)
            count = 1;
        if (count > UINT32_MAX - m_capacity)
            return false;
        Block* block = new (std::nothrow) Block{m_blocks, nullptr};
        T** slots = new (std::nothrow) T*[size_t(m_capacity) + count];
        T* objects = block && slots ? new (std::nothrow) T[count] : nullptr;
        if (!objects)
        {
            delete block;
            delete[] slots;
            return false;
        }
        if (m_capacity)
            std::memcpy(slots, m_slots, sizeof(T*) * m_capacity);
        for (uint32_t i = 0; i < count; ++i)
            slots[m_capacity + i] = &objects[i];
        delete[] m_slots;
        m_slots = slots;
        block->objects = objects;
        m_blocks = block;
        m_capacity += count;
        ++m_blockCount;
        return true;
    }

    Block* m_blocks = nullptr;
    // Slots below m_taken hold the taken objects, the rest the free ones.
    T** m_slots = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_taken = 0;
    uint32_t m_blockCount = 0;
    Multithreading::Mutex m_lock{false};
};
}
