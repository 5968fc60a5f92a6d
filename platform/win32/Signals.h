#pragma once
// Stands in for the console's close events: SIGINT (Ctrl+C) and SIGTERM become a request to close
// the program the way its user would, through the window's close message (or the quit message
// while there is no window yet); the message layer delivers it (MessageQueue.h). A second signal
// before the first was delivered changes nothing. The handler itself only sets a flag, which is
// all a signal handler may safely do.
// Left out: the other console events (logoff, shutdown) and SIGHUP.

namespace Win32
{
// Installs the handlers for SIGINT and SIGTERM; false when the system refuses.
bool InstallCloseSignals();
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
