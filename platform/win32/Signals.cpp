#include "platform/win32/Signals.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace Win32
{
namespace
{
std::atomic<bool> g_closeRequested{false};
std::atomic<CloseRequestHook> g_closeHook{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

// The quit's watch: a thread that sleeps on the semaphore until the first close signal, then
// gives the orderly quit its bound and ends the process once it has passed. A frame that never
// finishes (a render thread stalled in the driver, a wait that nothing ends) would otherwise keep
// the program from ever quitting on a signal. sem_post is async-signal-safe.
sem_t g_quitWatch;
std::atomic<bool> g_quitWatchWaiting{false};

void OnCloseSignal(int)
{
    g_closeRequested.store(true, std::memory_order_release);
    if (g_quitWatchWaiting.exchange(false, std::memory_order_acq_rel))
        ::sem_post(&g_quitWatch);
    NotifyCloseRequest();
}

void WatchQuit(std::chrono::milliseconds bound)
{
    while (::sem_wait(&g_quitWatch) != 0 && errno == EINTR)
    {
    }
    std::this_thread::sleep_for(bound);
    static const char text[] = "The program did not end within its bound after the close signal; it ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(1);
}
}

bool InstallCloseSignals(std::chrono::milliseconds quitBound)
{
    static std::atomic<bool> watching{false};
    if (quitBound > std::chrono::milliseconds::zero() && !watching.exchange(true) &&
        ::sem_init(&g_quitWatch, 0, 0) == 0)
    {
        std::thread(WatchQuit, quitBound).detach();
        g_quitWatchWaiting.store(true, std::memory_order_release);
    }
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool TakeCloseSignal()
{
    return g_closeRequested.exchange(false, std::memory_order_acq_rel);
}

void RaiseCloseSignal()
{
    g_closeRequested.store(true, std::memory_order_release);
    NotifyCloseRequest();
}

void SetCloseRequestHook(CloseRequestHook hook)
{
    g_closeHook.store(hook, std::memory_order_release);
}

void NotifyCloseRequest()
{
    if (const CloseRequestHook hook = g_closeHook.load(std::memory_order_acquire))
        hook();
}
}
