#pragma once
// PooledList: a doubly linked list of untyped value pointers whose nodes come from one
// process-wide node pool, so that lists which churn (the timed event queue, the rules object's
// list) never touch the general allocator for their nodes. The pool is locked; a list is not: each
// list is used by one thread at a time and its owner provides whatever lock it needs. The list
// never owns or frees what its values point to.

#include "base/containers/LockedObjectPool.h"
#include "base/globals/EntryObjects.h"

#include <cstdint>

struct PooledListNode
{
    PooledListNode* previous;
    PooledListNode* next;
    void* value;
};

// The node pool: 32 nodes at first, doubling each time it runs dry (32, 64, 128, ...). Memory is
// kept until the process ends. Any thread may take and give back nodes.
class PooledListNodePool
{
public:
    static constexpr uint32_t InitialNodes = Globals::PooledListNodePoolBlockSize;

    explicit PooledListNodePool(uint32_t initialNodes = InitialNodes) : m_nodes(initialNodes) {}

    // The process-wide pool that every PooledList uses. It is built on first use (before main()
    // when a static initialiser needs it) and never destroyed, so that a list emptied by a late
    // static destructor still finds it.
    static PooledListNodePool& Get();

    // Adds a block of max(count, 1) nodes; false when the memory cannot be had.
    bool Grow(uint32_t count) { return m_nodes.Grow(count); }
    // A node with all three fields null, or null when the lock cannot be taken or the pool cannot
    // grow.
    PooledListNode* Allocate();
    // Gives a node in use back, clears its value and the caller's pointer. Anything else changes
    // nothing, the caller's pointer included.
    void Free(PooledListNode*& node);

    uint32_t GetNodeCount() const { return m_nodes.GetCapacity(); }
    uint32_t GetUsedCount() const { return m_nodes.GetTakenCount(); }

private:
    YDBase::LockedObjectPool<PooledListNode> m_nodes;
};

class PooledList
{
public:
    // All the operations below that add a node return it, or null when no node could be had (the
    // list is then unchanged).
    PooledListNode* PushFront(void* value);
    PooledListNode* PushBack(void* value);
    // Null (nothing added) when the position is null.
    PooledListNode* InsertAfter(void* value, PooledListNode* position);
    PooledListNode* InsertBefore(void* value, PooledListNode* position);
    // Unlinks a node of this list, gives it back and returns its value; null for a null node.
    void* Remove(PooledListNode* node);
    // The first value, removed; null when the list is empty.
    void* PopFront();
    // Moves `node` on to its successor and returns that node's value: null at the end, or when
    // `node` was already null.
    static void* Next(PooledListNode*& node);
    // Gives every node back; the list is empty afterwards.
    void FreeNodes();

    PooledListNode* GetHead() const { return m_head; }
    PooledListNode* GetTail() const { return m_tail; }
    int32_t GetCount() const { return m_count; }

    // The pool the list's nodes come from; the process-wide one unless a test gives its own.
    explicit PooledList(PooledListNodePool& pool = PooledListNodePool::Get()) : m_pool(&pool) {}

private:
    PooledListNode* m_head = nullptr;
    PooledListNode* m_tail = nullptr;
    int32_t m_count = 0;
    PooledListNodePool* m_pool;
};
