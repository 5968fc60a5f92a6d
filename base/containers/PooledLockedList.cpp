/*
 * Links and unlinks list nodes that come from one shared, locked pool. An insertion takes its node
 * before it touches a link, so a failed allocation leaves the list as it was. Removal unlinks
 * first and hands the node back last. The lists themselves take no lock; only the pool calls do.
 */
#include "base/containers/PooledLockedList.h"

#include <new>

PooledListNodePool& PooledListNodePool::Get()
{
    // Raw static bytes have no destructor to run at exit, which is what keeps the pool alive; the
    // initialisation of the static pointer below runs once even when threads race here.
    alignas(PooledListNodePool) static unsigned char storage[sizeof(PooledListNodePool)];
    static PooledListNodePool* const pool = ::new (static_cast<void*>(storage)) PooledListNodePool();
    return *pool;
}

PooledListNode* PooledListNodePool::Allocate()
{
    PooledListNode* node = m_nodes.Take();
    if (node)
        *node = PooledListNode{nullptr, nullptr, nullptr};
    return node;
}

void PooledListNodePool::Free(PooledListNode*& node)
{
    // Clearing the value first is harmless for a node that turns out not to be ours: Return
    // leaves such a node alone, and a foreign node's value is not ours to keep either way.
    PooledListNode* candidate = node;
    if (m_nodes.Return(node))
        candidate->value = nullptr;
}

PooledListNode* PooledList::PushFront(void* value)
{
    // The null links set by Allocate are relied on: previous is not written here, nor next in
    // PushBack.
    PooledListNode* node = m_pool->Allocate();
    if (!node)
        return nullptr;
    node->value = value;
    node->next = m_head;
    if (m_head)
        m_head->previous = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
    return node;
}

PooledListNode* PooledList::PushBack(void* value)
{
    PooledListNode* node = m_pool->Allocate();
    if (!node)
        return nullptr;
    node->value = value;
    node->previous = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return node;
}

PooledListNode* PooledList::InsertAfter(void* value, PooledListNode* position)
{
    if (!position)
        return nullptr;
    PooledListNode* node = m_pool->Allocate();
    if (!node)
        return nullptr;
    node->value = value;
    node->previous = position;
    // Must be read before position->next is overwritten below, or the rest of the chain is lost.
    node->next = position->next;
    if (position->next)
        position->next->previous = node;
    else
        m_tail = node;
    position->next = node;
    ++m_count;
    return node;
}

PooledListNode* PooledList::InsertBefore(void* value, PooledListNode* position)
{
    if (!position)
        return nullptr;
    PooledListNode* node = m_pool->Allocate();
    if (!node)
        return nullptr;
    node->value = value;
    node->next = position;
    node->previous = position->previous;
    if (position->previous)
        position->previous->next = node;
    else
        m_head = node;
    position->previous = node;
    ++m_count;
    return node;
}

void* PooledList::Remove(PooledListNode* node)
{
    if (!node)
        return nullptr;
    // Read before Free, which clears it.
    void* value = node->value;
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    // For a sole node both tests match and both neighbours are null, so head and tail end up null.
    if (m_head == node)
        m_head = node->next;
    if (m_tail == node)
        m_tail = node->previous;
    --m_count;
    m_pool->Free(node);
    return value;
}

void* PooledList::PopFront()
{
    return m_head ? Remove(m_head) : nullptr;
}

void* PooledList::Next(PooledListNode*& node)
{
    // A stored null value also returns null, so test the node to detect the end.
    if (!node)
        return nullptr;
    node = node->next;
    return node ? node->value : nullptr;
}

void PooledList::FreeNodes()
{
    for (PooledListNode* node = m_head; node;)
    {
        // Saved first, because Free nulls the pointer it is given and another thread may reuse the
        // node at once.
        PooledListNode* next = node->next;
        m_pool->Free(node);
        node = next;
    }
    // Reset too, so that a list freed this way is simply empty rather than pointing at nodes that
    // other lists may already be using.
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
}
