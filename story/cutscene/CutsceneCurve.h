#pragma once
// YD::Cutscene::Curve: a keyed float curve of a cutscene, read in place from the loaded document:
// its keys (list 5351) and one segment record per key (list 5352) giving how the value runs to the
// next key: a cubic Bezier through two control points, a straight line or a step. Key times are
// absolute cutscene seconds. Nothing is copied: the cutscene keeps the document while any curve
// lives.

#include "story/cutscene/Cutscene.h"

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
    int32_t GetKeyCount() const;
    float GetKeyTime(int32_t i) const;
    float GetKeyValue(int32_t i) const;
    float GetDefaultValue() const { return m_defaultValue; }

private:
    GFF4StructView Key(int32_t i) const;
    GFF4StructView Segment(int32_t i) const;
    float EvaluateSegment(int32_t s, float time) const;
    BezierSegment MakeBezier(int32_t s, const GFF4StructView& segment) const;
    uint8_t SegmentKind(const GFF4StructView& segment) const;

    // Element i of a list of structs, embedded or referred to; empty past the list.
    GFF4StructView Element(const GFF4ListView& list, bool embedded, uint32_t label, int32_t i) const;

    float m_defaultValue = 0.0f;
    GFF4StructView m_owner;
    int32_t m_keyCount = 0;
    // The key and segment lists, and for lists of embedded structs the entries of the fields read
    // on every evaluation, found once.
    GFF4ListView m_keys;
    GFF4ListView m_segments;
    bool m_keysEmbedded = false;
    bool m_segmentsEmbedded = false;
    GFF4FieldRef m_timeField;
    GFF4FieldRef m_valueField;
    GFF4FieldRef m_kindField;
};
}
