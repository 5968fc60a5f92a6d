#pragma once
// AbilityCooldowns: a creature's cooldown entries, one per ability and granting item's tag. An
// entry is known while the creature knows the ability, and running while its time runs down; it
// may be both, and is deleted when it leaves the last of the two. Both sets keep the order in
// which entries joined, so a walk over them never depends on where an entry happens to sit.
//
// Update thread only.

#include "world/objects/AbilityCooldown.h"

#include <cstdint>
#include <memory>
#include <vector>

class AbilityCooldowns
{
public:
    AbilityCooldowns() = default;
    ~AbilityCooldowns();
    AbilityCooldowns(const AbilityCooldowns&) = delete;
    AbilityCooldowns& operator=(const AbilityCooldowns&) = delete;

    // The entry of the ability whose source equals ignoring case, looked for among the known
    // entries first, then among the running ones; null when none.
    AbilityCooldown* Find(int32_t abilityId, const YDBase::YDString& source) const;
    // The entry found, else a new one (nothing run yet); either way it is known from then on.
    // Null only when no memory is left.
    AbilityCooldown* GetOrCreate(int32_t abilityId, const YDBase::YDString& source);
    // Runs the known entry for the seconds (negative ones count as 0); an entry that is not known
    // is left alone.
    void Start(int32_t abilityId, float seconds, const YDBase::YDString& source);
    // The entry is no longer known; unless it is running it is deleted, and its instances with it
    // stop following it.
    void Remove(int32_t abilityId, const YDBase::YDString& source);
    // Runs every running entry down by the seconds; an entry whose time is out stops running and
    // is deleted unless it is still known.
    void Tick(float seconds);

    size_t GetKnownCount() const { return m_known.size(); }
    size_t GetRunningCount() const { return m_running.size(); }
    bool IsRunning(const AbilityCooldown* entry) const;

private:
    static AbilityCooldown* FindIn(const std::vector<AbilityCooldown*>& set, int32_t abilityId,
                                   const YDBase::YDString& source);
    bool IsKnown(const AbilityCooldown* entry) const;
    void Delete(AbilityCooldown* entry);

    std::vector<AbilityCooldown*> m_known;
    std::vector<AbilityCooldown*> m_running;
};
