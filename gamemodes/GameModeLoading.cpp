/*
 * Runs the game's long operations as numbered lists of steps spread over frames: loading a module,
 * saving, moving the party between areas, and the finishing sequence that follows a load or a
 * move. A request enters through SetData, which checks it and calls SetLoadKind to set the state,
 * the screen and the first step number. Update then makes passes through RunLoadPass, and in each
 * pass RunList runs the calls of one step, taken from a table keyed by kind. A call answers Done
 * to go on, Again to wait or to say that it moved the operation on itself, and another value to
 * fail. The lists for module loads, saves and area-list swaps must be registered before such work
 * starts, while those for transitions and finishing are built in.
 */
#include "gamemodes/GameModeLoading.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/saves/SaveSequence.h"
#include "client/module/ModuleServices.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/WorldMapTravel.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "client/story/CutsceneServices.h"
#include "world/areas/layout/ChunkManager.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PathAgent.h"
#include "world/core/CGameObject.h"
#include "world/movement/MovementController.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace
{
using YDBase::YDString;

// The entry events the player's area hears from the loading mode: on arrival and once the world
// runs, each with its own number after a load from a save.
constexpr int32_t kEnteringEvent = 38;
constexpr int32_t kEnteredEvent = 39;
constexpr int32_t kEnteringFromSaveEvent = 42;
constexpr int32_t kEnteredFromSaveEvent = 43;
// A facing of exactly this means "at the area's start".
const Math::Vector3f kStartFacingMarker(0.0f, 0.0f, -1.0f);
// Stands in wherever the entry gives no usable direction: for the start marker above and for a
// facing of all zeros.
const Math::Vector3f kDefaultFacing(0.0f, 1.0f, 0.0f);

CClientExoApp* LoadingApp()
{
    return CClientExoApp::GetInstance();
}

// The cast gives null when there is no controller or it is of another type, so callers test the
// result before using it.
GameModeController* LoadingController()
{
    CClientExoApp* app = LoadingApp();
    return app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
}

IGUISystem* LoadingGUISystem()
{
    CClientExoApp* app = LoadingApp();
    return app ? app->GetGUISystem() : nullptr;
}

CCModule* LoadingModule()
{
    CClientExoApp* app = LoadingApp();
    return app ? app->GetModule() : nullptr;
}

void LoadingPause(bool paused)
{
    if (CClientExoApp* app = LoadingApp())
        app->SetPaused(paused, false);
}

// The array reference admits only literals of four characters plus the terminator; an id of
// another length does not compile.
void SendTelemetry(const char (&id)[5], const YDString& text)
{
    Ydrin::GetOnline().SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode(id), text, 0);
}

CCCreature* PlayerCreature()
{
    CClientExoApp* app = LoadingApp();
    return app ? app->GetPlayerCreature() : nullptr;
}

// Goes through the object's area id, so an object that stands in no known area and a null object
// can both be passed; callers test the result.
CCArea* AreaOf(const CCObject* object)
{
    return object ? AreaDirectory::FindAreaObject(object->GetAreaId()) : nullptr;
}

CCCreature* FindCreature(ObjectId id)
{
    CClientExoApp* app = LoadingApp();
    return app ? app->GetCreatureByObjectId(id) : nullptr;
}

using StepMachine = std::vector<GameModeLoading::StepCalls>;

// Built on first use with the two machines the mode supplies itself. RegisterSteps and
// RegisterWork add the others or replace an entry whole.
std::map<int16_t, StepMachine>& StepTable()
{
    static std::map<int16_t, StepMachine> table = [] {
        std::map<int16_t, StepMachine> made;
        made[GameModeLoading::KindAreaTransition] = GameModeLoading::TransitionSteps();
        made[GameModeLoading::KindFinishing] = GameModeLoading::FinishingSteps();
        return made;
    }();
    return table;
}

const StepMachine& StepsOf(int16_t kind)
{
    // Static so that a reference to it can be returned. A kind without a machine gets this empty
    // list, which RunList reports as ended at once.
    static const StepMachine none;
    const auto found = StepTable().find(kind);
    return found != StepTable().end() ? found->second : none;
}

// Wraps a member function as a free callable, so that the mode's own methods and the plain
// functions here can stand in the same list of calls.
template <int32_t (GameModeLoading::*Member)(float)>
GameModeLoading::Step MemberStep()
{
    return [](GameModeLoading& mode, float seconds) { return (mode.*Member)(seconds); };
}

int32_t FlushStep(GameModeLoading&, float)
{
    GameModeLoading::FlushCaches();
    return GameModeLoading::Done;
}

int32_t LoadingScreenOn(GameModeLoading&, float)
{
    Ydrin::GetGraphics().SetLoadingScreenActive(true);
    return GameModeLoading::Done;
}

// --- the steps that open and close an operation ---

int32_t BeginModuleLoad(GameModeLoading& mode, float)
{
    QM_LOG(General, u"Loading - Start");
    GameModeLoading::FlushCaches();
    mode.BeginTiming(GameModeLoading::KindLoadSave);
    LoadingPause(true);
    mode.SetStorageError(false);
    const GameModeLoading::LoadProgress& progress = mode.GetProgress();
    SendTelemetry("MMOD", progress.moduleName);
    // A payload may mark a new game as coming from a save, so the choice here goes by the kind and
    // not by fromSave.
    if (mode.GetLoadKind() == GameModeLoading::KindNewGame)
        SendTelemetry("MPTR", YDString());
    return GameModeLoading::Done;
}

int32_t EndModuleLoad(GameModeLoading& mode, float)
{
    mode.GetProgress().moduleName.clear();
    // The finishing counter must be 1 before the kind changes: UpdateFinishing takes a counter of
    // 0 as a list already run through and would end the operation without one finishing step.
    mode.GetProgress().finishStep = 1;
    mode.SetLoadKind(GameModeLoading::KindFinishing);
    Ydrin::GetGraphics().SetLoadingScreenActive(false);
    if (IGUISystem* gui = LoadingGUISystem())
        gui->RefreshHeadsUpScreens(GameModeNumber::Loading);
    GameModeLoading::FlushCaches();
    LoadingPause(false);
    QM_LOG(General, u"Loading - End");
    // The chain into the finishing sequence moved the counters on.
    return GameModeLoading::Again;
}

// The party leaves the areas that the swap deletes; the save-game manager must be there, as the
// areas are written into it.
int32_t BeginAreaListSwap(GameModeLoading& mode, float)
{
    CClientExoApp* app = LoadingApp();
    if (!app || !app->GetSaveGameGff())
    {
        QM_LOG(Error, u"Loading: an area-list swap without a save-game manager cannot write its areas");
        // LoadFailed has already made the mode idle, so RunList sees the changed kind and stops;
        // the Again below does not cause a retry.
        mode.LoadFailed(GameModeLoading::ErrorAreaFailed);
        return GameModeLoading::Again;
    }
    QM_LOG(General, u"Area List Swap - Start");
    mode.BeginTiming(GameModeLoading::KindAreaListSwap);
    mode.ReportFrameRate();
    if (CCArea* area = AreaOf(PlayerCreature()))
    {
        const YDString& name = area->GetResourceName();
        // Sends the part of the name before the first underscore with the number of pending
        // objects. An area "town_gate" with 12 pending objects gives "town/12"; a name without an
        // underscore is sent whole.
        const int underscore = name.Find(u"_");
        YDString text;
        text.Format(u"%ls/%d", (underscore >= 0 ? name.Left(static_cast<size_t>(underscore)) : name).c_str(),
                    static_cast<int32_t>(area->GetPendingObjectCount()));
        SendTelemetry("INLT", text);
    }
    // The camera's use in the list being left is reported before its areas go.
    if (GameModeController* controller = LoadingController())
    {
        if (CameraControllerExplore* camera = controller->FindExploreCameraController())
            camera->SendStatistics();
    }
    if (CCParty* party = app->GetPlayerParty())
    {
        for (const ObjectId member : party->GetMemberIds())
        {
            // Members without an area are passed over. PlacePartyMembers later adds each member it
            // finds to the target area when the area ids differ.
            if (CCCreature* creature = FindCreature(member); creature && creature->GetAreaId() != InvalidObjectId)
                creature->RemoveFromArea();
        }
    }
    if (Client::IAIMaster* master = app->GetAIMaster())
        master->ProcessDueEvents(false);
    LoadingPause(true);
    return GameModeLoading::Done;
}

