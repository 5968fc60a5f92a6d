#pragma once
// CGameEffect: one effect on an object (a visual, a speed factor, a death pose, a data-driven
// effect of the rules tables). Its primary parameters are the CDataArrays it derives from; the
// header says what it is, how long it lasts and who made it, and a second parameter set carries
// what the effects manager works out for it (I2 the visual row, I4 a visual position in V3, I5 a
// held visual, F1 a speed or opacity factor, F3 the visual's scale, B3 camera follow or the
// death-pose variant). Script values of the engine structures "effect" and "itemproperty" are
// effects.
//
// Effect ids are unique while the game runs: every effect of a non-zero type takes the next value
// of one process-wide counter, which starts at 1 and never hands out -1. A save keeps the counter
// (the game state's next effect id), so effects made after a load never take a saved one's id.
//
// Types 1 to 11 are the engine's own; 12 and above are rows of the effects table (136), from
// which an effect takes its animation, priority and restriction flags when it is made.
//
// Update thread only.

#include "script/data/CDataArrays.h"

#include "world/actions/EffectFlagsEpoch.h"

#include <cstdint>

class CGameObject;

class CGameEffect : public CDataArrays
{
public:
    static constexpr uint32_t NoObject = 0xFFFFFFFFu;
    static constexpr int32_t EffectsTable = 136;
    static constexpr int32_t AbilityEffectsTable = 101;
    // The first type that is a row of the effects table.
    static constexpr int32_t FirstTableType = 12;
    static constexpr int32_t DeathPoseDuration = 6;
    static constexpr int32_t DeathPosePriority = 999;

    // The struct type of the save form and its fields.
    static constexpr uint32_t IdField = 16613;
    static constexpr uint32_t TypeField = 16614;
    static constexpr uint32_t DurationTypeField = 16615;
    static constexpr uint32_t DurationField = 16616;
    static constexpr uint32_t TimeField = 16618;
    static constexpr uint32_t AnimationField = 16619;
    static constexpr uint32_t PriorityField = 16620;
    static constexpr uint32_t CreatorField = 16621;
    static constexpr uint32_t AbilityField = 16622;
    static constexpr uint32_t SecondaryField = 16624;
    static constexpr uint32_t AreaOfEffectField = 16625;
    static constexpr uint32_t FlagsField = 16627;
    static constexpr uint32_t PrimaryField = 16640;

    explicit CGameEffect(int32_t type = 0);
    // Both parameter sets and every header field, the id included.
    CGameEffect(const CGameEffect& other);
    CGameEffect& operator=(const CGameEffect& other);
    ~CGameEffect() override;

