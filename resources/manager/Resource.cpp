#include "resources/manager/Resource.h"

#include "base/app/QMThreadManager.h"
#include "base/memory/Allocation.h"
#include "base/threads/Mutex.h"
#include "base/threads/TaskStatus.h"
#include "base/threads/Thread.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/ResourceSource.h"

namespace YDResMan
{
namespace
{
using Multithreading::TaskStatus;

// Holds a source's lock for a scope.
class SourceGuard
{
public:
    explicit SourceGuard(ResourceSource* source) : m_source(source) { m_source->Lock(false); }
    ~SourceGuard() { m_source->Unlock(); }
    SourceGuard(const SourceGuard&) = delete;
    SourceGuard& operator=(const SourceGuard&) = delete;

private:
    ResourceSource* m_source;
};

bool IsInFlight(int32_t recordState)
{
    // 2 is written by tasks that report progress (an archive's load); it counts as queued.
    return recordState == TaskStatus::StateQueued || recordState == 2;
}
}

Resource::~Resource()
{
    if (m_status)
    {
        // Blocking: a read in progress finishes first, then either it or we clean up.
        Multithreading::Mutex& lock = m_status->GetLock();
        lock.Lock(-1);
        const int32_t recordState = m_status->GetState();
        if (IsInFlight(recordState))
        {
            m_status->SetState(TaskStatus::StateAbandoned);
            lock.Unlock();
        }
        else
        {
            lock.Unlock();
            delete m_status;
        }
        m_status = nullptr;
    }
    if (m_data)
    {
        if (m_external)
        {
            if (m_state.load() == StateLoaded && m_processed && m_handled)
            {
                if (YD::PureResourceHelper* helper = YD::PureResourceHelper::FindForName(m_name))
                    helper->Release(m_data, m_loadedSize, this);
            }
            m_data = nullptr;
        }
        else
        {
            FreeOwnedData();
        }
    }
}

const char16_t* Resource::GetStateText(int32_t state)
{
    switch (state)
    {
    case StateNotLoaded:
        return u"Not Loaded";
    case StateLoading:
        return u"Loading";
    case StateLoaded:
        return u"Loaded";
    case StateErrorOnLoad:
        return u"Error On Load";
    default:
        return u"";
    }
}

void Resource::Initialise(const YDBase::YDString& name, ResourceSource* source, uint32_t offset, uint32_t size)
{
    m_name = name;
    m_source = source;
    m_offset = offset;
    m_storedSize = size;
    m_loadedSize = size;
}

void Resource::Initialise(const YDBase::YDString& name, ResourceSource* source, uint32_t offset,
                          uint32_t storedSize, uint32_t loadedSize)
{
    Initialise(name, source, offset, storedSize);
    m_loadedSize = loadedSize;
}

void Resource::SetPendingSizes(uint32_t loadedSize, uint32_t storedSize)
{
    // The caller found the entry held (Replace refused it, which also makes the last holder let
    // go under the lock), so its Unload applies these.
    MarkHoldsLoad();
    if (loadedSize == m_loadedSize && storedSize == m_storedSize)
    {
        m_hasPendingSizes = false;
        return;
    }
    m_pendingLoadedSize = loadedSize;
    m_pendingStoredSize = storedSize;
    m_hasPendingSizes = true;
}

void Resource::ApplyPendingSizes()
{
    if (!m_hasPendingSizes)
        return;
    m_loadedSize = m_pendingLoadedSize;
    m_storedSize = m_pendingStoredSize;
    m_hasPendingSizes = false;
    // The file changed under a failed load: it deserves another read.
    if (m_state.load() == StateErrorOnLoad)
        m_state.store(StateNotLoaded);
}

TaskStatus* Resource::GetOrCreateStatus()
{
    if (!m_status)
        m_status = new TaskStatus(this);
    return m_status;
}

bool Resource::BeginChange()
{
    // Holds-load goes up with the claim: a holder that let go without the lock just after a refused
    // claim could otherwise miss what the refusing caller then leaves for the last holder.
    const uint32_t before = m_refWord.fetch_or(kChanging | kHoldsLoad, std::memory_order_acq_rel);
    if ((before & kCountMask) == 0)
        return true;
    EndChange();
    return false;
}

void Resource::DropReference()
{
    uint32_t word = m_refWord.load(std::memory_order_acquire);
    for (;;)
    {
        const uint32_t count = word & kCountMask;
        // The last reference of an entry with something to unload is dropped under the lock.
        if (count == 0 || (count == 1 && (word & (kHoldsLoad | kChanging)) != 0))
            break;
        if (m_refWord.compare_exchange_weak(word, word - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }

    SourceGuard guard(m_source);
    word = m_refWord.load(std::memory_order_acquire);
    while ((word & kCountMask) > 0 &&
           !m_refWord.compare_exchange_weak(word, word - 1, std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    if (GetRefCount() == 0)
        Unload();
}

int32_t Resource::GetState()
{
    if (m_state.load(std::memory_order_acquire) != StateLoading)
        return m_state.load(std::memory_order_acquire);

    SourceGuard guard(m_source);
    // Another poller may have taken the result while this one waited for the lock.
    if (m_state.load() != StateLoading)
        return m_state.load();
    if (!m_status)
    {
        if (m_source->GetKind() != SourceKindRIM || m_source->IsDisabled())
        {
            m_state.store(StateNotLoaded);
        }
        else
        {
            // An archive's entries fill in as its own load runs; it is driven from here only where
            // no streaming thread does it.
            const int32_t streaming = Ydrin::GetStreamingThreadId();
            if (streaming == -1 || static_cast<uint32_t>(streaming) == Multithreading::GetCurrentThreadId())
                m_source->PumpLoad();
        }
        return m_state.load();
    }

    Multithreading::Mutex& lock = m_status->GetLock();
    if (!lock.Lock(0))
        return m_state.load();
    const int32_t recordState = m_status->GetState();
    if (recordState == TaskStatus::StateSucceeded || recordState == TaskStatus::StateFailed)
    {
        lock.Unlock();
        delete m_status;
        m_status = nullptr;
        m_state.store(recordState == TaskStatus::StateSucceeded ? StateLoaded : StateErrorOnLoad);
        return m_state.load();
    }
    if (recordState == TaskStatus::StateCreated || recordState == TaskStatus::StateAbandoned)
        m_state.store(StateNotLoaded);
    lock.Unlock();
    return m_state.load();
}

void Resource::StartLoad(uint32_t priority, Multithreading::Task* followUp, bool synchronous)
{
    const int32_t state = m_state.load();
    if (m_source->IsDisabled() || state == StateLoading || state == StateLoaded || m_loadedSize == 0)
        return;
    MarkHoldsLoad();
    m_state.store(StateLoading);
    if (m_offset == kUnset)
    {
        m_state.store(StateErrorOnLoad);
        return;
    }
    if (!m_source->StartRead(this, priority, followUp, synchronous))
        m_state.store(StateErrorOnLoad);
}

void Resource::Process()
{
    SourceGuard guard(m_source);
    if (m_processed)
        return;
    m_processed = true;
    if (!m_source->AcceptData(m_data, m_storedSize))
    {
        m_state.store(StateErrorOnLoad);
        return;
    }
    YD::PureResourceHelper* helper = YD::PureResourceHelper::FindForName(m_name);
    if (!helper)
    {
        m_state.store(StateLoaded);
        return;
    }
    uint8_t* output = nullptr;
    uint32_t outputSize = 0;
    if (!helper->Process(m_data, m_storedSize, this, &output, &outputSize))
    {
        m_state.store(StateErrorOnLoad);
        return;
    }
    if (!helper->KeepsSource())
    {
        if (!m_external)
            YDPrivate::Free(m_data);
        m_data = output;
    }
    m_handled = true;
    m_state.store(StateLoaded);
}

uint8_t* Resource::GetData()
{
    SourceGuard guard(m_source);
    if (GetState() != StateLoaded)
        return nullptr;
    Process();
    return GetState() == StateLoaded ? m_data : nullptr;
}

void Resource::FreeOwnedData()
{
    if (!m_data)
        return;
    // Only data that a handler processed successfully is handed back to it.
    if (m_processed && m_handled)
    {
        if (YD::PureResourceHelper* helper = YD::PureResourceHelper::FindForName(m_name))
        {
            helper->Release(m_data, m_loadedSize, this);
            // The data is the handler's own object, which its Release has just freed.
            if (!helper->KeepsSource())
                m_data = nullptr;
        }
    }
    YDPrivate::Free(m_data);
    m_data = nullptr;
    m_handled = false;
}

bool Resource::Unload()
{
    SourceGuard guard(m_source);
    if (!BeginChange())
        return false;
    if (m_external)
    {
        EndChange();
        return false;
    }

    if (m_status)
    {
        Multithreading::Mutex& lock = m_status->GetLock();
        lock.Lock(-1);
        const int32_t recordState = m_status->GetState();
        if (IsInFlight(recordState))
        {
            // Still waiting in the queue (a read in progress would hold the lock): the task sees
            // the cancellation, reads nothing and deletes the record.
            m_status->SetState(TaskStatus::StateAbandoned);
            lock.Unlock();
            m_status = nullptr;
        }
        else
        {
            lock.Unlock();
            delete m_status;
            m_status = nullptr;
        }
        m_state.store(StateNotLoaded);
    }

    // A failed load keeps its state (requests do not retry it) but not its bytes.
    if (m_data)
        FreeOwnedData();
    if (m_state.load() == StateLoaded)
        m_state.store(StateNotLoaded);
    m_processed = false;
    ApplyPendingSizes();
    // Nothing is left to undo: the last holder may let go without the lock again.
    m_refWord.fetch_and(~(kChanging | kHoldsLoad), std::memory_order_release);
    return true;
}

bool Resource::Replace(uint32_t loadedSize, uint32_t storedSize, uint8_t* data)
{
    SourceGuard guard(m_source);
    // Refused before any wait: a rescan holds the manager's lock here, and a held entry's read may
    // sit in the file queue behind a task that needs that lock.
    if (!BeginChange())
        return false;
    if (m_external)
    {
        EndChange();
        return false;
    }
    while (GetState() == StateLoading)
        Multithreading::Yield();
    m_loadedSize = loadedSize;
    m_storedSize = storedSize;
    m_hasPendingSizes = false;
    m_removed.store(false);
    FreeOwnedData();
    if (m_status)
    {
        // Finished or never queued (the loading state is over): nobody else refers to it.
        delete m_status;
        m_status = nullptr;
    }
    m_data = data;
    m_processed = false;
    if (!data)
        m_state.store(StateNotLoaded);
    else
        Process();
    EndChange();
    return true;
}

void Resource::SetExternal(uint8_t* data, uint32_t size)
{
    SourceGuard guard(m_source);
    Unload();
    if (m_status)
    {
        // An archive entry never reads on its own; a record left from before is cancelled or freed.
        Multithreading::Mutex& lock = m_status->GetLock();
        lock.Lock(-1);
        if (IsInFlight(m_status->GetState()))
        {
            m_status->SetState(TaskStatus::StateAbandoned);
            lock.Unlock();
        }
        else
        {
            lock.Unlock();
            delete m_status;
        }
        m_status = nullptr;
    }
    if (m_data && !m_external)
        FreeOwnedData();
    m_data = data;
    m_loadedSize = size;
    m_storedSize = size;
    m_hasPendingSizes = false;
    m_external = true;
    m_processed = false;
    m_handled = false;
    MarkHoldsLoad();
    Process();
}

void Resource::MarkLoadFailed()
{
    SourceGuard guard(m_source);
    if (m_state.load() != StateLoaded)
        m_state.store(StateErrorOnLoad);
}
}
