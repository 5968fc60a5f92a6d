#pragma once
// What the interface, game-flow and online script commands need of the game modes, the GUI
// system and its screens, the options, the save/load proxy, the renderer's atmosphere, the audio
// director and the online features, which sit above the script commands or do not offer it yet.
// The owners install an implementation; until they do, the default one has no GUI, no online
// features and no screens, and changes nothing.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

struct HttpRequest;

class InterfaceServices : public InstalledService<InterfaceServices>
{
public:
    // The current and default atmosphere of an area: 33 values and a changed flag.
    struct Atmosphere
    {
        static constexpr int32_t ValueCount = 33;
        float values[ValueCount] = {};
        int32_t changed = 0;
    };
    // A pop-up: texts and button labels are talk-table ids; a button without callback text only
    // closes the box.
    struct DialogBox
    {
        int32_t text = 0;
        bool flag = false;
        int32_t secondText = 0;
        int32_t buttons[4] = {};
        YDBase::YDString callbacks[4];
    };
    // One target request of the explore and combat modes.
    struct TargetRequest
    {
        int32_t kind = 0;
        int32_t value = 0;
        ObjectId caller = InvalidObjectId;
        ObjectId target = InvalidObjectId;
        YDBase::YDString script;
        float time = 0.0f;
    };
    struct GeneralScoreboardEntry
    {
        YDBase::YDString name;
        int32_t victories = 0;
        int32_t defeats = 0;
        int32_t fatalities = 0;
        bool qualified = false;
        bool dead = false;
    };
    // Championship (31 entries): third is the winner flag; tournament (15): defeated.
    struct ScoreboardEntry
    {
        YDBase::YDString name;
        int32_t third = 0;
        bool isPlayer = false;
    };

    // GUI screens by number.
    static constexpr int32_t MainScreen = 0;
    static constexpr int32_t CharGenScreen = 1;
    static constexpr int32_t LoadScreen = 14;
    static constexpr int32_t DeathScreen = 19;
    static constexpr int32_t GeneralScoreboard = 24;
    static constexpr int32_t ChampionshipScoreboard = 25;
    static constexpr int32_t TournamentScoreboard = 26;
    static constexpr int32_t LevelUpScreen = 46;

    virtual ~InterfaceServices() = default;

    // --- the application ---
    // The application object exists: online features, switches and the add-ins are reachable.
    virtual bool HasApplication() { return false; }
    // The local player object exists.
    virtual bool HasPlayer() { return false; }
    // Started to capture a movie or to run a cutscene, or the option of the latter is on.
    virtual bool IsCutsceneRun() { return false; }
    virtual void SendTelemetry(uint32_t /*group*/, uint32_t /*code*/, const YDBase::YDString& /*text*/) {}
    // False without application.
    virtual bool GetAchievementCount(int32_t /*index*/, int32_t& /*count*/) { return false; }
    // The screenshot folders (user, achievement, story), as local paths.
    virtual std::vector<YDBase::YDString> GetScreenshotFolders() { return {}; }
    // The online features' QueueLockerUpload: 1 queued, 0 already queued, -1 not taken.
    virtual int32_t QueueOnlineRequest(HttpRequest request);
    // Lower-case names of the loaded packages.
    virtual std::vector<YDBase::YDString> GetLoadedPackages() { return {}; }

    // --- game modes ---
    virtual int32_t GetGameMode() { return 0; }
    // The mode before the fly camera took over.
    virtual int32_t GetPreviousGameMode() { return 0; }
    virtual void RequestGameMode(int32_t /*mode*/, int32_t /*value*/) {}
    // The movie mode's queue: whether it plays, and a movie added to it (the mode is asked for).
    // Nothing before the game-mode controller exists. Installed services inherit them.
    virtual bool IsMoviePlaying();
    virtual void QueueMovie(const YDBase::YDString& movie);
    virtual bool IsPaused() { return false; }
    virtual void SetPaused(bool /*paused*/) {}
    // The mode object of the current mode stores it, arms its timer and updates its cursor.
    virtual void StartTargetRequest(const TargetRequest& /*request*/) {}
    // The explore camera's zoom value (-1 outermost .. 1 innermost), kept within its bounds;
    // nothing before the game-mode controller exists. Installed services inherit it.
    virtual void SetCameraZoom(float zoom);
    virtual void SetCharGenLevelUp(bool /*levelUp*/) {}

