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

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCParty;
class CResGFF;
class CScriptEvent;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
struct CResStruct;
class CVirtualMachine;
class CVirtualMachineCmdImplementer;
class IGameModeController;
class CRules;
class IScriptGameLayer;

namespace Client
{
class IAreaDirectory;

// The main AI master: the timed events of game scripts and game code, the AI levels of the placed
// objects and the save of its queue. Its payloads are typed by event id (a script event for id 10);
// a call that returns 1 took the payload, one that returns 0 left it with the caller.
class IAIMaster
{
public:
    // The event id of a script event payload.
    static constexpr int32_t ScriptEventId = 10;

    virtual ~IAIMaster() = default;
    // Queues the script event with no delay. The master owns it once queued; an event it refuses
    // is deleted here. True when queued.
    bool QueueScriptEventNow(std::unique_ptr<CScriptEvent> event, ObjectId caller, ObjectId target);
    virtual int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                                    void* payload) = 0;
    // Dispatches at once; nothing is queued.
    virtual int32_t SendEventNow(ObjectId caller, ObjectId target, int32_t eventId, void* payload) = 0;
    // Runs the events due now; the loading mode lifts the time budget with `limited` false.
    virtual void ProcessDueEvents(bool limited) = 0;
    // Empties the queue (module unload): pending destructions happen, payloads are released.
    virtual void ClearEvents() = 0;
    // The step after the world's per-frame step, in every frame in which the world runs.
    virtual void Update() = 0;
    // A game script has started: its name joins the script trace while tracing is on.
    virtual void TraceScript(const YDBase::YDString& scriptName) = 0;
    // The queue in a save game: the struct definitions, then the struct in field 16636 of the
    // save's top struct.
    virtual int32_t DeclareSaveStruct(GFF4Document& document) = 0;
    virtual void SaveEvents(const GFF4Struct& data) = 0;
    virtual int32_t LoadEvents(const GFF4Struct& data) = 0;
};

// The per-frame AI master: the update list of the placed objects in the world, the timed events of
// client scripts and the world's per-frame updates.
class IPerFrameAI
{
public:
    virtual ~IPerFrameAI() = default;
    // 0 for the id -1.
    virtual int32_t AddObject(ObjectId id) = 0;
    virtual int32_t RemoveObject(ObjectId id) = 0;
    virtual int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                                    void* payload) = 0;
    virtual void Update() = 0;
};

// The faction groups of the running game and which pairs of them are hostile. Hostility is
// symmetric: (a, b) and (b, a) are one pair.
class IFactionTable
{
public:
    virtual ~IFactionTable() = default;
    virtual int32_t GetGroupCount() const = 0;
    // 1 when the groups differ and are hostile.
    virtual int32_t GetGroupHostility(int32_t /*group1*/, int32_t /*group2*/) const { return 0; }
    // 1 sets the pair hostile, anything else not hostile. 1 when that changed the pair, else 0
    // (the groups are equal, or the pair already was so).
    virtual int32_t SetHostility(int32_t /*group1*/, int32_t /*group2*/, int32_t /*hostile*/) { return 0; }
    // Whether two creatures are hostile, by their groups and group overrides; 0 when either id
    // names no creature.
    virtual int32_t AreCreaturesHostile(ObjectId /*first*/, ObjectId /*second*/) const { return 0; }
    // Whether the placed object is hostile to the group; 0 for no object or one of that group.
    virtual int32_t IsGroupHostileToObject(int32_t /*group*/, ObjectId /*object*/) const { return 0; }

    // The module's groups from its description's "GroupMasterlist" (none: the table stays); 1.
    virtual int32_t LoadFromGff(const CResGFF& /*gff*/, const CResStruct& /*top*/) { return 1; }
    // The table in a save: declares field 16450 on the owner's struct and the struct it lists.
    virtual void DeclareGffStructs(GFF4StructDefinition& /*owner*/, GFF4Document& /*document*/) {}
    virtual void SaveToGff(GFF4Struct& /*owner*/) const {}
    virtual void LoadFromSave(const GFF4Struct& /*owner*/) {}
};

