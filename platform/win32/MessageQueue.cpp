/*
 * Gives each thread a queue of posted and sent messages and moves messages between threads through
 * it. OwnQueue makes the queue on first use and registers it by thread id; FindQueue lets other
 * threads reach it. A posted message waits in its deque until PeekMessage copies it out, while a
 * sent one carries a record on which the sender blocks until the receiver runs it in
 * RunSentMessages and answers through Complete. Every queue has its own lock and condition
 * variable, and no code here holds two of these locks at once or calls a window procedure under
 * one.
 */
#include "platform/win32/MessageQueue.h"

#include "platform/win32/Desktop.h"
#include "platform/win32/Signals.h"
#include "platform/win32/Window.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Win32
{
namespace
{
struct ThreadQueue;

// One cross-thread SendMessage call, shared by the blocked sender and the receiving queue so that
// it outlives whichever lets go first. The result and the done flag are guarded by the lock of the
// sender's queue, not the receiver's.
struct SentMessage
{
    Message message;
    intptr_t result = 0;
    bool done = false;
    // Keeps the queue whose condition variable the sender sleeps on alive until the answer is
    // delivered.
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue
{
    std::mutex lock;
    // Shared by all reasons to wake: a post, a sent message, an answer to this thread's own send,
    // and a quit request. Waiters therefore test a predicate, and wakers use notify_all.
    std::condition_variable changed;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    // Set when the thread ends: nothing more is queued.
    bool closed = false;
};

std::mutex g_queuesLock;
// Weak references, so the registry never keeps the queue of an ended thread alive; the lock above
// covers the map only, not the queues.
std::unordered_map<uint32_t, std::weak_ptr<ThreadQueue>> g_queues;

// Stores the answer and wakes the sender. Both fields change under the lock the sender's wait
// uses, so the wake-up cannot slip between its test and its sleep. The caller must not hold that
// lock, since std::mutex is not recursive.
void Complete(SentMessage& sent, intptr_t result)
{
    std::lock_guard<std::mutex> guard(sent.sender->lock);
    sent.result = result;
    sent.done = true;
    sent.sender->changed.notify_all();
}

// The calling thread's queue, unregistered when the thread ends; a sender still waiting on it is
// answered with 0.
struct QueueOwner
{
    std::shared_ptr<ThreadQueue> queue;
    uint32_t threadId = 0;

    ~QueueOwner()
    {
        // A thread that never needed a queue has nothing to unregister.
        if (!queue)
            return;
        // As in Win32, a thread's windows end with it.
        for (WindowHandle window : GetThreadWindows(threadId))
            DestroyWindow(window);
        {
            // From here on FindQueue finds nothing for this thread, but a sender may already hold
            // the queue from an earlier lookup; the closed flag below turns that one away.
            std::lock_guard<std::mutex> guard(g_queuesLock);
            g_queues.erase(threadId);
        }
        // Closing and emptying happen in one locked step, so a sent message either lands in this
        // batch and is answered, or sees the flag and is refused. The answers go out after the
        // lock is released because Complete takes another queue's lock.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> guard(queue->lock);
            queue->closed = true;
            pending.swap(queue->sent);
        }
        for (auto& sent : pending)
            Complete(*sent, 0);
    }
};

thread_local QueueOwner t_owner;

ThreadQueue& OwnQueue()
{
    // Needs no lock for the test, because t_owner belongs to the calling thread alone.
    if (!t_owner.queue)
    {
        t_owner.queue = std::make_shared<ThreadQueue>();
        t_owner.threadId = GetCurrentThreadId();
        std::lock_guard<std::mutex> guard(g_queuesLock);
        g_queues[t_owner.threadId] = t_owner.queue;
    }
    return *t_owner.queue;
}

// The shared pointer keeps the queue usable even if its thread ends right after the lookup. Null
// means that the other thread has no queue.
std::shared_ptr<ThreadQueue> FindQueue(uint32_t threadId)
{
    // Asking for the calling thread makes its queue if needed, so a thread can post to itself
    // before its first peek; a queue is never made on behalf of another thread.
    if (threadId == GetCurrentThreadId())
    {
        OwnQueue();
        return t_owner.queue;
    }
    std::lock_guard<std::mutex> guard(g_queuesLock);
    auto it = g_queues.find(threadId);
    return it == g_queues.end() ? nullptr : it->second.lock();
}

bool Post(ThreadQueue& queue, const Message& message)
{
    std::lock_guard<std::mutex> guard(queue.lock);
    if (queue.closed)
        return false;
    queue.posted.push_back(message);
    queue.changed.notify_all();
    return true;
}

// Runs what other threads sent to this one; returns how many ran. The window procedures run
// without the queue's lock, so they may post, send and peek themselves.
int RunSentMessages(ThreadQueue& queue)
{
    int ran = 0;
    for (;;)
    {
        // Taking one message per round lets a procedure that itself peeks or sends carry on with
        // the rest of the deque, and keeps the order of arrival.
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.sent.empty())
                return ran;
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
        }
        const Message& m = sent->message;
        Complete(*sent, CallWindowProcedure(m.window, m.message, m.wParam, m.lParam));
        ++ran;
    }
}

