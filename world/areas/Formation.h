#pragma once
// Where party followers stand: each follower has a slot, each slot an offset from the leader in
// one of five tables (x to the leader's right, negative y behind), turned with the leader's facing
// and placed at the leader's position. A point the follower cannot stand on gives way to a free
// one on the way back to the leader; the close formation also makes sure the follower can walk to
// the leader from there.
//
// The party's follow step runs here too: every frame in the explore and combat modes it sends the
// followers that fell out of place to their follow points, and jumps those the leader lost from
// sight to its heels.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <array>
#include <cstdint>

class CCArea;
class CCCreature;
class CCParty;

// The party's formation options: the table for ordinary following (1, 2, 3 the tables of those
// numbers, 4 the close table, anything else the default one) and whether slots keep their sides
// (off: the two sides swap).
struct FormationOptions
{
    int32_t selector = 0;
    bool mirror = false;
};

constexpr int32_t FormationSlotCount = 11;
// A slot's distance from the leader where the slot has no table entry.
constexpr float FormationFarSlotDistance = 5.0f;
// How far a follower may stand from its place beyond its radius and slot distance, and how much
// further while the leader stands still.
constexpr float FormationFollowMargin = 2.0f;
constexpr float FormationStandingMargin = 2.0f;

// The table offset (x, y) of the slot: table 1 to 3 by number, 4 the close table, else the
// default. Slots outside 0 to 10 have none: (0, 0).
std::array<float, 2> FormationSlotOffset(int32_t table, int32_t slot);
// The slot on the other side of the formation (0 and 1 swap, 2 stays, then pairs).
int32_t FormationMirrorSlot(int32_t slot);
// Writes the follower's formation point; whether the point (or its replacement) is usable. With
// no area the table point comes back untested. A slot outside 0 to 10 takes a free point around
// the leader.
bool ComputeFormationPosition(ObjectId followerId, const Math::Vector3f& leaderPosition,
                              const Math::Vector3f& leaderFacing, int32_t slot, CCCreature* follower, CCArea* area,
                              Math::Vector3f& out, bool close, const FormationOptions& options);
// The length of the slot's offset in the default table; 5 for a slot without one.
float FormationSlotDistance(int32_t slot);
void FormationFillSlotDistances(std::array<float, FormationSlotCount>& out);
// A follower left more than 2 units behind and off screen walks faster: (distance - 2) / 2.5.
void FormationUpdateCatchUp(CCCreature& leader, CCCreature& follower);
// The point the follower should walk to; false when none can be had.
bool FormationGetFollowPoint(CCCreature& follower, CCCreature& leader, int32_t slot, bool close,
                             const FormationOptions& options, Math::Vector3f& out);
// Whether the follower in the slot should move towards its place.
bool FormationIsOutOfPlace(const std::array<float, FormationSlotCount>& distances, CCCreature& follower,
                           CCCreature& leader, int32_t slot);
// Whether the leader counts the creature among those near it (same area, within sight range).
bool FormationIsNearby(CCCreature& leader, CCCreature& other);
constexpr float FormationNearbyRange = 30.0f;
// The party's per-frame follow step.
void FormationUpdateFollowers(CCParty& party);
