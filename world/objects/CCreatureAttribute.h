#pragma once
// CCreatureAttribute: one creature property as the interface shows it. The stats fill the values
// when they are marked dirty; which of them a property uses depends on its kind (a depletable one
// shows its current value, a plain attribute its base value).
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

class CCreatureAttribute final : public SmartData::SmartObject
{
public:
    CCreatureAttribute();
    ~CCreatureAttribute() override;

    SmartData::FloatAttribute& Base() { return m_base; }
    SmartData::FloatAttribute& Current() { return m_current; }
    // Base plus derived plus modifier, clamped.
    SmartData::FloatAttribute& Total() { return m_total; }
    SmartData::FloatAttribute& Modifier() { return m_modifier; }

private:
    SmartData::FloatAttribute m_base{0.0f};
    SmartData::FloatAttribute m_current{0.0f};
    SmartData::FloatAttribute m_total{0.0f};
    SmartData::FloatAttribute m_modifier{0.0f};
};
