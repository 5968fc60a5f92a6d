#pragma once
// What the application frame and the movement code use of the areas: whether an area's layout
// streaming has work queued (the area streaming pause), and PowInt, the damping factor of the
// movement controller. The layouts, chunks and rooms come with the areas themselves.

#include <cstdint>
#include <mutex>

class IAreaLayout
{
public:
    virtual ~IAreaLayout() = default;

    // True while the layout's streaming queue holds work; read under the streaming lock.
    bool HasStreamingWork() const
    {
        std::lock_guard<std::mutex> guard(m_streamingLock);
        return m_queued != 0;
    }
    void SetQueuedWork(uint32_t count)
    {
        std::lock_guard<std::mutex> guard(m_streamingLock);
        m_queued = count;
    }

private:
    mutable std::mutex m_streamingLock;
    uint32_t m_queued = 0;
};

// x raised to the power n by repeated squaring over the bits of |n|; 1 / x^|n| for a negative n;
// 1 for n = 0.
float PowInt(float x, int32_t n);
