/*
 * Keeps reference counts in step with the lifetime of handles and turns name lookups into handles.
 * A request hands the reference it got from ResourceManager to a new handle, copies add one under
 * the source's lock, and Release gives one back to the manager. Waiting polls the entry's state
 * and yields in between. An installed check can switch waiting requests to a synchronous load on
 * the calling thread.
 */
#include "resources/manager/ResourceHandle.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <atomic>

namespace YDResMan
{
namespace
{
std::atomic<SynchronousRequestCheck> g_synchronousCheck{nullptr};

// Holds the entry's source lock for a scope.
class EntryGuard
{
public:
    // The entry needs a source here, as the pointer is followed without a test; callers test the
    // entry for null first.
    explicit EntryGuard(Resource* entry) : m_lock(entry->GetSource()->GetLock()) {}

private:
    Multithreading::ScopedLock m_lock;
};
}

ResourceHandle::ResourceHandle(const ResourceHandle& other) : m_entry(other.m_entry)
{
    if (m_entry)
    {
        EntryGuard guard(m_entry);
        m_entry->AddRef();
    }
}

ResourceHandle& ResourceHandle::operator=(const ResourceHandle& other)
{
    if (other.m_entry == m_entry)
        return *this;
    // The guard's scope closes before Release runs, so this source's lock is not still held while
    // the old entry, perhaps from another source, is let go.
    if (other.m_entry)
    {
        EntryGuard guard(other.m_entry);
        other.m_entry->AddRef();
    }
    Release();
    m_entry = other.m_entry;
    return *this;
}

ResourceHandle& ResourceHandle::operator=(ResourceHandle&& other) noexcept
{
    // Without this test a self-move would release the entry and then copy back the null pointer.
    if (this != &other)
    {
        Release();
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

int32_t ResourceHandle::GetState() const
{
    return m_entry ? m_entry->GetState() : Resource::StateNotLoaded;
}

uint8_t* ResourceHandle::GetData() const
{
    if (!m_entry)
        return nullptr;
    // The lock covers the call, not the use of the returned pointer. What keeps the data from
    // being unloaded afterwards is this handle's reference, so the pointer must not outlive it.
    EntryGuard guard(m_entry);
    return m_entry->GetData();
}

uint32_t ResourceHandle::GetSize() const
{
    if (!m_entry)
        return 0;
    EntryGuard guard(m_entry);
    return m_entry->GetLoadedSize();
}

YDBase::YDString ResourceHandle::GetName() const
{
    return m_entry ? m_entry->GetName() : YDBase::YDString();
}

YDBase::YDString ResourceHandle::GetSourceName() const
{
    if (!m_entry || !m_entry->GetSource())
        return YDBase::YDString();
    return m_entry->GetSource()->GetName();
}

bool ResourceHandle::IsFromRIM() const
{
    const YDBase::YDString source = GetSourceName();
    return source.Length() >= 4 && source.TailEqualsNoCase(u".rim", 4);
}

bool ResourceHandle::LockSource() const
{
    // A true result has to be matched by UnlockSource while the handle still holds the same entry,
    // since the source is found through it.
    return m_entry && m_entry->GetSource()->Lock(false);
}

bool ResourceHandle::UnlockSource() const
{
    if (!m_entry)
        return false;
    m_entry->GetSource()->Unlock();
    return true;
}

void ResourceHandle::Release()
{
    if (!m_entry)
        return;
    Resource* entry = m_entry;
    // Emptied before the manager is called, so a repeated Release, or the destructor after it,
    // drops nothing twice.
    m_entry = nullptr;
    ResourceManager::Instance().ReleaseResource(entry);
}

bool ResourceHandle::WaitUntilLoaded()
{
    if (!m_entry)
        return false;
    int32_t state = m_entry->GetState();
    // Polling is what moves the state on. Any end state but Loaded, Not Loaded included, counts as
    // failure and empties the handle.
    while (state == Resource::StateLoading)
    {
        Multithreading::Yield();
        state = m_entry->GetState();
    }
    if (state == Resource::StateLoaded)
        return true;
    Release();
    return false;
}

ResourceHandle RequestResource(const YDBase::YDString& name, uint32_t priority)
{
    if (name.IsEmpty())
        return ResourceHandle();
    return ResourceHandle(ResourceManager::Instance().GetResource(name, priority, nullptr, false));
}

ResourceHandle RequestResourceAndWait(const YDBase::YDString& name, uint32_t priority)
{
    // Read once into a local, so the null test and the call use the same pointer even if another
    // thread installs a different check in between.
    const SynchronousRequestCheck check = g_synchronousCheck.load(std::memory_order_acquire);
    if (check && check())
    {
        if (name.IsEmpty())
            return ResourceHandle();
        return ResourceHandle(ResourceManager::Instance().GetResource(name, 1, nullptr, true));
    }
    ResourceHandle handle = RequestResource(name, priority);
    if (!handle.IsEmpty())
        handle.WaitUntilLoaded();
    return handle;
}

ResourceHandle RequestContentAndWait(const YDBase::YDString& name, uint32_t priority)
{
    ResourceHandle handle = RequestResourceAndWait(name, priority);
    // ResourceExists tells a failed load from a name that is simply missing, which is not logged.
    if (handle.IsEmpty() && !name.IsEmpty() && ResourceManager::Instance().ResourceExists(name))
        QM_LOG(Error, u"Resources: \"%s\" is empty or could not be read", name);
    return handle;
}

void SetSynchronousRequestCheck(SynchronousRequestCheck check)
{
    g_synchronousCheck.store(check, std::memory_order_release);
}
}
