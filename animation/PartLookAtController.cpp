#include "animation/PartLookAtController.h"

#include <algorithm>
#include <cmath>

namespace Animation
{
Math::Quaternion PartLookAtController::TurnToward(const Math::Quaternion& wanted, float seconds)
{
    const float step = std::max(m_speed, MinimumSpeed) * std::max(seconds, 0.0f);
    // A negative blend time asks for a fresh blend: it starts from where the part stands now.
    m_blendTime = std::max(m_blendTime, 0.0f) + std::max(seconds, 0.0f);
    if (step >= 1.0f || !std::isfinite(step))
        m_rotation = wanted;
    else
    {
        Math::Quaternion next;
        Math::QuaternionSlerp(m_rotation, wanted, next, step);
        m_rotation = next;
    }
    return m_rotation;
}

Math::Quaternion PartLookAtController::ReturnToRest(float seconds)
{
    return TurnToward(Math::Quaternion(), seconds);
}

void PartLookAtController::SetSpeed(float speed, float yawRate, float pitchRate)
{
    m_speed = speed;
    m_yawRate = yawRate;
    m_pitchRate = pitchRate;
}

void PartLookAtController::Reset()
{
    m_speed = DefaultSpeed;
    m_yawRate = DefaultSpeed;
    m_pitchRate = DefaultSpeed;
    m_blendTime = 0.0f;
    m_rotation = Math::Quaternion();
}

std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* /*model*/, int32_t part)
{
    if (part < 0 || part > 2)
        return nullptr;
    return std::make_unique<PartLookAtController>();
}
}
