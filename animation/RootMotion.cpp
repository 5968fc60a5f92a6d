/*
 * Samples the root rotation and translation tracks of an animation straight from its GFF4 bytes,
 * keeping no state between calls. A sample finds the track by name, views its keys as packed
 * floats and picks the key or the pair of keys around the time; a held key is returned as it is, a
 * pair is interpolated. The position and facing queries apply such a sample to the caller's base
 * pose, and the record samples the translation at time 0 and at the animation's length. The key
 * search scans from the front and relies on keys sorted by time.
 */
#include "animation/RootMotion.h"

#include "animation/AnimationResourceData.h"
#include "animation/ModelAnimation.h"
#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4StructView.h"

#include <cmath>
#include <string_view>

namespace
{
constexpr std::u16string_view RootRotationTrack = u"gob_gobrotation";
constexpr std::u16string_view RootTranslationTrack = u"gob_gobtranslation";

// A view into the animation's bytes that owns nothing, so it must not outlive them. Lane 0 of each
// key is its time in seconds, the value lanes follow.
struct RootKeys
{
    const uint8_t* floats = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;

    float At(uint32_t key, uint32_t lane) const
    {
        // With a stride of 5, lane 1 of key 2 is float 11, at byte 44. The product is widened
        // first so that it cannot wrap at 32 bits.
        return YDBase::LoadLE<float>(floats + 4 * (static_cast<size_t>(key) * stride + lane));
    }
};

// The keys of the named root track; count 0 when there is none or it holds no whole key.
RootKeys FindRootKeys(Animation::AnimationBytes bytes, std::u16string_view name, uint32_t stride)
{
    if (!Animation::IsAnimationData(bytes))
        return {};
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    const GFF4ListView tracks = root.GetListByLabel(Animation::AnimationFields::Tracks);
    for (uint32_t i = 0; i < tracks.GetCount(); ++i)
    {
        const GFF4StructView track = tracks.GetElement(i);
        if (std::u16string_view(track.GetStringByLabel(Animation::AnimationFields::TrackName, {}).c_str()) != name)
            continue;
        const Animation::CountedBlock block = Animation::FindCountedBlock(track, Animation::AnimationFields::Keys, 4);
        if (!block.first)
            return {};
        // The block counts floats, not keys; the division drops a partial key at the end, so 13
        // floats at stride 4 make 3 keys.
        return {block.first, block.count / stride, stride};
    }
    return {};
}

// The keys around a time: before the first key (or on a track of one key) the first holds alone,
// at or after the last key the last.
struct RootKeySpan
{
    Math::Vector4f a;
    Math::Vector4f b;
    // The sampled time, then the times of a and b, all in seconds. While held is true, b and t1
    // are not filled in and must not be used.
    float x = 0.0f;
    float t0 = 0.0f;
    float t1 = 0.0f;
    bool held = true;
};

// Lane 0 is the time, so values start at lane 1. Only keys of five floats have a fourth value;
// reading it from a key of four would take the next key's time.
Math::Vector4f RootKeyValue(const RootKeys& keys, uint32_t key)
{
    return {keys.At(key, 1), keys.At(key, 2), keys.At(key, 3), keys.stride == 5 ? keys.At(key, 4) : 0.0f};
}

// False without the track or a whole key.
bool FindRootKeySpan(Animation::AnimationBytes bytes, std::u16string_view name, uint32_t stride, int32_t timeMs,
                     RootKeySpan& span)
{
    const RootKeys keys = FindRootKeys(bytes, name, stride);
    if (keys.count == 0)
        return false;
    span.x = static_cast<float>(timeMs) / 1000.0f;
    // The last key is the default, and stays so if no later key is found. For keys at 0, 0.5 and 1
    // s and a time of 700 ms, the scan stops at key 2, making a key 1 and b key 2.
    uint32_t at = keys.count - 1;
    if (keys.count == 1 || span.x < keys.At(0, 0))
        at = 0;
    else
        for (uint32_t i = 1; i < keys.count; ++i)
            if (span.x < keys.At(i, 0))
            {
                // Here the time is at or after the previous key and before this one, so t1 is
                // greater than t0 and callers may divide by the difference.
                span.held = false;
                span.b = RootKeyValue(keys, i);
                span.t1 = keys.At(i, 0);
                at = i - 1;
                break;
            }
    span.a = RootKeyValue(keys, at);
    span.t0 = keys.At(at, 0);
    return true;
}
}

