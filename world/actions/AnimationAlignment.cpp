/*
 * Turns an animation's root motion into a world placement, while sliding and turning the placement
 * it starts from toward a target. Start zeroes the clock and resets weight and rate, so SetRate
 * and SetWeight take effect when called after it; AlignTo then opens a window measured on that
 * clock. Each Step advances the clock, moves the stored placement within the window, then lays the
 * root motion over it. Two rotations are kept: one orients the model, the other the path of its
 * root.
 */
#include "world/actions/AnimationAlignment.h"

#include "base/math/Angles.h"
#include "base/math/MathConstants.h"
#include "base/math/Truncate.h"
#include "base/math/Vector3f.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float AlignmentEpsilon = 0.000001f;

Math::Vector3f AlignmentVector3(const Math::Vector4f& v)
{
    return {v.x, v.y, v.z};
}

Math::Vector4f AlignmentVector4(const Math::Vector3f& v, float w)
{
    return {v.x, v.y, v.z, w};
}
}

namespace AlignmentMath
{
Math::Quaternion HeadingRotation(float degrees)
{
    return Math::Quaternion::FromAxisAngle(Math::Vector3f::UnitZ(), degrees * Math::RadiansPerDegree);
}

// Rotating +y by an angle gives (-sin, cos), hence cosine y and sine -x: facing (1, 0) yields
// cosine 0 and sine -1, a heading of -90 degrees. A facing with no horizontal length, or a NaN
// one, returns the default quaternion.
Math::Quaternion FacingRotation(const Math::Vector4f& facing)
{
    // The facing's own cosine and sine of the heading make the rotation: no angle in between, so
    // the per-frame callers pay neither the arctangent nor the sine and cosine.
    const float length = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    if (!(length > 0.0f))
        return {};
    return Math::QuaternionFromHeadingPitch(facing.y / length, -facing.x / length, 1.0f, 0.0f);
}

Math::Quaternion ScaleRotationAngles(const Math::Quaternion& rotation, float factor)
{
    return Math::QuaternionFromEulerDegrees(rotation.GetYaw() * factor, rotation.GetPitchDegrees() * factor,
                                            rotation.GetRollDegrees() * factor);
}
}

// The alignment window, its flags and the time scale carry over from before.
void AnimationAlignment::Start(const IAlignedAnimation* animation, const Math::Vector4f& position,
                               const Math::Quaternion& rotation, float speed)
{
    m_elapsed = 0;
    m_animation = animation && animation->IsLoaded() ? animation : nullptr;
    m_position = position;
    m_rotation = AlignmentMath::HeadingRotation(rotation.GetYaw());
    m_baseRotation = m_rotation;
    m_speed = speed;
    m_weight = 1.0f;
    m_rate = 1.0f;
}

void AnimationAlignment::SetTransform(const Math::Vector4f& position, const Math::Vector4f& direction)
{
    m_position = position;
    m_rotation = AlignmentMath::FacingRotation(direction);
    m_baseRotation = m_rotation;
}

void AnimationAlignment::Clear()
{
    if (!m_animation)
        return;
    m_elapsed = 0;
    m_animation = nullptr;
    m_alignmentEnd = 0;
    ClearFlags();
}

void AnimationAlignment::ClearFlags()
{
    m_alignPosition = 0;
    m_alignHeading = 0;
    m_hold = 0;
}

// With a total root turn of 90 degrees and a rate of 1.5, the base rotation gets 90 * 0.5 = 45
// degrees on top of the current rotation. Without an animation, a rate other than 1 leaves the
// base as it was.
void AnimationAlignment::SetRate(float rate)
{
    m_rate = rate;
    if (std::fabs(rate - 1.0f) <= AlignmentEpsilon)
        m_baseRotation = m_rotation;
    else if (m_animation)
        m_baseRotation = Math::QuaternionMultiply(
            m_rotation,
            AlignmentMath::ScaleRotationAngles(m_animation->GetRootRotation(m_animation->GetLengthMs()), rate - 1.0f));
}

// Turning both by the same amount keeps the offset SetRate put between them; the target heading
// does not turn along.
void AnimationAlignment::Rotate(const Math::Quaternion& rotation)
{
    m_rotation = Math::QuaternionMultiply(rotation, m_rotation);
    m_baseRotation = Math::QuaternionMultiply(rotation, m_baseRotation);
}

