#pragma once
// CVirtualMachineCommands: the engine command implementer, attached to the game machine. It owns
// the table of the 863 numbered engine commands that compiled game scripts call, makes, copies,
// compares, saves and loads the six kinds of engine structure, and gives the script debugger its
// names and debug texts.
//
// Every command handler follows the same conventions, which the helpers below carry:
// - arguments are popped in script order (the first pop is the script's first parameter); a
//   trailing optional argument is popped only when the call passed it;
// - a failed pop returns -639 at once (the pops already made stay made), a failed push -638,
//   otherwise 0; a command without result pushes nothing;
// - objects are ids, resolved through the game layer each time; an id that does not resolve
//   makes the command do nothing and push its default;
// - popped strings, arrays and engine structures are the handler's own and are released when it
//   is done; a pushed engine structure is copied by the stack, so the handler releases its own.
//
// The families of commands are defined in files of their own; the table that binds ids to names
// and handlers is EngineCommandTable.
//
// Runs on the update thread only.

#include "script/vm/CVirtualMachineCmdImplementer.h"

#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCCreature;
class CCCreatureStats;
class CCObject;
class CGameObject;
class CommandNode;
class CVirtualMachine;
class CVirtualMachineArray;
class IScriptGameLayer;
struct ScriptObjectDescription;

class CVirtualMachineCommands : public CVirtualMachineCmdImplementer
{
public:
    using Handler = int32_t (CVirtualMachineCommands::*)(int32_t id, int32_t argumentCount);

    static constexpr int32_t CommandCount = 863;
    static constexpr int32_t ErrorPush = -638;
    static constexpr int32_t ErrorPop = -639;
    static constexpr int32_t ErrorNoCommand = -642;

    // The machine whose stack the handlers work on; it is not owned.
    explicit CVirtualMachineCommands(CVirtualMachine& machine);
    ~CVirtualMachineCommands() override;

    // The implementer of the game machine as the game layer's factory makes it: bound to the
    // machine and reaching the world through the game layer.
    static std::unique_ptr<CVirtualMachineCmdImplementer> Create(CVirtualMachine& machine, IScriptGameLayer& gameLayer);

    // The game layer the handlers reach the world through (not owned); null: no object resolves
    // and the tick count comes from the engine's own clock.
    void SetGameLayer(IScriptGameLayer* gameLayer) { m_gameLayer = gameLayer; }
    IScriptGameLayer* GetGameLayer() const { return m_gameLayer; }
    CVirtualMachine& GetMachine() const { return m_machine; }

    void InitCommands() override;
    int32_t RunCommand(int32_t id, int32_t argumentCount) override;
    // Stores the handler in slot `id`; the name labels the registration and is not kept.
    void RegisterCommand(int32_t id, Handler handler, const char* name);
    // The handler in slot `id`, null for an empty slot or an id outside the table.
    Handler GetHandler(int32_t id) const;

    void OnScriptStarted(const YDBase::YDString& scriptName) override;
    void ReportError(const YDBase::YDString& scriptName, int32_t errorNumber) override;

    void* CreateEngineStructure(int32_t kind) override;
    void DestroyEngineStructure(int32_t kind, void* structure) override;
    int32_t CompareEngineStructure(int32_t kind, void* a, void* b) override;
    void* CopyEngineStructure(int32_t kind, void* structure) override;
    int32_t SaveEngineStructure(int32_t kind, void* structure, CResGFF* gff, CResStruct* parent) override;
    int32_t LoadEngineStructure(int32_t kind, void** structure, CResGFF* gff, CResStruct* parent) override;

    YDBase::YDString GetEngineStructureName(int32_t kind) override;
    YDBase::YDString GetValueCategoryName(int32_t category) override;
    void GetEngineStructureDebugInfo(int32_t kind, void* structure, int32_t& count,
                                     YDBase::YDDynArray<YDBase::YDString>& labels,
                                     YDBase::YDDynArray<YDBase::YDString>& values) override;
    void GetObjectDebugInfo(int32_t objectId, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>& labels,
                            YDBase::YDDynArray<YDBase::YDString>& values) override;

