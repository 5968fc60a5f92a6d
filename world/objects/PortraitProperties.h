#pragma once
// PortraitProperties: how the creature's portrait is framed. Only the tint is published; the
// framing values and the pose value are read by the portrait renderer when it frames the portrait.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

#include <array>

class PortraitProperties final : public SmartData::SmartObject
{
public:
    static constexpr int32_t FramingValueCount = 5;

    PortraitProperties();
    ~PortraitProperties() override;

    // Values 1 to 5 are indices 0 to 4.
    float GetFramingValue(int32_t index) const { return m_framing[static_cast<size_t>(index)]; }
    void SetFramingValue(int32_t index, float value) { m_framing[static_cast<size_t>(index)] = value; }
    float GetTint() const { return m_tint.Value(); }
    void SetTint(float tint) { m_tint.SetValue(tint); }
    float GetPoseValue() const { return m_pose; }
    void SetPoseValue(float value) { m_pose = value; }

private:
    std::array<float, FramingValueCount> m_framing{0.0f, 0.0f, 0.6f, 0.0f, 0.0f};
    SmartData::FloatAttribute m_tint{0.0f};
    float m_pose = 0.0f;
};
