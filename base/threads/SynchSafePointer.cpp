/*
 * Lists the pointers that aim at a shared asset, counts the strong ones, and hands the asset to
 * DeferredReleaseQueue when its last counted reference goes. Pointers register and unregister
 * themselves as they are copied, retargeted or destroyed; weak ones are listed but not counted.
 * ClearPointers works the other way: it nulls the listed pointers of a dying asset. The list and
 * the count change under the asset's own lock.
 */
#include "base/threads/SynchSafePointer.h"

#include "base/log/Log.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>

namespace Multithreading
{
SynchSafePointerListBase::~SynchSafePointerListBase() = default;

// Waits for a Register or Unregister in progress, and gives the lock back before the queue deletes
// the asset that contains it.
bool SynchSafePointerListBase::CanDelete()
{
    ScopedLock guard(m_lock);
    return m_count.load(std::memory_order_relaxed) == 0;
}

void SynchSafePointerListBase::Register(SynchSafePointer* pointer, bool weak)
{
    // Lock order: the asset's lock, then the queue's list lock (inside Remove).
    ScopedLock guard(m_lock);
    m_pointers.push_back(pointer);
    if (!weak)
    {
        const uint32_t count = m_count.load(std::memory_order_relaxed);
        // Only the step from 0 to 1 asks the queue to drop the asset; further references skip its
        // list lock.
        if (count == 0)
            DeferredReleaseQueue::Instance().Remove(this);
        m_count.store(count + 1, std::memory_order_release);
    }
}

void SynchSafePointerListBase::Unregister(SynchSafePointer* pointer, bool weak)
{
    bool handOver = false;
    {
        ScopedLock guard(m_lock);
        auto found = std::find(m_pointers.begin(), m_pointers.end(), pointer);
        if (found != m_pointers.end())
            m_pointers.erase(found);
        const uint32_t count = m_count.load(std::memory_order_relaxed);
        // A count of 2 drops to 1 and nothing follows; 1 drops to 0 and hands the asset over. At 0
        // it stays, since the unsigned count would wrap.
        if (!weak && count > 0)
        {
            m_count.store(count - 1, std::memory_order_release);
            handOver = count == 1;
        }
    }
    // Outside the lock: once shut down the queue deletes the asset, lock included, at once.
    if (handOver)
        DeferredReleaseQueue::Instance().Add(this);
}

// Unlike Register, this leaves a queued asset listed; Flush sees the nonzero count and drops the
// entry instead of deleting.
uint32_t SynchSafePointerListBase::AddRef()
{
    ScopedLock guard(m_lock);
    const uint32_t count = m_count.load(std::memory_order_relaxed) + 1;
    m_count.store(count, std::memory_order_release);
    return count;
}

uint32_t SynchSafePointerListBase::Release()
{
    uint32_t count;
    {
        ScopedLock guard(m_lock);
        count = m_count.load(std::memory_order_relaxed);
        if (count == 0)
        {
            QM_LOG(Error, u"SynchSafePointerList: Release of an asset without references");
            return 0;
        }
        m_count.store(--count, std::memory_order_release);
    }
    // Outside the lock, as in Unregister.
    if (count == 0)
        DeferredReleaseQueue::Instance().Add(this);
    // The local copy is returned because Add may already have deleted this asset.
    return count;
}

uint32_t SynchSafePointerListBase::GetListFootprint()
{
    ScopedLock guard(m_lock);
    return static_cast<uint32_t>(m_pointers.size()) * 4u;
}

void SynchSafePointerListBase::ClearPointers()
{
    {
        ScopedLock guard(m_lock);
        // Straight to the pointers rather than through Unregister: a counted pointer left over
        // would otherwise hand this dying asset to the queue again.
        for (SynchSafePointer* pointer : m_pointers)
            pointer->m_target.store(nullptr, std::memory_order_release);
        m_pointers.clear();
        m_count.store(0, std::memory_order_release);
    }
    // An asset deleted by its owner, or at once after the shut-down, must not stay listed.
    DeferredReleaseQueue::Instance().Forget(this);
}

SynchSafePointer::SynchSafePointer(SynchSafePointerListBase* asset) : m_target(asset)
{
    if (asset)
        asset->Register(this, false);
}

SynchSafePointer::SynchSafePointer(const SynchSafePointer& other) : m_target(other.Get()), m_weak(other.m_weak)
{
    if (SynchSafePointerListBase* target = Get())
        target->Register(this, m_weak);
}

SynchSafePointer& SynchSafePointer::operator=(const SynchSafePointer& other)
{
    SynchSafePointerListBase* target = other.Get();
    // Same target, self-assignment included: the pointer keeps its registration and its own weak
    // flag.
    if (target == Get())
        return *this;
    // Unregister needs the weak flag this pointer registered with, so it runs before m_weak is
    // overwritten.
    if (SynchSafePointerListBase* old = Get())
        old->Unregister(this, m_weak);
    m_target.store(target, std::memory_order_release);
    m_weak = other.m_weak;
    if (target)
        target->Register(this, m_weak);
    return *this;
}

SynchSafePointer::~SynchSafePointer()
{
    Reset();
}

void SynchSafePointer::Assign(SynchSafePointerListBase* asset)
{
    if (asset == Get())
        return;
    if (SynchSafePointerListBase* old = Get())
        old->Unregister(this, m_weak);
    m_target.store(asset, std::memory_order_release);
    m_weak = false;
    if (asset)
        asset->Register(this, false);
}

void SynchSafePointer::Reset()
{
    if (SynchSafePointerListBase* target = Get())
    {
        target->Unregister(this, m_weak);
        m_target.store(nullptr, std::memory_order_release);
    }
}

// Turns the pointer weak without unlisting it, so ClearPointers still reaches it. A repeated call
// gives back no second count.
void SynchSafePointer::DropReference()
{
    if (m_weak)
        return;
    m_weak = true;
    if (SynchSafePointerListBase* target = Get())
        target->Release();
}

void SynchSafePointer::MakeStrong()
{
    if (!m_weak)
        return;
    m_weak = false;
    // The pointer is already listed, so only the count has to rise.
    if (SynchSafePointerListBase* target = Get())
        target->AddRef();
}
}