// Shared end of both kinds of move. PlacePartyMembers has by then copied the entry into the
// module, so clearing the area here affects the mode's working copy and not the module's.
int32_t EndMove(GameModeLoading& mode, const char16_t* endLine)
{
    LoadingPause(false);
    mode.GetEntry().area.clear();
    mode.GetProgress().finishStep = 1;
    mode.SetLoadKind(GameModeLoading::KindFinishing);
    QM_LOG(General, u"%ls", endLine);
    return GameModeLoading::Again;
}

int32_t EndAreaListSwap(GameModeLoading& mode, float)
{
    return EndMove(mode, u"Area List Swap - End");
}

// The mode's own calls of a numbered step, run before and after the game layer's.
struct OwnCalls
{
    GameModeLoading::StepCalls before;
    GameModeLoading::StepCalls after;
};

// Ties the mode's own work to the step numbers of the registered work, so renumbering that work
// means changing these cases too. Step 3 with two registered calls a and b runs as a, b,
// FlushStep; step 13 closes the script window and gives back the entry before its registered calls
// run.
OwnCalls ModuleLoadCalls(int32_t step)
{
    switch (step)
    {
    case 1: return {{BeginModuleLoad}, {}};
    case 2: return {{LoadingScreenOn}, {}};
    case 3: return {{}, {FlushStep}};
    case 9: return {{}, {MemberStep<&GameModeLoading::TakeModuleEntry>()}};
    // The game layer's calls of this step run inside the start scripts' window.
    case GameModeLoading::StartScriptsStep: return {{MemberStep<&GameModeLoading::OpenForStartScripts>()}, {}};
    case 13:
        return {{MemberStep<&GameModeLoading::CloseForStartScripts>(), MemberStep<&GameModeLoading::GiveModuleEntry>()},
                {}};
    case 17: return {{}, {FlushStep}};
    case 19: return {{}, {MemberStep<&GameModeLoading::PlaceParty>()}};
    // As a call in front, the wait holds back the step's registered calls: while it answers Again,
    // RunList does not get to them.
    case 20: return {{MemberStep<&GameModeLoading::WaitForObjects>()}, {}};
    case 21:
        // The members must stand in the area before the selection is restored, so the order of
        // these two calls matters.
        return {{MemberStep<&GameModeLoading::PlacePartyMembers>(), MemberStep<&GameModeLoading::RestoreSelection>()},
                {}};
    // Must stay the last call of its step: it changes the kind, and RunList drops whatever would
    // follow.
    case 23: return {{}, {EndModuleLoad}};
    default: return {};
    }
}

// The swap's counterpart of ModuleLoadCalls. Here the party is placed in front of step 10's
// registered calls, whereas the module load places it behind those of step 19.
OwnCalls AreaListSwapCalls(int32_t step)
{
    switch (step)
    {
    case 1: return {{BeginAreaListSwap}, {}};
    case 2: return {{LoadingScreenOn}, {}};
    case 6: return {{}, {FlushStep}};
    case 10: return {{MemberStep<&GameModeLoading::PlaceParty>()}, {}};
    case 11: return {{MemberStep<&GameModeLoading::WaitForObjects>()}, {}};
    case 13: return {{MemberStep<&GameModeLoading::PlacePartyMembers>()}, {}};
    case 14: return {{}, {EndAreaListSwap}};
    default: return {};
    }
}
}

// --- progress ---

void GameModeLoading::LoadProgress::BeginWork()
{
    // Work that turns into other work keeps its fields. An undecided move that becomes a swap or a
    // transition is still busy here, so nothing is cleared and SetLoadKind only sets the new step
    // counter.
    if (busy)
        return;
    errorCode = 0;
    saveSlot = 0;
    saveType = 0;
    saveName.clear();
    moduleName.clear();
    moduleStep = 0;
    transitionStep = 0;
    saveStep = 0;
    finishStep = 0;
    fromSave = false;
    busy = true;
}

// --- the machines ---

void GameModeLoading::RegisterSteps(int16_t kind, std::vector<Step> steps)
{
    StepMachine machine;
    for (Step& step : steps)
        machine.push_back(StepCalls{std::move(step)});
    StepTable()[kind] = std::move(machine);
}

// Builds a machine in which step n holds the mode's calls before, then the registered work at
// index n - 1, then the mode's calls after. Kinds other than module loads and swaps get the
// registered work alone, so registering a transition here drops the built-in one. As with
// RegisterSteps, a running step must not replace its own machine.
void GameModeLoading::RegisterWork(int16_t kind, const std::vector<std::vector<WorkStep>>& work)
{
    const bool moduleLoad = kind == KindNewGame || kind == KindLoadSave;
    const bool swap = kind == KindAreaListSwap;
    size_t count = work.size();
    // The list is stretched to the full number of steps, so that the mode's own calls of late
    // steps, such as EndModuleLoad, are there even when less work is registered.
    if (moduleLoad)
        count = std::max(count, static_cast<size_t>(ModuleLoadStepCount));
    else if (swap)
        count = std::max(count, static_cast<size_t>(AreaListSwapStepCount));
    StepMachine machine(count);
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t number = static_cast<int32_t>(i) + 1;
        OwnCalls own = moduleLoad ? ModuleLoadCalls(number) : swap ? AreaListSwapCalls(number) : OwnCalls{};
        StepCalls& calls = machine[i];
        calls = std::move(own.before);
        if (i < work.size())
        {
            for (const WorkStep step : work[i])
            {
                // Null entries are left out. The current data is fetched when the step runs, so
                // the same machine serves later operations with other data.
                if (step)
                    calls.emplace_back(
                        [step](GameModeLoading& mode, float seconds) { return step(mode.GetCurrentData(), seconds); });
            }
        }
        for (Step& after : own.after)
            calls.push_back(std::move(after));
    }
    StepTable()[kind] = std::move(machine);
}

// Does nothing for a load from a save or a cutscene run from the command line. When an overlay
// takes over after the events, this call has already answered Done, and the return to the load
// goes on behind it, so the events are not run from here a second time.
int32_t GameModeLoading::OpenForStartScripts(float)
{
    YDWinApp* winApp = YDWinApp::Get();
    if (m_progress.fromSave || (winApp && winApp->IsRunCutscene()))
        return Done;
    // The module's load and start events, queued when its description was read, run here: no
    // area exists yet, and what they ask for (character creation) takes over the load before the
    // area list is read.
    m_allowQueued = true;
    CClientExoApp* app = LoadingApp();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
        master->ProcessDueEvents(false);
    return Done;
}

