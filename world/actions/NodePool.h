#pragma once
// NodePool: a locked pool of nodes of one kind (command nodes, sub-action nodes). Nodes live in
// blocks that are never freed before the pool; an array of node pointers keeps the nodes in use
// at its front and the free ones behind them, so taking is one step and a release swaps the node
// with the last one in use.
//
// An exhausted pool grows by a block as large as all its blocks together (at least one node), so
// it doubles. A release finds the node through the block that holds it, so nodes can be handed
// back in any order without a search of the array; a node that is not in use, or that the pool
// never made, is left alone, so a second release of the same node changes nothing.
//
// Every operation holds the pool's lock for its whole length: the command handler and the save
// and load code may take and release nodes outside the script's own call.
//
// A node kind provides Reset() (the state of a fresh node) and ReleaseParameters() (drops the
// parameters it owns).

#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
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
        Multithreading::ScopedLock lock(m_lock);
        return TakeLocked();
    }

    // A node in the state of a fresh one.
    Node* Allocate()
    {
        Multithreading::ScopedLock lock(m_lock);
        Node* node = TakeLocked();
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
        Multithreading::ScopedLock lock(m_lock);
        const int64_t home = HomeOf(node);
        if (home < 0)
            return;
        const uint32_t index = m_position[static_cast<size_t>(home)];
        if (index >= m_used)
            return;
        node->ReleaseParameters();
        --m_used;
        SwapEntries(index, m_used);
        node = nullptr;
    }

    uint32_t GetUsedCount() const
    {
        Multithreading::ScopedLock lock(m_lock);
        return m_used;
    }
    uint32_t GetCapacity() const
    {
        Multithreading::ScopedLock lock(m_lock);
        return static_cast<uint32_t>(m_nodes.size());
    }

private:
    struct Block
    {
        std::unique_ptr<Node[]> nodes;
        uint32_t count = 0;
        // The home number of the block's first node: its place in the order the nodes were made.
        uint32_t firstHome = 0;
    };

    Node* TakeLocked()
    {
        if (m_used == m_nodes.size() && !Grow(std::max<uint32_t>(static_cast<uint32_t>(m_nodes.size()), 1)))
            return nullptr;
        return m_nodes[m_used++];
    }

    // Adds one block of `count` nodes, all free.
    bool Grow(uint32_t count)
    {
        const size_t total = m_nodes.size() + count;
        Block block;
        block.nodes.reset(new (std::nothrow) Node[count]);
        if (!block.nodes)
            return false;
        block.count = count;
        block.firstHome = static_cast<uint32_t>(m_nodes.size());
        try
        {
            m_nodes.reserve(total);
            m_position.reserve(total);
            m_homeAt.reserve(total);
            m_blocks.reserve(m_blocks.size() + 1);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            m_position.push_back(static_cast<uint32_t>(m_nodes.size()));
            m_homeAt.push_back(static_cast<uint32_t>(m_nodes.size()));
            m_nodes.push_back(&block.nodes[i]);
        }
        m_blocks.push_back(std::move(block));
        return true;
    }

    // The node's home number, or -1 when no block of this pool holds it. Blocks double, so there
    // are few of them, and the last one holds half the nodes.
    int64_t HomeOf(const Node* node) const
    {
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
        {
            const Block& block = *it;
            const Node* first = block.nodes.get();
            if (std::less_equal<const Node*>()(first, node) && std::less<const Node*>()(node, first + block.count))
                return static_cast<int64_t>(block.firstHome) + (node - first);
        }
        return -1;
    }

    void SwapEntries(uint32_t a, uint32_t b)
    {
        if (a == b)
            return;
        std::swap(m_nodes[a], m_nodes[b]);
        std::swap(m_homeAt[a], m_homeAt[b]);
        m_position[m_homeAt[a]] = a;
        m_position[m_homeAt[b]] = b;
    }

    std::vector<Block> m_blocks;
    // The nodes in use first (the first m_used entries), then the free ones.
    std::vector<Node*> m_nodes;
    // Where each node stands in m_nodes, by home number, and the home number of each entry.
    std::vector<uint32_t> m_position;
    std::vector<uint32_t> m_homeAt;
    uint32_t m_used = 0;
    mutable Multithreading::Mutex m_lock;
};
