#include "gamemodes/PlayerInteractionCommands.h"

#include "client/IGameModeController.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeController.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"

#include <memory>

namespace
{
CCObject* FindOrderedObject(ObjectId id)
{
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCCObject() : nullptr;
}

CCItem* FindOrderedItem(ObjectId id)
{
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsItem() : nullptr;
}
}

PlayerInteractionCommands::PlayerInteractionCommands(const GameModeController* modes) : m_modes(modes)
{
}

void PlayerInteractionCommands::SignalInteraction(ObjectId actor, ObjectId target)
{
    CCObject* object = FindOrderedObject(actor);
    if (!object)
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(InteractionEvent);
    event->SetCreator(actor);
    event->SetTarget(target);
    object->SignalEvent(event);
}

bool PlayerInteractionCommands::QueueAttack(ObjectId attacker, ObjectId target)
{
    CCCreature* creature = CCCreature::Find(attacker);
    if (!creature)
        return false;
    auto data = std::make_unique<CDataArrays>();
    data->SetObjectId(0, target);
    // Player commands: the actor's scripts hear of them (event 94) and the queue clears as the
    // command table says. An attack goes before whatever the creature was about to do.
    creature->AddPlayerCommand(AttackCommand, std::move(data), 1);
    SignalInteraction(attacker, target);
    return true;
}

bool PlayerInteractionCommands::UseObject(ObjectId user, ObjectId target, int32_t action)
{
    if (target == InvalidObjectId)
        return false;
    if (action == AttackAction)
        return QueueAttack(user, target);
    CCCreature* creature = CCCreature::Find(user);
    if (!creature)
        return false;
    auto data = std::make_unique<CDataArrays>();
    data->SetObjectId(0, target);
    data->SetInt(0, action);
    creature->AddPlayerCommand(UseObjectCommand, std::move(data), 0);
    auto* used = new CScriptEvent();
    used->SetEventType(UseObjectEvent);
    used->SetCreator(user);
    used->SetTarget(target);
    used->SetInt(0, action);
    creature->SignalEvent(used);
    SignalInteraction(user, target);
    return true;
}

void PlayerInteractionCommands::Talk(ObjectId speaker, ObjectId target, const YDBase::YDString& conversation)
{
    CCObject* talker = FindOrderedObject(speaker);
    CCObject* listener = FindOrderedObject(target);
    if (!talker || !listener)
        return;
    // Someone hostile does not talk: the order ends before the actor's scripts hear of it.
    if (CreatureServices::Get().AreHostile(target, speaker))
        return;
    // A listener that sleeps at the lowest AI level would never answer.
    if (listener->GetAILevel() == 0)
        CreatureServices::Get().SetAILevel(*listener, 1);
    auto data = std::make_unique<CDataArrays>();
    data->SetObjectId(0, target);
    data->SetString(0, conversation);
    // Queued as the game's own command, not a player command (no event 94): the interaction
    // event is what tells the speaker's scripts.
    talker->AddCommand(ConverseCommand, std::move(data), 0, 0, 0, -1, 1);
    SignalInteraction(speaker, target);
}

void PlayerInteractionCommands::UseAbility(int32_t ability, ObjectId caster, ObjectId item, ObjectId target,
                                           const Math::Vector3f& point)
{
    CCCreature* creature = ability != 0 ? CCCreature::Find(caster) : nullptr;
    if (!creature || creature->IsDead())
        return;
    SignalInteraction(caster, target);

    // Using a sustained ability that is on switches it off.
    if (CCCreatureStats* stats = creature->GetStats(); stats && stats->IsAbilityActive(ability))
    {
        stats->SetAbilityActive(ability, false, false);
        return;
    }
    if (const CCItem* used = FindOrderedItem(item); used && !creature->CheckItemPropertyScripts(used))
        return;

    const int32_t eventType = ItemRules::Get().IntOr(ItemRules::AbilityTable, ability, AbilityEventColumn, 0);
    if (eventType != 0)
    {
        auto event = std::make_unique<CScriptEvent>();
        event->SetEventType(eventType);
        event->SetCreator(caster);
        event->SetTarget(caster);
        event->SetInt(0, ability);
        event->SetObjectId(0, item);
        // The master owns a payload it took; one it refused stays ours and goes here.
        if (CreatureServices::Get().AddEventDelayed(0, 0, caster, caster, ScriptEventKind, event.get()) != 0)
            event.release();
        return;
    }

    auto data = std::make_unique<CDataArrays>();
    data->SetInt(0, ability);
    data->SetObjectId(0, target);
    data->SetObjectId(1, item);
    data->SetVector(0, point);
    creature->AddPlayerCommand(UseAbilityCommand, std::move(data), 0);
}

bool PlayerInteractionCommands::ChooseResponse(int32_t response)
{
    if (!m_modes || m_modes->GetCurrentGameMode() != GameModeNumber::Dialog)
        return false;
    GameMode* mode = m_modes->GetCurrentMode();
    return mode && mode->ChooseResponse(response);
}
