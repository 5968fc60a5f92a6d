#pragma once
// CClientVirtualMachineCommands: the command implementer of the client machine, which runs the
// client scripts (".ncc") with the player's creature as calling object. Its table of 172 client
// commands is disjoint from the engine table; many client commands do the work of an engine command
// and then run the engine handler itself on the client machine's stack, which is why this
// implementer is built on the engine implementer and shares its pop and push conventions, its
// object lookups and its handling of engine structures (events, locations, commands and effects
// that client scripts make are released by kind, exactly as on the game machine).
//
// What differs from the engine side: engine structures a client script declares start empty and
// never compare equal, nothing is saved or loaded, the debugger cannot attach, and a waiting client
// script is resumed by the per-frame AI master (event 28 for the calling object) in steps of 500 ms
// until its counter reaches the situation step limit.
//
// The implementer also answers the developer console's "runscript".
//
// Update thread only.

#include "script/commands/CVirtualMachineCommands.h"

#include <cstdint>
#include <memory>

class CClientVirtualMachineCommands : public CVirtualMachineCommands
{
public:
    using ClientHandler = int32_t (CClientVirtualMachineCommands::*)(int32_t id, int32_t argumentCount);

    static constexpr int32_t ClientCommandCount = 172;
    static constexpr int32_t SituationStep = 500;
    static constexpr int32_t DefaultSituationStepLimit = 30000;
    // The timed event of the per-frame AI master that resumes a stored client situation.
    static constexpr int32_t ResumeClientSituationEvent = 28;

    explicit CClientVirtualMachineCommands(CVirtualMachine& machine);
    ~CClientVirtualMachineCommands() override;

    // The implementer of the client machine as the game layer's factory makes it.
    static std::unique_ptr<CVirtualMachineCmdImplementer> Create(CVirtualMachine& machine, IScriptGameLayer& gameLayer);

    void InitCommands() override;
    int32_t RunCommand(int32_t id, int32_t argumentCount) override;
    // The handler in slot `id`, null for an empty slot or an id outside the table.
    ClientHandler GetClientHandler(int32_t id) const;

    void OnScriptStarted(const YDBase::YDString& scriptName) override;
    void ReportError(const YDBase::YDString& scriptName, int32_t errorNumber) override;
    void* CreateEngineStructure(int32_t kind) override;
    int32_t CompareEngineStructure(int32_t kind, void* a, void* b) override;
    int32_t SaveEngineStructure(int32_t kind, void* structure, CResGFF* gff, CResStruct* parent) override;
    int32_t LoadEngineStructure(int32_t kind, void** structure, CResGFF* gff, CResStruct* parent) override;

    int32_t DelaySituation(CVirtualMachineScript* situation, float seconds) override;
    int32_t ScheduleSituationStep(CVirtualMachineScript* situation, int32_t accumulated) override;
    int32_t GetSituationStep() override { return SituationStep; }
    int32_t GetSituationStepLimit() override { return m_situationStepLimit; }
    void SetSituationStepLimit(int32_t milliseconds) override { m_situationStepLimit = milliseconds; }
    int32_t IsSituationStepLimitReached() override { return m_stepLimitReached; }

    YDBase::YDString GetEngineStructureName(int32_t kind) override;
    void GetEngineStructureDebugInfo(int32_t kind, void* structure, int32_t& count,
                                     YDBase::YDDynArray<YDBase::YDString>& labels,
                                     YDBase::YDDynArray<YDBase::YDString>& values) override;
    void GetObjectDebugInfo(int32_t objectId, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>& labels,
                            YDBase::YDDynArray<YDBase::YDString>& values) override;
    // Client scripts cannot be debugged: the link never opens.
    int32_t DebuggerConnect() override;
    void DebuggerDisconnect() override;
    int32_t DebuggerSend(const uint8_t* bytes, int32_t length) override;
    int32_t DebuggerReceive(uint8_t* buffer, int32_t& length) override;

    // The console's "runscript": stores the argument in the module's "RUNSCRIPT_VAR" and runs the
    // named game script on the game machine for the player's creature. Registered with the console
    // seam when the game layer makes its client implementer.
    static void RegisterScriptRunner();

