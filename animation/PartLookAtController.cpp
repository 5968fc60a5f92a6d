#include "animation/PartLookAtController.h"

#include "animation/LookAtSettings.h"
#include "base/math/MathConstants.h"
#include "base/math/Vector3f.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

namespace Animation
{
namespace
{
bool IsFiniteRotation(const Math::Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The unit axis of a turn; a vanishing one (the two directions in line) is the vertical, so that a
// target straight behind is turned toward sideways and never by pitching over the top.
Math::Vector3f LookTurnAxis(const Math::Vector3f& from, const Math::Vector3f& to)
{
    const Math::Vector3f axis = Math::Vector3f::Cross(from, to);
    if (axis.LengthSquared() <= Math::SmallLengthSquared)
        return Math::Vector3f::UnitZ();
    return Math::Vector3f::Normalize(axis);
}

// numerator / divisor, or `fallback` for a divisor too small to divide by.
float RatioOr(float numerator, float divisor, float fallback)
{
    return std::fabs(divisor) < PartLookAtController::SmallDivisor ? fallback : numerator / divisor;
}
}

PartLookAtController::PartLookAtController(const LookAtSettings& settings, IAnimatedModel* model)
    : m_settings(&settings), m_minSpeed(settings.minSpeed), m_maxSpeed(settings.maxSpeed), m_model(model)
{
    if (m_model)
        Attach();
}

void PartLookAtController::Attach()
{
    const LookAtSettings& settings = *m_settings;
    const auto level = static_cast<uint32_t>(settings.levelAnimation);
    const auto up = static_cast<uint32_t>(settings.upAnimation);
    const auto down = static_cast<uint32_t>(settings.downAnimation);
    m_enabled = m_model->PrepareBlendAnimation(level);
    m_model->PrepareBlendAnimation(up);
    m_model->PrepareBlendAnimation(down);
    if (!m_enabled)
        return;
    m_sweepLength = static_cast<float>(m_model->GetAnimationLength(level)) * 0.001f - SweepFrameSeconds;
    m_model->StartBlendAnimation(level, 1.0f);
    m_model->StartBlendAnimation(up, 0.0f);
    m_model->StartBlendAnimation(down, 0.0f);
    Update(0.0f, m_current, true);
}

Math::Quaternion PartLookAtController::LimitTurn(const Math::Quaternion& wanted) const
{
    const LookAtSettings& settings = *m_settings;
    // The limit rotates toward the wanted orientation, about the axis that carries the rest
    // direction onto the wanted one; how vertical that axis is weighs the yaw limit against the
    // pitch limit.
    const Math::Vector3f axis =
        LookTurnAxis(Math::Vector3f::UnitY(), Math::Vector3f::Normalize(wanted.GetYAxis()));
    const float vertical = std::fabs(axis.z);
    const float maxTurn = (1.0f - vertical) * settings.maxPitchTurn + vertical * settings.maxYawTurn;
    if (!(std::cos(maxTurn * 0.5f) > std::fabs(wanted.w)))
        return wanted;
    const Math::Quaternion limited = Math::Quaternion::FromAxisAngle(axis, maxTurn);
    return Math::QuaternionFromEulerDegrees(limited.GetYaw(), limited.GetPitchDegrees(), 0.0f);
}

void PartLookAtController::StepToward(const Math::Quaternion& wanted, float seconds)
{
    const LookAtSettings& settings = *m_settings;
    // The speed blends from the slowest near the goal to the fastest far from it.
    const float remaining = std::fabs(Math::Dot(m_current, wanted));
    const float span = settings.nearCos - settings.farCos;
    const float blend = std::fabs(span) < SmallDivisor
                            ? (remaining < settings.nearCos ? 1.0f : 0.0f)
                            : std::clamp(1.0f - (remaining - settings.farCos) / span, 0.0f, 1.0f);
    float speed = m_minSpeed + blend * (m_maxSpeed - m_minSpeed);
    // A turn under way never slows down before it arrives: it would creep up on its goal.
    if (m_currentSpeed > speed)
        speed = m_currentSpeed;
    m_currentSpeed = speed;
    const float step = speed * seconds;

    if (step <= LargestStep && std::cos(step * 0.5f) > remaining)
    {
        const Math::Vector3f from = m_current.GetYAxis();
        const Math::Vector3f to = wanted.GetYAxis();
        // Facing the same way already, the two differ only in roll, which the clamp drops.
        if (Math::Vector3f::Cross(from, to).LengthSquared() > Math::SmallLengthSquared || Math::Dot(from, to) < 0.0f)
        {
            // Never past the wanted direction: the remaining rotation may hold some roll besides
            // the turn, so a step shorter than it can still be longer than the turn.
            const float between = std::acos(std::clamp(
                Math::Dot(Math::Vector3f::Normalize(from), Math::Vector3f::Normalize(to)), -1.0f, 1.0f));
            const Math::Quaternion turn =
                Math::Quaternion::FromAxisAngle(LookTurnAxis(from, to), std::min(step, between));
            m_current = Math::QuaternionMultiply(turn, m_current);
            m_current.Normalize();
            return;
        }
    }
    m_current = wanted;
    m_currentSpeed = -1.0f;
}

void PartLookAtController::Update(float seconds, const Math::Quaternion& wanted, bool immediate)
{
    ApplyLookAtDegrees();
    if (!m_enabled)
    {
        m_current = Math::Quaternion();
        return;
    }
    const LookAtSettings& settings = *m_settings;
    // A step backward in time or a rotation that is no rotation moves nothing.
    const float dt = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    StepToward(LimitTurn(IsFiniteRotation(wanted) ? wanted : m_current), dt);

    const float yaw = std::min(std::max(m_current.GetYaw() * Math::RadiansPerDegree, settings.yawMin), settings.yawMax);
    const float pitch =
        std::min(std::max(m_current.GetPitchDegrees() * Math::RadiansPerDegree, settings.pitchMin), settings.pitchMax);
    m_current = Math::QuaternionFromEulerDegrees(yaw * Math::DegreesPerRadian, pitch * Math::DegreesPerRadian, 0.0f);
    Send(yaw, pitch, immediate);
}

void PartLookAtController::Send(float yaw, float pitch, bool immediate)
{
    const LookAtSettings& settings = *m_settings;
    float up = 0.0f;
    float down = 0.0f;
    if (pitch > 0.0f)
        up = RatioOr(pitch, settings.pitchMax, 0.0f);
    else
        down = RatioOr(pitch, settings.pitchMin, 0.0f);
    const float level = 1.0f - (up + down);
    const float time = SweepTime(RatioOr(yaw - settings.yawMin, settings.yawMax - settings.yawMin, 0.5f));
    const std::array<float, 4> weights = {level, up, down, time};

    if (!immediate)
    {
        bool moved = false;
        for (size_t i = 0; i < weights.size(); ++i)
            moved = moved || !(std::fabs(weights[i] - m_lastWeights[i]) < SendTolerance);
        if (!moved)
            return;
    }
    m_lastWeights = weights;
    const uint32_t animations[] = {static_cast<uint32_t>(settings.levelAnimation),
                                   static_cast<uint32_t>(settings.upAnimation),
                                   static_cast<uint32_t>(settings.downAnimation)};
    for (size_t i = 0; i < 3; ++i)
        m_model->SetBlendAnimationWeight(animations[i], weights[i], m_blendTime);
    for (const uint32_t animation : animations)
        m_model->SetBlendAnimationTime(animation, time);
}

Math::Quaternion PartLookAtController::TurnToward(const Math::Quaternion& wanted, float seconds)
{
    Update(seconds, wanted, false);
    return m_current;
}

Math::Quaternion PartLookAtController::ReturnToRest(float seconds)
{
    Update(seconds, Math::Quaternion(), false);
    return m_current;
}

void PartLookAtController::SetSpeed(float, float yawRate, float pitchRate)
{
    m_minSpeed = yawRate;
    m_maxSpeed = pitchRate;
}

float PartLookAtController::GetYawFactor() const
{
    return m_settings->minSpeed;
}

float PartLookAtController::GetPitchFactor() const
{
    return m_settings->maxSpeed;
}

void PartLookAtController::Reset()
{
    m_minSpeed = m_settings->minSpeed;
    m_maxSpeed = m_settings->maxSpeed;
    m_currentSpeed = -1.0f;
    m_current = Math::Quaternion();
    Update(0.0f, m_current, true);
}

std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* model, int32_t part)
{
    if (part < 0 || part >= LookAtSettings::RecordCount)
        return nullptr;
    return std::make_unique<PartLookAtController>(GetLookAtSettings(part), model);
}
}
