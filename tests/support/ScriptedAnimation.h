#pragma once
// An animation as the alignment record reads it, with a scripted length, a root translation that
// grows linearly with time and a root rotation that turns at steady rates; it records the times
// at which its root translation was read.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "world/actions/AnimationAlignment.h"

#include <vector>

namespace QmTest
{
struct ScriptedAnimation final : IAlignedAnimation
{
    bool IsLoaded() const override { return loaded; }
    int32_t GetLengthMs() const override { return length; }
    Math::Vector4f GetRootTranslation(int32_t milliseconds) const override
    {
        reads.push_back(milliseconds);
        const float t = static_cast<float>(milliseconds);
        return {velocity.x * t, velocity.y * t, velocity.z * t, 0.0f};
    }
    Math::Quaternion GetRootRotation(int32_t milliseconds) const override
    {
        const float t = static_cast<float>(milliseconds);
        return Math::QuaternionFromEulerDegrees(headingPerMs * t, pitchPerMs * t, 0.0f);
    }

    bool loaded = true;
    int32_t length = 1000;
    // Units and degrees per millisecond.
    Math::Vector3f velocity{0.0f, 0.0f, 0.0f};
    float headingPerMs = 0.0f;
    float pitchPerMs = 0.0f;
    mutable std::vector<int32_t> reads;
};
}
