#pragma once
// The running game as the AI masters see it: the game layer's clock, pause flag, game mode and
// script machines, and its lookups by id. Placed objects are found through the game layer's object
// registry and turned into their AI face by the cast the world layer hands in (a cross-cast when
// none is given); areas and the module answer when they implement IAIEventOwner.

#include "script/ai/AIWorld.h"

class CGameObject;

namespace AI
{
class GameLayerAIWorld final : public IAIWorld
{
public:
    using PlacedObjectCast = IAIObject* (*)(CGameObject* object);

    explicit GameLayerAIWorld(PlacedObjectCast cast = nullptr);

    YD::WorldTimer* GetWorldTimer() override;
    bool IsPaused() override;
    int32_t GetGameMode() override;
    IAIObject* GetAIObject(ObjectId id) override;
    // The object registry's change count.
    const uint64_t* GetObjectChangeCounter() override;
    IAIEventOwner* GetEventOwner(ObjectId id) override;
    IAIEventOwner* GetPlayerArea() override;
    IAIEventOwner* GetModule() override;
    CVirtualMachine* GetGameMachine() override;
    CVirtualMachine* GetClientMachine() override;

private:
    PlacedObjectCast m_cast;
};
}
