/*
 * Eases a lean toward a target set by how fast the direction turns, with a step kept from call to
 * call in m_rate. Update expects unit directions, as it takes the arc cosine of their dot product;
 * Relax shares the step, and after Reset the next Update just stores its direction.
 */
#include "world/movement/LeanController.h"

#include <algorithm>
#include <cmath>

namespace
{
// A quarter turn, in radians, a little short of pi / 2 as the lean has always used.
constexpr float LeanQuarterTurn = 1.5707952f;

float MoveToward(float value, float target, float rate)
{
    return value < target ? std::min(value + rate, target) : std::max(value - rate, target);
}
}

float LeanController::Update(float milliseconds, const Math::Vector3f& direction)
{
    if (m_lastDirection.x == 0.0f && m_lastDirection.y == 0.0f && m_lastDirection.z == 0.0f)
    {
        m_lastDirection = direction;
        m_started = 1;
        return 0.0f;
    }
    const float angle = std::acos(std::clamp(Math::Dot(m_lastDirection, direction), -1.0f, 1.0f));
    // A turn under 0.001 radians returns 0 but keeps m_lean, so the caller can see a leftover lean
    // and relax it.
    if (std::floor(angle * 1000.0f) == 0.0f)
    {
        m_lastDirection = direction;
        return 0.0f;
    }
    const float seconds = milliseconds / 1000.0f;
    // The turn rate as a share of a quarter turn per second.
    const float share = seconds > 0.0f ? std::clamp(angle / (LeanQuarterTurn * seconds), 0.0f, 1.0f) : 1.0f;
    const float turnZ = m_lastDirection.x * direction.y - m_lastDirection.y * direction.x;
    // A counterclockwise turn of 0.0785 radians in 100 ms is half the full rate: share 0.5, target
    // -0.5.
    const float target = turnZ > 0.0f ? -share : share;
    m_lastDirection = direction;
    if (target == m_lean)
    {
        m_rate = 0.0f;
        return m_lean;
    }
    // At 20 ms the step starts at 0.02 and grows to at most 0.04; a lean that must change sides
    // steps by at least 1.
    if (m_rate == 0.0f)
        m_rate = seconds;
    else if ((m_lean < 0.0f && target > 0.0f) || (m_lean > 0.0f && target < 0.0f))
        m_rate = std::max(1.5f * m_rate, 0.05f * milliseconds);
    else
        m_rate = std::min(1.5f * m_rate, 0.002f * milliseconds);
    m_lean = MoveToward(m_lean, target, m_rate);
    return m_lean;
}

void LeanController::Relax(float milliseconds)
{
    if (m_lean == 0.0f)
        return;
    m_rate = m_rate == 0.0f ? milliseconds / 1000.0f : std::min(1.5f * m_rate, 0.05f * milliseconds);
    m_lean = MoveToward(m_lean, 0.0f, m_rate);
}

void LeanController::Reset()
{
    m_lastDirection = Math::Vector3f(0.0f, 0.0f, 0.0f);
    m_lean = 0.0f;
    m_rate = 0.0f;
    m_started = 0;
}
