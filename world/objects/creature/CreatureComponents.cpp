#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "resources/rules/CRules.h"
#include "world/objects/Ability.h"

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

bool CCCreatureStats::KnowsAbility(int32_t abilityId, int32_t type) const
{
    type = GetAbilityType(static_cast<uint32_t>(abilityId), type);
    if (type == 0)
        return false;
    auto& abilities = const_cast<AbilitySet&>(m_abilities);
    return abilities.FindInstance(static_cast<uint32_t>(abilityId), abilities.GetList(type), YDBase::YDString()) !=
           nullptr;
}

bool CCCreatureStats::AddAbility(int32_t abilityId, int32_t type, ObjectId sourceItem)
{
    type = GetAbilityType(static_cast<uint32_t>(abilityId), type);
    if (type == 0)
        return false;
    // Every item that grants an ability gives it an instance of its own.
    const bool grantedByAnotherItem = type == AbilitySet::ItemAbility && sourceItem != InvalidObjectId;
    if (KnowsAbility(abilityId, type) && !grantedByAnotherItem)
        return false;
    // Cooldown entries come with the stats' cooldown clock; until then instances follow none.
    if (!m_abilities.AddAbility(static_cast<uint32_t>(abilityId), type, sourceItem, nullptr))
        return false;
    NotifyChanged();
    return true;
}

void CCCreatureStats::RemoveAbility(int32_t abilityId, int32_t type, const YDBase::YDString& tag, int32_t mode)
{
    type = GetAbilityType(static_cast<uint32_t>(abilityId), type);
    if (!KnowsAbility(abilityId, type))
        return;
    const auto id = static_cast<uint32_t>(abilityId);
    if (mode == FullRemoval && type != AbilitySet::ItemAbility)
    {
        while (m_abilities.IsOnQuickbar(id, tag))
            m_abilities.RemoveFromQuickbar(id, tag);
    }
    // An item ability left on the quickbar outlives its item's cooldown entry.
    if (mode != RefreshOnly && type == AbilitySet::ItemAbility && m_abilities.IsOnQuickbar(id, tag))
        m_abilities.ReleaseCooldown(id, type, tag);
    m_abilities.RemoveAbility(id, type, tag);
    NotifyChanged();
}

void CCCreatureStats::RebuildAbilityChains(int32_t type, uint32_t flags)
{
    m_abilities.RebuildChains(type, flags, *this);
}

bool CCCreatureStats::KnowsAbility(uint32_t abilityId) const
{
    return HasAbility(static_cast<int32_t>(abilityId));
}

bool CCCreatureStats::CanLearnAbility(uint32_t abilityId) const
{
    // Of the prerequisites only the required ability is held against the creature: the level,
    // attribute and combat-training tests need the level and attribute rules, which the stats do
    // not hold yet, so they pass.
    const Ability* record = GetAbilityRecord(abilityId);
    if (!record)
        return false;
    const int32_t prerequisite = record->prereqAbilityId.Value();
    return prerequisite <= 0 || HasAbility(prerequisite);
}

bool CCCreatureStats::HasRequiredState() const
{
    // No state of the stats is asked of a creature yet, so no GUI type hides its abilities for
    // the lack of one.
    return true;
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