// A close signal becomes the close message of the thread's first window, or its quit message.
void DeliverCloseSignal(ThreadQueue& queue)
{
    // Taking the signal consumes it, so one signal gives one message, in whichever thread gets
    // here first.
    if (!TakeCloseSignal())
        return;
    const std::vector<WindowHandle> windows = GetThreadWindows(GetCurrentThreadId());
    if (!windows.empty())
    {
        Post(queue, Message{windows.front(), kWmClose, 0, 0});
        return;
    }
    // No notify is needed: this runs on the queue's own thread, which looks at the flag next in
    // PeekMessage.
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.quit = true;
    queue.quitCode = 0;
}
}

uint32_t GetCurrentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

void EnsureThreadQueue()
{
    OwnQueue();
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue& queue = OwnQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // A second request before the first is taken replaces its exit code; requests do not add up.
    queue.quit = true;
    queue.quitCode = exitCode;
    queue.changed.notify_all();
}

// Looks at the flag alone, so unlike PeekMessage it can take the quit request while posted
// messages still wait. A null exitCode drops the code but still clears the request.
bool TakeQuitMessage(int* exitCode)
{
    ThreadQueue& queue = OwnQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!queue.quit)
        return false;
    queue.quit = false;
    if (exitCode)
        *exitCode = queue.quitCode;
    return true;
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == kWmClose)
        NotifyCloseRequest();
    if (!window)
        return Post(OwnQueue(), Message{nullptr, message, wParam, lParam});
    const uint32_t owner = GetWindowThreadId(window);
    if (owner == 0)
        return false;
    std::shared_ptr<ThreadQueue> queue = FindQueue(owner);
    return queue && Post(*queue, Message{window, message, wParam, lParam});
}

bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<ThreadQueue> queue = FindQueue(threadId);
    return queue && Post(*queue, Message{nullptr, message, wParam, lParam});
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const uint32_t owner = GetWindowThreadId(window);
    if (owner == 0)
        return 0;
    // A direct call on the own thread: it goes ahead of everything queued, and queueing it would
    // leave the thread waiting for itself.
    if (owner == GetCurrentThreadId())
        return CallWindowProcedure(window, message, wParam, lParam);

    std::shared_ptr<ThreadQueue> target = FindQueue(owner);
    if (!target)
        return 0;
    ThreadQueue& own = OwnQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->message = Message{window, message, wParam, lParam};
    sent->sender = t_owner.queue;
    {
        std::lock_guard<std::mutex> guard(target->lock);
        // The thread may have ended between the lookup and this lock; a message queued now would
        // never be answered.
        if (target->closed)
            return 0;
        target->sent.push_back(sent);
        target->changed.notify_all();
    }
    // While waiting, this thread answers what is sent to it, as Win32 does, so that two threads
    // sending to each other do not deadlock.
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(own.lock);
            // The queue waited on is the one stored as sender, so its lock also guards the done
            // flag. An answer goes before new work: once it is there, messages still in the sent
            // deque stay for the next peek or wait.
            own.changed.wait(guard, [&] { return sent->done || !own.sent.empty(); });
            if (sent->done)
                return sent->result;
        }
        RunSentMessages(own);
    }
}

