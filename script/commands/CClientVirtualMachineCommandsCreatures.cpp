// The client commands on creatures, the player's party and the game flow. Those that do an engine
// command's work run its handler: bound in the table where the engine handler ignores the id, and
// through the engine command's id where one handler serves several engine commands.

#include "script/commands/CClientVirtualMachineCommands.h"

#include "base/app/YDWinApp.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/IScriptGameLayer.h"
#include "gamemodes/PlayerInteraction.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/objects/CCCreature.h"
#include "world/objects/DirectMovementController.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreaturePropertySet.h"

namespace
{
// The one client id ExecuteClientAbility tells apart; whatever other id is bound to that handler
// runs as the has-ability query.
constexpr int32_t ClientAddAbility = 124;
// The engine commands whose handler the ability commands share.
constexpr int32_t EngineGetHasAbility = 252;
constexpr int32_t EngineAddAbility = 253;

// The game mode of a conversation.
constexpr int32_t DialogueGameMode = 4;

// Null before the client app exists, and possibly afterwards too, so callers test the result. The
// selection commands further down do not use this party: they read PartyFollowers from
// PartyServices.
CCParty* PlayerParty()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}

// Slot 0 asks for the main hand, where an item held outside the weapon sets comes first.
constexpr int32_t MainHandSlot = 0;
// Looked up with weapon set -1 instead of the script's set, because an item in this slot belongs
// to no set.
constexpr int32_t HeldOutsideSetsSlot = 13;
// Valid slots are 0 to 19; the check compares unsigned, so a negative slot fails it as well.
constexpr uint32_t EquipSlotCount = 20;

// The ids ExecuteClientObjectState branches on. Id 164 has no constant: it is what remains once
// these three are ruled out.
constexpr int32_t GetEffectsActive = 94;
constexpr int32_t GetCombatStateValue = 118;
constexpr int32_t GetStealthMode = 127;

// Answers null while no game mode controller exists, even if the app already has a player
// creature, so the weapon set commands do nothing or push 0 until then.
CCCreature* PlayerCreatureWithController()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->GetGameModeController() ? app->GetPlayerCreature() : nullptr;
}

// The ids ExecuteClientSelectedPartyMembers tests for; any other id bound to it, such as 12, is
// handled as the lookup by index.
constexpr int32_t GetSelectedPartyMemberCount = 35;
constexpr int32_t GetSelectedPartyMembers = 142;

// Entry `index` of one of the party's lists: -1 without party. An index outside the list,
// negative ones included, reads as object 0: scripts have always tested the answer against the
// invalid object only.
int32_t PartyListEntry(const std::vector<ObjectId>* list, int32_t index)
{
    if (!list)
        return -1;
    // The cast folds both bounds into one test: index -1 becomes 4294967295, which is past the end
    // of the list just as index 3 is in a list of three, and both read as 0.
    const auto at = static_cast<uint32_t>(index);
    return at < list->size() ? static_cast<int32_t>((*list)[at]) : 0;
}

// Null without a layer or without a controller. The interact, attack, ability and talk orders use
// it as their gate and do nothing on null; the move order does not ask for it.
IGameModeController* GameModes(const IScriptGameLayer* layer)
{
    return layer ? layer->GetGameModeController() : nullptr;
}

// False also when there is no layer or no controller, so callers need no null checks of their own.
bool InConversation(const IScriptGameLayer* layer)
{
    const IGameModeController* modes = GameModes(layer);
    return modes && modes->GetCurrentGameMode() == DialogueGameMode;
}

// A module to play in, with an area to show: the module stands in no area, so the game layer
// answers the player's area for it.
bool HasModuleArea(const IScriptGameLayer* layer)
{
    // The order matters: the layer pointer is tested before it is used, and a loaded module alone
    // is not enough while the player's area id is still invalid.
    return layer && layer->GetModule() && layer->GetPlayerAreaId() != InvalidObjectId;
}
}

