#pragma once
// The game layer's tick clock held by a test: it reads a value the test moves, from any thread.

#include "client/GameLayerServices.h"

#include <atomic>
#include <cstdint>

namespace NetTest
{
inline std::atomic<uint32_t>& ClockValue()
{
    static std::atomic<uint32_t> value{0};
    return value;
}

inline uint32_t ReadClock()
{
    return ClockValue().load();
}

class TestClock
{
public:
    explicit TestClock(uint32_t start = 1000)
    {
        ClockValue() = start;
        Client::SetTickClock(&ReadClock);
    }
    ~TestClock() { Client::SetTickClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    uint32_t Now() const { return ClockValue().load(); }
    void Set(uint32_t now) { ClockValue() = now; }
    void Advance(uint32_t milliseconds) { ClockValue() += milliseconds; }
};
}
