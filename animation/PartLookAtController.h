#pragma once
// Animation::PartLookAtController: one look-at part of an animated model (parts 0, 1 and 2 of the
// model's look-at table). It eases its rotation toward what it is asked for at its speed, and back
// to rest. Until models carry their look-at tables every part turns freely with factors of 1.
//
// Update thread only.

#include "world/objects/PartLookAt.h"

namespace Animation
{
class PartLookAtController final : public IPartLookAtController
{
public:
    // The speed of a part that nobody has set one for, in turns of the remaining angle per second.
    static constexpr float DefaultSpeed = 4.0f;
    // A part never stops easing entirely, so that a long step always reaches its goal.
    static constexpr float MinimumSpeed = 0.01f;

    Math::Quaternion TurnToward(const Math::Quaternion& wanted, float seconds) override;
    Math::Quaternion ReturnToRest(float seconds) override;
    Math::Quaternion GetRotation() const override { return m_rotation; }
    void SetSpeed(float speed, float yawRate, float pitchRate) override;
    float GetYawFactor() const override { return 1.0f; }
    float GetPitchFactor() const override { return 1.0f; }
    void ResetTiming() override { m_blendTime = 0.0f; }
    void SetBlendTime(float seconds) override { m_blendTime = seconds; }
    void Reset() override;

    float GetSpeed() const { return m_speed; }
    float GetBlendTime() const { return m_blendTime; }

private:
    float m_speed = DefaultSpeed;
    float m_yawRate = DefaultSpeed;
    float m_pitchRate = DefaultSpeed;
    float m_blendTime = 0.0f;
    Math::Quaternion m_rotation;
};

// The factory that the program installs for the world's head tracking.
std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* model, int32_t part);
}
