// The flicker controller and its shared generator.

#include "animation/RandomWaveController.h"

#include <algorithm>
#include <atomic>

namespace Animation
{
namespace
{
std::atomic<uint32_t> g_waveState{0};
}

// Advances the shared state with a linear congruential step and maps 15 of its upper bits to a
// float. From state 0 the next state is 2531011, whose bits give 38, and 38 x 32769 / 536870912 -
// 1 is about -0.998.
float RandomWaveController::Draw()
{
    uint32_t state = g_waveState.load(std::memory_order_relaxed);
    uint32_t next = 0;
    // A failed exchange reloads the current state, so the step is computed again from it and two
    // threads cannot consume the same state.
    do
        next = state * 214013u + 2531011u;
    while (!g_waveState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<float>(static_cast<double>((next >> 16) & 32767u) * 32769.0 / 536870912.0 - 1.0);
}

void RandomWaveController::ResetGenerator(uint32_t state)
{
    g_waveState.store(state, std::memory_order_relaxed);
}

RandomWaveController::RandomWaveController(float* target, const float* base, float amplitude, float period,
                                           float spread)
    : m_target(target), m_base(base ? *base : 0.0f), m_amplitude(amplitude), m_meanPeriod(period), m_spread(spread)
{
    // Separate statements fix which draw feeds the period and which the two values; inside one
    // expression the order would be unspecified and a reset generator would not repeat a run.
    const float r1 = Draw();
    const float r2 = Draw();
    const float r3 = Draw();
    m_period = m_meanPeriod + m_spread * r1;
    m_from = m_base + m_amplitude * m_base * r2;
    m_to = m_base + m_amplitude * m_base * r3;
}

void RandomWaveController::Update(double timeStep)
{
    m_elapsed += timeStep;
    if (m_elapsed > m_period)
    {
        // The time past the period's end is dropped, not carried into the next one.
        m_elapsed = 0.0;
        const float r1 = Draw();
        const float r2 = Draw();
        m_period = m_meanPeriod + m_spread * r1;
        // Starting from the value just reached keeps the wave continuous, so only the new goal and
        // the period need draws.
        m_from = m_to;
        m_to = m_base + m_amplitude * m_base * r2;
        if (m_target)
            *m_target = m_from;
        return;
    }
    // A period that is not positive (a spread larger than the mean) would divide by zero: such a
    // period is over at once.
    const double t = m_period > 0.0 ? std::clamp(m_elapsed / m_period, 0.0, 1.0) : 1.0;
    // Smoothstep: the slope is zero at both ends, so consecutive periods join without a kink. A
    // quarter of the way in, t = 0.25 gives s = 0.15625.
    const double s = (3.0 - 2.0 * t) * t * t;
    if (m_target)
        *m_target = static_cast<float>((1.0 - s) * m_from + s * m_to);
}

std::unique_ptr<GraphicsStructures::ObjectController> CreateRandomWaveController(float* target, const float* base,
                                                                                 float amplitude, float period,
                                                                                 float spread)
{
    return std::make_unique<RandomWaveController>(target, base, amplitude, period, spread);
}
}
