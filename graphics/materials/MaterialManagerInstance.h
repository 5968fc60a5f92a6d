#pragma once
// The one instance of a process-wide material manager: made on first use under a lock, then read
// without one (every apply asks for it); Destroy ends it so that the next use makes a new one.

#include <atomic>
#include <mutex>

namespace Graphics
{
template <class Manager>
class MaterialManagerInstance
{
public:
    // `make` returns a new manager; it runs at most once per instance's life.
    template <class Make>
    Manager& Get(Make make)
    {
        if (Manager* manager = m_instance.load(std::memory_order_acquire))
            return *manager;
        std::lock_guard<std::mutex> guard(m_lock);
        Manager* manager = m_instance.load(std::memory_order_relaxed);
        if (!manager)
        {
            manager = make();
            m_instance.store(manager, std::memory_order_release);
        }
        return *manager;
    }

    // The manager when one was made, else null; makes none.
    Manager* Find() const { return m_instance.load(std::memory_order_acquire); }

    void Destroy()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        delete m_instance.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    std::mutex m_lock;
    std::atomic<Manager*> m_instance{nullptr};
};
}
