#pragma once
// ThreatList: how much each enemy threatens a creature in combat, kept in the order the enemies
// were first entered. Threat never goes below 0: decay and negative additions floor there.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class ThreatList
{
public:
    // Adds to the enemy's threat, entering the enemy when it is not listed yet.
    void AddThreat(ObjectId enemy, float amount);
    void RemoveEnemy(ObjectId enemy);
    // -1 beyond the end.
    ObjectId GetEnemy(int32_t index) const;
    // 0 beyond the end.
    float GetThreatByIndex(int32_t index) const;
    // 0 for an enemy that is not listed.
    float GetThreat(ObjectId enemy) const;
    // Adds the delta to every entry's threat. The position is where the holder stands: the bonus
    // for near enemies is measured from it once the list knows where its enemies are.
    void Update(float delta, const Math::Vector3f& position);
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry
    {
        ObjectId enemy;
        float threat;
    };
    std::vector<Entry> m_entries;
};