// The flag outlasts the window, so the path keeps the target heading until the flags are cleared.
Math::Quaternion AnimationAlignment::TranslationFrame() const
{
    return m_alignHeading ? AlignmentMath::HeadingRotation(m_targetHeading) : m_baseRotation;
}

// Solves Step's placement formula for the stored position: with a weighted root offset of (0, 2,
// 0), an unturned frame and position (5, 5, 0), the record moves to (5, 3, 0).
void AnimationAlignment::Rebase(const Math::Vector4f& position)
{
    if (!m_animation)
        return;
    const Math::Vector3f root = AlignmentVector3(m_animation->GetRootTranslation(m_elapsed)) * m_weight;
    m_position = AlignmentVector4(AlignmentVector3(position) - Math::QuaternionRotate(TranslationFrame(), root), position.w);
}

// endMs is a point on the elapsed clock, not a duration: 500 given at 300 elapsed leaves 200 ms.
void AnimationAlignment::AlignTo(const Math::Vector4f& position, float heading, int32_t endMs, bool alignPosition,
                                 bool alignHeading)
{
    m_targetPosition = position;
    m_targetHeading = heading;
    m_alignmentEnd = endMs;
    m_alignPosition = alignPosition ? 1 : 0;
    m_alignHeading = alignHeading ? 1 : 0;
}

bool AnimationAlignment::Step(Math::Vector4f& position, Math::Quaternion& rotation, float milliseconds)
{
    // The fraction is dropped, not carried over; a step that truncates to 0 leaves clock and
    // outputs untouched.
    const int32_t step = Math::TruncateToInt(milliseconds * m_speed * m_timeScale);
    if (step <= 0)
        return false;
    // A huge frame saturates rather than wrapping the elapsed time round.
    m_elapsed = m_elapsed > std::numeric_limits<int32_t>::max() - step ? std::numeric_limits<int32_t>::max()
                                                                        : m_elapsed + step;
    if (!m_animation && !m_hold)
        return false;

    if (m_elapsed < m_alignmentEnd)
    {
        // The window's share of this frame is taken from the frame's own time, not the scaled step.
        const float f = std::min(milliseconds / static_cast<float>(m_alignmentEnd - m_elapsed), 1.0f);
        if (m_alignPosition)
        {
            const Math::Vector3f way = AlignmentVector3(m_targetPosition) - AlignmentVector3(m_position);
            if (way.Length() > AlignmentEpsilon)
                m_position = f >= 1.0f ? AlignmentVector4(AlignmentVector3(m_targetPosition), m_position.w)
                                       : AlignmentVector4(AlignmentVector3(m_position) + way * f, m_position.w);
        }
        if (m_alignHeading)
        {
            // Wrapping picks the shorter way: from -170 to 170 the difference of 340 becomes -20.
            const float turn = Math::WrapAngleDegrees(m_targetHeading - m_rotation.GetYaw(), -180.0f, 180.0f);
            if (std::fabs(turn) > AlignmentEpsilon)
                m_rotation = Math::QuaternionMultiply(AlignmentMath::HeadingRotation(turn * f), m_rotation);
        }
    }

    if (m_animation)
    {
        const int32_t length = m_animation->GetLengthMs();
        // Reaching the length exactly is not yet the end. Past it, the clock is clamped so the
        // last placement samples the final root pose.
        const bool finished = length < m_elapsed;
        if (finished)
            m_elapsed = length;
        const Math::Vector3f root = AlignmentVector3(m_animation->GetRootTranslation(m_elapsed)) * m_weight;
        position = AlignmentVector4(AlignmentVector3(m_position) + Math::QuaternionRotate(TranslationFrame(), root), m_position.w);
        const Math::Quaternion turn = m_animation->GetRootRotation(m_elapsed);
        rotation = Math::QuaternionMultiply(
            m_rotation,
            std::fabs(m_rate - 1.0f) <= AlignmentEpsilon ? turn : AlignmentMath::ScaleRotationAngles(turn, m_rate));
        // Clearing waits until the outputs are written, because it drops the heading flag that
        // TranslationFrame reads. It drops the hold too, so the next Step returns false.
        if (finished)
            Clear();
        return true;
    }

    // A held placement without an animation.
    if (m_alignPosition)
        position = m_position;
    if (m_alignHeading)
        rotation = m_rotation;
    return m_alignPosition || m_alignHeading;
}
