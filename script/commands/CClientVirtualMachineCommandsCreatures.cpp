// The client commands on creatures, the player's party and the game flow. Those that do an engine
// command's work run its handler: bound in the table where the engine handler ignores the id, and
// through the engine command's id where one handler serves several engine commands.

#include "script/commands/CClientVirtualMachineCommands.h"

#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"

namespace
{
constexpr int32_t ClientAddAbility = 124;
// The engine commands whose handler the ability commands share.
constexpr int32_t EngineGetHasAbility = 252;
constexpr int32_t EngineAddAbility = 253;

// The game mode of a conversation.
constexpr int32_t DialogueGameMode = 4;

CCParty* PlayerParty()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}
}

int32_t CClientVirtualMachineCommands::ExecuteClientAbility(int32_t id, int32_t argumentCount)
{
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
    if (!party)
        return Push(ObjectArg{-1});
    // An index outside the list, negative ones included, reads as object 0: scripts have always
    // tested the answer against the invalid object only.
    const std::vector<ObjectId>& members = party->GetMemberIds();
    const auto at = static_cast<uint32_t>(index);
    return Push(ObjectArg{at < members.size() ? static_cast<int32_t>(members[at]) : 0});
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetHero(int32_t, int32_t)
{
    const CCParty* party = PlayerParty();
    return Push(ObjectArg{party ? static_cast<int32_t>(party->GetFocusCreatureId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsInConversation(int32_t, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    return Push(controller && controller->GetCurrentGameMode() == DialogueGameMode ? 1 : 0);
}
