#pragma once
// YD::Cutscene::Curve: a keyed float curve of a cutscene, read from the loaded document:
// its keys (list 5351) and one segment record per key (list 5352) giving how the value runs to the
// next key: a cubic Bezier through two control points, a straight line or a step. Key times are
// absolute cutscene seconds. The keys and segments are copied into arrays once, when the curve is
// made: a curve is read many times a frame, and reading the document would find each list, its
// element layout and its fields again on every read.

#include "story/cutscene/Cutscene.h"

#include <vector>

struct BezierSegment;

namespace YD
{
class Cutscene::Curve
{
public:
    enum CurveInterpolation : uint8_t
    {
        Bezier = 0,
        Linear = 1,
        Step = 2,
    };

    static constexpr uint32_t DefaultValueLabel = 5350;
    static constexpr uint32_t KeysLabel = 5351;
    static constexpr uint32_t SegmentsLabel = 5352;
    static constexpr uint32_t KeyTimeLabel = 5370;
    static constexpr uint32_t KeyValueLabel = 5371;
    static constexpr uint32_t InterpolationLabel = 5380;
    static constexpr uint32_t FirstControlLabel = 5381;
    static constexpr uint32_t SecondControlLabel = 5382;

    explicit Curve(const GFF4StructView& record);

    float Evaluate(float time) const;
    // The rate of change per second.
    float EvaluateSlope(float time) const;
    int32_t GetKeyCount() const { return static_cast<int32_t>(m_times.size()); }
    // 0 past the keys.
    float GetKeyTime(int32_t i) const { return IsKey(i) ? m_times[static_cast<size_t>(i)] : 0.0f; }
    float GetKeyValue(int32_t i) const { return IsKey(i) ? m_values[static_cast<size_t>(i)] : 0.0f; }
    float GetDefaultValue() const { return m_defaultValue; }

private:
    // How the value runs from key i to key i + 1; a control point missing from the record stands
    // at (0, 0).
    struct Segment
    {
        uint8_t kind = Bezier;
        float firstTime = 0.0f;
        float firstValue = 0.0f;
        float secondTime = 0.0f;
        float secondValue = 0.0f;
    };

    bool IsKey(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < m_times.size(); }
    float EvaluateSegment(int32_t s, float time) const;
    BezierSegment MakeBezier(int32_t s) const;

    float m_defaultValue = 0.0f;
    std::vector<float> m_times;
    std::vector<float> m_values;
    // One per key; the last stands for nothing.
    std::vector<Segment> m_segments;
};
}
