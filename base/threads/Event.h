#pragma once
// A manual- or auto-reset event. The waitable state is shared with every waiter, so destroying the
// event while threads still wait on it is safe: the destructor signals it for good and the state
// lives until the last waiter has left.

#include <memory>

namespace Multithreading
{
class Event
{
public:
    Event(bool initialState = false, bool manualReset = true);
    ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool Set();
    bool Reset();
    // True only when the event was signalled within the time-out (-1 waits without limit, 0 polls).
    // An auto-reset event is reset by the wait that it releases.
    bool Wait(int timeoutMs = -1);

    // How many threads are blocked in Wait right now (for diagnostics: it changes at any time).
    int GetWaiterCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
}
