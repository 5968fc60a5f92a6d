/*
 * Creates effects, runs their clocks, stores and restores them in two file forms, and supplies the
 * tests by which effects are selected. The constructor draws an id from a counter shared by the
 * whole process and copies defaults from the effects table for table types. Loading fills an
 * existing effect field by field instead, without drawing an id or reading that table. Both
 * loaders finish with the same check of time against duration, and a caller must heed its result
 * because the fields have been overwritten by then.
 */
#include "world/actions/CGameEffect.h"

#include "base/binary/LittleEndian.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/CRules.h"
#include "world/actions/EffectsManager.h"
#include "world/core/CGameObject.h"

#include <algorithm>

namespace
{
// Effects are made on the update thread only.
int32_t g_nextEffectId = 1;

constexpr uint32_t GameEffectStructType = YDBase::FourCC("GME1");
constexpr uint32_t TableFlagColumn = 0x1F420294u;

// Returns the current value and prepares the next one, so PeekNextEffectId can report an id before
// it is taken.
int32_t TakeEffectId()
{
    const int32_t id = g_nextEffectId;
    // The wrap is written out because overflow of a signed integer is undefined. After INT32_MAX
    // the count goes on from INT32_MIN up to -2 and then restarts at 1, so 0 is not reached
    // either.
    g_nextEffectId = id == INT32_MAX ? INT32_MIN : id + 1;
    // -1 means "any effect" to the effect filters, so no effect may carry it.
    if (g_nextEffectId == -1)
        g_nextEffectId = 1;
    return id;
}

bool AcceptEffectTime(const CGameEffect& effect, const char16_t* form)
{
    if (effect.IsTimeInRange())
        return true;
    QM_LOG(Error, u"Effects: the saved effect %d (%ls form) has the time %d outside 0 to its duration %d; it is not loaded",
           effect.GetId(), form, effect.GetTime(), effect.GetDuration());
    return false;
}

// The int cell of the effects table in the type's row; `fallback` when the rules, the row or the
// cell is missing.
int32_t EffectsTableInt(int32_t type, uint32_t column, int32_t fallback)
{
    int32_t cell = fallback;
    if (const CRules* rules = CRules::GetInstance())
    {
        // The fallback is put back after a failed lookup, so the result does not depend on what
        // the call left in the cell.
        if (!rules->Get2DAInt(CGameEffect::EffectsTable, type, column, cell))
            cell = fallback;
    }
    return cell;
}
}

CGameEffect::CGameEffect(int32_t type) : m_type(type)
{
    // Type 0 is the blank effect: it keeps id 0 and uses up no number, which suits an object that
    // is about to be loaded or assigned.
    if (type == 0)
        return;
    m_id = TakeEffectId();
    // Lower types get an id too, but their animation, priority and flags stay 0 until a caller
    // sets them.
    if (type >= FirstTableType)
    {
        m_animation = EffectsTableInt(type, Crc32Wide(u"animation"), 0);
        m_priority = EffectsTableInt(type, Crc32Wide(u"priority"), 0);
        m_flags = EffectsTableInt(type, Crc32Wide(u"flags"), 0);
    }
}

CGameEffect::CGameEffect(const CGameEffect& other) = default;

// The watch member is declared last, so memberwise assignment moves the flags count on only after
// the flags and the removed mark have been copied.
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
    if (m_durationType == DeathPoseDuration)
        return DeathPosePriority;
    // A table effect of type 20 with stored priority 5 and no animation counts as 0; an effect of
    // type 7 with the same values counts as 5.
    return m_animation != 0 || m_type < FirstTableType ? m_priority : 0;
}

void CGameEffect::AdvanceTime(int32_t milliseconds)
{
    // 64 bits: a long frame on a long effect must not wrap past the end.
    const int64_t time = static_cast<int64_t>(m_time) + milliseconds;
    // At time 900 of 1000, a step of 200 ends at 1000. With a duration of -5 the time becomes -5,
    // which IsTimeInRange still accepts.
    m_time = time < m_duration ? static_cast<int32_t>(time) : m_duration;
}

bool CGameEffect::HasRunOut() const
{
    // Widened before subtracting, since a large duration minus a negative time would not fit in 32
    // bits. A duration of 0 has run out from the start.
    return static_cast<int64_t>(m_duration) - m_time <= 0;
}

bool CGameEffect::IsTimeInRange() const
{
    // Both ends are included. A duration of 1000 allows 0 to 1000, and one of -5 allows -5 to 0.
    return m_time >= std::min(m_duration, 0) && m_time <= std::max(m_duration, 0);
}

