#include "app/ProgramClock.h"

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
    return state.base + static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * state.rate);
}
}

bool InstallProgramTestClock()
{
    const char* setting = std::getenv("QM_TEST_CLOCK");
    if (!setting || !*setting)
        return false;
    uint32_t rate = 0;
    for (const char* c = setting; *c; ++c)
    {
        if (*c < '0' || *c > '9' || rate > 1000)
            return false;
        rate = rate * 10 + static_cast<uint32_t>(*c - '0');
    }
    if (rate < 1 || rate > 1000)
        return false;
    ProgramTestClockState& state = ProgramTestClockGlobal();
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
    if (!state.installed)
        return;
    state.installed = false;
    Client::SetTickClock(nullptr);
}
}
