#include "world/objects/creature/CreaturePropertySet.h"

#include <algorithm>

namespace
{
CreatureProperty* Slot(const std::vector<CreatureProperty*>& array, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= array.size())
        return nullptr;
    return array[static_cast<size_t>(index)];
}
}

std::vector<CreatureProperty*>& CreaturePropertySet::GetSharedProperties()
{
    static std::vector<CreatureProperty*> shared;
    return shared;
}

CreatureProperty* CreaturePropertySet::Find(int32_t id) const
{
    if (id < 0)
        return nullptr;
    if (id < SecondRangeStart)
        return Slot(m_own, id);
    if (id < SharedRangeStart)
        return Slot(m_second, id - SecondRangeStart);
    return Slot(GetSharedProperties(), id - SharedRangeStart);
}

float CreaturePropertySet::GetPropertyValue(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetTotal() : 0.0f;
}

float CreaturePropertySet::GetPropertyBaseValue(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetBase() : 0.0f;
}

float CreaturePropertySet::GetPropertyCurrent(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetCurrent() : 0.0f;
}

float CreaturePropertySet::GetPropertyModifier(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetModifier() : 0.0f;
}

const CreaturePropertyKind* CreaturePropertySet::GetPropertyKind(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetKind() : nullptr;
}

void CreaturePropertySet::SetPropertyBase(int32_t id, float value)
{
    if (CreatureProperty* property = Find(id))
        property->SetBase(value);
    else
        m_dirty = true;
}

void CreaturePropertySet::SetPropertyCurrent(int32_t id, float value)
{
    if (CreatureProperty* property = Find(id))
        property->SetCurrent(value);
    m_dirty = true;
}

void CreaturePropertySet::ResetOwnProperties()
{
    for (CreatureProperty* property : m_own)
    {
        if (!property)
            continue;
        const float value = std::min(std::max(property->GetDefaultValue(), 0.0f), property->GetMaximum());
        property->SetBase(value);
        property->SetCurrent(value);
    }
}