namespace Animation
{
int32_t GetLengthMs(AnimationBytes bytes)
{
    if (!IsAnimationData(bytes))
        return 0;
    const float seconds = GFF4StructView::GetRootStruct(bytes.data(), bytes.size())
                              .GetFloatByLabel(AnimationFields::Length, 0.0f);
    // Widened to double so that the 32-bit limits compared with below are represented exactly.
    const double ms = static_cast<double>(seconds) * 1000.0;
    // A length that is no number, or one past what 32 bits of milliseconds hold, must not reach
    // the conversion, which would be undefined.
    if (std::isnan(ms))
        return 0;
    if (ms >= 2147483647.0)
        return INT32_MAX;
    if (ms <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(ms);
}

bool HasRootMotion(AnimationBytes bytes)
{
    if (!IsAnimationData(bytes))
        return false;
    return GFF4StructView::GetRootStruct(bytes.data(), bytes.size()).GetUInt8ByLabel(AnimationFields::RootMotion, 0) != 0;
}

bool GetRootRotation(AnimationBytes bytes, int32_t timeMs, Math::Quaternion& out)
{
    RootKeySpan span;
    if (!FindRootKeySpan(bytes, RootRotationTrack, 5, timeMs, span))
        return false;
    const Math::Quaternion a(span.a);
    if (span.held)
    {
        out = a;
        return true;
    }
    // A quaternion and its negation are the same rotation, so flipping b when the dot product is
    // negative changes the path of the blend but not its end.
    Math::Quaternion b(span.b);
    // The shorter way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
        b = Math::Quaternion(-b.x, -b.y, -b.z, -b.w);
    Math::QuaternionInterpolate(out, a, b, (span.x - span.t0) / (span.t1 - span.t0));
    return true;
}

bool GetRootTranslation(AnimationBytes bytes, int32_t timeMs, Math::Vector3f& out)
{
    RootKeySpan span;
    if (!FindRootKeySpan(bytes, RootTranslationTrack, 4, timeMs, span))
        return false;
    if (span.held)
    {
        out = span.a.XYZ();
        return true;
    }
    // Each key is weighted by the time to the opposite one. At 0.7 s between keys at 0.5 and 1 s,
    // the weights are 0.3 / 0.5 = 0.6 for a and 0.4 for b.
    const float before = span.t1 - span.x;
    const float after = span.x - span.t0;
    const float seconds = span.t1 - span.t0;
    out = Math::Vector3f((before * span.a.x + after * span.b.x) / seconds, (before * span.a.y + after * span.b.y) / seconds,
                         (before * span.a.z + after * span.b.z) / seconds);
    return true;
}

bool GetRootPosition(AnimationBytes bytes, int32_t timeMs, const Math::Vector3f& base,
                     const Math::Quaternion& baseRotation, float scale, Math::Vector3f& out)
{
    if (!IsAnimationData(bytes))
        return false;
    Math::Vector3f t(0.0f, 0.0f, 0.0f);
    // On failure t keeps its zeros, so the output becomes the base position itself while the
    // result still reports the missing track.
    const bool found = GetRootTranslation(bytes, timeMs, t);
    const Math::Vector3f moved = Math::QuaternionRotate(baseRotation, t);
    out = Math::Vector3f(base.x + moved.x * scale, base.y + moved.y * scale, base.z + moved.z * scale);
    return found;
}

bool GetRootFacing(AnimationBytes bytes, int32_t timeMs, const Math::Quaternion& baseRotation, float weight,
                   Math::Vector3f& out)
{
    if (!IsAnimationData(bytes))
        return false;
    Math::Quaternion r;
    const bool found = GetRootRotation(bytes, timeMs, r);
    // A weight of exactly 1 skips the trip through Euler angles, which would add rounding to the
    // sampled rotation.
    if (weight != 1.0f)
        r = Math::QuaternionFromEulerDegrees(r.GetYaw() * weight, r.GetPitchDegrees() * weight,
                                             r.GetRollDegrees() * weight);
    out = Math::QuaternionMultiply(r, baseRotation).GetYAxis();
    return found;
}

bool HasRootRotation(AnimationBytes bytes)
{
    Math::Quaternion r;
    // Only yaw is tested, and only at the animation's length; a turn that comes back to its start
    // by then does not count.
    return GetRootRotation(bytes, GetLengthMs(bytes), r) && std::fabs(r.GetYaw()) > 1e-6f;
}

RootMotionRecord::RootMotionRecord(const YDResMan::ResourceHandle& handle, int32_t callerValue)
    : resource(handle), value(callerValue)
{
    // Taken from the record's own handle, not from the argument, so the view refers to data this
    // record holds. Without data the span stays empty.
    if (const uint8_t* data = resource.GetData())
        bytes = AnimationBytes(data, resource.GetSize());
    Math::Vector3f at(0.0f, 0.0f, 0.0f);
    if (GetRootTranslation(bytes, 0, at))
        start = Math::Vector4f(at, 0.0f);
    at = Math::Vector3f(0.0f, 0.0f, 0.0f);
    // Start and end are set separately, each only when its sample succeeds.
    if (GetRootTranslation(bytes, GetLengthMs(bytes), at))
        end = Math::Vector4f(at, 0.0f);
}
}
