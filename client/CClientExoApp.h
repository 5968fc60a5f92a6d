#pragma once
// CClientExoApp: the game layer's application object. The engine application creates it, asks it
// to initialise in the start-up step "Game", ticks it once per frame, hands it the GUI system and
// shuts it down and deletes it at exit. In between it owns the game services (world clock,
// network layer, player, both script machines with their command sets, AI master, module
// resources, save/load model, game-mode controller and the smaller ones), runs the frame's game
// update in a fixed order, pauses the world and slows it down, places the audio listener, and is
// the one place where an object id becomes a typed object.
//
// The interface sees it as "Client" (and "CClientExoApp") with the attributes "ModuleInfoList",
// "VersionString", "Paused" and "UserPaused"; the token "Objects" reaches any placed object by id.
//
// Everything runs on the update thread; nothing is locked.

#include "base/app/services/IGameClient.h"
#include "base/objects/ObjectId.h"
#include "client/GameLayerServices.h"
#include "client/IScriptGameLayer.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberLookup.h"
#include "messages/smartdata/SmartObject.h"
#include "messages/smartdata/TokenManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCArea;
class CCAreaOfEffectObject;
class CCCreature;
class CCItem;
class CCModule;
class CCObject;
class CCParty;
class CCPlaceable;
class CCPlayer;
class CCSoundObject;
class CCTrigger;
class CCWayPoint;
class CGameObject;
class CProjectile;
class CRules;
class CTlkTable;
class CVirtualMachine;
class CVirtualMachineCmdImplementer;
class GameModeData;
class GameModeLoadingData;
class GUIDialogResultMessage;
class IGameModeController;
class Journal;
class ItemPossessor;
class MapLocation;
class MapObject;
class ModuleResourceManager;
class SaveGameGff;
class SaveLoadProxy;
class WorldMap;
struct CameraPose;

namespace Client
{
class IGameArea;
}

namespace YD
{
class WorldTimer;
using MicrosecondClock = int64_t (*)(void* context);
}

// One entry of the main menu's module list.
class ModuleInfo final : public SmartData::SmartObject
{
public:
    ModuleInfo();
    SmartData::StringAttribute name;
    SmartData::StringAttribute displayName;
    SmartData::StringAttribute description;
};