// Ends what OpenForStartScripts began, and runs harmlessly when the window was not opened. Only
// the light screen is exchanged for the full one; another screen stays.
int32_t GameModeLoading::CloseForStartScripts(float)
{
    m_allowQueued = false;
    if (m_loadScreen == LightLoadingScreen)
        SetLoadScreen(LoadingScreen);
    return Done;
}

// Takes the module's entry point into m_entry, the working copy that the placing steps read and
// correct. GiveModuleEntry and PlacePartyMembers write it back.
int32_t GameModeLoading::TakeModuleEntry(float)
{
    CCModule* module = LoadingModule();
    if (!module)
        return Done;
    YDWinApp* winApp = YDWinApp::Get();
    if (!m_progress.fromSave && winApp && winApp->IsRunCutscene())
    {
        // The cutscene given on the command line starts the game where its stage stands; its
        // file alone says where, as no area exists yet to load the cutscene into.
        YDString area;
        Math::Vector3f position;
        if (CutsceneServices::Get().PeekStartStage(winApp->GetCutsceneToRun(), area, position))
        {
            ModuleEntryPoint& entry = module->GetEntryPoint();
            entry.area = area;
            entry.position = position;
            // A waypoint left here would win over the stage's position in PlaceParty, which looks
            // the tag up first.
            entry.waypointTag.clear();
        }
    }
    // Copied after the cutscene's change above, so that the module and the mode start from the
    // same values.
    m_entry = module->GetEntryPoint();
    return Done;
}

int32_t GameModeLoading::GiveModuleEntry(float)
{
    if (CCModule* module = LoadingModule())
        module->GetEntryPoint() = m_entry;
    return Done;
}

// Only a load from a save has a selection to bring back; for a new game this does nothing.
int32_t GameModeLoading::RestoreSelection(float)
{
    CClientExoApp* app = LoadingApp();
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr; party && m_progress.fromSave)
        party->RestoreSelectionAfterLoad();
    return Done;
}

// The built-in machine for a move inside the loaded area list. Indexes are one below the step
// numbers, so it fills steps 1, 2, 10, 13 and 14, and RunList skips the empty ones between.
// TransitionStepCount must be at least 14.
std::vector<GameModeLoading::StepCalls> GameModeLoading::TransitionSteps()
{
    StepMachine machine(TransitionStepCount);
    machine[0].emplace_back([](GameModeLoading& mode, float) {
        QM_LOG(General, u"Area Transition - Start");
        mode.BeginTiming(KindAreaTransition);
        mode.ReportFrameRate();
        LoadingPause(true);
        mode.LeaveCurrentArea();
        return int32_t(Done);
    });
    machine[1].emplace_back(LoadingScreenOn);
    machine[9].push_back(MemberStep<&GameModeLoading::PlaceParty>());
    machine[12].emplace_back([](GameModeLoading& mode, float seconds) {
        // The whole call is repeated while objects load, so the telemetry and the placing below
        // happen once, in the pass that finds nothing pending.
        if (mode.ObjectsStillLoading())
            return int32_t(Again);
        if (CCArea* area = mode.TargetArea())
        {
            YDString text;
            text.Format(u"%ls/%d", area->GetResourceName().c_str(), static_cast<int32_t>(area->GetPendingObjectCount()));
            SendTelemetry("INLT", text);
        }
        // Its result can be dropped, as PlacePartyMembers answers Done on each path.
        mode.PlacePartyMembers(seconds);
        mode.m_lodEnabled = true;
        return int32_t(Done);
    });
    machine[13].emplace_back([](GameModeLoading& mode, float) { return EndMove(mode, u"Area Transition - End"); });
    return machine;
}

// Eight steps of one call each. The last three are linked: FinishRooms calls FinishWorldMap
// directly and that calls FinishEnd, each moving the counter first, so the order here must match
// those calls.
std::vector<GameModeLoading::StepCalls> GameModeLoading::FinishingSteps()
{
    return {{MemberStep<&GameModeLoading::FinishBegin>()},      {MemberStep<&GameModeLoading::FinishTravel>()},
            {MemberStep<&GameModeLoading::FinishSignalArea>()}, {MemberStep<&GameModeLoading::FinishEnterEvent>()},
            {MemberStep<&GameModeLoading::FinishRunAI>()},      {MemberStep<&GameModeLoading::FinishRooms>()},
            {MemberStep<&GameModeLoading::FinishWorldMap>()},   {MemberStep<&GameModeLoading::FinishEnd>()}};
}

// --- the mode ---

namespace
{
// How long one frame runs a load's steps before the loading screen gets the frame.
std::chrono::microseconds g_loadWorkPerFrame{12000};

// The module loads, the moves between areas and their finishing run as many steps a frame as
// their work allows; a save and the choice of a move's kind take one step a frame.
bool IsPacedByWork(uint16_t kind)
{
    return kind == GameModeLoading::KindLoadSave || kind == GameModeLoading::KindNewGame ||
           kind == GameModeLoading::KindAreaListSwap || kind == GameModeLoading::KindAreaTransition ||
           kind == GameModeLoading::KindFinishing;
}
}

GameModeLoading::GameModeLoading(GameCamera* rig) : GameMode(GameModeNumber::Loading, rig, true, false)
{
}

GameModeLoading::~GameModeLoading() = default;

// Checks a request and takes it over; false means it is refused. Nothing of the mode's state
// changes before the checks are through, so a refused request leaves running work as it was.
bool GameModeLoading::SetData(GameModeData& data)
{
    GameModeLoadingData* loading = data.AsLoadingData();
    data.Release();
    if (!loading)
        return false;
    const int16_t kind = loading->GetKind();
    // The operation that an overlay interrupted comes back where it stood.
    if (kind == KindFinished)
    {
        // There is something to come back to only while the mode is busy. The kind, the counters
        // and the call index are left alone, so the next pass goes on at the call where the work
        // stopped.
        if (!m_progress.busy)
            return false;
        SetLoadScreen(LoadingScreen);
        return true;
    }
    switch (kind)
    {
    case KindLoadSave:
    case KindNewGame:
    case KindSave:
    case KindAreaListSwap:
    case KindAreaTransition:
    case KindUndecided:
        break;
    default:
        QM_LOG(Error, u"Loading: a payload of kind %d is no work of the loading mode", static_cast<int32_t>(kind));
        return false;
    }
    // A start script's move while the module still loads would abandon the load half done.
    if (m_progress.busy && (m_loadKind == KindNewGame || m_loadKind == KindLoadSave) && loading->IsAreaMove())
    {
        QM_LOG(Error, u"Loading: a move between areas is refused while the module loads");
        return false;
    }
    if (kind == KindSave)
    {
        // A save's payload holds the slot and the type in values 0 and 1, and the name and
        // description in names 0 and 1; missing ones count as 0 or empty.
        const int32_t saveType = loading->values.Size() > 1 ? loading->values[1] : 0;
        GameModeController* controller = LoadingController();
        // Asks the pending mode, not this one, whether saving is allowed. A pending mode that
        // cannot be found refuses the save as well.
        const GameMode* base = controller ? controller->GetMode(controller->GetPendingMode()) : nullptr;
        // A save of the post-campaign type is let through even when other requests are queued.
        if (controller && controller->GetQueuedCount() != 0 && saveType != SaveGameGff::PostCampaign)
        {
            QM_LOG(General, u"Loading: a save is refused while other requests wait");
            return false;
        }
        if (controller && (!base || !base->EnablesSaving()))
        {
            QM_LOG(General, u"Loading: a save is refused where the game cannot be saved");
            return false;
        }
    }

    m_data = std::make_unique<GameModeLoadingData>(*loading);
    // Must come before the fields below are filled: when the mode was not busy, BeginWork clears
    // them in this call.
    SetLoadKind(kind);
    switch (kind)
    {
    case KindLoadSave:
    case KindNewGame:
        // The first value, when present, decides whether this counts as a load from a save.
        // Without it the kind decides: true for KindLoadSave, false for KindNewGame.
        m_progress.fromSave = loading->values.Size() > 0 ? loading->values[0] != 0 : kind == KindLoadSave;
        m_progress.moduleName = loading->names.Size() > 0 ? loading->names[0] : YDString();
        break;
    case KindSave:
        m_progress.saveSlot = loading->values.Size() > 0 ? loading->values[0] : 0;
        m_progress.saveType = loading->values.Size() > 1 ? loading->values[1] : 0;
        m_progress.saveName = loading->names.Size() > 0 ? loading->names[0] : YDString();
        m_progress.saveDescription = loading->names.Size() > 1 ? loading->names[1] : YDString();
        break;
    default:
        m_entry = CCModule::ReadEntryPayload(*loading);
        break;
    }
    return true;
}

