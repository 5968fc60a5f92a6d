#pragma once
// GameModeLoading (mode 9): every long operation that replaces or rewrites the game world runs here
// as a step machine, a step or a few per frame behind a loading screen: starting a module (kind 8)
// or loading a save (2), saving (3), swapping the area list (4), moving inside it (5), deciding
// which of the two a move is (7), and entering the world afterwards (6). A load, a swap and a
// transition chain into the finishing steps, which put the party into the world and ask for the
// explore mode; a failure unloads the game and goes back to the start menu with a dialog.
//
// Each kind has one machine of numbered steps: the module load (kinds 2 and 8) 23, the save 11, the
// area-list swap 14, the area transition 14 (of which it visits 1, 2, 10, 13 and 14) and the
// finishing sequence 8. A step is a short series of calls: the game layer's work (module start,
// save storage, area lists), registered at start-up, and the mode's own work that needs the world
// (placing the party, waiting for streamed objects, the start scripts, the loading screen), put
// before or after it. A call answers Again to run in the next frame too, Done to go on with the
// step's next call, or an error code that fails the operation; a step without calls is one the
// machine does not visit. The step counters (`moduleStep`, `saveStep`, `transitionStep`,
// `finishStep`) are the step numbers, so that logs and tests name the same steps.
//
// Update thread only.

#include "client/module/CCModule.h"
#include "gamemodes/GameMode.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCArea;
class GameModeLoadingData;

namespace GUI
{
struct DialogBoxDescription;
}

class GameModeLoading final : public GameMode
{
public:
    enum StepResult : int32_t
    {
        Again = 0,
        Done = 1,
        // Failure codes with a dialog of their own, and the area failure of lists and swaps.
        ErrorNoModuleDescription = 17,
        ErrorAreaFailed = 18,
        ErrorSaveNotOpened = 33,
        ErrorVersion = 34,
        ErrorPlayerNotRestored = 35,
    };

    // Load kinds (the sub-state).
    enum LoadKind : uint16_t
    {
        KindIdle = 0,
        KindFinished = 1,
        KindLoadSave = 2,
        KindSave = 3,
        KindAreaListSwap = 4,
        KindAreaTransition = 5,
        KindFinishing = 6,
        KindUndecided = 7,
        KindNewGame = 8,
    };

    // GUI screens shown while loading.
    static constexpr int32_t LoadingScreen = 14;
    static constexpr int32_t WorldMapScreen = 16;
    static constexpr int32_t LightLoadingScreen = 33;
    static constexpr int32_t SavingScreen = 36;
    static constexpr int32_t BookbackScreen = 59;

    // Dialog texts of a failure (talk-table ids) and the dialog's closing text.
    static constexpr uint32_t LoadFailedText = 395766;
    static constexpr uint32_t MoveFailedText = 395768;
    static constexpr uint32_t SaveUnreadableText = 374423;
    static constexpr uint32_t VersionText = 395767;
    static constexpr uint32_t CloseText = 325483;

    // How far a party member may be put from its place when that is taken.
    static constexpr float FreePositionRadius = 20.0f;

    // The number of steps of each machine.
    static constexpr int32_t ModuleLoadStepCount = 23;
    static constexpr int32_t SaveStepCount = 11;
    static constexpr int32_t AreaListSwapStepCount = 14;
    static constexpr int32_t TransitionStepCount = 14;
    static constexpr int32_t FinishingStepCount = 8;
    // The module load's step in which the start scripts run and a queued overlay may take over.
    static constexpr int32_t StartScriptsStep = 12;

    using Step = std::function<int32_t(GameModeLoading& mode, float frameSeconds)>;
    // The calls of one numbered step, in order.
    using StepCalls = std::vector<Step>;
    // A step of the game layer's work: it sees the mode's payload only.
    using WorkStep = int32_t (*)(GameModeLoadingData* data, float frameSeconds);

    // What one operation has done so far. BeginWork starts a new one unless one runs.
    struct LoadProgress
    {
        int32_t errorCode = 0;
        bool busy = false;
        int32_t saveSlot = 0;
        int32_t saveType = 0;
        // The external copy path and the save's name, in the payload's order.
        YDBase::YDString saveName;
        YDBase::YDString saveDescription;
        YDBase::YDString moduleName;
        int32_t moduleStep = 0;
        bool fromSave = false;
        int32_t transitionStep = 0;
        int32_t saveStep = 0;
        int32_t finishStep = 0;

        void BeginWork();
    };

    // Replaces the machine of one kind with steps of one call each.
    static void RegisterSteps(int16_t kind, std::vector<Step> steps);
    // The game layer's work of a kind: `work[n - 1]` holds the calls of step n. The module load
    // (2, 8) and the swap (4) get the mode's own calls in their numbered steps and always have
    // their full count of steps.
    static void RegisterWork(int16_t kind, const std::vector<std::vector<WorkStep>>& work);
    // The mode's own machines of the transition (5) and the finishing sequence (6), registered at
    // first use.
    static std::vector<StepCalls> TransitionSteps();
    static std::vector<StepCalls> FinishingSteps();

    explicit GameModeLoading(GameCamera* rig = nullptr);
    ~GameModeLoading() override;

    // Takes the loading payload; other payloads, unknown kinds and a save that cannot run now are
    // refused.
    bool SetData(GameModeData& data) override;
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    // How long a frame runs the steps of a load that finish at once (12 ms; tests set their own).
    static void SetWorkPerFrame(std::chrono::microseconds span);

