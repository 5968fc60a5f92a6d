#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "resources/rules/CRules.h"

#include <algorithm>

namespace
{
uint32_t ColumnHash(const char16_t* name)
{
    return Crc32Wide(name);
}
}

void CAppearance::SetAppearanceType(int32_t type)
{
    m_appearanceType = type;
    const CRules* rules = CRules::GetInstance();
    if (!rules)
        return;
    rules->Get2DAFloat(AppearanceTable, type, ColumnHash(u"perspace"), m_radius);
    rules->Get2DAFloat(AppearanceTable, type, ColumnHash(m_gender == 2 ? u"height_f" : u"height"), m_height);
}

void CAppearance::SetGender(int32_t gender)
{
    m_gender = static_cast<uint8_t>(gender >= 1 && gender <= 3 ? gender : 1);
}

void CAppearance::LoadFromGff(const CResGFF& gff, CResStruct data)
{
    bool found = false;
    SetGender(gff.ReadFieldBYTE(data, "Gender", found, m_gender));
    const uint32_t type = gff.ReadFieldDWORD(data, "Appearance_Type", found, static_cast<uint32_t>(m_appearanceType));
    if (found)
    {
        SetAppearanceType(static_cast<int32_t>(type));
        m_baseType = static_cast<int32_t>(type);
    }
}

void CAppearance::LoadFromTemplate(const CResGFF& gff, CResStruct top)
{
    CResStruct appearance;
    LoadFromGff(gff, gff.GetStruct(&appearance, top, "Appearance Data") ? appearance : top);
}

AppearancePart* CAppearance::GetPart(int32_t index)
{
    return index >= 0 && index < PartCount ? &m_parts[static_cast<size_t>(index)] : nullptr;
}

const AppearancePart* CAppearance::GetPart(int32_t index) const
{
    return index >= 0 && index < PartCount ? &m_parts[static_cast<size_t>(index)] : nullptr;
}

void CAppearance::ForgetPartItem(int32_t index)
{
    if (AppearancePart* part = GetPart(index))
    {
        part->hasItem = false;
        part->baseItem = -1;
        part->variation = 0;
        part->material = 0;
        part->tintIndex = 0;
        part->tint = TintRecord();
    }
}

CCCreatureStats::CCCreatureStats(CCCreature& creature) : m_creature(creature)
{
    m_abilities.PublishMembers(*this);
}

bool CCCreatureStats::HasAbility(int32_t abilityId) const
{
    auto& abilities = const_cast<AbilitySet&>(m_abilities);
    const YDBase::YDString anyTag;
    for (int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill, AbilitySet::ItemAbility})
    {
        if (abilities.FindInstance(static_cast<uint32_t>(abilityId), abilities.GetList(type), anyTag))
            return true;
    }
    return false;
}

bool CCCreatureStats::SetPropertyCurrent(int32_t id, float value, bool notify)
{
    if (!m_properties.Find(id))
        return false;
    m_properties.SetPropertyCurrent(id, value);
    m_dirty = true;
    if (notify)
        NotifyChanged();
    return true;
}

void ActionProgress::SetValue(float value)
{
    if (value != 0.0f && value != 1.0f)
        m_flag = false;
    m_value.SetValue(std::clamp(value, 0.0f, 1.0f));
}
