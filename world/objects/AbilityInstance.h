#pragma once
// AbilityInstance and its end-of-frame deletion: an ability instance taken out of its holder
// during a frame may still be read by other code of the same frame, so it is deleted at the end
// of the frame through the application's deletion list. The ability's data and its interface
// attributes come with the game objects themselves.

#include "base/app/Destroyer.h"

#include <cstdint>

class AbilityInstance
{
public:
    explicit AbilityInstance(int32_t abilityId = -1) : m_abilityId(abilityId) {}
    virtual ~AbilityInstance() = default;

    int32_t GetAbilityId() const { return m_abilityId; }

private:
    int32_t m_abilityId;
};

// Wraps the instance in a deletion entry at the back of the application's list; without an
// application (no frame to wait for) it is deleted at once.
void DeleteAbilityInstanceAtEndOfFrame(AbilityInstance* instance);
