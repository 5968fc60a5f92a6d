// One update of the keyboard-and-mouse device with both DirectInput buffers full: 1,024 keyboard
// entries (10 modifier changes while 20 keys are held, so each change re-presses all 20) and
// 1,024 mouse entries (moves, wheel and button changes), beside a memcpy of the same 2 x 20 KiB
// of entries, the least that taking the entries out of the buffers can cost, in the same run.
// Filling the buffers is not timed. The device reads both buffers into one entry array that it
// keeps between updates, so after the first update it allocates nothing for them.
#include "input/RawInputWin32.h"
#include "platform/dinput/StandIn.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
namespace Feed = DInputStandIn::Feed;
namespace Control = DInputStandIn::Control;

constexpr uint32_t kEntries = YDInput::RawInputWin32::kBufferEntries;
constexpr uint32_t kHeldKeys = 20;
constexpr uint32_t kModifierChanges = 10;

void FillBuffers()
{
    for (uint32_t i = 0; i < kModifierChanges; ++i)
        Feed::Key(0x2A, i % 2 == 0);
    for (uint32_t i = kModifierChanges; i < kEntries; ++i)
        Feed::Key(0x3B + (i / 2) % 4, i % 2 == 0);
    for (uint32_t i = 0; i < kEntries; ++i)
    {
        if (i % 16 == 15)
            Feed::Button(2, (i / 16) % 2 == 0);
        else if (i % 16 == 14)
            Feed::Wheel(120);
        else
            Feed::MouseMove(1, -1);
    }
}

void BM_UpdateWithFullBuffers(benchmark::State& state)
{
    Control::ResetAll();
    Control::SetVirtualClock(true);
    YDInput::RawInputWin32 device(nullptr);
    // The held keys: letters and digits, none of them a modifier.
    for (uint32_t key = 0x10; key < 0x10 + kHeldKeys; ++key)
        Feed::Key(key, true);
    std::vector<YDInput::RawInputEvent> events;
    events.reserve(8 * kEntries);
    device.Update(events);
    size_t eventsPerUpdate = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        events.clear();
        FillBuffers();
        state.ResumeTiming();
        device.Update(events);
        benchmark::DoNotOptimize(events.data());
        eventsPerUpdate = events.size();
    }
    state.counters["events"] = double(eventsPerUpdate);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kEntries * int64_t(sizeof(DInput::DIDEVICEOBJECTDATA)));
    Control::SetVirtualClock(false);
}

void BM_MemcpyOfBothBuffers(benchmark::State& state)
{
    const size_t bytes = kEntries * sizeof(DInput::DIDEVICEOBJECTDATA);
    std::vector<uint8_t> keyboard(bytes, 0x5A), mouse(bytes, 0xA5), target(2 * bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), keyboard.data(), bytes);
        std::memcpy(target.data() + bytes, mouse.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(bytes));
}
}

BENCHMARK(BM_UpdateWithFullBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfBothBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