// The one place where the kind changes. The loading, saving and moving kinds mark the mode busy
// and set their counter to 1; idle and finished clear busy, which stops Update's loop. False comes
// back only for an unknown kind.
bool GameModeLoading::SetLoadKind(int32_t kind)
{
    const bool wasBusy = m_progress.busy;
    // Whatever runs next starts at the first call of its step.
    m_callStep = 0;
    switch (kind)
    {
    case KindIdle:
    case KindFinished:
        m_loadKind = static_cast<uint16_t>(kind);
        m_progress.busy = false;
        // m_operationKind still names the load or move that began the work, as the finishing kind
        // does not overwrite it.
        if (wasBusy && kind == KindFinished)
            QM_LOG(General, u"Loading: work of kind %d finished", static_cast<int32_t>(m_operationKind));
        return true;
    case KindLoadSave:
    case KindNewGame:
        m_loadKind = static_cast<uint16_t>(kind);
        m_operationKind = static_cast<int16_t>(kind);
        m_progress.BeginWork();
        m_progress.moduleStep = 1;
        SetLoadScreen(LoadingScreen);
        return true;
    case KindSave:
        m_loadKind = KindSave;
        m_operationKind = KindSave;
        m_progress.BeginWork();
        m_progress.saveStep = 1;
        SetLoadScreen(SavingScreen);
        return true;
    case KindAreaListSwap:
    case KindAreaTransition:
        m_loadKind = static_cast<uint16_t>(kind);
        m_operationKind = static_cast<int16_t>(kind);
        m_progress.BeginWork();
        m_progress.transitionStep = 1;
        // When the map already shows the journey it stays up in place of a loading screen.
        if (!ShowTravelOnWorldMap())
            SetLoadScreen(kind == KindAreaListSwap ? LoadingScreen : LightLoadingScreen);
        return true;
    case KindFinishing:
        // Leaves the progress as it is: the caller sets finishStep to 1 beforehand, and fromSave
        // is still needed to choose the entry events.
        m_loadKind = KindFinishing;
        PrepareCamera();
        return true;
    case KindUndecided:
        m_loadKind = KindUndecided;
        m_operationKind = KindUndecided;
        // A loading screen is not chosen yet, because it depends on which move this becomes;
        // SetLoadKind is called again with the answer.
        ShowTravelOnWorldMap();
        m_progress.BeginWork();
        return true;
    default:
        return false;
    }
}

// Hides the old screen and remembers the new one, but shows it only while this is the current
// mode. A request taken earlier leaves the number behind, and OnEnter shows the screen. A negative
// number means no screen.
void GameModeLoading::SetLoadScreen(int32_t screen)
{
    if (screen == m_loadScreen)
        return;
    IGUISystem* gui = LoadingGUISystem();
    if (gui && m_loadScreen >= 0)
        gui->HideScreen(m_loadScreen);
    m_loadScreen = screen;
    GameModeController* controller = LoadingController();
    if (gui && screen >= 0 && controller && controller->GetCurrentMode() == this)
        gui->ShowScreen(screen);
}

// True when the world map is up and has a journey to show; it then becomes the loading screen. A
// second call for the same move finds it already set, and SetLoadScreen does nothing.
bool GameModeLoading::ShowTravelOnWorldMap()
{
    IGUISystem* gui = LoadingGUISystem();
    if (!gui || !gui->IsScreenShown(WorldMapScreen) || !WorldMapTravel::Get().HasTravelToShow())
        return false;
    if (GameModeController* controller = LoadingController())
    {
        // Otherwise leaving the GUI mode could take down the map that is to stay visible during
        // the move.
        if (GameMode* mode = controller->GetMode(GameModeNumber::GUI))
            mode->KeepScreensOnExit();
    }
    SetLoadScreen(WorldMapScreen);
    gui->SetScreenFlag(BookbackScreen, YDString(u"ShowBlack"), true);
    return true;
}

void GameModeLoading::OnEnter()
{
    m_lodEnabled = false;
    GameMode::OnEnter();
    m_allowQueued = false;
    // Nothing pulls the camera in while the world is rebuilt.
    if (GameCamera* rig = GetRig())
        rig->SetCollisionMode(0, true);
    if (IGUISystem* gui = LoadingGUISystem(); gui && m_loadScreen >= 0)
        gui->ShowScreen(m_loadScreen);
    if (m_loadKind == KindSave)
    {
        // A save leaves the world in place, so the camera is settled only when the mode before was
        // a dialog or a cutscene. Other kinds of work stop the ambient dialogs instead.
        GameModeController* controller = LoadingController();
        const int32_t previous = controller ? controller->GetPreviousGameMode() : GameModeNumber::None;
        if (previous == GameModeNumber::Dialog || previous == GameModeNumber::Cutscene)
            PrepareCamera();
    }
    else
    {
        WorldObjectServices::Get().StopAllAmbientDialogs();
    }
}

void GameModeLoading::OnExit(int32_t next)
{
    Ydrin::GetGraphics().SetLoadingScreenActive(false);
    Ydrin::GetGraphics().NotifyLoadingEnded();
    // The operation's state stays: an overlay that the start scripts let in (character creation)
    // hands the game back when it ends, and a load handed over while this mode still ran was taken
    // before this exit; the next entry works on either.
    if (IGUISystem* gui = LoadingGUISystem(); gui && m_loadScreen >= 0)
        gui->HideScreen(m_loadScreen);
    // Forgetting the screen makes the next SetLoadScreen take effect even for the same number, so
    // a resumed operation gets its screen again.
    m_loadScreen = -1;
    GameMode::OnExit(next);
}

void GameModeLoading::ApplyLodSettings()
{
    GameMode::ApplyLodSettings();
    ILodRecycler::Get().SetRawDistances(true);
}

// Null when no work runs. The pointer leads to the working entry itself, so corrections made by
// later steps show through it.
const ModuleEntryPoint* GameModeLoading::GetLoadingEntry() const
{
    return m_progress.busy ? &m_entry : nullptr;
}

