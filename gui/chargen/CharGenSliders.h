#pragma once
// The appearance page's sliders as the character generator publishes them: ten named groups, and
// one slider per control of the shown creature, whose value is no copy but is read and written
// through the paperdoll, so that moving a slider in the movie reshapes the preview head at once.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <memory>

namespace GUI
{
class AppearanceSliderGroup final : public SmartData::SmartObject
{
public:
    explicit AppearanceSliderGroup(uint32_t name);
    AppearanceSliderGroup(const AppearanceSliderGroup&) = delete;
    AppearanceSliderGroup& operator=(const AppearanceSliderGroup&) = delete;

    const TlkString& GetName() const { return m_name.Value(); }
    bool IsEnabled() const { return m_enabled.Value(); }
    void SetEnabled(bool enabled) { m_enabled.SetValue(enabled); }
    // Tells the movie again even when the value stays.
    void NotifyEnabled() { m_enabled.NotifyChanged(); }

private:
    SmartData::TlkStringAttribute m_name;
    SmartData::BoolAttribute m_enabled{true};
};

template <class T>
class AppearanceSlider;

template <>
class AppearanceSlider<float> final : public SmartData::SmartObject
{
public:
    using Getter = SmartData::CustomPolicyHelpers::GetterFunctor<float>;
    using Setter = SmartData::CustomPolicyHelpers::SetterFunctor<float>;

    // The value is read once here; the slider owns its functors.
    AppearanceSlider(uint8_t group, const TlkString& name, bool integral, float minimum, float maximum,
                     std::unique_ptr<Getter> getter, std::unique_ptr<Setter> setter);
    AppearanceSlider(const AppearanceSlider&) = delete;
    AppearanceSlider& operator=(const AppearanceSlider&) = delete;

    uint8_t GetGroup() const { return m_group.Value(); }
    const TlkString& GetName() const { return m_name.Value(); }
    float GetValue() const { return m_value.Value(); }
    // As the movie writes it: through the setter, then the observers hear of it.
    void SetValue(float value) { m_value.SetValue(value); }
    float GetMin() const { return m_min.Value(); }
    float GetMax() const { return m_max.Value(); }
    bool IsIntegral() const { return m_integral.Value(); }
    bool IsEnabled() const { return m_enabled.Value(); }
    SmartData::CustomFloatAttribute& GetValueAttribute() { return m_value; }

private:
    std::unique_ptr<Getter> m_getter;
    std::unique_ptr<Setter> m_setter;
    SmartData::UCharAttribute m_group;
    SmartData::TlkStringAttribute m_name;
    SmartData::CustomFloatAttribute m_value;
    SmartData::FloatAttribute m_min;
    SmartData::FloatAttribute m_max;
    SmartData::BoolAttribute m_enabled{true};
    SmartData::BoolAttribute m_integral;
};
}
