#include "animation/WeightController.h"

#include <cmath>

namespace
{
constexpr float CurveTolerance = 1.0f / 30.0f;
constexpr int32_t CurveSteps = 32;

float WeightBezier(float p0, float p1, float p2, float p3, float u)
{
    const float v = 1.0f - u;
    return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
}
}

namespace Animation
{
void WeightController::SetSteady(float weight)
{
    m_mode = Steady;
    m_weight = weight;
}

void WeightController::StartFade(Mode mode, float target, float speed)
{
    m_mode = mode;
    m_elapsed = 0.0f;
    m_from = m_weight;
    m_to = target;
    m_rate = speed / std::fabs(target - m_weight);
}

void WeightController::StartLinearFade(float target, float speed)
{
    if (target == m_weight)
    {
        SetSteady(target);
        return;
    }
    StartFade(Linear, target, speed);
}

void WeightController::StartSmoothFade(float target, float speed)
{
    if (target == m_weight)
        return;
    StartFade(Smooth, target, speed);
}

void WeightController::StartCurveFade(const WeightCurve& curve, bool invert)
{
    m_mode = Curve;
    m_curve = curve;
    m_invert = invert;
    m_elapsed = 0.0f;
}

float WeightController::CurveX(const WeightCurve& c, float u)
{
    return WeightBezier(c.x0, c.x1, c.x2, c.x3, u);
}

float WeightController::CurveY(const WeightCurve& c, float u)
{
    return WeightBezier(c.y0, c.y1, c.y2, c.y3, u);
}

float WeightController::SolveCurveParameter(const WeightCurve& curve, float x)
{
    // A bracket [lo, hi] with x(lo) <= x <= x(hi) is kept throughout, so the answer stays inside
    // it whatever the curve does between; the secant guess falls back to halving when it would
    // leave the bracket or the ends lie level.
    float lo = 0.0f;
    float hi = 1.0f;
    float xLo = CurveX(curve, lo) - x;
    float xHi = CurveX(curve, hi) - x;
    if (!(xLo < 0.0f))
        return lo;
    if (!(xHi > 0.0f))
        return hi;
    float u = lo;
    int32_t side = 0;
    for (int32_t step = 0; step < CurveSteps; ++step)
    {
        const float span = xHi - xLo;
        u = span > 0.0f ? lo - xLo * (hi - lo) / span : 0.5f * (lo + hi);
        if (!(u > lo && u < hi))
            u = 0.5f * (lo + hi);
        const float value = CurveX(curve, u) - x;
        if (std::fabs(value) <= CurveTolerance)
            return u;
        // Regula falsi that keeps one end: the kept end's value is halved (the Illinois rule),
        // so that the guesses close in from both sides.
        if (value < 0.0f)
        {
            lo = u;
            xLo = value;
            if (side == -1)
                xHi *= 0.5f;
            side = -1;
        }
        else
        {
            hi = u;
            xHi = value;
            if (side == 1)
                xLo *= 0.5f;
            side = 1;
        }
    }
    return u;
}

float WeightController::Update(float step)
{
    switch (m_mode)
    {
    case Linear:
    case Smooth:
    {
        m_elapsed += step;
        float g = m_elapsed * m_rate;
        // Also for a rate that is no number: the weight then keeps its value.
        if (!(g > 0.0f))
            break;
        if (g >= 1.0f)
        {
            SetSteady(m_to);
            break;
        }
        if (m_mode == Smooth)
            g = (3.0f - 2.0f * g) * g * g;
        m_weight = (1.0f - g) * m_from + g * m_to;
        break;
    }
    case Curve:
    {
        m_elapsed += step;
        const float end = m_curve.x3;
        // A curve without duration has reached its end at once.
        if (!(end > 0.0f) || m_elapsed >= end)
        {
            SetSteady(m_invert ? 1.0f - m_curve.y3 : m_curve.y3);
            break;
        }
        if (!(m_elapsed > 0.0f))
            break;
        const float y = CurveY(m_curve, SolveCurveParameter(m_curve, m_elapsed));
        m_weight = m_invert ? 1.0f - y : y;
        break;
    }
    default:
        break;
    }
    return m_weight;
}
}