void GameModeLoading::Update(float frameSeconds)
{
    // The steps of a load run back to back as long as each finishes at once and the frame's share
    // of time lasts: a load is paced by its work, not by one step a frame, and the loading screen
    // still gets its frames. A step that waits, and the saves' steps, end the frame's run. The steps
    // after the first see no time pass: the frame's seconds are counted once.
    const auto start = std::chrono::steady_clock::now();
    float seconds = frameSeconds;
    GameModeController* controller = LoadingController();
    while (m_progress.busy)
    {
        const uint16_t kind = m_loadKind;
        // A copy, taken so that the counters can be compared after the pass.
        const LoadProgress before = m_progress;
        const size_t call = m_call;
        const size_t queued = controller ? controller->GetQueuedCount() : 0;
        const int32_t pending = controller ? controller->GetPendingMode() : 0;
        RunLoadPass(seconds);
        seconds = 0.0f;
        // A pass counts as progress when the kind, the call index or a counter changed. A one-call
        // step leaves the index at 0 but raises its counter; a waiting call changes neither, and
        // the loop ends until the next frame. The save counter is not compared, since saves end
        // the run after one pass anyway.
        const bool moved = m_loadKind != kind || m_call != call || m_progress.moduleStep != before.moduleStep ||
                           m_progress.transitionStep != before.transitionStep ||
                           m_progress.finishStep != before.finishStep;
        // A step that asked for another mode (the character creation of a start script) lets the
        // frame end, so that the mode comes in before the next step.
        const bool modeAsked =
            controller && (controller->GetQueuedCount() != queued || controller->GetPendingMode() != pending);
        // Both the kind before and the kind after the pass must be paced by work. An undecided
        // move that has just become a transition therefore begins in the next frame.
        if (!moved || modeAsked || !m_progress.busy || !IsPacedByWork(kind) || !IsPacedByWork(m_loadKind) ||
            std::chrono::steady_clock::now() - start >= g_loadWorkPerFrame)
            break;
    }
    GameMode::Update(frameSeconds);
}

void GameModeLoading::SetWorkPerFrame(std::chrono::microseconds span)
{
    g_loadWorkPerFrame = span;
}

void GameModeLoading::RunLoadPass(float frameSeconds)
{
    if (m_progress.busy)
    {
        switch (m_loadKind)
        {
        case KindLoadSave:
        case KindNewGame:
            UpdateModuleLoad(frameSeconds);
            break;
        case KindSave:
            UpdateSave(frameSeconds);
            break;
        case KindAreaListSwap:
            UpdateAreaListSwap(frameSeconds);
            break;
        case KindAreaTransition:
            UpdateAreaTransition(frameSeconds);
            break;
        case KindFinishing:
            UpdateFinishing(frameSeconds);
            break;
        case KindUndecided:
            UpdateDeciding();
            break;
        default:
            break;
        }
    }
}

// Runs the current step's calls and returns true once the counter is past the last step. The
// counter belongs to the caller, counts from 1 and is raised here when a step's calls are done. An
// answer of Again keeps m_call: with calls a, b and c, where c waits, the next pass starts at c
// and does not repeat a and b.
bool GameModeLoading::RunList(int32_t& counter, float frameSeconds)
{
    const uint16_t kind = m_loadKind;
    const StepMachine& steps = StepsOf(static_cast<int16_t>(kind));
    // A counter of 0 counts as ended too, so work whose counter was not set finishes without
    // running a step.
    const auto ended = [&steps](int32_t at) { return at < 1 || static_cast<size_t>(at) > steps.size(); };
    // Numbers without calls are steps this machine does not visit.
    while (!ended(counter) && steps[static_cast<size_t>(counter) - 1].empty())
        ++counter;
    if (ended(counter))
        return true;
    // The call index is valid only for the kind and step it was counted in; for any other step it
    // starts over.
    if (m_callKind != kind || m_callStep != counter)
    {
        m_callKind = kind;
        m_callStep = counter;
        m_call = 0;
    }
    const StepCalls& calls = steps[static_cast<size_t>(counter) - 1];
    const int32_t step = counter;
    while (m_call < calls.size())
    {
        const int32_t result = calls[m_call](*this, frameSeconds);
        // A call that chained, finished or failed the operation, or moved the counter, has moved on
        // by itself.
        if (m_loadKind != kind || !m_progress.busy || counter != step)
            return false;
        if (result == Again)
            return false;
        if (result != Done)
        {
            QM_LOG(Error, u"Loading: step %d of kind %d failed with error %d", step, static_cast<int32_t>(kind), result);
            if (kind == KindSave)
                FailSave(result);
            else
                LoadFailed(result);
            return false;
        }
        ++m_call;
    }
    ++counter;
    m_call = 0;
    m_callStep = counter;
    // Empty steps at the end are passed over at once, so the end is reported in this pass and not
    // one pass later.
    while (!ended(counter) && steps[static_cast<size_t>(counter) - 1].empty())
        ++counter;
    return ended(counter);
}

void GameModeLoading::BeginTiming(int32_t telemetryKind)
{
    m_telemetryKind = telemetryKind;
    m_startTick = Client::GetTickCount();
}

// Normally EndModuleLoad changes the kind and RunList answers false. True is reached when the
// machine has no such call, or when none is registered for the kind.
void GameModeLoading::UpdateModuleLoad(float frameSeconds)
{
    if (RunList(m_progress.moduleStep, frameSeconds))
    {
        // The game layer's steps without the world's (tests): the load ends here.
        m_progress.finishStep = 1;
        SetLoadKind(KindFinishing);
    }
}

void GameModeLoading::UpdateSave(float frameSeconds)
{
    const StepMachine& steps = StepsOf(KindSave);
    // Without a save-game manager the save fails before its first step, so no part of the sequence
    // has run.
    if (m_progress.saveStep == 1 && !steps.empty())
    {
        CClientExoApp* app = LoadingApp();
        if (app && !app->GetSaveGameGff())
        {
            QM_LOG(Error, u"Saving failed: there is no save-game manager");
            FailSave(SaveSequence::kSaveFailed);
            return;
        }
        m_lodEnabled = true;
    }
    // Reached when no save machine is registered: the mode goes idle and asks for the return mode,
    // if one is set.
    if (m_progress.saveStep < 1 || static_cast<size_t>(m_progress.saveStep) > steps.size())
    {
        SetLoadKind(KindIdle);
        if (CClientExoApp* app = LoadingApp(); app && m_returnMode >= 0)
            app->RequestGameMode(m_returnMode, 0, nullptr);
        return;
    }
    if (RunList(m_progress.saveStep, frameSeconds))
    {
        // The player profile is written with every saved game, so that what the online features
        // keep is no older than the save.
        Ydrin::GetOnline().SaveProfile();
        SetLoadKind(KindFinished);
    }
}

// Ends a save without leaving the game: unlike LoadFailed it keeps the module and opens no dialog.
// The storage flag and the error code tell of the failure, and the mode goes idle.
void GameModeLoading::FailSave(int32_t code)
{
    QM_LOG(Error, u"Loading: work of kind %d failed with error %d", static_cast<int32_t>(KindSave), code);
    m_storageError = true;
    m_progress.errorCode = code;
    LoadingPause(false);
    SetLoadKind(KindIdle);
}

