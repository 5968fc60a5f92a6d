#pragma once
// CCModule: the game object of the running module (campaign), type 3. The loading mode creates it
// once the campaign's layers are mounted, drives its load in steps (FindCampaignFiles, LoadModule,
// the area list, FinishLoading) and deletes it when the module is left. It owns what lives exactly
// as long as the module: the description read from the campaign file or the module description,
// the entry point, the event scripts and the event-id set, the listener lists, the script
// variables, the area list, the campaign's area-group maps, the index of objects by tag and the
// world-time stamp.
//
// The module is described by its campaign file ("<name>.cif", else "campaign.cif") when one
// loads; otherwise by the module description CAMPAIGN.ifo, which the module opens as it is built.
//
// The world map and the journal come from the story side's factories; without them the module has
// none and skips their steps. Army control, tutorial control and the character stage come with the
// story and area layers.
//
// Everything runs on the update thread; the module takes no lock.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "base/time/WorldTimeDelta.h"
#include "client/module/CResIFO.h"
#include "client/module/ModuleGuidance.h"
#include "client/module/ModuleJournal.h"
#include "client/module/ModuleWorldMap.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"
#include "script/ai/AIWorld.h"
#include "script/data/ScriptVarTable.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CDataArrays;
class CScriptEvent;
class CSAreaList;
class GFF4Document;
class SaveGameGff;
class GameModeLoadingData;

namespace Client
{
class IModuleArea;
class ITrainingState;
}

// Where a new game or a transition without a target starts. Declared outside the module so that
// the game-mode controller's interface can name it without the module's header.
struct ModuleEntryPoint
{
    YDBase::YDString areaList;
    YDBase::YDString area;
    YDBase::YDString waypointTag;
    Math::Vector3f position;
    Math::Vector3f facing;
};

class CCModule final : public CGameObject, public CResIFO, public AI::IAIEventOwner
{
public:
    // Where a new game or a transition without a target starts.
    using EntryPoint = ModuleEntryPoint;

    // The identity of a module described by its module description.
    struct Identity
    {
        uint8_t id[32] = {};
        int32_t creatorId = 0;
        uint32_t version = 0;
    };

    struct ListenerList
    {
        int32_t eventType = 0;
        std::vector<ObjectId> objects;
    };

    // The tag index keeps this many characters of a tag.
    static constexpr size_t kTagLength = 64;

    // Load results.
    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kNoDescription = 17;
    static constexpr int32_t kNeedsNewerGame = 34;

    // Script event types the module raises while it loads.
    static constexpr int32_t kEventModuleStart = 19;
    static constexpr int32_t kEventModuleLoad = 20;
    static constexpr int32_t kEventModulePreLoad = 63;

    // The highest game version a module may ask for.
    static constexpr const char16_t* kGameVersion = u"1.30";

    explicit CCModule(const YDBase::YDString& name);
    ~CCModule() override;

    // --- CGameObject ---
    CCModule* AsModule() override { return this; }
    void GetTypeName(YDBase::YDString& out) override;

    // --- description and loading ---
    // Requests the campaign file (or "campaign.cif") and the add-ins' campaign files; no wait.
    void FindCampaignFiles(const YDBase::YDString& campaignName);
    // 0, 17 when neither a campaign file nor the module description loaded, 34 when the module
    // needs a newer game.
    int32_t LoadModule();
    // 0, or 34 when the version test fails (nothing after it is read then).
    int32_t ReadModuleDescription();
    // False, logged with the file's path and the fault, when the campaign file is empty, cut or
    // damaged: nothing of it is taken then.
    bool ReadCampaignFile();
    // Where a campaign file comes from: its source and name.
    static YDBase::YDString CampaignFilePath(const YDResMan::ResourceHandle& handle);
    void ReadAddInCampaignFiles();
    // Starts the loaded areas; 0.
    int32_t FinishLoading();

    // --- save games ---
    // Corpses decay after this long unless a save says otherwise.
    static constexpr int32_t kDefaultCorpseDecayMs = 60000;
    // Declares the module struct "MODU" in a save document being built; its index, -1 when
    // refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    // Writes the module struct (field 16000) of the save being written; nothing without one.
    void SaveState();
    // Reads the module struct of the save being loaded: the place to resume, the corpse decay
    // time and the script variables. True when the save names a module.
    bool RestoreFromSave();
    // The save storage while the loading mode loads a save into it, or null.
    static SaveGameGff* GetSaveBeingLoaded();
    int32_t GetCorpseDecayTime() const { return m_corpseDecayMs; }
    void SetCorpseDecayTime(int32_t milliseconds) { m_corpseDecayMs = milliseconds; }

