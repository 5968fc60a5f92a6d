#pragma once
// ThreatList: how much each enemy threatens a creature, in the order the enemies were first
// threatened. Threat never goes below 0: decay and negative additions floor there. And CombatRecord, the part of a creature's combat record that scripts tune and read.
// The combat AI owns the records and installs CombatRecords to hand them out by creature; until it
// does, no creature has one and the commands that need one do nothing.

#include "base/math/Vector3f.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <vector>

class ThreatList
{
public:
    struct Entry
    {
        ObjectId enemy = InvalidObjectId;
        float threat = 0.0f;
        float proximityBonus = 0.0f;
    };

    // Adds to the enemy's threat (floored at 0); an enemy not listed joins at the end.
    void AddThreat(ObjectId enemy, float amount);
    void RemoveEnemy(ObjectId enemy);
    // -1 beyond the end.
    ObjectId GetEnemy(int32_t index) const;
    // 0 beyond the end.
    float GetThreatByIndex(int32_t index) const;
    // 0 for an enemy not listed.
    float GetThreat(ObjectId enemy) const;
    // Adds the delta to every entry's threat. The position is where the holder stands: the bonus
    // for near enemies is measured from it once the list knows where its enemies are.
    void Update(float delta, const Math::Vector3f& position);
    int32_t GetSize() const { return static_cast<int32_t>(m_entries.size()); }
    void Clear() { m_entries.clear(); }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    const Entry* Find(ObjectId enemy) const;
    std::vector<Entry> m_entries;
};

struct CombatRecord
{
    ObjectId attackTarget = InvalidObjectId;
    int32_t attackDurationMs = 0;
    int32_t aimLoopDurationMs = 0;
    ThreatList threats;
};

class CombatRecords
{
public:
    virtual ~CombatRecords() = default;
    // The creature's record, or null.
    virtual CombatRecord* Find(ObjectId creature) = 0;

    // The installed records (null: none); Install returns the previous ones.
    static CombatRecords* Get();
    static CombatRecords* Install(CombatRecords* records);
    // The creature's record through the installed records; null without.
    static CombatRecord* Of(ObjectId creature);
};