void GameModeLoading::UpdateAreaListSwap(float frameSeconds)
{
    if (RunList(m_progress.transitionStep, frameSeconds))
    {
        m_progress.finishStep = 1;
        SetLoadKind(KindFinishing);
    }
}

// An error code left by failed work stops the steps. BeginWork sets it back to 0 when new work
// starts.
void GameModeLoading::UpdateAreaTransition(float frameSeconds)
{
    if (m_progress.errorCode != 0)
        return;
    if (RunList(m_progress.transitionStep, frameSeconds))
    {
        m_progress.finishStep = 1;
        SetLoadKind(KindFinishing);
    }
}

void GameModeLoading::UpdateFinishing(float frameSeconds)
{
    if (RunList(m_progress.finishStep, frameSeconds))
        SetLoadKind(KindFinished);
}

// Settles whether a move stays inside the loaded area list or needs another one. When
// ChooseTransitionKind answers false the operation ends and the party stays where it is.
void GameModeLoading::UpdateDeciding()
{
    if (m_progress.errorCode != 0)
        return;
    if (m_entry.area.IsEmpty())
    {
        QM_LOG(Error, u"Loading: a move between areas names no area");
        LoadFailed(ErrorAreaFailed);
        return;
    }
    if (!ChooseTransitionKind())
        SetLoadKind(KindFinished);
}

// Picks a transition when the wanted area is in the loaded list and there is a player creature,
// and a swap otherwise. False means that no move starts: the area is in none of the module's
// lists, or the party is already there.
bool GameModeLoading::ChooseTransitionKind()
{
    CCModule* module = LoadingModule();
    const GFF4StructView group = module ? module->FindAreaGroup(m_entry.area) : GFF4StructView();
    if (!module || group.IsEmpty())
    {
        QM_LOG(Error, u"Loading: the area \"%ls\" is in no area list of the module", m_entry.area.c_str());
        return false;
    }
    CSAreaList* list = module->GetAreaList();
    Client::IModuleArea* target = nullptr;
    for (int32_t i = 0; list && i < list->GetAreaCount(); ++i)
    {
        Client::IModuleArea* area = list->GetAreaAt(i);
        if (area && area->GetResourceName().EqualsNoCase(m_entry.area))
            target = area;
    }
    CCCreature* player = PlayerCreature();
    int32_t chosen = KindAreaListSwap;
    if (target && player)
    {
        if (player->GetAreaId() == target->GetAreaId())
        {
            QM_LOG(General, u"Loading: the party is already in \"%ls\"", m_entry.area.c_str());
            return false;
        }
        Math::Vector3f position;
        Math::Vector3f facing;
        // Waypoints are looked up here only for an area that is already loaded. For a swap, the
        // tag stays in the entry and PlaceParty looks it up once the new list is there.
        if (!m_entry.waypointTag.IsEmpty() && FindWaypoint(position, facing))
        {
            m_entry.position = position;
            m_entry.facing = facing;
        }
        else
        {
            m_entry.position = Math::Vector3f(0.0f, 0.0f, 0.0f);
            // The marker is kept for PlaceParty to resolve. A facing of (0, 0, -1) later becomes
            // the module's entry position with facing (0, 1, 0); a facing of (1, 0, 0) becomes (0,
            // 1, 0) here, with the position at the origin.
            if (!(m_entry.facing == kStartFacingMarker))
                m_entry.facing = kDefaultFacing;
        }
        chosen = KindAreaTransition;
    }
    return SetLoadKind(chosen);
}

// Writes the two results only when it returns true, so callers can keep their own values on false.
// The facing's fourth component is dropped.
bool GameModeLoading::FindWaypoint(Math::Vector3f& position, Math::Vector3f& facing) const
{
    CCModule* module = LoadingModule();
    if (!module || m_entry.waypointTag.IsEmpty())
        return false;
    const ObjectId id = module->GetObjectByTagAndType(m_entry.waypointTag, GameObjectType::Waypoint, 0);
    CClientExoApp* app = LoadingApp();
    CGameObject* object = app && id != InvalidObjectId ? app->GetGameObject(id) : nullptr;
    const CCObject* waypoint = object ? object->AsCCObject() : nullptr;
    if (!waypoint)
        return false;
    position = waypoint->GetPositionValue();
    const Math::Vector4f& f = waypoint->GetFacing();
    facing = Math::Vector3f(f.x, f.y, f.z);
    return true;
}

// Gives up a load or a move: unloads the module, releases the save storage, lifts the pause and
// returns to the pregame mode, with a message where one fits. Calling steps must do nothing more
// afterwards than return.
void GameModeLoading::LoadFailed(int32_t code)
{
    QM_LOG(Error, u"Loading: work of kind %d failed with error %d", static_cast<int32_t>(m_operationKind), code);
    uint32_t text = 0;
    // The text depends on the kind that was running, so it is chosen before SetLoadKind makes the
    // mode idle. The finishing kind has no text of its own and shows a dialog only for the error
    // codes below.
    switch (m_loadKind)
    {
    case KindLoadSave:
    case KindNewGame:
        text = LoadFailedText;
        break;
    case KindAreaListSwap:
    case KindAreaTransition:
    case KindUndecided:
        text = MoveFailedText;
        break;
    default:
        break;
    }
    if (code == ErrorSaveNotOpened)
        text = SaveUnreadableText;
    else if (code == ErrorVersion || code == ErrorPlayerNotRestored)
        text = VersionText;

    CClientExoApp* app = LoadingApp();
    if (app)
    {
        app->UnloadModule();
        app->ReleaseSaveStorage();
        LoadingPause(false);
    }
    m_progress.errorCode = code;
    SetLoadKind(KindIdle);

    std::unique_ptr<GUI::DialogBoxDescription> dialog;
    if (text != 0 && app)
    {
        dialog = std::make_unique<GUI::DialogBoxDescription>();
        dialog->text = app->GetDialogText(text);
        dialog->inputBox = false;
        dialog->AddButton(app->GetDialogText(CloseText), YDString(u"GUI.DialogBoxClosed"));
    }
    if (app)
        app->RequestGameMode(GameModeNumber::Pregame, 0, new GameModePregameData(-1, std::move(dialog)));
}

// --- the world steps ---

CCArea* GameModeLoading::TargetArea()
{
    return AreaDirectory::FindAreaObject(m_targetAreaId);
}

