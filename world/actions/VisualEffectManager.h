#pragma once
// VisualEffectManager: the visual effects that objects create and destroy. The manager proper
// (loading, placement, per-frame update) installs itself over this one; until it does, the one
// made on first use creates nothing and has nothing to destroy, shake or show.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

// What an effect asks to be shown.
struct VisualEffectRequest
{
    int32_t row = 0;
    float scale = 1.0f;
    // The visual stands here rather than on its owner.
    bool hasPosition = false;
    Math::Vector3f position;
    bool hasOrientation = false;
    Math::Vector3f orientation;
    // 1: held at its start until released (AdvanceEffect).
    int32_t kind = 0;
};

class VisualEffectManager
{
public:
    virtual ~VisualEffectManager() = default;

    // The installed manager, else one made on first use.
    static VisualEffectManager& GetInstance();
    // Installs `manager` (null: back to the one made on first use); returns the one it replaces.
    static VisualEffectManager* SetInstance(VisualEffectManager* manager);

    // The new effect's id, or -1 on failure.
    virtual int32_t CreateEffect(int32_t effectId, ObjectId ownerOrTarget, float scale);
    // The same for an effect's request; the plain form serves a request that names no place.
    virtual int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner);
    virtual void DestroyEffect(int32_t id, int32_t value);
    // Destroys every effect whose owner or target is the object.
    virtual void RemoveEffectsOfObject(ObjectId id, bool destroy);
    // Shows or hides the models of every effect that the manager holds for the object.
    virtual void SetEffectsOfObjectVisible(ObjectId /*id*/, bool /*visible*/) {}
    // Shakes the camera for the milliseconds with the four strengths.
    virtual void ShakeCamera(int32_t /*milliseconds*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
    // Lets a held effect begin its phases.
    virtual void AdvanceEffect(int32_t /*id*/) {}
    // Makes the effect the one the owner displays (-1: none).
    virtual void ShowEffect(ObjectId /*owner*/, int32_t /*id*/) {}
    // Whether the manager holds the effect; and whether it is still loading (not yet in its phases).
    virtual bool HasEffect(int32_t /*id*/) { return false; }
    virtual bool IsEffectLoading(int32_t /*id*/) { return false; }
    // Whether the effect exists as a visual effect object; `looping` then says whether it loops.
    virtual bool GetEffectLooping(int32_t /*id*/, bool& /*looping*/) { return false; }
    // The milliseconds of one of the effect's phase animations (501 start, 502 loop, 503 end);
    // negative when it has none.
    virtual int32_t GetEffectAnimationLength(int32_t /*id*/, int32_t /*animation*/) { return -1; }
};
