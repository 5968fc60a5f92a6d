#pragma once
// Root motion: the two extra tracks of an animation that moves the whole character, read straight
// from the bytes of a loaded animation resource by time in milliseconds. "gob_gobtranslation"
// holds keys of four floats (time in seconds, x, y, z): where the root is relative to the start;
// "gob_gobrotation" keys of five (time, x, y, z, w): how it is turned. Both are tracks of the
// resource's track list, found by their exact name; their key field holds a count of floats and
// then the floats.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <span>

namespace Animation
{
using AnimationBytes = std::span<const uint8_t>;

// The length (root field 4009, seconds) in milliseconds, truncated toward zero; 0 without the
// field, for no number, and held to the 32-bit range.
int32_t GetLengthMs(AnimationBytes bytes);
// Root field 4008: the animation moves its character.
bool HasRootMotion(AnimationBytes bytes);
// The root track sampled at the time: before the first key (or on a track of one key) the first,
// at or after the last key the last. False, leaving the output alone, without the track or its floats.
bool GetRootRotation(AnimationBytes bytes, int32_t timeMs, Math::Quaternion& out);
bool GetRootTranslation(AnimationBytes bytes, int32_t timeMs, Math::Vector3f& out);
// base + (baseRotation applied to the root translation) x scale, the translation (0, 0, 0) when
// there is none. False without the translation; the output is left alone for bytes that are no
// animation.
bool GetRootPosition(AnimationBytes bytes, int32_t timeMs, const Math::Vector3f& base,
                     const Math::Quaternion& baseRotation, float scale, Math::Vector3f& out);
// The facing (second axis) of root rotation x base rotation; the root rotation's yaw, pitch and
// roll are scaled by the weight unless it is exactly 1. False without the rotation.
bool GetRootFacing(AnimationBytes bytes, int32_t timeMs, const Math::Quaternion& baseRotation, float weight,
                   Math::Vector3f& out);
// The root rotation at the end turns the character about its vertical axis.
bool HasRootRotation(AnimationBytes bytes);

// What a model keeps of an animation that moves it: the bytes (held loaded by the handle), the
// caller's value and the root translation at the start and at the end.
struct RootMotionRecord
{
    RootMotionRecord(const YDResMan::ResourceHandle& resource, int32_t value);

    AnimationBytes bytes;
    YDResMan::ResourceHandle resource;
    int32_t value = 0;
    Math::Vector4f start;
    Math::Vector4f end;
};
}