// Finds the target area and the entry's place in it, then starts the area's layout; the creatures
// are moved later by PlacePartyMembers. Having no area to go to is no failure: it answers Done
// with the target id invalid.
int32_t GameModeLoading::PlaceParty(float)
{
    CCCreature* player = PlayerCreature();
    CCModule* module = LoadingModule();
    // The old rooms go before the target's layout is started.
    UnloadCurrentRooms();
    CSAreaList* list = module ? module->GetAreaList() : nullptr;
    m_targetAreaId = InvalidObjectId;
    if (!list || list->GetAreaCount() == 0)
        return Done;
    Client::IModuleArea* target = nullptr;
    for (int32_t i = 0; i < list->GetAreaCount() && !target; ++i)
    {
        Client::IModuleArea* area = list->GetAreaAt(i);
        // The entry may name the area by resource name or by tag, in any letter case; the first
        // match wins.
        if (area && (area->GetResourceName().EqualsNoCase(m_entry.area) || area->GetTag().EqualsNoCase(m_entry.area)))
            target = area;
    }
    if (!target)
    {
        // Falls back to the first area of the list and corrects the entry, so that later steps and
        // the module get the name of the area really used.
        target = list->GetAreaAt(0);
        if (target)
            m_entry.area = target->GetResourceName();
    }
    if (!target)
        return Done;
    m_targetAreaId = target->GetAreaId();
    CCArea* area = TargetArea();
    Math::Vector3f position;
    Math::Vector3f facing;
    if (!m_entry.waypointTag.IsEmpty() && FindWaypoint(position, facing))
    {
        m_entry.position = position;
        m_entry.facing = facing;
    }
    // Follows the waypoint lookup, which may already have replaced the marker's facing with a real
    // one.
    if (m_entry.facing == kStartFacingMarker)
    {
        // The module's own start point stands for the area's start.
        if (module)
            m_entry.position = module->GetEntryPoint().position;
        m_entry.facing = kDefaultFacing;
    }
    // After a load from a save the layout is built around the player's own position, since
    // PlacePartyMembers leaves the creatures where the save put them.
    if (area)
        area->StartLayout(m_progress.fromSave && player ? player->GetPositionValue() : m_entry.position);
    return Done;
}

// Moves the loading on as well as asking about it. Neither loop stops at the first pending object,
// so each member and each area gets its turn in every pass.
bool GameModeLoading::ObjectsStillLoading()
{
    CClientExoApp* app = LoadingApp();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    bool loading = false;
    if (party)
    {
        for (const ObjectId member : party->GetMemberIds())
        {
            CCCreature* creature = FindCreature(member);
            // Nothing else steps the party while the game loads: their builds are taken here.
            if (creature)
                creature->PollModelLoads();
            const IAnimatedModel* model = creature ? creature->GetAnimatedModel() : nullptr;
            // Only a build still pending is waited for: one that ended without an object never loads.
            if (model && !model->IsLoaded() && model->IsLoading())
                loading = true;
        }
    }
    CCModule* module = LoadingModule();
    CSAreaList* list = module ? module->GetAreaList() : nullptr;
    for (int32_t i = 0; list && i < list->GetAreaCount(); ++i)
    {
        Client::IModuleArea* listed = list->GetAreaAt(i);
        CCArea* area = listed ? AreaDirectory::FindAreaObject(listed->GetAreaId()) : nullptr;
        // The call must come first and not behind a test of the flag: it does the adding, and
        // skipping it would leave that area without progress.
        if (area && area->AddPendingObjects())
            loading = true;
    }
    return loading;
}

int32_t GameModeLoading::WaitForObjects(float)
{
    if (ObjectsStillLoading())
        return Again;
    return Done;
}

// Puts the party into the target area: active members go to the entry point and the formation
// around it, while inactive members and those from a save keep their position. A member in another
// area is taken out of that one first.
int32_t GameModeLoading::PlacePartyMembers(float)
{
    CClientExoApp* app = LoadingApp();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    CCArea* area = TargetArea();
    CCCreature* player = PlayerCreature();
    if (!area && player)
        area = AreaOf(player);
    if (party && area)
    {
        std::vector<ObjectId> members;
        // Collects each id once, in the order player, formation, remaining members. With player 5,
        // formation 5, 7 and members 7, 5, 9 the order is 5, 7, 9.
        if (player)
            members.push_back(player->GetId());
        for (const std::vector<ObjectId>& listed : {party->GetFormationOrder(), party->GetMemberIds()})
        {
            for (const ObjectId id : listed)
            {
                if (std::find(members.begin(), members.end(), id) == members.end())
                    members.push_back(id);
            }
        }
        Math::Vector3f facing = m_entry.facing;
        // A zero vector has no direction and could not orient a creature.
        if (facing == Math::Vector3f(0.0f, 0.0f, 0.0f))
            facing = kDefaultFacing;
        // The player's creature first: the others take their formation places around it.
        for (const ObjectId id : members)
        {
            CCCreature* member = FindCreature(id);
            if (!member)
                continue;
            // Movement and path state belong to the place being left, so they are reset before a
            // new position is looked for with this agent.
            member->GetMovementController().Stop();
            member->GetAgent().Reset();
            Math::Vector3f target = member->GetPositionValue();
            // Keeping concerns position and facing, not the area: such a member is still added
            // below when it is in a different one.
            const bool keeps = m_progress.fromSave || !party->IsActiveMember(id);
            if (!keeps)
            {
                // The entry position serves the player, and also a member for whom the formation
                // gives no place or when there is no player.
                if (member == player || !player || !party->GetFormationPosition(id, player->GetId(), target))
                    target = m_entry.position;
                // A member already standing on its place keeps it: it would only block itself.
                const bool standsThere = member->GetAreaId() == area->GetId() &&
                                         (member->GetPositionValue() - target).LengthSquared() < 1e-4f;
                Math::Vector3f free;
                // When no free position is found, the wanted one is used as it is.
                if (!standsThere && area->FindFreePosition(target, FreePositionRadius, &member->GetAgent(), false,
                                                                   &free, true, true, 0.0f) == 1)
                    target = free;
            }
            if (member->GetAreaId() != area->GetId())
            {
                if (member->GetAreaId() != InvalidObjectId)
                    member->RemoveFromArea();
                member->AddToArea(area, target, false);
            }
            else if (!keeps)
            {
                member->SetPosition(target, true);
            }
            if (!keeps)
                member->SetOrientation(facing);
        }
    }
    // The module receives the corrected entry here, before EndMove clears the area name in the
    // working copy.
    if (CCModule* module = LoadingModule())
        module->GetEntryPoint() = m_entry;
    return Done;
}

// Static, because it uses only the shared managers and none of the mode's state; steps of both
// module loads and swaps call it.
void GameModeLoading::FlushCaches()
{
    Ydrin::GetGraphics().FlushUnusedResources();
    Ydrin::GetAnimation().Flush();
    Graphics::IGraphicsStructuresManager::Get().FlushUnused();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
}

void GameModeLoading::UnloadCurrentRooms()
{
    CCArea* area = AreaOf(PlayerCreature());
    if (auto* layout = area ? dynamic_cast<YD::ChunkManager*>(area->GetLayout()) : nullptr)
        layout->UnloadRooms();
}

void GameModeLoading::ReportFrameRate()
{
    YDWinApp* app = YDWinApp::Get();
    // Frames are counted from the mark the last finishing sequence left.
    const uint32_t frames = app ? app->GetFrameCounter() - m_fpsStartFrame : 0;
    if (app)
        m_fpsStartFrame = app->GetFrameCounter();
    const float seconds = static_cast<float>(Client::GetTickCount() - m_fpsStartTick) / 1000.0f;
    YDString text;
    // Ticks are divided by 1000 to get seconds, so 1800 frames over 60000 ticks report 30. No
    // elapsed time gives 0 instead of a division by zero.
    text.Format(u"%f", seconds > 0.0f ? static_cast<double>(frames) / static_cast<double>(seconds) : 0.0);
    SendTelemetry("HFMR", text);
}

void GameModeLoading::PrepareCamera()
{
    if (CClientExoApp* app = LoadingApp(); app && app->GetGameModeController())
        app->GetGameModeController()->SettleCamera();
    CCCreature* player = PlayerCreature();
    if (!player)
        return;
    // The room is worked out again first, so that the area is given the one for the player's
    // present position.
    player->UpdateRoom();
    if (CCArea* area = AreaOf(player))
        area->SetCurrentRoom(player->GetRoom());
}

