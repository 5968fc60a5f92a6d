#include "graphics/driver/BoundRenderTargets.h"

#include "base/threads/ScopedLock.h"

namespace Graphics
{
bool BoundRenderTargets::Set(uint32_t slot, RenderTarget* target)
{
    if (slot >= kSlots)
        return false;
    Multithreading::ScopedLock guard(m_lock);
    m_targets[slot] = target;
    return true;
}

RenderTarget* BoundRenderTargets::Get(uint32_t slot)
{
    if (slot >= kSlots)
        return nullptr;
    Multithreading::ScopedLock guard(m_lock);
    return m_targets[slot];
}

void BoundRenderTargets::Remove(RenderTarget* target)
{
    if (!target)
        return;
    Multithreading::ScopedLock guard(m_lock);
    for (RenderTarget*& slot : m_targets)
        if (slot == target)
            slot = nullptr;
}
}