    // --- areas ---
    void CreateAreaList(const YDBase::YDString& areaListName);
    void DeleteAreaList();
    CSAreaList* GetAreaList() const { return m_areaList.get(); }
    // 18 without an area list.
    int32_t LoadAreas();
    void StartAreas();
    // One periodic area step; a finished cycle renews the world-time stamp.
    void StepAreaUpdate();
    // The area the player's creature stands in, among the area list's; null when none.
    Client::IModuleArea* GetCurrentArea() const;
    // The first-level node of the campaign's (or an add-in's) area tree that lists the area; an
    // empty view when no map holds it.
    GFF4StructView FindAreaGroup(const YDBase::YDString& areaName) const;
    // Asks the loading mode for an area-list swap when the target area belongs to some group.
    bool RequestAreaListSwap(const EntryPoint& target);
    // The entry point a move between areas carries in its loading payload, and back.
    static void WriteEntryPayload(GameModeLoadingData& data, const EntryPoint& entry);
    static EntryPoint ReadEntryPayload(const GameModeLoadingData& data);
    bool LinkAreaMinimaps(const YDBase::YDString& first, const YDBase::YDString& second);
    // Updates the current area; returns 1.
    int32_t Update(float frameSeconds);

    // --- events ---
    // Kind 1 resumes a stored script situation (eventData) with the module as object; any other
    // kind runs the event scripts with the event, which is deleted afterwards.
    int32_t HandleScriptEvent(int32_t kind, ObjectId caller, void* eventData, CScriptEvent* event);
    // Runs the event script and the add-ins' event scripts with the event, then deletes it.
    int32_t RunEventScripts(CScriptEvent* event);
    int32_t RunEventScript(CScriptEvent* event, const YDBase::YDString& script, bool deleteEvent);
    // True when the module raises the event: its id is not in the module's event-id set.
    bool RaisesEvent(int32_t eventId) const { return m_disabledEvents.count(eventId) == 0; }
    void SetEventEnabled(int32_t eventId, bool enabled)
    {
        if (enabled)
            m_disabledEvents.erase(eventId);
        else
            m_disabledEvents.insert(eventId);
    }
    // The event the module's scripts are handling now, or null.
    CScriptEvent* GetCurrentEvent() const { return m_currentEvent; }
    void RegisterEventListener(ObjectId listener, int32_t eventType);
    void UnregisterEventListener(ObjectId listener, int32_t eventType);

    // --- the AI masters' face (CCModuleAI.cpp) ---
    // Event 1 resumes a stored script situation with the module as object; a script event runs
    // the event scripts; any other payload is released. The module takes the payload.
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    // The main AI master's per-frame call: one periodic area step.
    void AIFrameStep() override;
    // Runs the event scripts with the listener's event while `forwarded` is the forwarded event.
    void HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded) override;
    // The event signalled to the object the module listens to, while the forward runs; else null.
    CDataArrays* GetForwardedEventData() const { return m_forwardedEvent; }

    // --- tags ---
    int32_t AddObjectTag(const YDBase::YDString& tag, ObjectId id);
    int32_t RemoveObjectTag(const YDBase::YDString& tag, ObjectId id);
    ObjectId GetObjectByTag(const YDBase::YDString& tag, int32_t index) const;
    ObjectId GetObjectByTagAndType(const YDBase::YDString& tag, GameObjectType type, int32_t index) const;
    ObjectId GetWaypointByTag(const YDBase::YDString& tag) const;
    // Appends the objects with the tag that stand in the area of that id.
    void GetObjectsByTagInArea(const YDBase::YDString& tag, ObjectId areaId, std::vector<ObjectId>& out) const;

    // --- what the module read ---
    const YDBase::YDString& GetModuleName() const { return m_moduleName; }
    const YDBase::YDString& GetModuleTag() const { return m_moduleTag; }
    const EntryPoint& GetEntryPoint() const { return m_entry; }
    EntryPoint& GetEntryPoint() { return m_entry; }
    bool IsDescribedByCampaignFile() const { return m_describedByCampaignFile; }
    // Cleared while the module loads; set again when its areas start and each time the loading
    // mode has put the party into the world.
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }
    const Identity* GetIdentity() const { return m_identity.get(); }
    const YDBase::YDString& GetEventScript() const { return m_eventScript; }
    void SetEventScript(const YDBase::YDString& script) { m_eventScript = script; }
    const YDBase::YDString& GetClientScript() const { return m_clientScript; }
    const std::vector<YDBase::YDString>& GetAddInEventScripts() const { return m_addInEventScripts; }
    const std::vector<YDBase::YDString>& GetAddInClientScripts() const { return m_addInClientScripts; }
    const YDBase::YDString& GetStartMovie() const { return m_startMovie; }
    uint8_t GetExperienceScale() const { return m_experienceScale; }
    const std::vector<ListenerList>& GetListenerLists() const { return m_listeners; }
    ScriptVarTable* GetScriptVariables() override { return &m_variables; }
    const std::vector<std::pair<YDBase::YDString, YDBase::YDString>>& GetMinimapLinks() const { return m_minimapLinks; }
    const YDBase::YDString& GetCharacterStageName() const { return m_characterStageName; }
    const YDBase::YDString& GetPartyPickerName() const { return m_partyPickerName; }
    // The world time of the last finished area cycle, and the milliseconds between the last two.
    const WorldTimeDelta& GetWorldTimeDelta() const { return m_worldTime; }
    uint32_t GetLoadTick() const { return m_loadTick; }
    // Scripts may rename the area of the character stage and the party picker.
    void SetCharacterStageName(const YDBase::YDString& name) { m_characterStageName = name; }
    void SetPartyPickerName(const YDBase::YDString& name) { m_partyPickerName = name; }
    // While set, a script may ask to break into the script debugger.
    bool IsDebuggingEnabled() const { return m_debugging != 0; }
    void SetDebuggingEnabled(bool enabled) { m_debugging = enabled ? 1 : 0; }
    // A byte the module keeps for its client scripts to read; 0 until something sets it.
    uint8_t GetModuleFlag() const { return m_moduleFlag; }
    void SetModuleFlag(uint8_t flag) { m_moduleFlag = flag; }
    // While set, areas neither mount nor unmount their layout archives ("<layout>.rim"): the
    // module's own archives hold what they would give.
    bool ForbidsLayoutArchives() const { return m_forbidsLayoutArchives; }
    void SetForbidsLayoutArchives(bool forbid) { m_forbidsLayoutArchives = forbid; }

    // --- the journal: made with the module through the journal factory; null without one ---
    Client::IModuleJournal* GetJournal() const { return m_journal.get(); }
    // --- the world map: made with the module through the world-map factory; null without one ---
    Client::IModuleWorldMap* GetWorldMap() const { return m_worldMap.get(); }
    // --- army control and tutorial control: made with the module through the guidance factory ---
    Client::IModuleArmyControl* GetArmyControl() const { return m_armyControl.get(); }
    Client::ITrainingState* GetTutorialControl() const { return m_tutorialControl.get(); }
    // --- the shared character stage: made on first use through the module services, kept until
    // the module goes; null when none could be made ---
    Client::IModuleArea* GetSharedCharacterStage();

