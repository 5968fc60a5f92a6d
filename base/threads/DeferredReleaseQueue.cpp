#include "base/threads/DeferredReleaseQueue.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/SynchSafePointer.h"

#include <algorithm>
#include <chrono>

namespace Multithreading
{
namespace
{
// The per-frame flush deletes for about this long and carries the rest to the next frame.
constexpr int64_t kFrameBudgetMicroseconds = 1000;

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}

DeferredReleaseQueue& DeferredReleaseQueue::Instance()
{
    static DeferredReleaseQueue queue;
    return queue;
}

DeferredReleaseQueue::~DeferredReleaseQueue()
{
    SynchSafePointerListBase* asset = nullptr;
    while (TakeLast(asset))
    {
        if (!asset)
            continue;
        // An asset that someone still refers to would leave them a dangling pointer.
        if (asset->GetReferenceCount() != 0)
        {
            QM_LOG(Warning, u"DeferredReleaseQueue: asset %p still referenced at exit, not deleted",
                   static_cast<const void*>(asset));
            continue;
        }
        // Not under the list lock, as in Flush: an asset's destructor takes its own pointer
        // lock, and registering a pointer takes that lock before the list lock.
        delete asset;
    }
}

bool DeferredReleaseQueue::TakeLast(SynchSafePointerListBase*& asset)
{
    ScopedLock guard(m_listLock);
    if (m_assets.empty())
        return false;
    asset = m_assets.back();
    m_assets.pop_back();
    return true;
}

void DeferredReleaseQueue::DeleteIfUnreferenced(SynchSafePointerListBase* asset)
{
    // A counted reference may have been taken since the asset was handed over.
    if (asset->CanDelete())
        delete asset;
}

void DeferredReleaseQueue::Add(SynchSafePointerListBase* asset)
{
    if (!asset)
        return;
    if (IsShutDown())
    {
        DeleteIfUnreferenced(asset);
        return;
    }
    ScopedLock guard(m_listLock);
    if (std::find(m_assets.begin(), m_assets.end(), asset) == m_assets.end())
        m_assets.push_back(asset);
}

void DeferredReleaseQueue::Remove(SynchSafePointerListBase* asset)
{
    if (!IsShutDown())
        Forget(asset);
}

void DeferredReleaseQueue::Forget(SynchSafePointerListBase* asset)
{
    ScopedLock guard(m_listLock);
    auto found = std::find(m_assets.begin(), m_assets.end(), asset);
    if (found != m_assets.end())
        m_assets.erase(found);
}

bool DeferredReleaseQueue::Contains(SynchSafePointerListBase* asset)
{
    ScopedLock guard(m_listLock);
    return std::find(m_assets.begin(), m_assets.end(), asset) != m_assets.end();
}

size_t DeferredReleaseQueue::GetCount()
{
    ScopedLock guard(m_listLock);
    return m_assets.size();
}

void DeferredReleaseQueue::Flush(bool force)
{
    ScopedLock flushGuard(m_flushLock, false);
    if (!flushGuard.Lock(force ? -1 : 0))
        return;
    const int64_t start = NowMicroseconds();

    {
        // Assets taken again since they were queued stay alive and leave the queue. The count is
        // read without the asset's lock, which Register holds while it takes the list lock.
        ScopedLock guard(m_listLock);
        m_assets.erase(std::remove_if(m_assets.begin(), m_assets.end(),
                                      [](SynchSafePointerListBase* asset)
                                      { return asset && asset->GetReferenceCount() != 0; }),
                       m_assets.end());
    }

    SynchSafePointerListBase* asset = nullptr;
    while (TakeLast(asset))
    {
        // Never under the list lock: deleting an asset may hand further assets to this queue.
        if (asset)
            DeleteIfUnreferenced(asset);
        if (!force && NowMicroseconds() - start > kFrameBudgetMicroseconds)
            break;
    }
}
}
