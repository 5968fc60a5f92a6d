#pragma once
// The process-wide queue of shared assets whose last counted reference is gone. Flush deletes them
// at a safe point of the frame: once per frame within about a millisecond, and in full when a
// system tears down its assets. An asset that gained a counted reference again meanwhile is
// dropped from the queue, not deleted. Once shut down, assets are deleted as soon as they are
// handed over.

#include "base/threads/Mutex.h"

#include <atomic>
#include <vector>

namespace Multithreading
{
class SynchSafePointerListBase;

class DeferredReleaseQueue
{
public:
    static DeferredReleaseQueue& Instance();

    DeferredReleaseQueue(const DeferredReleaseQueue&) = delete;
    DeferredReleaseQueue& operator=(const DeferredReleaseQueue&) = delete;

    // Listed once however often it is handed over.
    void Add(SynchSafePointerListBase* asset);
    // Does nothing once shut down (an asset that is taken again stays listed).
    void Remove(SynchSafePointerListBase* asset);
    // Drops an asset that is being destroyed, shut down or not, so that no entry outlives it.
    void Forget(SynchSafePointerListBase* asset);
    // Deletes waiting assets from the newest to the oldest. Without force it skips the flush when
    // another one runs and stops once a millisecond has passed (after at least one entry).
    void Flush(bool force);

    // The flush lock, which a build of renderable objects holds for its whole length so that no
    // shared asset is deleted under it: a flush without force skips the frame meanwhile.
    Mutex& GetFlushLock() { return m_flushLock; }

    void SetShutDown(bool shutDown) { m_shutDown.store(shutDown, std::memory_order_release); }
    bool IsShutDown() const { return m_shutDown.load(std::memory_order_acquire); }
    bool Contains(SynchSafePointerListBase* asset);
    size_t GetCount();

private:
    DeferredReleaseQueue() = default;
    // At exit: deletes what is left whose count is 0; an asset still referenced is left alone.
    ~DeferredReleaseQueue();

    // Deletes the asset unless a counted reference appeared since it was queued.
    static void DeleteIfUnreferenced(SynchSafePointerListBase* asset);
    // The last queued asset, taken out under the list lock; false when the queue is empty.
    bool TakeLast(SynchSafePointerListBase*& asset);

    std::vector<SynchSafePointerListBase*> m_assets;
    Mutex m_flushLock{true};
    Mutex m_listLock{true};
    std::atomic<bool> m_shutDown{false};
};
}
