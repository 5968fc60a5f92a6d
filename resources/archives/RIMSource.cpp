#include "resources/archives/RIMSource.h"

#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/TaskStatus.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace YDResMan
{
namespace
{
using Multithreading::TaskStatus;

std::atomic<RIMSource::TextureReloadFunction> g_textureReload{nullptr};

// The part of a path after its last backslash or colon.
YDBase::YDString FilePart(const YDBase::YDString& path)
{
    const int cut = path.FindLastOf(u"\\:");
    return cut < 0 ? path : path.Mid(static_cast<uint32_t>(cut) + 1);
}

// The state a step reports through the load's record while it works.
constexpr int32_t kStatusRunning = 2;
}

RIMSource::RIMSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag)
    : ErfSource(name, priority, creationFlag),
      m_readStep(*this, Multithreading::TaskKindFileIO),
      m_finishStep(*this, Multithreading::TaskKindFileIOFinish)
{
    m_gpu = IsGpuArchiveName(GetFileName());
    SetLoaded(true);
}

RIMSource::~RIMSource()
{
    // Entries point into the block: they go first.
    ReleaseEntries();
    FreeBlock();
    m_names.Clear();
    if (m_completion)
    {
        if (m_completionStatus)
            m_completionStatus->SetState(TaskStatus::StateAbandoned);
        delete m_completion;
    }
    delete m_status;
    CloseFile();
    // Only the state this archive's own end left: a newer load of the file may be under way.
    if (m_loadStarted)
        ResourceManager::Instance().ReplaceRIMState(GetFileName(), ResourceManager::RIMFailed,
                                                   ResourceManager::RIMRegistered);
}

YDBase::YDString RIMSource::GetGpuCompanionName(const YDBase::YDString& fileName)
{
    YDBase::YDString name = FilePart(fileName);
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return YDBase::YDString();
    name.Insert(static_cast<uint32_t>(dot), u".gpu");
    return name;
}

bool RIMSource::IsGpuArchiveName(const YDBase::YDString& fileName)
{
    const YDBase::YDString name = FilePart(fileName);
    const int dot = name.ReverseFind(u'.');
    return dot >= 4 && name.Left(static_cast<uint32_t>(dot)).TailEqualsNoCase(u".gpu", 4);
}

void RIMSource::SetTextureReloadFunction(TextureReloadFunction function)
{
    g_textureReload.store(function);
}

bool RIMSource::OpenArchive(uint32_t& entryCount)
{
    Multithreading::ScopedLock guard(GetLock());
    // An archive is loaded once: reading its table again would pull the entries from under
    // their holders. A new load of the file gets a new source once this one has gone.
    if (m_loadStarted)
        return false;
    if (!OpenFile())
        return false;
    if (!ReadHeader(entryCount) || !ReadTableOfContents(entryCount, &m_names))
    {
        CloseFile();
        return false;
    }
    return true;
}

void RIMSource::SetPools(int32_t mainPool, int32_t gpuPool)
{
    Multithreading::ScopedLock guard(GetLock());
    m_mainPool = mainPool;
    m_gpuPool = gpuPool;
}

void RIMSource::StartLoadTask(Multithreading::Task* completion, Multithreading::TaskStatus* completionStatus)
{
    {
        Multithreading::ScopedLock guard(GetLock());
        // The load's own reference, held until its last queued step has run.
        AddRef();
        m_loadStarted = true;
        m_readStep.SetPriority(m_readStep.GetPriority() + 1);
        m_finishStep.SetPriority(m_readStep.GetPriority());
        m_completion = completion;
        m_completionStatus = completionStatus;
        if (!m_status)
            m_status = new TaskStatus(this);
        m_taskPool = YDPrivate::GetCurrentPoolId();
    }
    // Queued outside the lock: where no thread serves the kind the step runs here at once, and
    // its end talks to the manager, whose lock comes before any source's.
    QueueResourceTask(&m_readStep, m_status);
}

bool RIMSource::StartRead(Resource* entry, uint32_t, Multithreading::Task*, bool)
{
    Multithreading::ScopedLock guard(GetLock());
    return entry && !IsDisabled() && IsLoaded() && GetLoadState() != LoadFailed;
}

void RIMSource::PumpLoad()
{
    // Only what can be done under the source's lock, which the polling entry holds: the queued
    // step that follows finishes the load (registry, companion, completion).
    Multithreading::ScopedLock guard(GetLock());
    if (GetLoadState() == LoadDataRead)
        m_loadState.store(AssignEntries() ? LoadDone : LoadFailed);
    if (GetLoadState() == LoadFailed)
        FailWaitingEntries();
}