bool CGameEffect::IsClassified() const
{
    // The cache holds -1 until the first call, then 0 or 1. The setters and loaders do not reset
    // it, so the type, ability, priority, animation and I0 must be in place before anyone asks.
    // Copies carry the cached answer along.
    if (m_classifiedCache != -1)
        return m_classifiedCache == 1;
    bool classified = false;
    if (m_type == 7)
        classified = GetInt(0) > 0;
    else if (m_abilityId != 0 && GetPriority() > 0 && m_animation != 0)
    {
        // Without rules this stays 0, and the resulting false is cached like any other answer.
        float percentage = 0.0f;
        if (const CRules* rules = CRules::GetInstance())
            rules->Get2DAFloat(AbilityEffectsTable, m_abilityId, Crc32Wide(u"percentage"), percentage);
        classified = percentage > 0.0f;
    }
    m_classifiedCache = classified ? 1 : 0;
    return classified;
}

// Looked up on each call, unlike the animation, priority and flags, which the constructor copies
// into the effect.
int32_t CGameEffect::GetIgnoreDeath() const
{
    return EffectsTableInt(m_type, Crc32Wide(u"ignoredeath"), 0);
}

bool CGameEffect::HasTableFlag() const
{
    return EffectsTableInt(m_type, TableFlagColumn, 0) != 0;
}

void CGameEffect::SetCreatorFromObject(const CGameObject* object)
{
    if (!object)
    {
        m_creatorId = NoObject;
        return;
    }
    // The object's own id stands if no creator lookup is installed for areas of effect.
    m_creatorId = object->GetId();
    if (object->GetObjectType() == GameObjectType::AreaOfEffect)
    {
        const AreaOfEffectServices& areas = GetAreaOfEffectServices();
        if (areas.creatorOf)
            m_creatorId = areas.creatorOf(object->GetId());
    }
}

// --- the save form ------------------------------------------------------------------------------

