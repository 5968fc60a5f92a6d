/*
 * Copies a keyed curve record into parallel arrays of times, values and segments, then answers
 * value and slope queries from those arrays alone. The constructor does the document reading,
 * through a list reader that handles embedded and referenced elements alike. A query finds the
 * segment around the asked time, and the segment's kind decides the formula. Segment s runs from
 * key s to key s + 1, so both queries deal with short curves and with times outside the keys
 * before they use s + 1. Keys stay in document order, and the searches rely on their times
 * ascending.
 */
#include "story/cutscene/CutsceneCurve.h"

#include "story/StoryGffLists.h"
#include "world/actions/BezierSegment.h"

namespace YD
{
namespace
{
// A key this close to the asked time is hit exactly (compared in double precision).
constexpr double KeyHitTolerance = 0.0001;
// A segment this short has no slope, and a linear one gives its first key's value.
constexpr float ShortestSegment = 0.000001f;

// The control point of a segment record: an embedded struct, or a struct it refers to.
GFF4StructView CurveControlPoint(const GFF4StructView& segment, uint32_t label)
{
    // An empty view comes back for an empty segment, an absent field, a field that is no struct
    // and a list. The constructor then leaves that control point at (0, 0).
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
    // A reference is read as a list view whose first element is the struct referred to; an empty
    // list is a reference to nothing.
    const GFF4ListView referenced = segment.GetStructField(entry);
    return referenced.IsEmpty() ? GFF4StructView() : referenced.GetElement(0);
}

bool IsEmbeddedStructList(const GFF4ListView& list)
{
    // References and generics are ruled out because their elements need not share the one layout
    // that the constructor looks fields up in.
    const uint32_t type = list.GetElementType();
    return !list.IsEmpty() && GFF4::IsStruct(type) && !GFF4::IsReference(type) && !GFF4::IsGeneric(type);
}

// One list of a curve record read element by element: embedded structs through the list, with the
// element layout found once, anything else through the generic list reader.
class CurveListReader
{
public:
    CurveListReader(const GFF4StructView& owner, uint32_t label)
        : m_owner(owner), m_label(label), m_list(owner.GetListByLabel(label)), m_embedded(IsEmbeddedStructList(m_list))
    {
    }

    bool IsEmbedded() const { return m_embedded; }
    GFF4StructDef GetElementDef() const { return m_list.GetElementDef(); }

    // Empty past the list.
    GFF4StructView Element(uint32_t i) const
    {
        if (!m_embedded)
            return StoryGff::ListElement(m_owner, m_label, i);
        return i < m_list.GetCount() ? m_list.GetElement(i) : GFF4StructView();
    }

private:
    GFF4StructView m_owner;
    uint32_t m_label;
    GFF4ListView m_list;
    bool m_embedded;
};
}

Cutscene::Curve::Curve(const GFF4StructView& record)
{
    if (record.IsEmpty())
        return;
    // The default value is read before the keys, so a record without keys still evaluates to it.
    m_defaultValue = record.GetFloatByLabel(DefaultValueLabel, 0.0f);
    // The key list sets the size of all three arrays: extra segment records are ignored, missing
    // ones keep the defaults.
    const uint32_t count = StoryGff::ListCount(record, KeysLabel);
    const CurveListReader keys(record, KeysLabel);
    const CurveListReader segments(record, SegmentsLabel);
    // These stay unset unless the list is embedded, so the loop uses them only behind the matching
    // IsEmbedded test.
    GFF4FieldRef timeField;
    GFF4FieldRef valueField;
    GFF4FieldRef kindField;
    if (keys.IsEmbedded())
    {
        const GFF4StructDef key = keys.GetElementDef();
        timeField = key.FindField(KeyTimeLabel);
        valueField = key.FindField(KeyValueLabel);
    }
    if (segments.IsEmbedded())
        kindField = segments.GetElementDef().FindField(InterpolationLabel);

    // An absent key reads as time 0 and value 0, an absent segment record as a Bezier segment.
    m_times.assign(count, 0.0f);
    m_values.assign(count, 0.0f);
    m_segments.assign(count, Segment());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const GFF4StructView key = keys.Element(i); !key.IsEmpty())
        {
            m_times[i] = keys.IsEmbedded() ? key.GetFloat(timeField, 0.0f) : key.GetFloatByLabel(KeyTimeLabel, 0.0f);
            m_values[i] = keys.IsEmbedded() ? key.GetFloat(valueField, 0.0f) : key.GetFloatByLabel(KeyValueLabel, 0.0f);
        }
        const GFF4StructView segment = segments.Element(i);
        if (segment.IsEmpty())
            continue;
        Segment& copy = m_segments[i];
        copy.kind = segments.IsEmbedded() ? segment.GetUInt8(kindField, Bezier)
                                          : segment.GetUInt8ByLabel(InterpolationLabel, Bezier);
        if (const GFF4StructView first = CurveControlPoint(segment, FirstControlLabel); !first.IsEmpty())
        {
            copy.firstTime = first.GetFloatByLabel(KeyTimeLabel, 0.0f);
            copy.firstValue = first.GetFloatByLabel(KeyValueLabel, 0.0f);
        }
        if (const GFF4StructView second = CurveControlPoint(segment, SecondControlLabel); !second.IsEmpty())
        {
            copy.secondTime = second.GetFloatByLabel(KeyTimeLabel, 0.0f);
            copy.secondValue = second.GetFloatByLabel(KeyValueLabel, 0.0f);
        }
    }
}

