#pragma once
// The world services that the game layer owns but that live above it: the AI master and the
// world's per-frame step, the faction table, projectiles, path finding and world queries, the
// network layer, the screen fade, the keyboard display, the floating texts, the game-mode
// controller and the two script command sets. The game layer calls them through these interfaces
// and makes them through the factories that the program registers (app/ProgramServices.cpp); each
// service lives in its owner's folder. A factory that is not registered gives no service, and the
// game layer runs without it; only the command sets fall back to one that knows no command, so
// that a script on either machine ends with a clear error. Tests register recording ones.
//
// Register before the game layer is created (the keyboard page is made with it) and clear after
// it was deleted: the table is not locked.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <functional>
#include <memory>

class CScriptEvent;
class CVirtualMachine;
class CVirtualMachineCmdImplementer;
class IGameModeController;
class CRules;
class IScriptGameLayer;

namespace Client
{
class IAreaDirectory;

// Timed game events.
class IAIMaster
{
public:
    virtual ~IAIMaster() = default;
    // Takes the event; it runs as AI event `aiEvent` after `delaySeconds` with caller and target.
    virtual void QueueEvent(std::unique_ptr<CScriptEvent> event, int32_t aiEvent, float delaySeconds, ObjectId caller,
                            ObjectId target) = 0;
    // Drops every pending event (module unload).
    virtual void FlushEvents() = 0;
    // The step after the world's per-frame step.
    virtual void Update(float frameSeconds) = 0;
    virtual void Shutdown() = 0;
    // A game script has started: its name joins the script trace while tracing is on.
    virtual void TraceScript(const YDBase::YDString& scriptName) = 0;
};

// The world's per-frame step: timed events that fell due and the objects on its update list.
class IPerFrameAI
{
public:
    virtual ~IPerFrameAI() = default;
    virtual void Update(float frameSeconds) = 0;
};

class IFactionTable
{
public:
    virtual ~IFactionTable() = default;
    virtual int32_t GetGroupCount() const = 0;
};

class IProjectileManager
{
public:
    virtual ~IProjectileManager() = default;
};

// The path-finding singleton: made on first use, released at shutdown.
class IPathfinder
{
public:
    virtual ~IPathfinder() = default;
    virtual void Release() = 0;
    // Stores in the creature the grid position under where it stands.
    virtual void SnapCreatureToGrid(ObjectId /*creatureId*/) {}
};

// Ray and sweep queries against the world.
class IWorldQuery
{
public:
    virtual ~IWorldQuery() = default;
};

// The engine's network layer.
class INetLayer
{
public:
    virtual ~INetLayer() = default;
    virtual bool Initialize() = 0;
    // Closing is three steps, in this order.
    virtual void Shutdown() = 0;
    virtual void Disconnect() = 0;
    virtual void Close() = 0;
};

// The colour-fade and blur-desaturate effects of the renderer.
class IScreenFade
{
public:
    virtual ~IScreenFade() = default;
    virtual void PrepareEffects() = 0;
    virtual void Release() = 0;
};

// The party page of the keyboard display.
class IKeyboardLCD
{
public:
    virtual ~IKeyboardLCD() = default;
    virtual void Initialize() = 0;
};

// The floating texts of the heads-up display.
class IFloatyManager
{
public:
    virtual ~IFloatyManager() = default;
    virtual void Flush() = 0;
};

// The training (tutorial) state of the running module.
class ITrainingState
{
public:
    virtual ~ITrainingState() = default;
    virtual bool IsTrainingMode() const = 0;
    virtual int32_t GetTrainingStep() const = 0;
    virtual void SignalTrainingStep(int32_t step) = 0;
};

struct GameLayerFactories
{
    std::function<std::unique_ptr<IGameModeController>()> gameModeController;
    std::function<std::unique_ptr<IAIMaster>()> aiMaster;
    std::function<std::unique_ptr<IPerFrameAI>()> perFrameAI;
    std::function<std::unique_ptr<IFactionTable>()> factionTable;
    std::function<std::unique_ptr<IProjectileManager>()> projectileManager;
    // Singletons that the game layer does not own: the path finder and the floaty manager.
    std::function<IPathfinder*()> pathfinder;
    std::function<IFloatyManager*()> floatyManager;
    std::function<std::unique_ptr<IWorldQuery>()> worldQuery;
    std::function<std::unique_ptr<INetLayer>()> netLayer;
    std::function<std::unique_ptr<IScreenFade>()> screenFade;
    std::function<std::unique_ptr<IKeyboardLCD>()> keyboardLCD;
    // The module's training state; null while no module runs.
    std::function<ITrainingState*()> trainingState;
    // The command sets of the game machine and of the client machine: each is made for the machine
    // it is attached to and reaches the world through the game layer; neither is owned by them.
    using CommandsFactory =
        std::function<std::unique_ptr<CVirtualMachineCmdImplementer>(CVirtualMachine& machine, IScriptGameLayer& gameLayer)>;
    CommandsFactory engineCommands;
    CommandsFactory clientCommands;
    // The areas of the running module; null while there are none.
    std::function<IAreaDirectory*()> areas;
    // The creature layer's global state: its look-at distance limits, read from the rules at
    // initialisation, and its ability caches, cleared when a module unloads.
    std::function<void(const CRules& rules)> readLookAtDistances;
    std::function<void()> clearAbilityCaches;
};

// Replaces the whole table.
void RegisterGameLayerFactories(const GameLayerFactories& factories);
const GameLayerFactories& GetGameLayerFactories();

// Each maker uses the registered factory; null without one (and no training state without a
// module).
std::unique_ptr<IGameModeController> MakeGameModeController();
std::unique_ptr<IAIMaster> MakeAIMaster();
std::unique_ptr<IPerFrameAI> MakePerFrameAI();
std::unique_ptr<IFactionTable> MakeFactionTable();
std::unique_ptr<IProjectileManager> MakeProjectileManager();
IPathfinder* GetPathfinder();
IFloatyManager* GetFloatyManager();
std::unique_ptr<IWorldQuery> MakeWorldQuery();
std::unique_ptr<INetLayer> MakeNetLayer();
std::unique_ptr<IScreenFade> MakeScreenFade();
std::unique_ptr<IKeyboardLCD> MakeKeyboardLCD();
ITrainingState* GetTrainingState();
IAreaDirectory* GetAreaDirectory();
void ReadLookAtDistances(const CRules& rules);
void ClearAbilityCaches();
std::unique_ptr<CVirtualMachineCmdImplementer> MakeEngineCommands(CVirtualMachine& machine, IScriptGameLayer& gameLayer);
std::unique_ptr<CVirtualMachineCmdImplementer> MakeClientCommands(CVirtualMachine& machine, IScriptGameLayer& gameLayer);

// The tick count in milliseconds of the one monotonic clock of the game layer (pause stamps and
// the like). Tests replace the clock; null restores the system's.
using TickClock = uint32_t (*)();
uint32_t GetTickCount();
void SetTickClock(TickClock clock);
}
