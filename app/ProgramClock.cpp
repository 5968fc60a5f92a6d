/*
 * Reads two environment settings and, for each valid one, hands the game layer a clock function
 * that multiplies the real time elapsed since installation. Both functions take their start time
 * and rate from one shared static state, which install fills before it hands a function over. The
 * two clocks are independent: either can run without the other, and uninstall takes out those
 * whose flag is set.
 */
#include "app/ProgramClock.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace Quellmoor
{
namespace
{
struct ProgramTestClockState
{
    std::chrono::steady_clock::time_point start;
    uint32_t base = 0;
    uint32_t rate = 1;
    bool installed = false;
    std::chrono::steady_clock::time_point worldStart;
    uint32_t worldRate = 1;
    bool worldInstalled = false;
};

ProgramTestClockState& ProgramTestClockGlobal()
{
    static ProgramTestClockState state;
    return state;
}

// Set once before any thread reads it; the tick wraps as every millisecond tick does.
uint32_t ProgramTestClockTick()
{
    const ProgramTestClockState& state = ProgramTestClockGlobal();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - state.start).count();
    // With base 5000 and rate 10, 250 ms of real time give 5000 + 2500 = 7500. The product is
    // formed in 64 bits and cut to 32 afterwards.
    return state.base + static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * state.rate);
}

// The world timer's clock in microseconds, sped up; the timer takes only differences.
int64_t ProgramTestWorldClock(void*)
{
    const ProgramTestClockState& state = ProgramTestClockGlobal();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - state.worldStart).count();
    return elapsed * int64_t(state.worldRate);
}

// A whole number from 1 to `most` in the named setting; 0 when it is unset or anything else.
uint32_t ProgramTestClockRate(const char* name, uint32_t most)
{
    const char* setting = std::getenv(name);
    if (!setting || !*setting)
        return 0;
    uint32_t rate = 0;
    for (const char* c = setting; *c; ++c)
    {
        // Testing the rate before it grows keeps a long digit string from overflowing it: with a
        // limit of 1000 it never passes 10009. A last digit that exceeds the limit, as in 1001, is
        // caught by the final test.
        if (*c < '0' || *c > '9' || rate > most)
            return 0;
        rate = rate * 10 + static_cast<uint32_t>(*c - '0');
    }
    return rate >= 1 && rate <= most ? rate : 0;
}
}

bool InstallProgramTestClock()
{
    ProgramTestClockState& state = ProgramTestClockGlobal();
    if (const uint32_t rate = ProgramTestClockRate("QM_TEST_WORLD_CLOCK", 16))
    {
        state.worldStart = std::chrono::steady_clock::now();
        state.worldRate = rate;
        state.worldInstalled = true;
        CClientExoApp::SetWorldTimerClock(&ProgramTestWorldClock, nullptr);
    }
    const uint32_t rate = ProgramTestClockRate("QM_TEST_CLOCK", 1000);
    if (rate == 0)
        return state.worldInstalled;
    // Read before the new clock goes in, so the faster tick carries on from the current value
    // without a jump.
    state.base = Client::GetTickCount();
    state.start = std::chrono::steady_clock::now();
    state.rate = rate;
    state.installed = true;
    Client::SetTickClock(&ProgramTestClockTick);
    return true;
}

void UninstallProgramTestClock()
{
    ProgramTestClockState& state = ProgramTestClockGlobal();
    if (state.worldInstalled)
    {
        state.worldInstalled = false;
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
    }
    if (!state.installed)
        return;
    state.installed = false;
    Client::SetTickClock(nullptr);
}
}
