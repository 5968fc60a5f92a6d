/*
 * Guards an array of raw target pointers with one mutex. Set and Remove change the table alone,
 * while Exchange and Clear can also clear the bound flag of targets that leave it.
 */
#include "graphics/driver/BoundRenderTargets.h"

#include "base/threads/ScopedLock.h"
#include "graphics/driver/RenderTarget.h"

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
    // Does not stop at the first match, since Set can place one target in several slots.
    for (RenderTarget*& slot : m_targets)
        if (slot == target)
            slot = nullptr;
}

bool BoundRenderTargets::Exchange(uint32_t slot, RenderTarget* target)
{
    if (slot >= kSlots)
        return false;
    Multithreading::ScopedLock guard(m_lock);
    RenderTarget*& entry = m_targets[slot];
    // A null target passes this test for an occupied slot and so empties it. The incoming target's
    // flag is read but not set here.
    if (entry == target || (target && (target->IsBound())))
        return false;
    if (entry)
        entry->ClearBoundFlag();
    entry = target;
    return true;
}

void BoundRenderTargets::Clear(bool release)
{
    Multithreading::ScopedLock guard(m_lock);
    for (RenderTarget*& slot : m_targets)
    {
        if (slot && release)
            slot->ClearBoundFlag();
        slot = nullptr;
    }
}
}
