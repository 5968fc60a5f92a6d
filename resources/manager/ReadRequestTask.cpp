#include "resources/manager/ReadRequestTask.h"

#include "base/files/FileAccess.h"
#include "base/globals/EntryObjects.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/TaskStatus.h"
#include "base/threads/ThreadManager.h"
#include "resources/manager/Resource.h"

#include <memory>
#include <new>
#include <vector>

namespace YDResMan
{
namespace
{
// The pool of read tasks: blocks of task storage that are never returned while the process runs,
// and one array of slot pointers whose first `m_used` entries are the tasks in use.
class ReadRequestPool
{
public:
    static constexpr uint32_t kFirstBlock = Globals::ReadRequestTaskPoolBlockSize;

    ReadRequestPool() { AddBlock(kFirstBlock); }

    ~ReadRequestPool()
    {
        // A task still in use at exit may still be running on a thread that outlives us: its
        // storage is left alone rather than freed under it.
        if (m_used != 0)
        {
            for (auto& block : m_blocks)
                block.release();
        }
    }

    ReadRequestTask* Acquire()
    {
        Multithreading::ScopedLock guard(m_lock);
        if (m_used == m_slots.size())
            AddBlock(m_slots.empty() ? 1 : static_cast<uint32_t>(m_slots.size()));
        void* slot = m_slots[m_used];
        ++m_used;
        return ::new (slot) ReadRequestTask();
    }

    void Release(ReadRequestTask* task)
    {
        Multithreading::ScopedLock guard(m_lock);
        for (size_t i = 0; i < m_used; ++i)
        {
            if (m_slots[i] != static_cast<void*>(task))
                continue;
            task->~ReadRequestTask();
            std::swap(m_slots[i], m_slots[m_used - 1]);
            --m_used;
            return;
        }
        QM_LOG(ResMan, u"A read request that is not in use was handed back to the pool");
    }

    uint32_t GetCapacity()
    {
        Multithreading::ScopedLock guard(m_lock);
        return static_cast<uint32_t>(m_slots.size());
    }

    uint32_t GetInUse()
    {
        Multithreading::ScopedLock guard(m_lock);
        return static_cast<uint32_t>(m_used);
    }

private:
    struct alignas(ReadRequestTask) Storage
    {
        unsigned char bytes[sizeof(ReadRequestTask)];
    };