bool PeekMessage(Message& message, WindowHandle filter, bool remove)
{
    ThreadQueue& queue = OwnQueue();
    RunSentMessages(queue);
    if (!filter)
    {
        // What the user did on the desktop becomes this thread's messages before they are taken.
        PumpDesktop();
        // Runs before the lock is taken because it locks the queue itself; a close message it
        // posts can be returned by this same call.
        DeliverCloseSignal(queue);
    }

    std::lock_guard<std::mutex> guard(queue.lock);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it)
    {
        if (filter && it->window != filter)
            continue;
        message = *it;
        if (remove)
            queue.posted.erase(it);
        return true;
    }
    // Reached without a filter only when nothing is posted, which is what puts the quit message
    // last.
    if (!filter && queue.quit)
    {
        message = Message{nullptr, kWmQuit, static_cast<uintptr_t>(queue.quitCode), 0};
        if (remove)
            queue.quit = false;
        return true;
    }
    return false;
}

bool WaitMessage(int timeoutMs)
{
    ThreadQueue& queue = OwnQueue();
    // Fixed once, so that going round the loop does not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        // Comes before the test of the posted messages, so one posted by a procedure that ran here
        // makes the result true.
        const int ran = RunSentMessages(queue);
        std::unique_lock<std::mutex> guard(queue.lock);
        if (!queue.posted.empty() || queue.quit)
            return true;
        // A sent message that was answered is a message this wait was for.
        if (ran != 0)
            return false;
        auto ready = [&] { return !queue.posted.empty() || !queue.sent.empty() || queue.quit; };
        if (timeoutMs < 0)
            queue.changed.wait(guard, ready);
        else if (!queue.changed.wait_until(guard, deadline, ready))
            return false;
    }
}

char16_t TranslateKey(uint32_t virtualKey, uint32_t /*scanCode*/)
{
    // The virtual keys of letters equal the capital's code, so adding 0x20 gives lower case: 0x41
    // 'A' becomes 0x61 'a'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey + 0x20);
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<char16_t>(virtualKey);
    switch (virtualKey)
    {
    case kVkBack: return u'\b';
    case kVkTab: return u'\t';
    case kVkReturn: return u'\r';
    case kVkEscape: return 0x1B;
    case kVkSpace: return u' ';
    case kVkOem3: return u'`';
    case 0xBA: return u';';
    case 0xBB: return u'=';
    case 0xBC: return u',';
    case 0xBD: return u'-';
    case 0xBE: return u'.';
    case 0xBF: return u'/';
    case 0xDB: return u'[';
    case 0xDC: return u'\\';
    case 0xDD: return u']';
    case 0xDE: return u'\'';
    default: return 0;
    }
}

bool TranslateMessage(const Message& message)
{
    if (message.message != kWmKeyDown && message.message != kWmSysKeyDown)
        return false;
    const char16_t c = TranslateKey(static_cast<uint32_t>(message.wParam), static_cast<uint32_t>((message.lParam >> 16) & 0xFF));
    if (c == 0)
        return false;
    const uint32_t character = message.message == kWmKeyDown ? kWmChar : kWmSysChar;
    // The character joins the end of the window's queue, behind what is already posted, and the
    // result is that of the post.
    return PostMessage(message.window, character, c, message.lParam);
}

intptr_t DispatchMessage(const Message& message)
{
    if (!message.window)
        return 0;
    return CallWindowProcedure(message.window, message.message, message.wParam, message.lParam);
}
}
