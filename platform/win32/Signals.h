#pragma once
// Stands in for the console's close events: SIGINT (Ctrl+C) and SIGTERM become a request to close
// the program the way its user would, through the window's close message (or the quit message
// while there is no window yet); the message layer delivers it (MessageQueue.h). A second signal
// before the first was delivered changes nothing. The handler itself only sets a flag, which is
// all a signal handler may safely do.
// The orderly quit a signal asks for has a bound: once `quitBound` has passed after the first
// signal and the process still runs (a frame that never ends, a wait nothing wakes), the process
// says so on its standard error and ends with status 1.
// Left out: the other console events (logoff, shutdown) and SIGHUP.

#include <chrono>

namespace Win32
{
// How long the orderly quit after a close signal may take: the automatic save of a running game
// included, on a busy machine.
inline constexpr std::chrono::milliseconds kQuitBound{60000};
// Installs the handlers for SIGINT and SIGTERM and, the first time a bound is given, the quit's
// watch (the program gives kQuitBound; without a bound nothing watches); false when the system
// refuses.
bool InstallCloseSignals(std::chrono::milliseconds quitBound = std::chrono::milliseconds::zero());
// Takes a pending close request; true once per request.
bool TakeCloseSignal();
// Raises a close request as a signal would (for tests of the delivery).
void RaiseCloseSignal();
// A function told of every close request as it is made (a signal, or a close message posted to a
// window), before the request is delivered: waits that block the update thread end with it. It
// runs inside the signal handler, so it must be async-signal-safe. Null removes it.
using CloseRequestHook = void (*)();
void SetCloseRequestHook(CloseRequestHook hook);
void NotifyCloseRequest();
}