    // The id the next effect of a non-zero type takes.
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
    // Time moves on by the milliseconds, never past Duration.
    void AdvanceTime(int32_t milliseconds);
    // Duration - Time <= 0, judged without wrapping for any pair of values.
    bool HasRunOut() const;
    // Time lies between 0 and Duration (a negative Duration has run out at once); a saved time
    // outside is damaged data.
    bool IsTimeInRange() const;
    int32_t GetAnimation() const { return m_animation; }
    void SetAnimation(int32_t value) { m_animation = value; }
    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t value)
    {
        m_flags = value;
        NoteFlagsChange();
    }
    uint32_t GetCreatorId() const { return m_creatorId; }
    void SetCreatorId(uint32_t id) { m_creatorId = id; }
    // The creator is the object, or none for null; an area-of-effect object passes on its own
    // creator, so that what an area of effect does is credited to whoever made it.
    void SetCreatorFromObject(const CGameObject* object);
    // Set once the effect has been removed (or refused); it then waits to be dropped from its
    // holder's list and no longer counts.
    bool IsMarkedInvalid() const { return m_removed == 1; }
    void SetMarkedInvalid(bool invalid)
    {
        m_removed = invalid ? 1 : 0;
        NoteFlagsChange();
    }
    int32_t GetAbilityId() const { return m_abilityId; }
    void SetAbilityId(int32_t id) { m_abilityId = id; }
    // 999 for a death pose (duration type 6); otherwise the stored priority when the effect has
    // an animation or is of an engine type, else 0.
    int32_t GetPriority() const;
    void SetPriority(int32_t value) { m_priority = value; }
    // Whether the effect takes over its holder's reaction: a type-7 effect with a positive I0, or
    // an ability effect with priority and animation whose row of the ability effects table (101)
    // has a positive "percentage". Worked out once.
    bool IsClassified() const;
    // The effects table's "ignoredeath" of the type (0 when missing).
    int32_t GetIgnoreDeath() const;
    // Whether the effects table's cell of the type in the column 0x1F420294 is not 0.
    bool HasTableFlag() const;
    // Set once the per-frame update settled the effect's visual.
    bool IsStarted() const { return m_started != 0; }
    void SetStarted(bool started) { m_started = started ? 1 : 0; }
    int32_t GetVisualEffectId() const { return m_visualEffectId; }
    void SetVisualEffectId(int32_t id) { m_visualEffectId = id; }
    int32_t GetAreaOfEffectId() const { return m_areaOfEffectId; }
    void SetAreaOfEffectId(int32_t id) { m_areaOfEffectId = id; }

    const CDataArrays& GetSecondaryParameters() const { return m_secondary; }
    CDataArrays& GetSecondaryParameters() { return m_secondary; }

    // --- the save form (GFF V4.0 "GME1") ---
    // Adds "GME1" (and the parameter struct it holds) to the schema being built; its index, or -1
    // when refused.
    static int32_t DeclareGffStruct(GFF4Document& document);
    bool SaveToGff(GFF4Struct& data) const;
    // Takes the header fields and both parameter sets; false for an empty struct and for a time
    // outside its range (logged).
    bool LoadFromGff(const GFF4Struct& data);

    // The labelled form into `target`; false when the file refused a write.
    bool SaveToGffV32(CResGFF& gff, CResStruct target) const;
    // Takes each header field that `source` holds, the primary parameters, and the secondary ones
    // when the writer stored them; false for a time outside its range (logged).
    bool LoadFromGffV32(const CResGFF& gff, CResStruct source);

private:
    static void NoteFlagsChange() { EffectFlagsEpoch::NoteChange(); }

    // Moves the count on when an effect is assigned over (a copy is in no list yet).
    struct FlagsWatch
    {
        FlagsWatch() = default;
        FlagsWatch(const FlagsWatch&) {}
        FlagsWatch& operator=(const FlagsWatch&)
        {
            NoteFlagsChange();
            return *this;
        }
    };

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
    mutable int32_t m_classifiedCache = -1;
    uint8_t m_started = 0;
    CDataArrays m_secondary;
    int32_t m_visualEffectId = -1;
    int32_t m_areaOfEffectId = -1;
    FlagsWatch m_flagsWatch;
};

// The tests that select effects (the effect queries of scripts, the effects holder): each is true
// when the effect matches the value.
bool EffectHasId(const CGameEffect& effect, int32_t id);
bool EffectHasCreator(const CGameEffect& effect, int32_t creatorId);
bool EffectHasAbility(const CGameEffect& effect, int32_t abilityId);
bool EffectHasType(const CGameEffect& effect, int32_t type);
bool EffectHasDurationType(const CGameEffect& effect, int32_t durationType);
// The removed flag equals the value (1 removed, 0 not).
bool EffectHasRemoved(const CGameEffect& effect, int32_t removed);
// I2 of the primary parameters equals the value.
bool EffectHasInt2(const CGameEffect& effect, int32_t value);
// The secondary parameters' I(value) is 1.
bool EffectHasSecondaryIntSet(const CGameEffect& effect, int32_t index);
// The effect is classified; the value is not looked at.
bool EffectIsClassified(const CGameEffect& effect, int32_t value);
// The value equals the int cell of the effects table (136) in the row of the effect's type, in the
// column of hash 0xB2B84870; 0 when the rules, the table or the cell is missing.
bool EffectHasTableValue(const CGameEffect& effect, int32_t value);
// The ability lies in the band reserved for the engine's own effects (500001 to 500099); the value
// is not looked at.
bool EffectHasReservedAbility(const CGameEffect& effect, int32_t value);