private:
    struct TagEntry
    {
        char16_t tag[kTagLength + 2];
        ObjectId id;
    };

    // The first entry whose tag is not less than the key (the key already cut); the tags added
    // since the last look-up are merged in first.
    std::vector<TagEntry>::const_iterator LowerBound(const TagEntry& key) const;
    void MergeAddedTags() const;
    void QueueModuleEvent(int32_t eventType);
    void ReadEventScripts(CResStruct top);
    void ReadAddInGroups(const GFF4StructView& root);
    void DeleteRegisteredObjects();
    // The module's id in the save being loaded, -1 when none is.
    static ObjectId SavedModuleId();

    YDBase::YDString m_moduleName;
    YDBase::YDString m_moduleTag;
    EntryPoint m_entry;
    bool m_describedByCampaignFile = false;
    bool m_started = true;
    std::set<int32_t> m_disabledEvents;
    std::vector<ListenerList> m_listeners;
    // Sorted by tag, the newest of equal tags first. Tags are added to m_addedTags and merged in
    // at the next look-up, so that an area's objects coming in one by one cost a sort and a merge
    // instead of an insertion into the middle of the array each.
    mutable std::vector<TagEntry> m_tags;
    mutable std::vector<TagEntry> m_addedTags;
    YDBase::YDString m_eventScript;
    YDBase::YDString m_clientScript;
    std::vector<YDBase::YDString> m_addInEventScripts;
    std::vector<YDBase::YDString> m_addInClientScripts;
    YDBase::YDString m_startMovie;
    std::unique_ptr<CSAreaList> m_areaList;
    std::map<YDBase::YDString, int32_t> m_areaGroups;
    std::vector<std::map<YDBase::YDString, int32_t>> m_addInAreaGroups;
    GFF4StructView m_campaignTree;
    std::vector<GFF4StructView> m_groups;
    std::vector<std::vector<GFF4StructView>> m_addInGroups;
    std::vector<std::pair<YDBase::YDString, YDBase::YDString>> m_minimapLinks;
    YDBase::YDString m_characterStageName;
    YDBase::YDString m_partyPickerName;
    ScriptVarTable m_variables;
    YDResMan::ResourceHandle m_campaignFile;
    std::vector<YDResMan::ResourceHandle> m_addInCampaignFiles;
    std::unique_ptr<Identity> m_identity;
    WorldTimeDelta m_worldTime;
    uint8_t m_experienceScale = 10;
    int32_t m_corpseDecayMs = kDefaultCorpseDecayMs;
    uint32_t m_loadTick = 0;
    CScriptEvent* m_currentEvent = nullptr;
    // Borrowed while a listener forward runs.
    CDataArrays* m_forwardedEvent = nullptr;
    uint8_t m_debugging = 1;
    uint8_t m_moduleFlag = 0;
    // Released first of all: its maps and locations are registered objects that it owns.
    std::unique_ptr<Client::IModuleWorldMap> m_worldMap;
    bool m_forbidsLayoutArchives = false;
    // Released after the destructor's body has let the party and its plot manager go.
    std::unique_ptr<Client::IModuleArmyControl> m_armyControl;
    std::unique_ptr<Client::ITrainingState> m_tutorialControl;
    std::unique_ptr<Client::IModuleJournal> m_journal;
    // Released before everything else the module owns: the stage is an area of the module.
    std::unique_ptr<Client::IModuleArea> m_characterStage;
};
