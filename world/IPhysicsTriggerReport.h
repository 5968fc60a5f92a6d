#pragma once
// How the physics scene reports the contacts of trigger shapes to the game. A shape carries flag
// bits given by its owner (4: a placeable's trigger shape, 0x10: a game object's shape) and a
// record of who owns it. The scene calls the installed report on the update thread: a scene that
// steps on a thread of its own keeps its contacts and hands them over there.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class CGameObject;

namespace Physics
{
// What the scene may do with the actor a shape belongs to.
class ITriggerActor
{
public:
    virtual ~ITriggerActor() = default;
    virtual void WakeUp() = 0;
};

// One shape of a contact.
struct TriggerShape
{
    // The owner record's kind: 4 is a game object, reached through `object`; any other kind keeps
    // the owner's id in `ownerId` (-1 for a shape nobody owns).
    static constexpr int32_t GameObjectOwner = 4;
    int32_t ownerKind = 0;
    CGameObject* object = nullptr;
    ObjectId ownerId = InvalidObjectId;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    ITriggerActor* actor = nullptr;
};

class IPhysicsTriggerReport
{
public:
    static constexpr uint32_t PlaceableTriggerFlag = 0x4;
    static constexpr uint32_t GameObjectFlag = 0x10;
    // Status bits as the physics scene hands them over: the scene maps its layer's own order
    // (enter, leave, stay) onto this one bit by bit, so combined statuses keep every bit.
    static constexpr uint32_t ContactBegins = 0x1;
    static constexpr uint32_t ContactStays = 0x2;
    static constexpr uint32_t ContactEnds = 0x4;

    virtual ~IPhysicsTriggerReport() = default;
    virtual void OnTrigger(const TriggerShape& a, uint32_t flagsA, const TriggerShape& b, uint32_t flagsB,
                           uint32_t status) = 0;
};

// The report the scenes call; null (the default) drops every contact. The program installs the
// game's report.
IPhysicsTriggerReport* GetTriggerReport();
void SetTriggerReport(IPhysicsTriggerReport* report);
}
