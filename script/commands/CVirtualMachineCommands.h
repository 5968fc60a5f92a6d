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
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCArea;
class CCCreature;
struct CombatState;
class CCCreatureStats;
class CCItem;
class CCObject;
class CCPlaceable;
class CGameEffect;
class ItemPossessor;
class SEffectsHolder;
class CGameObject;
class CommandNode;
class CScriptLocationValue;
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

    // The engine structure kinds as the stack numbers them (EngineStructureKind), for the handlers
    // that pop and push them.
    static constexpr int32_t EventKind = 0;
    static constexpr int32_t LocationKind = 1;
    static constexpr int32_t CommandKind = 2;
    static constexpr int32_t EffectKind = 3;
    // The object a command pushes when it finds none.
    static constexpr int32_t NoObject = -1;
    // The effect type of visual effects, and the duration types scripts give effects.
    static constexpr int32_t VisualEffectType = 4;
    static constexpr int32_t TemporaryDuration = 2;
    static constexpr int32_t PermanentDuration = 3;

    // The game's id of an object id as scripts pass it (-1 is the invalid id).
    static ObjectId ObjectIdOf(int32_t scriptId) { return static_cast<ObjectId>(scriptId); }
    // A resource name without its extension: it ends before its first ".".
    static YDBase::YDString WithoutExtension(const YDBase::YDString& name);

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

    // Moves the object to the target; a creature asked to find a free spot goes to the free
    // standing spot its area finds near the target, and stays where it is when there is none.
    // `releaseLinks`: a creature so moved also loses its classified effects and object links.
    static void MovePlacedObject(CCObject& object, const Math::Vector3f& target, bool findFreeSpot, bool releaseLinks);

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
    // --- Handlers: object search, lists and perception ---
    int32_t ExecuteCommandGetNearestObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetSingleNearestObjectByTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetNearestObjectToLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandObjectsInShape(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetClusterCenter(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPerceivedCreatureList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsPerceiving(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsInVolume(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreaturesInAreaOfEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetObjectsInArea(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTeam(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetThreatTableSize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearThreatTable(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPartyList(int32_t id, int32_t argumentCount);
    // The object type a type mask names: its highest set bit plus 1; 0 for a mask of 0 or below.
    static int32_t ObjectTypeOfMask(int32_t mask);
    // Pushes a new object array holding the ids.
    int32_t PushObjectArray(const std::vector<ObjectId>& ids);

    // --- Handlers: object identity, state, properties, names and conversions ---
    int32_t ExecuteCommandIsObjectValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetObjectType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetResRefOrTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetModule(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetName(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetName(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetLocName(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetNameStrRef(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetObjectFlag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetObjectFlag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDestroyObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetAILevel(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureAppearanceValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCreatureAppearanceValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandTriggerPerception(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearPerceptionList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCombatDuration(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandChangeThreat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetThreat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetObjectProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetObjectProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetArraySize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFloatToString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCharToInt(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetActive(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlayOverlayAnimation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCheckLineOfSightObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCreatePool(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCreateObject(int32_t id, int32_t argumentCount);
    // The area of the id, or null.
    static CCArea* ResolveArea(int32_t objectId);
    // The area the player's creature stands in, where scripts without an area of their own act.
    static CCArea* PlayerAreaOfGame();
    // Activation of a placed object. With an animation (0: none) the object plays it as it comes
    // up, or goes inactive only once it has played, and meanwhile is no longer interactive; a
    // visual effect (0: none) is shown for as long as the animation lasts. A reaction the object
    // shows outranks both: it then changes state at once, with neither.
    static void SetActiveWithAnimation(CCObject& placed, bool active, int32_t animation, int32_t visualEffect);
    // A float as FLOATTOSTRING shows it: width clamped to 0..18, decimals to 0..9.
    static YDBase::YDString FormatFloat(float value, int32_t width, int32_t decimals);
    // --- Handlers: rules tables, talk table, options, online, rendering and debug services ---
    int32_t ExecuteCommandGet2DACell(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetHashed2DAInt(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGet2DARowIdFromRowIndex(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGet2DARows(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGet2DAColumns(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTlkTableString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetIntOption(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTime(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFixedInt(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDebugSpawnDebugger(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCurrentScript(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetParty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPreloadCharGen(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearAmbientDialogs(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandTacticPreset(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFrameBufferEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAchievement(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIncrementAchievementCount(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSendTelemetry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandTakeScreenshot(int32_t id, int32_t argumentCount);

    // --- Handlers: stores, factions, command queues, items, sounds and music ---
    int32_t ExecuteCommandOpenStore(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStoreValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandOpenItemUpgradeGUI(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGroupHostility(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsHostile(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandObjectGroup(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetTeamId(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTeamId(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearAllCommands(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetQueuedCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandClearCurrentCommand(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveCommandByIndex(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCommandResult(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsCommandPlayerIssued(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandInteractWithObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemPossessedBy(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSwitchWeaponSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetActiveWeaponSet(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEquipItem(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandItemSubItem(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSoundObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlaySound(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStopSound(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandMusic(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandMusicSetIntensity(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSoundsByTag(int32_t id, int32_t argumentCount);

    // --- Handlers: combat, effect construction, projectiles; effect queries; items, inventories and
    // money ---
    int32_t ExecuteCommandEffectVisualEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAddItemVfx(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCombatState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCombatState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetAttackResult(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetAbilityResult(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRetrieveAttackImpactDamageEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemAttackRating(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSpawnBodyBag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEnableWeaponTrail(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureBodyBag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreatureTreasureCategory(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCurrentEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetIsCurrentEffectValid(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetEffectEngineValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFireProjectile(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetProjectileImpactEvent(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSignalDamage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEffectAreaOfEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEffectDamage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEffectImpact(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandEffectModifyProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCanDiePermanently(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCombatantType(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetVisualEffectLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCreaturesTimeBeforeDecay(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandWeaponValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandChangeEffectModifyProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandApplyEffectOnParty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandFindEffects(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetEffectsByCreator(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveEffect(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveEffectsByParameters(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveAllEffects(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveEffectsByCreator(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemVfxs(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveItemVfx(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemProperties(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsPrcAvailable(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandReadIniEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSplitString(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetWorldMapLocationStatus(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLoadCutscene(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandItemIntValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetItemValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAddItemProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveItemProperty(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemEquipSlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemPropertyPower(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandMoveItem(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandMoveAllItems(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCountItemsByTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveItemsByTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandScaleEquippedItems(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemInEquipSlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetGold(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandChangeGold(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetMaxInventorySize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetMaxInventorySize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRemoveItemFromInventory(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemStat(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCanUseItem(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCanChangeEquipment(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlaceableValue(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPlaceableState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPlaceableActionResult(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandCreateItemOnObject(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLoadItemsFromTemplate(int32_t id, int32_t argumentCount);
    // Typed lookups of these families (the creature's is above): null when the id does not resolve
    // or names another kind.
    static CCItem* ResolveItem(int32_t objectId);
    static CCPlaceable* ResolvePlaceable(int32_t objectId);
    static ItemPossessor* ResolvePossessor(int32_t objectId);
    static SEffectsHolder* ResolveEffectsHolder(int32_t objectId);
    // The combat state (threat list, attack target and durations) of the creature of the id, or null.
    static CombatState* ResolveCombatState(int32_t objectId);
    // The area an object stands in, or the object itself when it is an area.
    static CGameObject* ResolveAreaOf(CGameObject& object);
    // The header, lifetime and origin of an effect about to be applied: duration types 1 to 4 and
    // 6 are kept, any other is permanent; the creator is the object, or the id when none resolved.
    static void SetUpAppliedEffect(CGameEffect& effect, int32_t durationType, float seconds, CGameObject* creator,
                                   int32_t creatorId, int32_t ability);
    // Push a new array of copies of the effects, or of the texts.
    int32_t PushEffectArray(const std::vector<CGameEffect*>& effects);
    int32_t PushStringArray(const std::vector<YDBase::YDString>& values);
    // --- Handlers: the party, followers and tactics ---
    int32_t ExecuteCommandPartyMembership(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPartySize(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFollowerStatus(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFollowerStatus(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFollowerState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsHero(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPartyCreature(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsInPartyList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetControllable(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPrimaryControlled(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAdjustFollowerApproval(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFollowerApproval(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetFollowerApprovalRecord(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPartyLeader(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandNonPartyFollower(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPackage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTactic(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetTacticEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsPartyAIEnabled(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPartyPicker(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPartyInventory(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetFollowerWouldBeLocation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRoam(int32_t id, int32_t argumentCount);

    // --- Handlers: plots, journal, conversations and the world map ---
    int32_t ExecuteCommandBeginConversation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandHasConversation(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandConversationState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandBeginSlideShow(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandMapPinState(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDoAreaTransition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLinkAreaMiniMaps(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetSharedCharAreaName(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetPartyPlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPartyPlot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPlotText(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandTraining(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandJournal(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetObjectStoryFlag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandWorldMap(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandWorldMapStartTravelling(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlotAction(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandOpenJournalPRCTab(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLogStoryEvent(int32_t id, int32_t argumentCount);
    // What a plot text says between its first "<summary>" and its first "</summary>"; empty when
    // either is missing or they come the wrong way round.
    static YDBase::YDString PlotSummary(const YDBase::YDString& text);

    // --- Handlers: the interface, game flow and online ---
    int32_t ExecuteCommandGameMode(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetOption(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPlayMovie(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandOpenInventory(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSaveGame(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowDeathScreen(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetHint(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDisplayPortraitMessage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDisplayFloatyMessage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandDisplayStatusMessage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowFloatyIcon(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowPanel(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandScoreboardEntry(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowPopup(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowCraftingGUI(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandUnlockedNotification(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetGameCompletionPercentage(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandHighlightGUIElement(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandRequestTarget(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandAtmosphere(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsPackageLoaded(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCheatUsedFlag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetCameraZoom(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetAchievementCount(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetTimePlayedSecond(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandShowStartMenu(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandToggleGamePause(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandStartCharGen(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandUploadScreenshot(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandPrintToLog(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandLogTrace(int32_t id, int32_t argumentCount);
    // The screenshot a script may upload: a plain file name found in one of the folders, or a
    // path that resolves to a file inside one of them. False for anything else.
    static bool ResolveScreenshot(const YDBase::YDString& file, const std::vector<YDBase::YDString>& folders,
                                  YDBase::YDString& out);

    // The state of the float generator, for tests: 0 at program start.
    static uint32_t GetRandomFloatState();
    static void SetRandomFloatState(uint32_t state);
    // --- Handlers: object lookup by tag, conjuring, ability availability, force-visible, traps,
    // an owner's items, an item's sub-items, the party's pool and the engagement ring's position and
    // occupants ---
    int32_t ExecuteCommandGetObjectByTag(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsConjuring(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandIsAbilityAvailable(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetForceVisible(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandSetTrapDetected(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemsInInventory(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetPartyPoolList(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetMeleeRingPosition(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetCreaturesInMeleeRing(int32_t id, int32_t argumentCount);
    int32_t ExecuteCommandGetItemSubItems(int32_t id, int32_t argumentCount);
    // Which of an owner's items a listing gives.
    struct OwnerItemQuery
    {
        // A creature's locations: above 0 its equipment, then unless 2 its inventory.
        int32_t options = 0;
        // 0: any; only a creature's items are filtered by it.
        int32_t baseItemType = 0;
        // Empty: any; else the exact tag.
        YDBase::YDString tag;
        // Of a creature's inventory only the backpack.
        bool backpackOnly = false;
        // Whether a container's items are filtered by tag too, and whether a store lists its
        // stock; the client's listing does neither.
        bool filterContainers = true;
        bool stores = true;
    };
    // The ids of an owner's items (a creature's, a placeable's or a store's), equipment first.
    static std::vector<ObjectId> ListOwnerItems(CGameObject* owner, const OwnerItemQuery& query);

protected:
    // --- Handler conventions ---
    // Argument types that share a representation with int or string on the stack.
    struct ObjectArg
    {
        int32_t id = NoObject;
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
    // Pushes a new location value holding a copy of `location`.
    int32_t PushLocation(const CScriptLocationValue& location);
    // The script's view of a popped location; an empty cell is a new location.
    static CScriptLocationValue LocationOf(const void* cell);

    // Pops two ints in script order; false when either pop failed.
    bool PopTwoIntegers(int32_t& a, int32_t& b) { return PopArguments(a, b); }

    // The game object of the id, or null when it does not resolve (-1 never does).
    static CGameObject* ResolveObject(int32_t objectId);
    // The same, when it is a placed object.
    static CCObject* ResolvePlacedObject(int32_t objectId);
    // Whether the id names a creature.
    static bool IsCreatureId(int32_t objectId);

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