Multithreading::TaskResult RIMSource::RunStep(bool readStep)
{
    YDPrivate::ScopedPool pool(m_taskPool);
    m_status->SetState(kStatusRunning);

    Lock(false);
    if (IsDisabled() && GetLoadState() < LoadDone)
        m_loadState.store(LoadFailed);
    if (GetLoadState() == LoadNotRead)
        ReadDataRegion();
    if (readStep && GetLoadState() == LoadDataRead)
    {
        Unlock();
        // The rest is CPU work: it goes to kind 7, off the file thread, and takes the load's
        // reference with it.
        QueueResourceTask(&m_finishStep, m_status);
        return Multithreading::TaskResultFinished;
    }
    if (GetLoadState() == LoadDataRead)
        m_loadState.store(AssignEntries() ? LoadDone : LoadFailed);

    const int32_t state = GetLoadState();
    m_names.Clear();
    if (state == LoadFailed)
    {
        FailWaitingEntries();
        FreeBlock();
    }
    else if (m_gpu)
    {
        // The textures were made from the block; whatever else still points into it keeps it.
        bool inUse = false;
        for (const auto& item : m_entries)
        {
            const uint8_t* data = item.value->GetData();
            if (data && m_block && data >= m_block && data < m_block + m_dataSize)
                inUse = true;
        }
        if (!inUse)
            FreeBlock();
    }

    ResourceManager& manager = ResourceManager::Instance();
    const YDBase::YDString fileName = GetFileName();
    YDBase::YDString companion;
    if (state == LoadDone && !m_gpu)
    {
        companion = GetGpuCompanionName(fileName);
        if (!companion.IsEmpty() && !manager.IsRIMRegistered(companion))
            companion.clear();
    }
    Multithreading::Task* completion = nullptr;
    Multithreading::TaskStatus* completionStatus = nullptr;
    // A GPU archive's failure does not hold up the module that waits for it.
    if (state == LoadDone || m_gpu)
    {
        completion = m_completion;
        completionStatus = m_completionStatus;
    }
    else if (m_completion && m_completionStatus)
    {
        m_completionStatus->SetState(TaskStatus::StateAbandoned);
    }
    m_completion = nullptr;
    m_completionStatus = nullptr;
    const int32_t mainPool = m_mainPool;
    const int32_t gpuPool = m_gpuPool;
    const bool disabled = IsDisabled();
    Unlock();

    // The companion takes the completion over before this archive counts as loaded, so that a
    // caller waiting for both never sees this one done and the other not yet started.
    if (!companion.IsEmpty())
    {
        if (manager.LoadRIM(companion, true, completion, completionStatus, -1, mainPool, gpuPool))
            completion = nullptr;
        else
            QM_LOG(ResMan, u"Module archive %ls: its companion %ls could not be loaded", fileName, companion);
    }
    if (!disabled)
    {
        SetRegistryState(state == LoadDone ? ResourceManager::RIMLoaded : ResourceManager::RIMFailed);
        // The failed source is about to go, and the state with it: the mark stays for the waiters.
        if (state == LoadFailed)
            manager.MarkRIMLoadFailed(fileName);
    }
    if (completion)
        QueueResourceTask(completion, completionStatus);

    const Multithreading::TaskResult result =
        state == LoadDone ? Multithreading::TaskResultSucceeded : Multithreading::TaskResultFailed;
    m_status->SetState(result);
    if (state == LoadFailed)
        RemoveAfterFailure();
    EndLoadReference();
    return result;
}

void RIMSource::RemoveAfterFailure()
{
    ResourceManager& manager = ResourceManager::Instance();
    manager.LockSources(false);
    if (GetLoadState() == LoadFailed)
    {
        // Only once listed: a load that fails before its archive is listed is taken out by the
        // loader after the listing.
        const std::vector<ResourceSource*> listed = manager.GetSources();
        if (std::find(listed.begin(), listed.end(), this) != listed.end())
            ReleaseOwnerReference();
    }
    manager.UnlockSources();
}

bool RIMSource::ReleaseOwnerReference()
{
    if (m_ownerReleased)
        return false;
    // Set first: once the reference is dropped another thread may delete the source.
    m_ownerReleased = true;
    return ResourceManager::Instance().DeleteSource(this);
}

void RIMSource::EndLoadReference()
{
    ResourceManager::Instance().DeleteSource(this);
}

