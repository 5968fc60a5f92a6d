#pragma once
// The weight of one animation tree node and how it fades: held steady, faded linearly or smoothly
// towards a target at a speed in weight units per second, or along a cubic Bézier curve of weight
// over time.

#include <cstdint>

namespace Animation
{
// Control points (x0, y0) .. (x3, y3) of a cubic Bézier curve: x is seconds since the fade began,
// y the weight; x3 is the fade's duration.
struct WeightCurve
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f, x3 = 0.0f, y3 = 0.0f;
};

class WeightController
{
public:
    enum Mode : int32_t
    {
        Steady = 0,
        Linear = 1,
        Smooth = 2,
        Curve = 3,
    };

    void SetSteady(float weight);
    // When the target is the current weight the weight becomes steady there.
    void StartLinearFade(float target, float speed);
    // When the target is the current weight nothing changes, not even a running fade.
    void StartSmoothFade(float target, float speed);
    // The curve is copied: the caller's points may go while the fade runs on a worker. Inverted,
    // the weight is 1 - y.
    void StartCurveFade(const WeightCurve& curve, bool invert);
    // Advances the fade by the step and returns the weight.
    float Update(float step);

    float GetWeight() const { return m_weight; }
    Mode GetMode() const { return m_mode; }
    float GetElapsed() const { return m_elapsed; }

    // The curve's x and y at parameter u.
    static float CurveX(const WeightCurve& curve, float u);
    static float CurveY(const WeightCurve& curve, float u);
    // The parameter whose x is `x` (x0 <= x < x3 need not hold), within 1/30 in x or after 32
    // refinements, whichever comes first; a flat or backward-running curve cannot hang it.
    static float SolveCurveParameter(const WeightCurve& curve, float x);

private:
    void StartFade(Mode mode, float target, float speed);

    Mode m_mode = Steady;
    float m_weight = 0.0f;
    float m_from = 0.0f;
    float m_to = 0.0f;
    float m_rate = 0.0f;
    float m_elapsed = 0.0f;
    bool m_invert = false;
    WeightCurve m_curve;
};
}