void GameModeLoading::LeaveCurrentArea()
{
    if (CCArea* area = AreaOf(PlayerCreature()))
        area->LeaveByTransition();
    WorldObjectServices::Get().StopAllAmbientDialogs();
}

// Sends an event from the player to the area it stands in and processes due events at once, so the
// area's scripts run within the calling step. Without a player in an area there is no receiver,
// and nothing is sent.
void GameModeLoading::QueueEntryEvent(int32_t eventType)
{
    CClientExoApp* app = LoadingApp();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    CCCreature* player = PlayerCreature();
    if (!master || !player || player->GetAreaId() == InvalidObjectId)
        return;
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    event->SetCreator(player->GetId());
    master->QueueScriptEventNow(std::move(event), player->GetId(), player->GetAreaId());
    master->ProcessDueEvents(false);
}

// --- the finishing sequence ---

void GameModeLoading::StartCutscene(const YDString& name)
{
    CutsceneServices& cutscenes = CutsceneServices::Get();
    std::unique_ptr<GameModeCutsceneData> data = cutscenes.CreateModeData(name);
    if (!data)
    {
        QM_LOG(Error, u"Loading: the start cutscene \"%ls\" cannot be loaded", name.c_str());
        return;
    }
    // Done while the data is still owned here; the request below takes the pointer over.
    if (data->GetCutscene())
        cutscenes.ApplyStartStage(*data->GetCutscene());
    if (CClientExoApp* app = LoadingApp())
        app->RequestGameMode(GameModeNumber::Cutscene, 1, data.release());
}

// Opens the finishing sequence: the area is made the current one, then the markers are refreshed
// and the explore mode is asked for, while the remaining steps still have to run.
int32_t GameModeLoading::FinishBegin(float)
{
    m_finishTick = Client::GetTickCount();
    WorldMapTravel::Get().EndTravel();
    if (CCArea* area = AreaOf(PlayerCreature()))
        area->PublishAsCurrentArea();
    // The quest givers and destinations of the new area get their journal markers.
    if (CCModule* module = LoadingModule(); module && module->GetJournal())
        module->GetJournal()->RefreshMarkers();
    if (GameModeController* controller = LoadingController())
        controller->SetGameMode(GameModeNumber::Explore, 1, nullptr);
    RequestCameraSnap();
    return Done;
}

int32_t GameModeLoading::FinishTravel(float)
{
    if (m_loadScreen == WorldMapScreen)
        WorldMapTravel::Get().FinishTravel();
    return Done;
}

// Skipped when a cutscene from the command line is to run, as is FinishRunAI; the entry events are
// sent either way.
int32_t GameModeLoading::FinishSignalArea(float)
{
    YDWinApp* winApp = YDWinApp::Get();
    if (winApp && winApp->IsRunCutscene())
        return Done;
    CClientExoApp* app = LoadingApp();
    if (CCArea* area = AreaOf(PlayerCreature()); area && app)
        area->SignalPartyEntered(app->GetPlayer(), m_progress.fromSave);
    return Done;
}

int32_t GameModeLoading::FinishEnterEvent(float)
{
    QueueEntryEvent(m_progress.fromSave ? kEnteringFromSaveEvent : kEnteringEvent);
    return Done;
}

// Lets the AI run once and handles the due events before the rooms are waited for.
int32_t GameModeLoading::FinishRunAI(float)
{
    YDWinApp* winApp = YDWinApp::Get();
    if (winApp && winApp->IsRunCutscene())
        return Done;
    CClientExoApp* app = LoadingApp();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
    {
        master->Update();
        master->ProcessDueEvents(false);
    }
    if (CCArea* area = AreaOf(PlayerCreature()))
        area->FillPools();
    return Done;
}

// Updates the area itself while it waits for rooms, with the game paused. An answer of Again ends
// the frame's run of steps, so the next try gets the next frame's time.
int32_t GameModeLoading::FinishRooms(float frameSeconds)
{
    m_lodEnabled = true;
    CCArea* area = AreaOf(PlayerCreature());
    if (area)
        area->FrameUpdate(frameSeconds);
    if (area && area->HasPendingRooms())
    {
        LoadingPause(true);
        return Again;
    }
    LoadingPause(false);
    // The world-map wait runs in the same frame.
    ++m_progress.finishStep;
    return FinishWorldMap(frameSeconds);
}

// Holds the end back while the journey is still drawn on the visible world map. It is entered from
// FinishRooms, or from RunList when an earlier pass had to wait.
int32_t GameModeLoading::FinishWorldMap(float frameSeconds)
{
    IGUISystem* gui = LoadingGUISystem();
    if (m_loadScreen == WorldMapScreen && gui && gui->IsScreenShown(WorldMapScreen) &&
        WorldMapTravel::Get().IsAnimating())
    {
        LoadingPause(true);
        return Again;
    }
    LoadingPause(false);
    // The last step runs in the same frame; it ends the operation.
    ++m_progress.finishStep;
    FinishEnd(frameSeconds);
    return Again;
}

// Sends the last entry event, ends the operation and wakes the area. The answer is Again because
// the operation is already over: RunList sees that the mode is not busy, and UpdateFinishing does
// not finish it twice.
int32_t GameModeLoading::FinishEnd(float)
{
    QueueEntryEvent(m_progress.fromSave ? kEnteredFromSaveEvent : kEnteredEvent);
    if (CCModule* module = LoadingModule())
        module->SetStarted(true);
    CCCreature* player = PlayerCreature();
    CCArea* area = AreaOf(player);
    // Ends the work before a save or a cutscene is asked for below. New work taken while the mode
    // is still busy would keep the old progress, as BeginWork clears nothing then.
    SetLoadKind(KindFinished);
    if (area)
    {
        area->SetActive(true);
        area->SetSoundsActive(true);
        area->RefreshEffectsAfterLoad();
    }
    CClientExoApp* app = LoadingApp();
    YDWinApp* winApp = YDWinApp::Get();
    if (winApp && !winApp->GetAutoLoadName().IsEmpty())
    {
        const YDString save = winApp->GetAutoLoadName();
        // Cleared before the load, because that load comes through this step again and would
        // otherwise start itself anew. The name is copied first for the same reason.
        winApp->SetAutoLoadName(YDString());
        if (!app || !app->LoadSaveFile(save))
        {
            QM_LOG(Error, u"Loading: the save \"%ls\" to load at start cannot be loaded; the game ends", save.c_str());
            winApp->RequestQuit();
        }
    }
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr; party && area)
    {
        std::vector<int32_t> rooms;
        party->CollectMemberRooms(rooms, true);
        area->UpdateRoomVisibility(rooms);
    }
    if (winApp && winApp->IsRunCutscene())
        StartCutscene(winApp->GetCutsceneToRun());
    if (area)
    {
        const YDString& name = area->GetResourceName();
        // A long name is sent in two parts: one of 20 characters goes out as its first 15 and then
        // the remaining 5.
        SendTelemetry("MARA", name.Left(15));
        if (name.Length() > 15)
            SendTelemetry("MARB", name.Mid(15));
    }
    // Sets both marks for ReportFrameRate at the very end, so the time spent loading does not
    // lower the next average.
    if (YDWinApp* winApp = YDWinApp::Get())
        m_fpsStartFrame = winApp->GetFrameCounter();
    m_fpsStartTick = Client::GetTickCount();
    return Again;
}