// What a script asks of a new projectile. Value and flag are the projectile code's to read.
struct ProjectileLaunch
{
    int32_t projectileType = 0;
    Math::Vector3f start{0.0f, 0.0f, 0.0f};
    Math::Vector3f targetPosition{0.0f, 0.0f, 0.0f};
    ObjectId targetId = InvalidObjectId;
    int32_t value = 0;
    bool flag = false;
    ObjectId ownerId = InvalidObjectId;
};

class IProjectileManager
{
public:
    virtual ~IProjectileManager() = default;
    // Makes and launches a projectile (state 2, in flight); its object id, -1 when none was made.
    virtual ObjectId LaunchProjectile(const ProjectileLaunch& /*launch*/) { return InvalidObjectId; }
    // The projectile sends a copy of the event when it hits.
    virtual void SetProjectileImpactEvent(ObjectId /*projectile*/, const CScriptEvent& /*event*/) {}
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

// What a ray met first.
struct RayHit
{
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    // -1: world geometry.
    ObjectId object = InvalidObjectId;
    // The surface's collision flags (0x1000: no impact sound) and material.
    uint32_t surfaceFlags = 0;
    int32_t material = 0;
};

// Ray and sweep queries against the world.
class IWorldQuery
{
public:
    virtual ~IWorldQuery() = default;
    // The first hit of the segment among the collision groups of the mask; false when none.
    virtual bool RayCast(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, uint32_t /*mask*/,
                         RayHit& /*hit*/)
    {
        return false;
    }
    // The objects of the mask's groups that the segment passes through, appended once each.
    virtual void SweepObjects(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, uint32_t /*mask*/,
                              std::vector<ObjectId>& /*out*/)
    {
    }
    // The sphere queries of the camera. Without a current area with physics they find nothing
    // (and RayTest, which answers whether the segment is clear, answers false).
    // Sweeps a sphere of the radius from -> to; the contact nearest to `from` (pick 0) or the
    // farthest (pick 1), with hit.point the sphere's centre at contact.
    virtual bool SweepSphere(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, float /*radius*/,
                             uint32_t /*mask*/, int32_t /*pick*/, RayHit& /*hit*/)
    {
        return false;
    }
    // True when the segment hits nothing of the mask's groups.
    virtual bool RayTest(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, uint32_t /*mask*/)
    {
        return false;
    }
    // True when a shape of the mask's groups overlaps the sphere; the first one goes to `hit`.
    virtual bool OverlapSphere(const Math::Vector3f& /*centre*/, float /*radius*/, uint32_t /*mask*/,
                               RayHit& /*hit*/)
    {
        return false;
    }
    // The object id of every shape overlapping the sphere (-1 for scenery), appended.
    virtual void GatherInSphere(const Math::Vector3f& /*centre*/, float /*radius*/, uint32_t /*mask*/,
                                std::vector<ObjectId>& /*out*/)
    {
    }
};

// The engine's network layer.
class INetLayer
{
public:
    virtual ~INetLayer() = default;
    virtual bool Initialize() = 0;
    // Closing is three steps, in this order: hosting stops, the UDP socket of protocol 1 closes,
    // the layer shuts down. Each answers 1, or 0 when there was nothing to do.
    virtual int32_t StopHosting() = 0;
    virtual int32_t CloseUDP(int32_t protocol) = 0;
    virtual int32_t Shutdown() = 0;
    // Leaves the server the layer is connected to: 1, or 0 when it is connected to none. The
    // application's shutdown calls it before the three closing steps.
    virtual int32_t DisconnectIfConnected() = 0;
    // Drops the peer of a player number (a creature's game event 27); only a hosting layer acts.
    // The three further numbers are not used.
    virtual int32_t DropConnection(int32_t player, int32_t, int32_t, int32_t) = 0;
};

// What the network layer calls back in the game layer that made it.
class INetApplication
{
public:
    virtual ~INetApplication() = default;
    // Every received message (sender: its connection key, unconnected 0) and every datagram that
    // belongs to no connection (sender: its address index, unconnected 1).
    virtual int32_t HandleNetMessage(int32_t sender, const uint8_t* data, int32_t length, int32_t unconnected) = 0;
    // Back to the main menu without a screen, after the connection to a server timed out; the
    // string id names why.
    virtual void ReturnToMainMenu(int32_t stringId) = 0;
    // The layer, for its tasks; null once it is gone.
    virtual INetLayer* GetNetLayer() const = 0;
};

// The colour-fade and blur-desaturate effects of the renderer.
class IScreenFade
{
public:
    virtual ~IScreenFade() = default;
    virtual void PrepareEffects() = 0;
    virtual void Release() = 0;
    // The colour fade's time: non-zero runs the fade to black at that point, 0 ends it.
    virtual void SetFadeTime(float /*time*/) {}
    // The blur behind interface screens: 0 fading in, 1 fading out, 2 off.
    virtual void SetBlurMode(int32_t /*mode*/) {}
};

// The party page of the keyboard display. The party drives it: the loading page when a party
// is made, the idle page when it goes, and a refresh from its per-frame update (forced, with no
// time step, when the selection changes while the game is paused in play).
class IKeyboardLCD
{
public:
    virtual ~IKeyboardLCD() = default;
    virtual void Initialize() = 0;
    virtual void Update(CCParty* /*party*/, float /*seconds*/, bool /*force*/) {}
    virtual void ShowIdlePage() {}
    virtual void ShowLoadingPage() {}
};

// The floating texts of the heads-up display.
class IFloatyManager
{
public:
    virtual ~IFloatyManager() = default;
    virtual void Flush() = 0;
    // A floaty of the kind (1 selection marker, 4 action progress, 5 party marker) that follows the
    // object; its id, or -1 when none could be made.
    virtual int32_t CreateObjectFloaty(ObjectId /*object*/, int32_t /*kind*/) { return -1; }
    virtual void DestroyFloaty(int32_t /*id*/) {}
    // A floating text over the object (kind 3: a line spoken over a character's head) in the
    // colour (0xRRGGBB), with the kind's value; its id, or -1 when refused. DestroyFloaty removes it.
    virtual int32_t CreateFloaty(ObjectId /*object*/, const YDBase::YDString& /*text*/, int32_t /*kind*/,
                                 uint32_t /*colour*/, float /*value*/)
    {
        return -1;
    }
    // Tells the player that a hostile creature off the screen is being hurt by the party.
    virtual void ShowOffScreenDamageSignal(ObjectId /*target*/) {}
    // The "FloatyLayer" movie's stage in its own units; 0 by 0 leaves floaties in screen pixels.
    virtual void SetStageSize(int32_t /*width*/, int32_t /*height*/) {}
    // The player's hide-all switch: every floaty leaves the screen until it is cleared; they live
    // and update on meanwhile.
    virtual void SetHidden(bool /*hidden*/) {}
    // A line in the heads-up display's status area (colour 0xAARRGGBB); no floaty is made.
    virtual void DisplayStatusMessage(const YDBase::YDString& /*text*/, uint32_t /*colour*/) {}
};

// The training (tutorial) state of the running module.
class ITrainingState
{
public:
    virtual ~ITrainingState() = default;
    virtual bool IsTrainingMode() const = 0;
    // The training event the running lesson waits for (1069: the player unpauses), 0 for none.
    virtual int32_t GetTrainingStep() const = 0;
    // Set while the explore family runs (left set for the interface and for saves).
    virtual void SetExploreFlag(bool /*exploring*/) {}
    // Whether tutorial popups may show; the interface mode switches them off when it closes.
    virtual void SetEnabled(bool /*enabled*/) {}
    // The player unpaused: a pause a tutorial popup made is no longer its to lift.
    virtual void ClearTutorialPause() {}
    // Registers the control's message handlers; the module runs it once it has loaded.
    virtual void InitTutorialReceiverClass() {}
    // The player did what the event type stands for; a filter other than 0 (the ability, the
    // item) must be the one the lesson waits for.
    virtual void SignalTrainingStep(int32_t step, int32_t filter = 0) = 0;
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
    // The network layer, made for the application that keeps it.
    std::function<std::unique_ptr<INetLayer>(INetApplication& application)> netLayer;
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
std::unique_ptr<INetLayer> MakeNetLayer(INetApplication& application);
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

// The local date and time to the millisecond (screenshot names). Tests replace the clock; null
// restores the system's.
struct LocalTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};
using LocalTimeClock = LocalTime (*)();
LocalTime GetLocalTime();
void SetLocalTimeClock(LocalTimeClock clock);
}
