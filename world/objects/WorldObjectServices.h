#pragma once
// The services that a placed object tells of its end: ambient dialogue, floating texts, the
// effects manager, the AI master's update list and the tracked-object list. Their owners install
// an implementation; until they do, the null one below stands in and keeps nothing.

#include "base/objects/ObjectId.h"

class SEffectsHolder;

class WorldObjectServices
{
public:
    virtual ~WorldObjectServices() = default;

    // The installed services, else the null ones.
    static WorldObjectServices& Get();
    // Installs `services` (null: back to the null ones); returns the ones it replaces.
    static WorldObjectServices* Install(WorldObjectServices* services);

    // Stops every ambient dialogue that involves the object.
    virtual void StopAmbientDialogs(ObjectId) {}
    // Drops the object's floating texts.
    virtual void DropFloatingTexts(ObjectId) {}
    // Removes every effect of the holder.
    virtual void RemoveAllEffects(SEffectsHolder&) {}
    virtual void RemoveFromUpdateList(ObjectId) {}
    virtual void RemoveFromTrackedList(ObjectId) {}
};
