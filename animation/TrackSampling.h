#pragma once
// Sampling the keyed tracks of an animation resource. A track is a run of keys read in place from
// the resource: each key a 16-bit little-endian time (0 the start, 65535 the end of the animation)
// followed by its value. A float key holds one float (6 bytes), a vector key three (14), a colour
// key four (18); a rotation key holds four floats (18) or a compressed rotation of 10, 8 or 6
// bytes. Every binding of a channel keeps a cursor on the key it last found, so that a search from
// one frame to the next moves one key or none.
//
// Sampling allocates nothing and runs on the worker threads; the estimates it uses come from
// base/math/FastMath.h, so every machine computes the same bits.

#include "base/math/Quaternion.h"
#include "graphics/scene/ObjectServices.h"

#include <cstdint>

namespace Animation
{
// The part of a track that the samplers read.
struct TrackView
{
    uint32_t keyCount = 0;
    float length = 0.0f;
    const uint8_t* keys = nullptr;
    uint32_t keySize = 0;
};

// The key sizes in bytes by key format code; 0 for a code the table does not hold.
uint32_t KeySizeOfFormat(uint32_t format);

// The two keys around `position` and the factor between them: the result runs from the value at
// `valueA` (factor 0) to the one at `valueB` (factor 1), each pointing past the key's time. A step
// forward (or one that wrapped past the end) searches up from the cursor, a step backward (or one
// that wrapped past the start) searches down; past the last key the factor leaves [0, 1], which
// extrapolates along the last two keys. Two keys of one time give factor 1 on the key found. A
// cursor past the count (a reused binding) starts from the last key. False, touching nothing, for
// a track without keys.
bool FindKeys(const TrackView& track, const uint8_t*& valueA, const uint8_t*& valueB, float& factor,
              uint16_t position, uint16_t& cursor);

// The samplers; a track without keys gives the neutral value of its kind (0, the zero vector, the
// zero colour, the identity rotation). The caller makes sure the key size holds the kind's value.
float SampleFloat(const TrackView& track, uint16_t position, uint16_t& cursor);
// Multiplied component-wise by the mask; the fourth lane is 0.
Math::Vector4f SampleVector(const TrackView& track, uint16_t position, uint16_t& cursor, const Math::Vector4f& mask);
Math::Vector4f SampleColour(const TrackView& track, uint16_t position, uint16_t& cursor);
// Decoded by key size (18, 10, 8 or 6); any other size gives the identity without a search.
Math::Quaternion SampleRotation(const TrackView& track, uint16_t position, uint16_t& cursor);

// The compressed rotations: the three smaller components are stored, the largest is rebuilt
// (0 when the stored three already reach length 1). `value` points at the bytes past the time.
Math::Quaternion DecodeRotation32(const uint8_t* value);
Math::Quaternion DecodeRotation48(const uint8_t* value);
Math::Quaternion DecodeRotation64(const uint8_t* value);

// The tracks as the object's bindings sample them: the slot's state is the key cursor and the
// key's first value the position. A vector track reads the blend entry's data, when it has some,
// as its four-float translation mask. A float binding takes the sample's first component.
enum class TrackKind
{
    Float,
    Vector,
    Colour,
    Rotation,
};

template <TrackKind Kind>
class KeyTrack final : public GraphicsStructures::ObjectAnimationTrack
{
public:
    explicit KeyTrack(const TrackView* view = nullptr) : m_view(view) {}
    void Sample(const GraphicsStructures::SampleKey& key, uint16_t& state, const void* data, int32_t kind,
                float* out) override;

private:
    const TrackView* m_view;
};

template <>
void KeyTrack<TrackKind::Float>::Sample(const GraphicsStructures::SampleKey&, uint16_t&, const void*, int32_t, float*);
template <>
void KeyTrack<TrackKind::Vector>::Sample(const GraphicsStructures::SampleKey&, uint16_t&, const void*, int32_t, float*);
template <>
void KeyTrack<TrackKind::Colour>::Sample(const GraphicsStructures::SampleKey&, uint16_t&, const void*, int32_t, float*);
template <>
void KeyTrack<TrackKind::Rotation>::Sample(const GraphicsStructures::SampleKey&, uint16_t&, const void*, int32_t,
                                           float*);

using FloatTrack = KeyTrack<TrackKind::Float>;
using VectorTrack = KeyTrack<TrackKind::Vector>;
using ColourTrack = KeyTrack<TrackKind::Colour>;
using RotationTrack = KeyTrack<TrackKind::Rotation>;
}
