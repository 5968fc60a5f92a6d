#pragma once
// The engine's thread object, sleeping and yielding, and thread naming.
//
// A Thread runs its virtual Run on a thread of its own, created suspended when asked so that its
// owner can finish setting up before it starts. The state that the running thread touches lives in
// a block shared between the object and the thread: destroying the object while the thread still
// runs detaches it instead of ending the process, and the thread keeps what it uses. Linux limits
// a thread's system name to 15 bytes, so the object keeps its full name and the system is given a
// short form (see MakeSystemThreadName).

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Multithreading
{
class Thread
{
public:
    // Starts an operating-system thread with the default stack size. When that fails the object
    // has no handle (HasHandle false) and Resume returns false. A class that derives from Thread
    // creates it suspended and resumes it once fully constructed: a thread started running here
    // could call Run before the derived object exists.
    Thread(int32_t index, const YDBase::YDString& name, bool firstThread, bool extra, bool createSuspended);
    // Never stops the thread and never waits for it while it runs: a thread that has ended is
    // joined, a thread that never started is told to leave without running, and a running one is
    // detached and keeps its shared state alive until it returns.
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread's body; its result is the thread's exit code.
    virtual int Run() = 0;

    // Lets a suspended thread start. False when there is no thread.
    bool Resume();
    // Waits up to timeoutMs (-1 without limit) for the thread to end; true when it has ended.
    bool Join(int timeoutMs = 10000);

    bool HasHandle() const;
    // True once Resume has let the body start (or the thread was created running).
    bool WasResumed() const;
    // The system's id of the thread (what `ps -L` lists), 0 when there is no thread.
    uint32_t GetThreadId() const { return m_threadId; }
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetIndex() const { return m_index; }
    bool IsFirstThread() const { return m_firstThread; }
    bool GetExtraFlag() const { return m_extra; }

    // Set once Run has returned, when the thread can be joined without waiting, and by the
    // destructor.
    bool IsFinished() const;
    // Set by the first thread when it starts polling for its final task.
    bool IsWaitingForFinalTask() const;
    void SetWaitingForFinalTask(bool waiting);

    struct State;

private:
    void SetFinished();

    std::shared_ptr<State> m_state;
    uint32_t m_threadId = 0;
    YDBase::YDString m_name;
    int32_t m_index;
    bool m_firstThread;
    bool m_extra;
};

// Names a thread for debuggers and system tools: threadId -1 (or the caller's own id) names the
// calling thread, any other id a thread of this process. The system gets the short form.
void SetThreadName(int32_t threadId, const char* name);

// The form of an engine thread name that fits the system's 15 bytes: the part after the last
// "::" ("Quellmoor::WorkerThread" gives "WorkerThread"), cut to 15 bytes.
std::string MakeSystemThreadName(const char* name);

// The system's id of the calling thread.
uint32_t GetCurrentThreadId();

void Sleep(uint32_t milliseconds);
// Gives the rest of the time slice to another ready thread.
void Yield();
}
