/*
 * Samples compressed animation tracks at a 16-bit position. Each track type's Sample passes the
 * position and a caller-owned cursor to a sampler for its kind of value, which has FindKeys choose
 * two keys and a blend factor, decodes both and interpolates. The cursor remembers the key last
 * reached, so playback in small steps moves over few keys in either direction; keep one per track
 * and playback. Keys are a 16-bit time followed by the value, and must be sorted by time for the
 * walk to work.
 */
#include "animation/TrackSampling.h"

#include "base/binary/LittleEndian.h"
#include "base/math/FastMath.h"

namespace
{
// Bytes per key, indexed by format and including the two bytes of time. Zero marks a format
// without a key size here.
constexpr uint32_t TrackKeySizes[] = {0, 18, 6, 8, 10, 0, 14, 18, 6, 6, 18, 0};

uint16_t KeyTimeAt(const Animation::TrackView& track, uint32_t index)
{
    return YDBase::LoadLE<uint16_t>(track.keys + static_cast<size_t>(index) * track.keySize);
}

const uint8_t* KeyValueAt(const Animation::TrackView& track, uint32_t index)
{
    // Skips the 16-bit time at the front of the key.
    return track.keys + static_cast<size_t>(index) * track.keySize + 2;
}

float KeyFloat(const uint8_t* value, uint32_t lane)
{
    return YDBase::LoadLE<float>(value + 4 * lane);
}

// (1 - f) a + f b over the first `lanes` floats of two key values.
Math::Vector4f LerpKeyFloats(const uint8_t* a, const uint8_t* b, float f, uint32_t lanes)
{
    // Lanes that are not read stay 0, so a three-float key is never read past its value.
    float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < lanes; ++i)
        out[i] = (1.0f - f) * KeyFloat(a, i) + f * KeyFloat(b, i);
    return {out[0], out[1], out[2], out[3]};
}

// A stored field of the compressed rotations, m its largest value: (field - m / 2) x (sqrt 2 / m).
template <uint32_t Max>
float UnpackRotationField(uint64_t field)
{
    // Centres the field on zero and scales it to plus or minus 1 / sqrt 2, the most a component
    // can reach when a larger one was dropped. With Max 1023, field 0 gives about -0.707 and field
    // 1023 about 0.707.
    constexpr float half = static_cast<float>(Max) / 2.0f;
    constexpr float scale = 1.41421356237f / static_cast<float>(Max);
    return (static_cast<float>(field) - half) * scale;
}

// Rebuilds the dropped component and puts it where `dropped` says.
Math::Quaternion AssembleRotation(uint32_t dropped, float q1, float q2, float q3)
{
    // A unit quaternion's squares sum to 1, so the dropped component is the root of what is left:
    // three components of 0.5 leave 0.25 and give about 0.5. Rounding can push the sum past 1,
    // hence the zero case. The root is taken as positive.
    const float rest = 1.0f - (q1 * q1 + q2 * q2 + q3 * q3);
    const float r = rest > 0.0f ? rest * Math::ReciprocalSqrtEstimate(rest) : 0.0f;
    switch (dropped & 3)
    {
    case 0: return {r, q1, q2, q3};
    case 1: return {q1, r, q2, q3};
    case 2: return {q1, q2, r, q3};
    default: return {q1, q2, q3, r};
    }
}

Math::Quaternion DecodeRotationKey(const uint8_t* value, uint32_t keySize)
{
    // Sizes include the two bytes of time, so 10, 8 and 6 mean 64, 48 and 32 bits of packed
    // rotation.
    switch (keySize)
    {
    case 18: return {KeyFloat(value, 0), KeyFloat(value, 1), KeyFloat(value, 2), KeyFloat(value, 3)};
    case 10: return Animation::DecodeRotation64(value);
    case 8: return Animation::DecodeRotation48(value);
    default: return Animation::DecodeRotation32(value);
    }
}