void RIMSource::ReadDataRegion()
{
    uint64_t start = 0;
    uint64_t size = 0;
    YDFileAccess::FileAccess* file = GetFile();
    const int64_t fileSize = GetFileSize();
    if (!file || fileSize < 0 ||
        !ErfFormat::GetDataRegion(GetHeader(), GetFirstTableEntry(), static_cast<uint64_t>(fileSize), start, size))
    {
        QM_LOG(ResMan, u"Module archive %ls: its data region starts past the end of the file", GetName());
        m_loadState.store(LoadFailed);
        CloseFile();
        return;
    }
    m_dataStart = start;
    m_dataSize = size;
    const int32_t pool = m_gpu ? m_gpuPool : m_mainPool;
    if (size != 0)
    {
        m_block = static_cast<uint8_t*>(pool == YDPrivate::PoolIdNone
                                            ? YDPrivate::Allocate(static_cast<size_t>(size))
                                            : YDPrivate::AllocateInPool(static_cast<size_t>(size), pool, u"RIMSource",
                                                                        __LINE__));
    }
    bool ok = size == 0 || m_block != nullptr;
    if (!ok)
        QM_LOG(ResMan, u"Module archive %ls: no memory for its data (%lld bytes)", GetName(),
               static_cast<int64_t>(size));
    // One seek and one read of the whole region.
    if (ok && size != 0)
    {
        ok = file->Seek(YDFileAccess::kSeekBegin, static_cast<int64_t>(start)) == static_cast<int64_t>(start) &&
             file->Read(m_block, 1, static_cast<size_t>(size)) == size;
        if (!ok)
            QM_LOG(ResMan, u"Module archive %ls: its data could not be read", GetName());
    }
    if (!ok)
        FreeBlock();
    m_loadState.store(ok ? LoadDataRead : LoadFailed);
    CloseFile();
}

bool RIMSource::AssignEntries()
{
    uint32_t outside = 0;
    for (int32_t i = 0; i < m_names.Size(); ++i)
    {
        if (m_names[i].IsEmpty())
            continue;
        Resource** found = m_entries.Find(EntryKey::Of(m_names[i]));
        if (!found)
            continue;
        Resource* entry = *found;
        ErfFormat::TableEntry range;
        range.offset = entry->GetOffset();
        range.storedSize = entry->GetStoredSize();
        // The format puts the data in table order from the first offset on; an entry that says
        // otherwise would point outside the block.
        if (!ErfFormat::EntryInRegion(range, m_dataStart, m_dataSize))
        {
            ++outside;
            entry->MarkLoadFailed();
            continue;
        }
        entry->SetExternal(m_block + (range.offset - m_dataStart), entry->GetLoadedSize());
    }
    if (outside != 0)
        QM_LOG(ResMan, u"Module archive %ls: %u entries lie outside its data region and are not served", GetName(),
               outside);
    return true;
}

void RIMSource::FailWaitingEntries()
{
    for (const auto& item : m_entries)
    {
        if (item.value->GetStoredState() == Resource::StateLoading)
            item.value->MarkLoadFailed();
    }
}

void RIMSource::FreeBlock()
{
    YDPrivate::Free(m_block);
    m_block = nullptr;
}

void RIMSource::Disable()
{
    const bool first = !IsDisabled();
    if (first && !m_gpu)
    {
        // The module's graphics go with it. Outside this source's lock: the manager's comes first.
        const YDBase::YDString companion = GetGpuCompanionName(GetFileName());
        if (!companion.IsEmpty())
            ResourceManager::Instance().UnloadRIM(companion);
    }
    Multithreading::ScopedLock guard(GetLock());
    if (first)
        SetRegistryState(ResourceManager::RIMFailed);
    SetDisabledFlag();
    DropUnreferencedEntries();
}

bool RIMSource::ReloadGpuTextures()
{
    if (!m_gpu)
        return false;
    Multithreading::ScopedLock guard(GetLock());
    if (IsDisabled() || GetLoadState() != LoadDone)
        return false;
    const TextureReloadFunction reload = g_textureReload.load();
    if (!OpenFile())
        return false;
    uint64_t start = 0;
    uint64_t size = 0;
    bool ok = ErfFormat::GetDataRegion(GetHeader(), GetFirstTableEntry(), static_cast<uint64_t>(GetFileSize()), start,
                                       size) &&
              size != 0;
    uint8_t* block = nullptr;
    if (ok)
    {
        const int32_t pool = m_gpuPool;
        block = static_cast<uint8_t*>(pool == YDPrivate::PoolIdNone
                                          ? YDPrivate::Allocate(static_cast<size_t>(size))
                                          : YDPrivate::AllocateInPool(static_cast<size_t>(size), pool, u"RIMSource",
                                                                      __LINE__));
        ok = block && GetFile()->Seek(YDFileAccess::kSeekBegin, static_cast<int64_t>(start)) ==
                              static_cast<int64_t>(start) &&
             GetFile()->Read(block, 1, static_cast<size_t>(size)) == size;
    }
    CloseFile();
    if (ok && reload)
    {
        for (const auto& item : m_entries)
        {
            Resource* entry = item.value;
            if (GetNameExtension(entry->GetName()) != u"dds")
                continue;
            ErfFormat::TableEntry range;
            range.offset = entry->GetOffset();
            range.storedSize = entry->GetLoadedSize();
            if (!ErfFormat::EntryInRegion(range, start, size))
                continue;
            // Only an entry the texture handler converted holds a texture to refill.
            if (void* texture = entry->IsHandled() ? entry->GetData() : nullptr)
                reload(texture, block + (range.offset - start), range.storedSize);
        }
    }
    YDPrivate::Free(block);
    return ok;
}
}
