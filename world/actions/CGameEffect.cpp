#include "world/actions/CGameEffect.h"

#include "resources/gff32/CResGFF.h"
#include "resources/rules/CRules.h"
#include "world/core/CGameObject.h"

namespace
{
// Effects are made on the update thread only.
int32_t g_nextEffectId = 1;

int32_t TakeEffectId()
{
    const int32_t id = g_nextEffectId;
    g_nextEffectId = id == INT32_MAX ? INT32_MIN : id + 1;
    // -1 means "any effect" to the effect filters, so no effect may carry it.
    if (g_nextEffectId == -1)
        g_nextEffectId = 1;
    return id;
}
}

CGameEffect::CGameEffect(int32_t type) : m_type(type)
{
    if (type != 0)
        m_id = TakeEffectId();
}

CGameEffect::CGameEffect(const CGameEffect& other) = default;

CGameEffect& CGameEffect::operator=(const CGameEffect& other) = default;

CGameEffect::~CGameEffect() = default;

int32_t CGameEffect::PeekNextEffectId()
{
    return g_nextEffectId;
}

void CGameEffect::SetNextEffectId(int32_t id)
{
    g_nextEffectId = id == -1 ? 1 : id;
}

int32_t CGameEffect::GetPriority() const
{
    return m_durationType == 6 ? 999 : m_priority;
}

bool CGameEffect::SaveToGffV32(CResGFF& gff, CResStruct target) const
{
    bool written = gff.WriteFieldDWORD(target, static_cast<uint32_t>(m_id), "Id");
    written &= gff.WriteFieldWORD(target, static_cast<uint16_t>(m_type), "Type");
    written &= gff.WriteFieldBYTE(target, static_cast<uint8_t>(m_durationType), "DurationType");
    written &= gff.WriteFieldDWORD(target, static_cast<uint32_t>(m_duration), "Duration");
    written &= gff.WriteFieldDWORD(target, static_cast<uint32_t>(m_time), "Time");
    written &= gff.WriteFieldDWORD(target, m_creatorId, "CreatorId");
    written &= gff.WriteFieldDWORD(target, static_cast<uint32_t>(m_abilityId), "AbilityId");
    written &= CDataArrays::SaveToGffV32(gff, target);
    written &= m_secondary.SaveToGffV32(gff, target);
    return written;
}

void CGameEffect::LoadFromGffV32(const CResGFF& gff, CResStruct source)
{
    bool found = false;
    const uint32_t id = gff.ReadFieldDWORD(source, "Id", found);
    if (found)
        m_id = static_cast<int32_t>(id);
    const uint16_t type = gff.ReadFieldWORD(source, "Type", found);
    if (found)
        m_type = type;
    const uint8_t durationType = gff.ReadFieldBYTE(source, "DurationType", found);
    if (found)
        m_durationType = durationType;
    const uint32_t duration = gff.ReadFieldDWORD(source, "Duration", found);
    if (found)
        m_duration = static_cast<int32_t>(duration);
    const uint32_t time = gff.ReadFieldDWORD(source, "Time", found);
    if (found)
        m_time = static_cast<int32_t>(time);
    const uint32_t creator = gff.ReadFieldDWORD(source, "CreatorId", found);
    if (found)
        m_creatorId = creator;
    const uint32_t ability = gff.ReadFieldDWORD(source, "AbilityId", found);
    if (found)
        m_abilityId = static_cast<int32_t>(ability);
    CDataArrays::LoadFromGffV32(gff, source);
}

void CGameEffect::SetCreatorFromObject(const CGameObject* object)
{
    m_creatorId = object ? object->GetId() : NoObject;
}

bool EffectHasId(const CGameEffect& effect, int32_t id)
{
    return effect.GetId() == id;
}

bool EffectHasCreator(const CGameEffect& effect, int32_t creatorId)
{
    return effect.GetCreatorId() == static_cast<uint32_t>(creatorId);
}

bool EffectHasAbility(const CGameEffect& effect, int32_t abilityId)
{
    return effect.GetAbilityId() == abilityId;
}

bool EffectHasType(const CGameEffect& effect, int32_t type)
{
    return effect.GetType() == type;
}

bool EffectHasDurationType(const CGameEffect& effect, int32_t durationType)
{
    return effect.GetDurationType() == durationType;
}

bool EffectHasTableValue(const CGameEffect& effect, int32_t value)
{
    constexpr int32_t EffectsTable = 136;
    constexpr uint32_t ValueColumn = 0xB2B84870u;
    int32_t cell = 0;
    if (const CRules* rules = CRules::GetInstance())
        rules->Get2DAInt(EffectsTable, effect.GetType(), ValueColumn, cell);
    return cell == value;
}

bool EffectHasReservedAbility(const CGameEffect& effect, int32_t)
{
    return effect.GetAbilityId() > 500000 && effect.GetAbilityId() < 500100;
}