    void AddBlock(uint32_t count)
    {
        m_blocks.emplace_back(new Storage[count]);
        Storage* block = m_blocks.back().get();
        m_slots.reserve(m_slots.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            m_slots.push_back(&block[i]);
    }

    // Taken only while acquiring or releasing; never held across a read.
    Multithreading::Mutex m_lock{false};
    std::vector<std::unique_ptr<Storage[]>> m_blocks;
    std::vector<void*> m_slots;
    size_t m_used = 0;
};

ReadRequestPool& Pool()
{
    static ReadRequestPool pool;
    return pool;
}

ReadRequestTask* NewRequest(YDFileAccess::FileAccess* file, const YDBase::YDString* path, uint32_t priority,
                            uint32_t openFlags, Multithreading::Task* followUp)
{
    ReadRequestTask* task = Pool().Acquire();
    task->SetFile(file);
    if (path)
        task->SetPath(*path);
    task->SetPriority(priority);
    task->SetOpenFlags(openFlags);
    task->SetFollowUp(followUp);
    task->SetDeadline(0x7FFFFFFF);
    return task;
}
}

ReadRequestTask::ReadRequestTask() : Multithreading::Task(Multithreading::TaskKindFileIO)
{
}

ReadRequestTask::~ReadRequestTask() = default;

Multithreading::TaskResult ReadRequestTask::Run(float)
{
    // The buffer belongs to the pool of the thread that asked for the read (streamed content
    // lands in the streaming pools).
    YDPrivate::ScopedPool pool(GetPoolId());

    Multithreading::TaskStatus* status = GetStatus();
    Multithreading::Task* followUp = m_followUp;
    Multithreading::TaskResult result = Multithreading::TaskResultFailed;
    if (status)
    {
        // Held for the whole read: an entry being unloaded waits here for a read in progress, and
        // only a read still waiting in the queue can be cancelled.
        Multithreading::Mutex& lock = status->GetLock();
        lock.Lock(-1);
        if (status->GetState() == Multithreading::TaskStatus::StateAbandoned)
            result = Multithreading::TaskResultFinished;
        else
            result = Read(*static_cast<Resource*>(status->GetOwner()));
        status->SetState(result);
        lock.Unlock();
        // The entry forgot a cancelled record when it cancelled it.
        if (result == Multithreading::TaskResultFinished)
            delete status;
    }

    SetStatus(nullptr);
    Pool().Release(this);
    if (result == Multithreading::TaskResultSucceeded && followUp)
        QueueResourceTask(followUp, nullptr);
    return result;
}

Multithreading::TaskResult ReadRequestTask::Read(Resource& entry)
{
    std::unique_ptr<YDFileAccess::FileAccess> opened;
    YDFileAccess::FileAccess* file = m_file;
    if (!file)
    {
        if (m_path.IsEmpty())
            return Multithreading::TaskResultFailed;
        opened = std::make_unique<YDFileAccess::FileAccess>(m_path, YDFileAccess::kGenericRead,
                                                            YDFileAccess::kOpenExisting,
                                                            YDFileAccess::kHintSequential);
        if (!opened->IsOpen())
            return Multithreading::TaskResultFailed;
        file = opened.get();
    }

    const uint64_t offset = entry.GetOffset();
    const uint64_t size = entry.GetStoredSize();
    const int64_t fileSize = file->GetSize();
    if (fileSize < 0 || offset + size > static_cast<uint64_t>(fileSize))
    {
        QM_LOG(ResMan, u"Resource %ls: %u bytes at offset %u lie outside the file (%lld bytes)",
               entry.GetName().c_str(), entry.GetStoredSize(), entry.GetOffset(), fileSize);
        return Multithreading::TaskResultFailed;
    }
    // A loose file that changed size since its folder was scanned holds another version than the
    // one listed: reading the listed size would hand out part of it.
    if (opened && static_cast<uint64_t>(fileSize) != size)
    {
        QM_LOG(ResMan, u"Resource %ls changed size since its folder was scanned (%lld bytes, %u listed)",
               entry.GetName().c_str(), fileSize, entry.GetStoredSize());
        return Multithreading::TaskResultFailed;
    }
    if (file->Seek(YDFileAccess::kSeekBegin, static_cast<int64_t>(offset)) != static_cast<int64_t>(offset))
        return Multithreading::TaskResultFailed;

    auto* buffer = static_cast<uint8_t*>(YDPrivate::Allocate(static_cast<size_t>(size)));
    if (!buffer)
        return Multithreading::TaskResultFailed;
    size_t done = 0;
    while (done < size)
    {
        const size_t got = file->Read(buffer + done, 1, static_cast<size_t>(size) - done);
        if (got == 0)
            break;
        done += got;
    }
    if (done != size)
    {
        YDPrivate::Free(buffer);
        return Multithreading::TaskResultFailed;
    }
    entry.SetReadData(buffer);
    return Multithreading::TaskResultSucceeded;
}

ReadRequestTask* NewFileReadRequest(const YDBase::YDString& path, uint32_t priority, uint32_t openFlags,
                                    Multithreading::Task* followUp)
{
    return NewRequest(nullptr, &path, priority, openFlags, followUp);
}

ReadRequestTask* NewArchiveReadRequest(YDFileAccess::FileAccess* file, uint32_t priority, uint32_t openFlags,
                                       Multithreading::Task* followUp)
{
    return NewRequest(file, nullptr, priority, openFlags, followUp);
}

void ReleaseReadRequest(ReadRequestTask* task)
{
    if (task)
        Pool().Release(task);
}

uint32_t GetReadRequestPoolCapacity()
{
    return Pool().GetCapacity();
}

uint32_t GetReadRequestPoolInUse()
{
    return Pool().GetInUse();
}

void QueueResourceTask(Multithreading::Task* task, Multithreading::TaskStatus* status)
{
    if (!task)
        return;
    if (Multithreading::ThreadManager* manager = Multithreading::GetThreadManager())
    {
        if (manager->QueueTask(task, status))
            return;
    }
    if (status)
        status->SetState(Multithreading::TaskStatus::StateQueued);
    task->SetStatus(status);
    task->RunNow();
}
}
