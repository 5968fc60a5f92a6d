#pragma once
// CCAreaOfEffectObject: the placed object of type 12, an invisible region of an area that notices
// creatures entering and leaving it (spell clouds, auras, the fields of traps).
//
// This is its first form: an object of its type with the area-effect flags that scripts read and
// write. Its shape, scripts, duration and the link to its owner come with the area-of-effect
// handling, which the effect that applies an area of effect creates.
//
// Update thread only.

#include "world/objects/CCObject.h"

#include <cstdint>

class CCAreaOfEffectObject : public CCObject
{
public:
    // `requestedId` -1 asks the registry for a new id.
    explicit CCAreaOfEffectObject(ObjectId requestedId) : CCObject(GameObjectType::AreaOfEffect, requestedId) {}

    CCAreaOfEffectObject* AsAreaOfEffectObject() override { return this; }
    void UpdateHostility() override {}
    void AITick() override { RunEffectsAndCommandStep(); }
    void UpdateAILevel() override { UpdateBaseAILevel(); }

    int32_t GetAreaEffectFlags() const { return m_areaEffectFlags; }
    void SetAreaEffectFlags(int32_t flags) { m_areaEffectFlags = flags; }

private:
    int32_t m_areaEffectFlags = 0;
};
