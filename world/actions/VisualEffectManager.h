#pragma once
// VisualEffectManager: the visual effects that objects create and destroy. The manager proper
// (loading, placement, per-frame update) installs itself over this one; until it does, the one
// made on first use creates nothing and has nothing to destroy.

#include "base/objects/ObjectId.h"

#include <cstdint>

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
    virtual void DestroyEffect(int32_t id, int32_t value);
    // Destroys every effect whose owner or target is the object.
    virtual void RemoveEffectsOfObject(ObjectId id, bool destroy);
    // Shows or hides the models of every effect that the manager holds for the object.
    virtual void SetEffectsOfObjectVisible(ObjectId /*id*/, bool /*visible*/) {}
};
