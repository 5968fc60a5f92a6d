#include "story/cutscene/CutsceneCurve.h"

#include "story/StoryGffLists.h"
#include "world/actions/BezierSegment.h"

namespace YD
{
namespace
{
// A key this close to the asked time is hit exactly (compared in double precision).
constexpr double KeyHitTolerance = 0.0001;
// The control point of a segment record: an embedded struct, or a struct it refers to.
GFF4StructView ControlPoint(const GFF4StructView& segment, uint32_t label)
{
    if (segment.IsEmpty())
        return {};
    const GFF4FieldRef entry = segment.GetStructDef().FindField(label);
    if (!entry)
        return {};
    const uint32_t type = segment.GetFieldType(entry);
    if (!GFF4::IsStruct(type) || GFF4::IsList(type))
        return {};
    if (!GFF4::IsReference(type))
        return segment.GetFieldView(entry);
    const GFF4ListView referenced = segment.GetStructField(entry);
    return referenced.IsEmpty() ? GFF4StructView() : referenced.GetElement(0);
}

// A segment this short has no slope, and a linear one gives its first key's value.
constexpr float ShortestSegment = 0.000001f;
}

namespace
{
bool IsEmbeddedStructList(const GFF4ListView& list)
{
    const uint32_t type = list.GetElementType();
    return !list.IsEmpty() && GFF4::IsStruct(type) && !GFF4::IsReference(type) && !GFF4::IsGeneric(type);
}
}

Cutscene::Curve::Curve(const GFF4StructView& record)
    : m_defaultValue(record.IsEmpty() ? 0.0f : record.GetFloatByLabel(DefaultValueLabel, 0.0f)), m_owner(record),
      m_keyCount(static_cast<int32_t>(StoryGff::ListCount(record, KeysLabel)))
{
    if (record.IsEmpty())
        return;
    m_keys = record.GetListByLabel(KeysLabel);
    m_segments = record.GetListByLabel(SegmentsLabel);
    m_keysEmbedded = IsEmbeddedStructList(m_keys);
    m_segmentsEmbedded = IsEmbeddedStructList(m_segments);
    if (m_keysEmbedded)
    {
        const GFF4StructDef key = m_keys.GetElementDef();
        m_timeField = key.FindField(KeyTimeLabel);
        m_valueField = key.FindField(KeyValueLabel);
    }
    if (m_segmentsEmbedded)
        m_kindField = m_segments.GetElementDef().FindField(InterpolationLabel);
}

GFF4StructView Cutscene::Curve::Element(const GFF4ListView& list, bool embedded, uint32_t label, int32_t i) const
{
    if (i < 0)
        return {};
    if (!embedded)
        return StoryGff::ListElement(m_owner, label, static_cast<uint32_t>(i));
    if (static_cast<uint32_t>(i) >= list.GetCount())
        return {};
    return list.GetElement(static_cast<uint32_t>(i));
}

GFF4StructView Cutscene::Curve::Key(int32_t i) const
{
    return Element(m_keys, m_keysEmbedded, KeysLabel, i);
}

GFF4StructView Cutscene::Curve::Segment(int32_t i) const
{
    return Element(m_segments, m_segmentsEmbedded, SegmentsLabel, i);
}

int32_t Cutscene::Curve::GetKeyCount() const
{
    return m_keyCount;
}

float Cutscene::Curve::GetKeyTime(int32_t i) const
{
    const GFF4StructView key = Key(i);
    if (key.IsEmpty())
        return 0.0f;
    return m_keysEmbedded ? key.GetFloat(m_timeField, 0.0f) : key.GetFloatByLabel(KeyTimeLabel, 0.0f);
}

float Cutscene::Curve::GetKeyValue(int32_t i) const
{
    const GFF4StructView key = Key(i);
    if (key.IsEmpty())
        return 0.0f;
    return m_keysEmbedded ? key.GetFloat(m_valueField, 0.0f) : key.GetFloatByLabel(KeyValueLabel, 0.0f);
}

float Cutscene::Curve::Evaluate(float time) const
{
    const int32_t n = m_keyCount;
    if (n == 0)
        return m_defaultValue;
    if (time <= GetKeyTime(0))
        return GetKeyValue(0);
    if (time >= GetKeyTime(n - 1))
        return GetKeyValue(n - 1);
    int32_t s = 0;
    const double t = time;
    for (int32_t k = 1; k < n; ++k)
    {
        const double keyTime = GetKeyTime(k);
        if (keyTime > t - KeyHitTolerance && keyTime < t + KeyHitTolerance)
            return GetKeyValue(k);
        if (t < keyTime)
        {
            s = k - 1;
            break;
        }
    }
    return EvaluateSegment(s, time);
}

float Cutscene::Curve::EvaluateSegment(int32_t s, float time) const
{
    const GFF4StructView segment = Segment(s);
    const uint8_t kind = SegmentKind(segment);
    const float t0 = GetKeyTime(s);
    const float v0 = GetKeyValue(s);
    switch (kind)
    {
    case Step:
        return v0;
    case Linear:
    {
        const float t1 = GetKeyTime(s + 1);
        const float v1 = GetKeyValue(s + 1);
        // Two keys at one time would divide by zero: the segment holds its first value.
        const float dt = t1 - t0;
        if (!(dt > ShortestSegment))
            return v0;
        const float u = (time - t0) / dt;
        return v0 + (v1 - v0) * u;
    }
    case Bezier:
    {
        return BezierSegment::Evaluate(MakeBezier(s, segment), time);
    }
    default:
        return m_defaultValue;
    }
}

uint8_t Cutscene::Curve::SegmentKind(const GFF4StructView& segment) const
{
    // An absent segment record reads as a Bezier segment.
    if (segment.IsEmpty())
        return Bezier;
    return m_segmentsEmbedded ? segment.GetUInt8(m_kindField, Bezier) : segment.GetUInt8ByLabel(InterpolationLabel, Bezier);
}

BezierSegment Cutscene::Curve::MakeBezier(int32_t s, const GFF4StructView& segment) const
{
    BezierSegment bezier;
    bezier.p0 = {GetKeyTime(s), GetKeyValue(s)};
    // A missing control point stands at (0, 0).
    const GFF4StructView first = ControlPoint(segment, FirstControlLabel);
    const GFF4StructView second = ControlPoint(segment, SecondControlLabel);
    if (!first.IsEmpty())
        bezier.p1 = {first.GetFloatByLabel(KeyTimeLabel, 0.0f), first.GetFloatByLabel(KeyValueLabel, 0.0f)};
    if (!second.IsEmpty())
        bezier.p2 = {second.GetFloatByLabel(KeyTimeLabel, 0.0f), second.GetFloatByLabel(KeyValueLabel, 0.0f)};
    bezier.p3 = {GetKeyTime(s + 1), GetKeyValue(s + 1)};
    return bezier;
}

float Cutscene::Curve::EvaluateSlope(float time) const
{
    const int32_t n = m_keyCount;
    if (n <= 1)
        return 0.0f;
    const float first = GetKeyTime(0);
    const float last = GetKeyTime(n - 1);
    if (time <= first)
        time = first;
    else if (time >= last)
        time = last;
    int32_t s = 0;
    for (int32_t k = 1; k < n; ++k)
    {
        if (time <= GetKeyTime(k))
        {
            s = k - 1;
            break;
        }
    }
    const float t0 = GetKeyTime(s);
    const float dt = GetKeyTime(s + 1) - t0;
    if (!(dt > ShortestSegment))
        return 0.0f;
    const GFF4StructView segment = Segment(s);
    const uint8_t kind = SegmentKind(segment);
    if (kind == Linear)
        return (GetKeyValue(s + 1) - GetKeyValue(s)) / dt;
    if (kind != Bezier)
        return 0.0f;
    return BezierSegment::EvaluateSlope(MakeBezier(s, segment), time) / dt;
}
}
