#include "platform/win32/Signals.h"

#include <signal.h>

#include <atomic>

namespace Win32
{
namespace
{
std::atomic<bool> g_closeRequested{false};
std::atomic<CloseRequestHook> g_closeHook{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void OnCloseSignal(int)
{
    g_closeRequested.store(true, std::memory_order_release);
    NotifyCloseRequest();
}
}

bool InstallCloseSignals()
{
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