Math::Vector4f MaskOf(const void* data)
{
    // No mask means every component passes unchanged.
    if (!data)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    const float* mask = static_cast<const float*>(data);
    return {mask[0], mask[1], mask[2], mask[3]};
}

// A float binding's value is one float; the others take four.
void StoreSample(const Math::Vector4f& value, int32_t kind, float* out)
{
    out[0] = value.x;
    if (kind == 0)
        return;
    out[1] = value.y;
    out[2] = value.z;
    out[3] = value.w;
}
}

namespace Animation
{
uint32_t KeySizeOfFormat(uint32_t format)
{
    return format < std::size(TrackKeySizes) ? TrackKeySizes[format] : 0;
}

// Walks from the cursor to the key at or beyond the position in the direction of travel. B is that
// key and A the one passed before it, so A is the later key when moving backward. With keys at 0,
// 100 and 200 and the cursor on 0, position 150 blends keys 1 and 2 by about 0.5; position 120
// next walks back and blends keys 2 and 1 by about 0.8.
bool FindKeys(const TrackView& track, const uint8_t*& valueA, const uint8_t*& valueB, float& factor,
              uint16_t position, uint16_t& cursor)
{
    const uint32_t count = track.keyCount;
    if (count == 0 || !track.keys)
        return false;
    // A cursor left from a track with more keys is brought back into range.
    uint32_t n = cursor < count ? cursor : count - 1;
    uint32_t k = n;
    uint32_t p = (n + 1) % count;
    const int32_t t = position;
    // Signed 32-bit arithmetic keeps negative distances, which 16-bit times could not hold.
    const int32_t d = t - KeyTimeAt(track, k);
    // Half the scale or more away counts as a wrap: forward past the end lands near the start.
    const bool forward = d >= 0 ? d <= 32767 : -d > 32767;
    if (forward)
    {
        // Moving forward to a smaller time is a wrap: from a key at 65000, position 100 restarts
        // at the first key, with the old key as the one before it.
        if (t < KeyTimeAt(track, k))
        {
            p = k;
            k = n = 0;
        }
        while (n + 1 < count && KeyTimeAt(track, k) < t)
        {
            p = k;
            k = ++n;
        }
    }
    else
    {
        // The mirror case: moving backward to a larger time wraps past the start, so the walk
        // resumes from the last key.
        if (t > KeyTimeAt(track, k))
        {
            p = k;
            k = n = count - 1;
        }
        while (n > 0 && KeyTimeAt(track, k) > t)
        {
            p = k;
            k = --n;
        }
    }
    const int32_t timeP = KeyTimeAt(track, p);
    const int32_t span = KeyTimeAt(track, k) - timeP;
    // Keys of one time (a single key among them) leave no span to divide: the key found holds.
    factor = span == 0 ? 1.0f : static_cast<float>(t - timeP) * Math::FastReciprocal(static_cast<float>(span));
    valueA = KeyValueAt(track, p);
    valueB = KeyValueAt(track, k);
    cursor = static_cast<uint16_t>(n);
    return true;
}

float SampleFloat(const TrackView& track, uint16_t position, uint16_t& cursor)
{
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float f = 0.0f;
    if (!FindKeys(track, a, b, f, position, cursor))
        return 0.0f;
    return (1.0f - f) * KeyFloat(a, 0) + f * KeyFloat(b, 0);
}

Math::Vector4f SampleVector(const TrackView& track, uint16_t position, uint16_t& cursor, const Math::Vector4f& mask)
{
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float f = 0.0f;
    if (!FindKeys(track, a, b, f, position, cursor))
        return {};
    // Only three floats are blended; the mask then scales each axis and the fourth component is
    // always 0.
    const Math::Vector4f v = LerpKeyFloats(a, b, f, 3);
    return {v.x * mask.x, v.y * mask.y, v.z * mask.z, 0.0f};
}

Math::Vector4f SampleColour(const TrackView& track, uint16_t position, uint16_t& cursor)
{
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float f = 0.0f;
    if (!FindKeys(track, a, b, f, position, cursor))
        return {};
    return LerpKeyFloats(a, b, f, 4);
}

Math::Quaternion SampleRotation(const TrackView& track, uint16_t position, uint16_t& cursor)
{
    const uint32_t size = track.keySize;
    // Rejects other sizes before any key is read, which is why the decoder may treat its default
    // case as the 6-byte key.
    if (size != 18 && size != 10 && size != 8 && size != 6)
        return Math::Quaternion::Identity();
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float f = 0.0f;
    if (!FindKeys(track, a, b, f, position, cursor))
        return Math::Quaternion::Identity();
    Math::Quaternion out;
    return Math::QuaternionInterpolate(out, DecodeRotationKey(a, size), DecodeRotationKey(b, size), f);
}

Math::Quaternion DecodeRotation32(const uint8_t* value)
{
    const uint32_t v = YDBase::LoadLE<uint32_t>(value);
    // The low two bits name the dropped component; the three 10-bit fields follow from the top
    // bits down.
    return AssembleRotation(v & 3, UnpackRotationField<1023>((v >> 22) & 1023),
                            UnpackRotationField<1023>((v >> 12) & 1023), UnpackRotationField<1023>((v >> 2) & 1023));
}

Math::Quaternion DecodeRotation48(const uint8_t* value)
{
    const uint16_t u0 = YDBase::LoadLE<uint16_t>(value);
    const uint16_t u1 = YDBase::LoadLE<uint16_t>(value + 2);
    const uint16_t u2 = YDBase::LoadLE<uint16_t>(value + 4);
    // The index is split over the lowest bits of the first two words, the first counting 2.
    // Masking that bit out instead of shifting keeps these fields on the same 16-bit scale as the
    // third.
    return AssembleRotation(2u * (u0 & 1u) + (u1 & 1u), UnpackRotationField<65535>(u0 & 0xFFFEu),
                            UnpackRotationField<65535>(u1 & 0xFFFEu), UnpackRotationField<65535>(u2));
}

Math::Quaternion DecodeRotation64(const uint8_t* value)
{
    const uint64_t v = YDBase::LoadLE<uint64_t>(value);
    // Two index bits and fields of 21, 21 and 20 bits fill the 64, so the last field needs its own
    // maximum.
    return AssembleRotation(static_cast<uint32_t>(v & 3), UnpackRotationField<2097151>((v >> 43) & 2097151),
                            UnpackRotationField<2097151>((v >> 22) & 2097151),
                            UnpackRotationField<1048575>((v >> 2) & 1048575));
}

template <>
void FloatTrack::Sample(const GraphicsStructures::SampleKey& key, uint16_t& state, const void*, int32_t kind, float* out)
{
    // The key's first member is the position and the binding's state is the search cursor, updated
    // in place.
    StoreSample({SampleFloat(*m_view, key.first, state), 0.0f, 0.0f, 0.0f}, kind, out);
}

template <>
void VectorTrack::Sample(const GraphicsStructures::SampleKey& key, uint16_t& state, const void* data, int32_t kind,
                         float* out)
{
    // For vectors the binding's data is an optional mask of four floats.
    StoreSample(SampleVector(*m_view, key.first, state, MaskOf(data)), kind, out);
}

template <>
void ColourTrack::Sample(const GraphicsStructures::SampleKey& key, uint16_t& state, const void*, int32_t kind, float* out)
{
    StoreSample(SampleColour(*m_view, key.first, state), kind, out);
}

template <>
void RotationTrack::Sample(const GraphicsStructures::SampleKey& key, uint16_t& state, const void*, int32_t kind,
                           float* out)
{
    StoreSample(SampleRotation(*m_view, key.first, state), kind, out);
}
}