    bool NeedsData() const override { return true; }
    bool IsFinished() const override { return !m_progress.busy; }
    bool YieldsToQueuedMode() const override { return m_allowQueued; }
    bool WantsWorldUpdate() const override { return false; }
    bool UpdatesModule() const override { return false; }
    bool UpdatesLevelOfDetail() const override { return m_lodEnabled; }
    // The normal bands, with raw distances.
    void ApplyLodSettings() override;
    int16_t GetSubState() const override { return static_cast<int16_t>(m_loadKind); }
    bool SetSubState(int16_t kind) override { return SetLoadKind(kind); }

    // Starts, chains, finishes (1) or fails (0) an operation; false for a kind that is none.
    bool SetLoadKind(int32_t kind);
    void SetLoadScreen(int32_t screen);
    // Shows the travel on the world map when the map is up and has one to show.
    bool ShowTravelOnWorldMap();
    // Unloads the game and goes back to the start menu with the failure's dialog.
    void LoadFailed(int32_t code);
    // Whether a move (kind 7) is a transition inside the list (5) or a swap (4); false when it
    // needs none (the area is unknown, or the party is already there).
    bool ChooseTransitionKind();

    // --- the world steps ---
    int32_t PlaceParty(float frameSeconds);
    bool ObjectsStillLoading();
    int32_t WaitForObjects(float frameSeconds);
    int32_t PlacePartyMembers(float frameSeconds);
    int32_t OpenForStartScripts(float frameSeconds);
    int32_t CloseForStartScripts(float frameSeconds);
    // The module's entry point, or a start cutscene's stage, becomes the load's entry.
    int32_t TakeModuleEntry(float frameSeconds);
    // The entry goes back into the module before its area list is made.
    int32_t GiveModuleEntry(float frameSeconds);
    int32_t RestoreSelection(float frameSeconds);
    // The area the player's creature stands in lets go of its rooms before the party moves.
    void UnloadCurrentRooms();
    // Drops what the managers no longer use, between phases.
    static void FlushCaches();
    // Sends the frame rate since the last finishing sequence.
    void ReportFrameRate();
    // The explore camera follows the player's creature and settles at once.
    void PrepareCamera();

    // A step lets a queued request in before the work has ended.
    void SetYieldRequested(bool yield) { m_allowQueued = yield; }
    void SetUpdatesLevelOfDetail(bool updates) { m_lodEnabled = updates; }
    GameModeLoadingData* GetCurrentData() const { return m_data.get(); }
    // The kind that started the current operation (2, 3, 4, 5, 8), 0 without one.
    int16_t GetOperationKind() const { return m_operationKind; }
    uint16_t GetLoadKind() const { return m_loadKind; }
    // The failure of the last operation, 0 when none.
    int32_t GetErrorCode() const { return m_progress.errorCode; }
    const LoadProgress& GetProgress() const { return m_progress; }
    LoadProgress& GetProgress() { return m_progress; }
    // The entry of the running operation; null when no load runs.
    const ModuleEntryPoint* GetLoadingEntry() const;
    ModuleEntryPoint& GetEntry() { return m_entry; }
    bool HasStorageError() const { return m_storageError; }
    void SetStorageError(bool error) { m_storageError = error; }
    // The operation timed for telemetry begins now.
    void BeginTiming(int32_t telemetryKind);
    int32_t GetLoadScreen() const { return m_loadScreen; }
    // The mode to return to when a save ends.
    void SetReturnMode(int32_t mode) { m_returnMode = mode; }

private:
    // Runs the calls of the step at the counter; true when the machine has ended.
    bool RunList(int32_t& counter, float frameSeconds);
    // One step of the work in hand (or one call, when a step waits).
    void RunLoadPass(float frameSeconds);
    void UpdateModuleLoad(float frameSeconds);
    void UpdateSave(float frameSeconds);
    void UpdateAreaListSwap(float frameSeconds);
    void UpdateAreaTransition(float frameSeconds);
    void UpdateFinishing(float frameSeconds);
    void UpdateDeciding();
    void FailSave(int32_t code);
    void LeaveCurrentArea();
    void QueueEntryEvent(int32_t eventType);
    // The cutscene given on the command line, on its start stage, once the world runs.
    void StartCutscene(const YDBase::YDString& name);
    CCArea* TargetArea();
    // The entry's waypoint, when it names one that exists.
    bool FindWaypoint(Math::Vector3f& position, Math::Vector3f& facing) const;

    // --- the finishing steps ---
    int32_t FinishBegin(float);
    int32_t FinishTravel(float);
    int32_t FinishSignalArea(float);
    int32_t FinishEnterEvent(float);
    int32_t FinishRunAI(float);
    int32_t FinishRooms(float);
    int32_t FinishWorldMap(float);
    int32_t FinishEnd(float);

    uint16_t m_loadKind = KindFinished;
    ModuleEntryPoint m_entry;
    LoadProgress m_progress;
    int32_t m_telemetryKind = 0;
    uint32_t m_startTick = 0;
    uint32_t m_finishTick = 0;
    bool m_allowQueued = false;
    bool m_storageError = false;
    bool m_lodEnabled = false;
    int32_t m_loadScreen = -1;
    uint32_t m_fpsStartTick = 0;
    uint32_t m_fpsStartFrame = 0;

    std::unique_ptr<GameModeLoadingData> m_data;
    int16_t m_operationKind = 0;
    int32_t m_returnMode = -1;
    // The area the party stands in after PlaceParty.
    ObjectId m_targetAreaId = InvalidObjectId;
    // The next call of the running step, and the step it belongs to (a step that another moved on
    // starts from its first call).
    size_t m_call = 0;
    uint16_t m_callKind = 0;
    int32_t m_callStep = 0;
};
