#include "base/threads/Thread.h"

#include "base/log/Log.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace Multithreading
{
namespace
{
// Linux keeps 15 bytes of a thread's name (16 with the terminator).
constexpr size_t kSystemNameMax = 15;
}

struct Thread::State
{
    std::mutex lock;
    std::condition_variable changed;
    uint32_t threadId = 0;
    bool started = false;    // the thread has published its id
    bool resumed = false;    // it may run its body
    bool cancelled = false;  // its object went away before it was resumed
    bool exited = false;     // its body has returned (or was never run)
    std::atomic<bool> finished{false};
    std::atomic<bool> waitingForFinalTask{false};
    std::string narrowName;

    // Joined or detached by the object's destructor; held here so that a detached thread that
    // outlives its object frees it itself when it drops the last reference.
    std::mutex joinLock;
    std::thread thread;
};

namespace
{
void ThreadMain(std::shared_ptr<Thread::State> state, Thread* object)
{
    // Named before its constructor returns, so that tools (and whoever lists the threads) tell
    // the threads apart from the moment they exist, resumed or not.
    SetThreadName(-1, state->narrowName.c_str());
    {
        std::unique_lock<std::mutex> guard(state->lock);
        state->threadId = GetCurrentThreadId();
        state->started = true;
        state->changed.notify_all();
        state->changed.wait(guard, [&state] { return state->resumed || state->cancelled; });
        if (state->cancelled)
        {
            state->exited = true;
            state->changed.notify_all();
            return;
        }
    }
    object->Run();
    // Finished and exited change together under the lock: whoever sees the thread finished can
    // join it at once, and the destructor then never detaches a thread that is only leaving.
    std::lock_guard<std::mutex> guard(state->lock);
    state->exited = true;
    state->finished.store(true, std::memory_order_release);
    state->changed.notify_all();
}
}

Thread::Thread(int32_t index, const YDBase::YDString& name, bool firstThread, bool extra, bool createSuspended)
    : m_state(std::make_shared<State>()), m_name(name), m_index(index), m_firstThread(firstThread), m_extra(extra)
{
    m_state->narrowName = name.ToMultiByte().c_str();
    m_state->resumed = !createSuspended;
    try
    {
        m_state->thread = std::thread(ThreadMain, m_state, this);
    }
    catch (const std::system_error& error)
    {
        QM_LOG(Error, u"Thread %ls could not be created: %hs", m_name.c_str(), error.what());
        return;
    }
    std::unique_lock<std::mutex> guard(m_state->lock);
    m_state->changed.wait(guard, [this] { return m_state->started; });
    m_threadId = m_state->threadId;
}

Thread::~Thread()
{
    SetFinished();
    bool ended;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (!m_state->resumed)
        {
            m_state->cancelled = true;
            m_state->changed.notify_all();
        }
        // A thread that never ran its body leaves at once; one that has returned is about to.
        ended = m_state->cancelled || m_state->exited;
    }
    std::lock_guard<std::mutex> joinGuard(m_state->joinLock);
    if (!m_state->thread.joinable())
        return;
    if (ended)
        m_state->thread.join();
    else
        m_state->thread.detach();
}

bool Thread::HasHandle() const
{
    return m_threadId != 0;
}

bool Thread::WasResumed() const
{
    if (!HasHandle())
        return false;
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->resumed;
}

bool Thread::Resume()
{
    if (!HasHandle())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->resumed = true;
    }
    m_state->changed.notify_all();
    return true;
}

bool Thread::Join(int timeoutMs)
{
    if (!HasHandle())
        return true;
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        const auto ended = [this] { return m_state->exited; };
        if (timeoutMs < 0)
            m_state->changed.wait(guard, ended);
        else if (!m_state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ended))
            return false;
    }
    std::lock_guard<std::mutex> joinGuard(m_state->joinLock);
    if (m_state->thread.joinable())
        m_state->thread.join();
    return true;
}

bool Thread::IsFinished() const
{
    return m_state->finished.load(std::memory_order_acquire);
}

void Thread::SetFinished()
{
    m_state->finished.store(true, std::memory_order_release);
}

bool Thread::IsWaitingForFinalTask() const
{
    return m_state->waitingForFinalTask.load(std::memory_order_acquire);
}

void Thread::SetWaitingForFinalTask(bool waiting)
{
    m_state->waitingForFinalTask.store(waiting, std::memory_order_release);
}

std::string MakeSystemThreadName(const char* name)
{
    std::string text = name ? name : "";
    const size_t separator = text.rfind("::");
    if (separator != std::string::npos && separator + 2 < text.size())
        text.erase(0, separator + 2);
    if (text.size() > kSystemNameMax)
    {
        size_t cut = kSystemNameMax;
        // Never leave half a UTF-8 sequence at the end.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

void SetThreadName(int32_t threadId, const char* name)
{
    const std::string shortName = MakeSystemThreadName(name);
    if (threadId == -1 || static_cast<uint32_t>(threadId) == GetCurrentThreadId())
    {
        const int error = pthread_setname_np(pthread_self(), shortName.c_str());
        if (error != 0)
            QM_LOG(Warning, u"Could not name thread %hs (error %d)", name, error);
        return;
    }
    // Another thread of this process: the system names it through its task entry.
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%d/comm", threadId);
    std::FILE* file = std::fopen(path, "w");
    if (!file)
    {
        QM_LOG(Warning, u"Could not name thread %d %hs: no such thread", threadId, name);
        return;
    }
    std::fputs(shortName.c_str(), file);
    std::fclose(file);
}

namespace
{
// gettid is a system call each time, and objects ask for it as they go (a message receiver's
// purge): each thread asks once. A forked child is a new thread of the id's kind, so the thread
// that forked forgets its id in the child.
thread_local uint32_t t_threadId = 0;

void ForgetThreadIdInChild()
{
    t_threadId = 0;
}
}

uint32_t GetCurrentThreadId()
{
    if (t_threadId == 0)
    {
        [[maybe_unused]] static const bool forgetsInChild = ::pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild) == 0;
        t_threadId = static_cast<uint32_t>(::gettid());
    }
    return t_threadId;
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Yield()
{
    std::this_thread::yield();
}
}
