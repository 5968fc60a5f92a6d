#pragma once
// ThreatList: the few enemies a creature is most concerned with, highest ranking first. An entry's
// ranking value is its threat, which scripts raise and the creature's frame step lets change by
// its threat rate, plus a bonus for an enemy standing near, measured along the ground each update.
// Threat and bonus never go below 0; an amount or change that is not a finite number counts as 0,
// so that one bad value cannot spoil the ranking. At most five entries; the storage is fixed, so
// neither adding nor the per-frame update allocates. Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <array>
#include <cstdint>
#include <span>

struct ThreatEntry
{
    ObjectId objectId = InvalidObjectId;
    float threat = 0.0f;
    float proximityBonus = 0.0f;

    float GetTotal() const { return threat + proximityBonus; }
};

class ThreatList
{
public:
    static constexpr int32_t Capacity = 5;
    // An enemy nearer than this (world units, along the ground) adds up to ProximityScale.
    static constexpr float ProximityRange = 60.0f;
    static constexpr float ProximityScale = 100.0f;

    // The entry {-1, 0, 0} that reads outside the list answer with.
    static const ThreatEntry& EmptyEntry();

    const ThreatEntry& GetEntry(int32_t index) const;
    // -1 outside the list.
    ObjectId GetObjectIdAt(int32_t index) const { return GetEntry(index).objectId; }
    // The ranking value; 0 outside the list.
    float GetTotalAt(int32_t index) const { return GetEntry(index).GetTotal(); }
    // The last index holding the id, or -1.
    int32_t IndexOf(ObjectId id) const;
    // The ranking value of the id's entry; 0 (not -1) when it has none.
    float GetTotalOf(ObjectId id) const;

    // A listed enemy's threat grows by the amount (floored at 0, its bonus kept). A new enemy
    // joins with max(0, amount), unless the list is full and the amount is below the lowest
    // ranking value; after sorting, a sixth entry drops off the end (which may be the new one when
    // totals tie).
    void AddThreat(ObjectId id, float amount);
    // Both ignore what is not in the list; the others keep their order.
    void Remove(ObjectId id);
    void RemoveAt(int32_t index);
    // Highest ranking value first; entries with equal values keep no defined order.
    void Sort();
    // Once a frame of the owner: every threat changes by delta (floored at 0), every enemy that is
    // a creature gets its nearness bonus from its ground distance to `position`, anything else none;
    // then the list sorts.
    void Update(float delta, const Math::Vector3f& position);

    int32_t GetSize() const { return m_count; }
    void Clear() { m_count = 0; }
    std::span<const ThreatEntry> GetEntries() const { return {m_entries.data(), static_cast<size_t>(m_count)}; }

private:
    // One slot beyond the capacity holds a newcomer until the sort decides who drops off.
    std::array<ThreatEntry, Capacity + 1> m_entries{};
    int32_t m_count = 0;
};
