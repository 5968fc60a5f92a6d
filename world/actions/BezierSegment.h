#pragma once
// BezierSegment: one cubic Bezier segment between two keys of a cutscene curve, x being time and y
// the curve's value. The cutscene curve code fills the four control points from a key, its two
// handles and the next key, and reads the value or the slope at a time. Every product is taken in
// single precision, so that curves play as they were authored.
//
// Allocates nothing; safe on any thread.

#include <cstdint>

struct BezierSegment
{
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    // The search stops once the curve's x is this close to the asked x. Newton steps from the
    // straight-line guess get there in three to five steps on authored curves; a search that takes
    // longer (a flat stretch, an x outside the keys) is finished by halving, stopping after this
    // many halvings at most.
    static constexpr float Tolerance = 0.00001f;
    static constexpr int32_t MaxNewtonSteps = 8;
    static constexpr int32_t MaxHalvings = 20;

    Point p0;
    Point p1;
    Point p2;
    Point p3;

    // The curve parameter in [0, 1] whose x is `x`; the search assumes that x grows with t and
    // that x lies between the end keys, and ends near 0 or 1 otherwise.
    static float FindParameter(const BezierSegment& segment, float x);
    // The curve's y at the parameter whose x is `x`.
    static float Evaluate(const BezierSegment& segment, float x);
    // dy/dt (with respect to the parameter, not to x) at the parameter whose x is `x`.
    static float EvaluateSlope(const BezierSegment& segment, float x);
};