int32_t CGameEffect::DeclareGffStruct(GFF4Document& document)
{
    // The parameter struct has to be declared first, because its index becomes part of the type of
    // the two fields that hold it. Both parameter sets share that one definition.
    const int32_t parameters = CDataArrays::DeclareGffStruct(document);
    if (parameters < 0)
        return -1;
    GFF4StructDefinition definition(GameEffectStructType);
    for (uint32_t field : {IdField, TypeField, DurationTypeField, DurationField, TimeField, AnimationField,
                           PriorityField, AbilityField, AreaOfEffectField, FlagsField})
        definition.AddField(field, GFF4::Int32);
    definition.AddField(CreatorField, GFF4::UInt32);
    definition.AddField(PrimaryField, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    definition.AddField(SecondaryField, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    return document.AddStructDefinition(definition);
}

// The removed mark, the started flag, the visual effect id and the cached classification are not
// written.
bool CGameEffect::SaveToGff(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return false;
    data.SetInt32Field(IdField, m_id);
    data.SetInt32Field(TypeField, m_type);
    data.SetInt32Field(DurationTypeField, m_durationType);
    data.SetInt32Field(DurationField, m_duration);
    data.SetInt32Field(TimeField, m_time);
    data.SetInt32Field(AnimationField, m_animation);
    // The priority as it counts now: a death pose keeps 999, an effect without animation 0.
    data.SetInt32Field(PriorityField, GetPriority());
    data.SetUInt32Field(CreatorField, m_creatorId);
    data.SetInt32Field(AbilityField, m_abilityId);
    // This field and the flags are written only where the target struct has them, so a layout
    // without them can still be filled.
    if (data.HasField(AreaOfEffectField))
        data.SetInt32Field(AreaOfEffectField, m_areaOfEffectId);
    if (data.HasField(FlagsField))
        data.SetInt32Field(FlagsField, m_flags);
    // The qualified call saves just the inherited primary set; the secondary set goes into its own
    // struct below.
    if (const GFF4Struct primary = data.GetStruct(PrimaryField); !primary.IsEmpty())
        CDataArrays::SaveToGffV4(primary);
    if (const GFF4Struct secondary = data.GetStruct(SecondaryField); !secondary.IsEmpty())
        m_secondary.SaveToGffV4(secondary);
    return true;
}

bool CGameEffect::LoadFromGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return false;
    // The members are assigned directly, so a loaded type does not bring in its table row. The
    // priority read here is the effective one that SaveToGff wrote: a death pose comes back with
    // 999 stored.
    m_id = data.GetInt32Field(IdField, m_id);
    m_type = data.GetInt32Field(TypeField, m_type);
    m_durationType = data.GetInt32Field(DurationTypeField, m_durationType);
    m_duration = data.GetInt32Field(DurationField, m_duration);
    m_time = data.GetInt32Field(TimeField, m_time);
    m_animation = data.GetInt32Field(AnimationField, m_animation);
    m_priority = data.GetInt32Field(PriorityField, m_priority);
    m_creatorId = data.GetUInt32Field(CreatorField, m_creatorId);
    m_abilityId = data.GetInt32Field(AbilityField, m_abilityId);
    if (data.HasField(AreaOfEffectField))
        m_areaOfEffectId = data.GetInt32Field(AreaOfEffectField, m_areaOfEffectId);
    if (data.HasField(FlagsField) && !data.IsFieldUnset(FlagsField))
    {
        m_flags = data.GetInt32Field(FlagsField, m_flags);
        // Writing the member directly bypasses SetFlags, so the change has to be noted by hand.
        NoteFlagsChange();
    }
    // An absent or unset struct leaves the parameters the effect already has.
    if (const GFF4Struct primary = data.GetStruct(PrimaryField); !primary.IsEmpty() && !data.IsFieldUnset(PrimaryField))
        CDataArrays::LoadFromGffV4(primary);
    if (const GFF4Struct secondary = data.GetStruct(SecondaryField);
        !secondary.IsEmpty() && !data.IsFieldUnset(SecondaryField))
        m_secondary.LoadFromGffV4(secondary);
    return AcceptEffectTime(*this, u"save");
}

// --- the labelled form ----------------------------------------------------------------------------

bool CGameEffect::SaveToGffV32(CResGFF& gff, CResStruct target) const
{
    // The results are combined with &=, which does not short-circuit: a refused write makes the
    // result false, but the remaining fields are still attempted.
    bool written = gff.WriteFieldDWORD(target, static_cast<uint32_t>(m_id), "Id");
    // The type must lie in 0 to 65535 and the duration type in 0 to 255 to come back unchanged.
    // Animation, priority, flags and area of effect have no place in this form.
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

bool CGameEffect::LoadFromGffV32(const CResGFF& gff, CResStruct source)
{
    // Every read reports through this one flag, so it must be tested before the next read
    // overwrites it. A label that is not found leaves its member alone.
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
    // Signed values travel as unsigned 32-bit numbers: a duration of -5 is stored as 4294967291
    // and becomes -5 again here.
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
    m_secondary.LoadFromGffV32(gff, source, 1);
    return AcceptEffectTime(*this, u"labelled");
}

// The tests from here on share one signature, an effect and an int, so they can be used
// interchangeably; those that need no value leave the parameter unnamed.
bool EffectHasId(const CGameEffect& effect, int32_t id)
{
    return effect.GetId() == id;
}

bool EffectHasCreator(const CGameEffect& effect, int32_t creatorId)
{
    // The cast lets -1 match effects without a creator, whose id is 0xFFFFFFFF.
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

bool EffectHasRemoved(const CGameEffect& effect, int32_t removed)
{
    // The mark is reduced to 0 or 1 first, so any other value matches no effect.
    return (effect.IsMarkedInvalid() ? 1 : 0) == removed;
}

bool EffectHasInt2(const CGameEffect& effect, int32_t value)
{
    return effect.GetInt(2) == value;
}

bool EffectHasSecondaryIntSet(const CGameEffect& effect, int32_t index)
{
    // Only exactly 1 counts as set; a stored 2 does not match.
    return effect.GetSecondaryParameters().GetInt(index) == 1;
}

bool EffectIsClassified(const CGameEffect& effect, int32_t)
{
    // The first call on an effect may read the rules and fix its cached answer, even though the
    // effect is const.
    return effect.IsClassified();
}

bool EffectHasTableValue(const CGameEffect& effect, int32_t value)
{
    constexpr uint32_t ValueColumn = 0xB2B84870u;
    // A missing cell reads as 0, so asking for 0 also selects effects whose type has no such cell.
    return EffectsTableInt(effect.GetType(), ValueColumn, 0) == value;
}

bool EffectHasReservedAbility(const CGameEffect& effect, int32_t)
{
    return effect.GetAbilityId() > 500000 && effect.GetAbilityId() < 500100;
}