    // The client random state of the float draw, for tests: 0 at program start, never reseeded.
    static uint32_t GetClientRandomState();
    static void SetClientRandomState(uint32_t state);

    // --- Client handlers: diagnostics, pacing, numbers, vectors and strings ---
    int32_t ExecuteClientPrint(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientAssert(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientConsume(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetSituationStepLimit(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientIsSituationStepAllowed(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetScriptName(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetTickCount(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientVectorToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientFloatToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientObjectToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientStringCase(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientRandom(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientRandomFloat(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientFloatFunction(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetArraySize(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientRulesTable(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientToken(int32_t id, int32_t argumentCount);

    // --- Client handlers: placed objects, their variables and effects ---
    int32_t ExecuteClientGetIsObjectValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetModule(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetDistanceBetweenObjects(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetArea(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientIsObjectEnabled(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetImmortal(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetLocal(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetLocal(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetEffectId(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetEffectVisualEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetObjectType(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetCurrentAnimation(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayAnimation(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayOverlayAnimation(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetOrientation(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetEffects(int32_t id, int32_t argumentCount);
    // Ids 66 (the room an object stands in) and 67 (a room's value in the player's area).
    int32_t ExecuteClientRoom(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetModuleFlag(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetActive(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetItemsInInventory(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientTakeAllItems(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetGold(int32_t id, int32_t argumentCount);

    // --- Client handlers: creatures, the party and game flow ---
    int32_t ExecuteClientAbility(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetIsDead(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetIsHostile(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetPartyMember(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetHero(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientIsInConversation(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientEquipItem(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetItemInEquipSlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetActiveWeaponSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSwitchWeaponSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetStealthMode(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetCombatState(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetPlayerAreaResRef(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetCreatureRacialType(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientQuitGame(int32_t id, int32_t argumentCount);
    // Ids 94 (active), 118 (a value of the combat-state record), 127 (stealth mode) and 164
    // (interactive) of an object, with an ignored trailing argument.
    int32_t ExecuteClientObjectState(int32_t id, int32_t argumentCount);

    // --- Client handlers: the party's selection, the player's orders and leaving the game ---
    int32_t ExecuteClientIsGameReady(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientShowStartMenu(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientMovePlayerTo(int32_t id, int32_t argumentCount);
    // Ids 12 (one selected member by index), 35 (their count) and 142 (all of them).
    int32_t ExecuteClientSelectedPartyMembers(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayerInteract(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayerAttack(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayerUseAbility(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientPlayerTalk(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientChooseConversationResponse(int32_t id, int32_t argumentCount);

    // --- Client handlers: the log window, animation data, interface movies, creature property
    // entries, gore and tactics ---
    int32_t ExecuteClientPrintToLogWindow(int32_t id, int32_t argumentCount);
    // Ids 45 (length) and 46 (event time).
    int32_t ExecuteClientAnimationData(int32_t id, int32_t argumentCount);
    // Ids 78 (hierarchy), 79 (on stage) and 80 (call a function).
    int32_t ExecuteClientMovie(int32_t id, int32_t argumentCount);
    // Ids 23 (entry 7, current value) and 24 (entry 11, total).
    int32_t ExecuteClientCreaturePropertyEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientGetCreatureGoreLevel(int32_t id, int32_t argumentCount);
    int32_t ExecuteClientSetTacticEntry(int32_t id, int32_t argumentCount);

private:
    struct ClientSlot
    {
        ClientHandler handler = nullptr;
        // The engine id an engine handler is run with, -1 to pass the client id.
        int32_t engineId = -1;
    };

    void RegisterClientCommand(int32_t id, ClientHandler handler, int32_t engineId);

    std::unique_ptr<ClientSlot[]> m_clientCommands;
    int32_t m_situationStepLimit = DefaultSituationStepLimit;
    int32_t m_stepLimitReached = 0;
};
