// The resource manager's module-archive operations: loading a registered RIM archive (and its
// ".gpu.rim" companion) as tasks, unloading it, and refreshing the textures of GPU archives.
#include "base/app/QMThreadManager.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Task.h"
#include "base/threads/TaskStatus.h"
#include "base/threads/Thread.h"
#include "resources/archives/RIMSource.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"

namespace YDResMan
{
namespace
{
// Ends the loader's use of a source once the load has been started, or has not: a source it
// created belongs to it until listed, and dies with a load that never started; a listed one was
// used through a reference of the loader's own, which is dropped (the source may go with it).
void EndLoaderUse(ResourceManager& manager, RIMSource* source, bool created, bool started)
{
    if (!created)
        manager.DeleteSource(source);
    else if (!started)
        delete source;
}
}

// Loads a module archive on the streaming thread (kind 5), so that neither the update thread nor
// the file thread opens and reads its table.
class RIMLoadTask : public Multithreading::Task
{
public:
    RIMLoadTask(RIMSource* source, bool created, int32_t stateBefore, Multithreading::Task* completion,
                Multithreading::TaskStatus* completionStatus)
        : Multithreading::Task(Multithreading::TaskKindStreaming),
          m_source(source),
          m_completion(completion),
          m_completionStatus(completionStatus),
          m_stateBefore(stateBefore),
          m_created(created)
    {
    }