class CClientExoApp final : public SmartData::SmartObject,
                            public Ydrin::IGameClient,
                            public Client::INetApplication,
                            private SmartData::IObjectIdResolver,
                            private IScriptGameLayer
{
    QM_DECLARE_RECEIVER_TYPE(CClientExoApp)

public:
    // The time-scale block of world slow motion.
    struct TimeScale
    {
        float start = 0.0f;
        float target = 0.0f;
        float duration = 0.0f;
        float current = 0.0f;
        float elapsed = 0.0f;
        bool interpolating = false;
    };

    // Telemetry codes read from the most significant byte down, unlike the file formats' codes.
    static constexpr uint32_t TelemetryCode(const char (&code)[5])
    {
        return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
    }

    // Makes the one instance when there is none.
    static void CreateInstance();
    // Deletes the instance, with the client machine and the talk table that Shutdown keeps.
    static void DestroyInstance();
    // Null before CreateInstance and after DestroyInstance.
    static CClientExoApp* GetInstance();

    // The game layer's globals.
    static CVirtualMachine* GetVirtualMachine();
    static CVirtualMachine* GetClientVirtualMachine();
    static uint32_t GetRandomSeed();
    // The clock of the world timer made at the next initialisation (null: the core services').
    static void SetWorldTimerClock(YD::MicrosecondClock clock, void* context);

    CClientExoApp* Clone() const override { return nullptr; }

    // --- the engine application's calls ---
    bool Initialize() override;
    void StartFirstGameMode() override;
    bool Update() override;
    // The frame's update with its frame time; Update reads it from the engine application.
    bool Step(float frameSeconds);
    void UpdateGUI(float realSeconds, float worldSeconds) override;
    float GetWorldFrameTime() const override;
    void UpdateAudioListener();
    void Shutdown() override;
    // Sends the records below when the engine application exists.
    void SendShutdownTelemetry() override;
    // The shutdown's records: the tactics screen's show count, the paused time, the end.
    void SendShutdownTelemetryRecords();
    void SaveBeforeExit() override;
    // Creates the talk table and loads "Core"; titles the window.
    void LoadCoreTalkTable();
    void PrepareFailureTexts() override { LoadCoreTalkTable(); }
    YDBase::YDString GetTalkTableString(uint32_t stringId) override;
    // The text of a dialog box's message or button. A talk table that lacks it (missing, cut, an
    // older language pack) still gives a box that names the message, never an empty one.
    YDBase::YDString GetDialogText(uint32_t stringId);
    int32_t GetGameMode() const override;
    // The player's area keeps the game paused while rooms of its layout are pending.
    bool IsPlayerAreaStreaming() const override;
    void ClearAutoLoginFlag() override { m_startupMovies = 0; }
    int32_t GetStartupMoviesFlag() const { return m_startupMovies; }
    void ResumeGame() override;
    void LoadExternalSave(const YDBase::YDString& path) override;
    void RequestRestartSave(int32_t slot, int32_t saveType, const YDBase::YDString& saveName) override;
    void StepGameModes(int32_t frameTime) override;
    bool IsRestartSaveFinished() const override;

    bool SetGUISystem(IGUISystem* system) override;
    IGUISystem* GetGUISystem() const override { return m_gui; }
    void DeleteGUISystem() override { ReleaseGUISystem(); }
    void ReleaseGUISystem();

    // --- object lookups: null for -1, an id not registered, or an object of another type ---
    CGameObject* GetGameObject(ObjectId id) const;
    CCObject* GetCCObjectByObjectId(ObjectId id) const;
    CCModule* GetModuleByObjectId(ObjectId id) const;
    CCArea* GetAreaByObjectId(ObjectId id) const;
    CCCreature* GetCreatureByObjectId(ObjectId id) const;
    CCItem* GetItemByObjectId(ObjectId id) const;
    CCTrigger* GetTriggerByObjectId(ObjectId id) const;
    CProjectile* GetProjectileByObjectId(ObjectId id) const;
    CCPlaceable* GetPlaceableByObjectId(ObjectId id) const;
    CCAreaOfEffectObject* GetAreaOfEffectByObjectId(ObjectId id) const;
    CCSoundObject* GetSoundObjectByObjectId(ObjectId id) const;
    MapLocation* GetMapLocationByObjectId(ObjectId id) const;
    MapObject* GetMapObjectByObjectId(ObjectId id) const;
    CCWayPoint* GetWaypointByObjectId(ObjectId id) const;
    ItemPossessor* GetItemPossessorByObjectId(ObjectId id) const;

    CCModule* GetModule() const override;
    // The renderer's screen fades while the game layer runs (the game modes drive them); null
    // before initialisation and after shutdown.
    Client::IScreenFade* GetScreenFade() const { return m_screenFade.get(); }
    // The current module's world map; null without a module or when it has none.
    WorldMap* GetWorldMap() const;
    // The current module's journal; null without a module or when it has none.
    Journal* GetJournal() const;
    ObjectId GetModuleId() const { return m_moduleId; }
    void SetModuleId(ObjectId id) { m_moduleId = id; }
    CCParty* GetPlayerParty() const override;
    ObjectId GetPlayerCreatureId() const;
    CCCreature* GetPlayerCreature() const;
    // The area the player creature stands in: -1 and null without a player creature or an area.
    ObjectId GetPlayerAreaId() const override;
    Client::IGameArea* GetPlayerArea() const;
    // Puts every creature of the area on the path-finding grid under where it stands (after the
    // area was loaded).
    void ResnapAreaCreatures(Client::IGameArea* area);
    // Every game object follows a changed "ShowGore" or "PlotAssist" option.
    void RefreshCreatureAppearances() override;
    void RefreshPlotMarkers() override;
    // The renderer's quality changed: the player area's rooms rebuild their render resources.
    void InvalidatePlayerAreaRooms();
    // Runs the client script with the player creature as caller and its area as context: true when
    // the run returned 1.
    bool RunClientScript(const YDBase::YDString& name);
    void RequestGameMode(int32_t mode, int32_t value, GameModeData* data);
    GameModeLoadingData* GetLoadingModeData() const;
    const CameraPose* GetActiveCamera() const;
    bool IsObjectInScene(ObjectId id) const;

    // --- pause and time ---
    bool IsPaused() const override { return m_paused.Value(); }
    bool IsUserPaused() const { return m_userPaused.Value(); }
    void SetPaused(bool paused, bool byUser) override;
    void SetWorldPaused(bool paused);
    bool IsWorldPaused() const { return m_worldPaused; }
    uint32_t GetPausedTimeTotal() const { return m_pausedTimeTotal; }
    void SetTimeScale(float target, float seconds, ObjectId requesterId);
    void AddTimeScaleRequester(ObjectId id);
    void RemoveTimeScaleRequester(ObjectId id);
    void ResetTimeScale();
    const TimeScale& GetTimeScale() const { return m_timeScale; }

    // --- saves and modules ---
    // Always true; the loading mode writes the save.
    bool RequestSave(int32_t slot, int32_t saveType, const YDBase::YDString& path, const YDBase::YDString& saveName);
    void NewSaveStorage();
    void ReleaseSaveStorage();
    bool LoadModuleGlobals();
    bool UnloadModuleGlobals();
    void UnloadModule();
    // The answer of one of the module start's dialogs: 1 enables the save's disabled add-ins and
    // resumes the start, 2 asks to confirm going on without them, 3 goes on without them; 0 only
    // closes the dialog. Always true.
    bool OnGUIDialogResult(const GUIDialogResultMessage& message);
    // Loads a save through the loading mode. Always false, even when the load was requested (the
    // game mode tells the outcome); a start that stopped at an add-in dialog is kept for the
    // answer.
    bool LoadSave(const YDBase::YDString& heroFolder, int32_t slot, int32_t saveType);
    bool LoadSaveFile(const YDBase::YDString& path);
    // A module runs: quitting now saves first.
    bool IsGameRunning() const override { return m_moduleId != InvalidObjectId; }
    // A script event of that type for the module, sent by the module itself, with no delay
    // (committed options send 96); nothing without a module or an AI master. Creatures' appearances
    // and plot markers have nothing to refresh until placed objects and the journal exist, so
    // those two option hooks keep the frame's empty defaults.
    void QueueModuleEvent(int32_t eventType) override;

    // --- module paths and start (client/module/ModuleStart.cpp) ---
    static YDBase::YDString GetModulePath(const YDBase::YDString& name, bool writable);
    static YDBase::YDString GetPackagePath(const YDBase::YDString& name);
    // The mounted campaign's root and the folder of the named path category ("\" when empty).
    YDBase::YDString GetModuleFolder(const YDBase::YDString& category, bool writable) const;
    static YDBase::YDString GetPackageFolder(const YDBase::YDString& name, const YDBase::YDString& category);
    void StartFrontEnd();
    void StartMainMenuOrNewGame(bool showCredits) override;
    // True when the switch to the loading mode was requested.
    bool StartModule(const YDBase::YDString& name, bool fromSave);

    // --- the main menu's module list (client/CClientExoAppModules.cpp) ---
    // The entry of the module in `folder`\`name` from its campaign file (its own ".cif", else
    // "campaign.cif"), in the interface language; null without a readable GFF V4.0 file.
    static ModuleInfo* ReadModuleInfo(const YDBase::YDString& folder, const YDBase::YDString& name);
    // Every startable module: the read-only modules, the writable ones not already listed, then
    // the enabled campaign add-ins. Deletes the entries it replaces.
    static void BuildModuleList(SmartData::ObjectArrayAttribute<ModuleInfo>& list);
    static void ClearModuleList(SmartData::ObjectArrayAttribute<ModuleInfo>& list);
    const YDBase::YDDynArray<ModuleInfo*>& GetModuleInfoList() const { return m_moduleInfoList.Value(); }
    // The list again, its observers told: module add-ins come and go with the enabled set.
    void RebuildModuleList();
    // The credits file of the loaded module when the resources hold it, else the core campaign's.
    YDBase::YDString GetCreditsFileName() const;

    // --- the services ---
    YD::WorldTimer* GetWorldTimer() const override { return m_worldTimer.get(); }
    CCPlayer* GetPlayer() const { return m_player.get(); }
    IGameModeController* GetGameModeController() const override { return m_gameModeController.get(); }
    // The keyboard display's party page; null when the factory made none.
    Client::IKeyboardLCD* GetKeyboardLCD() const { return m_keyboardLCD.get(); }
    SaveLoadProxy* GetSaveLoadProxy() const { return m_saveLoad.get(); }
    SaveGameGff* GetSaveGameGff() const { return m_saveGame.get(); }
    ModuleResourceManager* GetModuleResourceManager() const { return m_moduleResources.get(); }
    // The mounted packages' texture layers follow the new level.
    void OnTextureLevelChanged(int32_t oldLevel, int32_t newLevel) override;
    Client::IAIMaster* GetAIMaster() const { return m_aiMaster.get(); }
    Client::IPerFrameAI* GetPerFrameAI() const { return m_perFrameAI.get(); }
    Client::IFactionTable* GetFactionTable() const override { return m_factionTable.get(); }

    // --- conversations: what a condition or action script of a conversation line reads ---
    void SetConversationGlobals(int32_t entryParameter, bool ambient)
    {
        m_conversationEntryParameter = entryParameter;
        m_conversationAmbient = ambient;
    }
    int32_t GetConversationEntryParameter() const { return m_conversationEntryParameter; }
    bool IsConversationAmbient() const { return m_conversationAmbient; }
    // A new module's table, made with the module: its description's groups and its save's are
    // loaded into it while the module loads.
    void MakeFactionTable() { m_factionTable = Client::MakeFactionTable(); }
    Client::IProjectileManager* GetProjectileManager() const { return m_projectiles.get(); }
    Client::IWorldQuery* GetWorldQuery() const { return m_worldQuery.get(); }
    Client::INetLayer* GetNetLayer() const override { return m_netLayer.get(); }
    // The network layer's message hook: the game has no messages of its own, so every message is
    // taken (1) and nothing is done with it.
    int32_t HandleNetMessage(int32_t sender, const uint8_t* data, int32_t length, int32_t unconnected) override;
    // The network layer gave up on the server: the game goes back to the main menu, with no
    // screen of its own to say why.
    void ReturnToMainMenu(int32_t stringId) override;
    const SmartData::StringAttribute& GetVersionString() const { return m_versionString; }

private:
    CClientExoApp();
    ~CClientExoApp() override;

    SmartData::IAttribute* FindObjectAttributes(uint32_t objectId) override;
    // What the command sets of both machines reach the world through (CClientExoAppScript.cpp).
    uint32_t GetTickCount() override;
    bool DescribeObject(int32_t objectId, ScriptObjectDescription& out) override;
    void TraceScriptStarted(const YDBase::YDString& scriptName) override;
    void StepTimeScale(float worldSeconds);
    void TransferCamera();
    void UpdateAmbientAudio(float frameSeconds);
    void CreateVirtualMachines();
    // Queues a script event from `sender` to the module in the AI master, to run at once.
    void QueueModuleScriptEvent(int32_t eventType, ObjectId sender);

    // A start from a save that stopped at an add-in dialog, kept for the player's answer.
    struct PendingStart
    {
        // The save file of an interrupted LoadSaveFile; empty for LoadSave.
        YDBase::YDString saveFile;
        YDBase::YDString heroFolder;
        int32_t slot = 0;
        int32_t saveType = 0;
        std::vector<YDBase::YDString> disabledNames;
        std::vector<YDBase::YDString> disabledIds;
        std::vector<YDBase::YDString> missingNames;
        // Set by the answer 3: the next start skips the add-in check.
        bool proceedWithoutAddIns = false;
    };

    // The save's add-ins against the installed ones; false (with a dialog shown) when some are
    // missing or disabled.
    bool CheckSaveAddIns();
    void ClearPendingStart();
    void ResumePendingStart();
    // Starts the module of a save read into `fresh` (null: it could not be read); keeps the
    // request when the start stops at a dialog. Always false.
    bool StartFromSave(std::unique_ptr<SaveGameGff> fresh, PendingStart request);

    SmartData::ObjectArrayAttribute<ModuleInfo> m_moduleInfoList;
    PendingStart m_pendingStart;
    SmartData::StringAttribute m_versionString;
    SmartData::BoolAttribute m_paused{false};
    SmartData::BoolAttribute m_userPaused{false};

    // Declared before the player, so that a party still held when the application goes finds
    // the page alive as it shows the idle page.
    std::unique_ptr<Client::IKeyboardLCD> m_keyboardLCD;
    std::unique_ptr<ModuleResourceManager> m_moduleResources;
    std::unique_ptr<Client::IPerFrameAI> m_perFrameAI;
    std::unique_ptr<Client::INetLayer> m_netLayer;
    bool m_objectRegistryAccessor = false;
    std::unique_ptr<CCPlayer> m_player;
    std::unique_ptr<YD::WorldTimer> m_worldTimer;
    bool m_worldPaused = false;
    uint32_t m_userPauseStamp = 0;
    int32_t m_conversationEntryParameter = 0;
    bool m_conversationAmbient = false;
    uint32_t m_pausedTimeTotal = 0;
    std::unique_ptr<Client::IProjectileManager> m_projectiles;
    std::unique_ptr<Client::IWorldQuery> m_worldQuery;
    std::unique_ptr<IGameModeController> m_gameModeController;
    Client::IPathfinder* m_pathfinder = nullptr;
    std::unique_ptr<SaveGameGff> m_saveGame;
    std::unique_ptr<SaveLoadProxy> m_saveLoad;
    std::unique_ptr<Client::IScreenFade> m_screenFade;
    IGUISystem* m_gui = nullptr;
    std::unique_ptr<Client::IAIMaster> m_aiMaster;
    std::unique_ptr<Client::IFactionTable> m_factionTable;
    std::unique_ptr<CVirtualMachineCmdImplementer> m_clientCommands;
    std::unique_ptr<CVirtualMachineCmdImplementer> m_engineCommands;
    int32_t m_startupMovies = 1;
    ObjectId m_moduleId = InvalidObjectId;
    TimeScale m_timeScale;
    YDBase::YDDynArray<ObjectId> m_timeScaleRequesters;
    // The "Objects" root: a member id is an object id.
    SmartData::ObjectsRootAttribute m_objectsRoot{0};
    bool m_talkTableObserved = false;
    // The "-autologin" module was started (or refused) once.
    bool m_autoLoginTaken = false;
};
