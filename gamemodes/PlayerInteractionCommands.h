#pragma once
// PlayerInteractionCommands: the player's orders as the game carries them out. Each order becomes
// a command on the actor's queue, and the actor's scripts hear of it through script event 90 (the
// interaction event, creator the actor, target what the order concerns), so that companions can
// comment and tutorials can advance whichever way the order was given. Using an object also tells
// the user's scripts which action it took (event 78).
//
// The game-mode controller makes one in its constructor and installs it as the PlayerInteraction
// for its life. It holds no state of its own: every order resolves its objects by id and ends
// silently on one that is not there.
//
// Update thread only.

#include "gamemodes/PlayerInteraction.h"

#include <cstdint>

class GameModeController;

class PlayerInteractionCommands final : public PlayerInteraction
{
public:
    // The command types the orders queue.
    static constexpr uint8_t AttackCommand = 1;
    static constexpr uint8_t ConverseCommand = 18;
    static constexpr uint8_t UseAbilityCommand = 25;
    static constexpr uint8_t UseObjectCommand = 31;
    // Script events: every order (90), an object used (78).
    static constexpr int32_t InteractionEvent = 90;
    static constexpr int32_t UseObjectEvent = 78;
    // The use action that means attacking the object.
    static constexpr int32_t AttackAction = 4;
    // Rules table 1 (abilities): an ability with a script event type here raises that event on its
    // caster instead of being queued as a use command.
    static constexpr uint32_t AbilityEventColumn = 0x57119DC9u;
    // The AI master's event id of a script event payload.
    static constexpr int32_t ScriptEventKind = 10;

    // `modes` answers which mode runs for the replies of a conversation; null in a world without
    // game modes, where no reply is ever taken.
    explicit PlayerInteractionCommands(const GameModeController* modes);

    void Attack(ObjectId attacker, ObjectId target) override { QueueAttack(attacker, target); }
    void Interact(ObjectId user, ObjectId target, int32_t action) override { UseObject(user, target, action); }
    void Talk(ObjectId speaker, ObjectId target, const YDBase::YDString& conversation) override;
    void UseAbility(int32_t ability, ObjectId caster, ObjectId item, ObjectId target,
                    const Math::Vector3f& point) override;
    bool ChooseResponse(int32_t response) override;
    void SignalInteraction(ObjectId actor, ObjectId target) override;

    // The orders with their answers: false when the order was refused (an attacker or user that
    // is not a creature, no object to use).
    bool QueueAttack(ObjectId attacker, ObjectId target);
    bool UseObject(ObjectId user, ObjectId target, int32_t action);

private:
    const GameModeController* m_modes;
};