int32_t CClientVirtualMachineCommands::ExecuteClientAbility(int32_t id, int32_t argumentCount)
{
    // The engine handler picks its work by id, so it must get the engine's number and not the
    // client's: 124 goes in as 253, anything else as 252. It also does the popping, so nothing may
    // be taken off the stack here.
    return ExecuteCommandAbility(id == ClientAddAbility ? EngineAddAbility : EngineGetHasAbility, argumentCount);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetIsDead(int32_t, int32_t)
{
    return PushForCreature(0, [](CCCreature& creature) { return creature.IsDead() ? 1 : 0; });
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetIsHostile(int32_t, int32_t)
{
    return PushForCreature(0, [](CCCreature& creature) { return creature.IsHostile() ? 1 : 0; });
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetPartyMember(int32_t, int32_t)
{
    int32_t index = 0;
    if (!Pop(index))
        return ErrorPop;
    const CCParty* party = PlayerParty();
    // The two failures differ for the script: no party pushes -1, while an index outside the
    // member list pushes 0.
    return Push(ObjectArg{PartyListEntry(party ? &party->GetMemberIds() : nullptr, index)});
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetHero(int32_t, int32_t)
{
    const CCParty* party = PlayerParty();
    // The answer is the party's focus creature at the time of the call, so it can change whenever
    // the focus does; -1 means there is no party.
    return Push(ObjectArg{party ? static_cast<int32_t>(party->GetFocusCreatureId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsInConversation(int32_t, int32_t)
{
    return Push(InConversation(GetGameLayer()) ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientEquipItem(int32_t, int32_t)
{
    ObjectArg creature;
    ObjectArg item;
    int32_t slot = 0;
    if (!PopArguments(creature, item, slot))
        return ErrorPop;
    CCCreature* wearer = ResolveCreature(creature.id);
    CGameObject* object = ResolveObject(item.id);
    // AsItem narrows the object, so an id that resolves to something other than an item ends up
    // null and nothing is equipped. The script gets no error for it: only a failed pop returns
    // one.
    CCItem* equipped = object ? object->AsItem() : nullptr;
    if (wearer && equipped)
        wearer->EquipItem(*equipped, slot, -1);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetItemInEquipSlot(int32_t, int32_t)
{
    int32_t slot = 0;
    ObjectArg creature;
    int32_t weaponSet = 0;
    // The slot comes first here and the creature second, unlike in the equip command, where the
    // creature leads.
    if (!PopArguments(slot, creature, weaponSet))
        return ErrorPop;
    const CCCreature* wearer = ResolveCreature(creature.id);
    const Equipment* equipment = wearer ? wearer->GetEquipment() : nullptr;
    // The weapon set is checked for every slot, including those where a set might seem irrelevant.
    // With two sets, set 2 pushes -1 even if the creature holds an item outside its sets.
    if (static_cast<uint32_t>(slot) >= EquipSlotCount || !equipment || weaponSet < 0 ||
        weaponSet >= equipment->GetWeaponSetCount())
        return Push(ObjectArg{-1});
    // Slot 0 is answered in two steps: slot 13 first, then slot 0 of the requested set if slot 13
    // is empty. Other slots skip the first step and go straight to the set.
    CCItem* found = slot == MainHandSlot ? equipment->GetItemInSlot(HeldOutsideSetsSlot, -1) : nullptr;
    if (!found)
        found = equipment->GetItemInSlot(slot, weaponSet);
    return Push(ObjectArg{found ? static_cast<int32_t>(found->GetId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetActiveWeaponSet(int32_t, int32_t)
{
    const CCCreature* player = PlayerCreatureWithController();
    const Equipment* equipment = player ? player->GetEquipment() : nullptr;
    // A pushed 0 is ambiguous: it stands for the first set as well as for a missing player
    // creature or equipment.
    return Push(equipment ? equipment->GetActiveWeaponSet() : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientSwitchWeaponSet(int32_t, int32_t)
{
    int32_t set = 0;
    if (!Pop(set))
        return ErrorPop;
    if (CCCreature* player = PlayerCreatureWithController())
        player->SwitchWeaponSet(set);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetStealthMode(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    int32_t mode = 0;
    // The second argument is optional. It is popped only if the script passed it, since popping
    // regardless would take a value that is not this command's; left out, the mode is 0.
    if (Passed(argumentCount, 1) && !Pop(mode))
        return ErrorPop;
    if (CCCreature* found = ResolveCreature(creature.id))
        found->SetStealthMode(mode);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetCombatState(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t state = 0;
    if (!PopArguments(creature, state))
        return ErrorPop;
    // A client script only enters or leaves combat: every state but 1 leaves it.
    if (CCCreature* found = ResolveCreature(creature.id))
        found->SetCombatState(state == 1 ? 1 : 0);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetPlayerAreaResRef(int32_t, int32_t)
{
    const CCArea* area = PlayerAreaOfGame();
    // The name is lower-cased, so a script sees the same spelling however the resource name is
    // written. Without an area it gets an empty string.
    return Push(area ? area->GetResourceName().ToLower() : YDBase::YDString());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetCreatureRacialType(int32_t, int32_t)
{
    return PushForCreature(-1, [](CCCreature& creature) { return creature.GetRacialType(); });
}

int32_t CClientVirtualMachineCommands::ExecuteClientObjectState(int32_t id, int32_t argumentCount)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    int32_t ignored = 0;
    // The value is unused but still has to come off the stack when it was passed, or it would stay
    // there in front of later pops.
    if (Passed(argumentCount, 1) && !Pop(ignored))
        return ErrorPop;
    if (id == GetStealthMode)
    {
        const CCCreature* creature = ResolveCreature(o.id);
        return Push(creature ? creature->GetStealthMode() : 0);
    }
    if (id == GetCombatStateValue)
    {
        // Id 118 pushes a count, not a yes or no: animationCount of the combat record, or 0 if the
        // creature has no such record.
        const CCCreature* creature = ResolveCreature(o.id);
        const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
        return Push(combat ? combat->animationCount : 0);
    }
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return Push(0);
    // Id 94 reads whether effects are active; every other id that gets this far, 164 among them,
    // reads the interactive flag.
    return Push((id == GetEffectsActive ? placed->IsEffectsActive() : placed->IsInteractive()) ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientQuitGame(int32_t, int32_t argumentCount)
{
    int32_t restart = 0;
    if (!Pop(restart))
        return ErrorPop;
    int32_t exitCode = 0;
    // Popped before the branch on restart, so the stack is left the same on both paths, although a
    // restart makes no use of the exit code.
    if (Passed(argumentCount, 1) && !Pop(exitCode))
        return ErrorPop;
    if (restart != 0)
    {
        // Any nonzero restart value goes to the start menu call and returns before the application
        // is asked to quit.
        if (IScriptGameLayer* layer = GetGameLayer())
            layer->StartMainMenuOrNewGame(false);
        return 0;
    }
    if (YDWinApp* application = YDWinApp::Get())
    {
        // The quit request writes the application's own exit code; the script's is set after it
        // so that it is the one the process ends with.
        application->RequestQuit();
        application->SetExitCode(exitCode);
    }
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsGameReady(int32_t, int32_t)
{
    const PartyFollowers* party = PartyServices::Get().GetPlayerParty();
    // The conditional covers the whole conjunction: 1 needs a layer, a module, a valid player
    // area, a party and at least one selected member. A party with nobody selected therefore
    // counts as not ready.
    return Push(HasModuleArea(GetGameLayer()) && party && !party->GetSelected().empty() ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientShowStartMenu(int32_t, int32_t)
{
    // Makes the same call as the restart branch of the quit command, but only with a module and a
    // player area; the quit command asks for the layer alone.
    if (IScriptGameLayer* layer = GetGameLayer(); HasModuleArea(layer))
        layer->StartMainMenuOrNewGame(false);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientMovePlayerTo(int32_t, int32_t)
{
    Math::Vector3f target;
    if (!Pop(target))
        return ErrorPop;
    PartyServices& party = PartyServices::Get();
    // The creature is looked up only when a player party exists. Without party, creature or
    // movement controller the order is dropped silently, with the target already popped.
    CCCreature* player =
        party.GetPlayerParty() ? ResolveCreature(static_cast<int32_t>(party.GetPlayerCreature())) : nullptr;
    if (DirectMovementController* steering = player ? player->GetDirectMovementController() : nullptr)
        steering->MoveToClickedPoint(target);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSelectedPartyMembers(int32_t id, int32_t)
{
    const PartyFollowers* party = PartyServices::Get().GetPlayerParty();
    const std::vector<ObjectId>* selected = party ? &party->GetSelected() : nullptr;
    // Each id takes different arguments: 35 pops nothing, 142 pops an object it does not use, and
    // the rest pop an index. The id must therefore be tested before any pop.
    if (id == GetSelectedPartyMemberCount)
        return Push(selected ? static_cast<int32_t>(selected->size()) : 0);
    if (id == GetSelectedPartyMembers)
    {
        ObjectArg ignored;
        if (!Pop(ignored))
            return ErrorPop;
        // Without a party the script gets an empty array, not an error.
        return PushObjectArray(selected ? *selected : std::vector<ObjectId>());
    }
    int32_t index = 0;
    if (!Pop(index))
        return ErrorPop;
    return Push(ObjectArg{PartyListEntry(selected, index)});
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayerInteract(int32_t, int32_t)
{
    ObjectArg actor;
    ObjectArg target;
    if (!PopArguments(actor, target))
        return ErrorPop;
    // Only the target is resolved; the actor's id is handed on as the script gave it. The resolved
    // target is needed here because its interaction state goes along with the order.
    CCObject* placed = GameModes(GetGameLayer()) ? ResolvePlacedObject(target.id) : nullptr;
    if (placed)
        PlayerInteraction::Get().Interact(static_cast<ObjectId>(actor.id), placed->GetId(),
                                          placed->GetInteractionState(0));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayerAttack(int32_t, int32_t)
{
    ObjectArg target;
    if (!Pop(target))
        return ErrorPop;
    // The attacker is always the player creature known to PartyServices; the script chooses only
    // the target, whose id is passed on without being looked up here.
    if (GameModes(GetGameLayer()))
        PlayerInteraction::Get().Attack(PartyServices::Get().GetPlayerCreature(), static_cast<ObjectId>(target.id));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayerUseAbility(int32_t, int32_t)
{
    ObjectArg actor;
    int32_t ability = 0;
    ObjectArg target;
    Math::Vector3f position;
    if (!PopArguments(actor, ability, target, position))
        return ErrorPop;
    // Only the explore mode keeps scripts from using abilities for the player; no mode at all
    // (-1) lets them.
    const IGameModeController* modes = GameModes(GetGameLayer());
    // A missing controller blocks the order, whereas a controller that reports no mode lets it
    // through.
    if (modes && modes->GetCurrentGameMode() != GameModeNumber::Explore)
        PlayerInteraction::Get().UseAbility(ability, static_cast<ObjectId>(actor.id), InvalidObjectId,
                                            static_cast<ObjectId>(target.id), position);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayerTalk(int32_t, int32_t)
{
    ObjectArg target;
    YDBase::YDString conversation;
    if (!PopArguments(target, conversation))
        return ErrorPop;
    const IGameModeController* modes = GameModes(GetGameLayer());
    const ObjectId player = PartyServices::Get().GetPlayerCreature();
    // The mode rule is the reverse of the ability order's: explore mode is accepted here and the
    // None mode is refused. The player creature must also resolve, though only its id is passed
    // on.
    if (modes && modes->GetCurrentGameMode() != GameModeNumber::None &&
        ResolveCreature(static_cast<int32_t>(player)))
        PlayerInteraction::Get().Talk(player, static_cast<ObjectId>(target.id), conversation);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientChooseConversationResponse(int32_t, int32_t)
{
    int32_t response = 0;
    if (!Pop(response))
        return ErrorPop;
    // The short circuit keeps ChooseResponse from being called outside a conversation. The script
    // reads 1 only when a conversation is running and the response was taken.
    return Push(InConversation(GetGameLayer()) && PlayerInteraction::Get().ChooseResponse(response) ? 1 : 0);
}

// --- creature property entries, gore and tactics --------------------------------------------------

namespace
{
constexpr int32_t PropertyEntry7Current = 23;
// The two entries of the creature's own property array that client scripts read directly.
constexpr int32_t CurrentEntry = 7;
constexpr int32_t TotalEntry = 11;
}

int32_t CClientVirtualMachineCommands::ExecuteClientCreaturePropertyEntry(int32_t id, int32_t)
{
    // Both returns of the lambda must have the same type, int, for its return type to be deduced,
    // so the truncation happens inside it.
    return PushForCreature(0, [id](CCCreature& creature) {
        const CCCreatureStats* stats = creature.GetStats();
        if (!stats)
            return 0;
        const CreaturePropertySet& properties = stats->GetProperties();
        // Id 23 reads the current value of entry 7, any other id the total of entry 11. The
        // fraction is dropped, not rounded: 57.9 reaches the script as 57.
        return Math::TruncateToInt(id == PropertyEntry7Current ? properties.GetPropertyCurrent(CurrentEntry)
                                                               : properties.GetPropertyValue(TotalEntry));
    });
}

// The level as the appearance stores it: the gore option only decides what is shown.
int32_t CClientVirtualMachineCommands::ExecuteClientGetCreatureGoreLevel(int32_t, int32_t)
{
    // The fallback is written 0.0f, not 0, to match the float the lambda returns.
    return PushForCreature(0.0f, [](CCCreature& creature) {
        const CAppearance* appearance = creature.GetAppearance();
        return appearance ? appearance->GetGoreLevel() : 0.0f;
    });
}

// Unlike the engine command, nothing is checked against the tactics tables: client scripts set up
// entries the tactics screen itself could not offer.
int32_t CClientVirtualMachineCommands::ExecuteClientSetTacticEntry(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t entry = 0, enabled = 0, targetType = 0, condition = 0, command = 0, parameter = 0;
    if (!PopArguments(creature, entry, enabled, targetType, condition, command, parameter))
        return ErrorPop;
    // Scripts count entries from 1 and the lookup from 0, so entry 1 asks for index 0. The id is
    // first checked to be a creature's; if there is no such entry, the call changes nothing.
    PartyServices::TacticEntry* tactic =
        IsCreatureId(creature.id)
            ? PartyServices::Get().GetTacticEntry(static_cast<ObjectId>(creature.id), entry - 1)
            : nullptr;
    if (tactic)
        tactic->Assign(enabled != 0, targetType, condition, command, parameter);
    return 0;
}
