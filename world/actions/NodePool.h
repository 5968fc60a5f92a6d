#pragma once
// NodePool: a pool of nodes of one kind (command nodes, sub-action nodes, visual effect slots).
// Nodes live in blocks that are never freed before the pool; each node sits in a slot that also
// holds its link in the pool's free list and whether it is in use. Taking pops the free list and
// a release pushes the node back, so the node released last is the next one handed out.
//
// An exhausted pool grows by a block as large as all its blocks together (at least one node), so
// it doubles; a new block's nodes are handed out in their order. A release finds the node's slot
// through the block that holds it, so nodes can be handed back in any order; a node that is not
// in use, or that the pool never made, is left alone, so a second release of the same node changes
// nothing.
//
// The command handler and the save and load code may take and release nodes outside the script's
// own call, and the interface may run game code on the render thread while the loading screen is
// up, so every operation holds the pool's lock. The lock guards a few pointer moves, so it is a
// spin lock that yields while another thread holds it: a system mutex would cost more than the
// work it guards. Making a fresh node's state runs outside it, on a node that is already ours.
//
// A node kind provides Reset() (the state of a fresh node) and ReleaseParameters() (drops the
// parameters it owns).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

template <class Node>
class NodePool
{
public:
    // The pool starts with one block of `firstBlock` nodes (none when 0).
    explicit NodePool(uint32_t firstBlock)
    {
        if (firstBlock != 0)
            Grow(firstBlock);
    }
    // The nodes go with their blocks, in use or not.
    ~NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // The next free node as it was left; null only when memory runs out.
    Node* Take()
    {
        const Guard guard(m_lock);
        return TakeLocked();
    }

    // A node in the state of a fresh one.
    Node* Allocate()
    {
        Node* node = Take();
        if (node)
            node->Reset();
        return node;
    }

    // Takes the node back when it is in use here: its parameters go and the caller's pointer is
    // cleared. Anything else (null, a free node, a node of another pool) is left as it is.
    void Release(Node*& node)
    {
        if (!node)
            return;
        const Guard guard(m_lock);
        Slot* slot = SlotOf(node);
        if (!slot || !slot->inUse)
            return;
        node->ReleaseParameters();
        slot->inUse = false;
        slot->nextFree = m_free;
        m_free = slot;
        --m_used;
        node = nullptr;
    }

    uint32_t GetUsedCount() const
    {
        const Guard guard(m_lock);
        return m_used;
    }
    uint32_t GetCapacity() const
    {
        const Guard guard(m_lock);
        return m_capacity;
    }

private:
    // The pool's own fields come first, so that a take or a release finds them on the line that
    // holds the node's first fields, which its kind's reset and release touch as well.
    struct Slot
    {
        Slot* nextFree = nullptr;
        bool inUse = false;
        Node node;
    };

    struct Block
    {
        std::unique_ptr<Slot[]> slots;
        uint32_t count = 0;
    };

    class Lock
    {
    public:
        void Acquire() const
        {
            while (m_held.exchange(true, std::memory_order_acquire))
            {
                // Wait on plain loads, so that the line is not bounced between cores; a holder that
                // was descheduled (or is growing the pool) gets the processor back.
                for (int spins = 0; m_held.load(std::memory_order_relaxed); ++spins)
                    if (spins >= 64)
                        std::this_thread::yield();
            }
        }
        void Free() const { m_held.store(false, std::memory_order_release); }

    private:
        mutable std::atomic<bool> m_held{false};
    };

    class Guard
    {
    public:
        explicit Guard(const Lock& lock) : m_lock(lock) { m_lock.Acquire(); }
        ~Guard() { m_lock.Free(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const Lock& m_lock;
    };

    Node* TakeLocked()
    {
        if (!m_free && !Grow(std::max<uint32_t>(m_capacity, 1)))
            return nullptr;
        Slot* slot = m_free;
        m_free = slot->nextFree;
        slot->nextFree = nullptr;
        slot->inUse = true;
        ++m_used;
        return &slot->node;
    }

    // Adds one block of `count` nodes, all free, the block's first node on top of the list.
    bool Grow(uint32_t count)
    {
        Block block;
        block.slots.reset(new (std::nothrow) Slot[count]);
        if (!block.slots)
            return false;
        block.count = count;
        try
        {
            m_blocks.reserve(m_blocks.size() + 1);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (uint32_t i = count; i-- > 0;)
        {
            block.slots[i].nextFree = m_free;
            m_free = &block.slots[i];
        }
        m_blocks.push_back(std::move(block));
        m_capacity += count;
        return true;
    }

    // The slot of a node of this pool, or null. Blocks double, so there are few of them, and the
    // last one holds half the nodes.
    Slot* SlotOf(const Node* node) const
    {
        const auto* address = reinterpret_cast<const unsigned char*>(node);
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
        {
            Slot* first = it->slots.get();
            const auto* begin = reinterpret_cast<const unsigned char*>(first);
            if (std::less<const unsigned char*>()(address, begin) ||
                !std::less<const unsigned char*>()(address, begin + sizeof(Slot) * it->count))
                continue;
            Slot* slot = first + (address - begin) / static_cast<std::ptrdiff_t>(sizeof(Slot));
            return &slot->node == node ? slot : nullptr;
        }
        return nullptr;
    }

    std::vector<Block> m_blocks;
    Slot* m_free = nullptr;
    uint32_t m_used = 0;
    uint32_t m_capacity = 0;
    Lock m_lock;
};
