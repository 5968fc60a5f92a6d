#pragma once
// YDResMan::ReadRequestTask: reads one resource entry's bytes on the file thread (task kind 3),
// or at once on the requesting thread for a synchronous read. It opens the file (or uses an
// archive's open file), checks that the entry's bytes lie inside it, reads them into a buffer of
// the requester's memory pool and reports 3 (read), 5 (failed) or 4 (cancelled) through the
// entry's status record, which the entry polls.
//
// Tasks come from one process-wide pool that only grows (by doubling), so issuing a read does not
// allocate; a task gives itself back to the pool at the end of its run.

#include "base/text/YDString.h"
#include "base/threads/Task.h"

#include <cstdint>

namespace YDFileAccess
{
class FileAccess;
}

namespace YDResMan
{
class Resource;

class ReadRequestTask : public Multithreading::Task
{
public:
    ReadRequestTask();
    ~ReadRequestTask() override;

    Multithreading::TaskResult Run(float budgetSeconds) override;

    void SetFile(YDFileAccess::FileAccess* file) { m_file = file; }
    void SetPath(const YDBase::YDString& path) { m_path = path; }
    void SetFollowUp(Multithreading::Task* followUp) { m_followUp = followUp; }
    void SetOpenFlags(uint32_t flags) { m_openFlags = flags; }

private:
    Multithreading::TaskResult Read(Resource& entry);

    YDFileAccess::FileAccess* m_file = nullptr; // an archive's; never closed here
    YDBase::YDString m_path;
    Multithreading::Task* m_followUp = nullptr;
    uint32_t m_openFlags = 0;
};

// A task from the pool for a read from a path (a loose file).
ReadRequestTask* NewFileReadRequest(const YDBase::YDString& path, uint32_t priority, uint32_t openFlags,
                                    Multithreading::Task* followUp);
// A task from the pool for a read from an open file (an archive's, which keeps it).
ReadRequestTask* NewArchiveReadRequest(YDFileAccess::FileAccess* file, uint32_t priority, uint32_t openFlags,
                                       Multithreading::Task* followUp);
// Hands a task that will not run back to the pool.
void ReleaseReadRequest(ReadRequestTask* task);

// The pool's size in tasks and the tasks in use (diagnostics and tests).
uint32_t GetReadRequestPoolCapacity();
uint32_t GetReadRequestPoolInUse();

// Queues a task through the process's thread manager; without one (tools, tests) the task runs
// at once on this thread, as a kind without a queue would.
void QueueResourceTask(Multithreading::Task* task, Multithreading::TaskStatus* status);
}