    Multithreading::TaskResult Run(float) override
    {
        ResourceManager& manager = ResourceManager::Instance();
        const YDBase::YDString fileName = m_source->GetFileName();
        const bool gpu = m_source->IsGpuArchive();
        const bool ok = manager.LoadRIMSource(m_source, m_completion, m_completionStatus);
        if (!ok)
        {
            // Nothing was started: the archive is as it was before the load was asked for, and
            // the completion is not left waiting for a load that will never come. A listed
            // archive keeps the state of its listed source: reset to registered, the next load
            // would make a second source of the same file beside it. A new source's failure is
            // the file's own (not an archive, a table cut short): whoever waits hears of it.
            manager.SetRIMState(fileName, m_stateBefore);
            if (m_created)
            {
                QM_LOG(ResMan, u"Module archive %ls could not be opened; it is not loaded", fileName);
                manager.MarkRIMLoadFailed(fileName);
            }
            if (gpu && m_completion)
                QueueResourceTask(m_completion, m_completionStatus);
            else if (m_completionStatus)
                m_completionStatus->SetState(Multithreading::TaskStatus::StateAbandoned);
        }
        EndLoaderUse(manager, m_source, m_created, ok);
        delete this;
        return ok ? Multithreading::TaskResultSucceeded : Multithreading::TaskResultFailed;
    }

private:
    RIMSource* m_source;
    Multithreading::Task* m_completion;
    Multithreading::TaskStatus* m_completionStatus;
    int32_t m_stateBefore;
    bool m_created;
};

bool ResourceManager::LoadRIM(const YDBase::YDString& fileName, bool asynchronous, Multithreading::Task* completion,
                              Multithreading::TaskStatus* completionStatus, int64_t priority, int32_t mainPool,
                              int32_t gpuPool)
{
    const YDBase::YDString lower = LowerCaseName(fileName);
    const bool gpu = lower.Find(u".gpu.rim") >= 0;

    YDBase::YDString path;
    uint32_t recordedPriority = 0;
    int32_t recordedState = RIMRegistered;
    bool found = false;
    {
        Multithreading::ScopedLock guard(m_registryLock);
        if (const RIMRecord* record = m_rims.Find(lower))
        {
            // A record whose folder has gone cannot be located any more.
            if (record->folderSource)
            {
                path = record->folderSource->GetName() + fileName;
                recordedPriority = record->priority;
                recordedState = record->state;
                found = true;
            }
        }
    }
    if (!found)
    {
        if (gpu)
            return false;
        const YDBase::YDString companion = RIMSource::GetGpuCompanionName(lower);
        return !companion.IsEmpty() && LoadRIM(companion, asynchronous, completion, completionStatus, priority,
                                               mainPool, gpuPool);
    }

    RIMSource* rim = nullptr;
    bool created = false;
    if (recordedState != RIMRegistered)
    {
        if (recordedState == RIMLoaded)
            return false;
        // Decided and counted under the lock: once it is released, an unload on another thread
        // may drop the owner's reference and delete the source, so the loader keeps one of its
        // own until it is done with it.
        Multithreading::ScopedLock guard(m_sourceLock);
        rim = dynamic_cast<RIMSource*>(FindListedSource(path));
        if (!rim || !rim->IsLoaded() || rim->GetRefCount() != 1)
            return false;
        rim->AddRef();
    }
    else
    {
        {
            // A source of the file already listed serves it: a second one would lose to it when
            // listed and be left with nobody to delete it.
            Multithreading::ScopedLock guard(m_sourceLock);
            if (FindListedSource(path))
                return false;
        }
        const uint32_t sourcePriority = priority == -1 ? recordedPriority : static_cast<uint32_t>(priority);
        ResourceSource* source = CreateSource(path, SourceKindRIM, sourcePriority);
        rim = dynamic_cast<RIMSource*>(source);
        if (!rim)
        {
            delete source;
            return false;
        }
        created = true;
    }
    rim->SetPools(mainPool, gpuPool);

    const int32_t streaming = Ydrin::GetStreamingThreadId();
    if (asynchronous && streaming != -1 && static_cast<uint32_t>(streaming) != Multithreading::GetCurrentThreadId())
    {
        SetRIMState(lower, RIMLoading);
        QueueResourceTask(new RIMLoadTask(rim, created, recordedState, completion, completionStatus), nullptr);
        return true;
    }

    const bool started = LoadRIMSource(rim, completion, completionStatus);
    EndLoaderUse(*this, rim, created, started);
    if (!started)
    {
        if (created)
            MarkRIMLoadFailed(lower);
        return false;
    }
    if (!asynchronous)
    {
        // The source may be gone by now (a failed load removes itself): only the registry is read.
        while (GetSourceState(lower) == RIMLoading)
            Multithreading::Yield();
        if (!gpu)
        {
            const YDBase::YDString companion = RIMSource::GetGpuCompanionName(lower);
            while (!companion.IsEmpty() && GetSourceState(companion) == RIMLoading)
                Multithreading::Yield();
        }
        // Waited for: the caller is told whether it worked, not only that it began.
        return GetSourceState(lower) == RIMLoaded;
    }
    return true;
}

bool ResourceManager::LoadRIMSource(ResourceSource* source, Multithreading::Task* completion,
                                    Multithreading::TaskStatus* completionStatus)
{
    auto* rim = dynamic_cast<RIMSource*>(source);
    if (!rim || !rim->Lock(false))
        return false;
    uint32_t count = 0;
    bool ok = rim->OpenArchive(count);
    // An archive without entries has nothing to load.
    if (ok && count == 0)
    {
        rim->CloseFile();
        ok = false;
    }
    const YDBase::YDString fileName = rim->GetFileName();
    if (ok)
        SetRIMState(fileName, RIMLoading);
    rim->Unlock();
    if (!ok)
        return false;

    // Held while the source is listed here: its load may fail and remove it meanwhile.
    rim->AddRef();
    rim->StartLoadTask(completion, completionStatus);
    rim->PumpLoad();

    ResourceSource* listed = rim;
    AddSource(rim->GetName(), rim->GetKind(), rim->GetPriority(), nullptr, &listed);
    {
        Multithreading::ScopedLock guard(m_registryLock);
        if (RIMRecord* record = m_rims.Find(LowerCaseName(fileName)))
            record->listed = true;
    }
    // A load that failed before the archive was listed could not take it out itself.
    rim->RemoveAfterFailure();
    DeleteSource(rim);
    return true;
}

bool ResourceManager::UnloadRIM(const YDBase::YDString& fileName)
{
    const YDBase::YDString lower = LowerCaseName(fileName);
    YDBase::YDString path;
    bool found = false;
    {
        Multithreading::ScopedLock guard(m_registryLock);
        if (const RIMRecord* record = m_rims.Find(lower))
        {
            if (record->folderSource)
            {
                path = record->folderSource->GetName() + fileName;
                found = true;
            }
        }
    }
    if (!found)
    {
        if (lower.Find(u".gpu.rim") >= 0)
            return false;
        const YDBase::YDString companion = RIMSource::GetGpuCompanionName(lower);
        return !companion.IsEmpty() && UnloadRIM(companion);
    }
    Multithreading::ScopedLock guard(m_sourceLock);
    ResourceSource* source = FindListedSource(path);
    if (auto* rim = dynamic_cast<RIMSource*>(source))
        return rim->ReleaseOwnerReference();
    return source && DeleteSource(source);
}

bool ResourceManager::ReplaceRIMState(const YDBase::YDString& fileName, int32_t expected, int32_t state)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    Multithreading::ScopedLock guard(m_registryLock);
    RIMRecord* record = m_rims.Find(name);
    if (!record || record->state != expected)
        return false;
    record->state = state;
    if (state != RIMLoaded)
        record->listed = false;
    return true;
}

void ResourceManager::ReloadGpuTextures()
{
    Multithreading::ScopedLock guard(m_sourceLock);
    for (ResourceSource* source : m_sources)
    {
        if (source->IsDisabled() || source->GetKind() != SourceKindRIM)
            continue;
        if (auto* rim = dynamic_cast<RIMSource*>(source))
            rim->ReloadGpuTextures();
    }
}
}
