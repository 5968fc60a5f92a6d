#include "world/actions/BezierSegment.h"

#include <cmath>

namespace
{
// The cubic's Bernstein form; each product is its own float expression, rounded before the next
// (the build does not fuse multiply and add).
float BezierCubic(float a, float b, float c, float d, float t)
{
    const float u = 1.0f - t;
    const float uu = u * u;
    const float tt = t * t;
    const float uuu = uu * u;
    const float ttt = tt * t;
    const float wb = 3.0f * uu * t;
    const float wc = 3.0f * u * tt;
    return uuu * a + wb * b + wc * c + ttt * d;
}
}

namespace
{
// dx/dt of the cubic.
float BezierCubicSlope(float a, float b, float c, float d, float t)
{
    const float u = 1.0f - t;
    return 3.0f * (u * u * (b - a) + 2.0f * u * t * (c - b) + t * t * (d - c));
}

// The halving search over all of [0, 1]: where Newton's method gives up, and for an x outside
// the end keys, where it ends next to 0 or 1.
float BezierBisect(const BezierSegment& segment, float x)
{
    float low = 0.0f;
    float high = 1.0f;
    float t = 0.5f;
    for (int32_t halving = 0; halving < BezierSegment::MaxHalvings; ++halving)
    {
        t = low + (high - low) * 0.5f;
        const float d = BezierCubic(segment.p0.x, segment.p1.x, segment.p2.x, segment.p3.x, t) - x;
        if (std::fabs(d) <= BezierSegment::Tolerance)
            return t;
        if (d > 0.0f)
            high = t;
        else
            low = t;
    }
    return t;
}
}

float BezierSegment::FindParameter(const BezierSegment& segment, float x)
{
    const float x0 = segment.p0.x;
    const float x3 = segment.p3.x;
    if (!(x3 - x0 > 0.0f) || x0 - x > Tolerance || x - x3 > Tolerance)
        return BezierBisect(segment, x);
    // Newton's method from where a straight segment would put x, kept inside the bracket that
    // the residuals so far leave; a step that would leave it halves the bracket instead.
    float low = 0.0f;
    float high = 1.0f;
    float t = std::fmin(std::fmax((x - x0) / (x3 - x0), 0.0f), 1.0f);
    for (int32_t step = 0; step < MaxNewtonSteps; ++step)
    {
        const float d = BezierCubic(x0, segment.p1.x, segment.p2.x, x3, t) - x;
        if (std::fabs(d) <= Tolerance)
            return t;
        if (d > 0.0f)
            high = t;
        else
            low = t;
        const float slope = BezierCubicSlope(x0, segment.p1.x, segment.p2.x, x3, t);
        const float next = t - d / slope;
        t = slope > 0.0f && next > low && next < high ? next : low + (high - low) * 0.5f;
    }
    return BezierBisect(segment, x);
}

float BezierSegment::Evaluate(const BezierSegment& segment, float x)
{
    const float t = FindParameter(segment, x);
    return BezierCubic(segment.p0.y, segment.p1.y, segment.p2.y, segment.p3.y, t);
}

float BezierSegment::EvaluateSlope(const BezierSegment& segment, float x)
{
    const float t = FindParameter(segment, x);
    const float tt = t * t;
    const float w0 = -3.0f + 6.0f * t - 3.0f * tt;
    const float w1 = 3.0f - 12.0f * t + 9.0f * tt;
    const float w2 = 6.0f * t - 9.0f * tt;
    const float w3 = 3.0f * tt;
    return w0 * segment.p0.y + w1 * segment.p1.y + w2 * segment.p2.y + w3 * segment.p3.y;
}
