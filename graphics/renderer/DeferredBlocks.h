#pragma once
// Memory that commands recorded for the render thread may still read (the vertex data of a mesh
// node destroyed during the frame): it is kept here instead of being freed, and freed at the next
// frame's synchronisation point, once the render thread has replayed everything recorded before.

#include <cstddef>
#include <mutex>
#include <vector>

namespace Ydrin
{
class DeferredBlocks
{
public:
    DeferredBlocks() = default;
    // Frees what is still kept.
    ~DeferredBlocks();

    DeferredBlocks(const DeferredBlocks&) = delete;
    DeferredBlocks& operator=(const DeferredBlocks&) = delete;

    // Takes a block allocated with operator new; null is ignored.
    void DeferBlock(void* block);
    // Frees every block kept and empties the list.
    void FreeDeferredBlocks();
    size_t Size() const;

private:
    // Nodes may be destroyed on whichever thread lets go of their object last.
    mutable std::mutex m_lock;
    std::vector<void*> m_blocks;
};
}
