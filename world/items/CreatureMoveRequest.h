#pragma once
// CreatureMoveRequest: the player's order to walk to a point, which the creature under the
// player's control passes on to the party's selected members. Orders come in bursts (a held
// button repeats nearly the same point every frame), and each order makes every selected member
// plan its path again; a repeat of the same point within a second is therefore dropped.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>

class CCCreature;

class CreatureMoveRequest
{
public:
    // A second order for the same point within this many milliseconds is a repeat.
    static constexpr uint32_t RepeatMilliseconds = 1000;
    // Two targets nearer than this on the ground (squared distance) are the same point.
    static constexpr float SameTargetSquared = 0.01f;
    // A creature this near the target is there already: nobody is sent.
    static constexpr float ArrivedDistance = 0.1f;

    explicit CreatureMoveRequest(CCCreature& owner) : m_owner(owner) {}
    CreatureMoveRequest(const CreatureMoveRequest&) = delete;
    CreatureMoveRequest& operator=(const CreatureMoveRequest&) = delete;

    // Sends the owner's party toward the target unless the order is a repeat or the owner stands
    // there already; the time is the game layer's tick count. True when the party was sent.
    bool MoveTo(const Math::Vector3f& target);

private:
    CCCreature& m_owner;
    Math::Vector3f m_lastTarget{0.0f, 0.0f, 0.0f};
    uint32_t m_lastTick = 0;
    bool m_hasLast = false;
};