    // The script debugger link: TCP slot 0 of the network layer, to the debug server on this
    // machine only (127.0.0.1, never a name). A failed connect asks the application once to start
    // the debug server and tries once more. A receive that finds the link closed reads "D0Xe".
    static constexpr uint16_t DebuggerPort = 5122;
    static constexpr int32_t DebuggerSlot = 0;
    int32_t DebuggerConnect() override;
    void DebuggerDisconnect() override;
    int32_t DebuggerSend(const uint8_t* bytes, int32_t length) override;
    int32_t DebuggerReceive(uint8_t* buffer, int32_t& length) override;
    void DebuggerIdle() override {}
    // Where the link connects (tests point it at a free port) and how the debug server is started
    // (null: the application's StartDebugServer).
    void SetDebuggerPort(uint16_t port) { m_debuggerPort = port; }
    using DebugServerStarter = bool (*)(void* context);
    void SetDebugServerStarter(DebugServerStarter starter, void* context)
    {
        m_debugServerStarter = starter;
        m_debugServerContext = context;
    }

    // --- Handlers: output, clock, random numbers, math, vectors, conversions, strings ---
    int32_t ExecuteCommandEmpty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandConsumeArguments(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetLowResTimer(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandConsoleCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRandom(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRandomFloat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAbs(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFloatFunction(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPow(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsVectorEmpty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandVector(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetVectorMagnitude(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetVectorNormalize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAngleToVector(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandVectorToAngle(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIntToFloat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFloatToInt(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIntToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStringToInt(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStringToFloat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandObjectToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandResourceToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandVectorToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStringToVector(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIntToHexString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIntToChar(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStringCase(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStringLeftRight(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandInsertString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSubString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFindSubString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetStringLength(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsStringEmpty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetStringByStrId(int32_t id, int32_t argumentCount);

    // --- Handlers: position, facing, distance and location ---
    int32_t ExecuteCommandGetAreaOrAttackTarget(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetOrientation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetOrientation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFacing(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFacing(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFacingPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFacingObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAngleBetweenObjects(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetDistanceBetweenObjects(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetDistanceBetweenLocations(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCheckLineOfSightPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsLocationValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsLocationSafe(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetSafeLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPositionFromLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocationPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFacingFromLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocationFacing(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetOrientationFromLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocationOrientation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAreaFromLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocationArea(int32_t id, int32_t argumentCount);

    // --- Handlers: script events and script calls ---
    int32_t ExecuteCommandAssignFunction(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDelayFunction(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandExecuteScript(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsEventValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCurrentEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEventField(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEventField(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEventEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEventEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSignalEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDelayEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandHandleEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEventScript(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEnableEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEventListener(int32_t id, int32_t argumentCount);

    // Pops a location and a value, changes the location with it and pushes the result.
    template <class Value, class Change>
    int32_t ChangeLocation(Change change);

    // --- Handlers: local variables ---
    int32_t ExecuteCommandGetLocal(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocal(int32_t id, int32_t argumentCount);

    // --- Handlers: effects ---
    int32_t ExecuteCommandEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEffectValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEffectHeader(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEffectHeader(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEffectParameter(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEffectParameter(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandApplyEffectAtLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandApplyEffectOnObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetIndividualImpactAOEEvent(int32_t id, int32_t argumentCount);

    // --- Handlers: command construction and command queues ---
    int32_t ExecuteCommandBuildCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAddCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCommandQueueSize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCommandType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCommandPriority(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCommandParameter(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCommandParameter(int32_t id, int32_t argumentCount);

    // --- Handlers: creature stats, abilities, level-up, tactics and appearance ---
    int32_t ExecuteCommandCreatureStamina(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreaturePropertyType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCreatureProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetClassRank(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetClassRank(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCanLevelUp(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCanLevelUp(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetMaxLevel(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCreatureRank(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureRank(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandHeartbeat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetIsHumanoid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsMoving(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetSoundSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlaySoundSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandBackgroundDefaultsIndex(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAbility(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetModalAbility(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsModalAbilityActive(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearAbilityList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCooldown(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetRemainingCooldown(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetQuickSlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetQuickSlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetAutoLevelUp(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAutoLevelUp(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCanUseConditionedAbility(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAbilityList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAbilitiesDueToAOEs(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetConditionedAbilities(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetNumTactics(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetNumTactics(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAppearanceType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetAppearanceType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureGoreLevel(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCreatureGoreLevel(int32_t id, int32_t argumentCount);

    // The creature of the id, or null.
    static CCCreature* ResolveCreature(int32_t objectId);
    // The stats of the creature of the id, or null.
    static CCCreatureStats* ResolveCreatureStats(int32_t objectId);
    // Pops a creature and pushes what `read` gives for it, or `fallback` when it does not resolve.
    template <class T, class Read>
    int32_t PushForCreature(T fallback, Read read)
    {
        ObjectArg creature;
        if (!Pop(creature))
            return ErrorPop;
        CCCreature* found = ResolveCreature(creature.id);
        return Push(found ? static_cast<T>(read(*found)) : fallback);
    }
    // Pushes a new int array of the values.
    int32_t PushIntArray(const std::vector<int32_t>& values);

    // The work of the local variable commands, shared with the client commands: pop owner and
    // name (and the value for a set) and read or write the variable of that ScriptVarType.
    int32_t GetLocalOfType(int32_t variableType);
    int32_t SetLocalOfType(int32_t variableType, bool create);

    // Pops creature, property id and value kind (1 total, 2 base, 3 current, 4 modifier) and
    // reads that value; it stays -1 when the creature or its stats are missing or the kind is
    // unknown. False when a pop failed.
    bool PopCreaturePropertyValue(float& value);

    // The state of the float generator, for tests: 0 at program start.
    static uint32_t GetRandomFloatState();
    static void SetRandomFloatState(uint32_t state);

protected:
    // --- Handler conventions ---
    // Argument types that share a representation with int or string on the stack.
    struct ObjectArg
    {
        int32_t id = -1;
    };
    struct ResourceArg
    {
        YDBase::YDString name;
    };
    // A popped engine structure, released through this implementer when it goes.
    class StructureArg
    {
    public:
        StructureArg(CVirtualMachineCommands& owner, int32_t kind) : m_owner(owner), m_kind(kind) {}
        ~StructureArg() { m_owner.DestroyEngineStructure(m_kind, m_value); }
        StructureArg(const StructureArg&) = delete;
        StructureArg& operator=(const StructureArg&) = delete;
        int32_t Kind() const { return m_kind; }
        void* Get() const { return m_value; }
        // Hands the value to the caller, who releases it from then on.
        void* Take()
        {
            void* value = m_value;
            m_value = nullptr;
            return value;
        }
        void*& Slot() { return m_value; }

    private:
        CVirtualMachineCommands& m_owner;
        int32_t m_kind;
        void* m_value = nullptr;
    };

    bool Pop(int32_t& out);
    bool Pop(float& out);
    bool Pop(Math::Vector3f& out);
    bool Pop(YDBase::YDString& out);
    bool Pop(ObjectArg& out);
    bool Pop(ResourceArg& out);
    bool Pop(StructureArg& out);
    bool Pop(CVirtualMachineArray& out);
    // Pops every argument in script order; false at the first that fails.
    template <class... Args>
    bool PopArguments(Args&... args)
    {
        return (Pop(args) && ...);
    }
    // Whether the call passed the argument at the 0-based position (a trailing optional one).
    static bool Passed(int32_t argumentCount, int32_t position) { return argumentCount > position; }

    // Push the result: 0, or -638 when the stack refused it.
    int32_t Push(int32_t value);
    int32_t Push(float value);
    int32_t Push(const Math::Vector3f& value);
    int32_t Push(const YDBase::YDString& value);
    int32_t Push(ObjectArg value);
    // Pushes a copy of the handler's structure, then releases the handler's own.
    int32_t PushStructure(int32_t kind, void* own);

    // The game object of the id, or null when it does not resolve (-1 never does).
    static CGameObject* ResolveObject(int32_t objectId);
    // The same, when it is a placed object.
    static CCObject* ResolvePlacedObject(int32_t objectId);

    // The game layer's answer for the id; false without game layer or when it does not resolve.
    bool DescribeObject(int32_t objectId, ScriptObjectDescription& out) const;
    // A talk-table text as the player sees it; empty when no table holds the id.
    static YDBase::YDString TalkTableText(uint32_t stringId);

private:
    // An object as the debugger shows it: its tag, or "OBJECT_INVALID".
    YDBase::YDString ObjectDebugText(uint32_t objectId) const;

    CVirtualMachine& m_machine;
    IScriptGameLayer* m_gameLayer = nullptr;
    uint16_t m_debuggerPort = DebuggerPort;
    DebugServerStarter m_debugServerStarter = nullptr;
    void* m_debugServerContext = nullptr;
    std::unique_ptr<Handler[]> m_commands;
};
