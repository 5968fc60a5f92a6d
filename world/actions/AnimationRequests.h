#pragma once
// Aligned animation requests: when a creature plays an animation together with a partner (a
// deathblow, a paired effect animation, a pose) or must end up at a point facing a way, the
// request says where it should stand and face; the play request is what the creature's model is
// given: the place to slide to, the heading to turn to and the share of the animation's length
// over which it gets there (its alignment record does the sliding).
//
// The play form starts the animation at once; the queueing form adds the play-animation sub-action
// (37) carrying the request, so that it plays in turn with the command's other steps. Effect
// animations take their request from the effect: the alignment table of ability effects (101)
// with the effect's ability as the row.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class CCObject;
class CDataArrays;
class CGameEffect;

struct SyncedAnimationRequest
{
    // The partner the actor aligns with; -1 for none.
    ObjectId target = InvalidObjectId;
    // 1: paired, the mirrored alignment.
    uint8_t kind = 0;
    // The animation the pair plays, where the caller names one.
    int32_t animation = 0;
    // The rules table and row that hold the alignment cells; the row of a paired animation is
    // the partner's appearance type.
    int32_t alignmentTable = 0;
    int32_t alignmentRow = 0;
    uint8_t snapToGround = 0;
    // Positive: stand back along the facing by this much; negative: stand this far from the
    // partner (or the point) on the actor's side.
    float distance = 0.0f;
    // Degrees.
    float facing = 0.0f;
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    uint8_t useFacing = 0;
    uint8_t usePoint = 0;
    // The share of the animation's length over which the actor slides into place; 0 or less
    // takes 0.25.
    float blendTime = 0.0f;
};

struct AnimationPlayRequest
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    uint8_t usePosition = 0;
    // Degrees.
    float facing = 0.0f;
    uint8_t useFacing = 0;
    float blendTime = 1.0f;
    uint8_t loop = 0;
};

namespace AlignedAnimation
{
// Alignment cells of a row (tables 101, 123, 124).
constexpr int32_t EffectAlignmentTable = 101;
// Slides shorter than this many milliseconds would snap; they are stretched to it.
constexpr int32_t MinimumSlideMs = 101;

// Where and facing which way the actor plays the animation.
AnimationPlayRequest Compute(CCObject& actor, const SyncedAnimationRequest& request);
// Gives the actor's model the place and heading to slide to over the blend share of `lengthMs`.
void Apply(CCObject& actor, const AnimationPlayRequest& play, int32_t lengthMs);
// Plays the animation aligned as the request says; its play length in milliseconds.
int32_t Play(CCObject& actor, int32_t animation, const SyncedAnimationRequest& request);
// Adds sub-action 37 for the animation carrying the request; a non-negative `lockMargin` also
// holds the animation lock. False when no sub-action could be added.
bool Queue(CCObject& actor, int32_t animation, const SyncedAnimationRequest& request, bool atFront,
           bool shortenByBlend, bool holdLock, int32_t lockMargin);
// The play request carried by sub-action 37's parameters (F1, B1, V1, B2, F2).
AnimationPlayRequest FromParameters(const CDataArrays& parameters);
// The request of an effect animation: its ability's row of the effect alignment table, its
// partner, its side, and its own distance (F2), facing (I1 1: F0) or point (I1 2: V2).
SyncedAnimationRequest FromEffect(const CGameEffect& effect, ObjectId partner, bool mirrored);
}
