#pragma once
// Animation::RandomWaveController: a procedural controller that wanders one float (a flickering
// light's intensity factor) between random values around a base, easing from one value to the
// next over periods of random length. All controllers draw from one shared generator, so which
// draws a controller receives depends on the order objects update in; each draw advances the
// shared state exactly once, from any thread.
//
// The target must outlive the controller; the object that owns both updates it every frame.

#include "graphics/scene/ObjectServices.h"

#include <cstdint>
#include <memory>

namespace Animation
{
class RandomWaveController final : public GraphicsStructures::ObjectController
{
public:
    // Values lie within base +- amplitude x base, periods within period +- spread. The target is
    // first written by the first Update.
    RandomWaveController(float* target, const float* base, float amplitude, float period, float spread);

    void Update(double timeStep) override;

    float GetFrom() const { return m_from; }
    float GetTo() const { return m_to; }
    double GetPeriod() const { return m_period; }

    // The shared generator: a value in [-1, 1). Resetting the state makes a run repeatable.
    static float Draw();
    static void ResetGenerator(uint32_t state = 0);

private:
    float* m_target;
    float m_base;
    float m_amplitude;
    float m_meanPeriod;
    float m_spread;
    float m_from;
    float m_to;
    double m_period;
    double m_elapsed = 0.0;
};

// The factory the light nodes' flicker is made through (GraphicsStructures::SetWaveControllerFactory).
std::unique_ptr<GraphicsStructures::ObjectController> CreateRandomWaveController(float* target, const float* base,
                                                                                 float amplitude, float period,
                                                                                 float spread);
}
