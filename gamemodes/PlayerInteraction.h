#pragma once
// What the player does to the world through the creatures under control: attack, interact with,
// talk to, use an ability, and pick a reply in the running conversation. Client scripts give
// these orders as the player would (tutorials and scripted clicks), so they must go the same way
// as the interface's: into the actor's command queue with the notices the actor's scripts expect.
// The game-mode controller installs the implementation (PlayerInteractionCommands) for its life;
// without a controller the default stands for a game without modes and does nothing.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class PlayerInteraction : public InstalledService<PlayerInteraction>
{
public:
    virtual ~PlayerInteraction() = default;

    virtual void Attack(ObjectId /*actor*/, ObjectId /*target*/) {}
    // Uses the object; `state` is the action, what the target offers now (its interaction state).
    virtual void Interact(ObjectId /*actor*/, ObjectId /*target*/, int32_t /*state*/) {}
    virtual void Talk(ObjectId /*actor*/, ObjectId /*target*/, const YDBase::YDString& /*conversation*/) {}
    // `item` -1: the ability is not used through an item.
    virtual void UseAbility(int32_t /*ability*/, ObjectId /*actor*/, ObjectId /*item*/, ObjectId /*target*/,
                            const Math::Vector3f& /*position*/)
    {
    }
    // The conversation mode takes the reply; false when it did not apply it.
    virtual bool ChooseResponse(int32_t /*response*/) { return false; }
    // Tells the actor's scripts that the player gave it an order about the target (-1: none).
    virtual void SignalInteraction(ObjectId /*actor*/, ObjectId /*target*/) {}
};
