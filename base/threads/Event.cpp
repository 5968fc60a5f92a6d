#include "base/threads/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Multithreading
{
struct Event::State
{
    std::mutex lock;
    std::condition_variable changed;
    bool signalled;
    bool manualReset;
    // Set by the destructor: the event stays signalled for every waiter still inside Wait.
    bool destroyed = false;
    int waiters = 0;

    State(bool initial, bool manual) : signalled(initial), manualReset(manual) {}
};

Event::Event(bool initialState, bool manualReset)
    : m_state(std::make_shared<State>(initialState, manualReset))
{
}

Event::~Event()
{
    // Set first so that no waiter stays blocked; waiters hold their own reference to the state, so
    // it outlives this object until the last of them has left Wait.
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->signalled = true;
        m_state->destroyed = true;
    }
    m_state->changed.notify_all();
}

bool Event::Set()
{
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->signalled = true;
    }
    if (m_state->manualReset)
        m_state->changed.notify_all();
    else
        m_state->changed.notify_one();
    return true;
}

bool Event::Reset()
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (!m_state->destroyed)
        m_state->signalled = false;
    return true;
}

bool Event::Wait(int timeoutMs)
{
    const std::shared_ptr<State> state = m_state;
    std::unique_lock<std::mutex> guard(state->lock);
    const auto ready = [&state] { return state->signalled; };
    ++state->waiters;
    bool signalled = true;
    if (timeoutMs < 0)
        state->changed.wait(guard, ready);
    else
        signalled = state->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
    --state->waiters;
    if (!signalled)
        return false;
    if (!state->manualReset && !state->destroyed)
        state->signalled = false;
    return true;
}

int Event::GetWaiterCount() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->waiters;
}
}
