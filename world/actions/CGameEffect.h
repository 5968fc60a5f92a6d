#pragma once
// CGameEffect: one effect on an object (a visual, a speed factor, a death pose, a data-driven
// effect of the rules tables). Its primary parameters are the CDataArrays it derives from; the
// header says what it is, how long it lasts and who made it, and a second parameter set carries
// what the effects manager works out for it. Script values of the engine structures "effect" and
// "itemproperty" are effects.
//
// Effect ids are unique while the game runs: every effect of a non-zero type takes the next value
// of one process-wide counter, which starts at 1 and never hands out -1. The counter is not saved.
//
// The labelled form (GFF V3.2) is the header fields followed by the primary and the secondary
// parameters, each a "DataArray" struct; a read takes the first of them only.

#include "script/data/CDataArrays.h"

#include <cstdint>

class CGameObject;

class CGameEffect : public CDataArrays
{
public:
    static constexpr uint32_t NoObject = 0xFFFFFFFFu;

    explicit CGameEffect(int32_t type = 0);
    // Both parameter sets and every header field, the id included.
    CGameEffect(const CGameEffect& other);
    CGameEffect& operator=(const CGameEffect& other);
    ~CGameEffect() override;

    // The id the next effect of a non-zero type takes; a save keeps it, so that the effects made
    // after a load never take the id of a saved one.
    static int32_t PeekNextEffectId();
    // -1 is no effect's id; it restores as 1.
    static void SetNextEffectId(int32_t id);

    int32_t GetId() const { return m_id; }
    int32_t GetType() const { return m_type; }
    int32_t GetDurationType() const { return m_durationType; }
    void SetDurationType(int32_t value) { m_durationType = value; }
    int32_t GetDuration() const { return m_duration; }
    void SetDuration(int32_t value) { m_duration = value; }
    int32_t GetTime() const { return m_time; }
    void SetTime(int32_t value) { m_time = value; }
    int32_t GetAnimation() const { return m_animation; }
    void SetAnimation(int32_t value) { m_animation = value; }
    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t value) { m_flags = value; }
    uint32_t GetCreatorId() const { return m_creatorId; }
    void SetCreatorId(uint32_t id) { m_creatorId = id; }
    // The creator is the object, or none for null. (An area-of-effect object passes on its own
    // creator once such objects exist.)
    void SetCreatorFromObject(const CGameObject* object);
    // Set once the effect has been marked invalid (removed); such an effect no longer counts.
    bool IsMarkedInvalid() const { return m_removed == 1; }
    void SetMarkedInvalid(bool invalid) { m_removed = invalid ? 1 : 0; }
    int32_t GetAbilityId() const { return m_abilityId; }
    void SetAbilityId(int32_t id) { m_abilityId = id; }
    // 999 for a death pose (duration type 6), otherwise the stored priority.
    int32_t GetPriority() const;

    const CDataArrays& GetSecondaryParameters() const { return m_secondary; }
    CDataArrays& GetSecondaryParameters() { return m_secondary; }

    // The labelled form into `target`; false when the file refused a write.
    bool SaveToGffV32(CResGFF& gff, CResStruct target) const;
    // Takes each header field that `source` holds and appends the primary parameters.
    void LoadFromGffV32(const CResGFF& gff, CResStruct source);

private:
    int32_t m_id = 0;
    int32_t m_type = 0;
    int32_t m_durationType = 0;
    int32_t m_duration = 0;
    int32_t m_time = 0;
    int32_t m_animation = 0;
    int32_t m_priority = 0;
    int32_t m_flags = 0;
    uint32_t m_creatorId = NoObject;
    int32_t m_abilityId = 0;
    int32_t m_removed = 0;
    int32_t m_classifiedCache = -1;
    uint8_t m_started = 0;
    CDataArrays m_secondary;
    int32_t m_visualEffectId = -1;
    int32_t m_areaOfEffectId = -1;
};

// The tests that select effects (the effect queries of scripts, the effects holder): each is true
// when the effect matches the value.
bool EffectHasId(const CGameEffect& effect, int32_t id);
bool EffectHasCreator(const CGameEffect& effect, int32_t creatorId);
bool EffectHasAbility(const CGameEffect& effect, int32_t abilityId);
bool EffectHasType(const CGameEffect& effect, int32_t type);
bool EffectHasDurationType(const CGameEffect& effect, int32_t durationType);
// The value equals the int cell of the effects table (136) in the row of the effect's type, in the
// column of hash 0xB2B84870; 0 when the rules, the table or the cell is missing.
bool EffectHasTableValue(const CGameEffect& effect, int32_t value);
// The ability lies in the band reserved for the engine's own effects (500001 to 500099); the value
// is not looked at.
bool EffectHasReservedAbility(const CGameEffect& effect, int32_t value);
