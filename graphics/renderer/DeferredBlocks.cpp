/*
 * Gathers raw memory blocks from several threads and releases them together.
 */
#include "graphics/renderer/DeferredBlocks.h"

#include <new>
#include <utility>

namespace Ydrin
{
DeferredBlocks::~DeferredBlocks()
{
    FreeDeferredBlocks();
}

void DeferredBlocks::DeferBlock(void* block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.push_back(block);
}

void DeferredBlocks::FreeDeferredBlocks()
{
    std::vector<void*> blocks;
    {
        // Only the swap needs the lock, so other threads can defer new blocks while the old ones
        // are being freed.
        std::lock_guard<std::mutex> guard(m_lock);
        blocks.swap(m_blocks);
    }
    for (void* block : blocks)
        ::operator delete(block);
}

size_t DeferredBlocks::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks.size();
}
}