    // --- options, saves, time ---
    virtual int32_t GetOption(const char16_t* /*key*/) { return 0; }
    virtual void SendSaveGame(int32_t /*slot*/, int32_t /*saveType*/) {}
    virtual void SetCheatUsed() {}
    // False without player.
    virtual bool GetTimePlayedSeconds(int32_t& /*seconds*/) { return false; }
    virtual void NoteAutoLevelUp() {}
    virtual void StartMainMenu(bool /*endOfGame*/) {}
    virtual void SetAudioEndOfGame(bool /*endOfGame*/) {}
    // False when the object has no money.
    virtual bool GetMoney(ObjectId /*creature*/, int32_t& /*copper*/) { return false; }

    // --- the GUI system ---
    virtual bool HasGUISystem() { return false; }
    virtual bool HasScreen(int32_t /*screen*/) { return false; }
    // A full-screen panel, through the game-mode controller or straight to the GUI system.
    virtual void ShowFullScreen(const YDBase::YDString& /*panel*/, bool /*throughController*/) {}
    virtual void HideScreen(const YDBase::YDString& /*screen*/) {}
    // Asks for the party picker mode; nothing without the game layer. Installed services inherit it.
    virtual void ShowPartyPicker();
    virtual void GoToJournalPRCTab(const YDBase::YDString& /*entry*/) {}
    virtual void InvokeCallback(const YDBase::YDString& /*movie*/, const YDBase::YDString& /*function*/,
                                const YDBase::YDString& /*arguments*/)
    {
    }
    virtual void ShowStatusMessage(const YDBase::YDString& /*text*/, int32_t /*colour*/) {}
    virtual void ShowFloatyIcon(ObjectId /*creature*/, const YDBase::YDString& /*icon*/) {}
    // The object is shown and near enough the player's view for a floating text.
    virtual bool CanShowFloaty(ObjectId /*object*/) { return false; }
    virtual void ShowFloaty(ObjectId /*object*/, const YDBase::YDString& /*text*/, int32_t /*style*/,
                            int32_t /*colour*/, float /*duration*/)
    {
    }
    virtual void ShowDialogBox(const DialogBox& /*box*/) {}
    virtual void ShowCraftingGUI(int32_t /*kind*/) {}
    virtual void SetHintText(int32_t /*screen*/, int32_t /*stringId*/) {}
    virtual void SetCompletionPercentage(float /*percent*/) {}
    virtual float GetCompletionPercentage() { return 0.0f; }
    // For an existing entry of the highlight list only.
    virtual void HighlightElement(int32_t /*element*/, int32_t /*value*/) {}
    virtual void AddGeneralScoreboardEntry(const GeneralScoreboardEntry& /*entry*/) {}
    virtual void SetScoreboardEntry(int32_t /*screen*/, int32_t /*index*/, const ScoreboardEntry& /*entry*/) {}
    virtual void AddSpecUnlockedAlert(int32_t /*specialisation*/) {}
    virtual void AddAreaUnlockedAlert(const YDBase::YDString& /*area*/, const YDBase::YDString& /*text*/) {}
    // Containers: an item possessor, and the remove-when-empty state of a placeable.
    virtual bool IsItemPossessor(ObjectId /*object*/) { return false; }
    virtual void SetRemoveWhenEmpty(ObjectId /*placeable*/, bool /*remove*/) {}
    virtual void ShowContainer(ObjectId /*container*/, bool /*flag*/) {}
    // Character generation and level-up.
    virtual bool GetAutoLevelUp(ObjectId /*creature*/) { return false; }
    virtual void SendAutoLevelUp(ObjectId /*creature*/) {}
    virtual void SetCharGenCreature(ObjectId /*creature*/) {}
    virtual void SetCharGenScreen(int32_t /*screen*/, ObjectId /*creature*/, bool /*hasFlag*/, bool /*flag*/) {}

    // --- the player area's atmosphere: null when the area or its layout is missing ---
    virtual Atmosphere* GetAtmosphere(bool /*defaults*/) { return nullptr; }
    // A script changed the current record GetAtmosphere(false) gave: it goes back to the area.
    virtual void CommitAtmosphere() {}
};