float Cutscene::Curve::Evaluate(float time) const
{
    const int32_t n = GetKeyCount();
    if (n == 0)
        return m_defaultValue;
    const float* times = m_times.data();
    if (time <= times[0])
        return m_values[0];
    // A lone key has returned by here whatever the time, so the search below has at least two
    // keys.
    if (time >= times[n - 1])
        return m_values[static_cast<size_t>(n - 1)];
    int32_t s = 0;
    // Doubles keep the tolerance meaningful late in a cutscene: near 3000 seconds neighbouring
    // floats lie about 0.00024 apart, and adding 0.0001 in float would round away.
    const double t = time;
    for (int32_t k = 1; k < n; ++k)
    {
        const double keyTime = times[k];
        // The hit test comes before the segment test, so a step already gives the next key's value
        // just before it: with a key at 2, time 1.99995 returns that key's value.
        if (keyTime > t - KeyHitTolerance && keyTime < t + KeyHitTolerance)
            return m_values[static_cast<size_t>(k)];
        // The first later key ends the segment: with keys at 0, 2 and 5, time 3 stops at k = 2 and
        // gives s = 1.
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
    const Segment& segment = m_segments[static_cast<size_t>(s)];
    const float t0 = GetKeyTime(s);
    const float v0 = GetKeyValue(s);
    switch (segment.kind)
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
        // With keys (2, 10) and (4, 20), time 3 gives u = 0.5 and the value 15.
        const float u = (time - t0) / dt;
        return v0 + (v1 - v0) * u;
    }
    case Bezier:
        return BezierSegment::Evaluate(MakeBezier(s), time);
    // A kind outside the three known ones gives the curve's default value here, and a slope of 0
    // in EvaluateSlope.
    default:
        return m_defaultValue;
    }
}

// Control points are used as stored, in the same absolute time and value as the keys, not as
// offsets from them. s + 1 must be a key, or the end point would read as (0, 0).
BezierSegment Cutscene::Curve::MakeBezier(int32_t s) const
{
    const Segment& segment = m_segments[static_cast<size_t>(s)];
    BezierSegment bezier;
    bezier.p0 = {GetKeyTime(s), GetKeyValue(s)};
    bezier.p1 = {segment.firstTime, segment.firstValue};
    bezier.p2 = {segment.secondTime, segment.secondValue};
    bezier.p3 = {GetKeyTime(s + 1), GetKeyValue(s + 1)};
    return bezier;
}

float Cutscene::Curve::EvaluateSlope(float time) const
{
    const int32_t n = GetKeyCount();
    if (n <= 1)
        return 0.0f;
    const float first = m_times[0];
    const float last = m_times[static_cast<size_t>(n - 1)];
    // Outside the keys the slope is that of the nearest end, although Evaluate holds the value
    // constant there.
    if (time <= first)
        time = first;
    else if (time >= last)
        time = last;
    int32_t s = 0;
    for (int32_t k = 1; k < n; ++k)
    {
        // A time exactly on an inner key takes the segment that ends there: with keys at 0, 1 and
        // 3, time 1 gives s = 0.
        if (time <= m_times[static_cast<size_t>(k)])
        {
            s = k - 1;
            break;
        }
    }
    const float t0 = GetKeyTime(s);
    const float dt = GetKeyTime(s + 1) - t0;
    // The negated test also turns away a negative or NaN length, so both divisions below have a
    // positive divisor.
    if (!(dt > ShortestSegment))
        return 0.0f;
    const uint8_t kind = m_segments[static_cast<size_t>(s)].kind;
    if (kind == Linear)
        return (GetKeyValue(s + 1) - GetKeyValue(s)) / dt;
    if (kind != Bezier)
        return 0.0f;
    return BezierSegment::EvaluateSlope(MakeBezier(s), time) / dt;
}
}
